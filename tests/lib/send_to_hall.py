#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Sends a recording to a hall on loopback as a player's key would, waits until the hall has
replayed it, and prints its answer. Exits 0 when the game is listed with the score, level and
pieces the recording's last `# final` line holds, and with the answer and what was wanted
otherwise.

Usage: send_to_hall.py PORT RECORDING
"""
import http.client
import json
import sys
import time

port, path = int(sys.argv[1]), sys.argv[2]
with open(path, "rb") as f:
    recording = f.read()
final = json.loads(recording.rstrip(b"\n").rsplit(b"\n", 1)[-1].removeprefix(b"# final "))
want = {k: int(final["captions"][c])
        for k, c in (("score", "Score"), ("level", "Level"), ("pieces", "Kills"))}
c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
c.request("POST", "/v1/games", recording,
          {"Authorization": "Key test-player-0123456789abcdef", "Content-Type": "text/plain"})
answer = json.loads(c.getresponse().read())
for _ in range(200):
    if "id" not in answer:
        break
    c.request("GET", "/v1/games/" + answer["id"])
    answer = json.loads(c.getresponse().read())
    if answer["status"] != "queued":
        break
    time.sleep(0.05)
print(answer)
got = {k: answer.get(k) for k in want}
sys.exit(0 if answer.get("status") == "listed" and got == want
         else f"listed {got}, the game ended with {want}")
