#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in play is kept when the program stops any way but the game's end, and `--continue`
# goes on with it exactly: each game is recorded (GRAVIKS_RECORD), the kept game must be the state
# the recording ends with, and the continued game's recording, which holds the whole game from its
# start, replayed by the headless driver, must end in the state the continued game ended in.
#
# Usage: keep_test.sh CASE PROGRAM_DIR X_CLOSE KEPT_GAME
#   CASE: close | signals | display-lost | compositor-lost | game-over | killed-while-writing |
#         full-disk | read-only | damaged
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
kept_game=$4
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"
# Games wait for the player here, as they do in play: a continued game must.
unset GRAVIKS_START_AT_ONCE

kept=$XDG_DATA_HOME/graviks/game-sound

# The state a recording ends with.
final_of() { sed -n 's/^# final //p' "$1"; }

# The sound edition that continues the kept game.
printf '#!/bin/sh\nexec "%s" --continue\n' "$bin/Graviks-Sound" >"$work/continue-sound"
chmod +x "$work/continue-sound"

# play REC [--continue] [NAME=VALUE...]: starts the sound edition recording into $work/REC and
# waits for its window; sets wid, wx and wy.
play() {
  local rec=$1 program=Graviks-Sound
  shift
  if [ "${1:-}" = --continue ]; then
    program=$work/continue-sound
    shift
  fi
  start_game "$program" GRAVIKS_RECORD="$work/$rec" "$@"
  show_window "${title[sound]}"
}

# A few seconds of play with every kind of event: aiming, a shot, a flight. The kept game is
# written during it as well (every few seconds).
act() {
  local i
  for i in 1 2 3; do
    point_at $((150 * i)) $((90 * i))
    sleep 0.2
  done
  xdotool click 1
  point_at 600 400
  xdotool click 3
  sleep "${1:-0.5}"
}

# same_as_final REC: the kept game is the state the recording ends with.
same_as_final() {
  local state
  state=$("$kept_game" sound "$kept") || fail "the kept game cannot be read"
  [ "$state" = "$(final_of "$work/$1")" ] ||
    fail "the kept game is not where the game stopped: $state; the recording ends in $(final_of "$work/$1")"
}

# continue_and_compare REC: continues the kept game recording into $work/after.rec, checks that it
# waits for the first click, plays on and closes it; then the driver, given both recordings one
# after the other, must end where the continued game ended.
continue_and_compare() {
  play after.rec --continue
  # Paused: two seconds without ticks, whatever the mouse does meanwhile.
  point_at 300 300
  sleep 2
  local clicked=$EPOCHREALTIME
  xdotool click 1
  act 1
  "$x_close" "$wid"
  expect_exit_0 "closing the continued game"
  # The continued game's recording holds the whole game: the first part as it was kept, then the
  # rest.
  local before_lines
  before_lines=$(grep -vc '^# final ' "$work/$1")
  cmp -s <(grep -v '^# final ' "$work/$1") <(head -n "$before_lines" "$work/after.rec") ||
    fail "the continued game's recording does not start with the game played before it was kept"
  # Drift ticks come every 100 ms: no more than the time since the click allows.
  local ticks most
  ticks=$(tail -n +"$((before_lines + 1))" "$work/after.rec" | grep -c '^tick rocks' || true)
  most=$(awk -v a="$clicked" -v b="$EPOCHREALTIME" 'BEGIN { print int((b - a) * 10) + 2 }')
  ((ticks > 5 && ticks <= most)) ||
    fail "the continued game ticked $ticks times in the time for $most: not paused until the click"
  # The driver, given the continued game's recording alone, ends where the continued game ended.
  { cat "$work/after.rec"; echo dump; } >"$work/both.script"
  "$headless" --edition sound "$work/both.script" >"$work/replay.out" 2>"$work/replay.err" ||
    fail "the replay failed: $(cat "$work/replay.err")"
  [ "$(tail -n 1 "$work/replay.out")" = "$(final_of "$work/after.rec")" ] ||
    fail "continued, the game went elsewhere: the driver ends in $(tail -n 1 "$work/replay.out"), the game in $(final_of "$work/after.rec")"
  same_as_final after.rec
}

