#!/usr/bin/env bash
# Sets up a fresh machine, builds Redoubt and plays the demo game end to end on this machine: a
# tracking endpoint, the reference game server and an update server (nginx) start on loopback, the
# demo package and its hot update are built, the host boots the package, updates itself, restarts,
# plays against the server and quits; the servers stop and a summary follows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target redoubt
exec python3 demo/run_demo.py --redoubt build/release/app/redoubt "$@"
