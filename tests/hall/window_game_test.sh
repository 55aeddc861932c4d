#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real game played in the edition's window under openbox with real X input, recorded with
# GRAVIKS_RECORD as a player's copy records it, played to the rules' game over, then sent to a real
# hall on loopback, which lists it with the score the game ended with.
#
# Usage: window_game_test.sh EDITION PROGRAM_DIR BUILD_DIR
set -euo pipefail

edition=$1
bin=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

hall_pid=
trap '[ -z "$hall_pid" ] || kill "$hall_pid" 2>/dev/null || true; cleanup' EXIT

start_x
start_openbox
start_game "${program[$edition]}" GRAVIKS_RECORD="$work/game.rec"
find_window "${title[$edition]}"
wid=$found
wait_for 60 eval 'xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q =' || fail "openbox did not frame the window"
locate_client "$wid"
# A few shots about the field; then the ship waits where it is until a rock drifts into it.
for spot in "200 150" "700 150" "200 450" "700 450" "450 100"; do
  # shellcheck disable=SC2086 # two numbers
  point_at $spot
  xdotool click "${fire_button[$edition]}"
  sleep 0.3
done
wait_for 60 has_window "${program[$edition]}" || fail "no game-over box within a minute"
close_box "${program[$edition]}"
# The best scores follow the box (a real game keeps its score); Escape ends the program.
escape_scores "${title[$edition]}"
expect_exit 0 "Escape on the best scores after the game-over box"
final=$(sed -n 's/^# final //p' "$work/game.rec")
[ -n "$final" ] || fail "the recording has no final state: $(tail -c 500 "$work/game.rec")"

"$build/graviks-hall" --listen 127.0.0.1:0 --state "$work/hall" 2>"$work/hall.log" &
hall_pid=$!
wait_for 20 grep -q 'listening on' "$work/hall.log" || fail "the hall did not start: $(cat "$work/hall.log")"
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/hall.log")
/usr/bin/python3 "$(dirname "$0")/../lib/send_to_hall.py" "$port" "$work/game.rec" ||
  fail "the hall did not list the game"
kill -TERM "$hall_pid"
status=0
wait "$hall_pid" || status=$?
hall_pid=
[ "$status" -eq 0 ] || fail "the hall ended with status $status"
echo "PASS: $edition"
