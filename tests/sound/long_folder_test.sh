#!/usr/bin/env bash
# Each private sound server starts, comes back after being killed, and stops in a folder whose path
# is 200 characters long and holds a space and letters beyond ASCII, as a checkout may lie: a Unix
# socket's path holds at most 107 bytes.
#   long_folder_test.sh SOUND_SERVER_SCRIPT PARENT_FOLDER
set -euo pipefail
export LC_ALL=C.UTF-8

script=${1:?sound_server.sh}
folder="${2:?parent folder}/sound server ä"
while [ "${#folder}" -lt 200 ]; do folder+=x; done

fail() { echo "$SOUND_SERVER: $*" >&2; exit 1; }

# pactl on the server, through the settings its start wrote.
server_answers() {
  local settings=()
  mapfile -t settings < "$folder/client.env"
  env "${settings[@]}" pactl info >/dev/null 2>&1
}

kill_server() {
  kill -KILL "$(cat "$folder/pid")"
  for _ in $(seq 100); do
    server_answers || return 0
    sleep 0.1
  done
  fail "still answers after being killed"
}

for server in pulseaudio pipewire; do
  export SOUND_SERVER=$server
  rm -rf "$folder"
  # As an older build's run left it: the runtime folder in place, not a link.
  mkdir -p "$folder/runtime/pulse"
  bash "$script" start "$folder" || fail "did not start in a folder of ${#folder} characters"
  trap 'bash "$script" stop "$folder"' EXIT
  server_answers || fail "does not answer after its start"
  first_settings=$(cat "$folder/client.env")
  kill_server
  bash "$script" start "$folder" || fail "did not start again"
  server_answers || fail "does not answer after its restart"
  # The phone keeps the settings it started with.
  [ "$(cat "$folder/client.env")" = "$first_settings" ] || fail "moved its socket on its restart"
  runtime=$(readlink "$folder/runtime")
  bash "$script" stop "$folder"
  trap - EXIT
  [ ! -e "$runtime" ] || fail "left $runtime behind"
  echo "$server: started, restarted and stopped in a folder of ${#folder} characters"
done
