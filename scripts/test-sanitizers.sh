#!/usr/bin/env bash
# Builds the suite under a sanitizer in a folder of its own and runs it with CTest.
#
#   scripts/test-sanitizers.sh asan [ctest args...]   ASan + UBSan: everything, the whole suite
#   scripts/test-sanitizers.sh tsan [ctest args...]   TSan: the tests labelled "concurrency" and
#                                                     only their binaries
#
# Build folders: build/asan and build/tsan (BUILD_DIR overrides). The compiler is the normal one
# (g++): with g++ a sanitized plug-in module links the sanitizer runtime itself, so the modules
# keep -Wl,--no-undefined and load into the test host like any other .so.
#
# Any sanitizer report fails its test: UBSan does not recover (-fno-sanitize-recover, set by
# KIVO_SANITIZE), ASan aborts at the first error, TSan exits non-zero after a report. The
# suppression files hold only reports raised inside JUCE or RtMidi, each with its reason.
# Each stage prints its wall time ("stage <name>: <seconds> s"). A process the suite started that
# still runs after the tests fails the run (scripts/suite-processes.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-}"
shift || true
jobs="${JOBS:-$(nproc)}"

# asan: JUCE uninstrumented (KIVO_SANITIZE_JUCE, cmake/Juce.cmake): ccache has it from the
# normal build. tsan: everything instrumented, as TSan needs.
case "$mode" in
  asan) sanitize="address,undefined"; juce=OFF ;;
  tsan) sanitize="thread"; juce=ON ;;
  *) echo "usage: $0 asan|tsan [ctest args...]" >&2; exit 2 ;;
esac
build="${BUILD_DIR:-$root/build/$mode}"
supp="$root/tests/reliability"

bash "$root/scripts/setup.sh" --test

stage_start=0
stage() { stage_start=$(date +%s); echo "== stage $1"; }
stage_end() { echo "stage $1: $(( $(date +%s) - stage_start )) s"; }

source "$root/scripts/stage-args.sh"
source "$root/scripts/suite-processes.sh"
suite_mark

stage "$mode-build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${stage_args[@]}" \
  -DKIVO_SANITIZE="$sanitize" -DKIVO_SANITIZE_JUCE="$juce" ${KIVO_CMAKE_ARGS:-} >/dev/null

# ASan: everything. TSan: the test binaries of the tests labelled "concurrency" (target
# concurrency_tests, which kivo_add_test in cmake/KivoTest.cmake fills), and only those tests.
if [ "$mode" = asan ]; then
  cmake --build "$build" --parallel "$jobs"
else
  cmake --build "$build" --parallel "$jobs" --target concurrency_tests
fi
stage_end "$mode-build"

stage "$mode-test"
cd "$build"
log="$build/ctest-$mode.log"
set +e
if [ "$mode" = asan ]; then
  # Leak checking stays on: JUCE's own process-lifetime singletons are listed in lsan.supp.
  export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@" 2>&1 | tee "$log"
else
  export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4:exitcode=66${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
  ctest --output-on-failure --parallel "$jobs" --timeout 900 -L concurrency "$@" 2>&1 | tee "$log"
fi
rc=${PIPESTATUS[0]}
set -e
suite_check_leftovers "$mode tests" || rc=1
stage_end "$mode-test"
# One line for scripts/reliability-table.sh: mode, the ctest summary line, exit code.
printf '%s\t%s\t%s\n' "$mode" "$(grep -E 'tests passed|No tests were found' "$log" | tail -1)" "$rc" \
  > "$build/sanitizer-summary.tsv"
exit "$rc"
