#!/usr/bin/env bash
# Builds everything with the GoogleTest suites, then runs the whole test suite.
# The benchmarks are built where they are run: scripts/bench.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build/test}"
JOBS="${QV_JOBS:-$(nproc)}"
# Most tests wait (for timers, peers, simulated units, host processes) far
# longer than they compute: measured on two cores, the whole suite kept the
# processors a third busy at one test per core. So CTest runs at least eight
# at once, and one per core where there are more.
TEST_JOBS="${QV_TEST_JOBS:-$(( JOBS < 8 ? 8 : JOBS ))}"

# Compiler warnings are errors here (QV_WERROR=OFF relaxes that for local work).
# The benchmarks are defined in this folder too (scripts/bench.sh builds
# them here) but are not part of its default build.
# The configuration also writes the target graph that CI checks for cycles
# (scripts/check-target-cycles.py --dot), so that no second one is needed.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON -DQV_WARNINGS_AS_ERRORS="${QV_WERROR:-ON}" \
      --graphviz="$BUILD/target-graph/targets.dot"
# The deliverables and the test programs.
cmake --build "$BUILD" -j"$JOBS"

CTEST=(ctest --test-dir "$BUILD" --output-on-failure -j"$TEST_JOBS" --timeout 600 "$@")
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

exit "$TEST_RC"
