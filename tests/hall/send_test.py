#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The desktop program sending games from its outbox: to a real graviks-hall on loopback, to no
# hall at all, to servers that answer slowly, never or with garbage, and killed in the middle of
# a send. The programs run in a window on an X server of the test's own.
#
# Usage: send_test.py CASE PROGRAM_DIR BUILD_DIR
import gzip
import json
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

CASE, BIN, BUILD = sys.argv[1], sys.argv[2], sys.argv[3]
WORK = tempfile.mkdtemp(prefix="graviks-send-")
DATA = os.path.join(WORK, "data", "graviks")
OUTBOX = os.path.join(DATA, "outbox")
CONFIG = os.path.join(WORK, "config", "graviks")
started = []


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    for name in ("game.err", "hall.log", "xvfb.log"):
        path = os.path.join(WORK, name)
        if os.path.exists(path):
            print(f"--- {name}:\n" + open(path, errors="replace").read(), file=sys.stderr)
    sys.exit(1)


def wait_until(what, seconds, test):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return
        time.sleep(0.1)
    fail(f"{what} within {seconds} s")


def start(args, log, env=None):
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=open(os.path.join(WORK, log), "ab"),
                         env=env)
    started.append(p)
    return p


def stop(p, sig=signal.SIGTERM):
    if p.poll() is None:
        p.send_signal(sig)
    try:
        return p.wait(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        fail(f"{p.args[0]} did not end after signal {sig}")


def start_x():
    # Xvfb picks a free display and names it on the descriptor once it is ready, in whole or in
    # pieces: read up to the line's end, and keep the pipe open, as it may be written to again.
    r, w = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", "-noreset"], pass_fds=[w],
                         stdout=subprocess.DEVNULL, stderr=open(os.path.join(WORK, "xvfb.log"), "ab"))
    started.append(x)
    os.close(w)
    named = b""
    while not named.endswith(b"\n"):
        more = os.read(r, 64)
        if not more:
            fail("Xvfb did not start")
        named += more
    display = ":" + named.decode().strip()
    # Once a client of ours is served, so is the game.
    wait_until("Xvfb serving", 30, lambda: subprocess.run(
        ["xprop", "-display", display, "-root"], stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL).returncode == 0)
    return display


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_hall(port=0):
    hall = start([os.path.join(BUILD, "graviks-hall"), "--listen", f"127.0.0.1:{port}", "--state",
                  os.path.join(WORK, "hall")], "hall.log")
    log = os.path.join(WORK, "hall.log")
    found = []

    def listening():
        found[:] = re.findall(r"listening on 127\.0\.0\.1:(\d+)", open(log).read())
        return bool(found)

    wait_until("the hall listening", 20, listening)
    return hall, int(found[-1])


def settings(hall=None, name=None, every_game=False):
    os.makedirs(CONFIG, exist_ok=True)
    text = "graviks-settings 1\nsound on\nvolume 10\n"
    if hall:
        text += f"hall = {hall}\n"
    if name:
        text += f"hall-name = {name}\n"
    if every_game:
        text += "hall-send = every-game\n"
    open(os.path.join(CONFIG, "settings"), "w").write(text)


def recording(edition="sound", shots=5):
    path = os.path.join(WORK, f"{edition}-{shots}.rec")
    subprocess.run([os.path.join(BUILD, "hall_play_game"), edition, path, str(shots)], check=True)
    return open(path).read()


def final_of(rec):
    final = json.loads(rec.rsplit("\n# final ", 1)[1])
    return {k: int(final["captions"][c]) for k, c in
            (("score", "Score"), ("level", "Level"), ("pieces", "Kills"))}


def put_entry(name, rec, edition="sound"):
    os.makedirs(OUTBOX, exist_ok=True)
    text = (f"graviks-outbox 1\nedition {edition}\nstate waiting\ntries 0\nnext 0\nrecording\n"
            + rec)
    open(os.path.join(OUTBOX, name), "w").write(text)
    return text


def entry(name):
    try:
        return open(os.path.join(OUTBOX, name)).read()
    except FileNotFoundError:
        return ""


def field(text, key):
    m = re.search(rf"^{key} (.*)$", text, re.M)
    return m.group(1) if m else None


