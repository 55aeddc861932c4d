#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The hall of fame's server started for real on a free loopback port with SQLite, sent real
recordings of real games (played through the game's runner and recorded by the game's recorder).

Usage: hall_test.py CASE BUILD_DIR
  CASE: listed (real games listed with their scores, boards, resends) | refusals (every refusal,
        strict and by the replay) | players (names, removal) | limits (queue, hourly limits, body
        caps, the bodies' memory, a locked database) | full (the database's file system full) | stored (the stored
        games of every board replayed) | killed (SIGKILL while games are sent) | hostile
        (malformed, oversized, slow and flooding clients) | pages (the boards' HTML, the site, the
        administrator's commands) | cors (what a page of another site may call; the hall's own pages
        told that it is their hall) | schema (a database of an earlier schema brought up to date) |
        stop (SIGTERM with a request in flight) | postgresql (two halls on one PostgreSQL, a name
        taken at the same moment; run under pg_virtualenv)
"""
import atexit
import gzip
import html
import http.client
import json
import os
import re
import resource
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CASE, BUILD = sys.argv[1], os.path.abspath(sys.argv[2])
HALL = os.path.join(BUILD, "graviks-hall")
PLAY = os.path.join(BUILD, "hall_play_game")
work = tempfile.mkdtemp(prefix="hall-test-")
started = []  # every hall started, ended when the test ends whichever way
mounted = []  # file systems of the test's own, unmounted once the halls have ended


@atexit.register
def clean_up():
    for proc in started:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    for folder in mounted:
        subprocess.run(["umount", folder])
    shutil.rmtree(work, ignore_errors=True)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Hall:
    """A graviks-hall process on 127.0.0.1 with a database in a folder of its own."""

    def __init__(self, *args, state=None):
        self.state = state or tempfile.mkdtemp(dir=work)
        if "--database" not in args and os.environ.get("HALL_DATABASE"):
            args = ("--database", os.environ["HALL_DATABASE"], *args)
        self.log = open(os.path.join(self.state, "log"), "a+")
        self.start = self.log.tell()  # earlier runs on this state wrote before here
        self.proc = subprocess.Popen([HALL, "--listen", "127.0.0.1:0", "--state", self.state, *args],
                                     stderr=self.log, stdout=subprocess.DEVNULL)
        started.append(self.proc)
        deadline = time.time() + 10
        self.port = None
        while self.port is None:
            check(time.time() < deadline and self.proc.poll() is None,
                  "the hall did not start: " + self.text())
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.text())
            if m:
                self.port = int(m.group(1))
            else:
                time.sleep(0.02)

    def text(self):
        self.log.flush()
        with open(self.log.name) as f:
            f.seek(self.start)
            return f.read()

    def request(self, method, path, body=None, headers=None, timeout=10):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            data = r.read()
            return r.status, dict(r.getheaders()), data
        finally:
            c.close()

    def json(self, method, path, body=None, headers=None):
        status, head, data = self.request(method, path, body, headers)
        try:
            return status, head, json.loads(data) if data else None
        except ValueError:
            fail(f"{method} {path} answered {status} with no JSON: {data[:300]!r}")

    def submit(self, text, key, gzipped=False):
        headers = {"Authorization": "Key " + key, "Content-Type": "text/plain"}
        body = text.encode() if isinstance(text, str) else text
        if gzipped:
            body = gzip.compress(body)
            headers["Content-Encoding"] = "gzip"
        return self.json("POST", "/v1/games", body, headers)

    def settled(self, game_id, within=20):
        """The game's answer once it is no longer queued."""
        deadline = time.time() + within
        while time.time() < deadline:
            status, _, answer = self.json("GET", "/v1/games/" + game_id)
            check(status == 200, f"GET of game {game_id} answered {status}: {answer}")
            if answer["status"] != "queued":
                return answer
            time.sleep(0.05)
        fail(f"game {game_id} is still queued after {within} s")

    def stop(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        return self.proc.wait(timeout=15)


def key(n):
    return f"key-{n:04d}-" + "0123456789abcdef" * 2


def play(edition, shots, *extra):
    """A real game's recording: its text and its final captions."""
    play.count += 1
    path = os.path.join(work, f"{edition}-{shots}-{play.count}.rec")
    subprocess.run([PLAY, edition, path, str(shots), *extra], check=True)
    with open(path) as f:
        text = f.read()
    return text, final_captions(text)


play.count = 0


def final_captions(text):
    last = text.rstrip("\n").split("\n")[-1]
    check(last.startswith("# final "), "a recording without its final state")
    return json.loads(last[len("# final "):])["captions"]


def listed(hall, text, who):
    status, _, answer = hall.submit(text, who)
    check(status == 202, f"a real game was answered {status}: {answer}")
    answer = hall.settled(answer["id"])
    check(answer["status"] == "listed", f"a real game was not listed: {answer}")
    return answer


# --- the cases --------------------------------------------------------------------------------

def case_listed():
    hall = Hall()
    games = {
        "sound": [play("sound", s) for s in (0, 3, 4, 5, 30)],
        "silent": [play("silent", s) for s in (3, 10)],
    }
    full_screen, full_caps = play("sound", 10, "1280", "1000")
    second = os.path.join(work, "second.rec")
    continued_text, _ = play("sound", 30, "--stop-after", "700", second)
    with open(second) as f:
        rest = f.read()
    continued_text += rest
    continued_caps = final_captions(rest)
    answers = {}
    for edition, plays in games.items():
        for i, (text, caps) in enumerate(plays):
            answer = listed(hall, text, key(100 + i))
            for field, caption in (("score", "Score"), ("level", "Level"), ("pieces", "Kills")):
                check(answer[field] == int(caps[caption]),
                      f"{edition} game {i}: the hall lists {field} {answer[field]}, the game ended with {caps}")
            check(answer["field"] == [924, 642], f"the field of a window at its usual size: {answer}")
            answers[(edition, i)] = answer
    # Gzipped, full screen, continued: each listed with its own score.
    answer = hall.submit(full_screen, key(200), gzipped=True)[2]
    answer = hall.settled(answer["id"])
    check(answer["status"] == "listed" and answer["score"] == int(full_caps["Score"]),
          f"a gzipped full-screen game: {answer}")
    check(answer["field"] == [1280, 1000] and answer["board"] == "large" and answer["rank"] == 1 and
          answer["of"] == 1, f"a full screen's game is on a board of its own: {answer}")
    answer = listed(hall, continued_text, key(201))
    check(answer["score"] == int(continued_caps["Score"]), f"a continued game: {answer}")

    # The same recording again, from anyone: the first answer.
    text, _ = games["sound"][4]
    status, _, again = hall.submit(text, key(999))
    check(status == 200 and again == hall.json("GET", "/v1/games/" + answers[("sound", 4)]["id"])[2],
          f"a resent game is answered {status} {again}")
    # A player's second game: only their best is on the board.
    listed(hall, play("sound", 1)[0], key(104))

    status, _, board = hall.json("GET", "/v1/boards/sound")
    check(status == 200, f"the board answered {status}")
    scores = [(g["rank"], g["score"]) for g in board["games"]]
    want = sorted((int(c["Score"]) for _, c in games["sound"] + [(0, continued_caps)]), reverse=True)
    check([s for _, s in scores] == want, f"the board's scores {scores}, not {want}")
    for (rank, score), (prev_rank, prev_score) in zip(scores[1:], scores):
        check(rank == prev_rank if score == prev_score else rank == scores.index((rank, score)) + 1,
              f"ranks {scores}: equal scores share a rank, the next comes after all of them")
    check(board["players"] == len(want), f"the board counts {board['players']} players")
    large = hall.json("GET", "/v1/boards/sound?field=large")[2]
    check([g["score"] for g in large["games"]] == [int(full_caps["Score"])], f"the large fields' board: {large}")
    status, _, silent = hall.json("GET", "/v1/boards/silent")
    check([g["score"] for g in silent["games"]] ==
          sorted((int(c["Score"]) for _, c in games["silent"]), reverse=True), f"the silent board: {silent}")
    # A listed game's recording is the one sent, and replays again to the same end.
    status, head, data = hall.request("GET", f"/v1/games/{answers[('sound', 4)]['id']}/recording")
    check(status == 200 and data.decode() == text, "the recording served is not the one sent")
    replay = subprocess.run([os.path.join(BUILD, "graviks-headless"), "--edition", "sound"],
                            input=data, capture_output=True)
    score = answers[("sound", 4)]["score"]
    check(f"Creating a score of {score}!" in replay.stdout.decode() and '"event":"end"' in
          replay.stdout.decode(), "the served recording does not replay to its game over")
    check(hall.stop() == 0, "SIGTERM did not end the hall cleanly")


def case_refusals():
    hall = Hall("--per-key", "1000", "--per-address", "1000")
    text, _ = play("sound", 3)
    lines = text.split("\n")  # lines[-1] is empty: the text ends with a line ending
    header, body, final = lines[0], lines[1:-2], lines[-2]
    last_event = len(lines) - 2  # the number of the last event's line

    def with_lines(*inserted, at=2):
        out = lines[:at - 1] + list(inserted) + lines[at - 1:]
        return "\n".join(out)

    # Read strictly: refused at once, naming the line.
    strict = [
        ("empty", "", "empty"),
        ("a driver's script", "tick rocks\n", "line 1"),
        ("an unknown version", text.replace("version 1.06", "version 9.99", 1), "line 1"),
        ("a set line", with_lines("set caption Score 999999999"), "line 2"),
        ("a rock click", with_lines("click-rock 0", at=4), "line 4"),
        ("a dump", with_lines("dump", at=5), "line 5"),
        ("an unknown line", with_lines("fly 1 2", at=3), "line 3"),
        ("a blank line", with_lines("", at=3), "line 3"),
        ("a comment", with_lines("# hello", at=3), "line 3"),
        ("a long line", with_lines("move " + "1" * 80 + " 15", at=3), "line 3"),
        ("half a pixel", with_lines("move 7.3 15", at=3), "line 3"),
        ("a number not as written", with_lines("move 015 15", at=3), "line 3"),
        ("a press outside", with_lines("down 1 99990 15", at=3), "line 3"),
        ("no such button", with_lines("down 3 15 15", at=3), "line 3"),
        ("a window no one has", text.replace("outer 13860 9630", "outer 13861 9630", 1), "line 2"),
        ("no window at all", text.replace("outer 13860 9630", "outer 0 0", 1), "line 2"),
        ("an event before the size", with_lines("tick rocks", at=2), "line 2"),
        ("a tick count not written", with_lines("tick rocks 1", at=3), "line 3"),
        ("a cut in the middle", with_lines("cut-at-box 1", at=3), "line 5"),
        ("no final state", "\n".join(lines[:-2]) + "\n", "final"),
        ("a cut line", text[:-1], "part-way"),
        ("lines after the end", text + "tick rocks\n", f"line {len(lines)}"),
        ("another edition continued", text + text.replace("Graviks-Sound", "Graviks", 1).replace(
            "sound edition", "silent edition", 1), f"line {len(lines)}"),
    ]
    for name, sent, where in strict:
        status, _, answer = hall.submit(sent, key(1))
        check(status == 422 and where in answer["error"],
              f"{name}: answered {status} {answer}, not 422 naming {where!r}")
    # Not a recording at all.
    for name, headers, body, want in [
        ("no key", {"Content-Type": "text/plain"}, text, 401),
        ("a short key", {"Authorization": "Key abc", "Content-Type": "text/plain"}, text, 401),
        ("another scheme", {"Authorization": "Bearer " + key(1), "Content-Type": "text/plain"}, text, 401),
        ("JSON", {"Authorization": "Key " + key(1), "Content-Type": "application/json"}, text, 415),
        ("not gzip", {"Authorization": "Key " + key(1), "Content-Type": "text/plain",
                      "Content-Encoding": "gzip"}, text, 422),
        ("brotli", {"Authorization": "Key " + key(1), "Content-Type": "text/plain",
                    "Content-Encoding": "br"}, text, 415),
    ]:
        status, _, answer = hall.json("POST", "/v1/games", body.encode(), headers)
        check(status == want, f"{name}: answered {status} {answer}, not {want}")

    # Read well, refused by the replay: queued, then refused with the reason.
    def refused(sent, why, name):
        status, _, answer = hall.submit(sent, key(2))
        check(status == 202, f"{name}: answered {status} {answer}")
        answer = hall.settled(answer["id"])
        check(answer["status"] == "refused" and why in answer["reason"], f"{name}: {answer}")

    fresh, _ = play("sound", 6)
    refused(fresh.replace('"Score":"', '"Score":"9', 1), "edited", "an edited score")
    refused(with_lines("tick rocks 5", at=last_event + 1), "end", "events after the game over")
    stopped, _ = play("sound", 30, "--stop-after", "700", os.path.join(work, "continued.rec"))
    refused(stopped, "game over", "a game that does not end")
    check(hall.stop() == 0, "SIGTERM did not end the hall cleanly")

    # A replay that crashes, or runs out of its time, refuses that game only.
    crash = os.path.join(work, "crash.sh")
    spin = os.path.join(work, "spin.sh")
    with open(crash, "w") as f:
        f.write("#!/bin/sh\nkill -SEGV $$\n")
    with open(spin, "w") as f:
        f.write("#!/bin/sh\nwhile :; do :; done\n")
    os.chmod(crash, 0o755)
    os.chmod(spin, 0o755)
    for program, why in ((crash, "failed"), (spin, "time")):
        hall = Hall("--replay", program, "--replay-cpu", "1")
        status, _, answer = hall.submit(text, key(3))
        answer = hall.settled(answer["id"])
        check(answer["status"] == "refused" and why in answer["reason"], f"{program}: {answer}")
        check(hall.json("GET", "/v1/boards/sound")[0] == 200, "the hall stopped serving")
        hall.stop()

    # The replay starts with no signal blocked, and SIGPIPE not ignored, whatever the hall's threads do.
    signals = os.path.join(work, "signals.sh")
    with open(signals, "w") as f:
        f.write("#!/bin/sh\nwhile read -r name value; do case $name in SigBlk:) b=$value;; SigIgn:) i=$value;; esac\n"
                "done < /proc/self/status\necho \"mask $b ignored $i\" >&2\nexit 1\n")
    os.chmod(signals, 0o755)
    hall = Hall("--replay", signals)
    answer = hall.settled(hall.submit(text, key(3))[2]["id"])
    got = re.search(r"mask ([0-9a-f]+) ignored ([0-9a-f]+)", answer.get("reason", ""))
    check(got is not None and int(got.group(1), 16) == 0 and int(got.group(2), 16) & (1 << (signal.SIGPIPE - 1)) == 0,
          f"the replay's signals: {answer}")
    hall.stop()

    # A replay program gone since the start (a package upgraded) is the hall's fault: the game
    # stays queued, to be tried again, and the log says why.
    gone = os.path.join(work, "gone.sh")
    shutil.copy(crash, gone)
    hall = Hall("--replay", gone)
    os.remove(gone)
    status, _, answer = hall.submit(text, key(3))
    check(status == 202, f"with the replay gone: answered {status} {answer}")
    deadline = time.time() + 20
    while "cannot start the replay program" not in hall.text() and time.time() < deadline:
        time.sleep(0.1)
    check("cannot start the replay program" in hall.text(), f"the log does not say why: {hall.text()}")
    answer = hall.json("GET", "/v1/games/" + answer["id"])[2]
    check(answer["status"] == "queued", f"a game refused for the hall's own fault: {answer}")
    hall.stop()


def case_players():
    hall = Hall()
    text, caps = play("sound", 4)
    listed(hall, text, key(1))
    for name, who, want in [
        ("Ann", 1, 200),
        ("ann", 2, 409),             # taken, ignoring case
        ("ANN", 1, 200),             # a player may change the case of their own name
        ("Zo\u00eb", 2, 200),
        ("zoe\u0308", 3, 409),       # the same name once normalised and folded
        ("x" * 24, 3, 200),
        ("x" * 25, 4, 422),
        ("\u00e9" * 24, 4, 200),     # characters, not bytes
        ("", 5, 422),
        (" pad", 5, 422),
        ("bell\u0007", 5, 422),
        ("left\u202eright", 5, 422),
        ("zero\u200bwidth", 5, 422),
        ("tab\there", 5, 422),
    ]:
        status, _, answer = hall.json("PUT", "/v1/players/me", json.dumps({"name": name}).encode(),
                                      {"Authorization": "Key " + key(who)})
        check(status == want, f"the name {name!r} for player {who}: {status} {answer}, not {want}")
    for body, want in [(b"{", 400), (b'{"name": 5}', 400), (b"[]", 400), (b'{"name":"\xff"}', 400)]:
        status, _, answer = hall.json("PUT", "/v1/players/me", body, {"Authorization": "Key " + key(6)})
        check(status == want, f"the body {body!r}: {status} {answer}")
    check(hall.json("PUT", "/v1/players/me", b'{"name":"x"}')[0] == 401, "a name without a key")
    board = hall.json("GET", "/v1/boards/sound")[2]
    check([g["name"] for g in board["games"]] == ["ANN"], f"the board's names: {board}")
    status, _, answer = hall.json("DELETE", "/v1/players/me", None, {"Authorization": "Key " + key(1)})
    check(status == 200 and answer["removed_games"] == 1, f"DELETE: {status} {answer}")
    check(hall.json("GET", "/v1/boards/sound")[2]["games"] == [], "a removed player's game is listed")
    # The key is kept only as its hash; addresses only salted.
    db = sqlite3.connect(os.path.join(hall.state, "hall.sqlite"))
    dump = "\n".join(db.iterdump())
    check(key(1) not in dump and key(2) not in dump and "127.0.0.1" not in dump,
          "a key or an address is stored as it was sent")
    hall.stop()


def case_limits():
    text = [play("sound", s)[0] for s in (1, 2, 3)]
    hall = Hall("--replayers", "0", "--queue", "2")
    for i, t in enumerate(text):
        status, head, answer = hall.submit(t, key(10 + i))
        if i < 2:
            check(status == 202, f"a game in a queue with room: {status} {answer}")
        else:
            check(status == 503 and head.get("Retry-After", "").isdigit(),
                  f"a game past the queue's room: {status} {head} {answer}")
    hall.stop()
    # A game refused for the queue's room counts against neither the key's nor the address's
    # hour: sent again once there is room, it is taken, and the next one is the one past them.
    hall = Hall("--replayers", "0", "--queue", "1", "--per-key", "2", "--per-address", "2")
    for i, want in ((0, 202), (1, 503), (1, 503), (2, 503)):
        status, _, answer = hall.submit(text[i], key(15))
        check(status == want, f"game {i + 1} with room for one: {status} {answer}, not {want}")
    hall.stop()
    hall = Hall("--replayers", "0", "--queue", "10", "--per-key", "2", "--per-address", "2",
                state=hall.state)
    for i, want in ((1, 202), (2, 429)):
        status, _, answer = hall.submit(text[i], key(15))
        check(status == want, f"game {i + 1} once there is room: {status} {answer}, not {want}")
    hall.stop()
    hall = Hall("--replayers", "0", "--per-key", "2")
    for i, t in enumerate(text):
        status, head, answer = hall.submit(t, key(20))
        check(status == (429 if i == 2 else 202), f"game {i + 1} of a key limited to 2: {status} {answer}")
    hall.stop()
    hall = Hall("--replayers", "0", "--per-address", "2")
    for i, t in enumerate(text):
        status, head, answer = hall.submit(t, key(30 + i))
        check(status == (429 if i == 2 else 202), f"game {i + 1} of an address limited to 2: {status}")
    # 8 MiB is read; a byte more is refused while reading; a gzip bomb is refused inflating.
    # (The answer comes once the header is read: a client still sending may see the connection
    # close before it reads the answer, so this one sends the start of its body only.)
    for length, want in ((8 * 1024 * 1024 + 1, b" 413 "), (8 * 1024 * 1024, b" 422 ")):
        s = socket.create_connection(("127.0.0.1", hall.port), timeout=10)
        s.sendall(b"POST /v1/games HTTP/1.1\r\nAuthorization: Key " + key(40).encode() +
                  b"\r\nContent-Type: text/plain\r\nContent-Length: " + str(length).encode() + b"\r\n\r\n")
        try:
            for _ in range(length // 65536 + 1):
                s.sendall(b"x" * min(65536, length))
                length -= min(65536, length)
                if length == 0:
                    break
        except OSError:
            pass
        out = s.recv(4096)
        s.close()
        check(out.split(b"\r\n")[0].find(want) > 0, f"a body of {length} bytes: {out[:200]!r}")
    bomb = gzip.compress(b"tick rocks\n" * (4 * 1024 * 1024))
    status, _, answer = hall.json("POST", "/v1/games", bomb, {
        "Authorization": "Key " + key(41), "Content-Type": "text/plain", "Content-Encoding": "gzip"})
    check(status == 422 and "longer" in answer["error"], f"a gzip bomb: {status} {answer}")
    # The bodies in flight take 64 MiB at most together, whatever the connections: with eight at
    # the cap on their way, a ninth body, however small, is answered 503 at its header, while a
    # request without a body is answered; once one of the eight has gone, a body is read again.
    def post_head(length):
        return (b"POST /v1/games HTTP/1.1\r\nAuthorization: Key " + key(42).encode() +
                b"\r\nContent-Type: text/plain\r\nContent-Length: " + str(length).encode() +
                b"\r\n\r\n")

    def small_body():
        with socket.create_connection(("127.0.0.1", hall.port), timeout=10) as s:
            s.sendall(post_head(5) + b"hello")
            return s.recv(4096).split(b"\r\n")

    held = []
    for _ in range(8):
        held.append(socket.create_connection(("127.0.0.1", hall.port), timeout=10))
        held[-1].sendall(post_head(8 * 1024 * 1024) + b"x" * 65536)
    deadline = time.time() + 10
    while (answer := small_body())[0].find(b" 503 ") < 0:
        check(time.time() < deadline, f"a ninth body with eight at the cap: {answer[0]!r}")
    check(any(line.startswith(b"Retry-After: ") for line in answer), f"a 503 without Retry-After: {answer}")
    check(hall.request("GET", "/v1/boards/sound")[0] == 200, "a board while the bodies' memory is taken")
    held.pop().close()
    deadline = time.time() + 10
    while (answer := small_body())[0].find(b" 422 ") < 0:
        check(time.time() < deadline, f"a body once one of the eight has gone: {answer[0]!r}")
    for s in held:
        s.close()
    hall.stop()

    # The database locked by another: 503 with Retry-After, and the hall goes on once it is free.
    hall = Hall("--replayers", "0")
    db = sqlite3.connect(os.path.join(hall.state, "hall.sqlite"), isolation_level=None)
    db.execute("BEGIN EXCLUSIVE")
    status, head, answer = hall.submit(text[0], key(50))
    check(status == 503 and "Retry-After" in head, f"a game sent to a locked database: {status} {answer}")
    db.execute("ROLLBACK")
    db.close()
    status, _, answer = hall.submit(text[0], key(50))
    check(status == 202, f"the same game once the database is free: {status} {answer}")
    check(hall.stop() == 0, "the hall did not go on")


def case_full():
    """The database's folder full: the game that does not fit is answered 503 and is not listed,
    the listed games still read, and once there is room the same game is listed."""
    folder = os.path.join(work, "small")
    os.mkdir(folder)
    if os.getuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "graviks-test", folder],
                                          stderr=subprocess.DEVNULL).returncode != 0:
        print("SKIP: mounting a file system takes root")
        sys.exit(0)
    mounted.append(folder)
    first, later = play("sound", 4)[0], play("sound", 30)[0]
    hall = Hall("--database", "sqlite:" + os.path.join(folder, "hall.sqlite"))
    before = listed(hall, first, key(1))
    # Filled to the last page: the next write of the database fails.
    filler = os.path.join(folder, "filler")
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
    status, head, answer = hall.submit(later, key(2))
    check(status == 503 and head.get("Retry-After", "").isdigit(),
          f"a game sent to a full database: {status} {head} {answer}")
    check(hall.proc.poll() is None, "the hall ended on a full disk")
    board = hall.json("GET", "/v1/boards/sound")
    check(board[0] == 200 and [g["id"] for g in board[2]["games"]] == [before["id"]],
          f"the board of a full database: {board}")
    check(hall.json("GET", "/v1/games/" + before["id"])[2] == before, "a listed game reads otherwise")
    status, _, data = hall.request("GET", f"/v1/games/{before['id']}/recording")
    check(status == 200 and data.decode() == first, "a listed game's recording on a full disk")
    os.remove(filler)
    answer = listed(hall, later, key(2))
    check(answer["score"] == int(final_captions(later)["Score"]), f"the game once there is room: {answer}")
    check(hall.stop() == 0, "SIGTERM did not end the hall cleanly")
    db = sqlite3.connect(os.path.join(folder, "hall.sqlite"))
    check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the database is damaged")
    db.close()


