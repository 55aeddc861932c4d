#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Same hits, same results: the script same-hits.script runs through graviks-headless in both
# editions, with each edition's fire and fly buttons put in for FIRE and FLY. The counters after
# every hit and the game-over message must be the same in both; the silent edition's two
# level-change boxes and the sound edition's sounds are the only differences.
#
# Usage: same_hits_test.sh HEADLESS
set -euo pipefail

headless=$1
script=$(dirname "$0")/same-hits.script

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

game_over="You got to Level 2, Destroying 17 rock. Creating a score of 4140!"

for edition in sound silent; do
  out=$work/$edition
  fire=$(driver_button "${fire_button[$edition]}")
  fly=$(driver_button "${fly_button[$edition]}")
  sed "s/^down FIRE /down $fire /; s/^down FLY /down $fly /" "$script" |
    "$headless" --edition "$edition" >"$out.events" 2>"$out.err" ||
    fail "the $edition edition's run failed: $(cat "$out.err")"
  [ "$(tail -n 1 "$out.events")" = '{"event":"end"}' ] || fail "the $edition edition's game did not end"
  grep -o '"captions":{[^}]*}' "$out.events" >"$out.captions"
  # The message boxes' texts, in order; their titles are the programs' names.
  grep '^{"event":"msgbox"' "$out.events" | sed 's/.*"text":"\(.*\)"}$/\1/' >"$out.boxes"
done

fires=$(grep -c '^down FIRE ' "$script")
[ "$(wc -l <"$work/sound.captions")" -eq "$fires" ] || fail "not one dump per shot"
diff "$work/sound.captions" "$work/silent.captions" >"$work/diff" ||
  fail "the counters differ between the editions (sound <, silent >): $(head -n 6 "$work/diff")"

# One game-over message, the same in both; the silent edition's two boxes at the level change.
printf '%s\n' "$game_over" | diff - "$work/sound.boxes" >/dev/null ||
  fail "the sound edition's boxes: $(cat "$work/sound.boxes")"
printf '%s\n' "Loading Next Level" "Next Level Loaded" "$game_over" | diff - "$work/silent.boxes" \
  >/dev/null || fail "the silent edition's boxes: $(cat "$work/silent.boxes")"

# Every shot of the script hits: the sound edition plays fire.wav and hit.wav once per shot, the
# silent edition nothing.
for sound in fire hit; do
  count=$(grep -c "^{\"event\":\"sound\",\"file\":\"$sound.wav\"}\$" "$work/sound.events" || true)
  [ "$count" -eq "$fires" ] || fail "the sound edition played $sound.wav $count times, not $fires"
done
! grep -q '"event":"sound"' "$work/silent.events" || fail "the silent edition played a sound"
echo "PASS: same hits, same results"
