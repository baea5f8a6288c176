#!/usr/bin/env bash
# Builds the devapi, its tests and its fuzzers (query parser, request handling), and the host's
# window-free tests (units, the egress and the transfers against the sanitized devapi) and its
# fuzzers (bridge messages, installer addresses, resume tokens, the allow-list, transfer answers,
# file names), with clang, ASan and UBSan in a build folder of their own and runs them.
# CINAVO_FUZZ_RUNS=N runs every fuzzer N times instead of its bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCINAVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCINAVO_FUZZ_RUNS="${CINAVO_FUZZ_RUNS:-}" >/dev/null
cmake --build build-sanitize --target cinavo-devapi devapi-tests devapi-query-fuzzer \
    devapi-request-fuzzer host_unit_tests host_egress_tests host_files_tests host-bridge-fuzzer \
    host-download-fuzzer host-resume-token-fuzzer host-allow-list-fuzzer host-transfer-rules-fuzzer \
    host-file-name-fuzzer
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-sanitize -L devapi --output-on-failure -j2 --timeout 300
ctest --test-dir build-sanitize \
    -R '^host_(unit|egress|files)\.|^host_(bridge|download|resume_token|allow_list|transfer_rules|file_name)_fuzzer$' \
    --output-on-failure -j2 --timeout 300
