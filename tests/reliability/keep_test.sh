#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in play is kept when the program stops any way but the game's end, and `--continue`
# goes on with it exactly: each game is recorded (GRAVIKS_RECORD), the kept game must be the state
# the recording ends with, and the continued game's recording, which holds the whole game from its
# start, replayed by the headless driver, must end in the state the continued game ended in.
#
# Usage: keep_test.sh CASE PROGRAM_DIR X_CLOSE KEPT_GAME
#   CASE: close | signals | display-lost | display-stopped | compositor-lost | game-over |
#         killed-while-writing | full-disk | read-only | damaged | beyond-reach | lock-held |
#         new-game | game-over-box | level-box | refused
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
kept_game=$4
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"
# Games wait for the player here, as they do in play: a continued game must.
unset GRAVIKS_START_AT_ONCE

kept=$XDG_DATA_HOME/graviks/game-sound

# The state a recording ends with.
final_of() { sed -n 's/^# final //p' "$1"; }

# The sound edition that continues the kept game.
printf '#!/bin/sh\nexec "%s" --continue\n' "$bin/Graviks-Sound" >"$work/continue-sound"
chmod +x "$work/continue-sound"

# play REC [--continue] [NAME=VALUE...]: starts the sound edition recording into $work/REC and
# waits for its window; sets wid, wx and wy.
play() {
  local rec=$1 program=Graviks-Sound
  shift
  if [ "${1:-}" = --continue ]; then
    program=$work/continue-sound
    shift
  fi
  start_game "$program" GRAVIKS_RECORD="$work/$rec" "$@"
  show_window "${title[sound]}"
}

# A few seconds of play with every kind of event: aiming, a shot, a flight. The kept game is
# written during it as well (every few seconds).
act() {
  local i
  for i in 1 2 3; do
    point_at $((150 * i)) $((90 * i))
    sleep 0.2
  done
  xdotool click 1
  point_at 600 400
  xdotool click 3
  sleep "${1:-0.5}"
}

# same_as_final REC: the kept game is the state the recording ends with.
same_as_final() {
  local state
  state=$("$kept_game" sound "$kept") || fail "the kept game cannot be read"
  [ "$state" = "$(final_of "$work/$1")" ] ||
    fail "the kept game is not where the game stopped: $state; the recording ends in $(final_of "$work/$1")"
}

# continue_and_compare REC: continues the kept game recording into $work/after.rec, checks that it
# waits for the first click, plays on and closes it; then the driver, given both recordings one
# after the other, must end where the continued game ended.
continue_and_compare() {
  play after.rec --continue
  # Paused: two seconds without ticks, whatever the mouse does meanwhile.
  point_at 300 300
  sleep 2
  local clicked=$EPOCHREALTIME
  xdotool click 1
  act 1
  "$x_close" "$wid"
  expect_exit_0 "closing the continued game"
  # The continued game's recording holds the whole game: the first part as it was kept, then the
  # rest.
  local before_lines
  before_lines=$(grep -vc '^# final ' "$work/$1")
  cmp -s <(grep -v '^# final ' "$work/$1") <(head -n "$before_lines" "$work/after.rec") ||
    fail "the continued game's recording does not start with the game played before it was kept"
  # Drift ticks come every 100 ms: no more than the time since the click allows.
  local ticks most
  ticks=$(tail -n +"$((before_lines + 1))" "$work/after.rec" | grep -c '^tick rocks' || true)
  most=$(awk -v a="$clicked" -v b="$EPOCHREALTIME" 'BEGIN { print int((b - a) * 10) + 2 }')
  ((ticks > 5 && ticks <= most)) ||
    fail "the continued game ticked $ticks times in the time for $most: not paused until the click"
  # The driver, given the continued game's recording alone, ends where the continued game ended.
  { cat "$work/after.rec"; echo dump; } >"$work/both.script"
  "$headless" --edition sound "$work/both.script" >"$work/replay.out" 2>"$work/replay.err" ||
    fail "the replay failed: $(cat "$work/replay.err")"
  [ "$(tail -n 1 "$work/replay.out")" = "$(final_of "$work/after.rec")" ] ||
    fail "continued, the game went elsewhere: the driver ends in $(tail -n 1 "$work/replay.out"), the game in $(final_of "$work/after.rec")"
  same_as_final after.rec
}

