#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How the programs live on the desktop while a message box is open, and how they end: every way
# out (the box closed by any of its keys or its button, the window closed, a signal) and every
# failure to start or to show a box, seen from outside with real windows, real X input and real
# signals.
#
# Usage: ending_test.sh CASE PROGRAM_DIR X_CLOSE SANITIZED
#   CASE: box-bare | box-openbox | box-keys | signals | ignored-signals | blocked-start |
#         lost-display | start-failures | unshown-box
#   SANITIZED: 1 in a sanitizer build, whose shadow memory no small memory limit can hold and
#              whose checks need file descriptors of their own
set -euo pipefail

case_name=$1
bin=$2
x_close=$3
sanitized=$4

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

game_over_text="You got to Level 1, Destroying 0 rock. Creating a score of 0!"

# Starts the EDITION's program with the game-over fixture and waits until its box, titled with
# the program's name, shows; sets wid (the game window), box, wx and wy.
open_box() {
  local edition=$1
  game_over_fixture "$work/fixture"
  start_game "${program[$edition]}" GRAVIKS_TEST_FIXTURE="$work/fixture"
  find_window "${title[$edition]}"
  wid=$found
  find_window "${program[$edition]}"
  box=$found
  wait_for 30 viewable "$box" || fail "the box was never shown"
  locate_client "$wid"
}

# The field as the game draws it, outside the box: the bottom strip, a label's face, a parked shot.
field_drawn() { is 50 600 1 0 66 && is 140 600 240 240 240 && is 260 596 255 0 0; }

# The box lies over the middle of the game window, give or take a few pixels.
check_centred() {
  local gx gy gw gh bx by bw bh info
  info=$(xwininfo -id "$wid")
  read -r gx gy gw gh <<<"$(awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' <<<"$info")"
  info=$(xwininfo -id "$box")
  read -r bx by bw bh <<<"$(awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' <<<"$info")"
  local dx=$(((bx + bw / 2) - (gx + gw / 2))) dy=$(((by + bh / 2) - (gy + gh / 2)))
  ((dx * dx + dy * dy <= 30 * 30)) ||
    fail "the box's centre is ($dx, $dy) pixels off the game window's centre"
}

# The box is a dialog of the game window, as the window manager reads it: typed as a dialog (no
# minimise or maximise button), transient for the game window and modal.
check_dialog() {
  local props
  props=$(xprop -id "$box" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR _NET_WM_STATE)
  grep -qx '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' <<<"$props" &&
    grep -qx "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$wid")" <<<"$props" &&
    grep -q '^_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_MODAL' <<<"$props" ||
    fail "the box is not a modal dialog of the game window: $props"
}

# While the box is open the game window is alive: it shows the field again after losing its
# pixels, takes no mouse input, and closing it ends the program at once with status 0.
box_keeps_window_alive() {
  local edition=$1
  open_box "$edition"
  check_centred
  check_dialog
  wait_for 20 eval 'shoot && field_drawn' || fail "no field behind the box"
  # Unmapped and mapped again, the window has lost its pixels (Xvfb keeps none): they come back.
  xdotool windowunmap --sync "$wid"
  xdotool windowmap --sync "$wid"
  wait_for 20 eval 'shoot && field_drawn' ||
    fail "the field was not drawn again while the box was open: pixel (50, 600) is $(pixel 50 600)"
  # The fire button over the field fires nothing.
  point_at 100 40
  xdotool click "${fire_button[$edition]}"
  sleep 0.5
  shoot
  shot_parked 0 || fail "a click on the game window fired while the box was open"
  has_window "${program[$edition]}" || fail "the box went away"
  "$x_close" "$wid"
  expect_exit_0 "closing the game window while the box was open"
}

run_box() {
  start_x
  [ "$1" = openbox ] && start_openbox
  box_keeps_window_alive sound
  box_keeps_window_alive silent
  if [ "$1" = openbox ]; then
    # Minimised and restored while the box is open, the field shows again.
    open_box silent
    xdotool windowminimize --sync "$wid"
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowmap --sync "$wid"
    wait_for 20 eval 'shoot && field_drawn' || fail "the field stayed black after a restore"
    close_box "${program[silent]}"
    expect_exit_0 "closing the box after a restore"
  fi
}

# Each key of the box closes it, and so does a click on OK; the program then ends with 0.
run_box_keys() {
  start_x
  local key
  for key in Return KP_Enter Escape space; do
    open_box silent
    xdotool key --window "$box" "$key"
    expect_exit_0 "the key $key on the box"
  done
  # A press of another key does nothing.
  open_box silent
  xdotool key --window "$box" a
  sleep 0.5
  game_running || fail "the key a closed the box"
  # The OK button lies in the middle of the box's bottom row: a click there closes it.
  local info bw bh
  info=$(xwininfo -id "$box")
  bw=$(awk '/Width:/ {print $2}' <<<"$info")
  bh=$(awk '/Height:/ {print $2}' <<<"$info")
  xdotool mousemove --window "$box" $((bw / 2)) $((bh - 29)) click 1
  expect_exit_0 "a click on OK"
}

