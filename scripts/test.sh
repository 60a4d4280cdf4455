#!/usr/bin/env bash
# The whole test suite, as CI runs it:
#   1. the Debug suite (JUCE's leak detector on) with CTest; editor tests start their own Xvfb,
#      so no display is needed
#   2. the whole suite again under ASan + UBSan       (scripts/test-sanitizers.sh asan)
#   3. the concurrency tests under TSan               (scripts/test-sanitizers.sh tsan)
#   4. every fuzz target for 20 s on its corpus        (scripts/fuzz.sh)
#
#   scripts/test.sh            all four stages
#   scripts/test.sh --quick    stage 1 only; further arguments go to ctest
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi

bash "$root/scripts/setup.sh" --test
build="${BUILD_DIR:-$root/build/test}"
source "$root/scripts/ccache-launcher.sh"

start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" ${KIVO_CMAKE_ARGS:-}
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@")
echo "stage debug: $(( $(date +%s) - start )) s"
[ "$quick" = 1 ] && exit 0

bash "$root/scripts/test-sanitizers.sh" asan
bash "$root/scripts/test-sanitizers.sh" tsan
bash "$root/scripts/fuzz.sh" 20
echo "all stages passed in $(( $(date +%s) - start )) s"
