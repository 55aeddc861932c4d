#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The best scores' screen after the game-over box, with real X input and screenshots. A kept game
# is continued (a test fixture's game would take no score) whose first drift tick ends it with a
# score of 550, into a table of ten games whose lowest, 100, falls off.
#
# Usage: scores_screen_test.sh CASE PROGRAM_DIR X_CLOSE KEPT_GAME
#   play-sound, play-silent: the screen at scale 1 (sound) and 2 (silent): the table over the field
#     as it stood, this game's row marked; the recordings beside the table, ten at most, the one
#     fallen off removed; W watches this game and comes back at its end; a click on a row watches
#     that row's game and Escape comes back at once; a damaged recording is refused with its
#     message; Up and Down choose a row; with none chosen, Enter starts a new game that waits
#   quit: Escape, Q and the close button each end the program with status 0
#   wayland: the screen under weston, with this game's row marked
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
kept_game=$4
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

folder=$XDG_DATA_HOME/graviks

# The screen's place in game pixels, as the runner lays out ten rows over the 916 x 615 field: the
# panel from (78, 103), 760 x 408; row i from (90, 187 + 24 i), 736 x 24.
panel=(80 105)
row_y() { echo $((187 + 24 * $1 + 12)); }

# table EDITION: the scores file of ten games, 1000 down to 100, each with its recording beside it
# (but the game of 800, which has none); the 900's is damaged. Other files that must stay: the
# other edition's recording and a recording kept aside as damaged.
table() {
  local edition=$1 other score i=0
  other=$([ "$edition" = sound ] && echo silent || echo sound)
  mkdir -p "$folder"
  {
    echo "graviks-scores 1"
    echo "entries 10"
    for score in 1000 900 800 700 600 500 400 300 200 100; do
      echo "$score 2 9 2026-12-0$((i / 2 + 1))T1$((i % 10)):00:00Z"
      i=$((i + 1))
    done
  } >"$folder/scores-$edition"
  while read -r score _ _ date; do
    [ "$score" = 800 ] && continue
    name=best-$edition-$(tr -d ':-' <<<"$date" | tr 'TZ' 'tz')-$score-2-9
    echo "not a recording" >"$folder/$name"
  done < <(tail -n 10 "$folder/scores-$edition")
  echo "not a recording" >"$folder/best-$other-20261201t100000z-5-1-0"
  echo "not a recording" >"$folder/best-$edition-20261201t100000z-1-1-0.damaged-20261201T100000Z"
}

# The recording of the game of 1000, ten seconds of drift that end in no game over, made with the
# header the game writes.
real_recording() {
  local file=$1 header=$2 final
  final=$(printf '%s\n' "outer 13860 9630" "tick rocks 100" dump | "$headless" --edition "$edition" |
    tail -n 1)
  [[ $final == '{"edition"'* ]] || fail "the drift of ten seconds did not end in a state: $final"
  printf '%s\n' "$header" "outer 13860 9630" "tick rocks 100" "# final $final" >"$file"
}

# screen_shown S: the panel lies over the field, at scale S.
screen_shown() { shoot && is $((panel[0] * $1)) $((panel[1] * $1)) 240 240 240; }
# field_shown S: the field shows where the panel lay.
field_shown() { shoot && ! is $((panel[0] * $1)) $((panel[1] * $1)) 240 240 240; }

# keep_over EDITION: keeps a game that the first drift tick of its continuation ends with a score
# of 550, carrying its recording.
keep_over() {
  printf '%s\n' "set rock 0 left 6840" "set rock 0 top 4080" "set drift 0 0 0" \
    "set caption Score 550" "set caption Level 2" "set caption Kills 9" >"$work/fixture"
  "$kept_game" "$1" "$folder/game-$1" --make "$work/fixture" --carry ||
    fail "the game cannot be kept"
}

