#!/usr/bin/env bash
# Fuzzes the headless driver with whole scripts for SECONDS (default 60): builds the libFuzzer
# target with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, then runs it
# from the seed scripts (the driver scenarios and tests/fuzz/regressions) with the dictionary of
# the script words. What it learns is kept in build-fuzz/fuzz-corpus for the next run.
#
# A crash, a hang, undefined behaviour or a broken rule of the driver's output stops it with a
# status other than 0 and the input in build-fuzz/crash-* (or timeout-*, oom-*): once the fault
# is fixed, add that input to tests/fuzz/regressions with its "# expect" line.
#
# Usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRAVIKS_FUZZ=ON -DGRAVIKS_BENCH=OFF -DGRAVIKS_WERROR=ON -DGRAVIKS_HARDEN=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake --build build-fuzz -j"$(nproc)" --target graviks-script-fuzzer

seeds=build-fuzz/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds" build-fuzz/fuzz-corpus
cp tests/driver/scenarios/*.script tests/fuzz/regressions/*.script "$seeds"/

# A single input may take seconds on a crowded field; a minute is a hang.
status=0
UBSAN_OPTIONS=print_stacktrace=1 build-fuzz/graviks-script-fuzzer \
  build-fuzz/fuzz-corpus "$seeds" -dict=tests/fuzz/script.dict -max_len=4096 \
  -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -artifact_prefix=build-fuzz/ \
  -print_final_stats=1 >build-fuzz/fuzz.log 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' build-fuzz/fuzz.log || true
if [ "$status" -ne 0 ]; then
  tail -n 80 build-fuzz/fuzz.log
  echo "fuzz: failed (status $status); the input is in build-fuzz/ (see above)" >&2
fi
exit "$status"
