#!/usr/bin/env bash
# A private PulseAudio server for the sound tests, in a folder of its own:
#   sound_server.sh start FOLDER   starts it and waits until it answers
#   sound_server.sh stop FOLDER    stops it by its process id
#   sound_server.sh unplug FOLDER  takes its devices away, as an unplugged headset
#   sound_server.sh plug FOLDER    gives them back
#   sound_server.sh suspend FOLDER stops its devices' clocks, streams left open
#   sound_server.sh resume FOLDER  starts them again
#   sound_server.sh end-streams FOLDER  ends every client's stream, devices left as they are
#   sound_server.sh freeze FOLDER  stops the server's process, which then answers nobody
#   sound_server.sh thaw FOLDER    lets it go on
# Its speaker is a null sink ("speaker", heard through "speaker.monitor"). Its microphone is the
# monitor of a second null sink, "microphone": silence, until a test plays into that sink. A
# silent stream plays into it all the time, so that it delivers sound at once like a real
# microphone (a null sink nobody plays into hands its monitor seconds of sound at a time).
# Clients find it through FOLDER/client.env.
set -euo pipefail

action=${1:?start or stop}
folder=${2:?folder}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
runtime=$folder/runtime

# The devices, as commands of the server's script and of pactl.
device_commands() {
  echo "load-module module-null-sink sink_name=speaker rate=16000 channels=1"
  echo "load-module module-null-sink sink_name=microphone rate=16000 channels=1"
  echo "set-default-sink speaker"
  echo "set-default-source microphone.monitor"
}

client() { env $(cat "$folder/client.env") "$@"; }

start_microphone_feed() {
  client pacat --device=microphone --rate=16000 --channels=1 --format=s16le --latency-msec=20 \
    </dev/zero >/dev/null 2>&1 &
  echo $! > "$folder/feed.pid"
}

stop_microphone_feed() {
  [ -f "$folder/feed.pid" ] || return 0
  kill "$(cat "$folder/feed.pid")" 2>/dev/null || true
  rm -f "$folder/feed.pid"
}

stop_server() {
  stop_microphone_feed
  [ -f "$folder/pid" ] || return 0
  local pid
  pid=$(cat "$folder/pid")
  rm -f "$folder/pid"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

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
  printf 'autospawn = no\n' > "$folder/client.conf"
  cat > "$folder/client.env" <<ENV
PULSE_SERVER=unix:$runtime/pulse/native
PULSE_CLIENTCONFIG=$folder/client.conf
ENV
  # A root user gets a warning, not a refusal: the server runs per user, never system-wide.
  env -u PULSE_SERVER HOME="$folder/home" XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse" \
    pulseaudio -n -F "$folder/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=yes \
    --disallow-module-loading=no --log-target=file:"$folder/server.log" </dev/null >/dev/null 2>&1 &
  echo $! > "$folder/pid"
  for _ in $(seq 100); do
    if client pactl list short sources 2>/dev/null | grep -q $'\tmicrophone.monitor\t'; then
      start_microphone_feed
      return 0
    fi
    kill -0 "$(cat "$folder/pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "the sound server did not start; its log:" >&2
  cat "$folder/server.log" >&2 || true
  stop_server
  exit 1
}

# Both null sinks go: with one left the server would move the phone's streams onto it.
unplug() { client pactl unload-module module-null-sink; }

plug() {
  device_commands | while read -r command; do
    # shellcheck disable=SC2086
    client pactl $command >/dev/null
  done
  stop_microphone_feed
  start_microphone_feed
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

case $action in
  start) start_server ;;
  stop) stop_server ;;
  unplug) unplug ;;
  plug) plug ;;
  suspend) suspend_sinks 1 ;;
  resume) suspend_sinks 0 ;;
  end-streams) end_streams ;;
  freeze) signal_server STOP ;;
  thaw) signal_server CONT ;;
  *) echo "usage: $0 start|stop|unplug|plug|suspend|resume|end-streams|freeze|thaw FOLDER" >&2; exit 2 ;;
esac
