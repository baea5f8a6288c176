# Sourced by the scripts that make a set of files once into the cache and print its folder
# (scripts/media.sh, scripts/live-media.sh, bench/remux/media.sh), after they set `here` to their
# own folder. The folder is PREFIX-HASH under ~/.cache/cinavo, HASH taken from the script, so a
# changed recipe makes a new set.
# shellcheck shell=bash disable=SC2016 # single-quoted lines below are script text, not expansions

# The script's text as it read when each script spelled these steps out itself: hashing that
# keeps the sets made then valid, and a change to any line of a recipe still changes the hash.
cache_folder_recipe() {
    local name line word rest prefix=
    name=$(basename "$0")
    while IFS= read -r line; do
        read -r word rest <<<"$line"
        case "$word" in
        .) ;;
        cache_folder_open)
            prefix=$rest
            printf '%s\n' \
                'hash=$(sha256sum "$here/'"$name"'" | cut -c1-12)' \
                'out="${XDG_CACHE_HOME:-$HOME/.cache}/cinavo/'"$prefix"'-$hash"' \
                'if [ -f "$out/.complete" ]; then' \
                '    echo "$out"' \
                '    exit 0' \
                'fi'
            ;;
        cache_folder_start)
            printf '%s\n' \
                'work="$out.partial"' \
                'rm -rf "$work"' \
                'mkdir -p "$work'"${rest:+/$rest}"'"' \
                'ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }'
            ;;
        cache_folder_finish)
            printf '%s\n' 'touch "$work/.complete"' 'rm -rf "$out"' 'mv "$work" "$out"'
            if [ "$rest" = --prune ]; then
                printf '%s\n' \
                    '# Sets made by older recipes are never read again.' \
                    'find "$(dirname "$out")" -mindepth 1 -maxdepth 1 -name '"'$prefix-*'"' ! -name "'"$prefix"'-$hash" \' \
                    '    -exec rm -rf {} +'
            fi
            printf '%s\n' 'echo "$out"'
            ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$here/$name"
}

# cache_folder_open PREFIX: prints the folder and ends the script when its set is complete.
cache_folder_open() {
    cache_folder_prefix=$1
    hash=$(cache_folder_recipe | sha256sum | cut -c1-12)
    out="${XDG_CACHE_HOME:-$HOME/.cache}/cinavo/$cache_folder_prefix-$hash"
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
            ! -name "$cache_folder_prefix-$hash" -exec rm -rf {} +
    fi
    echo "$out"
}