# The window's close button.
run_close() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  same_as_final before.rec
  continue_and_compare before.rec
  # Started without --continue, a new game leaves the kept one in place until the player starts
  # it with a click; from then on it is the one kept.
  play fresh.rec
  point_at 200 200
  sleep 1
  "$x_close" "$wid"
  expect_exit_0 "closing a new game untouched"
  same_as_final after.rec
  play fresh.rec
  act 0.5
  "$x_close" "$wid"
  expect_exit_0 "closing a new game"
  same_as_final fresh.rec
}

# SIGTERM, SIGINT and SIGHUP (a logout) end the program as the signal would, with the game kept.
run_signals() {
  local signal
  for signal in TERM INT HUP; do
    play before.rec
    act
    kill -"$signal" "$game_pid"
    expect_exit $((128 + $(kill -l "$signal"))) "SIG$signal"
    same_as_final before.rec
    continue_and_compare before.rec
    echo "SIG$signal: kept and continued"
  done
}

# The X server dies under the game: it ends with status 1, the game kept.
run_display_lost() {
  play before.rec
  act
  kill -9 "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  # A killed server leaves its lock and socket behind for the next one to trip over.
  rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
  expect_exit 1 "the X server's death"
  grep -q 'the display went away' "$work/game.err" ||
    fail "no word of the lost display: $(cat "$work/game.err")"
  same_as_final before.rec
  start_x
  continue_and_compare before.rec
}

# The X server stops answering (SIGSTOP) and SIGTERM comes: the loop, stuck in the display, cannot
# end the program itself; a few seconds later it ends all the same, as the signal would, with the
# recording's end written and the game kept as it stood, not as it was written seconds before.
run_display_stopped() {
  play before.rec
  act
  # The recording is written at least once a second.
  wait_for 10 grep -qs '^tick ' "$work/before.rec" || fail "the game never played"
  kill -STOP "$xvfb_pid"
  sleep 0.5
  kill -TERM "$game_pid"
  expect_exit 143 "SIGTERM with the X server stopped"
  kill -CONT "$xvfb_pid"
  grep -qx 'Graviks-Sound: the display stopped answering: the game ends without it' "$work/game.err" ||
    fail "not our word of the stopped display: $(cat "$work/game.err")"
  grep -q '^# final ' "$work/before.rec" ||
    fail "the recording has no final state: $(tail -n 2 "$work/before.rec")"
  same_as_final before.rec
  continue_and_compare before.rec
}

