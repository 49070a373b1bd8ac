#!/usr/bin/env bash
# Installs, with apt, every Debian package that the whole system needs to build
# and test. Idempotent: when everything is present it returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-serialization-dev
  libboost-date-time-dev libboost-thread-dev libboost-program-options-dev
  libpoco-dev libssl-dev
  libprotobuf-dev protobuf-compiler patchelf
  librapidxml-dev nlohmann-json3-dev libmsgpack-cxx-dev libutfcpp-dev
  librubberband-dev libhunspell-dev libsqlite3-dev libusb-1.0-0-dev libsndfile1-dev
  libspdlog-dev libfmt-dev libtomlplusplus-dev libresample1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libfftw3-dev
  xvfb xauth ardour gdb
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libx11-xcb-dev libxcb1-dev libgl-dev libcurl4-openssl-dev
  hunspell-en-us libmp3lame-dev libflac-dev libvorbis-dev libogg-dev
  fonts-dejavu-core libgl1-mesa-dri
  python3 python3-fonttools
  fonts-font-awesome fonts-inter
  libwebkit2gtk-4.0-dev
  libdbus-1-dev dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${#missing[@]} package(s): ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