def case_killed():
    """SIGKILL while games are sent and replayed: nothing listed is lost, nothing half-written."""
    games = [play("sound", s)[0] for s in range(0, 12)] + [play("silent", s)[0] for s in range(0, 8)]
    state = tempfile.mkdtemp(dir=work)
    answered = {}
    for round_ in range(3):
        hall = Hall("--per-key", "1000", "--per-address", "1000", state=state)

        def send(i):
            try:
                status, _, answer = hall.submit(games[i], key(i))
                if status in (200, 202):
                    answered[i] = answer["id"]
            except OSError:
                pass  # killed mid-request: the client may send it again

        threads = [threading.Thread(target=send, args=(i,)) for i in range(len(games))]
        for t in threads:
            t.start()
        time.sleep(0.05 + 0.1 * round_)
        hall.proc.send_signal(signal.SIGKILL)
        hall.proc.wait()
        for t in threads:
            t.join()
    hall = Hall(state=state)
    # Every game answered before a kill is there; the queue drains; the board holds each once,
    # with the score its recording ends with.
    for i, game_id in answered.items():
        answer = hall.settled(game_id, within=60)
        check(answer["status"] == "listed", f"game {i} after the kills: {answer}")
        check(answer["score"] == int(final_captions(games[i])["Score"]), f"game {i}: {answer}")
    for i, text in enumerate(games):
        status, _, answer = hall.submit(text, key(i))
        check(status in (200, 202), f"game {i} sent again: {status} {answer}")
        check(hall.settled(answer["id"], within=60)["status"] == "listed", f"game {i} not listed")
    ids = [g["id"] for e in ("sound", "silent") for g in hall.json("GET", f"/v1/boards/{e}")[2]["games"]]
    check(len(ids) == len(set(ids)) == len(games), f"the boards hold {len(ids)} games, not {len(games)} once each")
    hall.stop()
    db = sqlite3.connect(os.path.join(state, "hall.sqlite"))
    check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the database is damaged")
    check(db.execute("SELECT COUNT(*) FROM games WHERE status = 'listed' AND (score IS NULL OR "
                     "finished IS NULL)").fetchone()[0] == 0, "a half-written game is listed")


