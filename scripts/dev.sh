#!/usr/bin/env bash
# Serves the interface from Vite on 127.0.0.1:8081 against the devapi on 127.0.0.1:8080,
# starting that devapi when nothing answers there yet; the host's dev profile loads this server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

devapi=
if ! curl -fsS -o /dev/null --max-time 2 http://127.0.0.1:8080/__dev/ping; then
    scripts/build.sh devapi
    log=$(mktemp)
    scripts/devapi.sh >"$log" 2>&1 &
    devapi=$!
    trap 'kill "$devapi" 2>/dev/null; wait "$devapi" 2>/dev/null; rm -f "$log"' EXIT
    until grep -q '^listening on ' "$log"; do
        if ! kill -0 "$devapi" 2>/dev/null; then
            cat "$log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "devapi: $(grep -m1 '^listening on ' "$log")"
fi

cd interface
CINAVO_PROFILE=dev npx vite --host 127.0.0.1 --port 8081 --strictPort