# The Wayland compositor dies under the game: the same. Weston runs in a window of the X server,
# whose pointer plays in it; the game is continued under X.
run_compositor_lost() {
  start_weston 1200 900
  # Weston draws its pointer into the picture: it waits on weston's panel, above every window.
  xdotool mousemove 600 10
  # No leak check: the title bar's plugin that SDL loads on Wayland keeps memory for good.
  start_game Graviks-Sound GRAVIKS_RECORD="$work/before.rec" "${wayland_env[@]}" \
    ASAN_OPTIONS=detect_leaks=0
  # Weston places the window where it likes: the parked shots, the only pure red of the screen,
  # begin 260 pixels right of the field's left edge and 594 below its top, give or take a pixel,
  # which costs the clicks below nothing.
  located() {
    local box
    shoot || return 1
    box=$(convert "$work/shot.png" -fill black +opaque '#FF0000' -format '%@' info: 2>/dev/null)
    [[ $box =~ ^[1-9][0-9]*x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || return 1
    wx=$((BASH_REMATCH[1] - 260))
    wy=$((BASH_REMATCH[2] - 594))
  }
  wait_for 60 located || fail "the game never showed on Wayland"
  # The first click starts the waiting game.
  point_at 300 300
  point_at 310 300
  xdotool click 1
  act
  # The recording is written at least once a second.
  wait_for 10 grep -qs '^tick ' "$work/before.rec" || fail "the game never played on Wayland"
  kill -9 "$weston_pid"
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
  expect_exit 1 "the compositor's death"
  grep -q 'the display went away' "$work/game.err" ||
    fail "no word of the lost display: $(cat "$work/game.err")"
  grep -q '^down ' "$work/before.rec" || fail "no click reached the game on Wayland"
  same_as_final before.rec
  continue_and_compare before.rec
}

# A game that ends leaves nothing to continue, though it had been kept while it was played. A
# test game (a fixture's) keeps nothing, and leaves the kept game as it was, whatever its end.
run_game_over() {
  play over.rec
  point_at 100 40
  xdotool click 1 # the game starts, and is kept from now on
  sleep 4
  [ -s "$kept" ] || fail "the game was not kept while it was played"
  # A rock reaches the ship about twelve seconds into the game.
  close_box Graviks-Sound
  escape_scores "${title[sound]}"
  expect_exit_0 "Escape on the best scores after the game-over box"
  [ ! -s "$kept" ] || fail "a game that ended is still kept: $(head -c 500 "$kept")"
  play new.rec --continue
  "$x_close" "$wid"
  expect_exit_0 "closing the new game"
  grep -q 'no game to continue' "$work/game.err" || fail "no word that nothing was kept: $(cat "$work/game.err")"
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  cp "$kept" "$work/old"
  # One rock held still in the top right corner, clear of the play above.
  printf '%s\n' "set rocks 1" "set rock 0 left 12000" "set rock 0 top 200" "set drift 0 0 0" >"$work/fixture"
  # Closed in play, continuing the kept game or not.
  local how
  for how in "" --continue; do
    play test.rec ${how:+"$how"} GRAVIKS_TEST_FIXTURE="$work/fixture"
    xdotool click 1
    act 3.5
    "$x_close" "$wid"
    expect_exit_0 "closing a test game"
    cmp -s "$kept" "$work/old" || fail "a test game ($how) changed the kept game"
  done
  # Ended by one rock held still right of the ship, flown into.
  printf '%s\n' "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" "set drift 0 0 0" >"$work/fixture"
  play test.rec GRAVIKS_TEST_FIXTURE="$work/fixture"
  point_at 100 40
  xdotool click 1
  sleep 1
  point_at 686 280
  xdotool click 3
  close_box Graviks-Sound
  expect_exit_0 "closing a test game's game-over box"
  cmp -s "$kept" "$work/old" || fail "a test game's end changed the kept game"
  grep -qF "Graviks-Sound: test fixture $work/fixture in force" "$work/game.err" ||
    fail "a test game did not say so: $(cat "$work/game.err")"
}

# SIGKILL at moments around the writes: the kept game is always a whole one.
run_killed_while_writing() {
  local i state
  for i in 1 2 3 4 5 6; do
    play killed.rec
    point_at $((100 * i)) 200
    xdotool click 1
    # The first write comes 3 s into the game, the next 3 s later.
    sleep "$(printf '3.%d' $((RANDOM % 10)))"
    kill -9 "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=
    [ -e "$kept" ] || continue
    state=$("$kept_game" sound "$kept") || fail "killed during a write, the kept game is damaged"
    [[ $state == *'"edition":"sound"'* ]] || fail "the kept game reads as $state"
  done
  [ -e "$kept" ] || fail "no kill came after a write: the test tried nothing"
  # No temporary file is left behind either.
  local left
  left=$(find "$XDG_DATA_HOME/graviks" -mindepth 1 ! -name game-sound ! -name .game-sound.lock)
  [ -z "$left" ] || fail "left behind: $left"
}

# mount_tmpfs FOLDER OPTIONS: a small file system of the test's own, or the test is skipped.
mount_tmpfs() {
  mkdir -p "$1"
  if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o "$2" graviks-test "$1" 2>/dev/null; then
    echo "SKIP: mounting a file system takes root"
    exit 0
  fi
  mounted=$1
  trap 'umount "$mounted" 2>/dev/null || true; cleanup' EXIT
}

# A full disk costs the write only: the game plays and ends as ever, the kept game is the last
# whole one, and the player is told.
run_full_disk() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  mount_tmpfs "$work/full" size=64k
  cp -a "$XDG_DATA_HOME/graviks" "$work/full/"
  export XDG_DATA_HOME=$work/full
  kept=$XDG_DATA_HOME/graviks/game-sound
  cp "$kept" "$work/old"
  head -c 1M /dev/zero >"$work/full/filler" 2>/dev/null || true
  play after.rec --continue
  xdotool click 1
  act 6.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window on a full disk"
  cmp -s "$kept" "$work/old" || fail "the kept game changed on a full disk"
  # Tried at 3 s, 6 s and at the close: said once.
  [ "$(grep -ci 'space' "$work/game.err")" = 1 ] ||
    fail "the full disk not said once: $(cat "$work/game.err")"
}

# A folder that cannot be written: the same.
run_read_only() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  cp "$kept" "$work/old"
  mount_tmpfs "$work/ro" size=1m
  cp -a "$XDG_DATA_HOME/graviks" "$work/ro/"
  mount -o remount,ro "$work/ro"
  export XDG_DATA_HOME=$work/ro
  kept=$XDG_DATA_HOME/graviks/game-sound
  play after.rec --continue
  xdotool click 1
  act 6.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window over a read-only folder"
  cmp -s "$kept" "$work/old" || fail "the kept game changed in a read-only folder"
  [ "$(grep -ci 'read-only' "$work/game.err")" = 1 ] ||
    fail "the read-only folder not said once: $(cat "$work/game.err")"
}

