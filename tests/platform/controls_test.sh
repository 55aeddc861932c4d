#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The player's keys in the real programs, with real X input under openbox (and under weston for
# Wayland): a game that waits for the first press or key, the pause, a new game (F2 asks first in
# a game in play), the controls over the field, full screen (the field the window had, filling the
# screen's height or width between black bars, pressed at the same twips), and the sound
# edition's sound keys with their setting kept and the words they leave over the field. The timing
# log tells when each tick ran; a recording replayed by the headless driver must end where the
# game did.
#
# Usage: controls_test.sh CASE PROGRAM_DIR X_CLOSE
#   CASE: pause (waiting, pause, new game, controls) | new-game (F2 asks, Escape, Enter, the best
#         scores) | fullscreen | fullscreen-bare | sound | wayland | fullscreen-wayland
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
headless=$bin/graviks-headless

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"
# These games wait for the player, as a player's do.
unset GRAVIKS_START_AT_ONCE

now_ns() { date +%s%N; }

# ticks_between FROM TO: how many ticks started between the wall-clock times FROM and TO (ns), by
# the timing log $work/timing, whose first line ties its clock to the wall clock.
ticks_between() {
  awk -v from="$1" -v to="$2" '
    $1 == "clock" { offset = $3 - $2; next }
    $1 == "T" && $4 + offset >= from && $4 + offset < to { n++ }
    END { print n + 0 }' "$work/timing"
}

# A pixel of the notice's left margin, in the middle of the field: the notice's face colour when
# the notice shows.
notice_shown() { shoot && is 144 390 240 240 240; }
notice_gone() { shoot && ! is 144 390 240 240 240; }

# start EDITION [ARGUMENT...]: starts the edition's program with the arguments, the timing log and
# a recording, and waits for its window; sets wid, wx and wy.
start() {
  local edition=$1
  shift
  game_args=("$@")
  start_game "${program[$edition]}" GRAVIKS_TIMING_LOG="$work/timing" \
    GRAVIKS_RECORD="$work/game.rec"
  show_window "${title[$edition]}"
  wait_for 60 eval 'xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q =' || fail "openbox did not frame the window"
  locate_client "$wid"
}

# replays_to_its_end EDITION: the recording's replay ends in the state the recording ends with; a
# continued game's recording holds the whole game, from its start.
replays_to_its_end() {
  local final
  final=$(sed -n 's/^# final //p' "$work/game.rec")
  [ -n "$final" ] || fail "the recording has no final state: $(tail -c 1000 "$work/game.rec")"
  { grep -v '^#' "$work/game.rec"; echo dump; } |
    "$headless" --edition "$1" >"$work/replay.out" || fail "the replay failed"
  [ "$(tail -n 1 "$work/replay.out")" = "$final" ] ||
    fail "the replay ends in $(tail -n 1 "$work/replay.out"), the game in $final"
}

size_of() { xwininfo -id "$1" | awk '/Width/ {w = $2} /Height/ {h = $2} END {print w "x" h}'; }

