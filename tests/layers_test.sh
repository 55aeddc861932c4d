#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layers point one way: every include of the tree's own headers goes to a layer above the
# file's own (docs/HACKING.md has the table). Lists every include that does not.
#
# Usage: layers_test.sh REPOSITORY
set -euo pipefail
cd "$1"

broken=0
# forbid WHAT FOLDER PATTERN: no C++ file under FOLDER has an include line matching PATTERN.
forbid() {
  local what=$1 folder=$2 pattern=$3 found
  [ -d "$folder" ] || return 0
  found=$(grep -rnE --include='*.cpp' --include='*.h' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*$pattern" "$folder" || true)
  if [ -n "$found" ]; then
    echo "$what:"
    echo "$found"
    broken=1
  fi
}

for folder in game editions; do
  forbid "the game includes only the game" "$folder" '"(script|platform|tools|tests|bench|assets)/'
  forbid "the game includes no toolkit" "$folder" '<(SDL|emscripten)'
done
# Inside the game the folders point one way too: each includes only those before it in this list.
# The aim line comes before the flight, which re-aims it; the mouse orders after both, as they
# start flights; the shot tick after the level change it runs; the timers' dispatch after the
# ticks it runs.
game_folders=(state aim flight orders rocks levels shots timers)
for i in "${!game_folders[@]}"; do
  later=("${game_folders[@]:i+1}")
  [ "${#later[@]}" -gt 0 ] || continue
  forbid "game/${game_folders[i]} includes only the game's folders before it" \
    "game/${game_folders[i]}" "\"game/($(IFS='|' && echo "${later[*]}"))/"
done
forbid "the script language includes only the game and itself" script \
  '"(platform|tools|tests|bench|assets)/'
forbid "the platforms include no hall, which comes after them" platform '"hall/'
forbid "the hall includes no platform but the driver" hall '"platform/(sdl|web|posix|desktop)/'
for folder in game editions script platform hall tools; do
  forbid "only tests and benchmarks include tests and benchmarks" "$folder" '"(tests|bench)/'
done
for folder in game editions script platform hall bench tests; do
  forbid "nothing includes the tools" "$folder" '"tools/'
done
# What every platform shares (the files directly in platform/) includes no platform of its own.
found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/(sdl|web|headless|desktop)/' \
  platform/*.cpp platform/*.h || true)
if [ -n "$found" ]; then
  echo "what every platform shares includes no platform:"
  echo "$found"
  broken=1
fi
platforms=(sdl web headless)
for one in "${platforms[@]}"; do
  for other in "${platforms[@]}"; do
    [ "$one" = "$other" ] && continue
    forbid "one platform does not include another" "platform/$one" "\"platform/$other/"
  done
done
forbid "the browser build compiles no POSIX code" platform/web '"platform/(posix|desktop)/'
forbid "the desktop's POSIX code includes no platform" platform/posix '"platform/(sdl|web|headless|desktop)/'
# The desktop's kit serves every native platform and builds on what they all share: it includes no
# platform, and the driver, which the browser build compiles too, includes none of it.
forbid "the desktop's kit includes no platform" platform/desktop '"platform/(sdl|web|headless)/'
forbid "the driver includes no desktop kit" platform/headless '"platform/desktop/'
forbid "the desktop's kit includes no toolkit" platform/desktop '<(SDL|emscripten|X11/|wayland)'

exit "$broken"