# A damaged kept game is put aside with a message, and a new game starts.
# Kept games well formed but beyond what the rules reach at their level, each written from a real
# one: rocks piled by the thousand on one spot, whose drift tick (every pair turns a slot) took
# seconds to minutes, and a level no game reaches, with its pile. Each is kept aside with a message
# naming its line, and a new game plays at once.
run_beyond_reach() {
  play base.rec
  act
  "$x_close" "$wid"
  expect_exit_0 "closing the game that the others are made from"
  cp "$kept" "$work/base.save"
  local case level count expected
  for case in "1 200000 rocks: 200000 elements are more than level 1 holds" \
    "1 30000 rocks: 30000 elements are more than level 1 holds" \
    "5000 20012 Level: 5000 is beyond level 1021"; do
    read -r level count expected <<<"$case"
    awk -v level="$level" -v count="$count" '
      $1 == "Level" { print "Level " level; next }
      $1 == "rocks" { print "rocks " count; for (i = 0; i < count; i++) print "rock 6000 3000 566.25 588.75 1"; skip = 1; next }
      $1 == "end" { skip = 0 }
      !skip { print }' "$work/base.save" >"$kept"
    play new.rec --continue
    grep -q 'no game to continue' "$work/game.err" ||
      fail "level $level, $count rocks: not refused: $(cat "$work/game.err")"
    grep -Eq "line [0-9]+: $expected" "$work/game.err" ||
      fail "level $level, $count rocks: no word naming the line: $(cat "$work/game.err")"
    ls "$XDG_DATA_HOME/graviks" | grep -q '^game-sound\.damaged-' ||
      fail "level $level, $count rocks: not kept aside: $(ls -a "$XDG_DATA_HOME/graviks")"
    # The new game plays: drift ticks follow the first click.
    point_at 300 300
    xdotool click 1
    wait_for 10 eval '(($(grep -c "^tick rocks" "$work/new.rec") >= 5))' ||
      fail "level $level, $count rocks: the new game does not play"
    "$x_close" "$wid"
    expect_exit_0 "closing the new game"
    rm -f "$XDG_DATA_HOME"/graviks/game-sound.damaged-*
  done
}

run_damaged() {
  mkdir -p "$XDG_DATA_HOME/graviks"
  local damage n=0
  for damage in 'garbage' 'graviks saved game 9\n' 'graviks saved game 1\nedition sound\ndraws 1\n'; do
    printf '%b' "$damage" >"$kept"
    play new.rec --continue
    "$x_close" "$wid"
    expect_exit_0 "closing a new game after a damaged one"
    grep -q 'no game to continue' "$work/game.err" || fail "a new game did not start: $(cat "$work/game.err")"
    ls "$XDG_DATA_HOME/graviks" | grep -q '^game-sound\.damaged-' ||
      fail "the damaged game was not kept aside: $(ls -a "$XDG_DATA_HOME/graviks")"
    cp "$work/game.err" "$work/damaged-$((++n)).err"
    rm -f "$XDG_DATA_HOME"/graviks/game-sound.damaged-*
  done
  grep -q 'later version' "$work/damaged-2.err" || fail "no word of the later version: $(cat "$work/damaged-2.err")"
  grep -q 'draws' "$work/damaged-3.err" || fail "no word of what is wrong: $(cat "$work/damaged-3.err")"
}

