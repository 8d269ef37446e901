#!/usr/bin/env bash
# Runs device_latency_bench against a private sound server whose speaker is heard by its
# microphone (the null sink "microphone" plays back into its own monitor): once with the
# server's usual periods, once with 5 ms periods (PULSE_LATENCY_MSEC).
#   bench/sound/device_latency.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
server=$(mktemp -d)
trap 'bash tests/sound/sound_server.sh stop "$server"; rm -rf "$server"' EXIT
bash tests/sound/sound_server.sh start "$server"
while IFS= read -r setting; do export "${setting?}"; done < "$server/client.env"
pactl set-default-sink microphone
echo "usual periods:"
"$build/bench/device_latency_bench"
echo "5 ms periods:"
PULSE_LATENCY_MSEC=5 "$build/bench/device_latency_bench"