# over EDITION [NAME=VALUE...]: continues the kept game under X and closes its box; its size goes
# into box_w and box_h.
over() {
  local edition=$1
  shift
  keep_over "$edition"
  game_args=(--continue)
  start_game "${program[$edition]}" "$@"
  game_args=()
  find_window "${title[$edition]}"
  wid=$found
  find_window "${program[$edition]}"
  wait_for 30 viewable "$found" || fail "the game-over box was never shown"
  read -r box_w box_h <<<"$(xwininfo -id "$found" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
  xdotool key --window "$found" Return
  wait_for 30 eval 'grep -q "<- this game" "$work/game.out"' ||
    fail "no best scores after the box: $(cat "$work/game.out")"
}

run_play() {
  edition=$1
  local s=$2
  start_x 1900x1300
  start_openbox
  table "$edition"
  over "$edition" GDK_SCALE="$s"
  locate_client "$wid"
  wait_for 30 screen_shown "$s" || fail "no best scores' screen at scale $s"
  # This game's row, the sixth, is marked; the row of 600 above it is not.
  is $((95 * s)) $(($(row_y 5) * s)) 255 236 139 || fail "this game's row is not marked: $(pixel $((95 * s)) $(($(row_y 5) * s)))"
  is $((95 * s)) $(($(row_y 4) * s)) 240 240 240 || fail "the row of 600 is marked"
  # Under the panel, the field as it stood: the status line's labels at the bottom.
  is $((50 * s)) $((600 * s)) 1 0 66 || fail "the field is not under the screen"
  game_running || fail "the program ended after the box"

  # The recordings beside the table: one an entry but the 800's, which had none; the one of 100
  # gone, this game's kept, the others stay.
  local date mine
  date=$(awk '$1 == 550 { print $4 }' "$folder/scores-$edition")
  [ -n "$date" ] || fail "the score is not in the table: $(cat "$folder/scores-$edition")"
  mine=$folder/best-$edition-$(tr -d ':-' <<<"$date" | tr 'TZ' 'tz')-550-2-9
  wait_for 10 test -s "$mine" || fail "no recording of this game: $(ls -a "$folder")"
  [ "$(find "$folder" -maxdepth 1 -name "best-$edition-*" ! -name '*.damaged-*' | wc -l)" = 9 ] ||
    fail "not nine recordings: $(ls "$folder")"
  ! ls "$folder"/best-"$edition"-*-100-2-9 2>/dev/null || fail "the recording of 100 was not removed"
  for other in "$folder/best-$([ "$edition" = sound ] && echo silent || echo sound)-20261201t100000z-5-1-0" \
    "$folder/best-$edition-20261201t100000z-1-1-0.damaged-20261201T100000Z"; do
    [ -f "$other" ] || fail "$other was removed"
  done
  [ "$(tail -n 1 "$mine" | cut -c 1-8)" = "# final " ] || fail "this game's recording has no end"

  # W watches this game: the panel goes, the game replays to its end, the screen comes back. P,
  # pressed at once, holds the watch (its game ends at its first drift tick) until it is seen.
  xdotool key --window "$wid" w p
  wait_for 10 field_shown "$s" || fail "W did not start a watch"
  sleep 0.5
  field_shown "$s" || fail "the paused watch went on"
  xdotool key --window "$wid" p
  wait_for 10 screen_shown "$s" || fail "the watch of this game did not come back to the screen"

  # A click on the first row watches its game, ten seconds long; Escape comes back at once.
  real_recording "$(ls "$folder"/best-"$edition"-*-1000-2-9)" "$(head -n 1 "$mine")"
  point_at $((300 * s)) $(($(row_y 0) * s))
  local clicked=$SECONDS
  xdotool click 1
  wait_for 10 field_shown "$s" || fail "a click on the first row did not start a watch"
  xdotool key --window "$wid" Escape
  wait_for 5 screen_shown "$s" || fail "Escape did not stop the watch"
  ((SECONDS - clicked < 10)) || fail "the screen came back no sooner than the watch's end"
  game_running || fail "Escape in a watch ended the program"
  # The first row is the one chosen now.
  is $((90 * s)) $(($(row_y 0) * s - 12 * s)) 0 0 0 || fail "the first row is not outlined as chosen"

  # Down chooses the second row, the 900, whose recording is damaged: refused, with its message.
  xdotool key --window "$wid" Down Return
  wait_for 10 grep -q "cannot watch best-$edition-.*-900-2-9: line 1: " "$work/game.err" ||
    fail "no message for the damaged recording: $(cat "$work/game.err")"
  screen_shown "$s" || fail "the screen went after a refused watch"
  # Up twice: no row chosen, so Enter plays again: a new game that waits for its first press.
  xdotool key --window "$wid" Up Up Return
  wait_for 10 eval 'field_shown "$s" && is $((140 * s)) $((350 * s)) 240 240 240' ||
    fail "Enter did not start a new game that waits"
  game_running || fail "the program ended with the new game"
  "$x_close" "$wid"
  expect_exit_0 "closing the new game"
  echo "PASS: the screen of the $edition edition at scale $s"
}

