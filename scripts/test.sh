#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs the whole test suite: in a normal build, again under
# the address and undefined-behaviour sanitizers, and the test binaries whose code runs threads once
# more under the thread sanitizer.
# A subset of the stages: REDOUBT_STAGES="release asan" scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
stages=${REDOUBT_STAGES:-"release asan tsan"}
thread_tests=(startup_tests platform_tests resources_tests net_tests audio_tests)  # binaries whose code runs threads

for stage in $stages; do
  echo "== test stage: $stage"
  cmake --preset "$stage" >/dev/null
  if [ "$stage" = tsan ]; then
    cmake --build --preset tsan --target "${thread_tests[@]}"
    for t in "${thread_tests[@]}"; do
      exe=$(find build/tsan/tests -name "$t" -type f -executable | head -n 1)
      TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$exe" --gtest_brief=1
    done
  else
    cmake --build --preset "$stage"
    ctest --test-dir "build/$stage" -j "$jobs" --output-on-failure --no-tests=error
  fi
done
echo "== all test stages passed: $stages"
