#!/usr/bin/env bash
# Starts the devapi in the foreground on 127.0.0.1:8080 with its sample and live media linked into
# its data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
data="${CINAVO_DEVAPI_DATA:-build/devapi-data}"
media=$(scripts/media.sh)
live=$(scripts/live-media.sh)
mkdir -p "$data"
ln -sfn "$media" "$data/media"
ln -sfn "$live" "$data/live"
exec build/devapi/cinavo-devapi --port "${CINAVO_DEVAPI_PORT:-8080}" --data "$data" "$@"
