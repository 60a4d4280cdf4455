#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; their figures go into the README. JOBS sets how
# many compile jobs run at once (default: one per core); the benchmarks themselves run one by one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --test
build="${BUILD_DIR:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target framework_bench effects_bench synth_bench
"$build/bench/framework/framework_bench"
"$build/bench/effects/effects_bench"
"$build/bench/synth/synth_bench"
