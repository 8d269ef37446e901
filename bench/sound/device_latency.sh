#!/usr/bin/env bash
# Runs device_latency_bench against a private sound server whose speaker is heard by its
# microphone (the null sink "microphone" plays back into its own monitor).
#   bench/sound/device_latency.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
server=$(mktemp -d)
trap 'bash tests/sound/sound_server.sh stop "$server"; rm -rf "$server"' EXIT
bash tests/sound/sound_server.sh start "$server"
while IFS= read -r setting; do export "${setting?}"; done < "$server/client.env"
pactl set-default-sink microphone
"$build/bench/device_latency_bench"
