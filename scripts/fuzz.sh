#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan on) in build/fuzz and runs each for a
# fixed time on its committed seed corpus plus what earlier runs found.
#
#   scripts/fuzz.sh                 every target, 20 s each
#   scripts/fuzz.sh 60              every target, 60 s each
#   scripts/fuzz.sh 30 fuzz_parser  one target
#
# Corpora: fuzz/corpus/<target>/ holds the committed seeds (never written by a run);
# build/fuzz/corpus/<target>/ collects what the runs find. Before fuzzing, every input kept
# under fuzz/regressions/<target>/ is replayed once. A crash, a failed check, a leak, a timeout
# or running out of memory fails the script (non-zero exit) and leaves the input in
# fuzz/regressions/<target>/ (crash-*, leak-*, timeout-*, oom-*) as a regression case.
# A summary line per target goes to build/fuzz/fuzz-summary.tsv (scripts/reliability-table.sh
# reads it); each stage prints its wall time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
shift || true
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
jobs="${JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh" --test

source "$root/scripts/stage-args.sh"

start=$(date +%s)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${stage_args[@]}" \
  -DKIVO_FUZZ_INSTRUMENT=ON ${KIVO_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then targets=("$@"); else
  targets=($(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z_]*\): phony$/\1/p' \
    | grep -v '^fuzz_all$' | sort -u))
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
echo "stage fuzz-build: $(( $(date +%s) - start )) s"

# Leaks are checked per input (libFuzzer's -detect_leaks); UBSan findings abort.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

summary="$build/fuzz-summary.tsv"
results="$build/results"
rm -rf "$results"
mkdir -p "$results"

# Longest input each target is given: chunks and MIDI streams of 16 KiB reach every branch;
# raw patch files must be allowed past the 32,768 bytes loadRaw reads, or its cap is never tried.
max_len_of() {
  case "$1" in
    fuzz_raw_patch) echo 40960 ;;
    *) echo 16384 ;;
  esac
}

# One target: replay the kept regressions, then fuzz for $seconds. Writes its summary line.
run_one() {
  local t="$1" exe seeds found regressions log result=ok execs corpus
  exe="$build/fuzz/$t"
  seeds="$root/fuzz/corpus/$t"
  found="$build/corpus/$t"
  regressions="$root/fuzz/regressions/$t"
  mkdir -p "$seeds" "$found" "$regressions"
  log="$build/$t.log"
  if [ ! -x "$exe" ]; then
    printf '%s\t%s\t0\t0\tnot-built\n' "$t" "$seconds" > "$results/$t"
    return
  fi
  # Inputs that once failed must pass now.
  local kept=()
  shopt -s nullglob
  kept=("$regressions"/*)
  shopt -u nullglob
  if [ ${#kept[@]} -gt 0 ] && ! "$exe" -runs=1 "${kept[@]}" >"$build/$t.regressions.log" 2>&1; then
    echo "fuzz: $t fails on a kept regression input (see $build/$t.regressions.log)" >&2
    result=regression
  fi
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len_of "$t")" \
       -artifact_prefix="$regressions/" -print_final_stats=1 "$found" "$seeds" >"$log" 2>&1; then
    echo "fuzz: $t failed; the input is kept under $regressions/ (log: $log)" >&2
    tail -40 "$log" >&2
    result=crash
  fi
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  corpus="$(find "$found" "$seeds" -type f | wc -l)"
  printf '%s\t%s\t%s\t%s\t%s\n' "$t" "$seconds" "${execs:-0}" "$corpus" "$result" > "$results/$t"
}

# Each libFuzzer run uses one core: up to $jobs targets at once.
start=$(date +%s)
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

printf 'target\tseconds\texecutions\tcorpus\tresult\n' > "$summary"
failed=0
for t in "${targets[@]}"; do
  line="$(cat "$results/$t" 2>/dev/null || printf '%s\t%s\t0\t0\tmissing' "$t" "$seconds")"
  echo "$line" >> "$summary"
  IFS=$'\t' read -r name secs execs corpus result <<<"$line"
  echo "fuzz: $name: $execs executions in $secs s, corpus $corpus, $result"
  [ "$result" = ok ] || failed=1
done
echo "stage fuzz-run: $(( $(date +%s) - start )) s"
exit $failed