# hold_lock FILE: another process takes the lock and is stopped holding it, as a second copy of
# the game stopped with SIGSTOP in the middle of a write would be.
holders=()
hold_lock() {
  mkdir -p "$(dirname "$1")"
  # shellcheck disable=SC2016 # the inner shell expands them
  bash -c 'exec 9>>"$0" && flock -x 9 && kill -STOP $$' "$1" &
  holders+=($!)
  wait_for 10 eval "! flock -n '$1' true" || fail "the lock $1 was not taken"
}
release_locks() {
  local pid
  for pid in "${holders[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${holders[@]}"; do wait "$pid" 2>/dev/null || true; done
  holders=()
}

# expect_end_within SECONDS STATUS WHAT: the program ends that soon (a hang, not a speed, is what
# this catches), with STATUS.
expect_end_within() {
  wait_for "$1" eval '! game_running' || fail "$3: the program had not ended $1 s later"
  expect_exit "$2" "$3"
}

# The longest time between two ticks handled, in milliseconds, from the timing log.
longest_tick_gap() {
  awk '$1 == "T" { if (last && $4 - last > most) most = $4 - last; last = $4 }
       END { printf "%d\n", most / 1000000 }' "$1"
}

# Every lock the program takes is held by another process, stopped: the game plays on (the
# ticks keep coming), the writes that cannot be done are said once each, the close and the game
# over end the program at once, and once the locks are free the game is kept again.
run_lock_held() {
  trap 'release_locks; cleanup' EXIT
  hold_lock "$XDG_DATA_HOME/graviks/.game-sound.lock"
  hold_lock "$XDG_DATA_HOME/graviks/.scores-sound.lock"
  hold_lock "$XDG_CONFIG_HOME/graviks/.settings.lock"
  play locked.rec GRAVIKS_TIMING_LOG="$work/timing.log"
  act 3.5
  # The sound off and on: two writes of the settings, from the loop's keys.
  xdotool key --window "$wid" m
  sleep 0.3
  xdotool key --window "$wid" m
  # Two more tries at the kept game, three seconds apart.
  act 6
  game_running || fail "the game ended while the locks were held"
  "$x_close" "$wid"
  expect_end_within 5 0 "closing the window while the locks are held"
  local gap
  gap=$(longest_tick_gap "$work/timing.log")
  echo "longest wait between two ticks: $gap ms"
  ((gap < 1000)) || fail "no tick for $gap ms while the locks were held"
  [ "$(grep -c 'game-sound: its lock .game-sound.lock: another program held it' "$work/game.err")" = 1 ] ||
    fail "the kept game's lost writes not said once: $(cat "$work/game.err")"
  [ "$(grep -c 'settings: its lock .settings.lock: another program held it' "$work/game.err")" = 1 ] ||
    fail "the settings' lost writes not said once: $(cat "$work/game.err")"
  [ ! -e "$kept" ] || fail "a game was kept under a lock held elsewhere"
  # SIGTERM in the middle of the writes' tries: the program ends as the signal would, at once.
  play signalled.rec
  act 3.2
  kill -TERM "$game_pid"
  expect_end_within 5 143 "SIGTERM while the locks are held"

  # A game over: the box closes, the table is shown without the entry kept, and Escape ends the
  # program. Played to its own end (a rock reaches the ship about twelve seconds in): a test
  # fixture's game takes no score.
  play over.rec
  point_at 100 40
  xdotool click 1
  close_box Graviks-Sound
  escape_scores "${title[sound]}"
  expect_end_within 5 0 "Escape on the best scores while the locks are held"
  grep -q '<- this game$' "$work/game.out" || fail "no table shown: $(cat "$work/game.out")"
  grep -q 'scores-sound: its lock .scores-sound.lock: another program held it' "$work/game.err" ||
    fail "no word of the score that was not kept: $(cat "$work/game.err")"

  # The locks free again: the game is kept as ever.
  release_locks
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window once the locks are free"
  same_as_final before.rec
}

