#!/usr/bin/env bash
# The end of a desktop session: each of SIGTERM, SIGHUP and SIGINT ends the phone like a
# confirmed quit, without the question: the settings it holds reach the database and the exit
# status is 0. The log it leaves is readable by the user alone. A signal that comes while the
# quit question is open closes the question and ends the phone all the same.
#   end_signal_test.sh <phone binary> <database template sql>
set -euo pipefail
phone=$1
template=$2
source "$(dirname "$0")/../virtual_display.sh"
source "$(dirname "$0")/phone_windows.sh"
require_tools Xvfb xdotool sqlite3

start_display_session

for run in TERM HUP INT TERM-while-asked; do
  signal=${run%%-*}
  export XDG_DATA_HOME="$work/$run"
  data="$XDG_DATA_HOME/korvan-qlx"
  mkdir -p "$data"
  # The stored recording folder is empty: the phone fills in its default when it loads the
  # settings, a change that only a save writes back.
  sqlite3 "$data/zqm_cfg_k35.dat" <"$template"

  (cd "$work" && exec "$phone") >"$work/phone.out" 2>&1 &
  phone_pid=$!
  pids+=("$phone_pid")

  window=$(wait_for_main_window "$phone_pid")
  [ -n "$window" ] || fail "$run: no window; phone said: $(cat "$work/phone.out")"
  sleep 2  # past the start-up tick

  if [ "$run" = TERM-while-asked ]; then
    xdotool mousemove --window "$window" 320 23 click 1  # the close button
    for _ in $(seq 100); do
      [ -n "$(find_dialog "$phone_pid")" ] && break
      sleep 0.1
    done
    [ -n "$(find_dialog "$phone_pid")" ] || fail "$run: no quit question"
  fi
  kill -s "$signal" "$phone_pid"
  for _ in $(seq 100); do
    kill -0 "$phone_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$phone_pid" 2>/dev/null && fail "$run: the phone did not end"
  status=0
  wait "$phone_pid" || status=$?
  [ "$status" = 0 ] || fail "$run: the phone ended with status $status"
  [ -z "$(find_dialog "$phone_pid")" ] || fail "$run: a question was asked"

  stored=$(sqlite3 "$data/zqm_cfg_k35.dat" "select rcd_path from system")
  [ "$stored" = "$(dirname "$phone")/" ] || fail "$run: settings not saved (rcd_path '$stored')"
  mode=$(stat -c %a "$data/zqm_log_k35.dat")
  [ "$mode" = 600 ] || fail "$run: log file mode $mode"
done
echo "ok"
