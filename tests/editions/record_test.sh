#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Real games recorded and replayed: each case plays the edition's program under openbox with real
# X input and GRAVIKS_RECORD set, then runs the recording through the headless driver, which must
# end in exactly the state the recording ends with ("# final ...").
#
# Usage: record_test.sh CASE PROGRAM_DIR X_CLOSE REPLAY
#   CASE: sound | silent (a game with a hit, a level change and a resize, closed by the window's
#         close button, and a game that ends in game over) | killed (a recording cut off by SIGKILL)
#         | in-box (silent games ended while a level-change box is open) | fixture (a recording
#         that would overwrite the test fixture)
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
replay=$4
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

# The label Level, in client-area pixels.
level_label=(872 584 33 25)

# record_game EDITION RECORDING [SET-LINE...]: starts the edition's program recording into
# $work/RECORDING with the set lines as its fixture, and waits for its first frame in the frame
# openbox gives it; sets wid, wx and wy.
record_game() {
  local edition=$1 recording=$work/$2
  shift 2
  printf '%s\n' "$@" >"$work/fixture"
  start_game "${program[$edition]}" GRAVIKS_TEST_FIXTURE="$work/fixture" GRAVIKS_RECORD="$recording"
  find_window "${title[$edition]}"
  wid=$found
  wait_for 60 eval 'xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q =' || fail "openbox did not frame the window"
  locate_client "$wid"
  wait_for 30 eval 'shoot && is 50 600 1 0 66' || fail "the first frame never showed"
}

# The state a recording ends with.
final_of() { sed -n 's/^# final //p' "$1"; }

# expect_lines RECORDING PATTERN COUNT WHAT: the recording has at least COUNT lines matching the
# extended regular expression.
expect_lines() {
  local n
  n=$(grep -cE "$2" "$1" || true)
  ((n >= $3)) || fail "the recording has $n $4, not at least $3: $(head -c 2000 "$1")"
}

# same_final RECORDING OUTPUT: the replay's last line is the recording's final state, byte for byte.
same_final() {
  local final
  final=$(final_of "$1")
  [ -n "$final" ] || fail "the recording has no final state: $(tail -c 2000 "$1")"
  [ "$(tail -n 1 "$2")" = "$final" ] ||
    fail "the replay departs from the game: it ends in $(tail -n 1 "$2"), the game in $final"
}

# A game with every kind of event: the last piece of level 1 lies right of the ship, small enough
# to vaporise at the first hit, with 15 pieces vaporised and the other 31 rock elements hidden.
# The window is made larger, the piece is shot (level 2 starts at places drawn for the new size),
# the field is released, a shot fired and the ship flown; then the window is closed.
play_level_change() {
  local edition=$1
  record_game "$edition" level.rec "set caption Ghosts 15" "set rocks 32" "set rock 1 visible 0" \
    "set rock 2 visible 0" "set rock 3 visible 0" "set rock 0 left 9000" "set rock 0 top 4200" \
    "set rock 0 width 500" "set rock 0 height 250" "set drift 0 0 0"
  xdotool windowsize "$wid" 1000 700
  wait_for 20 eval '[[ $(xwininfo -id "$wid") == *"Width: 1000"* ]]' || fail "the window was not resized"
  locate_client "$wid"
  sleep 0.5 # a few drift ticks read the new size
  local level1
  level1=$(region_sum "${level_label[@]}")
  point_at 560 288
  xdotool click "${fire_button[$edition]}"
  if [ "$edition" = silent ]; then
    close_box Graviks # "Loading Next Level"
    # "Next Level Loaded", with the same title (and often the same window id), comes once the
    # window shows level 2.
    wait_for 30 eval 'shoot && [ "$(region_sum "${level_label[@]}")" != "$level1" ] &&
      has_window Graviks' || fail "no second level box over level 2"
    close_box Graviks
    wait_for 20 eval '! has_window Graviks' || fail "the second level box did not close"
  fi
  sleep 1
  point_at 300 60
  xdotool click "${fire_button[$edition]}"
  point_at 350 450
  xdotool click "${fly_button[$edition]}"
  sleep 1
  "$x_close" "$wid"
  expect_exit_0 "closing the window"

  echo "the $edition game with a level change is recorded"
  local rec=$work/level.rec
  head -n 1 "$rec" | grep -qx "# ${program[$edition]} version [0-9.]*, $edition edition" ||
    fail "the recording's first line is $(head -n 1 "$rec")"
  expect_lines "$rec" '^set ' 10 "fixture lines"
  expect_lines "$rec" '^outer ' 2 "outer sizes (one before the first event, one after the resize)"
  expect_lines "$rec" '^move ' 3 "mouse moves"
  expect_lines "$rec" '^down ' 3 "mouse presses"
  expect_lines "$rec" '^tick (rocks|shots|ship)( [0-9]+)?$' 10 "ticks"
  final_of "$rec" | grep -q '"Level":"2"' || fail "the recorded game never reached level 2: $(final_of "$rec")"

  # The driver's own command line replays it, with a dump at the end.
  { cat "$rec"; echo dump; } | "$headless" --edition "$edition" >"$work/replay.out" 2>"$work/replay.err" ||
    fail "the replay failed: $(cat "$work/replay.err")"
  same_final "$rec" "$work/replay.out"
  if [ "$edition" = sound ]; then
    grep -q '"hit.wav"' "$work/replay.out" || fail "the replay has no hit"
  else
    [ "$(grep -c '"msgbox"' "$work/replay.out")" -eq 2 ] || fail "the replay has not the two level boxes"
  fi
}

