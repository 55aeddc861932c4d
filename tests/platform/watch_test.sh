#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Watching a recorded game in the window (--watch FILE), with real X input and screenshots.
#
# Usage: watch_test.sh CASE PROGRAM_DIR X_CLOSE
#   refused: hostile recordings are refused, each with its message and status 1, before any
#            window, and every file the game keeps stays as it was
#   end:     a game played (aimed, fired, flown, resized, paused) replays in the driver to its final
#            state, and its watch ends on the frame the game showed last
#   keys:    pause stops every tick, speed 8 ticks eight times as often, Escape stops the watch;
#            the pacing is read from the timing log
#   end-wayland, keys-wayland: the same under weston, with real keys (the end full screen)
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

header=$("$bin/Graviks-Sound" --version | awk 'NR == 2 { print "# Graviks-Sound version " $2 ", sound edition" }')

# recording FILE SCRIPT_LINES...: a recording of the sound edition made of the lines, ending in
# the state the driver reaches with them.
recording() {
  local file=$1
  shift
  printf '%s\n' "$@" >"$work/lines.script"
  {
    echo "$header"
    cat "$work/lines.script"
    printf '# final '
    { cat "$work/lines.script"; echo dump; } | "$headless" --edition sound | tail -n 1
  } >"$file"
}

# watch FILE [NAME=VALUE...]: starts the sound edition watching FILE and waits for its window.
watch() {
  local file=$1
  shift
  game_args=(--watch "$file")
  start_game Graviks-Sound "$@"
  show_window "${title[sound]}"
}

watch_ended() { grep -q 'the recording has ended' "$work/game.out"; }

