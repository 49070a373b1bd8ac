#!/usr/bin/env bash
# Installs the dependencies, builds every deliverable in release mode and
# installs them where they are used (see README).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build/release}"
PREFIX="${QV_INSTALL_PREFIX:-$HOME/.vst3/quirvelv_vst3.vst3/Contents}"

bash "$ROOT/scripts/install-deps.sh"
# The deliverables built so far.
DELIVERABLES=(quirvelvProcessor)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"$(nproc)" --target "${DELIVERABLES[@]}"
cmake --install "$BUILD" --prefix "$PREFIX"
echo "Installed into $PREFIX"
