#!/usr/bin/env bash
# Builds the suite under a sanitizer in a folder of its own and runs it with CTest.
#
#   scripts/test-sanitizers.sh asan [ctest args...]   ASan + UBSan: everything, the whole suite
#   scripts/test-sanitizers.sh tsan [ctest args...]   TSan: only the binaries of the concurrency
#                                                     tests, and only those tests
#
# Build folders: build/asan and build/tsan (BUILD_DIR overrides). The compiler is the normal one
# (g++): with g++ a sanitized plug-in module links the sanitizer runtime itself, so the modules
# keep -Wl,--no-undefined and load into the test host like any other .so.
#
# Any sanitizer report fails its test: UBSan does not recover (-fno-sanitize-recover, set by
# KIVO_SANITIZE), ASan aborts at the first error, TSan exits non-zero after a report. The
# suppression files hold only reports raised inside JUCE or RtMidi, each with its reason.
# Each stage prints its wall time ("stage <name>: <seconds> s").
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

stage "$mode-build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${stage_args[@]}" \
  -DKIVO_SANITIZE="$sanitize" -DKIVO_SANITIZE_JUCE="$juce" ${KIVO_CMAKE_ARGS:-} >/dev/null

# The concurrency tests: message-thread lifecycle, instances made and closed from many threads,
# the Virus tools' deadlock regressions (input streaming while restoring, closing, renaming
# ports), parameter writes during processing, and the reliability suite's own concurrency cases
# (label "concurrency"). Named by test so that tests in other folders need no label.
concurrency_regex='^(framework\.(MessageThreadTest|InstanceLifecycleTest|ModuleIsolation)\.|virus_remote_editor\.ConcurrencyTest\.|librarian\.LibrarianThreads\.|VirusMemoryPort\.|virus\.memory\.|effects\..*DuringProcessing|reliability\.Concurrency)'
tsan_targets=(framework_tests virus_remote_editor_module_tests librarian_plugin_tests
  virus_tests virus_port_contract_memory_tests effects_dsp_tests reliability_concurrency_tests reliability_editor_tests)

if [ "$mode" = asan ]; then
  cmake --build "$build" --parallel "$jobs"
else
  # Only targets that exist in this tree (folders may be missing while they are being written).
  existing=()
  for t in "${tsan_targets[@]}"; do
    if ninja -C "$build" -t query "$t" >/dev/null 2>&1; then existing+=("$t"); fi
  done
  cmake --build "$build" --parallel "$jobs" --target "${existing[@]}"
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
  # Left out: three framework tests that count the process's threads from a baseline taken
  # before its first thread was made; under TSan that count includes the runtime's own
  # background thread (started with the first pthread_create), so they are off by one. They run
  # in the normal and ASan stages.
  tsan_excluded='^framework\.(MessageThreadTest\.(FirstInstanceStartsItLastCloseEndsItALaterInstanceStartsANewOne|EightHostThreadsMakingAndClosingLeaveNoThreadBehind)|ModuleIsolation\.LoadUseCloseUnloadTwentyTimes)$'
  ctest --output-on-failure --parallel "$jobs" --timeout 900 -R "$concurrency_regex" -E "$tsan_excluded" "$@" 2>&1 | tee "$log"
fi
rc=${PIPESTATUS[0]}
set -e
stage_end "$mode-test"
# One line for scripts/reliability-table.sh: mode, the ctest summary line, exit code.
printf '%s\t%s\t%s\n' "$mode" "$(grep -E 'tests passed|No tests were found' "$log" | tail -1)" "$rc" \
  > "$build/sanitizer-summary.tsv"
exit "$rc"
