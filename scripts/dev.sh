#!/usr/bin/env bash
# Serves the interface from Vite on 127.0.0.1:8081 against the devapi on 127.0.0.1:8080,
# starting that devapi when nothing answers there yet; the host's dev profile loads this server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

scripts/build.sh devapi
source scripts/devapi-background.sh
ensure_devapi

cd interface
CINAVO_PROFILE=dev npx vite --host 127.0.0.1 --port 8081 --strictPort