def start_game(display, program="Graviks-Sound", extra_env=None, args=()):
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
               HOME=WORK, XDG_DATA_HOME=os.path.join(WORK, "data"),
               XDG_CONFIG_HOME=os.path.join(WORK, "config"))
    env.pop("GRAVIKS_START_AT_ONCE", None)
    for k in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
              "no_proxy", "NO_PROXY"):
        env.pop(k, None)
    env.update(extra_env or {})
    game = start([os.path.join(BIN, program), *args], "game.err", env)

    def shown():
        if game.poll() is not None:
            fail(f"the game ended with status {game.returncode}")
        tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"],
                              capture_output=True, text=True).stdout
        return f'"{program}"' in tree or '"Graviks"' in tree

    wait_until("the game's window", 30, shown)
    return game


class Server:
    """A server on loopback that counts its connections and answers as `mode` says: never
    (reads the request and holds the connection), garbage (200 with no JSON), or busy (503)."""

    def __init__(self, mode, tls=None, location=None):
        self.mode, self.connections, self.held, self.requests = mode, 0, [], []
        self.tls, self.location = tls, location
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while self.running:
            try:
                c, _ = self.sock.accept()
            except OSError:
                continue
            self.connections += 1
            c.settimeout(5)
            try:
                if self.tls:
                    c = self.tls.wrap_socket(c, server_side=True)
                self.requests.append(self.read_request(c))
            except OSError:
                c.close()
                continue
            if self.mode == "never":
                self.held.append(c)
                continue
            body = b"<html>no hall here</html>" if self.mode == "garbage" else b'{"error":"busy"}'
            status = b"200 OK" if self.mode == "garbage" else b"503 Service Unavailable"
            extra = b"" if self.mode == "garbage" else b"Retry-After: 1\r\n"
            if self.mode == "redirect":
                status, extra = b"307 Temporary Redirect", f"Location: {self.location}\r\n".encode()
            try:
                c.sendall(b"HTTP/1.1 " + status + b"\r\nContent-Length: " +
                          str(len(body)).encode() + b"\r\n" + extra +
                          b"Connection: close\r\n\r\n" + body)
            except OSError:
                pass
            c.close()

    @staticmethod
    def read_request(c):
        """The request's head (lower case) and its body, as far as its Content-Length says."""
        data = b""
        while b"\r\n\r\n" not in data:
            more = c.recv(65536)
            if not more:
                return data.decode(errors="replace").lower(), b""
            data += more
        head, body = data.split(b"\r\n\r\n", 1)
        head = head.decode(errors="replace").lower().replace("\r\n", "\n")
        length = int(re.search(r"content-length: *(\d+)", head).group(1)) \
            if "content-length" in head else 0
        while len(body) < length:
            more = c.recv(65536)
            if not more:
                break
            body += more
        return head, body

    def close(self):
        self.running = False
        self.thread.join()
        for c in self.held:
            c.close()
        self.sock.close()


def asides():
    return [n for n in os.listdir(OUTBOX) if ".damaged-" in n] if os.path.isdir(OUTBOX) else []


def case_outbox():
    """The hall down, then up: the game waits in the outbox, whole, and goes at the next start;
    the player's name and key go with it; a damaged entry is kept aside; the other edition's
    games are left to it."""
    display = start_x()
    port = free_port()
    settings(f"http://127.0.0.1:{port}", "Tester Ä")
    rec = recording()
    put_entry("sound-1000", rec)
    other = put_entry("silent-1000", recording("silent", 3), "silent")
    open(os.path.join(OUTBOX, "sound-999"), "w").write("graviks-outbox 1\nedition sound\nstate ")
    game = start_game(display)
    wait_until("the first try failing", 20, lambda: field(entry("sound-1000"), "tries") == "1")
    e = entry("sound-1000")
    if "no connection" not in field(e, "why") or not e.endswith("recording\n" + rec):
        fail("the waiting game is not whole, with its reason: " + e[:300])
    wait_until("the damaged entry kept aside", 5, lambda: len(asides()) == 1)
    err = open(os.path.join(WORK, "game.err")).read()
    if f"{OUTBOX}/sound-999 cannot be used (line 3: cut short): kept aside as sound-999.damaged-" \
            not in err:
        fail("the damaged entry was not told: " + err)
    key = os.path.join(DATA, "hall-key")
    if stat.S_IMODE(os.stat(key).st_mode) != 0o600 or len(open(key).read()) != 44:
        fail("the key is not 44 characters in a file of mode 0600")
    if stop(game) != 128 + signal.SIGTERM and game.returncode != -signal.SIGTERM:
        fail(f"the game ended with {game.returncode}")
    hall, _ = start_hall(port)
    game = start_game(display)
    wait_until("the game listed", 30, lambda: field(entry("sound-1000"), "state") == "listed")
    want = final_of(rec)
    listed = field(entry("sound-1000"), "listed").split()
    if [int(x) for x in listed[:3]] != [want["score"], want["level"], want["pieces"]]:
        fail(f"listed {listed}, the game ended with {want}")
    if entry("silent-1000") != other:
        fail("the sound edition touched the silent edition's game")
    board = json.loads(urllib.request.urlopen(
        f"http://127.0.0.1:{port}/v1/boards/sound", timeout=10).read())
    if [g["name"] for g in board["games"]] != ["Tester Ä"] or board["games"][0]["score"] != \
            want["score"]:
        fail(f"the board: {board}")
    stop(game)
    # Answered: never sent again.
    posts = open(os.path.join(WORK, "hall.log")).read().count("POST /v1/games")
    game = start_game(display)
    time.sleep(2)
    stop(game)
    if open(os.path.join(WORK, "hall.log")).read().count("POST /v1/games") != posts:
        fail("a listed game was sent again")
    stop(hall)