# The window's close button.
run_close() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  same_as_final before.rec
  continue_and_compare before.rec
  # Started without --continue, a new game leaves the kept one in place until the player starts
  # it with a click; from then on it is the one kept.
  play fresh.rec
  point_at 200 200
  sleep 1
  "$x_close" "$wid"
  expect_exit_0 "closing a new game untouched"
  same_as_final after.rec
  play fresh.rec
  act 0.5
  "$x_close" "$wid"
  expect_exit_0 "closing a new game"
  same_as_final fresh.rec
}

# SIGTERM, SIGINT and SIGHUP (a logout) end the program as the signal would, with the game kept.
run_signals() {
  local signal
  for signal in TERM INT HUP; do
    play before.rec
    act
    kill -"$signal" "$game_pid"
    expect_exit $((128 + $(kill -l "$signal"))) "SIG$signal"
    same_as_final before.rec
    continue_and_compare before.rec
    echo "SIG$signal: kept and continued"
  done
}

# The X server dies under the game: it ends with status 1, the game kept.
run_display_lost() {
  play before.rec
  act
  kill -9 "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  # A killed server leaves its lock and socket behind for the next one to trip over.
  rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
  expect_exit 1 "the X server's death"
  grep -q 'the display went away' "$work/game.err" ||
    fail "no word of the lost display: $(cat "$work/game.err")"
  same_as_final before.rec
  start_x
  continue_and_compare before.rec
}

# The Wayland compositor dies under the game: the same. Weston runs in a window of the X server,
# whose pointer plays in it; the game is continued under X.
run_compositor_lost() {
  start_weston 1200 900
  # Weston draws its pointer into the picture: it waits on weston's panel, above every window.
  xdotool mousemove 600 10
  # No leak check: the title bar's plugin that SDL loads on Wayland keeps memory for good.
  start_game Graviks-Sound GRAVIKS_RECORD="$work/before.rec" "${wayland_env[@]}" \
    ASAN_OPTIONS=detect_leaks=0
  # Weston places the window where it likes: the parked shots, the only pure red of the screen,
  # begin 260 pixels right of the field's left edge and 594 below its top, give or take a pixel,
  # which costs the clicks below nothing.
  located() {
    local box
    shoot || return 1
    box=$(convert "$work/shot.png" -fill black +opaque '#FF0000' -format '%@' info: 2>/dev/null)
    [[ $box =~ ^[1-9][0-9]*x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || return 1
    wx=$((BASH_REMATCH[1] - 260))
    wy=$((BASH_REMATCH[2] - 594))
  }
  wait_for 60 located || fail "the game never showed on Wayland"
  # The first click starts the waiting game.
  point_at 300 300
  point_at 310 300
  xdotool click 1
  act
  # The recording is written at least once a second.
  wait_for 10 grep -qs '^tick ' "$work/before.rec" || fail "the game never played on Wayland"
  kill -9 "$weston_pid"
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
  expect_exit 1 "the compositor's death"
  grep -q 'the display went away' "$work/game.err" ||
    fail "no word of the lost display: $(cat "$work/game.err")"
  grep -q '^down ' "$work/before.rec" || fail "no click reached the game on Wayland"
  same_as_final before.rec
  continue_and_compare before.rec
}

# A game that ends leaves nothing to continue, though it had been kept while it was played.
run_game_over() {
  # One rock held still right of the ship, to fly into.
  printf '%s\n' "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" "set drift 0 0 0" >"$work/fixture"
  play over.rec GRAVIKS_TEST_FIXTURE="$work/fixture"
  point_at 100 40
  xdotool click 1 # the game starts, and is kept from now on
  sleep 4
  [ -s "$kept" ] || fail "the game was not kept while it was played"
  point_at 686 280
  xdotool click 3
  close_box Graviks-Sound
  expect_exit_0 "closing the game-over box"
  [ ! -s "$kept" ] || fail "a game that ended is still kept: $(head -c 500 "$kept")"
  play new.rec --continue
  "$x_close" "$wid"
  expect_exit_0 "closing the new game"
  grep -q 'no game to continue' "$work/game.err" || fail "no word that nothing was kept: $(cat "$work/game.err")"
}

# SIGKILL at moments around the writes: the kept game is always a whole one.
run_killed_while_writing() {
  local i state
  for i in 1 2 3 4 5 6; do
    play killed.rec
    point_at $((100 * i)) 200
    xdotool click 1
    # The first write comes 3 s into the game, the next 3 s later.
    sleep "$(printf '3.%d' $((RANDOM % 10)))"
    kill -9 "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=
    [ -e "$kept" ] || continue
    state=$("$kept_game" sound "$kept") || fail "killed during a write, the kept game is damaged"
    [[ $state == *'"edition":"sound"'* ]] || fail "the kept game reads as $state"
  done
  [ -e "$kept" ] || fail "no kill came after a write: the test tried nothing"
  # No temporary file is left behind either.
  local left
  left=$(find "$XDG_DATA_HOME/graviks" -mindepth 1 ! -name game-sound ! -name .game-sound.lock)
  [ -z "$left" ] || fail "left behind: $left"
}

# mount_tmpfs FOLDER OPTIONS: a small file system of the test's own, or the test is skipped.
mount_tmpfs() {
  mkdir -p "$1"
  if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o "$2" graviks-test "$1" 2>/dev/null; then
    echo "SKIP: mounting a file system takes root"
    exit 0
  fi
  mounted=$1
  trap 'umount "$mounted" 2>/dev/null || true; cleanup' EXIT
}

# A full disk costs the write only: the game plays and ends as ever, the kept game is the last
# whole one, and the player is told.
run_full_disk() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  mount_tmpfs "$work/full" size=64k
  cp -a "$XDG_DATA_HOME/graviks" "$work/full/"
  export XDG_DATA_HOME=$work/full
  kept=$XDG_DATA_HOME/graviks/game-sound
  cp "$kept" "$work/old"
  head -c 1M /dev/zero >"$work/full/filler" 2>/dev/null || true
  play after.rec --continue
  xdotool click 1
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window on a full disk"
  cmp -s "$kept" "$work/old" || fail "the kept game changed on a full disk"
  grep -qi 'space' "$work/game.err" || fail "no word of the full disk: $(cat "$work/game.err")"
}

# A folder that cannot be written: the same.
run_read_only() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  cp "$kept" "$work/old"
  mount_tmpfs "$work/ro" size=1m
  cp -a "$XDG_DATA_HOME/graviks" "$work/ro/"
  mount -o remount,ro "$work/ro"
  export XDG_DATA_HOME=$work/ro
  kept=$XDG_DATA_HOME/graviks/game-sound
  play after.rec --continue
  xdotool click 1
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window over a read-only folder"
  cmp -s "$kept" "$work/old" || fail "the kept game changed in a read-only folder"
  grep -qi 'read-only' "$work/game.err" || fail "no word of the read-only folder: $(cat "$work/game.err")"
}

