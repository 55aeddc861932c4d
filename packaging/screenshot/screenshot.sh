#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the screenshot of an edition that the AppStream metadata shows: the program itself in a
# window on an X server of its own, at scale 1, playing the level that level.fixture puts in
# place, the pointer on the field where the aim line points, and KEY pressed if given (F1 shows
# the edition's controls over the field). The window's pixels are written as PNG without times or
# other chunks that would change from one run to the next.
#
# Usage: screenshot.sh PROGRAM OUTPUT.png [KEY]
set -euo pipefail
binary=$(readlink -f "$1")
output=$2
key=${3:-}
fixture=$(cd "$(dirname "$0")" && pwd)/level.fixture

# The tests' helpers for the programs under X: $work, removed on exit with everything started,
# start_x (an X server of its own, ready), start_game (the program with the player's folders in
# $work, started at once), wait_for and fail.
# shellcheck source=../../tests/lib/xgame.sh
source "$(dirname "$0")/../../tests/lib/xgame.sh"

start_x
# No sound device, at the window's own size whatever the desktop's scale.
start_game "$binary" GRAVIKS_TEST_FIXTURE="$fixture" GDK_SCALE=1 SDL_AUDIODRIVER=dummy
window() { xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1; }
shown() {
  kill -0 "$game_pid" 2>/dev/null || fail "$binary ended before it showed a window"
  [ -n "$(window)" ]
}
wait_for 60 shown || fail "$binary showed no window"
wid=$(window)

# The aim line follows the pointer at the next ship tick; then nothing moves. Two screenshots in
# a row that are the same are the picture.
xdotool mousemove --window "$wid" 583 227
if [ -n "$key" ]; then xdotool key --window "$wid" "$key"; fi
window_sum() { xwd -id "$wid" -silent | convert xwd:- -depth 8 rgb:- | md5sum; }
previous=
settled() {
  sleep 0.5
  local now
  now=$(window_sum)
  [ "$now" = "$previous" ] && return 0
  previous=$now
  return 1
}
wait_for 30 settled || fail "$binary's window never stood still"
xwd -id "$wid" -silent | convert xwd:- -strip -define png:exclude-chunks=date,time "png24:$output"
size=$(identify -format '%wx%h' "$output")
[ "$size" = 916x615 ] || fail "the window is $size pixels, not 916x615 at scale 1"
# Ended as a signal from a desktop ends it, not killed by the clean-up.
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=
