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
RUN=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  RUN=(xvfb-run -a)
fi
"${RUN[@]}" "${CTEST[@]}" || TEST_RC=$?
# A test that failed is run once more on its own. One that passes then is
# named as unsteady (the run passes, the list stays in the build tree and in
# the output); one that fails again fails the run.
if [ "$TEST_RC" -ne 0 ] && [ -s "$BUILD/Testing/Temporary/LastTestsFailed.log" ]; then
  cp "$BUILD/Testing/Temporary/LastTestsFailed.log" "$BUILD/unsteady-tests.log"
  echo "test.sh: running the failed tests once more:" >&2
  cat "$BUILD/unsteady-tests.log" >&2
  TEST_RC=0
  "${RUN[@]}" ctest --test-dir "$BUILD" --output-on-failure -j1 --timeout 600 --rerun-failed || TEST_RC=$?
  if [ "$TEST_RC" -eq 0 ]; then
    echo "test.sh: UNSTEADY: these tests failed once and passed when run again:" >&2
    cat "$BUILD/unsteady-tests.log" >&2
  fi
fi

if ! wait "$BENCH_PID"; then
  cat "$BENCH_LOG" >&2
  echo "test.sh: the benchmarks failed to build (log above)" >&2
  exit 1
fi
echo "Benchmarks built in $BUILD/bench"
exit "$TEST_RC"
