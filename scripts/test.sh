#!/usr/bin/env bash
# Sets up, builds and runs every suite; exits non-zero when any suite fails.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
scripts/build.sh || exit 1
export CINAVO_MEDIA_DIR CINAVO_LIVE_MEDIA_DIR
CINAVO_MEDIA_DIR=$(scripts/media.sh) || exit 1
CINAVO_LIVE_MEDIA_DIR=$(scripts/live-media.sh) || exit 1

failed=()
run_suite() {
    local name=$1
    shift
    echo "=== $name"
    "$@" || failed+=("$name")
}

run_suite "format" scripts/check-format.sh
if [ -f interface/package.json ]; then
    run_suite "interface type-check" npm --prefix interface run --silent typecheck
    run_suite "interface lint" npm --prefix interface run --silent lint
fi
run_suite "native (ctest)" ctest --test-dir build --output-on-failure -j2 --timeout 600
run_suite "devapi and host units under AddressSanitizer and UndefinedBehaviorSanitizer" scripts/test-sanitized.sh
if [ -f interface/package.json ]; then
    run_suite "interface unit" npm --prefix interface run --silent test:unit
    run_suite "interface end-to-end" npm --prefix interface run --silent test:e2e
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all suites passed"
