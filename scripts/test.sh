#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            the normal build
#   scripts/test.sh sanitize   the AddressSanitizer + UBSan build
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-default}
bash scripts/install-deps.sh
bash scripts/build.sh "$flavour"
dir=build
[ "$flavour" = sanitize ] && dir=build-sanitize
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
mkdir -p artifacts
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
