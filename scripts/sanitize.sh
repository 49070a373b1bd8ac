#!/usr/bin/env bash
# Builds the engine (its libraries, the engine library the plug-in loads and
# their tests) with one sanitizer and runs the tests, then the stress program
# that drives the engine library through its exported interface.
#
#   scripts/sanitize.sh address|undefined|thread [--stress-only] [--blocks N]
#
# Build folder: build/san-<kind> (QV_SAN_BUILD_DIR overrides); jobs: QV_JOBS
# (default 2). Any sanitizer report fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIND="${1:-}"
shift || true
STRESS_ONLY=0
BLOCKS=1500
while [ $# -gt 0 ]; do
  case "$1" in
    --stress-only) STRESS_ONLY=1 ;;
    --blocks) shift; BLOCKS="$1" ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

case "$KIND" in
  address)   FLAGS="-fsanitize=address -fno-omit-frame-pointer" ;;
  undefined) FLAGS="-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer" ;;
  thread)    FLAGS="-fsanitize=thread" ;;
  *) echo "usage: $0 address|undefined|thread [--stress-only] [--blocks N]" >&2; exit 2 ;;
esac

BUILD="${QV_SAN_BUILD_DIR:-$ROOT/build/san-$KIND}"
JOBS="${QV_JOBS:-2}"

# The engine's test programs: every test of the engine's folders.
ENGINE_TESTS=(
  basictools_tests
  ziptool_tests
  processorsdk_tests
  quirvelv_params_tests quirvelv_dsptables_tests quirvelv_staff_notepath_tests
  quirvelv_sequencer_tests
  quirvelv_oscslot_tests quirvelv_osc_common_tests quirvelv_osc_modes_tests
  quirvelv_osc_processing_tests quirvelv_filter_tests
  quirvelv_voicemod_tests quirvelv_voiceengine_tests
  quirvelv_fx_common_types1_tests quirvelv_fx_types2_tests quirvelv_fx_tests
  quirvelv_voicesupport_tests quirvelv_samples_tests quirvelv_engine_tests quirvelv_product_tests
)

# A build type of its own at -O1, the level the sanitizers are made for: the
# reports keep whole stacks, and it compiles faster than -O2. This build is
# never installed.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
      "-DCMAKE_C_FLAGS_SANITIZE=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_SANITIZE=-O1 -DNDEBUG" \
      -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=OFF \
      "-DCMAKE_C_FLAGS=$FLAGS" "-DCMAKE_CXX_FLAGS=$FLAGS -g1" \
      "-DCMAKE_EXE_LINKER_FLAGS=$FLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$FLAGS" >/dev/null

TARGETS=(quirvelv_stress quirvelvProcessor)
if [ "$STRESS_ONLY" = 0 ]; then
  for t in "${ENGINE_TESTS[@]}"; do
    if ninja -C "$BUILD" -t query "$t" >/dev/null 2>&1; then
      TARGETS+=("$t")
    else
      echo "sanitize: test program $t does not exist" >&2
      exit 1
    fi
  done
fi
nice -n 5 ninja -C "$BUILD" -j"$JOBS" "${TARGETS[@]}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

FAILED=()
if [ "$STRESS_ONLY" = 0 ]; then
  for t in "${ENGINE_TESTS[@]}"; do
    exe="$(find "$BUILD" -type f -name "$t" -perm -u+x | head -n 1)"
    echo "== $t"
    # Each program runs from its own folder, as ctest runs it.
    if ! (cd "$(dirname "$exe")" && "$exe" --gtest_brief=1); then
      FAILED+=("$t")
    fi
  done
fi

STRESS="$(find "$BUILD" -type f -name quirvelv_stress -perm -u+x | head -n 1)"
echo "== quirvelv_stress ($BLOCKS host blocks per rate)"
if ! "$STRESS" --blocks "$BLOCKS" --seed 7; then
  FAILED+=(quirvelv_stress)
fi

if [ ${#FAILED[@]} -ne 0 ]; then
  echo "sanitize ($KIND): FAILED: ${FAILED[*]}" >&2
  exit 1
fi
echo "sanitize ($KIND): clean"
