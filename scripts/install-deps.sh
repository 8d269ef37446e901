#!/usr/bin/env bash
# Installs the Debian packages that building and running the phone need, and with "test" also
# what its tests and benchmarks drive: peers, a virtual display and sound servers of their own.
# A desktop that only runs the phone keeps the sound server it has.
# Packages already present are skipped, so a second run is quick.
#   scripts/install-deps.sh [test]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libosip2-dev libbcg729-dev portaudio19-dev libasound2-dev libspeexdsp-dev libsndfile1-dev
  libsqlite3-dev sqlite3 libgtk-3-dev libcairo2-dev libzip-dev zlib1g-dev libstb-dev
  libasound2-plugins fonts-dejavu-core fonts-wqy-zenhei fonts-liberation2
)
if [ "${1:-}" = test ]; then
  packages+=(sip-tester xvfb x11-apps imagemagick xdotool
    pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon)
fi

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
