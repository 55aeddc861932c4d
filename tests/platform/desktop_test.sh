#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs as a desktop sees them, on an X server of the test's own.
#
#   identity-sound, identity-silent: the program, started under another file name, still gives
#     its window the class its desktop entry names in StartupWMClass, so the desktop groups the
#     window under its launcher, and the game's icon, pixel for pixel.
#   hidpi: at Xft.dpi 192 (set with xrdb) the sound edition draws at twice the size: a client
#     area of 1832 x 1230, every pixel a 2 x 2 square. Halved, the screen shows exactly what the
#     unscaled game shows after the same input, the scaled input at device pixels (2x, 2y) or
#     (2x + 1, 2y + 1) where the unscaled got (x, y). The message box is twice the size too.
#   scale-huge: on a 1280 x 1024 screen, GDK_SCALE 31 to 35 (which the desktop may ask for) and
#     an Xft.dpi of 5000: the window would be wider than the screen, so the game shows at scale 1,
#     says so on standard error, and plays.
#   scale-screen: at Xft.dpi 144 (scale 2) on a 1920 x 1080 screen the client area, 1832 x 1230,
#     would be taller than the screen: the game shows at scale 1, wholly on the screen.
#
# Usage: desktop_test.sh CASE PROGRAM_DIR X_CLOSE
set -euo pipefail

case_name=$1
bin=$2
x_close=$3
packaging=$(cd "$(dirname "$0")/../../packaging" && pwd)
icon=$(cd "$(dirname "$0")/../../assets/icons" && pwd)/graviks-64.png
# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

declare -A entry=([sound]=graviks-sound.desktop [silent]=graviks.desktop)

# The value of KEY in the desktop entry $1.
entry_value() { awk -F= -v key="$2" '$1 == key { print $2 }' "$packaging/$1"; }

run_identity() {
  local edition=$1
  local class
  class=$(entry_value "${entry[$edition]}" StartupWMClass)
  [ "$class" = "${program[$edition]}" ] ||
    fail "${entry[$edition]} says StartupWMClass=$class, not ${program[$edition]}"

  start_x
  mkdir "$work/bin"
  cp "$bin/${program[$edition]}" "$work/bin/graviks-renamed"
  start_game "$work/bin/graviks-renamed"
  find_window "${title[$edition]}"
  local wid=$found
  local got
  got=$(xprop -id "$wid" WM_CLASS)
  [ "$got" = "WM_CLASS(STRING) = \"$class\", \"$class\"" ] || fail "the window's class: $got"

  # _NET_WM_ICON holds the width, the height and then each pixel as one number, 0xAARRGGBB.
  xprop -id "$wid" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' |
    tr ',' '\n' >"$work/icon.window"
  { echo 64; echo 64; convert "$icon" -depth 8 rgba:- | od -An -v -tu1 -w4 |
    awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'; } >"$work/icon.file"
  cmp -s "$work/icon.window" "$work/icon.file" ||
    fail "the window's icon is not graviks-64.png: $(head -c 200 "$work/icon.window")"

  "$x_close" "$wid"
  expect_exit_0 "closing the window"
}

# --- HiDPI ----------------------------------------------------------------------------------------

# Nothing drifts, so the frame changes only with the input.
still_fixture() {
  for i in $(seq 0 15); do echo "set drift $i 0 0"; done >"$work/still.fixture"
}

# A checksum of the client area in the last screenshot, W x H device pixels at scale S, sampled
# down to game pixels with nearest-neighbour: S W H.
game_pixels_sum() {
  convert "$work/shot.png" -crop "$2x$3+$wx+$wy" +repage -sample "$((100 / $1))%" -depth 8 rgb:- |
    md5sum | cut -d' ' -f1
}

# settle S W H: waits until the client area stops changing, then puts its checksum in game pixels
# in $settled.
settle() {
  settled=
  wait_for 30 unchanged "$@" || fail "the window never stopped changing"
}

# Whether the client area shows what it showed at the last call, a moment ago.
unchanged() {
  local previous=$settled
  sleep 0.3
  shoot && settled=$(game_pixels_sum "$@") && [ "$settled" = "$previous" ]
}

# play_at_scale S: the sound edition at scale S; the checksums of its frames in game pixels, first
# and after each step of the input, go into $frames.
play_at_scale() {
  local s=$1 w=$((916 * $1)) h=$((615 * $1))
  start_game "${program[sound]}" GRAVIKS_TEST_FIXTURE="$work/still.fixture"
  find_window "${title[sound]}"
  local wid=$found size
  size=$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w " x " h}')
  [ "$size" = "$w x $h" ] || fail "at scale $s the client area is $size, not $w x $h"
  locate_client "$wid"
  wait_for 30 eval "shoot && is $((50 * s)) $((600 * s)) 1 0 66" || fail "no first frame at scale $s"
  settle "$s" "$w" "$h"
  frames=$settled
  # Each step at a game pixel, given as its first or its last device pixel across and down, and
  # waited for: aim just beside the ship, where a pixel more turns the line, aim farther off, fly
  # with the right button, aim again.
  local step x y dx dy button
  for step in "475 290 1 1" "300 150 0 0" "600 400 1 1 3" "400 500 0 1"; do
    read -r x y dx dy button <<<"$step"
    point_at $((x * s + dx * (s - 1))) $((y * s + dy * (s - 1)))
    if [ -n "$button" ]; then xdotool click "$button"; fi
    settle "$s" "$w" "$h"
    frames+=" $settled"
  done
  "$x_close" "$wid"
  expect_exit_0 "closing the window at scale $s"
}

