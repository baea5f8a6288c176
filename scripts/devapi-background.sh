# Sourced by scripts that need the default devapi while they do something else.
# ensure_devapi reuses one that already answers on 127.0.0.1:8080, or starts one, waits until it
# accepts connections and stops it when the calling script exits.
ensure_devapi() {
    if curl -fs -o /dev/null --max-time 2 http://127.0.0.1:8080/__dev/ping; then
        echo "devapi: already running on http://127.0.0.1:8080"
        return
    fi
    devapi_log=$(mktemp)
    scripts/devapi.sh >"$devapi_log" 2>&1 &
    devapi_pid=$!
    trap 'kill "$devapi_pid" 2>/dev/null; wait "$devapi_pid" 2>/dev/null; rm -f "$devapi_log"' EXIT
    until grep -q '^listening on ' "$devapi_log"; do
        if ! kill -0 "$devapi_pid" 2>/dev/null; then
            cat "$devapi_log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "devapi: $(grep -m1 '^listening on ' "$devapi_log")"
}