def case_hostile():
    hall = Hall("--timeout", "2")
    started = time.time()

    def raw(data, wait=5):
        s = socket.create_connection(("127.0.0.1", hall.port), timeout=wait)
        try:
            s.sendall(data)
            out = b""
            while True:
                try:
                    chunk = s.recv(65536)
                except (socket.timeout, ConnectionResetError):
                    break
                if not chunk:
                    break
                out += chunk
            return out
        finally:
            s.close()

    for name, data, want in [
        ("garbage", b"\x00\x01\x02 hello\r\n\r\n", b" 400 "),
        ("a header over 8 KiB", b"GET / HTTP/1.1\r\nX: " + b"a" * 9000 + b"\r\n\r\n", b" 431 "),
        ("a length over the cap", b"POST /v1/games HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", b" 413 "),
        ("a bad length", b"POST /v1/games HTTP/1.1\r\nContent-Length: -5\r\n\r\n", b" 400 "),
        ("an unknown call", b"GET /v1/nothing HTTP/1.1\r\nConnection: close\r\n\r\n", b" 404 "),
        ("a path out of the site", b"GET /../../etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n", b" 404 "),
        ("a wrong method", b"DELETE /v1/boards/sound HTTP/1.1\r\nConnection: close\r\n\r\n", b" 405 "),
        ("no such edition", b"GET /v1/boards/%3Cscript%3E HTTP/1.1\r\nConnection: close\r\n\r\n", b" 404 "),
        ("no such game", b"GET /v1/games/'%20OR%201=1 HTTP/1.1\r\nConnection: close\r\n\r\n", b" 404 "),
    ]:
        out = raw(data)
        check(out.split(b"\r\n")[0].find(want) > 0, f"{name}: answered {out[:200]!r}")
    # Slow and idle connections are closed at the deadline, the slow one without an answer.
    slow = socket.create_connection(("127.0.0.1", hall.port))
    slow.sendall(b"GET / HTTP/1.1\r\n")
    idle = socket.create_connection(("127.0.0.1", hall.port))
    t0 = time.time()
    for s in (slow, idle):
        s.settimeout(10)
        while True:
            try:
                if s.send(b"X") <= 0:
                    break
                time.sleep(0.2)
            except OSError:
                break
    check(time.time() - t0 < 8, f"slow connections were kept {time.time() - t0:.1f} s")
    # A flood of connections and requests: the hall still answers.
    flood = []
    for _ in range(300):
        try:
            flood.append(socket.create_connection(("127.0.0.1", hall.port), timeout=2))
        except OSError:
            break
    pipelined = b"GET /v1/boards/sound HTTP/1.1\r\nHost: x\r\n\r\n" * 200
    for s in flood[:50]:
        try:
            s.sendall(pipelined)
        except OSError:
            pass
    for s in flood:
        s.close()
    status, _, _ = hall.request("GET", "/v1/boards/sound")
    check(status == 200, f"after a flood the board answered {status}")
    check(hall.proc.poll() is None, "the hall died")
    check(time.time() - started < 60, "the hostile clients took too long")
    check(hall.stop() == 0, "SIGTERM did not end the hall cleanly")
    for line in hall.text().splitlines():
        check("\x00" not in line, "a control byte reached the log")

    # Out of descriptors, the hall waits for connections to end instead of spinning a core on the
    # accepts that fail, and answers again once they have. A sanitized hall's runtime needs
    # descriptors of its own: the plain build runs this part.
    if os.environ.get("GRAVIKS_SANITIZED"):
        print("SKIP: out of descriptors, in a sanitized build")
        return
    hall = Hall("--replayers", "0")
    pid = hall.proc.pid
    spare = len(os.listdir(f"/proc/{pid}/fd")) + 4
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (spare, resource.prlimit(pid, resource.RLIMIT_NOFILE)[1]))

    def cpu_seconds():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    held = [socket.create_connection(("127.0.0.1", hall.port), timeout=2) for _ in range(12)]
    before = cpu_seconds()
    time.sleep(2)
    spent = cpu_seconds() - before
    check(spent < 0.5, f"out of descriptors the hall spent {spent:.2f} s of CPU in 2 s doing nothing")
    for s in held:
        s.close()
    status, _, _ = hall.request("GET", "/v1/boards/sound")
    check(status == 200, f"once connections ended the board answered {status}")
    check(hall.stop() == 0, "SIGTERM did not end the hall cleanly")


