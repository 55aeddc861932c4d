#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two editions played for real: each case starts its own X server (and, where it says so, the
# openbox window manager), starts a game in a state set by a fixture file, gives it real mouse
# input with xdotool, and watches the screen, the windows and the sound the game writes through
# SDL's disk audio driver.
#
# Usage: window_test.sh CASE BUILD_DIR X_CLOSE SOUND_MATCH
#   CASE: play-sound | openbox-sound | openbox-silent | level-boxes-silent | sounds-sound |
#         sounds-silent | installed | installed-package
#   BUILD_DIR holds the programs and their wave files. The case `installed` also needs CMAKE, the
#   cmake command, in the environment; `installed-package` needs DEB_DIR, the folder of the
#   Debian package, and root (it skips with status 77 without).
set -euo pipefail

case_name=$1
bin=$(cd "$2" && pwd)
x_close=$3
sound_match=$4
assets=$(cd "$(dirname "$0")/../../assets" && pwd)

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

# The last shot gone after a left click on a rock and then a press of the fire button.
declare -A last_shot_after_rock_click=([sound]=2 [silent]=1)

# Client-area pixels of the start-up layout: the ship's centre, and the labels Level and Kills.
ship_x=472.5
ship_y=288.5
level_label=(872 584 33 25)
kills_label=(752 584 41 25)

# --- Starting a game -----------------------------------------------------------------------------

# open_game EDITION [SET-LINE...]: starts the edition's program with the set lines as its fixture,
# waits for its window and its first frame; sets wid, wx and wy. Under a window manager the window
# is framed first.
open_game() {
  local edition=$1
  shift
  printf '%s\n' "$@" >"$work/fixture"
  start_game "${program[$edition]}" GRAVIKS_TEST_FIXTURE="$work/fixture"
  find_window "${title[$edition]}"
  wid=$found
  if [ -n "$wm_pid" ]; then
    wait_for 60 eval 'frame_extents >/dev/null' || fail "openbox did not frame the window"
  fi
  locate_client "$wid"
  wait_for 30 eval 'shoot && is 50 600 1 0 66' ||
    fail "the first frame never showed: pixel (50, 600) is $(pixel 50 600)"
}

# The frame openbox put around the game's window, "LEFT RIGHT TOP BOTTOM" in pixels.
frame_extents() {
  xprop -id "$wid" _NET_FRAME_EXTENTS | grep -o '= .*' | tr -d '=,' | awk 'NF == 4'
}

# Closes the game's window as the window manager's close button does; the program ends with 0.
close_game() {
  "$x_close" "$wid"
  expect_exit_0 "closing the window"
}

# --- Gameplay in the sound edition ---------------------------------------------------------------

# The pixel farthest from the ship's centre in the aim line's colour, within 60 pixels: the aim
# line's tip, as "X Y" in pixels of the client area.
aim_tip() {
  convert "$work/shot.png" -crop "121x121+$((wx + 412))+$((wy + 228))" +repage txt:- |
    grep -i '#8080FF' |
    awk -F'[,:]' -v cx="$ship_x" -v cy="$ship_y" '
      { x = $1 + 412; y = $2 + 228; d = (x - cx) ^ 2 + (y - cy) ^ 2
        if (d > best) { best = d; tip = x " " y } }
      END { print tip }'
}

# aim_line_points_at X Y: in the last screenshot the aim line's tip lies 50 pixels from the ship's
# centre towards (X, Y), give or take 1.5 pixels. Sets tip to the tip seen and ideal to that point.
aim_line_points_at() {
  ideal=$(awk -v cx="$ship_x" -v cy="$ship_y" -v x="$1" -v y="$2" 'BEGIN {
    n = sqrt((x - cx) ^ 2 + (y - cy) ^ 2); print cx + 50 * (x - cx) / n, cy + 50 * (y - cy) / n }')
  tip=$(aim_tip)
  [ -n "$tip" ] && awk -v ideal="$ideal" -v tip="$tip" 'BEGIN {
    split(ideal, i, " "); split(tip, t, " "); exit !((i[1] - t[1]) ^ 2 + (i[2] - t[2]) ^ 2 <= 2.25) }'
}

