#!/usr/bin/env bash
# Builds everything with tests and benchmarks, then runs the whole test suite.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build/test}"
JOBS="${QV_JOBS:-$(nproc)}"

# Compiler warnings are errors here (QV_WERROR=OFF relaxes that for local work).
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON -DQV_WARNINGS_AS_ERRORS="${QV_WERROR:-ON}"
# The deliverables and the test programs.
cmake --build "$BUILD" -j"$JOBS"

# The benchmarks build while the tests run, at idle priority: many tests wait
# on timers and peers, and the compiler takes only the processor time they
# leave. Nothing else runs the build tool meanwhile (CTest does not).
source "$ROOT/scripts/idle.sh"
BENCH_LOG="$BUILD/benchmarks-build.log"
"${QV_IDLE[@]}" cmake --build "$BUILD" -j"$JOBS" --target qv_benchmarks >"$BENCH_LOG" 2>&1 &
BENCH_PID=$!

CTEST=(ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 600 "$@")
TEST_RC=0
# Tests that open windows need a display: use a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a "${CTEST[@]}" || TEST_RC=$?
else
  "${CTEST[@]}" || TEST_RC=$?
fi

if ! wait "$BENCH_PID"; then
  cat "$BENCH_LOG" >&2
  echo "test.sh: the benchmarks failed to build (log above)" >&2
  exit 1
fi
echo "Benchmarks built in $BUILD/bench"
exit "$TEST_RC"
