#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Play without a mouse in the real programs: the pointer keys with real X input under openbox (and
# under weston for Wayland), and a gamepad through SDL's virtual joystick (pad-game, which plugs
# one in during the game and plays a scripted pad). The pointer's moves and presses reach the rules as the mouse's
# would: the recording replayed by the headless driver ends where the game did.
#
# Usage: pointer_test.sh CASE PROGRAM_DIR PAD_GAME
#   CASE: keys (both editions, the player's own keys) | wayland | pad
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
pad_game=$3
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

# The recording is written at least once a second: what the game did up to now is in it after this.
settle() { sleep 1.2; }

# The last move the game recorded, in whole pixels of the client area: "X Y".
last_move() { awk '$1 == "move" {x = $2; y = $3} END {print x / 15, y / 15}' "$work/game.rec"; }
moves() { grep -c '^move' "$work/game.rec" || true; }
downs() { grep -c '^down' "$work/game.rec" || true; }

# mark_at X Y: the pointer's mark shows with its centre at pixel (X, Y): light grey along its arms,
# black edges beside the ink.
mark_at() {
  shoot && is "$1" "$2" 240 240 240 && is $(($1 + 5)) "$2" 240 240 240 &&
    is "$1" $(($2 - 5)) 240 240 240 && is $(($1 - 1)) $(($2 - 3)) 0 0 0 && is $(($1 + 3)) $(($2 + 1)) 0 0 0
}

# replays_to_its_end EDITION: the recording's replay ends in the state the recording ends with.
replays_to_its_end() {
  local final
  final=$(sed -n 's/^# final //p' "$work/game.rec")
  [ -n "$final" ] || fail "the recording has no final state: $(tail -c 1000 "$work/game.rec")"
  { grep -v '^#' "$work/game.rec"; echo dump; } |
    "$headless" --edition "$1" >"$work/replay.out" || fail "the replay failed"
  [ "$(tail -n 1 "$work/replay.out")" = "$final" ] ||
    fail "the replay ends in $(tail -n 1 "$work/replay.out"), the game in $final"
}

# hold KEY SECONDS [WINDOW]: holds a real key down for so long.
hold() {
  xdotool keydown ${3:+--window "$3"} "$1"
  sleep "$2"
  xdotool keyup ${3:+--window "$3"} "$1"
}

# Rocks that stay where they start: no rock comes to the ship while the keys play.
still_rocks() {
  local slot
  for slot in $(seq 0 15); do echo "set drift $slot 0 0"; done >"$work/still.fixture"
}

