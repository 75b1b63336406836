#!/usr/bin/env bash
# Sets up a fresh machine, builds Redoubt and runs the main job: the host started headless, its
# frame loop running with the host's services for a few seconds, then a summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target redoubt
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
build/release/app/redoubt run --data "$data" --frames 180 "$@"
