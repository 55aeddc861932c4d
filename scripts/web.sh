#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up and builds the browser build into build-web/, then serves its site, build-web/site/, on
# http://127.0.0.1:8000/ (index.html: the sound edition, silent.html: the silent one) until
# stopped. `scripts/web.sh build [CMAKE_OPTIONS...]` only builds, with the options given. The
# site's screenshots show the desktop programs, which it builds first in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Emscripten's tools need Debian's acorn, which another node on the PATH does not see.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
build_only=false
if [ "${1:-}" = build ]; then
  build_only=true
  shift
fi
# The site's screenshots show the desktop programs, from build/.
if [ ! -f build/CMakeCache.txt ]; then cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi
cmake --build build -j"$(nproc)" --target Graviks-Sound Graviks
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel "$@"
cmake --build build-web -j"$(nproc)"
if $build_only; then exit 0; fi
echo "Play at http://127.0.0.1:8000/ (sound edition) or http://127.0.0.1:8000/silent.html"
exec /usr/bin/python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