def case_pages():
    site = tempfile.mkdtemp(dir=work)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><title>the game's page</title>")
    hall = Hall("--site", site)
    text, caps = play("sound", 30)
    answer = listed(hall, text, key(1))
    hall.json("PUT", "/v1/players/me", json.dumps({"name": "<script>&\"'"}).encode(),
              {"Authorization": "Key " + key(1)})
    status, head, page = hall.request("GET", "/boards/sound")
    page = page.decode()
    check(status == 200 and head["Content-Type"].startswith("text/html"), f"the board page: {status}")
    check("&lt;script&gt;&amp;&quot;&#39;" in page and "<script>" not in page, "the name is not escaped")
    link = re.search(r'<a href="([^"]*)">Watch</a>', page)
    check(link is not None, "no link to watch the game")
    link = urllib.parse.urlsplit(html.unescape(link.group(1)))
    check(link.path == "/index.html", f"the sound edition's games are watched on {link.path}")
    check(caps["Score"] in page and "viewport" in page, "the page lacks the score or a phone's viewport")
    status, _, body = hall.request("GET", "/")
    check(status == 200 and b"the game's page" in body, "the site is not served")
    check(hall.request("GET", link.path + "?" + link.query)[0] == 200, "the watch link")
    # The page fetches the address the link names, as a recording of the same site.
    watched = urllib.parse.parse_qs(link.query)["watch"][0]
    check(watched.startswith("/"), f"the page would fetch {watched} from elsewhere")
    status, _, data = hall.request("GET", watched)
    check(status == 200 and data.decode() == text, f"the page would fetch {watched}: {status}")
    for path in ("/../secret", "/%2e%2e/secret", "/.hidden/x", "/nothing.html"):
        check(hall.request("GET", path)[0] == 404, f"{path} is served")
    # The administrator hides a game, then a player, and shows them again.
    state = hall.state
    hall.stop()
    for command, listed_after in [(["hide", "game", answer["id"]], False), (["show", "game", answer["id"]], True),
                                  (["hide", "player", "<script>&\"'"], False)]:
        r = subprocess.run([HALL, "--state", state, *command], capture_output=True, text=True)
        check(r.returncode == 0, f"{command}: {r.stderr}")
        hall = Hall(state=state)
        games = hall.json("GET", "/v1/boards/sound")[2]["games"]
        check(bool(games) == listed_after, f"after {command} the board holds {games}")
        # Nor does the game itself show, asked for or sent again.
        shown = hall.json("GET", "/v1/games/" + answer["id"])
        again = hall.submit(text, key(2))
        for name, (status, _, body) in (("asked for", shown), ("sent again", again)):
            check((status == 200 and body["rank"] == 1) if listed_after else status == 404,
                  f"after {command} the game {name} answered {status} {body}")
        hall.stop()
    r = subprocess.run([HALL, "--state", state, "hide", "game", "nothing"], capture_output=True, text=True)
    check(r.returncode == 1 and "no game" in r.stderr, f"hiding no game: {r.returncode} {r.stderr}")


