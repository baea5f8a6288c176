#!/usr/bin/env bash
# Sets up, builds, starts the devapi and the desktop app against it; stops the devapi when the app exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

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

if [ ! -x build/host/cinavo ]; then
    echo "The desktop host is not built yet; the devapi keeps running until you press Ctrl+C."
    wait "$devapi"
elif [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display is available, so the desktop window cannot open; the devapi keeps running until you press Ctrl+C."
    wait "$devapi"
else
    build/host/cinavo
fi
