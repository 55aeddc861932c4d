#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the headless driver with whole scripts, and the reader of saved games, side by side: the
# scripts for three quarters of SECONDS (default 60), the saved games for a quarter. It builds the
# libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, then
# runs each from its seeds (the driver scenarios and tests/fuzz/regressions;
# tests/fuzz/saved-games) with the dictionary of its words. What they learn is kept in build-fuzz/fuzz-corpus and build-fuzz/saved-game-corpus
# for the next run.
#
# A crash, a hang, undefined behaviour or a broken rule of the driver's output stops it with a
# status other than 0 and the input in build-fuzz/crash-* (or timeout-*, oom-*): once the fault
# is fixed, add that input to tests/fuzz/regressions with its "# expect" line (a saved game to
# tests/fuzz/saved-games, named as tests/fuzz/saved_game_regression_test.cpp says).
#
# Usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRAVIKS_FUZZ=ON -DGRAVIKS_BENCH=OFF -DGRAVIKS_WERROR=ON -DGRAVIKS_HARDEN=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake --build build-fuzz -j"$(nproc)" --target graviks-script-fuzzer graviks-saved-game-fuzzer

seeds=build-fuzz/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds" build-fuzz/fuzz-corpus build-fuzz/saved-game-corpus
cp tests/driver/scenarios/*.script tests/fuzz/regressions/*.script "$seeds"/

# fuzz NAME CORPUS SEEDS DICTIONARY MAX_LEN SECONDS
# A single input may take seconds on a crowded field; a minute is a hang.
# fuzz TARGET CORPUS SEEDS DICTIONARY MAX_LEN SECONDS: one fuzzer's run; its status is the
# fuzzer's.
fuzz() {
  local log=build-fuzz/$1.log code=0
  UBSAN_OPTIONS=print_stacktrace=1 build-fuzz/$1 "$2" "$3" -dict="$4" -max_len="$5" \
    -max_total_time="$6" -timeout=60 -rss_limit_mb=2048 -artifact_prefix=build-fuzz/ \
    -print_final_stats=1 >"$log" 2>&1 || code=$?
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$log" || true
  if [ "$code" -ne 0 ]; then
    tail -n 80 "$log"
    echo "fuzz: $1 failed (status $code); the input is in build-fuzz/ (see above)" >&2
  fi
  return "$code"
}
# Side by side: each fuzzer runs on one processor.
script_seconds=$((seconds * 3 / 4))
fuzz graviks-script-fuzzer build-fuzz/fuzz-corpus "$seeds" tests/fuzz/script.dict 4096 \
  "$script_seconds" &
scripts=$!
status=0
fuzz graviks-saved-game-fuzzer build-fuzz/saved-game-corpus tests/fuzz/saved-games \
  tests/fuzz/saved_game.dict 16384 "$((seconds - script_seconds))" || status=$?
wait "$scripts" || status=$?
exit "$status"
