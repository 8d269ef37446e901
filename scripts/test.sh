#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            the normal build
#   scripts/test.sh sanitize   the AddressSanitizer + UBSan build
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-default}
bash scripts/install-deps.sh test
bash scripts/build.sh "$flavour"
dir=build
skip=()
if [ "$flavour" = sanitize ]; then
  dir=build-sanitize
  # Unwound in full at every allocation, the sound server's client misses its deadlines and
  # drops the stream: the sound tests run in the normal build.
  skip=(-LE sound)
fi
# Leaks count; the desktop libraries' process-long caches are suppressed. ALSA unloads its
# plugins before the leak check, so only a full unwind at each allocation still names libasound.
# The sanitizers split their options at spaces and colons, which the checkout's path may hold.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions='$PWD/tests/lsan.supp'"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
mkdir -p artifacts
if ! ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "${skip[@]}"; then
  # The failed checks again, after the logs that would bury them.
  grep -h -B1 -A6 -E ': Failure$|^\[  FAILED  \]' "$dir/Testing/Temporary/LastTest.log" | tail -n 120 >&2 || true
  exit 1
fi
