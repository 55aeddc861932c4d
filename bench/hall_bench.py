#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The hall of fame's server measured on loopback: games proven a second and per core, board reads
a second and their latency under a bounded load, the server's memory at rest and under load, and
the database's size per thousand games.

Usage: bench/hall_bench.py [BUILD_DIR [GAMES]]   (default build-perf, 300 games)

The games are real recordings made by the tests' scripted player (tests/hall/play_game.cpp),
games of about ten seconds; the figure for a ten-minute game is the measured cost per event times
the 146 000 events a ten-minute game of the sound edition holds, an upper bound as each short
game's fixed costs count in it.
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
TEN_MINUTES_EVENTS = 146_000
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
events = sum(sum(1 if len(l.split()) < 3 or l[0] != "t" else int(l.split()[2])
                 for l in r.splitlines() if not l.startswith("#")) for r in recordings)

log = open(os.path.join(work, "log"), "w+")
hall = subprocess.Popen([os.path.join(BUILD, "graviks-hall"), "--listen", "127.0.0.1:0", "--state", work,
                         "--replayers", "1", "--per-key", "100000", "--per-address", "100000",
                         "--queue", str(GAMES + 1)], stderr=log)
atexit.register(lambda: (hall.poll() is None and hall.kill(), shutil.rmtree(work, ignore_errors=True)))
while True:
    log.seek(0)
    m = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
    if m:
        port = int(m.group(1))
        break
    time.sleep(0.02)
time.sleep(0.3)
rest_rss = memory(hall.pid, "VmRSS")

# Proving: every game sent, then the wait until the last is listed, on one replay thread.
conn = http.client.HTTPConnection("127.0.0.1", port)
cpu0, t0 = cpu_seconds(hall.pid), time.time()
ids = []
for i, text in enumerate(recordings):
    status, body = request(conn, "POST", "/v1/games", text.encode(),
                           {"Authorization": f"Key bench-key-{i:06d}-0123456789", "Content-Type": "text/plain"})
    assert status in (200, 202), (status, body)
    ids.append(json.loads(body)["id"])
ids = list(dict.fromkeys(ids))
for game_id in ids:
    while json.loads(request(conn, "GET", "/v1/games/" + game_id)[1])["status"] == "queued":
        time.sleep(0.01)
wall, cpu = time.time() - t0, cpu_seconds(hall.pid) - cpu0
print(f"games: {GAMES} sent, {len(ids)} different, {events} events ({events / GAMES:.0f} a game)")
GAMES = len(ids)
print(f"proven: {GAMES / wall:.1f} games/s on one replay thread, {GAMES / cpu:.1f} games per CPU second"
      f" ({cpu / events * 1e6:.2f} us of CPU per event)")
# An upper bound: the cost per event here carries each short game's fixed cost (the request, the
# replay's process, gzip, SQL), which a long game pays once.
print(f"ten-minute game, at most: {cpu / events * TEN_MINUTES_EVENTS * 1000:.0f} ms of CPU, "
      f"at least {1 / (cpu / events * TEN_MINUTES_EVENTS):.1f} games per second per core")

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
print(f"load after: {open('/proc/loadavg').read().split()[:3]}")
