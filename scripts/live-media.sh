#!/usr/bin/env bash
# Generates the devapi's live television media once and prints the folder that holds them: a short
# loop of MPEG-TS segments per stream variant, the same picture as one MP4 for comparison, and
# channel logos. The folder name carries a hash of this script, so a changed recipe makes a new set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/cache-folder.sh"
cache_folder_open live

cache_folder_start logos

# The devapi's playlist assumes these: 8 segments of exactly 2 s (a key frame opens each one).
segments=8
segment_seconds=2
rate=25
seconds=$((segments * segment_seconds))
gop=$((rate * segment_seconds))

# Two variants of different bitrate and colour, so a switch of stream shows.
variant() {
    local name=$1 bitrate=$2 filter=$3 frequency=$4
    ff -f lavfi -i "testsrc2=size=640x360:rate=$rate:duration=$seconds" \
        -f lavfi -i "sine=frequency=$frequency:sample_rate=48000:duration=$seconds" \
        -vf "$filter" -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p \
        -b:v "$bitrate" -maxrate "$bitrate" -bufsize "$bitrate" \
        -g $gop -keyint_min $gop -sc_threshold 0 -c:a aac -b:a 64k \
        -movflags +faststart "$work/$name.mp4"
    mkdir -p "$work/$name"
    ff -i "$work/$name.mp4" -c copy -f segment -segment_time $segment_seconds \
        -segment_format mpegts "$work/$name/%d.ts"
    [ "$(find "$work/$name" -name '*.ts' | wc -l)" -eq $segments ]
}
variant a 600k null 440
variant b 300k "hue=h=150" 660

colours=(e63946 2a9d8f 3a86ff ffd166 8338ec fb5607 06d6a0 ef476f)
for i in "${!colours[@]}"; do
    ff -f lavfi -i "color=c=0x${colours[$i]}:size=96x96" -frames:v 1 \
        "$work/logos/logo-$(printf %02d $((i + 1))).png"
done

cache_folder_finish --prune
