#!/usr/bin/env bash
# Builds the Debian package of the release profile with dpkg-deb: the interface in the release
# profile, the host with it embedded (stripped), a desktop entry and the icon. Output:
# build/package/Cinavo_<version>_amd64.deb. The release build has a folder of its own under
# build/package/, so a second run recompiles only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/package
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^project(cinavo VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
api_host="${CINAVO_API_HOST:-api.cinavo.example}"

# The release interface goes to a folder of its own, so the local build's interface/dist stays.
(cd interface && CINAVO_PROFILE=release CINAVO_API_HOST="$api_host" npx --no-install vite build \
    --logLevel warn --outDir "$out/interface" --emptyOutDir)
# A whole loopback address (with its port or path); the host's scheme router keeps the bare
# "http://127.0.0.1:" it rewrites the local builds' page policy with.
loopback='https?://(127\.[0-9.]+|localhost|\[::1\])(:[0-9]|/)'
if grep -rlE "$loopback" "$out/interface" >/dev/null; then
    echo "package: the release interface names a loopback address" >&2
    exit 1
fi

cmake -S . -B "$out/release" -G Ninja -DCINAVO_PROFILE=release -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DBUILD_TESTING=OFF -DCINAVO_API_HOST="$api_host" -DCINAVO_INTERFACE_DIST="$out/interface" \
    >/dev/null
cmake --build "$out/release" --target cinavo -j2

root="$out/root"
rm -rf "$root"
install -D -m 0755 "$out/release/host/cinavo" "$root/usr/bin/cinavo"
strip --strip-unneeded "$root/usr/bin/cinavo"
if grep -aqE "$loopback" "$root/usr/bin/cinavo"; then
    echo "package: the release host names a loopback address" >&2
    exit 1
fi
install -D -m 0644 assets/cinavo.desktop "$root/usr/share/applications/cinavo.desktop"
install -D -m 0644 assets/brand/cinavo-mark.png \
    "$root/usr/share/icons/hicolor/512x512/apps/cinavo.png"

# dpkg-shlibdeps reads the libraries the executable links and answers the packages, with the
# versions, that provide them; it wants a debian/control beside it.
shlibs_dir="$out/shlibs"
rm -rf "$shlibs_dir"
mkdir -p "$shlibs_dir/debian"
printf 'Source: cinavo\n\nPackage: cinavo\nArchitecture: amd64\n' >"$shlibs_dir/debian/control"
linked=$(cd "$shlibs_dir" && dpkg-shlibdeps -O "$root/usr/bin/cinavo" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$linked" ] || { echo "package: dpkg-shlibdeps found no libraries" >&2; exit 1; }
rm -rf "$shlibs_dir"

# Beyond what it links: xdg-open hands the installer address to the browser, and the web view
# loads GStreamer's plugins for playback at run time.
depends="$linked, xdg-utils, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good"
size=$(du -sk "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: cinavo
Version: $version
Architecture: amd64
Maintainer: Cinavo developers <desktop@cinavo.example>
Installed-Size: $size
Depends: $depends
Recommends: gstreamer1.0-plugins-bad, gstreamer1.0-libav, gnome-keyring
Section: video
Priority: optional
Homepage: https://github.com/dovrel-maker/cinavo-releases
Description: Persian-language film and TV streaming client
 Browse the Cinavo catalogue, watch films, series and live TV, keep
 favourites and downloads, and buy a subscription, in a right-to-left
 Persian desktop window.
CONTROL

package="$out/Cinavo_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
