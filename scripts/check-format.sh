#!/usr/bin/env bash
# Fails when a C++ or interface source file is not in the committed formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
(cd interface && npx prettier --check --log-level warn src e2e)
