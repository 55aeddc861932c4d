# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Shell helpers for tests that run the real programs in windows on an X server of their own and
# look at them with X tools and screenshots. Source it from a bash script running with
# `set -euo pipefail`; it makes the folder $work, removed on exit together with everything
# started here.
#
# A test sets `bin` (the folder of the programs) before calling start_game with a bare name.

# Sanitizer builds: memory that system libraries keep is not the game's leak, and the count of
# what was suppressed is no message of the game's: tests that read standard error whole must not
# see it.
LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../platform" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

# shellcheck source=editions.sh
source "$(dirname "${BASH_SOURCE[0]}")/editions.sh"

# game_over_fixture FILE: rock 0 lies still on the ship, so the first drift tick ends the game
# with its box.
game_over_fixture() {
  printf '%s\n' "set rock 0 left 6840" "set rock 0 top 4080" "set drift 0 0 0" >"$1"
}
work=$(mktemp -d)
# A test's games keep nothing in the player's own folders.
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
# The games start at once, as the tests drive them, rather than wait for the player's first press
# or key; a test of that wait unsets it.
export GRAVIKS_START_AT_ONCE=1
xvfb_pid=
wm_pid=
weston_pid=
game_pid=

# Each kill may find its process gone already.
cleanup() {
  if [ -n "$game_pid" ]; then kill -9 "$game_pid" 2>/dev/null || true; fi
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A command that fails without a message of its own still says where, inside functions too.
set -E
trap 'echo "${BASH_SOURCE[0]##*/}: line $LINENO: a command failed (status $?)" >&2' ERR

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/game.out "$work"/game.err "$work"/xvfb.log "$work"/openbox.log \
    "$work"/weston.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):"; cat "$f"; } >&2
  done
  exit 1
}

# Runs a command until it succeeds, for at most $1 seconds.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# --- X server and window manager ----------------------------------------------------------------

