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
program=$(readlink -f "$1")
output=$2
key=${3:-}
fixture=$(cd "$(dirname "$0")" && pwd)/level.fixture

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshot.sh: $*" >&2
  for log in "$work"/xvfb.log "$work"/game.err; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):"; cat "$log"; } >&2
  done
  exit 1
}

# Until the command succeeds, for at most $1 seconds.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# Xvfb picks a free display and says which on descriptor 3 once it is ready; no reset when its
# short-lived clients leave.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 30 grep -qs . "$work/display" || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# The player's folders are the run's own; the game starts at once, with no sound device, at the
# window's own size whatever the desktop's scale.
(cd "$work" && exec env XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  GRAVIKS_START_AT_ONCE=1 GRAVIKS_TEST_FIXTURE="$fixture" GDK_SCALE=1 SDL_VIDEODRIVER=x11 \
  SDL_AUDIODRIVER=dummy "$program") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window() { xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1; }
shown() {
  kill -0 "$game_pid" 2>/dev/null || fail "$program ended before it showed a window"
  [ -n "$(window)" ]
}
wait_for 60 shown || fail "$program showed no window"
wid=$(window)

# The aim line follows the pointer at the next ship tick; then nothing moves. Two screenshots in
# a row that are the same are the picture.
xdotool mousemove --window "$wid" 583 227
if [ -n "$key" ]; then xdotool key --window "$wid" "$key"; fi
shoot() { xwd -id "$wid" -silent | convert xwd:- -depth 8 rgb:- | md5sum; }
previous=
settled() {
  sleep 0.5
  local now
  now=$(shoot)
  [ "$now" = "$previous" ] && return 0
  previous=$now
  return 1
}
wait_for 30 settled || fail "$program's window never stood still"
xwd -id "$wid" -silent | convert xwd:- -strip -define png:exclude-chunks=date,time "png24:$output"
size=$(identify -format '%wx%h' "$output")
[ "$size" = 916x615 ] || fail "the window is $size pixels, not 916x615 at scale 1"
