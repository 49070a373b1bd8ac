#!/usr/bin/env bash
# Installs the dependencies, builds every deliverable with the same build type
# and flags as the tested build, and installs the plug-in bundle where VST3
# hosts look for it (see README).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build/release}"
PREFIX="${QV_INSTALL_PREFIX:-$HOME/.vst3}"
JOBS="${QV_JOBS:-$(nproc)}"

bash "$ROOT/scripts/install-deps.sh"
# Same build type as scripts/test.sh: the installed build is the tested build.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"$JOBS" --target quirvelv_bundle quirvelv_factory_bank updater aaxbridge_bundle

# An earlier layout installed only the engine into "quirvelv_vst3.vst3":
# remove that folder when it holds nothing else.
OLD="$PREFIX/quirvelv_vst3.vst3"
if [ -d "$OLD" ] && [ -z "$(find "$OLD" -type f ! -name 'libquirvelvProcessor.so' -print -quit)" ]; then
  rm -rf "$OLD"
fi
cmake --install "$BUILD" --prefix "$PREFIX"

# VST2 hosts on Linux look for modules in ~/.vst: the same module serves them
# through a link, and finds its resources through the link's target.
VST2_DIR="${QV_VST2_DIR:-$HOME/.vst}"
mkdir -p "$VST2_DIR"
PREFIX_ABS="$(cd "$PREFIX" && pwd)"
ln -sfn "$PREFIX_ABS/Quirvel V.vst3/Contents/x86_64-linux/Quirvel V.so" "$VST2_DIR/Quirvel V.so"

# User presets live outside the bundle, under the program-data folder, so a
# reinstall never touches them.
DATA="${KORVANE_PROGRAMDATA:-}"
if [ -z "$DATA" ]; then
  case "${XDG_DATA_HOME:-}" in
    /*) DATA="$XDG_DATA_HOME" ;;
    *) DATA="$HOME/.local/share" ;;
  esac
fi
mkdir -p "$DATA/Korvane/Presets"
# The factory bank goes beside them; a user's file is never overwritten.
bash "$ROOT/scripts/install-factory-presets.sh" "$BUILD/factory" "$DATA/Korvane/Presets"
# The updater program and its settings file (a settings file already there,
# perhaps edited, is kept).
UPDATER_DIR="${QV_UPDATER_DIR:-$HOME/.local/bin}"
mkdir -p "$UPDATER_DIR"
install -m 0755 "$BUILD/updater/updater" "$UPDATER_DIR/updater"
[ -e "$UPDATER_DIR/updater.settings" ] || install -m 0644 "$ROOT/updater/updater.settings" "$UPDATER_DIR/updater.settings"
echo "Installed $UPDATER_DIR/updater"
echo "Installed $PREFIX/Quirvel V.vst3 (VST2 link: $VST2_DIR/Quirvel V.so)"
