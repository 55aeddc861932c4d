#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: the whole suite in build/ (GCC) against the browser build
# in build-web/ (Emscripten), the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ (clang, so that both compilers' warnings hold the
# whole tree), the threaded code under ThreadSanitizer in build-tsan/, a one-minute fuzz run of
# the headless driver in build-fuzz/, and last the Debian package built once more from scratch,
# elsewhere, must come out the same as build/'s. Every build here treats warnings as errors. At
# the end (or at a failure) it prints how long each step took.
#
# `scripts/test.sh quick` is the loop to run while working: build/ only, and the tests that need
# no window, browser build or package and take seconds (ctest labels, tests/CMakeLists.txt): the
# rules, the driver, the platform's and the wave player's unit tests and the checks of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
case "$mode" in
  all | quick) ;;
  *)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

jobs=$(nproc)
# The tests in windows under X wait on real time far more than they compute (a sixth of a
# processor each, measured): three of them a processor keep the processors busy. The pages'
# tests in Chromium count as two of them (tests/web/CMakeLists.txt).
waiting_jobs=$((3 * jobs))

# step NAME COMMAND...: runs the command and notes how long it took.
steps=()
started=$SECONDS
step() {
  local name=$1 from=$SECONDS
  shift
  "$@"
  steps+=("$(printf '%6d s  %s' $((SECONDS - from)) "$name")")
}
report() {
  local status=$?
  if ((${#steps[@]} > 0)); then
    echo "test.sh: the steps' times (load average now $(cut -d' ' -f1-3 /proc/loadavg)):"
    printf '%s\n' "${steps[@]}"
    printf '%6d s  %s\n' $((SECONDS - started)) "in all, status $status"
  fi
}
trap report EXIT

# suite BUILD_DIR: the tests of a build, those that compute (Wayland's in-software compositor
# among them) at one a processor, then those that wait in X windows or on pages in Chromium at
# several a processor, then those that time themselves, alone (their RUN_SERIAL only keeps them
# apart from the tests of the same ctest).
suite() {
  local ctest=(ctest --test-dir "$1" --output-on-failure --no-tests=ignore)
  "${ctest[@]}" -j"$jobs" -LE 'x11|waits|timing'
  "${ctest[@]}" -j"$waiting_jobs" -L 'x11|waits' -LE timing
  "${ctest[@]}" -L timing
}

step "packages (scripts/setup.sh)" scripts/setup.sh

step "configure build/" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_WERROR=ON
step "build build/ (GCC)" cmake --build build -j"$jobs"
if [ "$mode" = quick ]; then
  step "quick tests in build/" \
    ctest --test-dir build --output-on-failure -j"$jobs" -LE 'x11|wayland|web|package|slow'
  exit 0
fi
# The browser build, which the web. tests compare with this one and drive in Chromium.
step "browser build (build-web/)" scripts/web.sh build -DGRAVIKS_WERROR=ON
step "suite in build/" suite build

# No benchmarks here: the sanitizers are what they would measure.
step "configure build-sanitize/" cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRAVIKS_SANITIZE=ON -DGRAVIKS_WERROR=ON -DGRAVIKS_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14
step "build build-sanitize/ (clang, ASan, UBSan)" cmake --build build-sanitize -j"$jobs"
step "suite in build-sanitize/" suite build-sanitize

# ThreadSanitizer over the threaded code only (the tests labelled `threads`): the platform tests,
# the wave player mixing real sound, and real windows started, played and closed. The rest of the
# game runs on one thread.
step "configure build-tsan/" cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRAVIKS_SANITIZE_THREADS=ON -DGRAVIKS_WERROR=ON -DGRAVIKS_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
step "build build-tsan/ (clang, TSan)" cmake --build build-tsan -j"$jobs" \
  --target graviks_platform_tests graviks_desktop_tests graviks_audio_tests graviks_keeper_tests \
  Graviks-Sound Graviks x-close
step "threads tests in build-tsan/" ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

step "fuzz (tests/fuzz/run.sh 60)" tests/fuzz/run.sh 60

# The packages built once more, in another folder, time zone and locale, must be those that the
# package tests made from build/.
step "reproducible package (scripts/reproducible.sh)" scripts/reproducible.sh build/tests/package/deb
