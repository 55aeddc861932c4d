#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the game costs a desktop, both editions side by side, set against fixed reference figures:
# those of the cheapest small arcade game a Debian user would install instead, measured on these
# machines (Xvfb 1280x1024x24 with openbox, the same synthetic play, medians of five alternating
# rounds) when the targets were set. The reference game itself is not run here.
#
# Usage: side_by_side.sh [RUNS] [BUILD_DIR...]   (default 5 rounds, build-perf)
#   Several build folders (say, before and after a change) are measured in alternating rounds too,
#   each giving a column per edition.
#
# One round runs each program once, alternately, on an X server and openbox of its own:
#   first_ms   from starting the program to the end of its first present (its timing log)
#   cpu        processor time (user + sys, all threads) while playing level 1, % of one core
#   xcpu       the X server's processor time meanwhile
#   idle       processor time with no input, the game going on
#   minimised  processor time while the window is minimised
#   rss        peak resident memory (VmHWM) at the end, MiB
#   rocksN     processor time while playing among N small visible rocks (sound edition only)
# and prints each round's figures, then a table of medians with their ratio to the reference.
# Exits with status 1 when a figure misses its target.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift || true
dirs=("$@")
((${#dirs[@]} > 0)) || dirs=(build-perf)

play_seconds=${BENCH_PLAY_SECONDS:-20}
quiet_seconds=${BENCH_QUIET_SECONDS:-10}
rocks_seconds=${BENCH_ROCKS_SECONDS:-10}
rock_counts=(50 200 800)

work=$(mktemp -d)
xvfb_pid=
wm_pid=
game_pid=
input_pid=
cleanup() {
  local p
  for p in "$input_pid" "$game_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$p" ] && kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=xplay.sh
source bench/xplay.sh

declare -A fly=([Graviks-Sound]=3 [Graviks]=1)
declare -A fire=([Graviks-Sound]=1 [Graviks]=3)

# Figures of the reference game, measured with the same play.
declare -A reference=([cpu]=2.9 [xcpu]=1.5 [first_ms]=54 [rss]=17.8)
# The targets: an awk condition on v, the median.
declare -A target=([cpu]='v <= 2.9 / 4' [xcpu]='v <= 1.5 / 2' [first_ms]='v <= 54'
  [rss]='v <= 17.8' [idle]='v <= 0.5' [minimised]='v <= 0.3' [rocks200]='v <= 2')

# Processor time of process $1 over $2 seconds, % of one core.
cpu_over() {
  local a b
  a=$(cpu_ns "$1")
  sleep "$2"
  b=$(cpu_ns "$1")
  awk -v t=$((b - a)) -v s="$2" 'BEGIN { printf "%.2f", 100 * t / 1e9 / s }'
}

start_desktop() {
  start_x
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  local end=$((SECONDS + 30))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    ((SECONDS < end)) || {
      echo "openbox did not start" >&2
      exit 1
    }
    sleep 0.05
  done
}

stop_desktop() {
  if [ -n "$game_pid" ]; then
    kill -TERM "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  game_pid= wm_pid= xvfb_pid=
}

# start_program PATH FIXTURE: starts it and waits for its window; sets game_pid, wid, wx, wy and
# started (wall-clock ns just before the start).
start_program() {
  local program=$1
  rm -f "$work/timing.log"
  started=$(wall_ns)
  (cd "$(dirname "$program")" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    GRAVIKS_TIMING_LOG="$work/timing.log" GRAVIKS_TEST_FIXTURE="$2" "$program") \
    >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  wid=$(wait_window "${title[$(basename "$program")]}") || {
    echo "no window of $program: $(cat "$work/game.err")" >&2
    exit 1
  }
  sleep 0.5
  locate "$wid"
}

# play_for SECONDS PROGRAM: synthetic play in the background for that long.
play_for() {
  local name=$2 script
  script=$(play_seconds=$1 play_script "$wx" "$wy" "${fly[$name]}" "${fire[$name]}")
  # shellcheck disable=SC2086 # the play script is a list of words
  xdotool $script &
  input_pid=$!
}

stop_play() {
  kill "$input_pid" 2>/dev/null || true
  wait "$input_pid" 2>/dev/null || true
  input_pid=
}

# One program, one round: prints NAME=VALUE words.
measure() {
  local program=$1 name
  name=$(basename "$program")
  band_fixture "$work/fixture"
  start_desktop
  start_program "$program" "$work/fixture"
  play_for "$play_seconds" "$name"
  local x0 cpu x1
  x0=$(cpu_ns "$xvfb_pid")
  cpu=$(cpu_over "$game_pid" "$play_seconds")
  x1=$(cpu_ns "$xvfb_pid")
  stop_play
  sleep 1
  local idle minimised rss first
  idle=$(cpu_over "$game_pid" "$quiet_seconds")
  xdotool windowminimize --sync "$wid"
  sleep 1
  minimised=$(cpu_over "$game_pid" "$quiet_seconds")
  rss=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status")
  stop_desktop
  first=$(awk -v started="$started" '$1 == "clock" { s = $2; w = $3 }
    $1 == "P" { printf "%.1f", ($3 - s + w - started) / 1e6; exit }' "$work/timing.log")
  printf 'cpu=%s xcpu=%s first_ms=%s rss=%s idle=%s minimised=%s' "$cpu" \
    "$(awk -v t=$((x1 - x0)) -v s="$play_seconds" 'BEGIN { printf "%.2f", 100 * t / 1e9 / s }')" \
    "$first" "$rss" "$idle" "$minimised"
  if [ "$name" = Graviks-Sound ]; then
    local n
    for n in "${rock_counts[@]}"; do
      band_fixture "$work/fixture" "$n"
      start_desktop
      start_program "$program" "$work/fixture"
      play_for "$rocks_seconds" "$name"
      printf ' rocks%s=%s' "$n" "$(cpu_over "$game_pid" "$rocks_seconds")"
      stop_play
      stop_desktop
    done
  fi
  echo
}

edition_columns
alternate "$runs" round "$work/rounds"

# The median of figure $2 in column $1.
median() {
  awk -v c="$1" '$1 == c' "$work/rounds" | tr ' ' '\n' | awk -F= -v n="$2" '$1 == n { print $2 }' |
    sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'
}

failed=0
printf '%-34s %10s' figure reference
for c in "${!columns[@]}"; do printf ' %22s' "$(basename "$(dirname "${columns[$c]}")")/$(basename "${columns[$c]}")"; done
echo
for figure in cpu xcpu first_ms rss idle minimised rocks50 rocks200 rocks800; do
  ref=${reference[$figure]:--}
  printf '%-34s %10s' "$figure" "$ref"
  for c in "${!columns[@]}"; do
    v=$(median "$c" "$figure")
    cell=$v
    if [ "$v" != - ] && [ "$ref" != - ]; then
      cell="$v ($(awk -v v="$v" -v r="$ref" 'BEGIN { printf "x%.2f", v / r }'))"
    fi
    if [ "$v" != - ] && [ -n "${target[$figure]:-}" ]; then
      if awk -v v="$v" "BEGIN { exit !(${target[$figure]}) }"; then cell="$cell ok"; else
        cell="$cell MISS"
        failed=$((failed + 1))
      fi
    fi
    printf ' %22s' "$cell"
  done
  echo
done
echo "targets: cpu <= 1/4 and xcpu <= 1/2 of the reference, first_ms and rss <= the reference,"
echo "idle <= 0.5 %, minimised <= 0.3 %, rocks200 <= 2 % of a core"
exit $((failed > 0))