# A game that ends in game over: one rock held still right of the ship, a shot fired away from it,
# then the ship flown into it; the box is closed.
play_game_over() {
  local edition=$1
  record_game "$edition" over.rec "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" \
    "set drift 0 0 0"
  point_at 100 40
  xdotool click "${fire_button[$edition]}"
  point_at 686 280
  xdotool click "${fly_button[$edition]}"
  close_box "${program[$edition]}"
  expect_exit_0 "closing the game-over box"

  echo "the $edition game that ends in game over is recorded"
  local rec=$work/over.rec
  "$replay" "$edition" "$rec" >"$work/replay.out" 2>"$work/replay.err" ||
    fail "the replay failed: $(cat "$work/replay.err")"
  grep -q '"event":"msgbox".*"text":"You got to Level 1' "$work/replay.out" ||
    fail "the replay shows no game-over box: $(cat "$work/replay.out")"
  grep -q '"event":"end"' "$work/replay.out" || fail "the replayed game did not end"
  same_final "$rec" "$work/replay.out"
}

# A recording cut off by SIGKILL holds whole lines up to at most a second before the kill, and the
# driver replays them without an error.
play_killed() {
  record_game sound killed.rec
  local i
  for i in 1 2 3 4 5; do
    point_at $((100 * i)) $((50 * i))
    sleep 0.3
  done
  xdotool click 1
  sleep 1.5
  kill -9 "$game_pid"
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  local rec=$work/killed.rec
  expect_lines "$rec" '^move ' 4 "mouse moves"
  [ -z "$(final_of "$rec")" ] || fail "a killed game wrote a final state"
  [ "$(tail -c 1 "$rec" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends in a cut line"
  "$headless" --edition sound "$rec" >"$work/replay.out" 2>"$work/replay.err" ||
    fail "the cut recording does not replay: $(cat "$work/replay.err")"
  [ ! -s "$work/replay.err" ] || fail "the replay complained: $(cat "$work/replay.err")"
}

# The silent edition ended while a level-change box is open, by the window's close button or by
# SIGTERM: the game stopped inside the shot tick that opened the box. Its recording ends with
# `cut-at-box N` before that tick, so that a replay stops where the game stopped, and a replay
# followed by `dump` prints the recording's final state.
play_ended_in_box() {
  local box=$1 how=$2 status=$3
  echo "the silent game ends by $how with level-change box $box open"
  record_game silent box.rec "set caption Ghosts 15" "set rocks 32" "set rock 1 visible 0"     "set rock 2 visible 0" "set rock 3 visible 0" "set rock 0 left 9000" "set rock 0 top 4200"     "set rock 0 width 500" "set rock 0 height 250" "set drift 0 0 0"
  point_at 560 288
  xdotool click "${fire_button[silent]}"
  find_window Graviks
  wait_for 30 viewable "$found" || fail "the first level box was never shown"
  if [ "$box" = 2 ]; then
    local level1
    shoot
    level1=$(region_sum "${level_label[@]}")
    close_box Graviks
    wait_for 30 eval 'shoot && [ "$(region_sum "${level_label[@]}")" != "$level1" ] &&
      has_window Graviks' || fail "no second level box over level 2"
    find_window Graviks
    wait_for 30 viewable "$found" || fail "the second level box was never shown"
  fi
  if [ "$how" = close ]; then
    "$x_close" "$wid"
  else
    kill -TERM "$game_pid"
  fi
  expect_exit "$status" "ending by $how in box $box"

  local rec=$work/box.rec
  if [ "$(grep -c '^cut-at-box ' "$rec")" -ne 1 ] ||
    [ "$(tail -n 3 "$rec" | head -n 2 | tr '\n' ' ')" != "cut-at-box $box tick shots " ]; then
    fail "the recording does not end with the cut tick: $(tail -n 5 "$rec" | head -c 2000)"
  fi
  { cat "$rec"; echo dump; } | "$headless" --edition silent >"$work/replay.out" 2>"$work/replay.err" ||
    fail "the replay failed: $(cat "$work/replay.err")"
  [ "$(grep -c '"msgbox"' "$work/replay.out")" -eq "$box" ] ||
    fail "the replay does not show $box boxes: $(grep msgbox "$work/replay.out")"
  same_final "$rec" "$work/replay.out"
  final_of "$rec" | grep -q "\"Level\":\"$box\"" || fail "the game did not end at level $box: $(final_of "$rec")"
}

# GRAVIKS_RECORD naming the fixture, by the same path, a symbolic link or a hard link: refused
# with a message and status 1 before anything is written; the fixture is left as it was.
refuse_fixture() {
  mkdir "$work/links"
  game_over_fixture "$work/links/fixture"
  cp "$work/links/fixture" "$work/fixture.copy"
  ln -s fixture "$work/links/symbolic"
  ln "$work/links/fixture" "$work/links/hard"
  local record
  for record in "$work/links/fixture" "$work/links/symbolic" "$work/links/hard" \
    "$work/links/../links/fixture"; do
    start_game Graviks GRAVIKS_TEST_FIXTURE="$work/links/fixture" GRAVIKS_RECORD="$record"
    expect_exit 1 "recording into the fixture as $record"
    grep -qxF "Graviks: cannot record into '$record': it is the test fixture '$work/links/fixture'" \
      "$work/game.err" || fail "no clear message for $record: $(cat "$work/game.err")"
    cmp -s "$work/links/fixture" "$work/fixture.copy" || fail "the fixture was changed through $record"
  done
}

start_x
start_openbox
case "$case_name" in
  sound | silent)
    play_level_change "$case_name"
    play_game_over "$case_name"
    ;;
  killed) play_killed ;;
  in-box)
    play_ended_in_box 1 close 0
    play_ended_in_box 1 SIGTERM 143
    play_ended_in_box 2 SIGTERM 143
    ;;
  fixture) refuse_fixture ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
