#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page sending its games to a real graviks-hall on 127.0.0.1 (SQLite), in headless
Chromium: a game played to its end, a name typed with real keys, sent and listed with the score
the game showed, from a page the hall serves and from a page served elsewhere (across origins);
the hall stopped, then started again, while the game waits in the page's outbox, across a reload;
a damaged outbox entry kept aside with a message; and no request at all without a hall, counted
by a server that only counts connections.

usage: hall_page_test.py SITE_FOLDER BUILD_DIR   (build-web/site after scripts/web.sh build; the
       native build with graviks-hall)
"""
import functools
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE = os.path.abspath(sys.argv.pop(1))
BUILD = os.path.abspath(sys.argv.pop(1))
HALL = os.path.join(BUILD, "graviks-hall")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Hall:
    """A graviks-hall on a port of 127.0.0.1, its SQLite database in a folder of its own, kept
    across a stop and a start."""

    def __init__(self, *args):
        self.state = tempfile.mkdtemp(prefix="hall-page-")
        self.port = free_port()
        self.args = args
        self.proc = None
        self.start()

    def start(self):
        self.log = open(os.path.join(self.state, "log"), "a")
        self.proc = subprocess.Popen(
            [HALL, "--listen", f"127.0.0.1:{self.port}", "--state", self.state, *self.args],
            stderr=self.log, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("the hall did not start")
                time.sleep(0.05)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=15)
        self.log.close()

    def close(self):
        if self.proc.poll() is None:
            self.stop()
        shutil.rmtree(self.state, ignore_errors=True)

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def board(self, edition):
        with urllib.request.urlopen(f"{self.url}/v1/boards/{edition}", timeout=10) as r:
            return json.load(r)["games"]

    def log_text(self):
        with open(os.path.join(self.state, "log")) as f:
            return f.read()


class Site:
    """The site on a free port of 127.0.0.1: another origin than the hall's."""

    def __init__(self):
        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=SITE))
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Counter:
    """A listener on 127.0.0.1 that counts the connections made to it and answers none."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.url = f"http://127.0.0.1:{self.sock.getsockname()[1]}"
        self.count = 0
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            self.count += 1
            conn.close()

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


class Garbage:
    """Something that is no hall on a port of 127.0.0.1: every request, whatever it asks,
    answered 200 with a page of HTML, and allowed across origins, so that the page reads it."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                body = b"<html>not a hall</html>"
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "GET, POST, PUT")
                self.send_header("Access-Control-Allow-Headers",
                                 "Authorization, Content-Type, Content-Encoding")
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST = do_PUT = do_OPTIONS = answer

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class HallPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        options = webdriver.ChromeOptions()
        for argument in ["--headless=new", "--no-sandbox", "--window-size=1100,900",
                         "--autoplay-policy=no-user-gesture-required"]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.browser = webdriver.Chrome(
            service=Service(executable_path="/usr/bin/chromedriver"), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.closing = []

    def tearDown(self):
        for thing in reversed(self.closing):
            thing.close()

    def hall(self, *args):
        hall = Hall(*args)
        self.closing.append(hall)
        return hall

    def site(self):
        site = Site()
        self.closing.append(site)
        return site

    def wait_for(self, condition, what, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.browser.execute_script(f"return {condition};"):
                return
            time.sleep(0.05)
        self.fail(f"no {what} within {seconds} s: the hall's line reads {self.hall_line()!r}")

    def hall_line(self):
        return self.browser.execute_script(
            "const line = document.getElementById('hall');"
            "return line && !line.hidden ? line.firstChild.textContent : null;")

    def open(self, address):
        self.browser.get(address)
        self.wait_for("window.graviksFirstFrame !== undefined", "first frame")

    def play_to_the_scores(self, address):
        """The silent edition's game, at once and untouched, to its own end (its rocks reach the
        ship about 11 s in), its box closed: the best scores' screen. Returns the score, level and
        pieces this game's row shows."""
        self.open(address)
        self.wait_for("document.getElementById('box').open", "game-over box", seconds=60)
        self.browser.find_element(By.ID, "box-ok").click()
        self.wait_for("!document.getElementById('watch-this').hidden", "best scores' screen")
        table = self.browser.find_element(By.ID, "scores").get_attribute("textContent")
        row = re.search(r"^ +1\. +(\d+) +(\d+) +(\d+)  .*<- this game", table, re.M)
        self.assertIsNotNone(row, table)
        return tuple(int(n) for n in row.groups())

    def send_with_name(self, name):
        """H on the best scores, and the name typed into the field it opens, with real keys."""
        self.assertTrue(self.browser.find_element(By.ID, "hall-send").is_displayed())
        self.browser.find_element(By.TAG_NAME, "body").send_keys("h")
        self.wait_for("!document.getElementById('hall-form').hidden", "name field")
        field = self.browser.switch_to.active_element
        self.assertEqual(field.get_attribute("id"), "hall-name")
        field.send_keys(name + Keys.ENTER)
        self.wait_for("document.getElementById('hall-form').hidden", "name taken by the page")

    def assert_listed(self, hall, shown, name):
        score, level, pieces = shown
        self.wait_for("(document.getElementById('hall').textContent || '')"
                      ".includes('1st of 1 in the silent edition')", "standing")
        board = self.browser.find_element(By.ID, "hall-board")
        self.assertTrue(board.is_displayed())
        self.assertEqual(board.get_attribute("href"), f"{hall.url}/boards/silent")
        games = hall.board("silent")
        self.assertEqual([(g["name"], g["score"], g["level"], g["pieces"]) for g in games],
                         [(name, score, level, pieces)])

    def storage(self):
        return self.browser.execute_script(
            "return Object.fromEntries(Object.keys(localStorage)"
            ".map(k => [k, localStorage.getItem(k)]));")

    def test_a_page_the_hall_serves_sends_a_game_to_it(self):
        """Served by a hall, the page sends to it with no ?hall=: a game played to its end, a
        name typed, sent, listed with the score the game showed, the board linked."""
        hall = self.hall("--site", SITE)
        shown = self.play_to_the_scores(f"{hall.url}/silent.html?start-at-once")
        self.assertIsNone(self.hall_line())
        self.send_with_name("Ada Lovelace")
        self.assert_listed(hall, shown, "Ada Lovelace")
        # The name kept in the page's settings, the key in its storage, and the game's answer
        # in the outbox without its recording.
        kept = self.storage()
        self.assertIn("hall-name = Ada Lovelace\n", kept["graviks/settings"])
        self.assertRegex(kept["graviks/hall-key"], r"^[A-Za-z0-9+/]{43}=$")
        outbox = [v for k, v in kept.items() if k.startswith("graviks/outbox-silent-")]
        self.assertEqual(len(outbox), 1, kept.keys())
        self.assertIn("state listed\n", outbox[0])
        self.assertIn(f"listed {shown[0]} {shown[1]} {shown[2]} 1 1 window\n", outbox[0])

    def test_a_page_served_elsewhere_sends_across_origins_and_waits_for_a_stopped_hall(self):
        """A page of another origin given ?hall=: the hall stopped, the game waits in the outbox,
        is still there after a reload, and goes once the hall is back; the hall remembered."""
        hall = self.hall()
        site = self.site()
        shown = self.play_to_the_scores(f"{site.url}silent.html?start-at-once&hall={hall.url}")
        hall.stop()
        self.send_with_name("Grace")
        self.wait_for("(document.getElementById('hall').textContent || '')"
                      ".includes('Not sent yet (no connection')", "try that failed")
        kept = self.storage()
        self.assertIn(f"hall = {hall.url}\n", kept["graviks/settings"])
        outbox = [v for k, v in kept.items() if k.startswith("graviks/outbox-silent-")]
        self.assertEqual(len(outbox), 1, kept.keys())
        self.assertIn("state waiting\n", outbox[0])
        # The next visit, with no ?hall=, goes on trying with the hall remembered; it is back.
        self.open(f"{site.url}silent.html")
        hall.start()
        deadline = time.monotonic() + 30
        while not hall.board("silent") and time.monotonic() < deadline:
            time.sleep(0.2)
        games = hall.board("silent")
        self.assertEqual([(g["name"], g["score"], g["level"], g["pieces"]) for g in games],
                         [("Grace", *shown)])
        # Across origins: the preflights were answered and the calls made.
        log = hall.log_text()
        for call in ("OPTIONS /v1/players/me 204", "PUT /v1/players/me 200",
                     "OPTIONS /v1/games 204", "POST /v1/games 202"):
            self.assertIn(call, log)
        self.wait_for("Object.keys(localStorage).some(k => k.startsWith('graviks/outbox-silent-') "
                      "&& localStorage.getItem(k).includes('state listed'))", "listed entry")

    def test_every_game_goes_without_asking_when_the_settings_say_so(self):
        """The page's settings say every game goes: it is sent as the best scores come, under the
        name kept, with no button to press."""
        hall = self.hall("--site", SITE)
        self.open(f"{hall.url}/silent.html?start-at-once")
        self.browser.execute_script(
            "localStorage.setItem('graviks/settings', 'graviks-settings 1\\nsound on\\n"
            "volume 5\\nhall-name = Eve\\nhall-send = every-game\\n');")
        shown = self.play_to_the_scores(f"{hall.url}/silent.html?start-at-once")
        self.assertFalse(self.browser.find_element(By.ID, "hall-send").is_displayed())
        self.assert_listed(hall, shown, "Eve")

    def test_a_name_another_player_has_is_told_and_another_chosen(self):
        """The hall refuses the name (another key holds it): the page says so, the game goes all
        the same, and Send to the hall asks for another name, under which the game is listed."""
        hall = self.hall("--site", SITE)
        taken = urllib.request.Request(
            f"{hall.url}/v1/players/me", method="PUT", data=json.dumps({"name": "Ada"}).encode(),
            headers={"Authorization": "Key " + "another-player-0123456789", "Content-Type":
                     "application/json"})
        with urllib.request.urlopen(taken, timeout=10) as r:
            self.assertEqual(r.status, 200)
        shown = self.play_to_the_scores(f"{hall.url}/silent.html?start-at-once")
        self.send_with_name("Ada")
        self.wait_for("(document.getElementById('hall').textContent || '')"
                      ".includes('The hall did not take the name (the name is taken)')",
                      "name refused")
        self.assertNotIn("hall-name = ", self.storage()["graviks/settings"])
        self.browser.find_element(By.ID, "hall-send").click()
        self.wait_for("!document.getElementById('hall-form').hidden", "name field again")
        field = self.browser.switch_to.active_element
        field.send_keys("Ada 2" + Keys.ENTER)
        self.wait_for("(document.getElementById('hall').textContent || '')"
                      ".includes('1st of 1 in the silent edition')", "standing")
        self.assertEqual([(g["name"], g["score"]) for g in hall.board("silent")],
                         [("Ada 2", shown[0])])
        self.assertIn("hall-name = Ada 2\n", self.storage()["graviks/settings"])

    def test_garbage_for_an_answer_is_said_and_the_game_waits_for_the_next_try(self):
        """A server that is no hall answers HTML: the page says the answer made no sense, keeps
        the game waiting in its outbox for another try, and plays again at once."""
        garbage = Garbage()
        self.closing.append(garbage)
        site = self.site()
        self.play_to_the_scores(f"{site.url}silent.html?start-at-once&hall={garbage.url}")
        self.send_with_name("Ada")
        self.wait_for("(document.getElementById('hall').textContent || '')"
                      ".includes(\"Not sent yet (the hall's answer made no sense): tried again "
                      "later\")", "garbage told")
        outbox = [v for k, v in self.storage().items() if k.startswith("graviks/outbox-silent-")]
        self.assertEqual(len(outbox), 1)
        self.assertIn("state waiting\ntries 1\n", outbox[0])
        # Play again: the game goes on, and the hall's line with the screen.
        self.browser.find_element(By.ID, "new-game").click()
        self.wait_for("document.getElementById('hall').hidden", "hall's line gone")
        self.assertFalse(self.browser.find_element(By.ID, "hall-send").is_displayed())

    def test_a_damaged_outbox_entry_is_kept_aside_with_a_message(self):
        """An outbox entry the game did not write is kept aside, said on the page with its line,
        and the page plays on."""
        hall = self.hall("--site", SITE)
        self.open(f"{hall.url}/silent.html?start-at-once")
        self.browser.execute_script("localStorage.setItem('graviks/outbox-silent-1', "
                                    "'graviks-outbox 1\\nedition loud\\n');")
        self.open(f"{hall.url}/silent.html?start-at-once")
        note = self.browser.find_element(By.ID, "note")
        self.assertTrue(note.is_displayed())
        self.assertIn("graviks/outbox-silent-1", note.text)
        self.assertIn("line 2: no such edition", note.text)
        # Aside, as it was, under a name the outbox does not read again.
        aside = {k: v for k, v in self.storage().items() if k.startswith("graviks/outbox-")}
        self.assertEqual(list(aside.values()), ["graviks-outbox 1\nedition loud\n"], aside)
        self.assertRegex(next(iter(aside)), r"^graviks/outbox-silent-1\.damaged-")
        self.assertEqual(self.errors_but_the_note(), [])

    def errors_but_the_note(self):
        """The console's errors, but for the lines the page says under the field too."""
        note = self.browser.find_element(By.ID, "note").text
        return [m["message"] for m in self.browser.get_log("browser")
                if m["level"] == "SEVERE" and note not in m["message"]]

    def test_no_hall_no_request(self):
        """A hall forgotten (?hall= with nothing) is never asked: nothing of it shows, H does
        nothing, and the listener that stood for it counted no connection."""
        counter = Counter()
        self.closing.append(counter)
        site = self.site()
        self.open(f"{site.url}silent.html?start-at-once&hall={counter.url}")
        # A mistyped hall is said and not kept: the one before stays, until forgotten.
        self.open(f"{site.url}silent.html?start-at-once&hall=ftp://127.0.0.1")
        self.assertIn("Graviks: the hall of fame's address ftp://127.0.0.1 is not an http:// or "
                      "https:// address of a host: no game is sent",
                      self.browser.find_element(By.ID, "note").text)
        self.assertIn(f"hall = {counter.url}\n", self.storage()["graviks/settings"])
        self.open(f"{site.url}silent.html?start-at-once&hall=")
        self.assertNotIn("hall = ", self.storage().get("graviks/settings", ""))
        self.play_to_the_scores(f"{site.url}silent.html?start-at-once")
        self.assertFalse(self.browser.find_element(By.ID, "hall-send").is_displayed())
        self.browser.find_element(By.TAG_NAME, "body").send_keys("h")
        time.sleep(1)
        self.assertIsNone(self.hall_line())
        self.assertTrue(self.browser.find_element(By.ID, "hall-form").get_attribute("hidden"))
        self.assertEqual(counter.count, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
