#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them, printing each figure as a ratio to its baseline.
# Usage: scripts/bench.sh [name-filter]   e.g. scripts/bench.sh engine_frame
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
out=$(mktemp -d)
for exe in build/release/bench/bench_*; do
  name=$(basename "$exe")
  [[ -n "${1:-}" && "$name" != *"$1"* ]] && continue
  echo "== $name"
  "$exe" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
         --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null
  python3 bench/ratios.py "$out/$name.json"
done