# The red shot flying above the bottom strip in the last screenshot: its top-left corner as
# "X Y", or nothing. The red of a 9-pixel shot fills 7 x 7 pixels inside its outline.
flying_shot() {
  convert "$work/shot.png" -crop "916x578+$wx+$wy" +repage -fill black -fuzz 25% \
    +opaque '#FF0000' -format '%@' info: |
    awk -F'[x+]' '$1 >= 5 && $1 <= 9 && $2 >= 5 && $2 <= 9 {
      print $3 + ($1 - 1) / 2 - 4, $4 + ($2 - 1) / 2 - 4 }'
}

# on_ray TIP_X TIP_Y X Y: (X, Y) lies on the ray from the ship's centre through the tip, within 2
# pixels (the rounding of the shot's place to whole pixels), and not short of the tip. Prints how
# far along the ray it lies.
on_ray() {
  awk -v cx="$ship_x" -v cy="$ship_y" -v tx="$1" -v ty="$2" -v x="$3" -v y="$4" 'BEGIN {
    ux = tx - cx; uy = ty - cy; n = sqrt(ux * ux + uy * uy); ux /= n; uy /= n
    along = (x - cx) * ux + (y - cy) * uy
    off = (x - cx) * uy - (y - cy) * ux; if (off < 0) off = -off
    print along
    exit !(along > n - 2 && off <= 2) }'
}

# check_shot_along_aim_line "TIP_X TIP_Y": fires with the left button and catches the shot in
# flight at least twice, freezing the game while each screenshot is taken. Each sighting must lie
# on the ray from the ship's centre through the aim line's tip, farther along than the one before.
# A shot that leaves the field before it is seen twice is fired again.
check_shot_along_aim_line() {
  local tip=$1 attempt corner along previous sightings
  for attempt in 1 2 3 4 5; do
    xdotool click 1
    previous=0
    sightings=0
    for _ in $(seq 1 40); do
      kill -STOP "$game_pid"
      shoot
      kill -CONT "$game_pid"
      corner=$(flying_shot)
      if [ -z "$corner" ]; then
        ((sightings == 0)) && continue
        break # it has left the field
      fi
      # shellcheck disable=SC2086 # "X Y" pairs are meant to be split
      along=$(on_ray $tip $corner) ||
        fail "the shot at ($corner) is not on the aim line's ray from the ship through ($tip)"
      awk -v a="$along" -v b="$previous" 'BEGIN { exit !(a > b) }' ||
        fail "the shot at ($corner), $along pixels along the aim line, is not past $previous"
      previous=$along
      sightings=$((sightings + 1))
      ((sightings < 2)) || return 0
      sleep 0.02
    done
  done
  fail "no shot was seen twice in flight after $attempt presses of the left button"
}

run_play() {
  start_x
  # One rock, held still to the right of the ship; the shots fly up and left, away from it.
  open_game sound "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" "set drift 0 0 0"
  # The aim line points from the ship's centre towards the pointer, 50 pixels long.
  point_at 100 40
  wait_for 20 eval 'shoot && aim_line_points_at 100 40' ||
    fail "the aim line's tip is at (${tip:-nowhere}), not 50 pixels towards the pointer ($ideal)"
  # The aim line's tip, to a fraction of a pixel.
  check_shot_along_aim_line "$ideal"
  # The rock spans pixels 533 to 684 across and 200 to 357 down. A right press just past its far
  # side flies the ship through it, and the ship stops overlapping it.
  point_at 686 280
  xdotool click 3
  close_box Graviks-Sound
  expect_exit_0 "closing the game-over box"
}

# --- Both editions under a window manager --------------------------------------------------------

