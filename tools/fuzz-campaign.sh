#!/usr/bin/env bash
# Runs every libFuzzer target for a long campaign under ASan and UBSan.
#
#   bash tools/fuzz-campaign.sh [target ...]
#
# Each target runs until it has made FUZZ_RUNS executions (10 million) or
# FUZZ_SECONDS have passed (one hour), whichever comes first, with FUZZ_JOBS
# targets side by side (default: the number of cores). Everything lands in
# out/fuzz/<target>/: the grown corpus, crash, timeout and slow-unit artefacts,
# and the log, whose last lines hold libFuzzer's execution count and coverage.
# A crash or slow input belongs, once fixed, in tests/fuzz/corpus/<target>/,
# where the normal test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${FUZZ_RUNS:-10000000}
seconds=${FUZZ_SECONDS:-3600}
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVA_FUZZ=ON -DKELVA_SANITIZE=ON -DKELVA_BENCH=OFF > /dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp | sed 's/^fuzz_//')")
  done
fi

cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

run_one() {
  local name=$1 dir=out/fuzz/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  # A slow input is one that takes over a second; a hang is cut at 10 s.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz_$name" "$dir/corpus" "tests/fuzz/corpus/$name" \
    -runs="$runs" -max_total_time="$seconds" -timeout=10 -report_slow_units=1 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    > "$dir/log" 2>&1 || true
  local execs cov
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  echo "$name: $execs executions, coverage $cov edges, $(ls "$dir/artifacts" | wc -l) artefacts"
}

pids=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 5; done
done
wait "${pids[@]}"
