#!/usr/bin/env bash
# Runs the playback soak against the current build and prints its table. It takes the lock of port
# 8080 (the local build's service origin) for the whole run, and a display of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Made here: the session below runs with a HOME of its own, where the cache is empty.
CINAVO_MEDIA_DIR=$(scripts/media.sh)
CINAVO_LIVE_MEDIA_DIR=$(scripts/live-media.sh)
# GStreamer's errors and warnings go into the host's output, which the run keeps.
export CINAVO_MEDIA_DIR CINAVO_LIVE_MEDIA_DIR CINAVO_ROOT="$PWD" GST_DEBUG="${GST_DEBUG:-2}"
exec flock /tmp/cinavo-port-8080.lock scripts/with-test-session.sh node bench/soak/run.mjs "$@"