# keys EDITION: a game played with the keys alone, the mouse left outside the window.
keys() {
  local edition=$1 x y n
  xdotool mousemove 5 1015
  still_rocks
  start_game "${program[$edition]}" GRAVIKS_RECORD="$work/game.rec" \
    GRAVIKS_TEST_FIXTURE="$work/still.fixture"
  show_window "${title[$edition]}"
  wait_for 30 eval 'xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q =' || fail "openbox did not frame the window"
  locate_client "$wid"
  xdotool windowfocus --sync "$wid"
  # Right, held: the pointer leaves the middle of the field slowly, then faster, and only across;
  # the mark shows where it stands.
  hold Right 0.6
  settle
  (($(moves) > 5)) || fail "$edition: Right moved nothing"
  read -r x y <<<"$(last_move)"
  ((x > 458 + 40 && y == 307)) || fail "$edition: Right took the pointer to $x $y"
  wait_for 10 mark_at "$x" "$y" || fail "$edition: no mark where the pointer stands, at $x $y"
  # The pointer steps at each turn of the game's loop: a pixel or two at first (150 pixels a
  # second), then several times that while the key is held.
  local steps
  steps=$(awk '$1 == "move" { x = $2 / 15; if (n++) { d = x - last; if (n == 2) first = d; if (d > most) most = d } last = x }
    END { print first, most }' "$work/game.rec")
  read -r first most <<<"$steps"
  ((first <= 4 && most >= 2 * first + 2)) || fail "$edition: Right's steps went from $first to at most $most pixels"
  # W, held, goes up; A left.
  hold w 0.3
  settle
  read -r x y <<<"$(last_move)"
  ((y < 307)) || fail "$edition: W took the pointer to $x $y"
  local before=$x
  hold a 0.1
  settle
  read -r x y <<<"$(last_move)"
  ((x < before)) || fail "$edition: A went from $before to $x"
  # The game's keys still work: P pauses, and the pointer keys then move nothing.
  xdotool key --window "$wid" p
  settle
  n=$(moves)
  hold Down 0.3
  xdotool key --window "$wid" space
  settle
  (($(moves) == n)) || fail "$edition: the pointer moved in a pause"
  xdotool key --window "$wid" p
  hold Down 0.3
  wait_for 10 eval '(($(moves) > n))' || fail "$edition: Down did not move after the pause"
  # The real mouse hides the mark, and the pointer goes on from where the mouse left it.
  settle
  read -r x y <<<"$(last_move)"
  point_at 100 100
  wait_for 10 eval 'shoot && ! is "$x" "$y" 240 240 240' || fail "$edition: the mouse left the mark"
  hold Right 0.2
  settle
  read -r x y <<<"$(last_move)"
  ((x > 100 && x < 300 && y == 100)) || fail "$edition: after the mouse, Right took the pointer to $x $y: $(grep -v '^tick' "$work/game.rec" | tail -n 5)"
  # Space fires, Enter and Shift fly, with the edition's own buttons, where the pointer stands
  # (last: the ship may fly into a rock).
  local fire fly
  fire=$(driver_button "${fire_button[$edition]}")
  fly=$(driver_button "${fly_button[$edition]}")
  xdotool key --window "$wid" space
  wait_for 10 eval '[ "$(grep "^down" "$work/game.rec" | tail -n 1)" = "down $fire $((x * 15)) $((y * 15))" ]' ||
    fail "$edition: Space did not press the fire button at $x $y: $(grep '^down' "$work/game.rec" | tail -n 1)"
  for key in Return Shift_L; do
    n=$(downs)
    xdotool key "$key"
    wait_for 10 eval '(($(downs) == n + 1))' || fail "$edition: $key pressed nothing"
    [ "$(grep '^down' "$work/game.rec" | tail -n 1 | cut -d' ' -f2)" = "$fly" ] ||
      fail "$edition: $key did not press the fly button"
  done
  kill -TERM "$game_pid"
  expect_exit 143 "ending the game with SIGTERM"
  replays_to_its_end "$edition"
}

case $case_name in
  keys)
    start_x
    start_openbox
    keys sound
    keys silent
    # The player's own keys, from the settings file: F fires in Space's place, I goes up; a bad
    # line says so and keeps its default.
    mkdir -p "$XDG_CONFIG_HOME/graviks"
    printf '%s\n' "graviks-settings 1" "sound on" "volume 10" "key fire F" "key up I" \
      "key down Banana" >"$XDG_CONFIG_HOME/graviks/settings"
    start_game "${program[silent]}" GRAVIKS_RECORD="$work/game.rec"
    show_window "${title[silent]}"
    xdotool windowfocus --sync "$wid"
    grep -q 'Banana' "$work/game.err" || fail "a bad key setting said nothing: $(cat "$work/game.err")"
    xdotool key --window "$wid" space
    settle
    (($(downs) == 0)) || fail "Space still fires with F set for it"
    xdotool key --window "$wid" f
    wait_for 10 eval '(($(downs) == 1))' || fail "F set for fire pressed nothing"
    hold i 0.3
    hold Down 0.2
    wait_for 10 eval '(($(moves) > 0))' || fail "I set for up moved nothing"
    kill -TERM "$game_pid"
    expect_exit 143 "ending the game with SIGTERM"
    replays_to_its_end silent
    ;;
  wayland)
    start_x
    start_weston 1200 900
    xdotool mousemove 1199 899
    start_game "${program[silent]}" GRAVIKS_RECORD="$work/game.rec" "${wayland_env[@]}" \
      ASAN_OPTIONS=detect_leaks=0
    wait_for 30 eval '[ -s "$work/game.rec" ]' || fail "the game did not start on Wayland"
    sleep 1
    hold Right 0.5
    hold Up 0.3
    settle
    (($(moves) > 5)) || fail "the keys moved nothing under weston"
    read -r x y <<<"$(last_move)"
    ((x > 458 && y < 307)) || fail "Right and Up took the pointer to $x $y"
    xdotool key space
    wait_for 10 eval '(($(downs) == 1))' || fail "Space pressed nothing under weston"
    kill -TERM "$game_pid"
    expect_exit 143 "ending the game with SIGTERM"
    replays_to_its_end silent
    ;;
  pad)
    start_x
    start_openbox
    xdotool mousemove 5 1015
    for edition in sound silent; do
      start_game "$pad_game" GRAVIKS_RECORD="$work/game.rec" GRAVIKS_PAD_EDITION=$edition
      show_window "${title[$edition]}"
      # pad-game plugs the pad in while the game runs, plays its script and then pulls the pad
      # out; the game takes it up and lets it go without a box.
      wait_for 30 eval 'grep -q "pad: pulled out" "$work/game.out"' || fail "$edition: the pad's script did not end"
      sleep 0.5
      grep -q "pad: plugged in" "$work/game.out" || fail "$edition: the pad was not plugged in"
      game_running || fail "$edition: the game ended with the pad"
      has_window "${title[$edition]}" || fail "$edition: no game window after the pad went"
      kill -TERM "$game_pid"
      expect_exit 143 "ending the game with SIGTERM"
      # The left stick moved the pointer right, then the right stick put it above the ship; A and
      # the right trigger fired, B and the left trigger flew; Start paused (A then pressed nothing)
      # and played on.
      local_fire=$(driver_button "${fire_button[$edition]}")
      local_fly=$(driver_button "${fly_button[$edition]}")
      presses=$(awk '$1 == "down" {printf "%s ", $2}' "$work/game.rec")
      [ "$presses" = "$local_fire $local_fly $local_fire $local_fly " ] ||
        fail "$edition: the pad pressed $presses"
      (($(moves) > 5)) || fail "$edition: the stick moved nothing"
      # The ship's centre at its start-up place is pixel (472, 288); 200 pixels above it.
      grep -q '^move 7080 1320$' "$work/game.rec" ||
        fail "$edition: the right stick did not aim above the ship: $(grep '^move' "$work/game.rec" | tail -n 3)"
      replays_to_its_end "$edition"
    done
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