# F2 in a game that was played asks first, the game paused, and the window is closed before the
# answer: the game kept is the one asked about, as it stood at F2, not as last written a few
# seconds before.
run_new_game() {
  play before.rec
  act 3.5
  # Played on after the write, so that the last write is not where the game stands.
  act 1
  xdotool key --window "$wid" F2
  point_at 200 200
  sleep 1
  "$x_close" "$wid"
  expect_exit_0 "closing the new game"
  # The recording ends with the game F2 paused.
  same_as_final before.rec
  continue_and_compare before.rec
}

# The rules end the game and their box is open: whatever stops the program then (the window
# closed, SIGTERM), the game is over: its score is taken and nothing is left to continue. Both
# editions.
run_game_over_box() {
  # A game kept with one rock held still right of the ship, to fly into, continued: a test
  # fixture's game would take no score.
  printf '%s\n' "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" "set drift 0 0 0" \
    >"$work/fixture"
  local edition way scores
  for edition in sound silent; do
    for way in close TERM; do
      rm -rf "$XDG_DATA_HOME/graviks"
      mkdir -p "$XDG_DATA_HOME/graviks"
      kept=$XDG_DATA_HOME/graviks/game-$edition
      scores=$XDG_DATA_HOME/graviks/scores-$edition
      "$kept_game" "$edition" "$kept" --make "$work/fixture" || fail "the fixture's game cannot be kept"
      cp "$kept" "$work/made"
      game_args=(--continue)
      start_game "${program[$edition]}"
      game_args=()
      show_window "${title[$edition]}"
      point_at 100 40
      xdotool click "${fire_button[$edition]}" # the game starts, and is kept from now on
      point_at 110 40
      sleep 4
      ! cmp -s "$kept" "$work/made" || fail "$edition: the game was not kept while it was played"
      point_at 686 280
      xdotool click "${fly_button[$edition]}"
      find_window "${program[$edition]}"
      wait_for 30 viewable "$found" || fail "$edition: the game-over box was never shown"
      if [ "$way" = close ]; then
        "$x_close" "$wid"
        expect_exit_0 "$edition: closing the window over the game-over box"
      else
        kill -TERM "$game_pid"
        expect_exit 143 "$edition: SIGTERM over the game-over box"
      fi
      [ ! -s "$kept" ] || fail "$edition, $way: a game that ended is still kept"
      [ "$(sed -n 2p "$scores")" = "entries 1" ] ||
        fail "$edition, $way: the score was not taken: $(cat "$scores" 2>&1)"
      echo "$edition, $way over the game-over box: the score taken, nothing to continue"
    done
  done
  game_args=(--continue)
  start_game "${program[silent]}"
  show_window "${title[silent]}"
  "$x_close" "$wid"
  expect_exit_0 "closing the new game"
  grep -q 'no game to continue' "$work/game.err" || fail "no word that nothing was kept: $(cat "$work/game.err")"
  game_args=()
}

# The silent edition's level-change box: stopped with it open, the game is kept as last written
# before the box (the kill that completed the level is lost): the box stands half-way through the
# shot's tick, which a continued game could not finish exactly. The game continues from there.
run_level_box() {
  kept=$XDG_DATA_HOME/graviks/game-silent
  # A game kept with the last piece of level 1 to vaporise, still, straight above the ship, the
  # elements of the fifteen pieces vaporised before it hidden, continued: a test fixture's game
  # would keep nothing.
  printf '%s\n' "set rocks 1" "set rocks 31" "set rock 0 left 6885" "set rock 0 top 1500" \
    "set rock 0 width 400" "set rock 0 height 400" "set drift 0 0 0" "set caption Ghosts 15" \
    "set caption Kills 15" >"$work/fixture"
  mkdir -p "$XDG_DATA_HOME/graviks"
  "$kept_game" silent "$kept" --make "$work/fixture" || fail "the fixture's game cannot be kept"
  game_args=(--continue)
  start_game Graviks GRAVIKS_RECORD="$work/level.rec"
  game_args=()
  show_window "${title[silent]}"
  point_at 472 40
  xdotool click 3 # the game starts; the moves before were not the game's
  point_at 472 41
  point_at 472 40
  sleep 4
  [ -s "$kept" ] || fail "the game was not kept while it was played"
  local before
  before=$("$kept_game" silent "$kept")
  xdotool click 3
  find_window Graviks
  wait_for 30 viewable "$found" || fail "the level-change box was never shown"
  "$x_close" "$wid"
  expect_exit_0 "closing the window over the level-change box"
  grep -q '^cut-at-box 1$' "$work/level.rec" || fail "the recording does not end in the box"
  [ "$("$kept_game" silent "$kept")" = "$before" ] ||
    fail "the kept game is not the one written before the box"
  [[ $before == *'"Ghosts":"15"'*'"Level":"1"'* ]] || fail "the game kept before the box: $before"
  game_args=(--continue)
  start_game Graviks
  show_window "${title[silent]}"
  "$x_close" "$wid"
  expect_exit_0 "closing the continued game"
  game_args=()
  ! grep -q 'no game to continue' "$work/game.err" || fail "the game kept did not continue"
}