# box_at_scale: the silent edition's game-over box at the desktop's present scale; its size,
# "W H", goes into $box_size. It closes with Enter, and the program ends.
box_at_scale() {
  game_over_fixture "$work/over.fixture"
  start_game Graviks GRAVIKS_TEST_FIXTURE="$work/over.fixture"
  find_window Graviks
  local box=$found
  wait_for 30 viewable "$box" || fail "the game-over box was never shown"
  box_size=$(xwininfo -id "$box" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
  xdotool key --window "$box" Return
  expect_exit_0 "closing the game-over box"
}

run_hidpi() {
  start_x 1900x1300
  still_fixture
  box_at_scale
  local box1 box2
  read -r -a box1 <<<"$box_size"
  # The pointer waits off the window until the input starts.
  xdotool mousemove 5 1295
  play_at_scale 1
  local unscaled
  read -r -a unscaled <<<"$frames"
  [ "$(printf '%s\n' "${unscaled[@]}" | sort -u | wc -l)" -eq 5 ] ||
    fail "not every step of the input changed the frame"

  echo 'Xft.dpi: 192' | xrdb -nocpp -merge
  xdotool mousemove 5 1295
  play_at_scale 2
  local twice i
  read -r -a twice <<<"$frames"
  grep -q "asks for scale" "$work/game.err" &&
    fail "at scale 2 on a screen it fits: $(cat "$work/game.err")"
  [ "${twice[0]}" = "${unscaled[0]}" ] || fail "at scale 2 the first frame, halved, differs"
  for i in 1 2 3 4; do
    [ "${twice[i]}" = "${unscaled[i]}" ] || fail "at scale 2 step $i of the input acts otherwise"
  done

  # The message box grows with the game window; its text is laid out afresh at twice the size, so
  # its lines may come out a few pixels wider or narrower than twice.
  box_at_scale
  read -r -a box2 <<<"$box_size"
  for i in 0 1; do
    ((box2[i] * 10 >= box1[i] * 18 && box2[i] * 10 <= box1[i] * 22)) ||
      fail "at scale 2 the box is ${box2[*]} against ${box1[*]} unscaled"
  done
}

# reduced_to_1 WHAT [NAME=VALUE...]: the silent edition, started with the environment given,
# shows its window at scale 1 wholly on the screen, and says on standard error that the desktop's
# scale was reduced; it plays (its first frame shows) and ends with status 0 on a close.
reduced_to_1() {
  local what=$1
  shift
  start_game Graviks "$@"
  find_window Form1
  local wid=$found size
  size=$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w " x " h}')
  [ "$size" = "916 x 615" ] || fail "$what: the client area is $size, not 916 x 615"
  locate_client "$wid"
  ((wx >= 0 && wy >= 0)) || fail "$what: the client area starts at $wx,$wy, off the screen"
  wait_for 30 eval "shoot && is 50 600 1 0 66" || fail "$what: no first frame"
  grep -q "^Graviks: the desktop asks for scale [0-9]*; the game shows at scale 1," "$work/game.err" ||
    fail "$what: no word of the reduced scale: $(cat "$work/game.err")"
  "$x_close" "$wid"
  expect_exit_0 "$what: closing the window"
}

run_scale_huge() {
  start_x
  local s
  for s in 31 32 33 34 35; do reduced_to_1 "GDK_SCALE=$s" GDK_SCALE="$s"; done
  echo 'Xft.dpi: 5000' | xrdb -nocpp -merge
  reduced_to_1 "Xft.dpi 5000"
}

run_scale_screen() {
  start_x 1920x1080
  echo 'Xft.dpi: 144' | xrdb -nocpp -merge
  reduced_to_1 "Xft.dpi 144 on 1920 x 1080"
}

case "$case_name" in
  identity-sound) run_identity sound ;;
  identity-silent) run_identity silent ;;
  hidpi) run_hidpi ;;
  scale-huge) run_scale_huge ;;
  scale-screen) run_scale_screen ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
