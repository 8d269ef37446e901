# shellcheck shell=bash disable=SC2154
# A PulseAudio daemon, sourced by sound_server.sh: its start, stop, and the controls that need
# the daemon itself rather than its clients' protocol.

start_server() {
  command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 1; }
  stop_server
  mkdir -p "$runtime/pulse" "$folder/home"
  chmod 700 "$runtime" "$runtime/pulse"
  cat > "$folder/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native
load-module module-cli-protocol-unix socket=$runtime/pulse/cli
$(device_commands)
PA
  write_client_settings
  # A root user gets a warning, not a refusal: the server runs per user, never system-wide.
  env -u PULSE_SERVER HOME="$folder/home" XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse" \
    pulseaudio -n -F "$folder/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=yes \
    --disallow-module-loading=no --log-target=file:"$folder/server.log" </dev/null >/dev/null 2>&1 &
  echo $! > "$folder/pid"
  wait_for_devices
}

stop_server() {
  stop_microphone_feed
  end_process_of "$folder/pid"
}

# Both sinks, so the monitor the phone hears as its microphone stops too.
suspend_sinks() {
  for sink in speaker microphone; do client pactl suspend-sink "$sink" "$1"; done
}

end_streams() {
  local kind id
  stop_microphone_feed
  for kind in sink-input source-output; do
    for id in $(client pactl list short "${kind}s" | cut -f1); do
      PULSE_RUNTIME_PATH="$runtime/pulse" pacmd "kill-$kind" "$id" >/dev/null
    done
  done
  start_microphone_feed
}

signal_server() { kill "-$1" "$(cat "$folder/pid")"; }