def case_refused():
    """A recording the hall refuses: the refusal kept with its reason, never tried again."""
    display = start_x()
    hall, port = start_hall()
    settings(f"http://127.0.0.1:{port}")
    rec = recording()
    edited = re.sub(r'"Score":"(\d+)"', lambda m: f'"Score":"{int(m.group(1)) + 1000}"', rec)
    put_entry("sound-2000", edited)
    game = start_game(display)
    wait_until("the refusal", 30, lambda: field(entry("sound-2000"), "state") == "refused")
    why = field(entry("sound-2000"), "why")
    if not why or "\nrecording\n" in entry("sound-2000"):
        fail("the refusal has no reason, or keeps the recording: " + entry("sound-2000"))
    stop(game)
    posts = open(os.path.join(WORK, "hall.log")).read().count("POST /v1/games")
    game = start_game(display)
    time.sleep(2)
    stop(game)
    if open(os.path.join(WORK, "hall.log")).read().count("POST /v1/games") != posts:
        fail("a refused game was sent again")
    stop(hall)


def case_nohall():
    """No hall set: no request, even with games in the outbox and a proxy that would take one;
    an address that is no hall's is said and not used."""
    display = start_x()
    counter = Server("garbage")
    proxy = f"http://127.0.0.1:{counter.port}"
    proxies = {k: proxy for k in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                  "ALL_PROXY")}
    put_entry("sound-3000", recording())
    for hall in (None, "ftp://127.0.0.1/"):
        settings(hall)
        game = start_game(display, extra_env=proxies)
        time.sleep(3)
        if game.poll() is not None:
            fail("the game ended")
        stop(game)
    err = open(os.path.join(WORK, "game.err")).read()
    if "the hall of fame's address ftp://127.0.0.1/ is not an http:// or https:// address" \
            not in err:
        fail("the bad address was not told")
    counter.close()
    if counter.connections != 0:
        fail(f"{counter.connections} connections with no hall set")
    if field(entry("sound-3000"), "tries") != "0":
        fail("the outbox changed with no hall")


def timing_ok(log, seconds):
    """The drift timer's ticks over the time the game ran: none held up for long."""
    ticks = [line.split() for line in open(log) if line.startswith("T 0 ")]
    late = max((int(t[3]) - int(t[2])) / 1e9 for t in ticks) if ticks else 1e9
    # A tenth of a second a tick, at least half of them, none a second late: a loop held up by
    # the network would miss all of a try's seconds.
    return len(ticks) >= seconds * 5 and late < 1.0, len(ticks), late


