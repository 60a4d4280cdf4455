#!/usr/bin/env bash
# The whole test suite, as CI runs it:
#   1. the Debug suite (JUCE's leak detector on) with CTest; editor tests start their own Xvfb,
#      so no display is needed
#   2. the whole suite again in a Release build, as users and packagers build it (the optimiser
#      finds warnings and faults that -O1 does not)
#   3. the whole suite again under ASan + UBSan       (scripts/test-sanitizers.sh asan)
#   4. the tests labelled concurrency under TSan      (scripts/test-sanitizers.sh tsan)
#   5. every fuzz target for 20 s on its corpus        (scripts/fuzz.sh)
# Every stage treats warnings in our own code as errors (scripts/stage-args.sh); before them the
# code style (scripts/check-format.sh), the include layers (scripts/check-layers.sh) and the
# test folders' namespaces (scripts/check-namespaces.sh) are checked. After each stage's tests no
# process the suite started may still run (scripts/suite-processes.sh): a leftover is listed,
# killed and fails the stage.
#
#   scripts/test.sh            all five stages
#   scripts/test.sh --quick    stage 1 only; further arguments go to ctest
# JOBS sets how many compile and test jobs run at once (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi

# The set-up, checked right away: it removed nothing, and JACK 2 and Debian's DAWs still fit.
bash "$root/scripts/check-keeps-packages.sh" bash "$root/scripts/setup.sh" --test
build="${BUILD_DIR:-$root/build/test}"
jobs="${JOBS:-$(nproc)}"
source "$root/scripts/stage-args.sh"
source "$root/scripts/suite-processes.sh"
suite_mark

# One stage: configure, build and run the suite in `folder` with the given build type.
suite() {
  local name="$1" folder="$2" type="$3" stage_start
  shift 3
  stage_start=$(date +%s)
  cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${stage_args[@]}" ${KIVO_CMAKE_ARGS:-}
  cmake --build "$folder" --parallel "$jobs"
  (cd "$folder" && ctest --output-on-failure --parallel "$jobs" --timeout 600 "$@")
  suite_check_leftovers "stage $name"
  echo "stage $name: $(( $(date +%s) - stage_start )) s"
}

start=$(date +%s)
bash "$root/scripts/check-format.sh"
bash "$root/scripts/check-layers.sh"
bash "$root/scripts/check-namespaces.sh"
suite debug "$build" Debug "$@"
[ "$quick" = 1 ] && exit 0
suite release "${RELEASE_BUILD_DIR:-$root/build/release-test}" Release

bash "$root/scripts/test-sanitizers.sh" asan
bash "$root/scripts/test-sanitizers.sh" tsan
bash "$root/scripts/fuzz.sh" 20
suite_check_leftovers "fuzzing"
echo "all stages passed in $(( $(date +%s) - start )) s"