run_openbox() {
  local edition=$1
  start_x
  start_openbox

  # The window keeps its title and gets a frame: the outer size the game reads must count it.
  # A rock drifts straight down onto a ship parked low in the field. Its bottom starts 75 twips
  # below the line where it would bounce if the game left the frame out (9225 - 1000 twips), and
  # 50 twips above the ship: it reaches the ship only if the frame is counted.
  open_game "$edition" "set rocks 1" "set rock 0 left 6000" "set rock 0 top 5945" \
    "set drift 0 0 10000" "set ship top 8350"
  local left right top bottom
  read -r left right top bottom <<<"$(frame_extents)"
  [ "$(xprop -id "$wid" _NET_WM_NAME)" = "_NET_WM_NAME(UTF8_STRING) = \"${title[$edition]}\"" ] ||
    fail "the window's title is $(xprop -id "$wid" _NET_WM_NAME)"
  ((top + bottom >= 9)) ||
    fail "openbox's frame ($left $right $top $bottom) is too thin to tell whether the game counts it"
  wait_for 60 has_window "${program[$edition]}" ||
    fail "the rock never reached the ship: the outer size the game reads leaves out the frame"
  close_box "${program[$edition]}"
  expect_exit_0 "closing the game-over box"

  # The mouse buttons. One rock, held still to the right of the ship (pixels 533 to 684 across,
  # 200 to 357 down).
  open_game "$edition" "set rocks 1" "set rock 0 left 8000" "set rock 0 top 3000" "set drift 0 0 0"
  # The fire button sends off shot 0 and leaves the ship where it is.
  point_at 100 40
  xdotool click "${fire_button[$edition]}"
  wait_for 20 eval 'shoot && ! shot_parked 0' || fail "button ${fire_button[$edition]} fired no shot"
  ship_at_start || fail "button ${fire_button[$edition]} moved the ship"
  # A left click on the rock fires in the sound edition and does nothing in the silent one. The
  # fire button pressed afterwards shows when the click has been handled.
  point_at 610 280
  xdotool click 1
  point_at 100 40
  xdotool click "${fire_button[$edition]}"
  local last=${last_shot_after_rock_click[$edition]}
  wait_for 20 eval "shoot && ! shot_parked $last" || fail "shot $last never left"
  shot_parked $((last + 1)) || fail "a left click on the rock fired in the $edition edition"
  ship_at_start || fail "a left click on the rock moved the ship"
  # The fly button flies the ship to the pointer and fires nothing.
  point_at 350 450
  xdotool click "${fly_button[$edition]}"
  wait_for 20 eval 'shoot && ! ship_at_start' ||
    fail "button ${fly_button[$edition]} did not fly the ship"
  shot_parked $((last + 1)) || fail "button ${fly_button[$edition]} fired"
  # Flying to just past the rock's far side ends the game.
  point_at 686 280
  xdotool click "${fly_button[$edition]}"
  close_box "${program[$edition]}"
  expect_exit_0 "closing the game-over box"
}

# The silent edition's two boxes at a level change, in order. The last piece of level 1 lies on
# the ship's row to its right, small enough to vaporise at the first hit, with 15 pieces already
# vaporised and the other 31 rock elements hidden.
run_level_boxes() {
  start_x
  start_openbox
  open_game silent "set caption Ghosts 15" "set rocks 32" "set rock 1 visible 0" \
    "set rock 2 visible 0" "set rock 3 visible 0" "set rock 0 left 9000" "set rock 0 top 4200" \
    "set rock 0 width 500" "set rock 0 height 250" "set drift 0 0 0"
  local level1 level2
  level1=$(region_sum "${level_label[@]}")
  point_at 560 288
  xdotool click 3
  # "Loading Next Level" comes while the label still shows level 1.
  find_window Graviks
  shoot
  [ "$(region_sum "${level_label[@]}")" = "$level1" ] ||
    fail "the label Level changed before the first box was closed"
  close_box Graviks
  # "Next Level Loaded" comes once the window shows level 2.
  wait_for 30 eval 'shoot && [ "$(region_sum "${level_label[@]}")" != "$level1" ] &&
    has_window Graviks' ||
    fail "no second box over a window that shows the new level"
  level2=$(region_sum "${level_label[@]}")
  close_box Graviks
  # The game goes on: a mouse move releases the field and the right button fires shot 1. The
  # pointer stays clear of the new level's rocks, one of which now lies in the top-left corner.
  # Input that comes while the game is still getting back from the box is dropped on purpose, so
  # the move and the press are made again until a shot leaves.
  wait_for 20 eval '! has_window Graviks' || fail "the second box did not close"
  local try
  for try in 1 2 3 4 5; do
    point_at $((300 + try)) 60
    xdotool click 3
    if wait_for 3 eval 'shoot && ! shot_parked 1'; then break; fi
    ((try < 5)) || fail "no shot after the level change"
  done
  [ "$(region_sum "${level_label[@]}")" = "$level2" ] || fail "the label Level changed again"
  close_game
}