# A good kept game and a good table of best scores that the program may not read (a permission
# refused, for root too: the program runs without its power to read anything): a failure of the
# moment, no damage. Both stay where they are, untouched, the player is told once each, and a new
# game starts and ends as ever.
run_refused() {
  play before.rec
  act 3.5
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
  local folder=$XDG_DATA_HOME/graviks
  printf 'graviks-scores 1\nentries 1\n500 1 5 2026-12-13T15:07:38Z\n' >"$folder/scores-sound"
  cp "$kept" "$work/good-game"
  cp "$folder/scores-sound" "$work/good-scores"
  chmod 000 "$kept" "$folder/scores-sound"
  # Checked after each run: a file moved aside as damaged is not there to be made readable again.
  readable_again() {
    local file
    for file in "$kept" "$folder/scores-sound"; do
      [ -e "$file" ] || fail "$file was moved: $(ls -a "$folder")"
      chmod 600 "$file"
    done
  }
  printf '#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search -- "%s" --continue\n' \
    "$bin/Graviks-Sound" >"$work/refused-sound"
  chmod +x "$work/refused-sound"
  # Played to its own end (a rock reaches the ship about twelve seconds in): a test fixture's game
  # takes no score.
  start_game "$work/refused-sound"
  show_window "${title[sound]}"
  point_at 100 40
  xdotool click 1
  close_box Graviks-Sound
  escape_scores "${title[sound]}"
  expect_exit_0 "Escape on the best scores after the game-over box"
  readable_again
  cmp -s "$kept" "$work/good-game" || fail "the kept game changed: $(ls -a "$folder")"
  cmp -s "$folder/scores-sound" "$work/good-scores" || fail "the table changed: $(ls -a "$folder")"
  ! compgen -G "$folder/*.damaged-*" >/dev/null || fail "a good file was kept aside: $(ls -a "$folder")"
  grep -q 'no game to continue' "$work/game.err" || fail "a game continued: $(cat "$work/game.err")"
  grep -q '<- this game$' "$work/game.out" || fail "no table shown: $(cat "$work/game.out")"
  local file
  for file in game-sound scores-sound; do
    [ "$(grep -c "cannot read $folder/$file: Permission denied" "$work/game.err")" = 1 ] ||
      fail "$file: not said once: $(cat "$work/game.err")"
  done
  # Readable again: the game continues.
  play after.rec --continue
  "$x_close" "$wid"
  expect_exit_0 "closing the continued game"
  ! grep -q 'no game to continue' "$work/game.err" || fail "the kept game did not continue"
}

start_x
case "$case_name" in
  close) run_close ;;
  signals) run_signals ;;
  display-lost) run_display_lost ;;
  display-stopped) run_display_stopped ;;
  compositor-lost) run_compositor_lost ;;
  game-over) run_game_over ;;
  killed-while-writing) run_killed_while_writing ;;
  full-disk) run_full_disk ;;
  read-only) run_read_only ;;
  damaged) run_damaged ;;
  beyond-reach) run_beyond_reach ;;
  lock-held) run_lock_held ;;
  new-game) run_new_game ;;
  game-over-box) run_game_over_box ;;
  level-box) run_level_box ;;
  refused) run_refused ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
