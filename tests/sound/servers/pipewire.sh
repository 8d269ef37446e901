# shellcheck shell=bash disable=SC2154
# A PipeWire graph with its session manager (wireplumber) and its pulse server, sourced by
# sound_server.sh: they run on a bus of their own (dbus-run-session), with the folder as their
# home and runtime folder, and look at none of the machine's sound, camera or Bluetooth devices,
# so they touch neither the machine's cards nor a desktop session's server.

pipewire_programs=(pipewire wireplumber pipewire-pulse dbus-run-session)

# What the session runs: the graph, then, once it listens, the others; it ends with the last,
# or at once with a graph that did not start.
pipewire_session='
  folder=$1
  pipewire & echo $! > "$folder/pipewire.pid"
  until [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
    kill -0 "$(cat "$folder/pipewire.pid")" 2>/dev/null || exit 1
    sleep 0.1
  done
  wireplumber & echo $! > "$folder/wireplumber.pid"
  pipewire-pulse & echo $! > "$folder/pid"
  wait'

# Later files of the session manager's configuration override the packaged defaults.
write_session_manager_config() {
  local config=$folder/config/wireplumber
  mkdir -p "$config/main.lua.d" "$config/bluetooth.lua.d"
  cat > "$config/main.lua.d/60-no-machine-devices.lua" <<LUA
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
LUA
  echo "bluez_monitor.enabled = false" > "$config/bluetooth.lua.d/60-no-machine-devices.lua"
}

start_server() {
  local program
  for program in "${pipewire_programs[@]}"; do
    command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 1; }
  done
  stop_server
  # No socket, stored default or choice of a run before.
  find "$runtime" -mindepth 1 -delete
  rm -rf "$folder/home" "$folder/config"
  mkdir -p "$folder/home"
  write_session_manager_config
  write_client_settings
  # Nothing of the caller's environment (a desktop's bus, display or servers) reaches them.
  env -i PATH="$PATH" HOME="$folder/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$folder/config" \
    XDG_STATE_HOME="$folder/home/state" XDG_DATA_HOME="$folder/home/data" \
    dbus-run-session -- bash -c "$pipewire_session" session "$folder" </dev/null >"$folder/server.log" 2>&1 &
  echo $! > "$folder/session.pid"
  for _ in $(seq 100); do
    client pactl info >/dev/null 2>&1 && break
    kill -0 "$(cat "$folder/session.pid")" 2>/dev/null || break
    sleep 0.1
  done
  load_devices 2>/dev/null || true
  wait_for_devices
}

stop_server() {
  stop_microphone_feed
  local name session
  for name in pid wireplumber.pid pipewire.pid; do end_process_of "$folder/$name"; done
  [ -f "$folder/session.pid" ] || return 0
  # dbus-run-session ends its bus once its command has ended, which the above lets it do.
  session=$(cat "$folder/session.pid")
  for _ in $(seq 50); do
    kill -0 "$session" 2>/dev/null || break
    sleep 0.1
  done
  end_process_of "$folder/session.pid"
}

# The graph's tool, as the pulse protocol can neither end a stream nor stop a sink that plays.
graph() { env -u PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR="$runtime" "$@"; }

# The ids of the graph's nodes with a property line that matches the pattern.
nodes_with() {
  graph pw-cli ls Node | awk -v pattern="$1" '/^[[:space:]]*id [0-9]+,/ { id = $2; sub(",", "", id) }
                                             $0 ~ pattern { print id }'
}

# Pausing both sinks' nodes stops their clocks, so their streams stop moving; the pulse server's
# suspend-sink leaves a sink that plays running.
suspend_sinks() {
  local command=Start id
  [ "$1" = 1 ] && command=Pause
  for id in $(nodes_with 'node.name = "(speaker|microphone)"'); do
    graph pw-cli send-command "$id" "$command" '{}' >/dev/null
  done
}

# Destroying a stream's node ends it as the client sees a killed stream.
end_streams() {
  local id
  stop_microphone_feed
  for id in $(nodes_with 'media.class = "Stream/(Output|Input)/Audio"'); do
    graph pw-cli destroy "$id" >/dev/null
  done
  start_microphone_feed
}

# The pulse server and the graph behind it, which clients' streams also wait on.
signal_server() { kill "-$1" "$(cat "$folder/pid")" "$(cat "$folder/pipewire.pid")"; }
