# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What differs between the two editions, as the shell tests see it: the window's title, the
# program, and which mouse button fires and which flies. Keyed by edition, sound or silent.
# Sourced by xgame.sh, and so by every test that sources that.

# shellcheck disable=SC2034 # used by the tests that source this
declare -A title=([sound]="Zorvex vs. Graviks by Tavin Brevolt aka Quarn (version 1.06)" [silent]=Form1)
# shellcheck disable=SC2034
declare -A program=([sound]=Graviks-Sound [silent]=Graviks)
# The buttons as xdotool numbers them: 1 is the left button, 3 the right.
# shellcheck disable=SC2034
declare -A fire_button=([sound]=1 [silent]=3)
# shellcheck disable=SC2034
declare -A fly_button=([sound]=3 [silent]=1)

# driver_button BUTTON: xdotool's button number as the driver's `down` takes it, the game's own
# numbering, in which the right button is 2.
driver_button() {
  case $1 in
    1) echo 1 ;;
    3) echo 2 ;;
    *) echo "driver_button: no button $1" >&2 && return 1 ;;
  esac
}
