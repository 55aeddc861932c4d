#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Closing never waits on the sound device. The sound edition fires a shot, so that its wave player
# opens a sound device that never answers, and is then closed; its window must go at once and the
# program must end with status 0 within a generous bound (it waits 0.4 s for the player). The time
# it took is printed.
#
#   pulse-close: a PulseAudio server that accepts the connection and never answers; the window is
#     closed.
#   fifo-close, fifo-sigterm: SDL's disk driver writing into a FIFO nobody reads; the window is
#     closed, or SIGTERM is sent.
#   fifo-stalled: the device stalls in play: the FIFO's reader takes the first sound and is then
#     stopped, so that SDL's audio thread waits in a write; the window is closed.
#
# Usage: sound_hang_test.sh CASE PROGRAM_DIR X_CLOSE
set -euo pipefail

case_name=$1
bin=$2
x_close=$3
# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

# Far more than the program needs; before, it waited 27 s for a silent server and for ever on the
# FIFO.
bound_ms=5000

# The ship waits left of the field, where no rock reaches it: the game never ends by itself.
echo "set ship left -600" >"$work/fixture"

server_pid=
stop_server() { if [ -n "$server_pid" ]; then kill -9 "$server_pid" 2>/dev/null || true; fi; }
trap 'stop_server; cleanup' EXIT

# A sound server that takes every connection and never says a word.
start_silent_server() {
  /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
' "$work/pulse" &
  server_pid=$!
  wait_for 30 test -S "$work/pulse" || fail "the silent sound server did not start"
}

# Starts the game with the extra environment and fires a shot; the player then sits in the sound
# system, opening the device.
start_stuck_game() {
  start_game Graviks-Sound GRAVIKS_TEST_FIXTURE="$work/fixture" "$@"
  show_window "${title[sound]}"
  point_at 600 300
  xdotool click 1
  wait_for 20 eval 'shoot && ! shot_parked 0' || fail "no shot was fired"
  sleep 0.5
}

# ends_in_time WHAT START: the window is gone and the program ended with 0 within the bound from
# START ($EPOCHREALTIME).
# ends_in_time WHAT START [STATUS]
ends_in_time() {
  local what=$1 start=$2
  wait_for 10 eval '! has_window "${title[sound]}"' || fail "$what: the window stayed"
  local gone=$EPOCHREALTIME
  expect_exit "${3:-0}" "$what"
  local ms=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
  local window_ms=$(((${gone/./} - ${start/./}) / 1000))
  echo "$what: the window went within $window_ms ms, the program ended after $ms ms"
  ((ms <= bound_ms)) || fail "$what: the program took $ms ms to end"
}

start_x
case "$case_name" in
  pulse-close)
    start_silent_server
    start_stuck_game SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/pulse"
    started=$EPOCHREALTIME
    "$x_close" "$wid"
    ends_in_time "closing with a silent sound server" "$started"
    ;;
  fifo-close | fifo-sigterm)
    mkfifo "$work/fifo"
    start_stuck_game SDL_DISKAUDIOFILE="$work/fifo"
    started=$EPOCHREALTIME
    if [ "$case_name" = fifo-close ]; then
      "$x_close" "$wid"
      ends_in_time "$case_name with a FIFO nobody reads" "$started"
    else
      # Ended as SIGTERM's own default action ends a program.
      kill -TERM "$game_pid"
      ends_in_time "$case_name with a FIFO nobody reads" "$started" $((128 + $(kill -l TERM)))
    fi
    ;;
  fifo-stalled)
    mkfifo "$work/fifo"
    cat "$work/fifo" >"$work/heard" &
    server_pid=$!
    start_stuck_game SDL_DISKAUDIOFILE="$work/fifo"
    wait_for 20 test -s "$work/heard" || fail "the reader heard nothing"
    kill -STOP "$server_pid"
    # The pipe's buffer holds about a third of a second of sound: then the audio thread waits.
    sleep 1
    started=$EPOCHREALTIME
    "$x_close" "$wid"
    ends_in_time "closing while the sound device stalls" "$started"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
