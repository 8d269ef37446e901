#!/usr/bin/env bash
# The phone on a virtual display with a fresh data folder: its window appears at 335x478, it
# writes its three files and its log, and it ends with status 0 through the quit question.
#   gui_smoke_test.sh <phone binary> <folder for the screenshot>
set -euo pipefail
phone=$1
shots=$2
source "$(dirname "$0")/../virtual_display.sh"
source "$(dirname "$0")/phone_windows.sh"
require_tools Xvfb xdotool import

start_display_session
export XDG_DATA_HOME="$work/data"
data="$XDG_DATA_HOME/korvan-qlx"

(cd "$work" && exec "$phone") >"$work/phone.out" 2>&1 &
phone_pid=$!
pids+=("$phone_pid")

window=$(wait_for_main_window "$phone_pid")
[ -n "$window" ] || fail "no window; phone said: $(cat "$work/phone.out")"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 335 ] && [ "$HEIGHT" = 478 ] || fail "window is ${WIDTH}x${HEIGHT}"

for file in zqm1.dat zqm_cfg_k35.dat zqm_skin_k35.dat zqm_log_k35.dat; do
  [ -f "$data/$file" ] || fail "$file not written"
done

mkdir -p "$shots"
import -window root "$shots/gui_smoke.png"

# The close button in the top-right corner of the caption asks the quit question.
xdotool mousemove --window "$window" 320 23 click 1
asked=""
for _ in $(seq 300); do
  kill -0 "$phone_pid" 2>/dev/null || break
  question=$(find_dialog "$phone_pid")
  if [ -n "$question" ]; then asked=yes; answer_yes "$question"; fi
  sleep 0.1
done
[ -n "$asked" ] || fail "no quit question"
kill -0 "$phone_pid" 2>/dev/null && fail "the phone did not quit"
wait "$phone_pid" || fail "the phone ended with status $?"
echo "ok"