# --- Sound ---------------------------------------------------------------------------------------

# A small piece lies 300 pixels to the right of the ship, on its row (pixels 767 to 800 across):
# one shot there vaporises it. The shot takes over 0.3 s to get there, so the firing sound has
# ended before the hit sound starts (they would be told apart even if they overlapped).
piece_on_the_right=("set rocks 1" "set rock 0 left 11500" "set rock 0 top 4200"
  "set rock 0 width 500" "set rock 0 height 250" "set drift 0 0 0")

# Fires at the piece with the edition's fire button and waits until the label Kills shows the hit.
fire_at_the_piece() {
  local edition=$1 kills
  shoot
  kills=$(region_sum "${kills_label[@]}")
  point_at 700 288
  xdotool click "${fire_button[$edition]}"
  wait_for 20 eval 'shoot && [ "$(region_sum "${kills_label[@]}")" != "$kills" ]' ||
    fail "the shot never hit the piece"
}

# The recording holds exactly the firing sound and then the hit sound, and silence besides.
heard_fire_then_hit() {
  local verdict=3
  local end=$((SECONDS + 30))
  while ((SECONDS < end)); do
    verdict=0
    "$sound_match" "$work/audio.raw" "$assets/fire.wav" "$assets/hit.wav" >"$work/match" 2>&1 ||
      verdict=$?
    ((verdict == 3)) || break
    sleep 0.1
  done
  ((verdict == 0)) || fail "the sound written is not fire.wav then hit.wav: $(cat "$work/match")"
}

run_sounds() {
  local edition=$1
  start_x
  open_game "$edition" "${piece_on_the_right[@]}"
  fire_at_the_piece "$edition"
  if [ "$edition" = sound ]; then
    heard_fire_then_hit
    close_game
    heard_fire_then_hit # and nothing else until the end
  else
    close_game
    [ ! -e "$work/audio.raw" ] || fail "the silent edition opened a sound device"
  fi
}

# --- The installed programs ----------------------------------------------------------------------

