#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs on Wayland: weston, a Wayland compositor, runs in a window on the test's own X
# server, and the program starts in it as it would on a Wayland desktop. It must draw the same
# frame as under X, aim and fire with the real pointer, and end with status 0 when the close
# button of its title bar is clicked. Its app id is the program's name even when its file is
# called something else. Its game-over box shows the same text and button as under X, and a click
# on OK closes it and ends the program.
#
# Usage: wayland_test.sh EDITION PROGRAM_DIR X_CLOSE
#   EDITION: sound | silent
set -euo pipefail

edition=$1
bin=$2
x_close=$3
# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"


# The program under another file name, beside its wave files.
mkdir "$work/bin"
renamed=$work/bin/graviks-renamed
cp "$bin/${program[$edition]}" "$renamed"
cp "$bin"/*.wav "$work/bin"

# Nothing drifts, so the frame stays as it was drawn first. The rocks lie well inside the field:
# rocks at its edges bounce back into it when the window's outer size becomes known, which on
# Wayland is when the title bar that the program draws itself is made, sooner or later than the
# first tick.
fixture=$work/still.fixture
{
  for i in $(seq 0 15); do echo "set drift $i 0 0"; done
  printf '%s\n' "set rock 0 left 1500" "set rock 0 top 1500" "set rock 1 left 10500" \
    "set rock 1 top 1500" "set rock 2 left 1500" "set rock 2 top 5000" "set rock 3 left 10500" \
    "set rock 3 top 5000"
} >"$fixture"

# The box around the pure red pixels of the last screenshot, the parked shots, as "X Y" of the
# screen; fails when there are none.
red_corner() {
  local box
  box=$(convert "$work/shot.png" -fill black +opaque '#FF0000' -format '%@' info: 2>/dev/null)
  [[ $box =~ ^[1-9][0-9]*x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || return 1
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

# The first drift tick ends the game: the game-over box comes at once.
over_fixture=$work/over.fixture
game_over_fixture "$over_fixture"

# --- The frame under X, to compare with -----------------------------------------------------------

start_x
# The pointer stays off the window, so the aim line keeps its start-up place in both runs.
xdotool mousemove 5 1015
start_game "$renamed" GRAVIKS_TEST_FIXTURE="$fixture"
find_window "${title[$edition]}"
wid=$found
locate_client "$wid"
wait_for 30 eval 'shoot && is 50 600 1 0 66' || fail "no frame under X: (50, 600) is $(pixel 50 600)"
x_frame=$(region_sum 0 0 916 615)
read -r rx ry <<<"$(red_corner)"
shots_x=$((rx - wx))
shots_y=$((ry - wy))
"$x_close" "$wid"
expect_exit_0 "closing the window under X"

# The game-over box: its size and its pixels.
start_game "$renamed" GRAVIKS_TEST_FIXTURE="$over_fixture"
find_window "${program[$edition]}"
box=$found
wait_for 30 viewable "$box" || fail "the box was never shown under X"
locate_client "$box"
read -r box_w box_h <<<"$(xwininfo -id "$box" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
wait_for 20 eval 'shoot && is 2 2 240 240 240' || fail "the box under X shows no face"
x_box=$(region_sum 0 0 "$box_w" "$box_h")
xdotool key --window "$box" Return
expect_exit_0 "closing the box under X"

# --- The same program on Wayland ------------------------------------------------------------------

start_weston 1200 900
# Weston's protocol log tells the app id the program gives its window.
env "${wayland_env[@]}" weston-debug proto >"$work/proto.log" 2>&1 &
debug_pid=$!
# Weston draws its pointer into the picture: it waits on weston's panel, above every window.
xdotool mousemove 600 10
# Under the sanitizers no leak check here: the title bar's plugin, which SDL loads and unloads,
# and the fonts it draws with keep memory for good. The same code of the game is checked for
# leaks under X.
start_game "$renamed" GRAVIKS_TEST_FIXTURE="$fixture" "${wayland_env[@]}" ASAN_OPTIONS=detect_leaks=0
# Weston places a new window where it likes: the parked shots tell where the frame lies.
located() {
  local x y
  read -r x y <<<"$(red_corner)" || return 1
  wx=$((x - shots_x))
  wy=$((y - shots_y))
}
frame_shown() {
  game_running || fail "the program ended on Wayland"
  shoot && located && [ "$(region_sum 0 0 916 615)" = "$x_frame" ]
}
wait_for 60 frame_shown ||
  fail "the frame on Wayland differs from the one under X"

app_id="set_app_id(\"${program[$edition]}\")"
wait_for 20 grep -qaF "$app_id" "$work/proto.log" ||
  fail "no $app_id: $(grep -a set_app_id "$work/proto.log")"
kill "$debug_pid"

# The pointer aims the line and the fire button fires, as under X. It moves inside the window,
# as a hand does: entering alone may tell the program no position.
point_at 590 288
point_at 600 288
wait_for 20 eval 'shoot && is 515 288 128 128 255 && ! is 440 288 128 128 255' ||
  fail "the aim line does not point at the pointer"
xdotool click "${fire_button[$edition]}"
wait_for 20 eval 'shoot && ! shot_parked 0' || fail "the fire button fired no shot"
if [ "$edition" = sound ]; then
  wait_for 20 test -s "$work/audio.raw" || fail "firing played no sound"
fi

# The close button at the right end of the title bar that the program draws above its frame.
game_running || fail "the program ended before its window was closed"
xdotool mousemove $((wx + 916 - 16)) $((wy - 12)) click 1
expect_exit_0 "closing the window on Wayland"

# The game-over box on Wayland, wherever weston puts it: the largest area of its face colour is
# its client area, which must show what it shows under X (once it did show as a black rectangle).
xdotool mousemove 600 10
start_game "$renamed" GRAVIKS_TEST_FIXTURE="$over_fixture" "${wayland_env[@]}" \
  ASAN_OPTIONS=detect_leaks=0
box_located() {
  local area
  area=$(convert "$work/shot.png" -fill black +opaque '#F0F0F0' -fill white -opaque '#F0F0F0' \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" { print $4, $2 }' | sort -n -r | head -n 1)
  [[ $area =~ \ ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  box_size="${BASH_REMATCH[1]} x ${BASH_REMATCH[2]}"
  wx=${BASH_REMATCH[3]}
  wy=${BASH_REMATCH[4]}
  [ "$box_size" = "$box_w x $box_h" ]
}
box_shown() {
  game_running || fail "the program ended before its box was closed on Wayland"
  shoot && box_located && [ "$(region_sum 0 0 "$box_w" "$box_h")" = "$x_box" ]
}
wait_for 60 box_shown || fail "the box on Wayland (${box_size:-not found}) differs from the one under X"
# OK lies in the middle of the box's bottom row.
xdotool mousemove $((wx + box_w / 2)) $((wy + box_h - 29)) click 1
expect_exit_0 "closing the box on Wayland"
echo "PASS: wayland-$edition"
