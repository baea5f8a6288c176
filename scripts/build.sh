#!/usr/bin/env bash
# Builds the interface and the native parts in the local profile (or only the devapi with `devapi`).
set -euo pipefail
cd "$(dirname "$0")/.."
profile="${CINAVO_PROFILE:-local}"

if [ "${1:-}" != devapi ] && [ -f interface/package.json ]; then
    (cd interface && npm run --silent build)
fi

cmake -S . -B build -G Ninja -DCINAVO_PROFILE="$profile" >/dev/null
if [ "${1:-}" = devapi ]; then
    cmake --build build --target cinavo-devapi
else
    cmake --build build
fi
