#!/usr/bin/env bash
# Runs the Debug suite again and again on a loaded machine, to show that no test fails by chance
# and that no run leaves a process behind:
#
#   scripts/stress.sh            the whole suite 20 times, then the tests labelled concurrency
#                                100 times, each run at -j$JOBS, with $LOAD busy processes
#                                competing for the cores all the while
#
#   JOBS=15          ctest's parallel level (default: the number of cores)
#   SUITE_RUNS=20    whole-suite runs
#   LABEL_RUNS=100   runs of the tests labelled concurrency
#   LOAD=8           busy processes started for the length of the runs (default: half the
#                    cores; 0 for none); they end with the script
#   BUILD_DIR=...    the Debug build (default build/test, the one test.sh --quick uses)
#
# Every run counts as failed when ctest fails or a process the suite started is still running
# after it (scripts/suite-processes.sh: such a process is listed and killed). The failing tests
# of each run are listed; the script exits non-zero when any run failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
suite_runs="${SUITE_RUNS:-20}"
label_runs="${LABEL_RUNS:-100}"
load="${LOAD:-$(($(nproc) / 2))}"
build="${BUILD_DIR:-$root/build/test}"

bash "$root/scripts/setup.sh" --test
source "$root/scripts/stage-args.sh"
source "$root/scripts/suite-processes.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${stage_args[@]}" ${KIVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$jobs"

# The load: busy loops without the suite's mark (the leftover check must not count them), ended
# by their pids when the script ends, however it ends.
load_pids=()
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap stop_load EXIT
for ((i = 0; i < load; ++i)); do
  env -u KIVO_SUITE_RUN bash -c 'while :; do :; done' &
  load_pids+=("$!")
done
suite_mark

failed_runs=0
# One series: `runs` runs of ctest with the given arguments; prints a line per failed run.
series() {
  local name="$1" runs="$2" failed=0 run start
  shift 2
  start=$(date +%s)
  for ((run = 1; run <= runs; ++run)); do
    local ok=1
    (cd "$build" && ctest --parallel "$jobs" --timeout 600 --output-on-failure "$@" >"$build/stress-last.log" 2>&1) || ok=0
    suite_check_leftovers "$name run $run" || ok=0
    if [ "$ok" = 0 ]; then
      failed=$((failed + 1))
      echo "$name run $run failed:"
      grep -E '^\s+[0-9]+ - ' "$build/stress-last.log" || tail -20 "$build/stress-last.log"
      cp "$build/stress-last.log" "$build/stress-failed-$name-$run.log"
    fi
  done
  echo "stress $name: $runs runs at -j$jobs with $load busy processes, $failed failed, $(($(date +%s) - start)) s"
  failed_runs=$((failed_runs + failed))
}

series suite "$suite_runs"
series concurrency "$label_runs" -L concurrency
stop_load
echo "$((suite_runs + label_runs - failed_runs)) passed, $failed_runs failed"
[ "$failed_runs" = 0 ]
