#!/usr/bin/env bash
# The programs as a desktop sees them, on an X server of the test's own.
#
#   identity-sound, identity-silent: the program, started under another file name, still gives
#     its window the class its desktop entry names in StartupWMClass, so the desktop groups the
#     window under its launcher.
#
# Usage: desktop_test.sh CASE PROGRAM_DIR X_CLOSE
set -euo pipefail

case_name=$1
bin=$2
x_close=$3
packaging=$(cd "$(dirname "$0")/../../packaging" && pwd)
# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

declare -A title=([sound]="$sound_title" [silent]=Form1)
declare -A program=([sound]=Graviks-Sound [silent]=Graviks)
declare -A entry=([sound]=graviks-sound.desktop [silent]=graviks.desktop)

# The value of KEY in the desktop entry $1.
entry_value() { awk -F= -v key="$2" '$1 == key { print $2 }' "$packaging/$1"; }

run_identity() {
  local edition=$1
  local class
  class=$(entry_value "${entry[$edition]}" StartupWMClass)
  [ "$class" = "${program[$edition]}" ] ||
    fail "${entry[$edition]} says StartupWMClass=$class, not ${program[$edition]}"

  start_x
  mkdir "$work/bin"
  cp "$bin/${program[$edition]}" "$work/bin/graviks-renamed"
  start_game "$work/bin/graviks-renamed"
  find_window "${title[$edition]}"
  local wid=$found
  local got
  got=$(xprop -id "$wid" WM_CLASS)
  [ "$got" = "WM_CLASS(STRING) = \"$class\", \"$class\"" ] || fail "the window's class: $got"

  "$x_close" "$wid"
  expect_exit_0 "closing the window"
}

case "$case_name" in
  identity-sound) run_identity sound ;;
  identity-silent) run_identity silent ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
