#!/usr/bin/env bash
# Runs a program on a virtual display of its own; it writes its screenshots into a folder.
#   with_virtual_display.sh <program> <folder for the screenshots>
# Exits 77 (skipped) where Xvfb is missing.
set -euo pipefail
program=$1
export KORVAN_SKIN_SHOTS=$2
# The font and display libraries keep caches until exit, which a leak checker would report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
command -v Xvfb >/dev/null || { echo "missing Xvfb"; exit 77; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$KORVAN_SKIN_SHOTS"
"$program"
