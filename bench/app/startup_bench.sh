#!/usr/bin/env bash
# Start-up cost of the phone against a bare GTK window, both on the same virtual display in
# the same run: time from launch until the window is shown, and resident memory after a short
# idle (IDLE_SECONDS, 3 by default, not a long soak). Prints each figure as a ratio.
#   bench/app/startup_bench.sh [build folder]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
phone="$build/app/korvan-qlx-k35"
reference="$build/bench/bare_gtk_window"
idle=${IDLE_SECONDS:-3}
runs=${RUNS:-3}

source "$(dirname "$0")/../../tests/virtual_display.sh"

start_display_session

now_ms() { date +%s%3N; }

# Launches a program, waits for its window to be shown; prints "<ms to window> <rss kB>".
measure() {
  local title=$1; shift
  export XDG_DATA_HOME="$work/data-$RANDOM$RANDOM"
  local start; start=$(now_ms)
  (cd "$work" && exec "$@") >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  # The phone asks first when its SIP port (8200) is taken; then the window never shows here.
  timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null ||
    { echo "no window from $1 (SIP port 8200 taken?)" >&2; exit 1; }
  local shown; shown=$(now_ms)
  sleep "$idle"
  local rss; rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$((shown - start)) $rss"
}

total() { awk '{t += $1; r += $2} END {print t, r}'; }

phone_runs=""; reference_runs=""
for _ in $(seq "$runs"); do
  reference_runs+="$(measure "bench reference" "$reference" "bench reference")"$'\n'
  phone_runs+="$(measure "KORVAN QLX K35" "$phone")"$'\n'
done
read -r ref_ms ref_rss < <(printf '%s' "$reference_runs" | total)
read -r phone_ms phone_rss < <(printf '%s' "$phone_runs" | total)
awk -v pm="$phone_ms" -v rm="$ref_ms" -v pr="$phone_rss" -v rr="$ref_rss" -v n="$runs" -v idle="$idle" 'BEGIN {
  printf "launch to window shown: %.2fx the bare GTK window (%d runs)\n", pm / rm, n
  printf "resident memory after %ss idle: %.2fx the bare GTK window\n", idle, pr / rr
}'
