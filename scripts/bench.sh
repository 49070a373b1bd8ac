#!/usr/bin/env bash
# Builds the benchmarks (target qv_benchmarks) in the test build folder and
# runs them: all programs of build/test/bench/, or the ones named.
#
#   scripts/bench.sh [PROGRAM ...] [-- BENCHMARK_ARGS ...]
#
# For example: scripts/bench.sh enginespeed_bench -- --benchmark_filter=SixNotes
# With QV_BENCH_BUILD_ONLY=1 it only builds them.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QV_BUILD_DIR:-$ROOT/build/test}"
JOBS="${QV_JOBS:-$(nproc)}"

PROGRAMS=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  PROGRAMS+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON -DQV_WARNINGS_AS_ERRORS="${QV_WERROR:-ON}" >/dev/null
if [ ${#PROGRAMS[@]} -eq 0 ]; then
  cmake --build "$BUILD" -j"$JOBS" --target qv_benchmarks
else
  cmake --build "$BUILD" -j"$JOBS" --target "${PROGRAMS[@]}"
fi
echo "Benchmarks built in $BUILD/bench"
[ "${QV_BENCH_BUILD_ONLY:-0}" = 1 ] && exit 0

if [ ${#PROGRAMS[@]} -eq 0 ]; then
  mapfile -t PATHS < <(find "$BUILD/bench" -type f -perm -u+x -name '*_bench' | sort)
else
  PATHS=()
  for p in "${PROGRAMS[@]}"; do
    found="$(find "$BUILD/bench" -type f -perm -u+x -name "$p" | head -n 1)"
    [ -n "$found" ] || { echo "bench.sh: no benchmark program $p" >&2; exit 2; }
    PATHS+=("$found")
  done
fi
RC=0
for exe in "${PATHS[@]}"; do
  echo "== $(basename "$exe")"
  (cd "$(dirname "$exe")" && "$exe" "$@") || RC=1
done
exit "$RC"
