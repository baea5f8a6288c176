#!/usr/bin/env bash
# Runs every benchmark under bench/ and ends with one table of their rows. A benchmark that stops
# early leaves a row with the reason, and the ones after it still run. CINAVO_BENCH_RUNS=N takes N
# runs per figure instead of each benchmark's own count (at least five), for a quick look.
set -uo pipefail
cd "$(dirname "$0")/.."
CINAVO_BENCH_ROWS=$(mktemp "${TMPDIR:-/tmp}/cinavo-bench-rows.XXXXXX")
export CINAVO_BENCH_ROWS
trap 'rm -f "$CINAVO_BENCH_ROWS"' EXIT

run() {
    local name=$1
    shift
    local log
    log=$(mktemp "${TMPDIR:-/tmp}/cinavo-bench-log.XXXXXX")
    echo "== $name"
    "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || node bench/table.mjs failed "$name (ended early)" "$(grep . "$log" | tail -n1)"
    rm -f "$log"
}

run 'host' bench/host/run.sh
run 'release host size' node bench/host/release-size.mjs
run 'interface bundle' node bench/interface/bundle.mjs
run 'category grid' node bench/interface/category-grid.mjs
run 'remux' node bench/remux/run.mjs
run 'remux in the host' bench/remux/host.sh
run 'live start' node bench/interface/live-start.mjs
run 'soak' bench/soak/run.sh

echo
node bench/table.mjs print "$CINAVO_BENCH_ROWS"
