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

source "$(dirname "$0")/../virtual_display.sh"
start_display_session
mkdir -p "$KORVAN_SKIN_SHOTS"
"$program"
