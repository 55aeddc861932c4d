#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two programs as a user meets them: their command line, and their window on an X server
# that this script starts itself, looked at with X tools and screenshots.
#
# Usage: programs_test.sh CASE PROGRAM_DIR X_CLOSE
#   CASE: cli | window-sound | window-silent | game-over-sound | game-over-silent
set -euo pipefail

case_name=$1
bin=$2
x_close=$3

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

# --- The command line ---------------------------------------------------------------------------

# expect STATUS STREAM TEXT... -- COMMAND...: the command exits with STATUS and STREAM (out or
# err) holds each TEXT.
expect() {
  local status=$1 stream=$2
  shift 2
  local texts=()
  while [ "$1" != "--" ]; do
    texts+=("$1")
    shift
  done
  shift
  local got=0
  timeout 60 "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  [ "$got" -eq "$status" ] || fail "$* exited with $got, not $status: $(cat "$work/err")"
  for text in "${texts[@]}"; do
    grep -qF -- "$text" "$work/$stream" || fail "$* printed no '$text' on std$stream"
  done
}

run_cli() {
  local sound=$bin/Graviks-Sound silent=$bin/Graviks
  expect 0 out "Graviks Version 1.06" "File version 1.06" "It's Graviks" \
    "Keep fire.wav and hit.wav" -- "$sound" --version
  expect 0 out "Graviks Version 1.0" "File version 1.00" "It's Graviks" -- "$silent" --version
  grep -qi "wav" "$work/out" && fail "the silent edition's version tells of wave files"
  expect 0 out "Usage: Graviks-Sound" -- "$sound" --help
  expect 0 out "Usage: Graviks " -- "$silent" --help
  local program
  for program in "$sound" "$silent"; do
    # Each refused with the usage, naming the first argument it cannot take.
    for args in "--bogus:--bogus" "game:game" "--version extra:--version" \
      "--help --version:--help" "--continue --continue:--continue" \
      "--fullscreen --continue --fullscreen:--fullscreen" "--continue --help:--help" \
      "--fullscreen --scores:--scores" "--continue --fullscreen extra:extra" \
      "--hall:--hall" "--hall a --hall b:--hall" "--hall a --watch f:--watch" \
      "--watch f --hall a:--hall" "--hall a --scores:--scores"; do
      # shellcheck disable=SC2086 # the arguments are meant to be split
      expect 2 err "Usage: $(basename "$program")" \
        "$(basename "$program"): unexpected argument '${args#*:}'" -- "$program" ${args%:*}
      [ -s "$work/out" ] && fail "$program ${args%:*} printed on stdout"
    done
    local name
    name=$(basename "$program")
    expect 1 err "$name: cannot start: the display: " -- \
      env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program"
    expect 1 err "$name: cannot start: the display: " -- \
      env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987 "$program"
  done
  check_scores_option "$sound" sound
  check_scores_option "$silent" silent
  # Options whose output cannot be written say so, with status 3.
  for args in --version --help --scores; do
    # shellcheck disable=SC2016 # the inner shell expands them
    expect 3 err "Graviks: cannot write to standard output" -- \
      sh -c 'exec "$0" "$1" >/dev/full' "$silent" "$args"
  done
}

# --scores prints the edition's table from the player's data folder, where the XDG base directories
# put it, and keeps a damaged table aside.
check_scores_option() {
  local program=$1 edition=$2 name
  name=$(basename "$program")
  local data=$work/scores-$edition
  expect 0 out "Best scores of $name:" "none yet" -- env XDG_DATA_HOME="$data" "$program" --scores
  [ -e "$data" ] && fail "--scores made a folder though there was nothing to keep"
  mkdir -p "$data/graviks" "$work/home/.local/share/graviks"
  printf '%s\n' "graviks-scores 1" "entries 2" "1200 3 14 2026-12-13T15:07:38Z" \
    "900 2 9 2026-12-13T16:00:00Z" >"$data/graviks/scores-$edition"
  cp "$data/graviks/scores-$edition" "$work/home/.local/share/graviks/"
  local table="  1.             1200        3         14  2026-12-13 15:07"
  expect 0 out "$table" -- env XDG_DATA_HOME="$data" "$program" --scores
  # Unset or relative: the home folder's.
  expect 0 out "$table" -- env -u XDG_DATA_HOME HOME="$work/home" "$program" --scores
  expect 0 out "$table" -- env XDG_DATA_HOME=data HOME="$work/home" "$program" --scores
  # A table of a later version is kept aside, the player told, and a fresh one shown.
  printf '%s\n' "graviks-scores 2" "whatever it holds" >"$data/graviks/scores-$edition"
  expect 0 err "$name: $data/graviks/scores-$edition cannot be used (line 1: written by a later version of the game (format 2)): kept aside as scores-$edition.damaged-" -- \
    env XDG_DATA_HOME="$data" "$program" --scores
  grep -qF "none yet" "$work/out" || fail "$name --scores showed no fresh table: $(cat "$work/out")"
  [ -e "$data/graviks/scores-$edition" ] && fail "the table of a later version was not kept aside"
  grep -qx "whatever it holds" "$data"/graviks/scores-"$edition".damaged-* ||
    fail "the table kept aside is not the one that was there"
}

# --- The window ---------------------------------------------------------------------------------

