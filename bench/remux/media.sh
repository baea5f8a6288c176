#!/usr/bin/env bash
# Makes the remux benchmark's media once and prints its folder: ten minutes of 1080p H.264 with
# AAC in Matroska, and the same streams in MP4. The folder name carries a hash of this script.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/cache-folder.sh"
cache_folder_open remux-bench
cache_folder_start

seconds=600
ff -f lavfi -i "testsrc2=size=1920x1080:rate=24:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -b:v 4M -maxrate 4M -bufsize 8M \
    -g 60 -keyint_min 60 -sc_threshold 0 -c:a aac -b:a 128k "$work/film-1080p.mkv" >&2
ff -i "$work/film-1080p.mkv" -c copy -movflags +faststart "$work/film-1080p.mp4" >&2

cache_folder_finish
