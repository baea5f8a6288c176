#!/usr/bin/env bash
# Runs a command with its own X display (Xvfb on a free display number, with openbox as the window
# manager), a private D-Bus session and an unlocked gnome-keyring, in a fresh HOME that is removed
# afterwards. Usage: scripts/with-test-session.sh COMMAND [ARG...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/cinavo-session.XXXXXX")
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
    grep -q . "$root/display" 2>/dev/null && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$root/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
display=":$(head -n1 "$root/display")"
[ "$display" != ":" ] || { echo "Xvfb did not report a display" >&2; exit 1; }

export HOME="$root/home" XDG_RUNTIME_DIR="$root/run"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME

# The bus starts without DISPLAY: an unlock prompt on the invisible display would hang the store,
# while without one it fails at once. The keyring daemon owns its bus name only some time after
# --unlock returns, and a wrong password still exits 0, hence the two checks.
status=0
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS CINAVO_TEST_DISPLAY="$display" \
    dbus-run-session -- sh -euc '
    printf %s "test-keyring-pw" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    i=0
    until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets | grep -q true; do
        i=$((i + 1)); [ $i -lt 200 ] || { echo "the keyring did not start" >&2; exit 1; }
        sleep 0.05
    done
    [ "$(gdbus call --session --dest org.freedesktop.secrets \
        --object-path /org/freedesktop/secrets/aliases/default \
        --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked)" \
        = "(<false>,)" ] || { echo "the keyring stayed locked" >&2; exit 1; }
    export DISPLAY="$CINAVO_TEST_DISPLAY" NO_AT_BRIDGE=1
    openbox >/dev/null 2>&1 &
    wm=$!
    trap "kill $wm 2>/dev/null || true" EXIT
    "$@"' sh "$@" || status=$?
exit "$status"
