#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and starts a hall of fame on 127.0.0.1 (port 8080, or PORT), its SQLite database
# in build-hall/state/. The browser build's site is served too when it has been built
# (scripts/web.sh build). Further arguments go to graviks-hall.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh hall
# A folder of its own, so that the test command's build/ keeps its tests and benchmarks.
cmake -S . -B build-hall -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_TESTS=OFF -DGRAVIKS_BENCH=OFF
cmake --build build-hall -j"$(nproc)" --target graviks-hall graviks-hall-replay
site=()
if [ -f build-web/site/index.html ]; then site=(--site build-web/site); fi
exec ./build-hall/graviks-hall --listen "127.0.0.1:${PORT:-8080}" --state build-hall/state "${site[@]}" "$@"
