#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing mirlcd need.
# Safe to run again: it installs only what is missing. Runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format-14
  libsdl2-dev libopenmpt-dev libpng-dev zlib1g-dev libbrotli-dev libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  console-setup-linux
  xvfb xdotool x11-apps imagemagick sox time
  emscripten chromium python3
  lintian
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 curl zip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
