#!/usr/bin/env bash
# Runs the desktop host benchmarks against the current build and prints their figures.
# Needs build/host/cinavo, build/devapi/cinavo-devapi, interface/dist and /usr/bin/chromium;
# port 8080 must be free (the interface build addresses the devapi there).
set -euo pipefail
cd "$(dirname "$0")/../.."
CINAVO_MEDIA_DIR=$(scripts/media.sh)
export CINAVO_MEDIA_DIR CINAVO_ROOT="$PWD"
exec scripts/with-test-session.sh node bench/host/run.mjs "$@"
