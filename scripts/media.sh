#!/usr/bin/env bash
# Generates the devapi's sample media once and prints the folder that holds them.
# The folder name carries a hash of this script, so a changed recipe makes a new set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/cache-folder.sh"
cache_folder_open media

cache_folder_start images

seconds=120
size=854x480
rate=24
gop=72 # a key frame every 3 s
video="testsrc2=size=$size:rate=$rate:duration=$seconds"
tone() { echo "sine=frequency=$1:sample_rate=48000:duration=$seconds"; }
x264=(-c:v libx264 -preset veryfast -profile:v high -pix_fmt yuv420p -b:v 900k
      -g $gop -keyint_min $gop -sc_threshold 0)

# Matroska: H.264 with two AAC tracks; the second one is the default track.
ff -f lavfi -i "$video" -f lavfi -i "$(tone 440)" -f lavfi -i "$(tone 660)" \
    -map 0:v -map 1:a -map 2:a "${x264[@]}" -c:a aac -b:a 96k \
    -metadata:s:a:0 language=eng -metadata:s:a:0 title=Original \
    -metadata:s:a:1 language=per -metadata:s:a:1 title=Dubbed \
    -disposition:v:0 default -disposition:a:0 0 -disposition:a:1 default \
    "$work/h264-aac-2audio.mkv"

ff -f lavfi -i "$video" -f lavfi -i "$(tone 520)" "${x264[@]}" -c:a aac -b:a 96k \
    -movflags +faststart "$work/h264-aac.mp4"

ff -f lavfi -i "$video" -f lavfi -i "$(tone 330)" \
    -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -b:v 700k -g $gop \
    -c:a libopus -b:a 64k "$work/vp9-opus.webm"

ff -f lavfi -i "$video" "${x264[@]}" -an "$work/h264-video-only.mkv"

# Posters and backdrops: one gradient pair per hue.
hues=(e63946 f4a261 2a9d8f 264653 8338ec 3a86ff ff006e fb5607 06d6a0 118ab2 ef476f ffd166)
for i in "${!hues[@]}"; do
    n=$(printf %02d $((i + 1)))
    c0="0x${hues[$i]}"
    c1="0x${hues[$(((i + 5) % ${#hues[@]}))]}"
    ff -f lavfi -i "gradients=size=300x450:c0=$c0:c1=$c1:x0=0:y0=0:x1=300:y1=450:nb_colors=2" \
        -frames:v 1 "$work/images/poster-$n.png"
    ff -f lavfi -i "gradients=size=1280x720:c0=$c1:c1=0x060810:x0=0:y0=0:x1=1280:y1=720:nb_colors=2" \
        -frames:v 1 "$work/images/backdrop-$n.png"
done

cache_folder_finish --prune