# Opens the program's window and checks what every window shows; sets wid, wx and wy.
open_window() {
  local title=$1
  start_x
  start_game "$2"
  find_window "$title"
  wid=$found
  locate_client "$wid"
  local info w h
  info=$(xwininfo -id "$wid")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  [ "$w x $h" = "916 x 615" ] || fail "the client area is $w x $h pixels, not 916 x 615"
  [ "$wx,$wy" = "182,204" ] || fail "the window is at $wx,$wy, not centred at 182,204"

  # The first frame: the bottom strip in the window's background colour, between the labels.
  wait_for 30 eval 'shoot && is 50 600 1 0 66' || fail "the bottom strip is $(pixel 50 600)"
  local checks=(
    "350 600 1 0 66 bottom strip between the shots and Score:"
    "910 612 1 0 66 bottom strip right of the labels"
    "140 600 240 240 240 the rocks label's background"
    "260 596 255 0 0 the first shot"
    "316 596 255 0 0 the last shot"
    "472 272 128 128 255 the top of the ship"
  )
  local c
  for c in "${checks[@]}"; do
    read -r x y r g b what <<<"$c"
    is "$x" "$y" "$r" "$g" "$b" || fail "$what: pixel ($x, $y) is $(pixel "$x" "$y"), not ($r, $g, $b)"
  done
  # The first rock drifts from the top-left corner; for seconds it stays within this square.
  local share
  share=$(bright_share 0 0 300 300)
  awk -v s="$share" 'BEGIN { exit !(s > 0.05) }' || fail "no rock in the top-left corner ($share)"
}

# The pointer over the window aims the line: 50 pixels from the ship's centre towards it. No rock
# comes near that point for ten seconds.
check_aim() {
  xdotool mousemove $((wx + 600)) $((wy + 288))
  wait_for 20 eval 'shoot && is 515 288 128 128 255 && ! is 440 288 128 128 255' ||
    fail "the aim line does not point at the pointer"
}

# A press of the edition's fire button sends the first shot off along the aim line.
check_fire() {
  xdotool click "$1"
  wait_for 20 eval 'shoot && ! is 260 596 255 0 0' || fail "button $1 fired no shot"
}

run_window() {
  local edition=$1
  open_window "${title[$edition]}" "${program[$edition]}"
  check_aim
  check_fire "${fire_button[$edition]}"
  if [ "$edition" = sound ]; then
    wait_for 20 test -s "$work/audio.raw" || fail "firing played no sound"
  fi
  # Closing the window the way a window manager's close button does ends the program.
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  if [ "$edition" = silent ] && [ -e "$work/audio.raw" ]; then
    fail "the silent edition opened a sound device"
  fi
}

# A rock reaches the ship after about twelve seconds of drift: the game-over box, titled with the
# program's name, then the best scores, where Escape ends the program; a test game ends with its
# box.
run_game_over() {
  local edition=$1
  start_x
  start_game "${program[$edition]}"
  find_window "${title[$edition]}"
  close_box "${program[$edition]}"
  escape_scores "${title[$edition]}"
  expect_exit_0 "Escape on the best scores after the game-over box"
  # The game's score went into the table, which the program printed after the box.
  local kept=$XDG_DATA_HOME/graviks/scores-$edition
  grep -qF "Best scores of ${program[$edition]}:" "$work/game.out" ||
    fail "the ended game printed no best scores"
  grep -q "^  1\. .*  <- this game$" "$work/game.out" || fail "the game's entry is not marked"
  [ "$(sed -n 2p "$kept")" = "entries 1" ] || fail "the table kept is not one entry: $(cat "$kept")"
  # A second game played the same scores the same, 0: it comes second.
  start_game "${program[$edition]}"
  close_box "${program[$edition]}"
  escape_scores "${title[$edition]}"
  expect_exit_0 "Escape on the best scores after the second game-over box"
  grep -q "^  2\.  *0  *1  *0  .*  <- this game$" "$work/game.out" ||
    fail "the second game's entry is not second: $(cat "$work/game.out")"
  [ "$(sed -n 2p "$kept")" = "entries 2" ] || fail "the table kept is not two entries: $(cat "$kept")"
  # A game that ran a test fixture is a test: it says so, and its score goes into no table.
  cp "$kept" "$work/scores-before"
  game_over_fixture "$work/game-over.fixture"
  start_game "${program[$edition]}" GRAVIKS_TEST_FIXTURE="$work/game-over.fixture"
  close_box "${program[$edition]}"
  expect_exit_0 "closing a test game's game-over box"
  cmp -s "$kept" "$work/scores-before" || fail "a test game changed the best scores: $(cat "$kept")"
  grep -qF "Best scores" "$work/game.out" && fail "a test game showed a table: $(cat "$work/game.out")"
  grep -qF "${program[$edition]}: test fixture $work/game-over.fixture in force: a test game" \
    "$work/game.err" || fail "a test game did not say so: $(cat "$work/game.err")"
  # A folder that cannot be written costs the entry, with a message, and nothing else.
  : >"$work/not-a-folder"
  start_game "${program[$edition]}" XDG_DATA_HOME="$work/not-a-folder"
  close_box "${program[$edition]}"
  escape_scores "${title[$edition]}"
  expect_exit_0 "Escape on the best scores with nowhere to keep the score"
  grep -qF "${program[$edition]}: cannot make the folder $work/not-a-folder/graviks: " \
    "$work/game.err" || fail "no message on the score that could not be kept"
  grep -q "^  1\. .*  <- this game$" "$work/game.out" ||
    fail "the game's place among the best was not shown: $(cat "$work/game.out")"
}

case "$case_name" in
  cli) run_cli ;;
  window-sound | window-silent) run_window "${case_name#window-}" ;;
  game-over-sound | game-over-silent) run_game_over "${case_name#game-over-}" ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
