#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and starts a game: the sound edition, or the silent one with `play.sh silent`.
# Only what building and playing need is installed and built: no tests, benchmarks or browser build.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-sound}" in
  sound) program=Graviks-Sound ;;
  silent) program=Graviks ;;
  *) echo "usage: $0 [sound|silent]" >&2; exit 2 ;;
esac
scripts/setup.sh play
# A folder of its own, so that the test command's build/ keeps its tests and benchmarks.
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_TESTS=OFF -DGRAVIKS_BENCH=OFF \
  -DGRAVIKS_HALL=OFF
cmake --build build-play -j"$(nproc)" --target Graviks-Sound Graviks
exec "./build-play/$program"