run_installed() {
  local build=$bin prefix=$work/prefix
  "${CMAKE:?}" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    fail "cmake --install failed: $(cat "$work/install.log")"
  local file
  for file in games/Graviks-Sound games/Graviks share/graviks/fire.wav share/graviks/hit.wav \
    share/applications/graviks-sound.desktop share/applications/graviks.desktop \
    share/icons/hicolor/scalable/apps/graviks.svg; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
  done
  cmp -s "$prefix/share/graviks/fire.wav" "$assets/fire.wav" || fail "the installed fire.wav differs"
  "$prefix/games/Graviks-Sound" --version >"$work/version" || fail "Graviks-Sound --version failed"
  grep -qx "Graviks Version 1.06" "$work/version" || fail "the version text is $(cat "$work/version")"
  "$prefix/games/Graviks" --version >"$work/version" || fail "Graviks --version failed"
  grep -qx "Graviks Version 1.0" "$work/version" || fail "the version text is $(cat "$work/version")"

  # Each desktop entry, and each of its actions, starts an installed program and shows the
  # installed icon.
  local entry exec icon
  for entry in "$prefix"/share/applications/*.desktop; do
    icon=$(sed -n 's/^Icon=//p' "$entry")
    while read -r exec _; do
      [ -x "$prefix/games/$exec" ] ||
        fail "$(basename "$entry") starts '$exec', which is not installed"
    done < <(sed -n 's/^Exec=//p' "$entry")
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
      fail "$(basename "$entry") shows the icon '$icon', which is not installed"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid desktop entry"
    fi
  done

  # Started from another folder, with no wave file beside it, the installed sound edition plays
  # the wave files of its data folder.
  bin=$prefix/games
  game_cwd=$work/elsewhere
  mkdir "$game_cwd"
  start_x
  open_game sound "${piece_on_the_right[@]}"
  fire_at_the_piece sound
  heard_fire_then_hit
  close_game
}

# --- The Debian package, installed for real ------------------------------------------------------

# Set once this test starts installing the package: from then on it is removed on every way out.
installing=

package_state() { dpkg-query -W -f='${Status}' graviks 2>/dev/null || true; }

# Removes the package this test installed, and checks that nothing of it is left.
remove_package() {
  [ -n "$installing" ] || return 0
  installing=
  apt-get remove -y -o DPkg::Lock::Timeout=300 graviks >"$work/remove.log" 2>&1 ||
    fail "apt-get remove failed: $(cat "$work/remove.log")"
  [[ $(package_state) == "" || $(package_state) == *not-installed ]] ||
    fail "after apt-get remove, graviks is still '$(package_state)'"
  local file left=()
  while IFS= read -r file; do
    # Folders such as /usr/games stay when other packages share them.
    if [ -e "$file" ] || [ -L "$file" ]; then [ -d "$file" ] || left+=("$file"); fi
  done <"$work/installed-files"
  for file in /usr/share/graviks /usr/share/doc/graviks; do
    [ ! -e "$file" ] || left+=("$file")
  done
  ((${#left[@]} == 0)) || fail "the removed package left ${left[*]}"
}

run_installed_package() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root"
    exit 77
  fi
  # A graviks the machine had before is not ours to replace or remove.
  [[ $(package_state) != *" installed" ]] ||
    fail "graviks is installed already; remove it before this test"
  local debs=("${DEB_DIR:?}"/graviks_*.deb)
  [ -f "${debs[0]}" ] || fail "no package in $DEB_DIR"
  # The package is removed even when the test fails; a failure to remove it then shows in the
  # log, the first failure in the status. Another apt may hold the lock for a while.
  installing=yes
  : >"$work/installed-files"
  trap '(remove_package); cleanup' EXIT
  apt-get install -y -o DPkg::Lock::Timeout=300 "${debs[0]}" >"$work/install.log" 2>&1 ||
    fail "apt-get install failed: $(cat "$work/install.log")"
  dpkg -L graviks >"$work/installed-files"

  # Started from a folder with nothing of the game in it, the installed programs run; the sound
  # edition can only have its wave files from the installed data folder.
  bin=/usr/games
  game_cwd=$work/elsewhere
  mkdir "$game_cwd"
  [ ! -e /usr/games/fire.wav ] && [ -f /usr/share/graviks/fire.wav ] ||
    fail "the wave files are not only in /usr/share/graviks"
  (cd "$game_cwd" && printf 'dump\n' | /usr/games/graviks-headless >"$work/dump") ||
    fail "the installed graviks-headless failed"
  start_x
  open_game sound "${piece_on_the_right[@]}"
  fire_at_the_piece sound
  heard_fire_then_hit
  close_game
  open_game silent
  close_game
  remove_package
}

case "$case_name" in
  play-sound) run_play ;;
  openbox-sound) run_openbox sound ;;
  openbox-silent) run_openbox silent ;;
  level-boxes-silent) run_level_boxes ;;
  sounds-sound) run_sounds sound ;;
  sounds-silent) run_sounds silent ;;
  installed) run_installed ;;
  installed-package) run_installed_package ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