def case_cors():
    """A page of another site sends a game: the preflights and answers of the three calls it
    makes, and nothing of the kind on the rest; the hall's own pages told that it is their hall."""
    site = tempfile.mkdtemp(dir=work)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write('<!DOCTYPE html><meta name="graviks-hall" content=""><title>the game</title>')
    with open(os.path.join(site, "notes.txt"), "w") as f:
        f.write('<meta name="graviks-hall" content="">')
    hall = Hall("--site", site)
    page = {"Origin": "http://127.0.0.1:1"}
    text, caps = play("sound", 30)
    status, _, answer = hall.submit(text, key(1))
    check(status == 202, f"a real game was answered {status}")
    for path, method, headers in [
            ("/v1/games", "POST", "authorization, content-type, content-encoding"),
            ("/v1/games/" + answer["id"], "GET", ""),
            ("/v1/players/me", "PUT", "authorization, content-type")]:
        asked = {**page, "Access-Control-Request-Method": method}
        if headers:
            asked["Access-Control-Request-Headers"] = headers
        status, head, body = hall.request("OPTIONS", path, headers=asked)
        check(status == 204 and body == b"", f"the preflight of {method} {path}: {status} {body!r}")
        check(head.get("Access-Control-Allow-Origin") == "*" and
              head.get("Access-Control-Allow-Methods") == method,
              f"the preflight of {method} {path} allows {head}")
        allowed = {h.strip().lower() for h in head.get("Access-Control-Allow-Headers", "").split(",")}
        check({h.strip() for h in headers.split(",") if h} <= allowed,
              f"the preflight of {method} {path} allows the headers {allowed}")
    # The calls themselves, as a page makes them: the answer readable, Retry-After too.
    answers = [hall.request("POST", "/v1/games", text.encode(),
                            {**page, "Authorization": "Key " + key(2), "Content-Type": "text/plain"}),
               hall.request("GET", "/v1/games/" + answer["id"], headers=page),
               hall.request("PUT", "/v1/players/me", json.dumps({"name": "cors"}).encode(),
                            {**page, "Authorization": "Key " + key(2)}),
               hall.request("GET", "/v1/games/" + "0" * 40, headers=page)]
    for status, head, body in answers:
        check(head.get("Access-Control-Allow-Origin") == "*" and
              head.get("Access-Control-Expose-Headers") == "Retry-After",
              f"an answer of {status} {body[:80]!r} is not for the page: {head}")
    check(answers[0][0] in (200, 202) and answers[2][0] == 200 and answers[3][0] == 404,
          f"the page's calls: {[a[0] for a in answers]}")
    # No other call takes a page's preflight (the boards' JSON and the recordings are anyone's to
    # read already), and the hall's own pages are its own.
    for method, path in [("GET", "/boards/sound"), ("GET", "/"), ("OPTIONS", "/v1/boards/sound"), ("OPTIONS", "/index.html"),
                         ("OPTIONS", f"/v1/games/{answer['id']}/recording")]:
        status, head, _ = hall.request(method, path, headers={
            **page, "Access-Control-Request-Method": "GET"})
        check(not any(h.lower().startswith("access-control") for h in head),
              f"{method} {path} answers another site's page: {status} {head}")
    status, _, body = hall.request("GET", "/")
    check(status == 200 and b'<meta name="graviks-hall" content="/">' in body,
          f"the hall's page is not told it is served by a hall: {body!r}")
    status, _, body = hall.request("GET", "/notes.txt")
    check(body == b'<meta name="graviks-hall" content="">', f"a file that is no page was changed: {body!r}")


