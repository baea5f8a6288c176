#!/usr/bin/env bash
# Runs the remux benchmarks inside the desktop host and prints their figures. Needs
# build/host/cinavo built with interface/dist; port 8080 must be free (the local build's service
# origin, the only one the adapter reads from).
set -euo pipefail
cd "$(dirname "$0")/../.."
# Made here: the session below runs with a HOME of its own, where the cache is empty.
CINAVO_REMUX_MEDIA_DIR=$(bench/remux/media.sh)
export CINAVO_REMUX_MEDIA_DIR CINAVO_ROOT="$PWD"
exec scripts/with-test-session.sh node bench/remux/host.mjs "$@"
