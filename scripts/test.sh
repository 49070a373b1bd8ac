#!/usr/bin/env bash
# Builds everything with tests and benchmarks, then runs the whole test suite.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build/test}"
JOBS="${QV_JOBS:-$(nproc)}"

# Compiler warnings are errors here (QV_WERROR=OFF relaxes that for local work).
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON -DQV_WARNINGS_AS_ERRORS="${QV_WERROR:-ON}"
cmake --build "$BUILD" -j"$JOBS"

CTEST=(ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 600 "$@")
# Tests that open windows need a display: use a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a "${CTEST[@]}"
else
  "${CTEST[@]}"
fi