def case_stored():
    """The stored games of every board, kept in tests/hall/stored/, replay to the scores they were
    listed with: a change of the rules that replays a stored game differently fails here, and
    must come with a new version, whose games open new boards."""
    hall = Hall()
    stored = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stored")
    boards = set()
    for name in sorted(os.listdir(stored)):
        with open(os.path.join(stored, name)) as f:
            text = f.read()
        answer = listed(hall, text, key(len(boards) + 1))
        caps = final_captions(text)
        check((answer["score"], answer["level"], answer["pieces"]) ==
              (int(caps["Score"]), int(caps["Level"]), int(caps["Kills"])), f"{name}: {answer}")
        edition, field = name[:-len(".rec")].split("-")
        check(answer["edition"] == edition and answer["board"] == ("large" if field == "large" else "window"),
              f"{name} on the board {answer['edition']} {answer['board']}")
        boards.add((edition, answer["board"]))
    check(len(boards) == 4, f"stored games of only {sorted(boards)}")
    hall.stop()


def case_schema():
    """A database of the first schema step is brought up to date at start, its games kept."""
    hall = Hall()
    full_screen, caps = play("sound", 10, "1280", "1000")
    answer = listed(hall, full_screen, key(1))
    # A field twice a window's is a large board's game, and that is all: no flag says it again.
    wide = listed(hall, play("sound", 10, "1920", "1080")[0], key(2))
    check(wide["board"] == "large" and wide["flags"] == [], f"a game full screen at 1920 x 1080: {wide}")
    hall.stop()
    db = sqlite3.connect(os.path.join(hall.state, "hall.sqlite"), isolation_level=None)
    check([r[0] for r in db.execute("SELECT step FROM schema_steps ORDER BY step")] == [1, 2, 3],
          "the steps recorded")
    # Back to step 1, as a hall before the boards of large fields left it, which flagged games on
    # fields twice a window's.
    db.executescript("""BEGIN; DROP INDEX games_board; ALTER TABLE games DROP COLUMN field;
        CREATE INDEX games_board ON games (edition, version, status, score);
        UPDATE games SET flags = 'large-field' WHERE outer_width > 27720;
        UPDATE games SET flags = 'busy-pointer,large-field' WHERE outer_width <= 27720;
        DELETE FROM schema_steps WHERE step >= 2; COMMIT;""")
    db.close()
    hall = Hall(state=hall.state)
    again = hall.json("GET", "/v1/games/" + answer["id"])[2]
    check(again["board"] == "large" and again["score"] == int(caps["Score"]), f"after step 2: {again}")
    check(again["flags"] == ["busy-pointer"], f"after step 3, the other flags stay: {again}")
    check(hall.json("GET", "/v1/games/" + wide["id"])[2]["flags"] == [], "after step 3, the flag stays")
    check(hall.json("GET", "/v1/boards/sound")[2]["games"] == [], "a large field's game on the window's board")
    hall.stop()


