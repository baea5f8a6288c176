#!/usr/bin/env bash
# The Debian package of the release profile: its control fields, its files, and that the host
# extracted from it (with nothing else of the repository around it) opens its window. Run under
# scripts/with-test-session.sh; builds the package first (again only what changed).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
deb=$("$repo/scripts/package.sh" | tail -n1)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cinavo ] || fail "Package is '$(field Package)'"
version=$(field Version)
[[ "$version" =~ ^(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})$ ]] ||
    fail "Version '$version' is not a release version"
[ "$(basename "$deb")" = "Cinavo_${version}_amd64.deb" ] || fail "the file is named $(basename "$deb")"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
for name in Maintainer Description Depends; do
    [ -n "$(field "$name")" ] || fail "$name is empty"
done

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/cinavo ./usr/share/applications/cinavo.desktop \
    ./usr/share/icons/hicolor/512x512/apps/cinavo.png; do
    grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/cinavo$' <<<"$contents" ||
    fail "the executable is not root's with mode 0755"

dir=$(mktemp -d "${TMPDIR:-/tmp}/cinavo-package.XXXXXX")
host=
cleanup() {
    if [ -n "$host" ]; then
        kill "$host" 2>/dev/null || true
        wait "$host" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
dpkg -x "$deb" "$dir/root"
bin="$dir/root/usr/bin/cinavo"

entry="$dir/root/usr/share/applications/cinavo.desktop"
grep -qx 'Exec=cinavo' "$entry" || fail "the desktop entry does not start /usr/bin/cinavo"
grep -qx 'Icon=cinavo' "$entry" || fail "the desktop entry does not name the packaged icon"

# Every library the executable names must come from a package that Depends lists.
listed=$(field Depends | tr ',|' '\n\n' | sed 's/(.*//; s/ //g')
while read -r library; do
    # awk reads to the end: leaving early would end ldconfig with SIGPIPE.
    path=$(ldconfig -p |
        awk -v lib="$library" '$1 == lib && /x86-64/ && !found {print $NF; found = 1}')
    [ -n "$path" ] || fail "$library is not installed"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
        dpkg -S "/usr$path") || fail "no package owns $path"
    owner=$(head -n1 <<<"$owner")
    owner=${owner%%:*}
    grep -qxF "$owner" <<<"$listed" ||
        fail "$library comes from $owner, which Depends does not list"
done < <(objdump -p "$bin" | awk '$1 == "NEEDED" {print $2}')

# Started from an empty folder, so nothing of the repository can stand in for what it needs.
mkdir "$dir/cwd"
(cd "$dir/cwd" && exec "$bin" >"$dir/host.log" 2>&1) &
host=$!
# Polled rather than --sync: a search that meets one of GTK's short-lived windows as it goes away
# ends with BadWindow, which says nothing about ours.
deadline=$((SECONDS + 60))
until xdotool search --onlyvisible --name '^سیناوو$' >/dev/null 2>&1; do
    kill -0 "$host" 2>/dev/null || { cat "$dir/host.log" >&2; fail "the packaged host has exited"; }
    [ "$SECONDS" -lt "$deadline" ] ||
        { cat "$dir/host.log" >&2; fail "the packaged host showed no window"; }
    sleep 0.5
done
kill -0 "$host" || fail "the packaged host has exited"
echo "package test passed: $(basename "$deb")"
