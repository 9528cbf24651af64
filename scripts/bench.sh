#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ (never part of the test run). Each prints its ratios.
#   bash scripts/bench.sh [NAME_FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWORDVANE_BENCH=ON -DWORDVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"
filter=${1:-}
for program in build-bench/bin/*_bench; do
  name=$(basename "$program")
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then
    continue
  fi
  echo "== $name"
  "$program" --benchmark_counters_tabular=true
done
