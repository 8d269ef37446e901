#!/usr/bin/env bash
# A private sound server for the sound tests, in a folder of its own: PulseAudio, or with
# SOUND_SERVER=pipewire a PipeWire with its pulse server (servers/KIND.sh).
#   sound_server.sh start FOLDER   starts it and waits until it answers
#   sound_server.sh stop FOLDER    stops it by its process ids
#   sound_server.sh unplug FOLDER  takes its devices away, as an unplugged headset
#   sound_server.sh plug FOLDER    gives them back
#   sound_server.sh suspend FOLDER stops its devices' clocks, streams left open
#   sound_server.sh resume FOLDER  starts them again
#   sound_server.sh end-streams FOLDER  ends every client's stream, devices left as they are
#   sound_server.sh freeze FOLDER  stops the server's processes, which then answer nobody
#   sound_server.sh thaw FOLDER    lets them go on
# Its speaker is a null sink ("speaker", heard through "speaker.monitor"). Its microphone is the
# monitor of a second null sink, "microphone": silence, until a test plays into that sink. A
# silent stream plays into it all the time, so that it delivers sound at once like a real
# microphone (a null sink nobody plays into hands its monitor seconds of sound at a time).
# Clients find it through FOLDER/client.env (NAME=VALUE lines); FOLDER/pid holds the process they
# talk to. Its sockets lie in a short folder of their own, FOLDER/runtime links to it, as a Unix
# socket's path holds at most 107 bytes wherever FOLDER lies; a restart keeps it, the stop removes it.
set -euo pipefail

action=${1:?start or stop}
folder=${2:?folder}
server=${SOUND_SERVER:-pulseaudio}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
runtime=$(readlink "$folder/runtime" || true)

# The run's runtime folder, made once: clients that started with its sockets find the server again
# after a restart.
make_runtime() {
  if [ -n "$runtime" ] && [ -d "$runtime" ] && [ -O "$runtime" ]; then return 0; fi
  # A folder of an older build's run stands there, or a link to a folder that is gone.
  rm -rf "$folder/runtime"
  runtime=$(mktemp -d /tmp/sound-server.XXXXXX)
  ln -s "$runtime" "$folder/runtime"
}

remove_runtime() {
  [ -n "$runtime" ] && [ -O "$runtime" ] && rm -rf "$runtime"
  rm -rf "$folder/runtime"
}

# The devices, as commands of the server's script and of pactl.
device_commands() {
  echo "load-module module-null-sink sink_name=speaker rate=16000 channels=1"
  echo "load-module module-null-sink sink_name=microphone rate=16000 channels=1"
  echo "set-default-sink speaker"
  echo "set-default-source microphone.monitor"
}

client() {
  local settings=()
  mapfile -t settings < "$folder/client.env"
  env "${settings[@]}" "$@"
}

# In the runtime folder too, so that the settings hold no path of FOLDER's.
write_client_settings() {
  printf 'autospawn = no\n' > "$runtime/client.conf"
  cat > "$folder/client.env" <<ENV
PULSE_SERVER=unix:$runtime/pulse/native
PULSE_CLIENTCONFIG=$runtime/client.conf
ENV
}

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

# Ends the process whose id the file holds, if it runs, and removes the file.
end_process_of() {
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  rm -f "$1"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

# Waits until the server offers the microphone, then feeds it; a server that does not start
# leaves its log behind and fails the start at once.
wait_for_devices() {
  for _ in $(seq 100); do
    if client pactl list short sources 2>/dev/null | grep -q $'\tmicrophone.monitor\t'; then
      start_microphone_feed
      return 0
    fi
    kill -0 "$(cat "$folder/pid" 2>/dev/null)" 2>/dev/null || break
    # PulseAudio runs on without a protocol it could not load, such as a socket it could not bind.
    grep -q 'Failed to load module' "$folder/server.log" 2>/dev/null && break
    sleep 0.1
  done
  echo "the sound server ($server) did not start; its log:" >&2
  cat "$folder/server.log" >&2 || true
  stop_server
  exit 1
}

# Both null sinks go: with one left the server would move the phone's streams onto it.
unplug() { client pactl unload-module module-null-sink; }

load_devices() {
  device_commands | while read -r command; do
    # shellcheck disable=SC2086
    client pactl $command >/dev/null
  done
}

plug() {
  load_devices
  stop_microphone_feed
  start_microphone_feed
}

# Each server's own start_server, stop_server, suspend_sinks 1|0, end_streams and signal_server.
case $server in
  pulseaudio|pipewire) source "$(dirname "$0")/servers/$server.sh" ;;
  *) echo "unknown sound server: $server (pulseaudio or pipewire)" >&2; exit 2 ;;
esac

case $action in
  start) make_runtime; start_server ;;
  stop) stop_server; remove_runtime ;;
  unplug) unplug ;;
  plug) plug ;;
  suspend) suspend_sinks 1 ;;
  resume) suspend_sinks 0 ;;
  end-streams) end_streams ;;
  freeze) signal_server STOP ;;
  thaw) signal_server CONT ;;
  *) echo "usage: $0 start|stop|unplug|plug|suspend|resume|end-streams|freeze|thaw FOLDER" >&2; exit 2 ;;
esac