# ends_by SIGNAL STATUS WHAT: sends the signal to the game, which must end within a few seconds
# (it takes well under half a second) with the status given.
ends_by() {
  kill -"$1" "$game_pid"
  wait_for 5 eval '! game_running' || fail "$3: still running 5 s after SIG$1"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" -eq "$2" ] || fail "$3: SIG$1 ended it with status $status, not $2"
}

# SIGTERM, SIGINT and SIGHUP end the program in play and with a box open alike, as the signal's
# own default action would (status 128 + the signal's number).
run_signals() {
  start_x
  local signal number
  for signal in TERM INT HUP; do
    number=$(kill -l "$signal")
    start_game "${program[sound]}"
    find_window "${title[sound]}"
    ends_by "$signal" $((128 + number)) "in play"
    open_box silent
    ends_by "$signal" $((128 + number)) "with the box open"
  done
}

# A signal that the program was started with ignored stays ignored (nohup ignores SIGHUP, a
# launcher may ignore SIGINT); one left to its default still ends it.
run_ignored_signals() {
  start_x
  local edition
  for edition in sound silent; do
    (cd "$work" && exec nohup env --ignore-signal=INT SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
      SDL_DISKAUDIOFILE=/dev/null "$bin/${program[$edition]}") >"$work/game.out" \
      2>"$work/game.err" &
    game_pid=$!
    find_window "${title[$edition]}"
    kill -HUP "$game_pid"
    kill -INT "$game_pid"
    sleep 1
    game_running || fail "$edition edition: an ignored SIGHUP or SIGINT ended it"
    ends_by TERM 143 "the $edition edition started under nohup"
  done
}

# Start-up can wait long before the window shows: on a FIFO nobody opens as the recording, the
# fixture or the timing log, or on an X server that does not answer; so can play, on a stopped X
# server. SIGTERM ends it all the same.
run_blocked_start() {
  start_x
  mkfifo "$work/fifo"
  local variable
  for variable in GRAVIKS_RECORD GRAVIKS_TEST_FIXTURE GRAVIKS_TIMING_LOG; do
    start_game Graviks-Sound "$variable=$work/fifo"
    sleep 1
    game_running || fail "$variable as a FIFO: the program did not wait for it"
    ends_by TERM 143 "waiting for $variable"
  done
  kill -STOP "$xvfb_pid"
  start_game Graviks
  sleep 1
  ends_by TERM 143 "waiting for a stopped X server"
  kill -CONT "$xvfb_pid"
  # In play, the loop stuck in a display that stopped answering: the program ends a few seconds
  # after the signal.
  start_game Graviks
  find_window Form1
  kill -STOP "$xvfb_pid"
  sleep 0.5
  ends_by TERM 143 "in play with a stopped X server"
  kill -CONT "$xvfb_pid"
}

# The display goes away in play, its X server or its Wayland compositor killed: either way the
# program ends with status 1 and a message of its own, and its recording gets its final state.
run_lost_display() {
  start_x
  local edition
  for edition in sound silent; do
    start_game "${program[$edition]}" GRAVIKS_RECORD="$work/x.rec"
    find_window "${title[$edition]}"
    lost_display "$edition edition, X server killed" "$work/x.rec" "$xvfb_pid"
    xvfb_pid=
    start_x
  done
  for edition in sound silent; do
    start_weston 1200 900
    start_game "${program[$edition]}" GRAVIKS_RECORD="$work/wayland.rec" "${wayland_env[@]}" \
      ASAN_OPTIONS=detect_leaks=0
    lost_display "$edition edition, Wayland compositor killed" "$work/wayland.rec" "$weston_pid"
    weston_pid=
    rm -r "$work/runtime"
  done
}

# lost_display WHAT RECORDING PID: once the game plays (its recording holds a tick), the display
# server PID is killed; the game must end as a lost display ends it.
lost_display() {
  wait_for 30 grep -qs '^tick ' "$2" || fail "$1: the game never played"
  kill -KILL "$3"
  expect_exit 1 "$1"
  grep -qx "Graviks[-A-Za-z]*: the display went away (its X server or Wayland compositor ended)" \
    "$work/game.err" || fail "$1: not our message: $(cat "$work/game.err")"
  grep -q '^# final ' "$2" || fail "$1: the recording has no final state: $(tail -n 2 "$2")"
  rm "$2"
}

