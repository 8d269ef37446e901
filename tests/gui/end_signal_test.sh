#!/usr/bin/env bash
# The end of a desktop session: each of SIGTERM, SIGHUP and SIGINT ends the phone like a
# confirmed quit, without the question: the settings it holds reach the database and the exit
# status is 0. The log it leaves is readable by the user alone.
#   end_signal_test.sh <phone binary> <database template sql>
set -euo pipefail
phone=$1
template=$2
source "$(dirname "$0")/../virtual_display.sh"
source "$(dirname "$0")/phone_windows.sh"
require_tools Xvfb xdotool sqlite3

start_display_session

for signal in TERM HUP INT; do
  export XDG_DATA_HOME="$work/$signal"
  data="$XDG_DATA_HOME/korvan-qlx"
  mkdir -p "$data"
  # The stored recording folder is empty: the phone fills in its default when it loads the
  # settings, a change that only a save writes back.
  sqlite3 "$data/zqm_cfg_k35.dat" <"$template"

  (cd "$work" && exec "$phone") >"$work/phone.out" 2>&1 &
  phone_pid=$!
  pids+=("$phone_pid")

  window=$(wait_for_main_window "$phone_pid")
  [ -n "$window" ] || fail "SIG$signal: no window; phone said: $(cat "$work/phone.out")"
  sleep 2  # past the start-up tick

  kill -s "$signal" "$phone_pid"
  for _ in $(seq 100); do
    kill -0 "$phone_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$phone_pid" 2>/dev/null && fail "SIG$signal: the phone did not end"
  status=0
  wait "$phone_pid" || status=$?
  [ "$status" = 0 ] || fail "SIG$signal: the phone ended with status $status"
  [ -z "$(find_dialog "$phone_pid")" ] || fail "SIG$signal: a question was asked"

  stored=$(sqlite3 "$data/zqm_cfg_k35.dat" "select rcd_path from system")
  [ "$stored" = "$(dirname "$phone")/" ] || fail "SIG$signal: settings not saved (rcd_path '$stored')"
  mode=$(stat -c %a "$data/zqm_log_k35.dat")
  [ "$mode" = 600 ] || fail "SIG$signal: log file mode $mode"
done
echo "ok"
