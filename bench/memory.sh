#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where each desktop edition's resident memory goes. Each program is started as
# side_by_side.sh starts it (Xvfb 1280x1024x24 with openbox, the level-1 field, the dummy sound
# driver), fires ten shots (five clicks of each button, 200 ms apart, then 2 s: the sound
# device open and both wave files decoded), and is then read from /proc: the peak (VmHWM), the
# resident size at the end and by kind (RssAnon, RssFile, RssShmem), and the resident pages of
# its mappings by what they are for (a library's own pages and those the loader wrote into,
# together). Debian's SDL2 links the clients of the sound servers, Wayland and DRM: under X11
# with the dummy sound driver the game calls none of them, but each is loaded and relocated.
#
# Usage: memory.sh [RUNS] [BUILD_DIR...]   (default 3 runs, build-perf; medians of the runs)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
dirs=("$@")
((${#dirs[@]} > 0)) || dirs=(build-perf)

work=$(mktemp -d)
xvfb_pid=
wm_pid=
game_pid=
cleanup() {
  local p
  for p in "$game_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$p" ] && kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=xplay.sh
source bench/xplay.sh

# The mappings by what they are for: the first pattern that matches a mapping's name wins.
groups='
the window frame, shared with the X server|^/SYSV
heap|^\[heap\]$
other private: background picture, stacks|^(\[stack\])?$
C and C++ runtime|/(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|libpthread)\.so
SDL2|/libSDL2-2\.0\.so
the program|/Graviks
X11 client|/lib(X11|X11-xcb|xcb|Xext|Xau|Xdmcp|Xrender|Xcursor|Xi|Xfixes|Xrandr|Xss)\.so
labels: SDL2_ttf, FreeType, HarfBuzz, GLib, fontconfig|/lib(SDL2_ttf-2\.0|freetype|harfbuzz|glib-2\.0|graphite2|pcre2-8|brotlidec|brotlicommon|png16|z|fontconfig|expat)\.so
pictures: libjpeg|/libjpeg\.so
SDL2_gfx|/libSDL2_gfx
linked by SDL2: sound servers, Wayland, DRM|/lib(asound|pulse|pulsecommon-[0-9.]+|samplerate|sndfile|FLAC|vorbis|vorbisenc|opus|ogg|mpg123|mp3lame|dbus-1|systemd|gcrypt|gpg-error|lzma|zstd|lz4|cap|asyncns|bsd|md|drm|gbm|wayland-egl|wayland-cursor|wayland-server|wayland-client|xkbcommon|decor-0|ffi)\.so
other|.
'

# One run of program $1: prints NAME=KiB words.
measure() {
  local program=$1 name wid
  name=$(basename "$program")
  cp bench/band.fixture "$work/fixture"
  start_x
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done
  (cd "$(dirname "$program")" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    GRAVIKS_TEST_FIXTURE="$work/fixture" "$program") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  wid=$(wait_window "${title[$name]}") || {
    echo "no window of $program: $(cat "$work/game.err")" >&2
    exit 1
  }
  sleep 1
  locate "$wid"
  local i
  for ((i = 0; i < 5; i++)); do
    xdotool mousemove $((wx + 300)) $((wy + 400)) click 1 sleep 0.2 click 3 sleep 0.2
  done
  sleep 2
  awk '/^(VmHWM|VmRSS|RssAnon|RssFile|RssShmem):/ { printf "%s=%s ", substr($1, 1, length($1) - 1), $2 }' \
    "/proc/$game_pid/status"
  awk -v groups="$groups" '
    BEGIN {
      n = split(groups, lines, "\n")
      for (i = 1; i <= n; i++) if (lines[i] != "") { k++; split(lines[i], f, "|"); name[k] = f[1]; rx[k] = substr(lines[i], length(f[1]) + 2) }
    }
    /^[0-9a-f]+-[0-9a-f]+ / { file = $6; for (i = 7; i <= NF; i++) file = file " " $i
      for (g = 1; g <= k; g++) if (file ~ rx[g]) break
      next }
    /^Rss:/ { rss[g] += $2 }
    END { for (g = 1; g <= k; g++) printf "g%d=%d ", g, rss[g] }' "/proc/$game_pid/smaps"
  echo
  kill -TERM "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  game_pid=""
  wm_pid=""
  xvfb_pid=""
}

edition_columns
alternate "$runs" run "$work/runs"

# The median of figure $2 in column $1, in MiB.
median() {
  awk -v c="$1" '$1 == c' "$work/runs" | tr ' ' '\n' | awk -F= -v n="$2" '$1 == n { print $2 }' |
    sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / 1024 }'
}

printf '%-56s' 'MiB, medians'
for c in "${!columns[@]}"; do printf ' %22s' "$(basename "$(dirname "${columns[$c]}")")/$(basename "${columns[$c]}")"; done
echo
rows=(VmHWM VmRSS RssAnon RssFile RssShmem)
labels=("peak (VmHWM)" "resident at the end (VmRSS)" "  private (RssAnon)" "  file pages (RssFile)" "  shared memory (RssShmem)")
g=0
while IFS='|' read -r label _; do
  [ -n "$label" ] || continue
  g=$((g + 1))
  rows+=("g$g")
  labels+=("$label")
done <<<"$groups"
for i in "${!rows[@]}"; do
  printf '%-56s' "${labels[$i]}"
  for c in "${!columns[@]}"; do printf ' %22s' "$(median "$c" "${rows[$i]}")"; done
  echo
done