case $case_name in
  refused)
    recording "$work/good.rec" "outer 13860 9630" "tick rocks 5" "move 3000 2000" "tick shots 2"
    # The files the game keeps, which a refused watch must leave as they are.
    mkdir -p "$XDG_DATA_HOME/graviks" "$XDG_CONFIG_HOME/graviks"
    echo "not a table" >"$XDG_DATA_HOME/graviks/scores-sound"
    echo "not a game" >"$XDG_DATA_HOME/graviks/game-sound"
    echo "not settings" >"$XDG_CONFIG_HOME/graviks/settings"
    kept() { find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -type f -exec md5sum {} + | sort; }
    before=$(kept)
    final_line=$(wc -l <"$work/good.rec")
    # name|how the recording is made|the message's end
    cases=(
      "other edition|sed 's/Graviks-Sound version \\([^,]*\\), sound/Graviks version \\1, silent/'|line 1: a recording of the silent edition; watch it with Graviks"
      "other version|sed '1s/version [^,]*,/version 0.1,/'|line 1: a recording of another version of Graviks-Sound"
      "not a recording|sed '1s/.*/tick rocks 1/'|line 1: not a recording of this game (its first line names no program, version and edition)"
      "damaged line|sed '3s/.*/tick rocks x/'|line 3: 'x' is not a number"
      "no such event|sed '3s/.*/dump/'|line 3: 'dump' is no event of a recorded game"
      "cut short|sed '\$d'|line $((final_line - 1)): the recording has no final state (it was cut short)"
      "cut in a line|head -c -3|line $final_line: the recording ends part-way through a line"
      "another end|sed '3s/tick rocks 5/tick rocks 6/'|line $final_line: the game replayed does not end in the recording's final state"
      "after its end|sed '\$a tick rocks 1'|line $((final_line + 1)): a line after the recording's final state"
      "endless ticks|sed '3s/.*/tick rocks 2147483647/'|line 3: more ticks than a day of play holds"
      "a crowd set|sed '2i set rocks 801'|line 2: 801 rock elements, more than a fixture may hold (800)"
      "a level set|sed '2i set caption Level 126'|line 2: level 126, past the last a fixture may set (125)"
      "a bad set|sed '2i set what'|line 2: unknown set form 'what'"
    )
    for c in "${cases[@]}"; do
      IFS='|' read -r name how message <<<"$c"
      eval "$how" <"$work/good.rec" >"$work/bad.rec"
      status=0
      "$bin/Graviks-Sound" --watch "$work/bad.rec" >"$work/out" 2>"$work/err" || status=$?
      [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
      [ "$(cat "$work/err")" = "Graviks-Sound: cannot watch '$work/bad.rec': $message" ] ||
        fail "$name: the message is $(cat "$work/err")"
      [ ! -s "$work/out" ] || fail "$name: it printed $(cat "$work/out")"
      [ "$(kept)" = "$before" ] || fail "$name: the files the game keeps changed"
    done
    status=0
    "$bin/Graviks-Sound" --watch "$work/none.rec" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] && grep -q "cannot watch '$work/none.rec': cannot read it: No such file" "$work/err" ||
      fail "a missing file: status $status, $(cat "$work/err")"
    # A file larger than any recording is refused by its size, unread (a sparse file here).
    truncate -s $((256 * 1024 * 1024 + 1)) "$work/large.rec"
    status=0
    "$bin/Graviks-Sound" --watch "$work/large.rec" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] && grep -q "cannot watch '$work/large.rec': it is larger than 256 MiB, which no recording of this game is$" "$work/err" ||
      fail "a file too large: status $status, $(cat "$work/err")"
    rm "$work/large.rec"
    # The silent edition refuses the sound edition's recording, good as it is.
    status=0
    "$bin/Graviks" --watch "$work/good.rec" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] && grep -q "line 1: a recording of the sound edition; watch it with Graviks-Sound" "$work/err" ||
      fail "the silent edition: status $status, $(cat "$work/err")"
    # --watch takes a file and goes with --fullscreen only.
    for args in "--watch" "--watch $work/good.rec --continue" "--continue --watch $work/good.rec" \
      "--watch $work/good.rec --watch $work/good.rec"; do
      status=0
      # shellcheck disable=SC2086 # the arguments are meant to be split
      "$bin/Graviks-Sound" $args >/dev/null 2>&1 || status=$?
      [ "$status" -eq 2 ] || fail "$args: status $status, not 2"
    done
    [ "$(kept)" = "$before" ] || fail "the files the game keeps changed"
    ;;
  end | end-wayland)
    start_x
    start_openbox
    # The rocks stand still, so that nothing ends the game before the test does; the fixture's
    # lines are part of the recording.
    for i in $(seq 0 15); do echo "set drift $i 0 0"; done >"$work/still.fixture"
    start_game Graviks-Sound GRAVIKS_RECORD="$work/game.rec" GRAVIKS_TEST_FIXTURE="$work/still.fixture"
    show_window "${title[sound]}"
    # Aim, fire, fly, resize the window, pause and play on, aim again, then pause for the last
    # frame: the game stands, with its notice, as the watch's end will, with its own.
    for i in 1 2 3 4; do
      point_at $((120 * i)) $((70 * i))
      sleep 0.2
    done
    xdotool click 1
    sleep 0.3
    point_at 300 480
    xdotool click 3
    sleep 0.5
    xdotool windowsize "$wid" 700 500
    sleep 0.5
    xdotool key --window "$wid" p
    sleep 0.5
    xdotool key --window "$wid" p
    xdotool windowsize "$wid" 916 615
    sleep 0.5
    point_at 300 200
    sleep 0.5
    xdotool key --window "$wid" p
    sleep 1
    locate_client "$wid"
    shoot
    # Above the notice and below it, the status line included.
    top=$(region_sum 0 0 916 340)
    bottom=$(region_sum 0 425 916 190)
    "$x_close" "$wid"
    expect_exit_0 "closing the game"
    final=$(sed -n 's/^# final //p' "$work/game.rec")
    { cat "$work/game.rec"; echo dump; } | "$headless" --edition sound >"$work/replay.out" ||
      fail "the driver does not replay the recording"
    [ "$(tail -n 1 "$work/replay.out")" = "$final" ] ||
      fail "the driver ends in $(tail -n 1 "$work/replay.out"), the game in $final"
    grep -q '^outer' "$work/game.rec" || fail "the resized window is not in the recording"

    # The game's window must be gone, or the watch's could be taken for it.
    wait_for 10 eval '! has_window "${title[sound]}"' || fail "the game's window stays"
    if [ "$case_name" = end ]; then
      watch "$work/game.rec" GRAVIKS_RECORD="$work/watch.rec"
      wait_for 60 watch_ended || fail "the watch never ended"
      sleep 0.5
      locate_client "$wid"
      shoot
      [ "$(region_sum 0 0 916 340)" = "$top" ] && [ "$(region_sum 0 425 916 190)" = "$bottom" ] ||
        fail "the watch does not end on the game's last frame"
      # The window may be gone before xdotool sends the key's release.
      xdotool key --window "$wid" Escape 2>/dev/null || true
    else
      # Under weston, full screen: the field as large as weston's screen holds, each game pixel a
      # block of the game's last frame's colour, but for the notices (game rows 340 to 424).
      cp "$work/shot.png" "$work/window.png"
      kill "$wm_pid"
      wm_pid=
      start_weston 1200 900
      # Weston draws its pointer into the picture: it waits in the bottom bar, which the check
      # leaves out with the top one's edge, come from outside weston's window, so that weston
      # hears it come in.
      xdotool mousemove 1250 1000 sleep 0.3 mousemove 600 880 sleep 0.2 mousemove 600 885
      game_args=(--watch "$work/game.rec" --fullscreen)
      start_game Graviks-Sound GRAVIKS_RECORD="$work/watch.rec" "${wayland_env[@]}" \
        ASAN_OPTIONS=detect_leaks=0
      wait_for 60 watch_ended || fail "the watch never ended under weston"
      last_frame() {
        shoot && /usr/bin/python3 "$(dirname "$0")/letterbox_check.py" "$work/shot.png" \
          0 30 1200 840 "$work/window.png" "$wx" "$wy" 1 340 425 >"$work/field"
      }
      wait_for 10 last_frame || fail "the watch under weston does not end on the game's last frame: $(cat "$work/field")"
      xdotool key Escape
    fi
    expect_exit_0 "Escape"
    [ ! -e "$work/watch.rec" ] || fail "the watch wrote a recording"
    [ "$(find "$XDG_DATA_HOME" -newer "$work/game.rec" -type f | wc -l)" -eq 0 ] ||
      fail "the watch wrote into the data folder: $(find "$XDG_DATA_HOME" -newer "$work/game.rec")"
    ;;
  keys | keys-wayland)
    start_x
    # 40 s of drift ticks at the game's own pace.
    # The rocks stand still: nothing ends the game before the recording does.
    mapfile -t still < <(for i in $(seq 0 15); do echo "set drift $i 0 0"; done)
    recording "$work/long.rec" "${still[@]}" "outer 13860 9630" "move 4000 3000" "tick rocks 400"
    if [ "$case_name" = keys ]; then
      watch "$work/long.rec" GRAVIKS_TIMING_LOG="$work/timing"
      # Keys go to the watch's window.
      keys() { xdotool key --window "$wid" "$@"; }
    else
      # Under weston, which gives the new window the keyboard: real keys, as a player's.
      start_weston 1200 900
      xdotool mousemove 600 450
      game_args=(--watch "$work/long.rec")
      start_game Graviks-Sound GRAVIKS_TIMING_LOG="$work/timing" "${wayland_env[@]}" \
        ASAN_OPTIONS=detect_leaks=0
      # The watch shows the recording's parked shots, red, once its window is up.
      red_shown() {
        shoot && [[ $(convert "$work/shot.png" -fill black +opaque '#FF0000' -format '%@' info: 2>/dev/null) =~ ^[1-9] ]]
      }
      wait_for 60 red_shown || fail "the watch shows nothing under weston"
      keys() { xdotool key "$@"; }
    fi
    sleep 1
    keys space
    # Paused, a full stop plays one event: one tick here.
    for _ in 1 2 3; do
      sleep 0.5
      keys period
    done
    sleep 0.5
    keys space
    sleep 1
    keys 8
    wait_for 60 watch_ended || fail "the watch never ended at speed 8"
    if [ "$case_name" = keys ]; then
      # With no window manager, F11 covers the screen and F11 again brings the window back.
      size() { xwininfo -id "$wid" | awk '/Width/ {w = $2} /Height/ {h = $2} END {print w "x" h}'; }
      unframed=$(size)
      keys F11
      wait_for 10 eval '[ "$(size)" = 1280x1024 ]' || fail "F11 did not fill the screen: $(size)"
      keys F11
      wait_for 10 eval '[ "$(size)" = "$unframed" ]' || fail "F11 again left the window at $(size)"
    else
      # Weston's screen filled: the field's status line reaches its last rows but for the bar.
      keys F11
      wait_for 10 eval 'shoot && (wx=0 wy=0 && is 600 850 1 0 66)' || fail "F11 did not fill weston's screen"
      keys F11
      wait_for 10 eval 'shoot && ! (wx=0 wy=0 && is 600 850 1 0 66)' || fail "F11 again did not leave full screen"
    fi
    # The window may be gone before xdotool sends the key's release.
    keys Escape 2>/dev/null || true
    expect_exit_0 "Escape"
    # The ticks' deadlines and when they ran, in ms: the pause is four long gaps, split by the
    # three ticks stepped through; ticks come every 100 ms until the speed changes and every
    # 12.5 ms after it.
    awk '$1 == "T" { printf "%.3f %.3f\n", $3 / 1e6, $4 / 1e6 }' "$work/timing" >"$work/ticks"
    [ "$(wc -l <"$work/ticks")" -eq 400 ] || fail "$(wc -l <"$work/ticks") ticks, not 400"
    awk '
      NR > 1 { gap = $2 - ran; due = $1 - deadline
        if (gap > 350) paused++
        else if (due > 99 && due < 101) slow++
        else if (due > 12.4 && due < 12.6) { fast++; if (!first) first = $2; last = $2 }
        else odd++ }
      { deadline = $1; ran = $2 }
      END {
        span = (last - first) / (fast - 1)
        printf "paused %d slow %d fast %d odd %d, %.2f ms a tick at speed 8\n", paused, slow, fast, odd, span
        exit !(paused == 4 && slow > 10 && fast > 300 && odd <= 2 && span > 11 && span < 16)
      }' "$work/ticks" >"$work/pacing" || fail "the ticks' pacing: $(cat "$work/pacing")"
    cat "$work/pacing"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "$case_name: ok"
