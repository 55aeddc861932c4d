#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sound edition under Xvfb with one of its wave files broken in some way: it keeps ticking as
# with good files (its event thread never waits on a file), ends normally when its window is
# closed, and plays the other, good file every time.
#
# Each run fires four shots a second apart at a rock that three of them hit, from a fixture that
# holds every rock still; SDL's disk audio driver records what is played, and the timing log
# tells when each tick was handled.
#
# Usage: wave_files_test.sh PROGRAM_DIR X_CLOSE SOUNDS_HEARD
set -euo pipefail

# Root reads a file whatever its mode. Give that up, so that an unreadable file is unreadable.
if [ "$(id -u)" -eq 0 ] && [ -z "${GRAVIKS_DAC_DROPPED:-}" ]; then
  exec env GRAVIKS_DAC_DROPPED=1 setpriv --bounding-set=-dac_override,-dac_read_search -- \
    bash "$0" "$@"
fi

bin=$1
x_close=$2
sounds_heard=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/xgame.sh
source "$here/../lib/xgame.sh"

good_fire=$bin/fire.wav
good_hit=$bin/hit.wav

# --- Ways to break a wave file: each makes $1 from the good file $2 ------------------------------

missing() { :; }
empty() { : >"$1"; }
good() { cp "$2" "$1"; }
# The first half of a good file: its header announces more data than there is.
truncated() { head -c $(($(stat -c %s "$2") / 2)) "$2" >"$1"; }
# Compressed picture data: bytes with no structure to speak of, the same on every run.
# tail reads all that head writes: a reader that quits early could kill the writer with SIGPIPE.
random_bytes() { head -c 22000 "$here/../../assets/background.jpg" | tail -c 20000 >"$1"; }
directory() { mkdir "$1"; }
fifo() { mkfifo "$1"; }
unreadable() {
  cp "$2" "$1"
  chmod 000 "$1"
  if head -c 1 "$1" >/dev/null 2>&1; then fail "the test itself can still read $1"; fi
}
# A valid wave file of 200 MB: the good file's sound, then silence that takes no room on disk.
le32() { printf "\\x%02x\\x%02x\\x%02x\\x%02x" $(($1 & 255)) $(($1 >> 8 & 255)) \
  $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
huge() {
  local size=$((200 << 20))
  cp "$2" "$1"
  le32 $((size - 8)) | dd of="$1" bs=1 seek=4 conv=notrunc status=none
  le32 $((size - 44)) | dd of="$1" bs=1 seek=40 conv=notrunc status=none
  truncate -s "$size" "$1"
}

# --- One run -------------------------------------------------------------------------------------

# Every rock hidden but rock 1, a flat rock at the top above the ship, and nothing drifts.
fixture=$work/still.fixture
{
  printf 'set rock %s visible 0\n' 0 2 3
  printf 'set rock 1 %s\n' "left 6000" "top 0" "height 600"
  for i in $(seq 0 15); do echo "set drift $i 0 0"; done
} >"$fixture"

# Ticks handled per second over the run, from the timing log $1.
tick_rate() {
  awk '$1 == "T" { n++; if (!first) first = $4; last = $4 }
       END { if (n < 2 || last == first) print 0; else printf "%.1f\n", (n - 1) * 1e9 / (last - first) }' "$1"
}

# The longest wait of a tick for the event thread, in milliseconds, from the timing log $1.
worst_wait_ms() {
  awk '$1 == "T" && $4 - $3 > w { w = $4 - $3 } END { printf "%.1f\n", w / 1e6 }' "$1"
}

# run LABEL FIRE_MAKER HIT_MAKER: plays a game with the wave files made so; sets rate and heard.
run() {
  local label=$1 dir=$work/$1
  mkdir "$dir"
  # The program's own folder is where it looks for its sounds after the working folder.
  cp "$bin/Graviks-Sound" "$dir/"
  "$2" "$dir/fire.wav" "$good_fire"
  "$3" "$dir/hit.wav" "$good_hit"
  game_cwd=$dir start_game "$dir/Graviks-Sound" GRAVIKS_TEST_FIXTURE="$fixture" \
    GRAVIKS_TIMING_LOG="$dir/timing.log" SDL_DISKAUDIOFILE="$dir/audio.raw"
  find_window "${title[sound]}"
  local wid=$found
  wait_for 30 viewable "$wid" || fail "$label: no window shown"
  locate_client "$wid"
  local shot
  for shot in 1 2 3 4; do
    # Above the ship and below the rock: the aim line points straight up.
    point_at 472 100
    xdotool click 1
    sleep 1
    game_running || fail "$label: the program ended after shot $shot"
  done
  "$x_close" "$wid"
  expect_exit_0 "$label: closing the window"
  rate=$(tick_rate "$dir/timing.log")
  heard=$("$sounds_heard" "$dir/audio.raw" fire="$good_fire" hit="$good_hit") ||
    fail "$label: the recording holds other sounds than the good files', after: $heard"
  echo "$label: $rate ticks a second, longest wait $(worst_wait_ms "$dir/timing.log") ms, heard: $heard"
  rm -f "$dir/Graviks-Sound"
}

# --- The table -----------------------------------------------------------------------------------

start_x

run good-files good good
[ "$heard" = "fire hit fire hit fire hit fire" ] || fail "good files: heard '$heard'"
good_rate=$rate

# LABEL FIRE_MAKER HIT_MAKER: the broken file alternates, so that both names meet every fault.
rows=(
  "fire-missing missing good"
  "hit-empty good empty"
  "fire-truncated truncated good"
  "hit-random-bytes good random_bytes"
  "fire-200-MB huge good"
  "hit-directory good directory"
  "fire-unreadable unreadable good"
  "hit-fifo good fifo"
)
for row in "${rows[@]}"; do
  read -r label fire_maker hit_maker <<<"$row"
  run "$label" "$fire_maker" "$hit_maker"
  if [ "$fire_maker" = good ]; then expected="fire fire fire fire"; else expected="hit hit hit"; fi
  [ "$heard" = "$expected" ] || fail "$label: heard '$heard', not '$expected'"
  # Generous: a run whose event thread waited on a file for a second or more falls far short.
  awk -v r="$rate" -v g="$good_rate" 'BEGIN { exit !(r >= 0.75 * g) }' ||
    fail "$label: $rate ticks a second against $good_rate with good files"
done
echo "PASS: wave files"