# A damaged kept game is put aside with a message, and a new game starts.
run_damaged() {
  mkdir -p "$XDG_DATA_HOME/graviks"
  local damage n=0
  for damage in 'garbage' 'graviks saved game 9\n' 'graviks saved game 1\nedition sound\ndraws 1\n'; do
    printf '%b' "$damage" >"$kept"
    play new.rec --continue
    "$x_close" "$wid"
    expect_exit_0 "closing a new game after a damaged one"
    grep -q 'no game to continue' "$work/game.err" || fail "a new game did not start: $(cat "$work/game.err")"
    ls "$XDG_DATA_HOME/graviks" | grep -q '^game-sound\.damaged-' ||
      fail "the damaged game was not kept aside: $(ls -a "$XDG_DATA_HOME/graviks")"
    cp "$work/game.err" "$work/damaged-$((++n)).err"
    rm -f "$XDG_DATA_HOME"/graviks/game-sound.damaged-*
  done
  grep -q 'later version' "$work/damaged-2.err" || fail "no word of the later version: $(cat "$work/damaged-2.err")"
  grep -q 'draws' "$work/damaged-3.err" || fail "no word of what is wrong: $(cat "$work/damaged-3.err")"
}

start_x
case "$case_name" in
  close) run_close ;;
  signals) run_signals ;;
  display-lost) run_display_lost ;;
  compositor-lost) run_compositor_lost ;;
  game-over) run_game_over ;;
  killed-while-writing) run_killed_while_writing ;;
  full-disk) run_full_disk ;;
  read-only) run_read_only ;;
  damaged) run_damaged ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