# letterbox SCALE [X Y W H]: a screenshot shows, on the screen or its part X Y W H, the
# field of the window's screenshot $work/window.png (client area at ${window_at[@]}) at SCALE,
# filling the screen as letterbox_check.py says; with SCALE 0 the field's place only. $work/field
# gets the field's place, or why not.
letterbox() {
  local area=("${@:2}") window=()
  shoot || return 1
  ((${#area[@]})) || read -ra area <<<"0 0 $(identify -format '%w %h' "$work/shot.png")"
  (($1 == 0)) || window=("$work/window.png" "${window_at[@]}" "$1")
  /usr/bin/python3 "$(dirname "$0")/letterbox_check.py" "$work/shot.png" "${area[@]}" \
    ${window[@]+"${window[@]}"} >"$work/field"
}

# press_at_centre SCALE X Y WHERE: clicks the fire button at the field's centre, (X, Y) of the
# screen, or with X = 0 the centre of the window's client area at SCALE; the press must reach the
# rules at the twips of the field's centre pixel, (458, 307), as in the window.
press_at_centre() {
  local x=$2 y=$3 downs
  if ((x == 0)); then
    x=$((wx + 458 * $1))
    y=$((wy + 307 * $1))
  fi
  downs=$(grep -c '^down' "$work/game.rec" || true)
  xdotool mousemove "$x" "$y" click "${fire_button[silent]}"
  wait_for 10 eval '(($(grep -c "^down" "$work/game.rec") > downs))' ||
    fail "scale $1, $4: the press at the field's centre did not reach the game"
  [ "$(grep '^down' "$work/game.rec" | tail -n 1)" = "down $(driver_button "${fire_button[silent]}") 6870 4605" ] ||
    fail "scale $1, $4: the press at the field's centre reached the game as $(grep '^down' "$work/game.rec" | tail -n 1)"
}

# word_for_a_moment X Y WHAT: the screen's pixel (X, Y) shows the face of the notice that says
# what a key did, and within 2.5 s no longer does (the word shows for 1.5 s).
word_for_a_moment() {
  local face="[ \"\$(screen_pixel $1 $2)\" = '240 240 240' ]"
  wait_for 2 eval "shoot && $face" || fail "$3: no word over the field ($(screen_pixel "$1" "$2"))"
  local shown=$SECONDS
  wait_for 4 eval "shoot && ! $face" || fail "$3: the word stays"
  ((SECONDS - shown <= 3)) || fail "$3: the word stayed $((SECONDS - shown)) s"
}

# The colour of pixel (X, Y) of the screen in the last screenshot, as "R G B".
screen_pixel() { (wx=0 wy=0 && pixel "$1" "$2"); }

case $case_name in
  pause)
    start_x
    start_openbox
    xdotool mousemove 5 1015
    start silent
    wait_for 30 notice_shown || fail "the game does not say that it waits"
    # Moves over the field start nothing; no tick runs while the game waits.
    point_at 300 200
    point_at 600 400
    sleep 1
    notice_shown || fail "a move started the game"
    # F1 shows the controls and the game still waits; F1 again hides them.
    xdotool key --window "$wid" F1
    wait_for 10 eval 'shoot && is 144 200 240 240 240' || fail "F1 showed no controls"
    xdotool key --window "$wid" F1
    wait_for 10 eval 'shoot && ! is 144 200 240 240 240' || fail "F1 again left the controls"
    notice_shown || fail "F1 started the game"
    started=$(now_ns)
    point_at 700 300
    xdotool click "${fly_button[silent]}"
    wait_for 10 notice_gone || fail "the first press did not start the game"
    sleep 1
    # P pauses: no tick runs and the mouse is not acted on until P again, and the game goes on
    # without a burst of the ticks it missed.
    xdotool key --window "$wid" p
    wait_for 10 notice_shown || fail "P did not pause"
    paused=$(now_ns)
    point_at 100 500
    xdotool click "${fire_button[silent]}"
    sleep 1.5
    resumed=$(now_ns)
    xdotool key --window "$wid" Pause
    wait_for 10 notice_gone || fail "the Pause key did not play on"
    point_at 400 100
    xdotool click "${fire_button[silent]}"
    sleep 1
    # F2 in play asks first, the game paused; F2 again: a new game, which waits; the recording
    # ends with the game it recorded.
    xdotool key --window "$wid" F2
    wait_for 10 notice_shown || fail "F2 did not ask"
    asked=$(now_ns)
    sleep 1
    xdotool key --window "$wid" F2
    renewed=$(now_ns)
    wait_for 10 notice_shown || fail "F2 did not start a new game that waits"
    ship_at_start || fail "after F2 the ship is not where a new game puts it"
    sleep 1
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    ended=$(now_ns)
    margin=300000000 # 0.3 s for a key to reach the game
    (($(ticks_between 0 "$started") == 0)) || fail "ticks ran while the game waited"
    (($(ticks_between $((paused + margin)) "$resumed") == 0)) || fail "ticks ran while paused"
    # At most one tick of each timer as the game goes on, then their own pace.
    n=$(ticks_between "$resumed" $((resumed + margin)))
    ((n <= 4 + 13 + 13)) || fail "$n ticks in the 0.3 s after the pause: a burst"
    (($(ticks_between $((asked + margin)) "$renewed") == 0)) || fail "ticks ran while F2 asked"
    (($(ticks_between $((renewed + margin)) "$ended") == 0)) || fail "ticks ran while the new game waited"
    # The press while playing only: neither the one that started the game nor the one in the pause.
    (($(grep -c '^down' "$work/game.rec") == 1)) ||
      fail "presses that start or meet a paused game were acted on: $(grep '^down' "$work/game.rec")"
    replays_to_its_end silent
    ;;
  new-game)
    # F2 in play asks, the game paused meanwhile: Escape plays on; F2 again or Enter gives the
    # game up: its score enters the best scores as at a game over, nothing of it is left to
    # continue, and a new game waits.
    start_x
    start_openbox
    start sound
    kept=$XDG_DATA_HOME/graviks/game-sound
    xdotool key --window "$wid" space
    point_at 300 100
    xdotool click "${fire_button[sound]}"
    # The kept game is written every few seconds of play.
    wait_for 10 test -s "$kept" || fail "the game in play was not kept"
    xdotool key --window "$wid" F2
    wait_for 10 notice_shown || fail "F2 did not ask"
    asked=$(now_ns)
    sleep 1
    resumed=$(now_ns)
    xdotool key --window "$wid" Escape
    wait_for 10 notice_gone || fail "Escape did not play on"
    sleep 1
    [ ! -s "$work/game.out" ] || fail "Escape ended the game: $(cat "$work/game.out")"
    xdotool key --window "$wid" F2
    wait_for 10 notice_shown || fail "F2 did not ask again"
    xdotool key --window "$wid" Return
    wait_for 10 eval 'grep -q "<- this game" "$work/game.out"' ||
      fail "the game given up did not enter the best scores: $(cat "$work/game.out")"
    wait_for 10 eval '[ -f "$kept" ] && [ ! -s "$kept" ]' || fail "the game given up is still kept"
    wait_for 10 ship_at_start || fail "Enter did not start a new game"
    notice_shown || fail "the new game does not wait"
    # The new game, played and given up by F2 twice, enters the table too.
    xdotool key --window "$wid" space
    sleep 0.5
    xdotool key --window "$wid" F2
    wait_for 10 notice_shown || fail "F2 did not ask in the second game"
    xdotool key --window "$wid" F2
    wait_for 10 eval '(($(grep -c "<- this game" "$work/game.out") == 2))' ||
      fail "the second game given up did not enter the best scores: $(cat "$work/game.out")"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    "$bin/${program[sound]}" --scores >"$work/scores"
    (($(grep -cE '^ *[0-9]+\. ' "$work/scores") == 2)) || fail "--scores lists $(cat "$work/scores")"
    # The timing log, written out at the end: no tick while F2 asked, ticks again after Escape.
    margin=300000000
    (($(ticks_between $((asked + margin)) "$resumed") == 0)) || fail "ticks ran while F2 asked"
    (($(ticks_between $((resumed + margin)) $((resumed + 3 * margin))) > 0)) ||
      fail "no tick ran after Escape"
    # The recording of the game the program started with ends where it was given up.
    replays_to_its_end sound
    ;;
  fullscreen)
    # F11 and Escape, then F11 and --fullscreen at the desktop's scale 2: the field the window
    # had fills the screen's height between black bars, each game pixel a block of the window's
    # colour; a press at the field's centre is the press at the window's centre; the rules read
    # the window's outer size throughout, as before full screen.
    start_x 2560x1600
    start_openbox
    for scale in 1 2; do
      if [ "$scale" = 2 ]; then xrdb -merge <<<"Xft.dpi: 192"; fi
      start silent
      locate_client "$wid"
      framed=$(size_of "$wid")
      xdotool key --window "$wid" space
      press_at_centre "$scale" 0 0 window
      # Paused, the frame stands still for the screenshots.
      xdotool key --window "$wid" p
      wait_for 10 eval 'shoot && is $((144 * scale)) $((390 * scale)) 240 240 240' ||
        fail "scale $scale: P did not pause"
      cp "$work/shot.png" "$work/window.png"
      window_at=("$wx" "$wy")
      outers=$(grep -c '^outer' "$work/game.rec")
      xdotool key --window "$wid" F11
      wait_for 10 eval '[ "$(size_of "$wid")" = 2560x1600 ]' || fail "scale $scale: F11 did not fill the screen"
      # Once the word for it has gone, the paused frame as in the window.
      # Each look takes a while on a busy machine: time for several once the word has gone.
      wait_for 30 letterbox "$scale" || fail "scale $scale: full screen: $(cat "$work/field")"
      read -r fx fy fw fh <"$work/field"
      ((fh == 1600)) || fail "scale $scale: the field is ${fw} x ${fh}, not the screen's height"
      xdotool key --window "$wid" p
      press_at_centre "$scale" $((fx + fw / 2)) $((fy + fh / 2)) "full screen"
      [ "$(grep -c '^outer' "$work/game.rec")" = "$outers" ] ||
        fail "scale $scale: full screen, the rules read another outer size: $(grep '^outer' "$work/game.rec")"
      # Escape leaves full screen, and says so over the field for a moment; F11 goes back, and
      # says so too, over the field where it now lies (the notice's left margin, game pixel
      # (144, 370), at the first device pixel of its block).
      xdotool key --window "$wid" Escape
      wait_for 10 eval '[ "$(size_of "$wid")" = "$framed" ]' ||
        fail "scale $scale: Escape did not bring the window back"
      locate_client "$wid"
      word_for_a_moment $((wx + 144 * scale)) $((wy + 370 * scale)) "scale $scale: Escape"
      xdotool key --window "$wid" F11
      wait_for 10 eval '[ "$(size_of "$wid")" = 2560x1600 ]' || fail "scale $scale: F11 did not fill the screen again"
      word_for_a_moment $((fx + 144 * fw / 916)) $((fy + 370 * fh / 615)) "scale $scale: F11"
      xdotool key --window "$wid" F11
      wait_for 10 eval '[ "$(size_of "$wid")" = "$framed" ]' ||
        fail "scale $scale: F11 did not leave full screen"
      "$x_close" "$wid"
      expect_exit_0 "closing the window"
      replays_to_its_end silent
    done
    xrdb -merge <<<"Xft.dpi: 96"

    # F11 twice, and the window's size is read again as it changes.
    start silent
    framed=$(size_of "$wid")
    xdotool key --window "$wid" space F11
    wait_for 10 eval '[ "$(size_of "$wid")" = 2560x1600 ]' || fail "F11 again did not fill the screen"
    xdotool key --window "$wid" F11
    wait_for 10 eval '[ "$(size_of "$wid")" = "$framed" ]' || fail "F11 did not leave full screen"
    # The window manager may still be putting the window back as it was before full screen, and
    # so undo a size asked for meanwhile: asked again until it holds.
    wait_for 10 eval 'xdotool windowsize "$wid" 700 500; sleep 0.3
      grep "^outer" "$work/game.rec" | tail -n 1 | grep -q "^outer 10[0-9]* 7[0-9]*$"' ||
      fail "out of full screen the rules do not read the window's size: $(grep '^outer' "$work/game.rec")"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    replays_to_its_end silent

    # --fullscreen: the window's size as it opens, before a frame, is what the rules read.
    start silent --fullscreen
    wait_for 10 eval '[ "$(size_of "$wid")" = 2560x1600 ]' || fail "--fullscreen did not fill the screen"
    xdotool key --window "$wid" space
    wait_for 10 eval 'grep -q "^tick" "$work/game.rec"' || fail "--fullscreen: the game never played"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    [ "$(grep '^outer' "$work/game.rec")" = "outer 13860 9630" ] ||
      fail "--fullscreen: the rules read $(grep '^outer' "$work/game.rec")"
    replays_to_its_end silent

    # --continue goes with it, in either order: the game kept as the last one closed goes on
    # full screen, and its recording, the game played before it was kept and then the rest,
    # replays to where it ends.
    grep -v '^# final ' "$work/game.rec" >"$work/played.script"
    for order in "--continue --fullscreen" "--fullscreen --continue"; do
      # shellcheck disable=SC2086 # the arguments are meant to be split
      start silent $order
      wait_for 10 eval '[ "$(size_of "$wid")" = 2560x1600 ]' || fail "$order did not fill the screen"
      xdotool key --window "$wid" space
      wait_for 10 eval '(($(grep -c "^tick" "$work/game.rec") > $(grep -c "^tick" "$work/played.script")))' ||
        fail "$order: the game never played"
      "$x_close" "$wid"
      expect_exit_0 "closing the window"
      grep -q 'no game to continue' "$work/game.err" && fail "$order: a new game, not the kept one"
      cmp -s "$work/played.script" <(head -n "$(wc -l <"$work/played.script")" "$work/game.rec") ||
        fail "$order: the recording does not start with the game played before"
      replays_to_its_end silent
      grep -v '^# final ' "$work/game.rec" >"$work/played.script"
    done
    ;;
  fullscreen-bare)
    # An X server with no window manager to make the window full screen: the window covers the
    # screen itself, at once, and the rules read the screen's size. Asking a window manager that is
    # not there stalled the loop a tenth of a second a press and changed nothing.
    start_x 1280x1024
    ! wm_running || fail "a window manager runs"
    start_game "${program[sound]}" GRAVIKS_TIMING_LOG="$work/timing" GRAVIKS_RECORD="$work/game.rec"
    show_window "${title[sound]}"
    size() { xwininfo -id "$wid" | awk '/Width/ {w = $2} /Height/ {h = $2} END {print w "x" h}'; }
    unframed=$(size)
    # Real key presses, which go to the window under the pointer when no window manager gives
    # the focus.
    point_at 300 200
    xdotool key space F11
    wait_for 10 eval '[ "$(size)" = 1280x1024 ]' || fail "F11 did not fill the screen: $(size)"
    # The rules go on reading the window's size (the recording is written at least once a second).
    wait_for 10 eval '(($(grep -c "^tick" "$work/game.rec") > 50))' || fail "the game does not play full screen"
    xdotool mousemove 640 512 key Escape
    wait_for 10 eval '[ "$(size)" = "$unframed" ]' || fail "Escape did not bring the window back: $(size)"
    locate_client "$wid"
    [ "$wx $wy" != "0 0" ] || fail "the window stayed in the screen's corner"
    # A quiet stretch, then 100 presses of F11 in about as long: the ticks keep their pace, and the
    # window ends as an even number of presses leaves it.
    point_at 300 200
    quiet=$(now_ns)
    sleep 2
    pressed=$(now_ns)
    xdotool key --delay 20 --repeat 100 F11
    done=$(now_ns)
    wait_for 10 eval '[ "$(size)" = "$unframed" ]' || fail "100 presses of F11 left the window at $(size)"
    sleep 0.5
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    calm=$(ticks_between "$quiet" "$pressed")
    busy=$(ticks_between "$pressed" "$done")
    # Ticks a second while F11 was pressed, against the quiet stretch: at least half as many; a
    # quarter in a sanitized build, whose checks make each whole frame of full screen several
    # times dearer. A stall of a tenth of a second a press leaves next to none either way.
    share=2
    [ "${GRAVIKS_SANITIZED:-0}" = 1 ] && share=4
    ((busy * share * (pressed - quiet) >= calm * (done - pressed))) ||
      fail "$busy ticks in $(((done - pressed) / 1000000)) ms of F11 presses, $calm in $(((pressed - quiet) / 1000000)) ms before"
    echo "ticks: $calm in $(((pressed - quiet) / 1000000)) ms quiet, $busy in $(((done - pressed) / 1000000)) ms of F11 presses"
    [ "$(grep '^outer' "$work/game.rec" | sort -u)" = "outer 13740 9225" ] ||
      fail "the rules read other sizes than the window's: $(grep '^outer' "$work/game.rec" | sort -u)"
    replays_to_its_end sound
    ;;
  sound)
    # M, - and + in the sound edition: heard or not, kept in the settings for the next run; a
    # damaged settings file means the defaults and a message. The silent edition has no sound keys.
    start_x
    start_openbox
    settings=$XDG_CONFIG_HOME/graviks/settings
    setting_is() { [ "$(tail -n 2 "$settings" 2>/dev/null | tr '\n' ' ')" = "$1 " ]; }
    start sound
    xdotool key --window "$wid" space m
    # Each sound key says what it did over the field, for a moment.
    word_for_a_moment $((wx + 144)) $((wy + 370)) "M"
    wait_for 10 setting_is "sound off volume 10" || fail "M did not turn the sound off"
    point_at 300 100
    xdotool click "${fire_button[sound]}"
    sleep 1
    grep -q '^down' "$work/game.rec" || fail "no shot was fired"
    [ ! -s "$work/audio.raw" ] || fail "a shot was heard with the sound off"
    xdotool key --window "$wid" m minus minus plus
    wait_for 10 setting_is "sound on volume 9" || fail "M, -, -, + left $(cat "$settings")"
    point_at 600 100
    xdotool click "${fire_button[sound]}"
    wait_for 10 eval '[ -s "$work/audio.raw" ] && tr -d "\\0" <"$work/audio.raw" | grep -q .' ||
      fail "no shot was heard with the sound on again"
    xdotool key --window "$wid" minus plus
    word_for_a_moment $((wx + 144)) $((wy + 370)) "-, +"
    wait_for 10 setting_is "sound on volume 9" || fail "-, + left $(cat "$settings")"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    replays_to_its_end sound
    # The next run keeps the setting, and says nothing about it.
    start sound
    xdotool key --window "$wid" plus
    wait_for 10 setting_is "sound on volume 10" || fail "the next run did not start from volume 9"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    [ ! -s "$work/game.err" ] || fail "the settings were not read quietly: $(cat "$work/game.err")"
    # A damaged file: the game starts with the defaults and says so; the file is kept aside.
    printf 'graviks-settings 1\nsound loud\nvolume 3\n' >"$settings"
    start sound
    xdotool key --window "$wid" minus
    wait_for 10 setting_is "sound on volume 9" || fail "a damaged file did not mean the defaults"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    grep -q "settings.*kept aside" "$work/game.err" || fail "the player was not told: $(cat "$work/game.err")"
    ls "$XDG_CONFIG_HOME"/graviks/settings.damaged-* >/dev/null || fail "the damaged file was not kept"
    # The silent edition keeps no settings: M is just a key.
    rm -rf "$XDG_CONFIG_HOME"
    start silent
    xdotool key --window "$wid" space m minus
    sleep 0.5
    shoot
    [ "$(screen_pixel $((wx + 144)) $((wy + 370)))" != "240 240 240" ] ||
      fail "the silent edition's M and - said something"
    "$x_close" "$wid"
    expect_exit_0 "closing the window"
    [ ! -e "$XDG_CONFIG_HOME" ] || fail "the silent edition wrote settings"
    ;;
  wayland)
    # Under weston: the game waits, F11 fills weston's screen and the rules read its size, P
    # pauses and plays on.
    start_x
    start_weston 1200 900
    xdotool mousemove 600 450
    start_game "${program[silent]}" GRAVIKS_TIMING_LOG="$work/timing" GRAVIKS_RECORD="$work/game.rec" \
      "${wayland_env[@]}" ASAN_OPTIONS=detect_leaks=0
    wait_for 30 eval '[ -s "$work/game.rec" ]' || fail "the game did not start on Wayland"
    sleep 1
    xdotool key F11
    sleep 0.5
    started=$(now_ns)
    xdotool key space
    wait_for 20 eval '(($(grep -c "^tick" "$work/game.rec") > 50))' || fail "the game does not play full screen"
    xdotool key p
    paused=$(now_ns)
    sleep 1.5
    resumed=$(now_ns)
    xdotool key p
    sleep 0.5
    kill -TERM "$game_pid"
    expect_exit 143 "ending the game with SIGTERM"
    margin=300000000
    (($(ticks_between 0 "$started") == 0)) || fail "ticks ran while the game waited"
    (($(ticks_between $((paused + margin)) "$resumed") == 0)) || fail "ticks ran while paused"
    (($(ticks_between "$resumed" $((resumed + 2 * margin))) > 0)) || fail "P did not play on"
    # Full screen the rules read the window's size as before, not weston's screen.
    [ "$(grep '^outer' "$work/game.rec" | sort -u)" = "outer 13740 9225" ] ||
      fail "the rules read other sizes than the window's: $(grep '^outer' "$work/game.rec" | sort -u)"
    replays_to_its_end silent
    ;;
  fullscreen-wayland)
    # Under weston, --fullscreen: the waiting game's field fills weston's screen of 1200 x 900
    # (at scale 2 a window of twice that on the X screen) between black bars, pixel for pixel the
    # field of the window under X at weston's scale 1 (at scale 2 weston blends the window's
    # pixels as it doubles them: the field's place only), and a press at the field's centre
    # reaches the rules at the window's centre.
    start_x 2560x2048
    # The frame to compare with: the same waiting game in a window under X.
    xdotool mousemove 5 1015
    start_game "${program[silent]}"
    show_window "${title[silent]}"
    wait_for 30 notice_shown || fail "no waiting game under X"
    cp "$work/shot.png" "$work/window.png"
    window_at=("$wx" "$wy")
    "$x_close" "$wid"
    expect_exit_0 "closing the window under X"
    for scale in 1 2; do
      # Each weston on an X server of its own: a second one on the same server saw no pointer.
      kill "$xvfb_pid"
      wait "$xvfb_pid" 2>/dev/null || true
      start_x 2560x2048
      # Weston draws its pointer into the picture: it waits in the bottom bar, and the check
      # leaves out the edges of the bars, 30 pixels of weston's each (should weston not have seen
      # the pointer come in, it draws it in its top-left corner).
      start_weston 1200 900 "$scale"
      # From outside weston's window into it, so that weston hears the pointer come in.
      xdotool mousemove 2500 2000 sleep 0.3 mousemove $((600 * scale)) $((900 * scale - 20)) \
        sleep 0.2 mousemove $((600 * scale)) $((900 * scale - 15))
      game_args=(--fullscreen)
      start_game "${program[silent]}" GRAVIKS_RECORD="$work/game.rec" "${wayland_env[@]}" \
        ASAN_OPTIONS=detect_leaks=0
      margin=$((30 * scale))
      wait_for 60 letterbox $((scale == 1 ? 1 : 0)) 0 "$margin" $((1200 * scale)) $((900 * scale - 2 * margin)) ||
        fail "weston at scale $scale: $(cat "$work/field")"
      read -r fx fy fw fh <"$work/field"
      fy=$((fy + margin))
      ((fw == 1200 * scale)) || fail "weston at scale $scale: the field is ${fw} x ${fh}, not the screen's width"
      # The first press that reaches it starts the waiting game and is not acted on; the next is.
      # The pointer moves inside the field first, as a hand does: entering alone may tell the
      # program no position.
      started() {
        xdotool mousemove $((fx + fw / 2 - 2)) $((fy + fh / 2)) sleep 0.1 \
          mousemove $((fx + fw / 2)) $((fy + fh / 2)) sleep 0.1 click "${fire_button[silent]}"
        sleep 1
        grep -q '^tick' "$work/game.rec"
      }
      wait_for 20 started || fail "weston at scale $scale: no press started the game"
      press_at_centre "$scale" $((fx + fw / 2)) $((fy + fh / 2)) "weston"
      kill -TERM "$game_pid"
      expect_exit 143 "ending the game with SIGTERM"
      [ "$(grep '^outer' "$work/game.rec" | sort -u)" = "outer 13860 9630" ] ||
        fail "weston at scale $scale: the rules read $(grep '^outer' "$work/game.rec" | sort -u)"
      replays_to_its_end silent
      kill "$weston_pid"
      wait "$weston_pid" 2>/dev/null || true
      weston_pid=
      rm -rf "$work/runtime"
    done
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
