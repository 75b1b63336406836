#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with address and undefined-behaviour
# sanitizers) and runs each for a bounded time. Exits non-zero when a target crashes or reports.
# Usage: scripts/fuzz.sh [seconds per target, default 20]
#        FUZZ_BUILD_DIR=dir scripts/fuzz.sh   to build somewhere other than build/fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${FUZZ_BUILD_DIR:-build/fuzz}
targets=(fuzz_hex_name fuzz_gunzip fuzz_packet fuzz_bundle_reader fuzz_template_reader fuzz_manifest_reader
         fuzz_connection_stream)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# A few valid inputs to start from; the corpus grows between runs.
seed() { mkdir -p "$build/corpus/$1"; [ -n "$(ls -A "$build/corpus/$1")" ] || cat > "$build/corpus/$1/seed"; }
printf '616e64726f6964' | seed fuzz_hex_name
printf 'local t = {}\nfunction t.f() return 1 end\nreturn t\n' | gzip -c | seed fuzz_gunzip
printf '\x01\x00\x00\x00\x09\x00\x00\x01\x00\x00\x02\xc3\xa9\x04\x06\x08' | seed fuzz_packet
printf '\x00\x03page{"texture":"page","rect":[0,0,4,4]}' | seed fuzz_bundle_reader
printf '{"format":"redoubt-template","version":1,"root":{"name":"Panel","children":[{"name":"Icon"}]}}' |
  seed fuzz_template_reader
printf '{"class":"AppConfig","values":{"version":"1.0.0","depends":{"abs":["a.ab"],"md5":["0"],"info":[{"depend":[0]}]}}}' |
  seed fuzz_manifest_reader
printf '\x03\x01\x02\x03\x04\x00\x00\x00\x05hello' | seed fuzz_connection_stream

status=0
for t in "${targets[@]}"; do
  echo "== $t: ${seconds}s"
  if ! "$build/tests/fuzz/$t" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
       -artifact_prefix="$build/$t-" "$build/corpus/$t" >"$build/$t.log" 2>&1; then
    echo "$t FAILED; the end of $build/$t.log:"
    tail -40 "$build/$t.log"
    status=1
  else
    grep -E '^(#[0-9]+|Done)' "$build/$t.log" | tail -1
  fi
done
exit $status
