#!/usr/bin/env bash
# The devapi binary: its flags, the line it prints once it accepts connections, and --reset.
set -euo pipefail
binary=$1
data=$(mktemp -d)
log="$data/out.log"
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$data"
}
trap cleanup EXIT

if "$binary" --bogus >/dev/null 2>&1; then
    echo "an unknown flag was accepted"; exit 1
fi

start() {
    "$binary" --port 0 --data "$data" "$@" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        grep -q '^listening on http://127.0.0.1:[0-9]*$' "$log" && break
        sleep 0.1
    done
    origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -n1)
    [ -n "$origin" ] || { cat "$log"; echo "no listening line"; exit 1; }
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=; }

start
curl -sf -X POST "$origin/__dev/free-access" -H 'Content-Type: application/json' \
    -d '{"enabled": true}' >/dev/null
stop
start
curl -sf "$origin/api/v1/access-policy" | grep -q '"is_free_access_enabled":true' \
    || { echo "state was not kept between runs"; exit 1; }
stop
start --reset
curl -sf "$origin/api/v1/access-policy" | grep -q '"is_free_access_enabled":false' \
    || { echo "--reset did not seed anew"; exit 1; }
[ -f "$data/gateway-cert.pem" ] || { echo "no gateway certificate"; exit 1; }
stop
echo "command line: ok"
