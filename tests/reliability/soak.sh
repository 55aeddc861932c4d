#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak test, run by hand (it is no part of the test suite): the sound edition plays for MINUTES
# (default 10) in a window on an X server of its own, under synthetic input: the pointer moves
# about the window, the left button fires several times a second, and every couple of seconds the
# right button flies the ship along the bottom strip. The ship starts there, below the rocks'
# field, so that no rock can end the game.
#
# It holds when the program's resident memory never grows past its size after the first ten
# seconds of play (window shown, sounds loaded) by more than 5 MB, and no tick of any timer waited
# more than 50 ms for the event thread (from the program's timing log). Closing the window at the
# end must end the program with status 0.
#
# Usage: tests/reliability/soak.sh [BUILD_DIR [MINUTES]]   (BUILD_DIR defaults to build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build}" && pwd)
minutes=${2:-10}
# shellcheck source=../lib/xgame.sh
source "$here/../lib/xgame.sh"
x_close=$bin/x-close
if [ ! -x "$bin/Graviks-Sound" ] || [ ! -x "$x_close" ]; then
  fail "build the programs first: $bin"
fi

# Below the field's bottom edge, 1000 twips above the window's: no rock ever comes down here.
echo "set ship top 8700" >"$work/soak.fixture"

start_x
start_game Graviks-Sound GRAVIKS_TEST_FIXTURE="$work/soak.fixture" \
  GRAVIKS_TIMING_LOG="$work/timing.log"
show_window "${title[sound]}"

resident_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$game_pid/status"; }

# One step of play: a move, perhaps a shot, perhaps a flight along the strip below the labels.
play_step() {
  point_at $((RANDOM % 916)) $((RANDOM % 600))
  ((RANDOM % 3 == 0)) && xdotool click 1
  if ((RANDOM % 40 == 0)); then
    point_at $((RANDOM % 916)) 610
    xdotool click 3
  fi
  sleep 0.05
}

start=$SECONDS
while ((SECONDS - start < 10)); do play_step; done
base_kb=$(resident_kb)
most_kb=$base_kb
next_sample=$SECONDS
while ((SECONDS - start < minutes * 60)); do
  play_step
  game_running || fail "the program ended during play"
  if ((SECONDS >= next_sample)); then
    now_kb=$(resident_kb)
    ((now_kb > most_kb)) && most_kb=$now_kb
    next_sample=$((SECONDS + 5))
  fi
done
"$x_close" "$wid"
expect_exit_0 "closing the window after the soak"

read -r ticks worst_ms worst_timer < <(awk '
  $1 == "T" { n++; w = $4 - $3; if (w > worst) { worst = w; timer = $2 } }
  END { printf "%d %.1f %s\n", n, worst / 1e6, timer }' "$work/timing.log")
timers=(rocks shots ship)
growth_kb=$((most_kb - base_kb))
echo "soak: $minutes min; resident memory after 10 s ${base_kb} kB, at most ${most_kb} kB" \
  "(+${growth_kb} kB); $ticks ticks, longest wait ${worst_ms} ms (${timers[worst_timer]} timer)"
((growth_kb <= 5 * 1024)) || fail "resident memory grew by ${growth_kb} kB"
awk -v w="$worst_ms" 'BEGIN { exit !(w <= 50) }' || fail "a tick waited ${worst_ms} ms"
echo "PASS: soak"