def case_postgresql():
    """Two halls on one PostgreSQL (pg_virtualenv's) taking games at once: every game listed,
    once; a name taken by two players at once given to one."""
    url = "postgresql://{PGUSER}:{PGPASSWORD}@{PGHOST}:{PGPORT}/{PGDATABASE}".format(**os.environ)
    os.environ["HALL_DATABASE"] = url
    case_listed()
    halls = [Hall("--per-key", "1000", "--per-address", "1000") for _ in range(2)]
    games = [play("sound", s)[0] for s in range(7, 23)] + [play("silent", s)[0] for s in range(11, 19)]
    ids = {}
    errors = []

    def send(i, hall):
        status, _, answer = hall.submit(games[i], key(300 + i))
        if status not in (200, 202):
            errors.append((i, status, answer))
        elif ids.setdefault(i, answer["id"]) != answer["id"]:
            errors.append((i, "two ids", answer))

    # Each game sent to both halls at once.
    threads = [threading.Thread(target=send, args=(i, h)) for i in range(len(games)) for h in halls]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check(not errors, f"games refused or answered twice: {errors}")
    for i, game_id in ids.items():
        answer = halls[i % 2].settled(game_id, within=60)
        check(answer["status"] == "listed" and answer["score"] == int(final_captions(games[i])["Score"]),
              f"game {i}: {answer}")
    for edition in ("sound", "silent"):
        boards = [h.json("GET", f"/v1/boards/{edition}")[2] for h in halls]
        check(boards[0] == boards[1], f"two halls on one database show two {edition} boards")
        listed_ids = [g["id"] for g in boards[0]["games"]]
        check(len(listed_ids) == len(set(listed_ids)), f"a game listed twice on the {edition} board")
        check(set(ids.values()) & set(listed_ids) == {ids[i] for i in ids if games[i].startswith(
            "# Graviks-Sound" if edition == "sound" else "# Graviks version")}, f"the {edition} board lacks games")
    # A name taken at the same moment by two players: the second is told it is taken (409), as
    # on SQLite. psql's transaction holds the name, not yet committed, while the hall's statement
    # waits on it; then commits.
    def psql(sql):
        return subprocess.run(["psql", "-XAtc", sql], capture_output=True, text=True,
                              check=True).stdout.strip()

    def waiting_until(sql, what):
        deadline = time.time() + 20
        while psql(sql) == "0":
            check(time.time() < deadline, f"PostgreSQL shows no {what}")
            time.sleep(0.05)

    def put_name(hall, name, who):
        return hall.json("PUT", "/v1/players/me", json.dumps({"name": name}).encode(),
                         {"Authorization": "Key " + key(who)})

    holder = subprocess.Popen(["psql", "-Xq", "-v", "ON_ERROR_STOP=1"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, text=True)
    holder.stdin.write("BEGIN;\nINSERT INTO players (key_hash, name, name_folded, created) "
                       "VALUES ('held', 'Eve', 'eve', 0);\n")
    holder.stdin.flush()
    waiting_until("SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'idle in transaction'",
                  "transaction holding the name")
    raced = []
    racer = threading.Thread(target=lambda: raced.append(put_name(halls[1], "EVE", 400)))
    racer.start()
    waiting_until("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'",
                  "statement waiting for the name")
    holder.stdin.write("COMMIT;\n")
    holder.stdin.close()
    check(holder.wait(timeout=20) == 0, "psql did not commit the name")
    racer.join(timeout=20)
    check(raced and raced[0][0] == 409, f"a name taken at the same moment: {raced}")
    for name, who, want in (("eve", 401, 409), ("Mallory", 401, 200), ("mallory", 402, 409),
                            ("MALLORY", 401, 200)):
        status, _, answer = put_name(halls[0], name, who)
        check(status == want, f"the name {name!r} for player {who}: {status} {answer}, not {want}")
    # The database gone: 503, and the halls go on once it is back.
    cluster = [os.environ["PGVERSION"], "regress"]
    subprocess.run(["pg_ctlcluster", *cluster, "stop", "-m", "fast"], check=True)
    status, head, answer = halls[0].json("GET", "/v1/boards/sound")
    check(status == 503 and "Retry-After" in head, f"a board with its database gone: {status} {answer}")
    subprocess.run(["pg_ctlcluster", *cluster, "start"], check=True)
    for h in halls:
        check(h.json("GET", "/v1/boards/sound")[0] == 200, "a hall did not reach its database again")
    for h in halls:
        check(h.stop() == 0, "a hall did not end cleanly")


def case_stop():
    """SIGTERM finishes the request in flight, then the hall ends."""
    hall = Hall()
    text, _ = play("sound", 3)
    body = text.encode()
    s = socket.create_connection(("127.0.0.1", hall.port), timeout=10)
    s.sendall(b"POST /v1/games HTTP/1.1\r\nHost: x\r\nAuthorization: Key " + key(1).encode() +
              b"\r\nContent-Type: text/plain\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" +
              body[:100])
    time.sleep(0.2)
    hall.proc.send_signal(signal.SIGTERM)
    time.sleep(0.2)
    s.sendall(body[100:])
    out = s.recv(65536)
    check(out.startswith(b"HTTP/1.1 202"), f"the request in flight was answered {out[:100]!r}")
    check(hall.proc.wait(timeout=10) == 0, "the hall did not end cleanly")
    # The game was kept, and is replayed at the next start.
    hall = Hall(state=hall.state)
    game_id = json.loads(out.split(b"\r\n\r\n", 1)[1])["id"]
    check(hall.settled(game_id)["status"] == "listed", "the game sent as the hall stopped is lost")
    hall.stop()


cases = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}
if CASE not in cases:
    fail(f"no case {CASE}")
cases[CASE]()
print(f"hall {CASE}: ok")
