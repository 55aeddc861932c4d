#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sound edition on unusual devices, in a window on an X server of the test's own.
#
#   no-sound-device: SDL knows no such audio driver, or ALSA no such sound card. The game plays
#     silently: shots fly, nothing is recorded, closing the window ends it with status 0, and all
#     it says on standard error is its one line that it plays without sound.
#   window-sizes: under openbox the window is made tiny (100 x 100), huge (4000 x 3000, beyond the
#     screen), minimised, restored and given its usual size back. Through it all the program runs
#     and its timers tick (its timing log shows drift ticks in every phase); afterwards the pointer
#     still aims and fires, and closing the window ends it with status 0. Where the rocks go in
#     such windows is checked exactly through the headless driver (reliability.FieldBounds).
#   huge-window: with no window manager to refuse it, the window is made 40000 x 40000 pixels and
#     then given its usual size back, at scale 1 and 2. The program neither crashes nor takes
#     gigabytes for the huge window, draws the field again at the usual size and ends with status
#     0 on a close.
#   input-storm: while the game-over box is open (so that nothing is drawn), a hundred clicks on
#     the game window. SDL tells the window manager the time of each press, one write with no
#     reply; a pointer grab at each press and its release at each release, round trips to the X
#     server, took 17 writes a click. Fewer than two a click must remain.
#
# Usage: devices_test.sh CASE PROGRAM_DIR X_CLOSE
set -euo pipefail

case_name=$1
bin=$2
x_close=$3
# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

# The ship waits left of the field, where no rock reaches it: the game never ends by itself.
fixture=$work/ship-aside.fixture
echo "set ship left -600" >"$fixture"

# Opens the sound edition's window with the fixture and extra environment; sets wid, wx, wy.
open_game() {
  start_game Graviks-Sound GRAVIKS_TEST_FIXTURE="$fixture" "$@"
  show_window "${title[sound]}"
}

# A press of the fire button sends shot $1 (fired in turn from 0) off its parked place.
fire_shot() {
  point_at 600 300
  xdotool click 1
  wait_for 20 eval "shoot && ! shot_parked $1" || fail "shot $1 was not fired"
}

close_game() {
  game_running || fail "$1: the program ended"
  "$x_close" "$wid"
  expect_exit_0 "$1: closing the window"
}

run_no_sound_device() {
  start_x
  local devices=("SDL_AUDIODRIVER=nosuchdriver" "SDL_AUDIODRIVER=alsa ALSA_CARD=NoSuchCard")
  local device said
  for device in "${devices[@]}"; do
    # shellcheck disable=SC2086 # the environment is a list of words
    open_game $device
    fire_shot 0
    fire_shot 1
    close_game "$device"
    [ ! -e "$work/audio.raw" ] || fail "$device: something was recorded without a sound device"
    # The test fixture's own line aside (the game says it plays a test), one line about sound.
    said=$(grep -v '^Graviks-Sound: test fixture .* in force: ' "$work/game.err" || true)
    [[ $said =~ ^Graviks-Sound:\ no\ sound\ device\ \(.+\)\;\ the\ game\ plays\ without\ sound$ ]] ||
      fail "$device: standard error is not the one line about sound"
    echo "$device: $said"
  done
}

# The client area's size as "W x H" pixels.
client_size() {
  xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w " x " h}'
}

# Drift ticks handled from wall time $1 to $2 (nanoseconds), from the timing log, whose first
# line gives the steady clock and the wall clock read together.
drift_ticks_between() {
  awk -v from="$1" -v to="$2" '
    $1 == "clock" { offset = $3 - $2 }
    $1 == "T" && $2 == 0 && $4 + offset >= from && $4 + offset < to { n++ }
    END { print n + 0 }' "$work/timing.log"
}

run_window_sizes() {
  start_x
  start_openbox
  open_game GRAVIKS_TIMING_LOG="$work/timing.log"
  local phases=(
    "tiny|xdotool windowsize $wid 100 100|[ \"\$(client_size)\" = '100 x 100' ]"
    "huge|xdotool windowsize $wid 4000 3000|[ \"\$(client_size)\" = '4000 x 3000' ]"
    "minimised|xdotool windowminimize $wid|! viewable $wid"
    "restored|xdotool windowmap $wid; xdotool windowactivate $wid|viewable $wid"
    "usual|xdotool windowsize $wid 916 615|[ \"\$(client_size)\" = '916 x 615' ]"
  )
  local marks=() phase label action reached
  for phase in "${phases[@]}"; do
    IFS='|' read -r label action reached <<<"$phase"
    eval "$action"
    wait_for 20 eval "$reached" || fail "$label: the window did not become so ($(client_size))"
    marks+=("$label $(date +%s%N)")
    # Two seconds of play in this state: twenty drift ticks.
    sleep 2
    game_running || fail "$label: the program ended"
  done
  marks+=("end $(date +%s%N)")
  locate_client "$wid"
  fire_shot 0
  close_game "after the window sizes"
  # The log is complete once the program has ended.
  local i from to ticks
  for ((i = 0; i + 1 < ${#marks[@]}; ++i)); do
    read -r label from <<<"${marks[i]}"
    read -r _ to <<<"${marks[i + 1]}"
    ticks=$(drift_ticks_between "$from" "$to")
    echo "$label: $ticks drift ticks"
    # Generous: only a stopped timer falls this far short.
    ((ticks >= 5)) || fail "$label: only $ticks drift ticks in two seconds"
  done
}

run_huge_window() {
  start_x 1900x1300
  local s
  for s in 1 2; do
    open_game GDK_SCALE=$s
    xdotool windowsize "$wid" 40000 40000
    wait_for 20 eval '[ "$(client_size)" = "40000 x 40000" ]' ||
      fail "scale $s: the window did not grow ($(client_size))"
    # Time for the program to take the new size and try to draw into it.
    sleep 1
    game_running || fail "scale $s: the program ended in the huge window"
    xdotool windowsize "$wid" $((916 * s)) $((615 * s))
    wait_for 20 eval "shoot && is $((50 * s)) $((600 * s)) 1 0 66 && is $((140 * s)) $((600 * s)) 240 240 240" ||
      fail "scale $s: the field was not drawn again at the usual size"
    close_game "scale $s after the huge window"
  done
}

# The program's write calls so far.
writes() { awk '$1 == "syscw:" { print $2 }' "/proc/$game_pid/io"; }

run_input_storm() {
  start_x
  game_over_fixture "$work/over.fixture"
  start_game Graviks GRAVIKS_TEST_FIXTURE="$work/over.fixture"
  find_window Form1
  wid=$found
  find_window Graviks
  wait_for 30 viewable "$found" || fail "the game-over box was never shown"
  locate_client "$wid"
  point_at 100 100
  sleep 0.5
  local before after
  before=$(writes)
  xdotool click --repeat 100 --delay 1 1
  sleep 0.5
  after=$(writes)
  echo "a hundred clicks: $((after - before)) writes"
  ((after - before < 200)) || fail "a hundred clicks took $((after - before)) writes to the X server"
  close_game "after the clicks"
}

case "$case_name" in
  no-sound-device) run_no_sound_device ;;
  window-sizes) run_window_sizes ;;
  huge-window) run_huge_window ;;
  input-storm) run_input_storm ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
