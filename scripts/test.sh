#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: the whole suite in build/ (GCC) against the browser build
# in build-web/ (Emscripten), the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ (clang, so that both compilers' warnings hold the
# whole tree), the threaded code under ThreadSanitizer in build-tsan/, a one-minute fuzz run of
# the headless driver in build-fuzz/, and last the slowest check: the Debian package built twice
# from scratch must come out the same. Every build here treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_WERROR=ON
cmake --build build -j"$jobs"
# The browser build, which the web. tests compare with this one and drive in Chromium.
scripts/web.sh build -DGRAVIKS_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

# No benchmarks here: the sanitizers are what they would measure.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_SANITIZE=ON \
  -DGRAVIKS_WERROR=ON -DGRAVIKS_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# ThreadSanitizer over the threaded code only (the tests labelled `threads`): the platform tests,
# the wave player mixing real sound, and real windows started, played and closed. The rest of the
# game runs on one thread.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_SANITIZE_THREADS=ON \
  -DGRAVIKS_WERROR=ON -DGRAVIKS_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-tsan -j"$jobs" \
  --target graviks_platform_tests graviks_audio_tests graviks_keeper_tests Graviks-Sound Graviks \
  x-close
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

tests/fuzz/run.sh 60

scripts/reproducible.sh