# start_x [WxH]: a screen of 1280 x 1024 pixels unless given.
start_x() {
  # Xvfb picks a free display itself and says which on file descriptor 3 once it is ready. By
  # default an X server resets itself whenever its last client leaves, and a client that comes
  # during the reset may be turned away: the tests' short-lived X tools leave all the time.
  # The file is emptied here, not by the background job's redirection, which may come late: a
  # second server of the same test would otherwise be read the first one's display.
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 30 grep -qs . "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  # Once a client of ours is served, so is the game.
  wait_for 30 eval 'xprop -root >/dev/null 2>&1' ||
    fail "Xvfb on $DISPLAY serves no client: $(cat "$work/xvfb.log")"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts openbox, a window manager that frames windows, and waits until it manages the screen.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 30 wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Starts weston, a Wayland compositor, in a window W x H ($1 x $2) at the top-left corner of the X
# screen, at the output scale $3 (default 1: a window's pixel is the screen's), and waits for its
# socket. The programs reach it through $wayland_env. Its X11 backend
# takes real X input; its headless one has no input seat, which SDL cannot start without. With
# --debug, `weston-debug proto` shows what the clients ask of it.
start_weston() {
  local runtime=$work/runtime
  mkdir -m 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime weston --debug --backend=x11-backend.so --socket=graviks-test \
    --use-pixman --idle-time=0 --width="$1" --height="$2" --scale="${3:-1}" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  wait_for 30 test -S "$runtime/graviks-test" || fail "weston did not start"
  wayland_env=(SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=graviks-test)
}

# --- The program ---------------------------------------------------------------------------------

# start_game PROGRAM [NAME=VALUE...]: starts PROGRAM (a path, or a name in $bin) in the background
# with the extra environment given and the arguments in the array game_args (default none), in the
# folder $game_cwd (default $work), with sound going to
# $work/audio.raw should it open a sound device. The ending signals have their default actions,
# as for a program started from a terminal: a background job of a script starts with SIGINT
# ignored, and the program keeps a signal ignored that it was started with.
start_game() {
  local program=$1
  shift
  [[ $program == */* ]] || program=$bin/$program
  (cd "${game_cwd:-$work}" && exec env --default-signal=INT,HUP,TERM SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "$@" "$program" ${game_args[@]+"${game_args[@]}"}) \
    >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
}

# The program has not ended (a program that has ended stays a zombie until it is waited for).
game_running() {
  local state
  read -r _ _ state _ 2>/dev/null <"/proc/$game_pid/stat" || return 1
  [ "$state" != Z ]
}

# expect_exit STATUS WHAT: waits for the program to end and checks it ended with STATUS.
expect_exit() {
  wait_for 30 eval '! game_running' || fail "$2: the program did not end"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" -eq "$1" ] || fail "$2: the program ended with status $status"
}

expect_exit_0() { expect_exit 0 "$1"; }

# The id of the first window named exactly $1, if there is one.
window_named() {
  # A window that goes while xwininfo walks the tree (a box closing, a program ending) fails the
  # walk with "Can't query window tree"; the next walk no longer meets it.
  local tree tries=0
  until tree=$(xwininfo -root -tree 2>/dev/null); do
    ((++tries < 20)) || {
      xwininfo -root -tree >/dev/null
      return 1
    }
    sleep 0.05
  done
  awk -v name="\"$1\": (" 'index($0, name) && !id { id = $1 } END { print id }' <<<"$tree"
}

has_window() { [ -n "$(window_named "$1")" ]; }

# Waits for the window named $1 and puts its id in $found.
find_window() {
  wait_for 60 has_window "$1" || fail "no window titled '$1'"
  found=$(window_named "$1")
}

# Waits for a message box titled $1 and closes it with its OK key, once the box is shown, as a
# player would.
close_box() {
  find_window "$1"
  wait_for 30 viewable "$found" || fail "the box '$1' was never shown"
  xdotool key --window "$found" Return
}

# After the game-over box of a game that keeps its score, the window shows the best scores until
# the player chooses: once the table is printed, as the screen comes, Escape on the window titled
# $1 ends the program. The caller waits for the end.
escape_scores() {
  wait_for 30 eval 'grep -q "^Best scores of" "$work/game.out"' ||
    fail "no best scores after the game-over box: $(cat "$work/game.out")"
  find_window "$1"
  # The program may end, and its window go, while xdotool still talks to it: the status tells.
  xdotool key --window "$found" Escape 2>/dev/null || true
}

# Whether window $1 is mapped and shown.
viewable() { [[ $(xwininfo -id "$1") == *IsViewable* ]]; }

# Sets wx and wy to the screen position of the client area of window $1.
locate_client() {
  local info
  info=$(xwininfo -id "$1")
  wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}

# Waits until the window titled $1 is shown; sets wid to its id, and wx and wy as locate_client
# does.
show_window() {
  find_window "$1"
  wid=$found
  wait_for 30 viewable "$wid" || fail "the window '$1' is not shown"
  locate_client "$wid"
}

# Moves the pointer to (x, y) of the client area.
point_at() { xdotool mousemove $((wx + $1)) $((wy + $2)); }

# --- Screenshots ---------------------------------------------------------------------------------

# Takes a screenshot of the whole screen into $work/shot.png. A window that goes away while the
# screen is read can spoil a try; the next one is taken at once.
shoot() {
  local try
  for try in 1 2 3; do
    xwd -root -silent >"$work/screen.xwd" 2>"$work/xwd.err" &&
      convert "xwd:$work/screen.xwd" "$work/shot.png" 2>>"$work/xwd.err" && return 0
  done
  echo "no screenshot after $try tries: $(cat "$work/xwd.err")" >&2
  return 1
}

# The colour of pixel (x, y) of the client area in the last screenshot, as "R G B".
pixel() {
  local hex txt
  txt=$(convert "$work/shot.png" -crop "1x1+$((wx + $1))+$((wy + $2))" -depth 8 txt:-)
  hex=$(grep -o -m 1 '#[0-9A-Fa-f]\{6\}' <<<"$txt")
  echo "$((16#${hex:1:2})) $((16#${hex:3:2})) $((16#${hex:5:2}))"
}

# is X Y R G B: the pixel has that colour, give or take a little.
is() {
  local r g b
  read -r r g b <<<"$(pixel "$1" "$2")"
  local d
  for d in $((r - $3)) $((g - $4)) $((b - $5)); do
    ((d >= -4 && d <= 4)) || return 1
  done
}

# The share of pixels brighter than a quarter of white in a part of the client area: X Y W H.
bright_share() {
  convert "$work/shot.png" -crop "$3x$4+$((wx + $1))+$((wy + $2))" -colorspace Gray \
    -threshold 25% -format '%[fx:mean]' info:
}

# A checksum of the pixels of a part of the client area in the last screenshot: X Y W H. Equal
# sums, equal pictures.
region_sum() {
  convert "$work/shot.png" -crop "$3x$4+$((wx + $1))+$((wy + $2))" +repage -depth 8 rgb:- |
    md5sum | cut -d' ' -f1
}

# --- The game's things on screen -----------------------------------------------------------------

# Shot i (0 to 7) lies parked in the bottom strip, where the game puts it at start-up.
shot_parked() { is $((260 + 8 * $1)) 596 255 0 0; }

# The ship's outline passes through both sides of its start-up square, three rows above the middle.
ship_at_start() { is 456 285 128 128 255 && is 488 285 128 128 255; }
