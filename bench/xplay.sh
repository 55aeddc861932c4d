# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the whole-program benchmarks share: an X server of their own, the field that keeps the
# game going, the synthetic play, and reading processor time. Source it after setting `work` (a
# folder of the caller's) and `play_seconds`.

# A benchmark's games keep nothing in the player's own folders, and start at once, as the
# synthetic play drives them, rather than wait for the player's first press or key.
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
export GRAVIKS_START_AT_ONCE=1

# user + sys clock ticks of a process, all its threads.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Processor time of a process in nanoseconds, summed over its threads as they are now.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print t }'; }

wall_ns() { date +%s%N; }

# Starts Xvfb 1280x1024x24 and sets xvfb_pid and DISPLAY.
start_x() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  local end=$((SECONDS + 30))
  until grep -q . "$work/display" 2>/dev/null; do
    ((SECONDS < end)) || {
      echo "Xvfb did not start" >&2
      exit 1
    }
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# band_fixture FILE [ROCKS]: the level-1 rocks (band.fixture, which the browser build's benchmark
# plays too) or ROCKS small ones drift sideways in a band along the top of the field and bounce as
# usual but never come down; the ship plays below them.
band_fixture() {
  local rocks=${2:-}
  if [ -z "$rocks" ]; then
    cp "$(dirname "${BASH_SOURCE[0]}")/band.fixture" "$1"
    return
  fi
  {
    # ROCKS rocks of 20 x 20 pixels in rows 12 pixels apart, 4 to 124 pixels down.
    echo "set rocks $rocks"
    local i
    for ((i = 0; i < rocks; i++)); do
      echo "set rock $i left $((((i * 37) % 880) * 15))"
      echo "set rock $i top $(((4 + (i % 11) * 12) * 15))"
      echo "set rock $i width 300"
      echo "set rock $i height 300"
      echo "set rock $i visible 1"
    done
    for i in $(seq 0 15); do echo "set drift $i $((40000 + 3000 * i)) 0"; done
  } >"$1"
}

# play_script WX WY [FLY FIRE]: one xdotool command line of play, pointer positions in client
# pixels from the client's corner (WX, WY): the ship flies between x 150 and 766 on row 400 (the
# fly button, default the right one) while the pointer sweeps beyond it and the fire button
# (default the left one) fires every 100 ms, always more than 50 pixels sideways of the ship so
# that shots fly level.
play_script() {
  local wx=$1 wy=$2 fly=${3:-3} fire=${4:-1} y=400 half k x
  local -a cmd=()
  for ((half = 0; half < play_seconds; half++)); do
    if ((half % 2 == 0)); then x=766; else x=150; fi
    cmd+=(mousemove $((wx + x)) $((wy + y)) click "$fly")
    for ((k = 1; k <= 20; k++)); do
      if ((half % 2 == 0)); then x=$((820 + k * 4)); else x=$((96 - k * 4)); fi
      cmd+=(sleep 0.05 mousemove $((wx + x)) $((wy + y)))
      ((k % 2 == 0)) && cmd+=(click "$fire")
    done
  done
  echo "${cmd[@]}"
}

# The id of the first window whose name starts with $1, waiting up to 30 s for it.
wait_window() {
  local wid= end=$((SECONDS + 30))
  until [ -n "$wid" ]; do
    ((SECONDS < end)) || return 1
    sleep 0.02
    wid=$(xwininfo -root -tree | awk -v n="\"$1" 'index($0, n) && !id { id = $1 } END { print id }')
  done
  echo "$wid"
}

# Sets wx and wy to the screen position of window $1's client area.
locate() {
  local info
  info=$(xwininfo -id "$1")
  wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}

# The windows' titles, by program.
declare -A title=([Graviks-Sound]=Zorvex [Graviks]=Form1)

# Sets `columns` to both editions of each build folder of `dirs`, as absolute paths.
edition_columns() {
  columns=()
  local dir name
  for dir in "${dirs[@]}"; do
    for name in Graviks-Sound Graviks; do
      [ -x "$dir/$name" ] || {
        echo "no $dir/$name: build first" >&2
        exit 1
      }
      columns+=("$(cd "$dir" && pwd)/$name")
    done
  done
}

# alternate RUNS WORD FILE: runs the caller's `measure` on each of `columns` in turn, RUNS times
# over, so that a machine's changing load falls on every program alike. Prints each result as
# "WORD N PROGRAM: FIGURES" and adds it to FILE as "COLUMN FIGURES".
alternate() {
  local r c line
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((r = 1; r <= $1; r++)); do
    for c in "${!columns[@]}"; do
      line=$(measure "${columns[$c]}")
      echo "$2 $r ${columns[$c]}: $line"
      echo "$c $line" >>"$3"
    done
  done
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
}