def case_unanswered():
    """A hall that never answers, one that answers garbage, one that is busy: the game plays on
    at its pace, and the entry says why it waits; a program killed in the middle of a send leaves
    its game whole."""
    display = start_x()
    fixture = os.path.join(WORK, "still.fixture")
    # The rocks stand still: the game plays on for as long as the test looks.
    open(fixture, "w").write("".join(f"set drift {i} 0 0\n" for i in range(16)))
    rec = recording()
    for mode, said in (("never", "the hall did not answer in time"),
                       ("garbage", "the hall's answer made no sense"), ("busy", "busy")):
        server = Server(mode)
        settings(f"http://127.0.0.1:{server.port}")
        text = put_entry("sound-4000", rec)
        log = os.path.join(WORK, f"timing-{mode}")
        began = time.monotonic()
        game = start_game(display, extra_env={"GRAVIKS_START_AT_ONCE": "1",
                                              "GRAVIKS_TEST_FIXTURE": fixture,
                                              "GRAVIKS_TIMING_LOG": log})
        wait_until(f"the {mode} hall's try told", 60,
                   lambda: field(entry("sound-4000"), "why") == said)
        if game.poll() is not None:
            fail("the game ended")
        stop(game)
        # The hall that never answers holds a try for seconds: the game played on meanwhile.
        ok, ticks, late = timing_ok(log, time.monotonic() - began - 2)
        if mode == "never" and not ok:
            fail(f"{mode}: {ticks} drift ticks, the latest {late:.3f} s late")
        if not entry("sound-4000").endswith("recording\n" + rec):
            fail(f"{mode}: the game is no longer whole")
        # The game goes gzipped, with the player's key.
        head, body = server.requests[0]
        if not head.startswith("post /v1/games ") or "content-encoding: gzip" not in head or \
                not re.search(r"^authorization: key [a-z0-9+/]{43}=$", head, re.M) or \
                gzip.decompress(body).decode() != rec:
            fail(f"{mode}: the request: {head}")
        server.close()
    # Killed while a send waits for the hall: the game stays whole, for the next run.
    server = Server("never")
    settings(f"http://127.0.0.1:{server.port}")
    text = put_entry("sound-4000", rec)
    game = start_game(display)
    wait_until("the send under way", 20, lambda: server.connections >= 1)
    time.sleep(0.5)
    stop(game, signal.SIGKILL)
    if entry("sound-4000") != text:
        fail("killed in a send, the game is not as it was")
    # Closed while a send waits: the end does not wait for the hall.
    game = start_game(display)
    wait_until("the send under way", 20, lambda: server.connections >= 2)
    time.sleep(0.5)
    began = time.monotonic()
    stop(game)
    if time.monotonic() - began > 5:
        fail(f"the end waited {time.monotonic() - began:.1f} s for the hall")
    if entry("sound-4000") != text:
        fail("closed in a send, the game is not as it was")
    server.close()


def case_tls():
    """HTTPS checked against the system's certificates: a hall whose certificate no authority
    signed is not sent the game; an http hall that redirects to https is not followed."""
    import ssl
    display = start_x()
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", os.path.join(WORK, "key.pem"), "-out",
                    os.path.join(WORK, "cert.pem")], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(WORK, "cert.pem"), os.path.join(WORK, "key.pem"))
    secure = Server("garbage", tls=context)
    rec = recording()
    settings(f"https://127.0.0.1:{secure.port}")
    text = put_entry("sound-5000", rec)
    game = start_game(display)
    wait_until("the try refused for its certificate", 30,
               lambda: field(entry("sound-5000"), "tries") == "1")
    stop(game)
    why = field(entry("sound-5000"), "why")
    if not why.startswith("no connection: ") or not entry("sound-5000").endswith(rec):
        fail("an unchecked certificate: " + entry("sound-5000")[:300])
    if secure.connections == 0:
        fail("the https hall was never tried")
    # From http to https: not followed.
    tried = secure.connections
    redirect = Server("redirect", location=f"https://127.0.0.1:{secure.port}/v1/games")
    settings(f"http://127.0.0.1:{redirect.port}")
    put_entry("sound-5000", rec)
    game = start_game(display)
    wait_until("the redirect refused", 30, lambda: field(entry("sound-5000"), "tries") == "1")
    stop(game)
    if redirect.connections == 0 or secure.connections != tried:
        fail(f"the redirect to https was followed ({secure.connections - tried} connections)")
    if not field(entry("sound-5000"), "why").startswith("no connection: "):
        fail("the redirect's try: " + entry("sound-5000")[:300])
    redirect.close()
    secure.close()


try:
    {"tls": case_tls, "outbox": case_outbox, "refused": case_refused, "nohall": case_nohall,
     "unanswered": case_unanswered}[CASE]()
    print("PASS:", CASE)
finally:
    for p in reversed(started):
        if p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(WORK, ignore_errors=True)
