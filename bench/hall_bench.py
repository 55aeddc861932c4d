#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The hall of fame's server measured on loopback: games proven a second and per core, board reads
a second and their latency under a bounded load, the server's memory at rest and under load, and
the database's size per thousand games.

Usage: bench/hall_bench.py [BUILD_DIR [GAMES]]   (default build-perf, 300 games)

The games are real recordings made by the tests' scripted player (tests/hall/play_game.cpp),
games of about ten seconds, then LONG games of about ten minutes each that the same player makes
keeping away from the rocks (--evade), proven by the hall started again once the database's size
is measured.
Needs graviks-hall, graviks-hall-replay and hall_play_game built in BUILD_DIR.
"""
import atexit
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-perf")
GAMES = int(sys.argv[2]) if len(sys.argv) > 2 else 300
LONG, LONG_MS = 3, 600_000
READERS, READ_SECONDS = 4, 5
work = tempfile.mkdtemp(prefix="hall-bench-")
ticks = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """The process's CPU time, its waited children's (the replays) included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(fields[i]) for i in (11, 12, 13, 14)) / ticks


def memory(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(field + r":\s+(\d+) kB", f.read()).group(1))


def request(conn, method, path, body=None, headers=None):
    conn.request(method, path, body=body, headers=headers or {})
    r = conn.getresponse()
    return r.status, r.read()


print(f"machine: {os.cpu_count()} cores; load before: {open('/proc/loadavg').read().split()[:3]}")
recordings = []
for i in range(GAMES):
    edition = "sound" if i % 2 == 0 else "silent"
    path = os.path.join(work, f"{i}.rec")
    # Fields a window's size and a little more or less, so that no two games are the same.
    size = [str(900 + i // 50), str(630 + i // 2 % 25)]
    subprocess.run([os.path.join(BUILD, "hall_play_game"), edition, path, str(i // 2 % 25), *size],
                   check=True)
    with open(path) as f:
        recordings.append(f.read())
long_games = []
for i in range(LONG):
    path = os.path.join(work, f"long-{i}.rec")
    subprocess.run([os.path.join(BUILD, "hall_play_game"), "sound", path, "0", str(900 + i), "630",
                    "--evade", str(LONG_MS)], check=True)
    with open(path) as f:
        long_games.append(f.read())


def events_of(text):
    return sum(1 if len(l.split()) < 3 or l[0] != "t" else int(l.split()[2])
               for l in text.splitlines() if not l.startswith("#"))


def played_ms(text):
    """The game's length: its ship ticks, 10 ms each in the sound edition."""
    return sum(1 if len(l.split()) < 3 else int(l.split()[2]) for l in text.splitlines()
               if l.startswith("tick ship")) * 10


events = sum(map(events_of, recordings))



def start(name):
    """The hall on the bench's database, its log in `name`: the process and a connection."""
    log = open(os.path.join(work, name), "w+")
    proc = subprocess.Popen([os.path.join(BUILD, "graviks-hall"), "--listen", "127.0.0.1:0", "--state", work,
                             "--replayers", "1", "--per-key", "100000", "--per-address", "100000",
                             "--queue", str(GAMES + 1)], stderr=log)
    atexit.register(lambda: (proc.poll() is None and proc.kill(), shutil.rmtree(work, ignore_errors=True)))
    while True:
        log.seek(0)
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
        if m:
            return proc, int(m.group(1))
        time.sleep(0.02)


hall, port = start("log")
time.sleep(0.3)
rest_rss = memory(hall.pid, "VmRSS")
conn = http.client.HTTPConnection("127.0.0.1", port)


def prove(games, first_key):
    """Every game sent, then the wait until the last is listed, on one replay thread: the ids,
    the wall and CPU seconds."""
    cpu0, t0 = cpu_seconds(hall.pid), time.time()
    ids = []
    for i, text in enumerate(games):
        status, body = request(conn, "POST", "/v1/games", text.encode(), {
            "Authorization": f"Key bench-key-{first_key + i:06d}-0123456789", "Content-Type": "text/plain"})
        assert status in (200, 202), (status, body)
        ids.append(json.loads(body)["id"])
    ids = list(dict.fromkeys(ids))
    for game_id in ids:
        while (answer := json.loads(request(conn, "GET", "/v1/games/" + game_id)[1]))["status"] == "queued":
            time.sleep(0.01)
        assert answer["status"] == "listed", answer
    return ids, time.time() - t0, cpu_seconds(hall.pid) - cpu0


ids, wall, cpu = prove(recordings, 0)
print(f"games: {GAMES} sent, {len(ids)} different, {events} events ({events / GAMES:.0f} a game)")
GAMES = len(ids)
print(f"proven: {GAMES / wall:.1f} games/s on one replay thread, {GAMES / cpu:.1f} games per CPU second"
      f" ({cpu / events * 1e6:.2f} us of CPU per event)")

# Board reads: READERS clients, each with one connection kept alive, for READ_SECONDS.
latencies = []
lock = threading.Lock()


def reader():
    c = http.client.HTTPConnection("127.0.0.1", port)
    mine = []
    end = time.time() + READ_SECONDS
    while time.time() < end:
        s = time.perf_counter()
        status, _ = request(c, "GET", "/v1/boards/sound")
        mine.append(time.perf_counter() - s)
        assert status == 200
    with lock:
        latencies.extend(mine)


threads = [threading.Thread(target=reader) for _ in range(READERS)]
for t in threads:
    t.start()
for t in threads:
    t.join()
latencies.sort()
print(f"board reads ({READERS} clients, {len(recordings) // 2} games on the board): "
      f"{len(latencies) / READ_SECONDS:.0f}/s, median {statistics.median(latencies) * 1000:.2f} ms, "
      f"p99 {latencies[int(len(latencies) * 0.99)] * 1000:.2f} ms")
print(f"memory: {rest_rss / 1024:.1f} MiB at rest, {memory(hall.pid, 'VmHWM') / 1024:.1f} MiB at most under load")
hall.terminate()
hall.wait()
size = sum(os.path.getsize(os.path.join(work, f)) for f in os.listdir(work) if f.startswith("hall.sqlite"))
print(f"database: {size / 1024:.0f} KiB for {GAMES} games, {size / GAMES * 1000 / 1024 / 1024:.1f} MiB per thousand "
      f"(recordings of {sum(map(len, recordings)) / GAMES / 1024:.0f} KiB a game, kept gzipped)")

# The long games, proven by the hall started again once the database's size is measured.
hall, port = start("log-long")
conn = http.client.HTTPConnection("127.0.0.1", port)
long_ids, long_wall, long_cpu = prove(long_games, 1_000_000)
assert len(long_ids) == LONG
long_events = sum(map(events_of, long_games))
print(f"long games: {LONG} of {min(map(played_ms, long_games)) / 1000:.0f} to "
      f"{max(map(played_ms, long_games)) / 1000:.0f} s of play, {long_events / LONG:.0f} events and "
      f"{sum(map(len, long_games)) / LONG / 1024:.0f} KiB a game: {long_cpu / LONG * 1000:.0f} ms of CPU "
      f"and {long_wall / LONG * 1000:.0f} ms a game, {LONG / long_cpu:.2f} games per second per core")
hall.terminate()
hall.wait()
print(f"load after: {open('/proc/loadavg').read().split()[:3]}")
