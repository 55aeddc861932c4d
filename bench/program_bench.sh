#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole program as a player meets it: the sound edition in a real window on an X server that
# this script starts (software rendering), played for 30 s with synthetic mouse input.
#
# Usage: program_bench.sh BUILD_DIR [RUNS]
#   BENCH_KEEP_LOGS=DIR keeps each run's timing log in DIR.
#
# Each run measures, from /proc and the program's timing log (GRAVIKS_TIMING_LOG):
#   cpu_pct     processor time (user + sys, all threads) over 30 s of play, % of one core
#   xvfb_pct    the X server's processor time over the same 30 s (for information)
#   rss_mib     peak resident memory (VmHWM)
#   first_ms    time from starting the program to the end of its first present
#   fps         frames presented per second during play
#   per timer (rocks, shots, ship), over 10 s of play: mean period, median and 99th-percentile
#   lateness of the handler's start behind the tick's deadline, and ticks missed
#   stall_ms    how long the program was stopped (SIGSTOP) after the play
#   burst       the most ticks of one timer that ran within half an interval after the stall
# and prints one line per run, then the medians as "median NAME VALUE" lines.
#
# The fixture (band.fixture) keeps the level-1 rocks drifting sideways in a band at the top of
# the field while the ship flies back and forth below them firing sideways, so nothing ends the
# game.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

build=$(cd "$1" && pwd)
runs=${2:-3}
program=$build/Graviks-Sound
[ -x "$program" ] || {
  echo "no $program: build first" >&2
  exit 1
}

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

play_seconds=30
timer_seconds=10
hz=$(getconf CLK_TCK)

# shellcheck source=xplay.sh
source "$(dirname "$0")/xplay.sh"

# Reads the timing log $1 with the wall-clock times (ns) of the start $2 and of the play $3, and
# prints the run's figures as NAME=VALUE words.
analyse() {
  local log=$1 started=$2 play=$3
  awk -v started="$started" -v play="$play" -v span="$timer_seconds" \
    -v playspan="$play_seconds" -v work="$work" '
    $1 == "clock" { steady0 = $2; wall0 = $3; next }
    function wall(t) { return t - steady0 + wall0 }
    $1 == "P" {
      if (!first) first = wall($3)
      w = wall($2)
      if (w >= play && w < play + playspan * 1e9) frames++
      next
    }
    $1 == "T" {
      id = $2; deadline = wall($3); start = wall($4)
      if (deadline >= play && deadline < play + span * 1e9) {
        n[id]++
        if (n[id] == 1) firstStart[id] = start
        lastStart[id] = start
        print (start - deadline) / 1e6 > (work "/late" id)
        if (lastDeadline[id]) missed[id] += int((deadline - lastDeadline[id]) / interval(id) + 0.5) - 1
        lastDeadline[id] = deadline
      }
      # The stall is the longest pause between two ticks of a timer; count the ticks that run
      # within half an interval after it ends: one, unless missed ticks are replayed.
      if (lastAny[id] && start - lastAny[id] > gap[id]) {
        gap[id] = start - lastAny[id]; resume[id] = start; burst[id] = 0
      }
      if (resume[id] && start - resume[id] < interval(id) / 2) burst[id]++
      lastAny[id] = start
    }
    function interval(i) { return i == 0 ? 100e6 : i == 1 ? 15e6 : 10e6 }
    END {
      most = 0
      for (i = 0; i < 3; i++) if (burst[i] > most) most = burst[i]
      printf "first_ms=%.1f fps=%.1f stall_ms=%.0f burst=%d", (first - started) / 1e6,
        frames / playspan, gap[0] / 1e6, most
      split("rocks shots ship", name, " ")
      for (i = 0; i < 3; i++) {
        period = n[i] > 1 ? (lastStart[i] - firstStart[i]) / (n[i] - 1) / 1e6 : 0
        printf " %s_period_ms=%.3f %s_missed=%d", name[i + 1], period, name[i + 1], missed[i] + 0
      }
    }' "$log"
  local i name
  for i in 0 1 2; do
    name=$(cut -d' ' -f$((i + 1)) <<<"rocks shots ship")
    sort -n "$work/late$i" | awk -v name="$name" '
      { v[NR] = $1 }
      END {
        printf " %s_late_p50_ms=%.3f %s_late_p99_ms=%.3f", name, v[int((NR + 1) / 2)], name,
          v[int(NR * 0.99 + 0.999)]
      }'
    rm -f "$work/late$i"
  done
  echo
}

one_run() {
  local log=$work/timing.log
  rm -f "$log" "$work/display"
  start_x
  local started
  started=$(wall_ns)
  (cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy GRAVIKS_TIMING_LOG="$log" \
    GRAVIKS_TEST_FIXTURE="$here/band.fixture" "$program") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  local wid
  wid=$(wait_window Zorvex) || {
    echo "no game window" >&2
    cat "$work/game.err" >&2
    exit 1
  }
  locate "$wid"
  local script
  script=$(play_script "$wx" "$wy")
  sleep 0.5

  # shellcheck disable=SC2086 # the play script is a list of words
  xdotool $script &
  local input_pid=$! play cpu0 xcpu0
  play=$(wall_ns)
  cpu0=$(cpu_ticks "$game_pid")
  xcpu0=$(cpu_ticks "$xvfb_pid")
  sleep "$play_seconds"
  local cpu1 xcpu1
  cpu1=$(cpu_ticks "$game_pid")
  xcpu1=$(cpu_ticks "$xvfb_pid")
  kill "$input_pid" 2>/dev/null || true
  wait "$input_pid" 2>/dev/null || true

  # A stall such as a modal box or a suspended machine: no burst of old ticks afterwards.
  kill -STOP "$game_pid"
  sleep 1
  kill -CONT "$game_pid"
  sleep 1

  local rss
  rss=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status")
  grep -q '"event"' "$work/game.out" 2>/dev/null && {
    echo "the game ended during the run" >&2
    exit 1
  }
  kill -TERM "$game_pid"
  wait "$game_pid" || true
  game_pid=
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=

  # Kept for a closer look when asked.
  [ -n "${BENCH_KEEP_LOGS:-}" ] && cp "$log" "$BENCH_KEEP_LOGS/timing-$(date +%s%N).log"
  local figures
  figures=$(analyse "$log" "$started" "$play")
  awk -v c=$((cpu1 - cpu0)) -v x=$((xcpu1 - xcpu0)) -v hz="$hz" -v s="$play_seconds" \
    'BEGIN { printf "cpu_pct=%.2f xvfb_pct=%.2f ", 100 * c / hz / s, 100 * x / hz / s }'
  echo "rss_mib=$rss $figures"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= runs; r++)); do
  line=$(one_run)
  echo "run $r: $line"
  echo "$line" >>"$work/runs"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The median of each figure over the runs.
tr ' ' '\n' <"$work/runs" | grep = | awk -F= '{print $1}' | awk '!seen[$0]++' | while read -r name; do
  tr ' ' '\n' <"$work/runs" | awk -F= -v n="$name" '$1 == n {print $2}' | sort -g |
    awk -v n="$name" '{v[NR] = $1} END {print "median", n, v[int((NR + 1) / 2)]}'
done