run_quit() {
  local way
  for way in Escape q close; do
    rm -rf "$folder"
    table sound
    over sound
    locate_client "$wid"
    wait_for 30 screen_shown 1 || fail "no best scores' screen"
    if [ "$way" = close ]; then
      "$x_close" "$wid"
    else
      # The program may end, and its window go, while xdotool still talks to it: the status
      # tells.
      xdotool key --window "$wid" "$way" 2>/dev/null || true
    fi
    expect_exit_0 "$way on the best scores' screen"
  done
  echo "PASS: Escape, Q and the close button end the program"
}

# The largest area of the panels' and boxes' face colour in the last screenshot: its place and
# size go into fx, fy, fw and fh.
largest_face() {
  local area
  area=$(convert "$work/shot.png" -fill black +opaque '#F0F0F0' -fill white -opaque '#F0F0F0' \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" { print $4, $2 }' | sort -n -r | head -n 1)
  [[ $area =~ \ ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  fw=${BASH_REMATCH[1]}
  fh=${BASH_REMATCH[2]}
  fx=${BASH_REMATCH[3]}
  fy=${BASH_REMATCH[4]}
}

run_wayland() {
  table silent
  # The box's size under X, to know it by on Wayland.
  over silent
  xdotool key --window "$wid" q 2>/dev/null || true
  expect_exit_0 "Q on the best scores' screen under X"
  rm -rf "$folder"
  table silent
  keep_over silent
  start_weston 1200 900
  # The pointer enters weston's window once it shows, from outside it: a pointer that lay there as
  # the window came is not always seen where it is.
  xdotool mousemove 1250 1000
  wx=0 wy=0
  wait_for 30 eval 'shoot && ! is 600 100 0 0 0' || fail "weston shows nothing"
  xdotool mousemove 600 10
  game_args=(--continue)
  start_game Graviks "${wayland_env[@]}" ASAN_OPTIONS=detect_leaks=0
  game_args=()
  # The box, wherever weston puts it, is the largest area of its face's colour once the whole of
  # it shows; OK lies in the middle of its bottom row.
  wait_for 30 eval 'shoot && largest_face && [ "$fw x $fh" = "$box_w x $box_h" ]' ||
    fail "no game-over box of $box_w x $box_h on Wayland"
  xdotool mousemove $((fx + fw / 2)) $((fy + fh - 29)) click 1
  wait_for 30 eval 'grep -q "<- this game" "$work/game.out"' || fail "the box on Wayland did not close"
  # The panel is then the largest area of that colour: the field lies around it, and the
  # marked row inside it.
  panel_found() {
    largest_face || return 1
    wx=$((fx - 79))
    wy=$((fy - 104))
    is 95 "$(row_y 5)" 255 236 139
  }
  wait_for 30 eval 'shoot && panel_found' || fail "no best scores' screen on Wayland"
  game_running || fail "the program ended after the box on Wayland"
  # Ended by a signal: with SDL 2.26, a click on the title bar that libdecor draws, once a box of
  # the program's has come and gone, can crash in SDL's handler of libdecor's events.
  kill -TERM "$game_pid"
  expect_exit 143 "SIGTERM on the best scores' screen on Wayland"
  echo "PASS: the screen on Wayland"
}

case $case_name in
  play-sound) run_play sound 1 ;;
  play-silent) run_play silent 2 ;;
  quit)
    start_x
    start_openbox
    run_quit
    ;;
  wayland)
    start_x
    run_wayland
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
