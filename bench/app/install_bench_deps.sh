#!/usr/bin/env bash
# The packages the phone cost benchmark needs beyond those of the build and the tests: the
# lean phone it compares with (baresip), the echoing peer (sipp), the profiler and the display.
# Only the benchmark installs them; packages already present are skipped.
set -euo pipefail

packages=(baresip sip-tester valgrind xvfb xdotool sqlite3 python3 twinkle pulseaudio pulseaudio-utils
          libasound2-plugins)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
