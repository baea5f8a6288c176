# Sourced by the scripts that make a set of files once into the cache and print its folder
# (scripts/media.sh, scripts/live-media.sh, bench/remux/media.sh). The folder is PREFIX-HASH
# under ~/.cache/cinavo, HASH taken from the script and this file, so a changed recipe makes a new
# set.
# shellcheck shell=bash

# cache_folder_open PREFIX: prints the folder and ends the script when its set is complete. Runs at
# the same time (suites in parallel, several checkouts) make the set one after another, and the later
# ones find it complete: two makers in one work folder leave broken files behind.
cache_folder_open() {
    cache_folder_prefix=$1
    hash=$(cat "$0" "${BASH_SOURCE[0]}" | sha256sum | cut -c1-12)
    out="${XDG_CACHE_HOME:-$HOME/.cache}/cinavo/$cache_folder_prefix-$hash"
    mkdir -p "$(dirname "$out")"
    exec {cache_folder_lock}>"$out.lock"
    flock "$cache_folder_lock"
    if [ -f "$out/.complete" ]; then
        echo "$out"
        exit 0
    fi
}

# cache_folder_start [SUBFOLDER]: an empty work folder, with the subfolder made.
cache_folder_start() {
    work="$out.partial"
    rm -rf "$work"
    mkdir -p "$work${1:+/$1}"
}

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# cache_folder_finish [--prune]: the work folder becomes the set, whose folder is printed; with
# --prune the sets older recipes made go, as they are never read again.
cache_folder_finish() {
    touch "$work/.complete"
    rm -rf "$out"
    mv "$work" "$out"
    if [ "${1:-}" = --prune ]; then
        find "$(dirname "$out")" -mindepth 1 -maxdepth 1 -name "$cache_folder_prefix-*" \
            ! -name "$cache_folder_prefix-$hash" ! -name "$cache_folder_prefix-$hash.lock" \
            -exec rm -rf {} +
    fi
    echo "$out"
}
