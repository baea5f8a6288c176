#!/usr/bin/env bash
# Sets up, builds, starts the devapi and the desktop app against it; stops the devapi when the app exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
source scripts/devapi-background.sh
ensure_devapi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    build/host/cinavo
elif [ -n "${devapi_pid:-}" ]; then
    echo "No display is available, so the desktop window cannot open; the devapi keeps running until you press Ctrl+C."
    wait "$devapi_pid"
else
    echo "No display is available, so the desktop window cannot open."
fi