# Without a display the program ends with status 1 and one line of its own: over ssh, or as root,
# XDG_RUNTIME_DIR is unset too, and libwayland's own line came first.
no_display_says_one_line() {
  local program row env_words expected status
  for program in Graviks-Sound Graviks; do
    # The environment (what env is given), then the line expected after "PROGRAM: cannot start: ".
    for row in \
      "-u DISPLAY -u XDG_RUNTIME_DIR|the display: no display (DISPLAY is not set)" \
      "-u DISPLAY XDG_RUNTIME_DIR=$work/none|the display: no display (DISPLAY is not set)" \
      "-u XDG_RUNTIME_DIR DISPLAY=:987|the display: no display (cannot reach the X server of DISPLAY=:987)" \
      "-u DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=wayland|the display: wayland not available (error: XDG_RUNTIME_DIR is invalid or not set in the environment)"; do
      env_words=${row%%|*}
      expected="$program: cannot start: ${row#*|}"
      status=0
      # Standard error is the test here: a sanitizer build's leak report would be more lines
      # (platform.cli runs these starts with the leak check on).
      # shellcheck disable=SC2086 # the environment's words are meant to be split
      (cd "$work" && exec timeout 10 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $env_words \
        ASAN_OPTIONS=detect_leaks=0 "$bin/$program") >"$work/game.out" 2>"$work/game.err" ||
        status=$?
      [ "$status" -eq 1 ] || fail "$program with $env_words: status $status: $(cat "$work/game.err")"
      [ "$(cat "$work/game.err")" = "$expected" ] ||
        fail "$program with $env_words: not the one line '$expected': $(cat "$work/game.err")"
    done
  done
}

# Under any memory limit the program either plays or ends with status 1 and one line naming what
# failed: never an abort.
run_start_failures() {
  no_display_says_one_line
  if [ "$sanitized" = 1 ]; then
    echo "SKIP: memory limits and sanitizer shadow memory do not mix"
    return
  fi
  start_x
  local program kib status failures=0
  for program in Graviks-Sound Graviks; do
    for kib in 40000 50000 60000 80000; do
      status=0
      (ulimit -v "$kib" && cd "$work" && exec timeout 3 env SDL_VIDEODRIVER=x11 \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$bin/$program") \
        >"$work/game.out" 2>"$work/game.err" || status=$?
      case $status in
        1)
          failures=$((failures + 1))
          [ "$(wc -l <"$work/game.err")" -eq 1 ] && grep -q "^$program: cannot start: " "$work/game.err" ||
            fail "$program under $kib KiB: not one clear line: $(cat "$work/game.err")"
          ;;
        124) ;; # played until timeout stopped it
        # The dynamic loader's own refusal, before the program runs at all.
        127) grep -q "error while loading shared libraries" "$work/game.err" ||
          fail "$program under $kib KiB: status 127: $(cat "$work/game.err")" ;;
        *) fail "$program under $kib KiB ended with status $status: $(cat "$work/game.err")" ;;
      esac
    done
  done
  ((failures > 0)) || fail "no memory limit made the start fail: the test tests nothing"
}

# With no file descriptor left the box cannot open: then its text goes to standard error and the
# game goes on as if it had been closed, so the player still learns the score.
run_unshown_box() {
  if [ "$sanitized" = 1 ]; then
    # UndefinedBehaviorSanitizer reads an object's type through a pipe of its own, which it
    # cannot open here either, and then takes a virtual call for a fault.
    echo "SKIP: the sanitizers need file descriptors of their own"
    return
  fi
  start_x
  # One rock, held still to the right of the ship: flying into it ends the game.
  printf '%s\n' "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" "set drift 0 0 0" \
    >"$work/fixture"
  start_game Graviks GRAVIKS_TEST_FIXTURE="$work/fixture"
  find_window Form1
  wid=$found
  locate_client "$wid"
  wait_for 30 eval 'shoot && is 50 600 1 0 66' || fail "the first frame never showed"
  # The lowest descriptor number not in use becomes the limit: nothing new can open.
  local free=0
  while [ -e "/proc/$game_pid/fd/$free" ]; do free=$((free + 1)); done
  prlimit --pid "$game_pid" --nofile="$free:" || fail "cannot lower the program's limit"
  point_at 686 280
  xdotool click 1
  expect_exit_0 "the game over without a box"
  grep -qF "Graviks: $game_over_text" "$work/game.err" ||
    fail "the game-over text is not on stderr: $(cat "$work/game.err")"
}

case "$case_name" in
  box-bare) run_box bare ;;
  box-openbox) run_box openbox ;;
  box-keys) run_box_keys ;;
  signals) run_signals ;;
  ignored-signals) run_ignored_signals ;;
  blocked-start) run_blocked_start ;;
  lost-display) run_lost_display ;;
  start-failures) run_start_failures ;;
  unshown-box) run_unshown_box ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
