#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game played to its end in the window with real X input, then sent from the best scores'
# screen to a real hall on loopback: H, a name typed with real keys, Enter; the hall lists the
# game with the score the game showed and the name typed, the screen says where it stands, and B
# hands the board's page to the desktop's opener. The case `continued` plays a game over two runs
# (closed, then --continue) and checks that the hall got the whole of it; `every` sends the game
# without H, as the settings ask, under the name they hold; `taken` types a name another player
# has, is told so, and chooses another with H.
#
# Usage: window_send_test.sh CASE PROGRAM_DIR BUILD_DIR
set -euo pipefail

case=$1
bin=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
edition=sound

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

hall_pid=
trap '[ -z "$hall_pid" ] || kill "$hall_pid" 2>/dev/null || true; cleanup' EXIT

"$build/graviks-hall" --listen 127.0.0.1:0 --state "$work/hall" 2>"$work/hall.log" &
hall_pid=$!
wait_for 20 grep -q 'listening on' "$work/hall.log" || fail "the hall did not start: $(cat "$work/hall.log")"
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/hall.log")
mkdir -p "$XDG_CONFIG_HOME/graviks"
printf 'graviks-settings 1\nsound on\nvolume 10\nhall = http://127.0.0.1:%s\n' "$port" \
  >"$XDG_CONFIG_HOME/graviks/settings"
if [ "$case" = every ]; then
  printf 'hall-name = Ada Lovelace\nhall-send = every-game\n' >>"$XDG_CONFIG_HOME/graviks/settings"
fi
# The desktop's opener, as the board's page reaches it.
mkdir -p "$work/opener"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$work" >"$work/opener/xdg-open"
chmod +x "$work/opener/xdg-open"

start_x
start_openbox
if [ "$case" = taken ]; then
  /usr/bin/python3 - "$port" <<'PY' || fail "another player could not take the name"
import http.client, sys
c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=10)
c.request("PUT", "/v1/players/me", '{"name": "Ada Lovelace"}',
          {"Authorization": "Key another-player-0123456789", "Content-Type": "application/json"})
assert c.getresponse().status == 200
PY
fi

# shoot_about: a few shots about the field, a moment apart.
shoot_about() {
  for spot in "200 150" "700 150" "200 450" "700 450" "450 100"; do
    # shellcheck disable=SC2086 # two numbers
    point_at $spot
    xdotool click "${fire_button[$edition]}"
    sleep 0.3
  done
}

open_window() {
  find_window "${title[$edition]}"
  wid=$found
  wait_for 60 eval 'xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q =' || fail "openbox did not frame the window"
  locate_client "$wid"
}

if [ "$case" = continued ]; then
  # The first part, then the window closed: the game is kept with its recording so far.
  start_game "${program[$edition]}" GRAVIKS_RECORD="$work/first.rec"
  open_window
  point_at 200 150
  xdotool click "${fire_button[$edition]}"
  sleep 1
  has_window "${program[$edition]}" && fail "the game ended before it was closed"
  # A logout's signal: the game is kept as the window's close keeps it.
  kill -TERM "$game_pid"
  expect_exit 143 "ending the program with SIGTERM"
  [ -s "$work/data/graviks/game-sound" ] || fail "no game kept"
  game_args=(--continue)
fi

start_game "${program[$edition]}" GRAVIKS_RECORD="$work/game.rec" PATH="$work/opener:$PATH"
open_window
[ "$case" = continued ] && { point_at 450 300; xdotool click "${fire_button[$edition]}"; }
shoot_about
wait_for 60 has_window "${program[$edition]}" || fail "no game-over box within a minute"
close_box "${program[$edition]}"
# The best scores' screen: H, the name typed, Enter.
sleep 1
game_running || fail "the program ended after the game-over box"
if [ "$case" != every ]; then
  xdotool key h
  sleep 0.5
  xdotool type --delay 50 "Ada Lovelacx"
  xdotool key BackSpace
  xdotool type "e"
  xdotool key Left Left Left Left Left Left Left Left BackSpace space Home Delete A End Return
fi
if [ "$case" = taken ]; then
  # Told under the table; H asks for another name, which goes with the game again.
  sleep 2
  grep -q '^hall-name' "$XDG_CONFIG_HOME/graviks/settings" && fail "the name taken was kept"
  xdotool key h
  sleep 0.5
  xdotool type --delay 50 "Ada 2"
  xdotool key Return
  sleep 1
  posts=$(grep -c 'POST /v1/games' "$work/hall.log")
  [ "$posts" -ge 2 ] || fail "the game was not sent again with the new name"
fi
# Listed: the outbox's game holds its standing, the name is kept in the settings.
listed() { grep -qs '^state listed' "$work/data/graviks/outbox/"sound-*; }
wait_for 30 listed || fail "the game was not listed: $(cat "$work/data/graviks/outbox/"sound-* 2>&1 | head -c 600)"
name="Ada Lovelace"
[ "$case" = taken ] && name="Ada 2"
grep -qx "hall-name = $name" "$XDG_CONFIG_HOME/graviks/settings" ||
  fail "the name was not kept: $(cat "$XDG_CONFIG_HOME/graviks/settings")"
final=$(sed -n 's/^# final //p' "$work/game.rec")
/usr/bin/python3 - "$port" "$final" "$work/data/graviks/outbox" "$case" "$work" "$name" <<'PY' || fail "the hall's board"
import glob, json, sys, urllib.request
port, final, outbox, case, work, name = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
want = [int(final["captions"][c]) for c in ("Score", "Level", "Kills")]
entry = open(sorted(glob.glob(outbox + "/sound-*"))[-1]).read()
listed = [l for l in entry.splitlines() if l.startswith("listed ")][0].split()[1:4]
assert [int(x) for x in listed] == want, (listed, want)
board = json.loads(urllib.request.urlopen(f"http://127.0.0.1:{port}/v1/boards/sound", timeout=10).read())
rows = [(g["name"], g["score"]) for g in board["games"]]
assert rows == [(name, want[0])], rows
if case == "continued":
    # The whole game: the first run's lines, then the second's.
    sent = urllib.request.urlopen(
        f"http://127.0.0.1:{port}/v1/games/{board['games'][0]['id']}/recording", timeout=10).read().decode()
    first = open(work + "/first.rec").read().splitlines()
    assert first[-1].startswith("# final "), first[-1]
    assert sent.startswith("\n".join(first[:-1]) + "\n"), "the first run's lines are not sent first"
    assert sent.count("\n# final ") == 1 and len(sent.splitlines()) > len(first), "no second part"
print(rows)
PY
# The screen says where the game stands; B opens the board's page.
xdotool key b
wait_for 10 test -s "$work/opened" || fail "B opened nothing"
[ "$(cat "$work/opened")" = "http://127.0.0.1:$port/boards/sound" ] ||
  fail "B opened $(cat "$work/opened")"
import -window root "$work/screen.png"
# Escape leaves the screen and the program, as before.
xdotool key Escape
expect_exit 0 "Escape on the best scores' screen"
kill -TERM "$hall_pid"
status=0
wait "$hall_pid" || status=$?
hall_pid=
[ "$status" -eq 0 ] || fail "the hall ended with status $status"
echo "PASS: $case"
