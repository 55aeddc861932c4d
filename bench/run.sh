#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the programs and benchmarks (RelWithDebInfo, as the play script builds them) and runs
# every benchmark: the handlers and the drawing with Google Benchmark, the whole program in a
# window under Xvfb, and both editions side by side with the reference figures
# (bench/side_by_side.sh). Prints each figure, its target, the median of the runs, pass/fail.
#
# Usage: bench/run.sh [BUILD_DIR]   (default build-perf)
#   RUNS=N      runs of the whole program (default 5), repetitions of each Google benchmark
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-perf}
runs=${RUNS:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target graviks-bench-handlers graviks-bench-render Graviks-Sound Graviks >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Google Benchmark: the median CPU time of the repetitions, in the unit each row gives.
gbench() {
  "$@" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); print $1, $4, $5 }'
}
echo "handlers..." >&2
gbench "$build/graviks-bench-handlers" >"$work/handlers"
echo "drawing..." >&2
SDL_VIDEODRIVER=dummy gbench "$build/graviks-bench-render" >"$work/render"
echo "whole program ($runs runs of about 35 s)..." >&2
bench/program_bench.sh "$build" "$runs" >"$work/program"
echo "side by side ($runs rounds of both editions, about 2.5 minutes each)..." >&2
side_status=0
bench/side_by_side.sh "$runs" "$build" >"$work/side" || side_status=$?
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# A Google benchmark's median in microseconds.
us() {
  awk -v n="$2" '$1 == n {
    f = $3 == "ns" ? 0.001 : $3 == "us" ? 1 : $3 == "ms" ? 1000 : 1e6
    printf "%.3f", $2 * f
  }' "$work/$1"
}
# A whole-program median.
prog() { awk -v n="$1" '$1 == "median" && $2 == n { print $3 }' "$work/program"; }

failed=0
# row FIGURE TARGET VALUE UNIT [CHECK]: CHECK is an awk condition on v; none means no target.
row() {
  local verdict=-
  if [ -n "${5:-}" ]; then
    if awk -v v="$3" "BEGIN { exit !($5) }"; then verdict=pass; else
      verdict=FAIL
      failed=$((failed + 1))
    fi
  fi
  printf '%-52s %-16s %12s %-4s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

printf '%-52s %-16s %12s %-4s %s\n' figure target median unit verdict
echo "--- handlers, CPU time per tick (Google Benchmark, $runs repetitions)"
for n in 4 64 512 4096; do
  v=$(us handlers "MoveRocks_Timer/$n")
  if [ "$n" = 4096 ]; then row "MoveRocks_Timer, $n visible rocks" "<= 1000" "$v" us 'v <= 1000'; else
    row "MoveRocks_Timer, $n visible rocks" "" "$v" us; fi
done
for n in 4 64 512 4096; do
  v=$(us handlers "tmrFire_Timer/$n")
  if [ "$n" = 4096 ]; then row "tmrFire_Timer, $n visible rocks" "<= 150" "$v" us 'v <= 150'; else
    row "tmrFire_Timer, $n visible rocks" "" "$v" us; fi
done
row "tmrFire_Timer, 4096, a hit on rock 0 every tick" "<= 150" \
  "$(us handlers tmrFire_Timer_HitFirstRock/4096)" us 'v <= 150'
for n in 4 64 512 4096; do row "Timer1_Timer, $n visible rocks" "" "$(us handlers "Timer1_Timer/$n")" us; done
for n in 4 64 512 4096; do row "Form_MouseMove, $n visible rocks" "" "$(us handlers "Form_MouseMove/$n")" us; done
# The loop makes a kept game's text every few seconds in play: it must not make a tick late.
for n in 4 64 512; do row "Kept game's text, $n visible rocks" "" "$(us handlers "KeptGameText/$n")" us; done
row "Kept game's text, 4096 visible rocks" "<= 2000" "$(us handlers "KeptGameText/4096")" us 'v <= 2000'
# A kept game's worst drift tick: every piece its level holds in sight, all on one spot (level
# 1021, the highest a saved game is read at, holds 4096), set against the crowded field of level
# 4094 that the long-play test plays.
for n in 64 512 4096 16384; do
  row "MoveRocks_Timer, $n pieces on one spot" "" "$(us handlers "MoveRocks_Pile/$n")" us
done
row "MoveRocks_Timer, level 4094's 4097 rocks, usual window" "" \
  "$(us handlers MoveRocks_Crowd/4097)" us
for name in MoveRocks_Timer tmrFire_Timer Timer1_Timer Form_MouseMove; do
  g=$(awk -v a="$(us handlers "$name/512")" -v b="$(us handlers "$name/4096")" 'BEGIN { printf "%.1f", b / a }')
  row "$name growth 512 -> 4096 rocks (x8 is linear)" "" "$g" x
done

echo "--- drawing one frame, 916 x 615, software renderer (Google Benchmark)"
row "whole frame, level 1" "" "$(us render wholeFrame/Level1)" us
row "whole frame, 4096 visible rocks" "" "$(us render wholeFrame/Rocks4096)" us
row "changed parts of a level-1 frame of play" "" "$(us render changedParts/Level1)" us
row "full screen 2560 x 1600, whole frame and bars" "" "$(us render fullScreen/Whole)" us
row "full screen 2560 x 1600, changed parts of a frame of play" "" "$(us render fullScreen/ChangedParts)" us

echo "--- whole program under Xvfb, sound edition, 30 s of play ($runs runs)"
row "CPU (user + sys) over 30 s of play" "<= 5" "$(prog cpu_pct)" "%" 'v <= 5'
row "X server's CPU meanwhile (for information)" "" "$(prog xvfb_pct)" "%"
row "peak resident memory" "<= 50" "$(prog rss_mib)" MiB 'v <= 50'
row "start to first presented frame" "<= 100" "$(prog first_ms)" ms 'v <= 100'
row "frames presented per second in play" "" "$(prog fps)" "/s"
for t in rocks:100 shots:15 ship:10; do
  name=${t%:*} interval=${t#*:}
  row "$name timer: mean period over 10 s" "$interval +-0.5%" "$(prog "${name}_period_ms")" ms \
    "v >= $interval * 0.995 && v <= $interval * 1.005"
  row "$name timer: median lateness" "" "$(prog "${name}_late_p50_ms")" ms
  row "$name timer: 99th-percentile lateness" "<= 2" "$(prog "${name}_late_p99_ms")" ms 'v <= 2'
  row "$name timer: ticks missed in 10 s" "0" "$(prog "${name}_missed")" "" 'v == 0'
done
row "most ticks of a timer in half an interval after stall" "1" "$(prog burst)" "" 'v == 1'

echo "--- the desktop's cost side by side with the reference figures ($runs rounds, medians)"
sed -n '/^figure /,$p' "$work/side"
((side_status == 0)) || failed=$((failed + 1))

echo "--- $failed figure(s) or table(s) missed their target"
exit $((failed > 0))
