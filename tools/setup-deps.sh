#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Quick when everything is already there: only missing packages trigger apt.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-svg-dev qt6-speech-dev qt6-speech-speechd-plugin
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libboost-context-dev libpugixml-dev libsdl2-mixer-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth tzdata
  libxrandr-dev xdotool x11-apps
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  libfreetype-dev fonts-dejavu-core
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal separator is a comma: the tests show that numbers
# are read and written the same whatever the user's locale says.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale for the tests"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
