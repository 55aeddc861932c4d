#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The browser build's pages in headless Chromium, served on 127.0.0.1 by the test itself: they
load cleanly, draw the field, take the mouse as the desktop does, hold the game under a message
box, end it after the game-over box, and keep their timers' rates.

usage: page_test.py SITE_FOLDER [timed | PART/PARTS]   (build-web/site after scripts/web.sh build)

With `timed`, only the tests that measure the page's pace, which must run beside no other test;
with PART/PARTS, the PART-th of PARTS shares of the others, each with a browser of its own, so
that several run at once; with neither, every test.
"""
import base64
import datetime
import functools
import json
import shutil
import subprocess
import http.server
import io
import os
import socket
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE = sys.argv.pop(1) if len(sys.argv) > 1 else "build-web/site"
SHARE = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else None
OTHER_HOST = "graviks.test"
SOUND_TITLE = "Zorvex vs. Graviks by Tavin Brevolt aka Quarn (version 1.06)"
WIDTH, HEIGHT = 916, 615
STRIP = (1, 0, 66)
SHIP = (128, 128, 255)
FIXTURES = {
    "not-a-wave": "RIFF? no: a text file where a wave file should be\n",
    # Nothing moves until the player does.
    "still.fixture": "".join(f"set drift {i} 0 0\n" for i in range(16)),
    # A rock on the ship: the first drift tick ends the game.
    "over.fixture": "set rock 0 left 6840\nset rock 0 top 4080\n",
    # One piece short of level 1's quota, and a small rock standing still right of the ship: the
    # shot that hits it vaporises it. The other rocks are put out of the way.
    # One rock, straight above the ship and falling on it: the game ends 3 s into play.
    "falling-rock.fixture": "set rock 0 left 6580\nset rock 0 top 0\nset rock 0 width 1000\n"
                            "set rock 0 height 1000\nset drift 0 0 100000\n"
                            "set rock 1 visible 0\nset rock 2 visible 0\nset rock 3 visible 0\n",
    "last-piece.fixture": "set caption Ghosts 15\nset rock 0 left 9000\nset rock 0 top 4000\n"
                          "set rock 0 width 500\nset rock 0 height 700\n"
                          "set rock 1 visible 0\nset rock 2 visible 0\nset rock 3 visible 0\n" +
                          "".join(f"set drift {i} 0 0\n" for i in range(16)),
    # As crowded as a fixture may make the field, and one element or one level more.
    "most-crowded.fixture": "set rocks 800\nset caption Level 125\n",
    "too-crowded.fixture": "set rocks 801\n",
    "far-level.fixture": "set caption Level 65533\n",
    # The counters of a long game, as wide as the status line's counters grow.
    "long-counters.fixture": "set rocks 40\nset caption Ghosts 99\n"
                             "set caption Score 9999990\nset caption Kills 9999\n"
                             "set caption Level 99\n" +
                             "".join(f"set drift {i} 0 0\n" for i in range(16)),
}


class Server:
    """The build folder on a free port of 127.0.0.1, fixtures under /fixtures/, every path asked
    for recorded. `replaced` maps a path of the site to a fixture's name to serve in its place
    (a missing one answers 404)."""

    def __init__(self, folder, fixtures):
        self.requested = []
        self.replaced = {}
        server = self
        self.fixture_dir = fixture_dir = tempfile.mkdtemp()
        for name, text in fixtures.items():
            with open(os.path.join(fixture_dir, name), "wb") as f:
                f.write(text.encode() if isinstance(text, str) else text)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def translate_path(self, path):
                server.requested.append(path)
                path = path.split("?")[0]
                if path.startswith("/fixtures/"):
                    return os.path.join(fixture_dir, os.path.basename(path))
                if path in server.replaced:
                    return os.path.join(fixture_dir, server.replaced[path])
                return super().translate_path(path)

            def end_headers(self):
                # Files change under the same names from test to test.
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        class QuietServer(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A page that stops reading a long fixture leaves its answer cut short.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

        self.httpd = QuietServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"


BOX_SCRIPT = """
    // The box of the pixels of a colour within rows and columns of the game's pixels, in the
    // game's pixels, whatever the canvas's size on screen and pixel ratio.
    const colourBox = (colour, tolerance, top, bottom, left = 0, right = 916) => {
      const canvas = document.getElementById('field');
      const k = canvas.width / 916;
      const x0 = Math.floor(left * k), y0 = Math.floor(top * k);
      const width = Math.max(1, Math.ceil(right * k) - x0);
      const height = Math.max(1, Math.ceil(bottom * k) - y0);
      const data = canvas.getContext('2d').getImageData(x0, y0, width, height).data;
      let box = null;
      for (let i = 0; i < data.length; i += 4) {
        if ([0, 1, 2].some(c => Math.abs(data[i + c] - colour[c]) > tolerance)) continue;
        const x = Math.floor((x0 + (i / 4) % width) / k);
        const y = Math.floor((y0 + Math.floor(i / 4 / width)) / k);
        box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x),
                     Math.max(box[3], y)] : [x, y, x, y];
      }
      return box;
    };
"""


# Installed before the page's own scripts run: every write to local storage, as
# [key, text], in window.storageWrites, whether the storage takes it or not.
WRITES_SCRIPT = """
    window.storageWrites = [];
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, text) {
      storageWrites.push([key, String(text)]);
      return setItem.call(this, key, text);
    };
"""

# Installed before the page's own scripts run: every layout shift of the page, as
# {at, value, moved: [what moved, by id or tag name]}, in window.layoutShifts.
SHIFTS_SCRIPT = """
    window.layoutShifts = [];
    new PerformanceObserver(list => {
      for (const shift of list.getEntries()) {
        layoutShifts.push({at: Math.round(shift.startTime), value: shift.value,
                           moved: shift.sources.map(s => s.node ? s.node.id || s.node.nodeName
                                                                : '(gone)')});
      }
    }).observe({type: 'layout-shift', buffered: true});
"""

# Fills the page's local storage to the last character the browser allows, in items of its own
# ("filler-N"); returns how many.
FILL_SCRIPT = """
    let n = 0;
    for (let size = 1 << 20; size >= 1;) {
      try {
        localStorage.setItem('filler-' + n, 'x'.repeat(size));
        n++;
      } catch (e) {
        size = Math.floor(size / 2);
      }
    }
    return n;
"""

# The page's shelf of the best scores' recordings as the browser holds it, read without the page's
# own code: {name: [bytes kept, their text gzip-decompressed]}, empty where there is no database
# yet.
SHELF_SCRIPT = """
    const done = arguments[arguments.length - 1];
    (async () => {
      if (!(await indexedDB.databases()).some(d => d.name === 'graviks')) return {};
      const db = await new Promise((ok, failed) => {
        const request = indexedDB.open('graviks');
        request.onsuccess = () => ok(request.result);
        request.onerror = () => failed(request.error);
      });
      const t = db.transaction('recordings');
      const [names, values] = await Promise.all(['getAllKeys', 'getAll'].map(
          call => new Promise(ok => {
            t.objectStore('recordings')[call]().onsuccess = e => ok(e.target.result);
          })));
      db.close();
      const shelf = {};
      for (const [i, name] of names.entries()) {
        // The kept game's recording lies beside them, written as it was when the page was left.
        if (!name.startsWith('best-')) continue;
        const text = await new Response(new Blob([values[i]]).stream()
            .pipeThrough(new DecompressionStream('gzip'))).text();
        shelf[name] = [values[i].byteLength, text];
      }
      return shelf;
    })().then(done, error => done('failed: ' + error));
"""

# Deletes the page's shelf of recordings.
CLEAR_SHELF_SCRIPT = """
    const done = arguments[arguments.length - 1];
    const request = indexedDB.deleteDatabase('graviks');
    request.onsuccess = request.onerror = request.onblocked = e => done(e.type);
"""

# The kept game's document beside the best scores' recordings, as text (arguments[0]: its name),
# or null.
KEPT_RECORDING_SCRIPT = """
    const done = arguments[arguments.length - 1];
    const name = arguments[0];
    (async () => {
      if (!(await indexedDB.databases()).some(d => d.name === 'graviks')) return null;
      const db = await new Promise((ok, failed) => {
        const request = indexedDB.open('graviks');
        request.onsuccess = () => ok(request.result);
        request.onerror = () => failed(request.error);
      });
      const kept = await new Promise(ok => {
        db.transaction('recordings').objectStore('recordings').get(name).onsuccess =
            e => ok(e.target.result);
      });
      db.close();
      if (kept === undefined) return null;
      const bytes = new Uint8Array(kept);
      const packed = bytes[0] === 0x1f && bytes[1] === 0x8b;
      return new Response(packed ? new Blob([bytes]).stream()
          .pipeThrough(new DecompressionStream('gzip')) : bytes).text();
    })().then(done, error => done('failed: ' + error));
"""

# Puts arguments[1] (a string of bytes as latin-1, or null: dropped) in place of the kept game's
# document named arguments[0].
PUT_KEPT_RECORDING_SCRIPT = """
    const done = arguments[arguments.length - 1];
    const [name, text] = arguments;
    const request = indexedDB.open('graviks');
    request.onsuccess = () => {
      const db = request.result;
      const t = db.transaction('recordings', 'readwrite');
      if (text === null) {
        t.objectStore('recordings').delete(name);
      } else {
        t.objectStore('recordings').put(Uint8Array.from(text, c => c.charCodeAt(0)).buffer, name);
      }
      t.oncomplete = () => { db.close(); done(); };
    };
"""

# The canvas's own pixels at its own size, transparency included.
PIXELS_SCRIPT = """
    const pixels = () => {
      const canvas = document.getElementById('field');
      return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    };"""

# A kept game's rock on the ship (keep_game): the first drift tick ends the game.
ROCK_ON_THE_SHIP = {0: "6840 4080 2265 2355 1"}

# Screens the page must fit: (name, CSS pixels wide and high, device pixels to a CSS pixel).
SCREENS = [
    ("small phone", 320, 568, 2),
    ("phone", 390, 844, 3),
    ("phone on its side", 844, 390, 3),
    ("tablet", 820, 1180, 2),
    ("desktop", 1100, 800, 1),
]


def near(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def timed(test):
    """Marks a test that measures the page's pace: another test beside it would make the page
    miss ticks."""
    test.timed = True
    return test


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(SITE, FIXTURES)
        options = webdriver.ChromeOptions()
        # graviks.test: the test's server under a name other than a loopback address, as a
        # published site is.
        # A window that holds the field at its own size with the buttons under it.
        for argument in ["--headless=new", "--no-sandbox", "--window-size=1100,900",
                         "--autoplay-policy=no-user-gesture-required",
                         f"--host-resolver-rules=MAP {OTHER_HOST} 127.0.0.1"]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.browser = webdriver.Chrome(
            service=Service(executable_path="/usr/bin/chromedriver"), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.httpd.shutdown()

    # --- helpers ---

    def open(self, page, waits=False):
        """Loads the page and waits for its first frame. The game starts at once, as the tests
        drive it, unless it `waits` for the player's first press or key, as a player's does."""
        self.browser.get_log("browser")  # what earlier pages left
        self.server.requested.clear()
        if not waits:
            page += ("&" if "?" in page else "?") + "start-at-once"
        self.browser.get(self.server.url + page)
        self.wait_for("window.graviksFirstFrame !== undefined", "the first frame")
        self.canvas = self.browser.find_element(By.ID, "field")

    def wait_for(self, condition, what, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.browser.execute_script(f"return {condition};"):
                return
            time.sleep(0.02)
        self.fail(f"no {what} within {seconds} s")

    def errors(self):
        return [m for m in self.browser.get_log("browser") if m["level"] == "SEVERE"]

    def colour_box(self, colour, tolerance, top=0, bottom=578, left=0, right=WIDTH):
        """The box (left, top, right, bottom) of the game's pixels of a colour within the rows
        and columns given, or None."""
        return self.browser.execute_script(BOX_SCRIPT + "return colourBox(...arguments);",
                                           colour, tolerance, top, bottom, left, right)

    def shown(self):
        """What the field shows on screen, the page's background under the canvas included."""
        return Image.open(io.BytesIO(self.canvas.screenshot_as_png)).convert("RGB")

    def shot_in_flight(self):
        """The box of the red pixels above the status strip: a shot that left its parking place."""
        return self.colour_box((255, 0, 0), 60)

    def ship_at_start(self):
        """Whether the ship's outline is where it starts, around pixel (472, 288)."""
        return self.colour_box(SHIP, 30, 268, 310, 452, 494) is not None

    def watch_frames_after_press(self):
        """From the next press on the field, the box of the red pixels in each of the next frames
        drawn, in window.shotBoxes."""
        self.browser.execute_script(BOX_SCRIPT + """
            window.shotBoxes = [];
            document.getElementById('field').addEventListener('mousedown', () => {
              const grab = () => {
                shotBoxes.push(colourBox([255, 0, 0], 60, 0, 578));
                if (shotBoxes.length < 8) requestAnimationFrame(grab);
              };
              // The game's own frame callback was asked for first, so this sees its frame.
              requestAnimationFrame(grab);
            }, {once: true});""")

    def eventually(self, condition, what, seconds=10):
        """Waits until condition() is true, as wait_for does for the page's own conditions."""
        end = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > end:
                self.fail(f"no {what} within {seconds} s")
            time.sleep(0.02)

    def notice_shown(self):
        """Whether the platform's notice (the pause's words) lies over the field: its left
        margin, below the ship's start-up place, in the notice's face colour."""
        return self.colour_box((240, 240, 240), 3, 352, 436, 140, 148) is not None

    def ticks(self):
        """How many timer ticks the page has run (?timing)."""
        return self.browser.execute_script(
            "return window.graviksTicks ? window.graviksTicks.flat().length : 0;")

    def key(self, keys):
        ActionChains(self.browser).send_keys(keys).perform()

    def mouse(self, x, y, button=None):
        """Moves the real pointer to canvas pixel (x, y), and presses and releases a button there
        (0 left, 2 right) if one is given."""
        actions = ActionChains(self.browser)
        # Offsets count from the element's centre, rounded down.
        actions.move_to_element_with_offset(self.canvas, x - WIDTH // 2, y - HEIGHT // 2)
        if button == 0:
            actions.click()
        elif button == 2:
            actions.context_click()
        actions.perform()

    def hide_and_show(self):
        """Hides the page behind a new tab, as a player switching tabs does (visibilitychange),
        and brings it back."""
        page = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        self.browser.close()
        self.browser.switch_to.window(page)
        self.wait_for("document.visibilityState === 'visible'", "the page shown again")

    def watching_writes(self):
        """A context in which every page loaded records its writes to local storage (WRITES_SCRIPT);
        writes(key) reads them."""
        browser = self.browser

        class Watching:
            def __enter__(self):
                self.id = browser.execute_cdp_cmd(
                    "Page.addScriptToEvaluateOnNewDocument", {"source": WRITES_SCRIPT})["identifier"]

            def __exit__(self, *exception):
                browser.execute_cdp_cmd(
                    "Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.id})

        return Watching()

    def writes(self, key):
        """The texts written to local storage under key since the page was loaded."""
        return self.browser.execute_script(
            "return storageWrites.filter(w => w[0] === arguments[0]).map(w => w[1]);", key)

    def kept(self, key):
        return self.browser.execute_script("return localStorage.getItem(arguments[0]);", key)

    def keep_game(self, page, rocks=None, drift=None):
        """Keeps a game of the page's edition as a player's is kept (a shot fired, the page
        left), then puts its rocks where `rocks` says ({index: "left top width height visible"})
        and every drift slot's steps to `drift` (across, down), numbers as the game writes them:
        a game to continue that is no test, as a fixture's is. Returns its key."""
        key = "graviks/game-" + ("silent" if page.startswith("silent") else "sound")
        self.open(page)
        self.mouse(800, 100, button=2 if page.startswith("silent") else 0)
        self.browser.get("about:blank")  # left: pagehide keeps it
        self.browser.get(self.server.url + "NOTICE.txt")
        lines, rock = self.kept(key).split("\n"), 0
        for i, line in enumerate(lines):
            if line.startswith("rock "):
                if rocks and rock in rocks:
                    lines[i] = "rock " + rocks[rock]
                rock += 1
            elif drift and line.split(" ")[0] in ("driftA", "driftB"):
                step = drift[0] if line.startswith("driftA") else drift[1]
                lines[i] = line.split(" ")[0] + f" {step}" * 16
        self.browser.execute_script("localStorage.setItem(arguments[0], arguments[1]);", key,
                                    "\n".join(lines))
        return key

    def continue_kept(self):
        """Continues the kept game on a page waiting for the player."""
        self.browser.find_element(By.ID, "continue").click()
        self.wait_for("document.getElementById('continue').hidden", "the kept game")

    # --- tests ---

    def test_sound_edition_loads_and_draws_its_first_frame(self):
        self.open("index.html")
        self.assertEqual(self.browser.title, SOUND_TITLE)
        self.assertEqual(self.errors(), [])
        shown = self.shown()
        self.assertEqual(shown.size, (WIDTH, HEIGHT))
        for x, y in [(50, 580), (400, 612), (900, 612)]:
            self.assertTrue(near(shown.getpixel((x, y)), STRIP, 2), f"strip at {x},{y}")
        # The ship's outline, a circle of radius 16 around pixel (472, 288), smoothed by the
        # canvas: its top, bottom and right come out in its colour within a pixel.
        for x, y in [(472, 272), (472, 304), (488, 288)]:
            box = self.colour_box(SHIP, 60, y - 1, y + 2, x - 1, x + 2)
            self.assertIsNotNone(box, f"ship at {x},{y}")
            self.assertTrue(any(near(shown.getpixel((x + dx, y + dy)), SHIP, 60)
                                for dx in (-1, 0, 1) for dy in (-1, 0, 1)), f"ship at {x},{y}")
        # Rock 1 (at start 8, 416, 151 x 157 pixels) shows the rock picture stretched to its box:
        # the same mean colour as the picture drawn so.
        expected = self.browser.execute_script("""
            const own = document.createElement('canvas');
            own.width = 151; own.height = 157;
            const context = own.getContext('2d');
            context.drawImage(Module.graviksPictures.rock, 0, 0, 151, 157);
            const d = context.getImageData(20, 20, 111, 117).data;
            const sum = [0, 0, 0];
            for (let i = 0; i < d.length; i += 4) for (let c = 0; c < 3; ++c) sum[c] += d[i + c];
            return sum.map(s => s / (d.length / 4));""")
        region = list(shown.crop((28, 436, 139, 553)).getdata())
        for channel in range(3):
            mean = sum(p[channel] for p in region) / len(region)
            self.assertAlmostEqual(mean, expected[channel], delta=12, msg=f"rock channel {channel}")
        # The labels' text where the desktop's font library puts it: the baseline the font's
        # ascent (17 pixels, rounded up) below the label's top. "Score:" (its label's top on row
        # 584) has its ink from row 588, the top of the S, to row 600, on the baseline.
        ink = self.colour_box((0, 0, 0), 100, 584, 609, 400, 457)
        self.assertEqual((ink[1], ink[3]), (588, 600), ink)
        # No wave file before the first shot.
        self.assertFalse([p for p in self.server.requested if p.endswith(".wav")])
        # The first frame came soon after the load event (a generous bound on a hang only).
        first, loaded = self.browser.execute_script(
            "return [window.graviksFirstFrame,"
            " performance.getEntriesByType('navigation')[0].loadEventStart];")
        self.assertLess(first - loaded, 5000)

    def test_sound_edition_left_button_fires_along_the_aim_line(self):
        self.open("index.html")
        self.mouse(700, 288)
        time.sleep(0.1)  # the aim line follows the pointer
        self.watch_frames_after_press()
        self.mouse(700, 288, button=0)
        self.wait_for("window.shotBoxes.length === 8", "frames after the press")
        boxes = self.browser.execute_script("return window.shotBoxes;")
        # The shot starts on the tip of the aim line, 750 twips (50 pixels) right of the ship's
        # centre (472.5, 288.5), and flies on to the right, 150 twips a shot tick.
        first = boxes[0]
        self.assertIsNotNone(first, boxes)
        self.assertLess(abs(first[1] - 288), 3, boxes)
        self.assertTrue(520 <= first[0] <= 545, boxes)
        self.assertTrue(any(b is None or b[0] > first[0] + 10 for b in boxes[1:]), boxes)
        self.assertIn("/fire.wav", self.server.requested)
        self.assertEqual(self.errors(), [])

    def test_sound_edition_right_button_flies_the_ship(self):
        self.open("index.html")
        self.assertTrue(self.ship_at_start())
        self.browser.execute_script(
            "window.menuAllowed = false; window.addEventListener('contextmenu',"
            " e => { window.menuAllowed = !e.defaultPrevented; });")
        self.mouse(200, 150, button=2)
        time.sleep(1)
        self.assertFalse(self.ship_at_start())
        # On its way up and left, towards the pointer.
        self.assertIsNotNone(self.colour_box(SHIP, 30, 140, 288, 190, 472))
        self.assertIsNone(self.shot_in_flight())
        self.assertFalse(self.browser.execute_script("return window.menuAllowed;"))

    @timed
    def test_a_game_waits_for_the_player_and_pauses_on_the_button_and_the_key(self):
        self.open("silent.html?timing", waits=True)
        pause = self.browser.find_element(By.ID, "pause")
        time.sleep(0.5)
        self.assertEqual(self.ticks(), 0)
        self.assertTrue(self.notice_shown())
        self.assertEqual(pause.text, "Play on")
        # The first press starts the game and is not acted on: the ship stays.
        self.mouse(200, 150, button=0)
        self.wait_for("window.graviksTicks && window.graviksTicks.flat().length > 0", "ticks")
        self.eventually(lambda: not self.notice_shown(), "the field without the notice")
        self.assertTrue(self.ship_at_start())
        self.assertEqual(pause.text, "Pause")
        # Paused by the button: no tick, and the mouse does nothing.
        pause.click()
        self.assertEqual(pause.text, "Play on")
        self.eventually(self.notice_shown, "the notice of the pause")
        before = self.ticks()
        self.mouse(200, 150, button=0)
        time.sleep(0.5)
        self.assertEqual(self.ticks(), before)
        self.assertTrue(self.ship_at_start())
        # P plays on, with no burst of the ticks missed.
        self.key("p")
        self.wait_for(f"window.graviksTicks.flat().length > {before}", "ticks after the pause")
        time.sleep(0.2)
        # Counted on the page's clock over the first 200 ms after playing on, however slowly
        # the browser answers here.
        resumed = self.browser.execute_script(
            f"const t = window.graviksTicks.flat().sort((a, b) => a - b).slice({before});"
            "return t.filter(tick => tick < t[0] + 200).length;")
        self.assertLess(resumed, 4 + 10 + 10)
        self.assertEqual(pause.text, "Pause")
        self.mouse(200, 150, button=0)
        time.sleep(0.5)
        self.assertFalse(self.ship_at_start())
        # In play the New game button asks first, the game paused; again: a new game, as the
        # page starts, the ship back, waiting for the player.
        self.browser.find_element(By.ID, "new-game").click()
        self.eventually(self.notice_shown, "the question")
        self.assertEqual(pause.text, "Play on")
        self.assertFalse(self.ship_at_start())
        self.browser.find_element(By.ID, "new-game").click()
        self.eventually(self.ship_at_start, "the ship at its start-up place")
        self.assertTrue(self.notice_shown())
        self.assertEqual(pause.text, "Play on")
        self.assertFalse(self.browser.find_element(By.ID, "sound").is_displayed())
        self.assertIn("P or Pause, pause", self.browser.find_element(By.ID, "controls").text)
        self.assertEqual(self.errors(), [])

    def test_f2_asks_in_play_and_a_game_given_up_enters_the_best_scores(self):
        """F2 in a game in play asks, the game paused: Escape plays on, F2 again or Enter gives
        the game up, whose score the table under the field shows, and a new game waits."""
        self.open("index.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            self.open("index.html?timing", waits=True)
            self.mouse(200, 150, button=0)
            self.mouse(300, 100, button=2)
            self.eventually(lambda: not self.ship_at_start(), "the ship flown")
            self.key(Keys.F2)
            self.eventually(self.notice_shown, "the question")
            before = self.ticks()
            time.sleep(0.5)
            self.assertEqual(self.ticks(), before)
            self.key(Keys.ESCAPE)
            self.eventually(lambda: not self.notice_shown(), "play on")
            self.wait_for(f"window.graviksTicks.flat().length > {before}", "ticks after Escape")
            self.assertFalse(self.browser.find_element(By.ID, "scores").is_displayed())
            for answer in (Keys.ENTER, Keys.F2):
                self.key(Keys.F2)
                self.eventually(self.notice_shown, "the question")
                self.key(answer)
                self.eventually(self.ship_at_start, "a new game")
                self.wait_for("document.getElementById('scores').offsetParent !== null",
                              "the best scores")
                self.assertIn("this game", self.browser.find_element(By.ID, "scores").text)
                self.mouse(200, 150, button=0)
                self.mouse(300, 100, button=2)
                self.eventually(lambda: not self.ship_at_start(), "the ship flown")
            self.assertEqual(self.kept("graviks/scores-sound").count("\n"), 2 + 2)
            self.assertEqual(self.errors(), [])
        finally:
            self.leave_played_game()

    def test_a_setting_changed_says_so_over_the_field_for_a_moment(self):
        """M, - and + and the sound button, and full screen, each leave their word over the field
        for about 1.5 s, drawn as the pause's notice is."""
        self.open("index.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            self.open("index.html", waits=True)
            self.mouse(200, 150, button=0)
            self.eventually(lambda: not self.notice_shown(), "the game started")
            for press in (lambda: self.key("m"), lambda: self.key("-"),
                          lambda: self.browser.find_element(By.ID, "sound").click(),
                          lambda: self.browser.find_element(By.ID, "full-screen").click()):
                press()
                self.eventually(self.notice_shown, "the word", seconds=1)
                shown = time.monotonic()
                self.eventually(lambda: not self.notice_shown(), "the word gone", seconds=4)
                self.assertLess(time.monotonic() - shown, 3)
            self.browser.find_element(By.ID, "full-screen").click()
            self.assertEqual(self.errors(), [])
        finally:
            self.leave_played_game()

    def leave_played_game(self):
        """Leaves a page whose game was played, which keeps it as it goes, then clears the
        storage: cleared first, the game kept on leaving would be offered to the next test."""
        self.open("index.html")
        self.browser.execute_script("localStorage.clear();")

    def test_the_sound_button_and_keys_are_kept_for_the_next_visit(self):
        read = "return localStorage.getItem('graviks/settings');"
        self.open("index.html")
        self.browser.execute_script("localStorage.clear();")
        self.open("index.html")
        sound = self.browser.find_element(By.ID, "sound")
        self.assertEqual(sound.text, "Sound off")
        sound.click()
        self.assertEqual(sound.text, "Sound on")
        self.assertEqual(self.browser.execute_script(read),
                         "graviks-settings 1\nsound off\nvolume 10\n")
        self.key("--+")
        self.assertEqual(self.browser.execute_script(read),
                         "graviks-settings 1\nsound on\nvolume 9\n")
        self.assertEqual(sound.text, "Sound off")
        self.key("m")
        self.open("index.html")
        self.assertEqual(self.browser.find_element(By.ID, "sound").text, "Sound on")
        # A damaged setting: the defaults, a message, and the damaged one kept aside.
        self.browser.execute_script("localStorage.setItem('graviks/settings', 'loud');")
        self.open("index.html")
        self.assertEqual(self.browser.find_element(By.ID, "sound").text, "Sound off")
        kept = self.browser.execute_script(
            "return Object.keys(localStorage).filter(k => k.startsWith('graviks/settings.'));")
        self.assertEqual(len(kept), 1, kept)
        self.browser.execute_script("localStorage.clear();")

    def test_a_game_left_mid_way_is_kept_and_continues_exactly(self):
        """A game the player left (the page hidden or closed) is kept in local storage and
        continues, waiting for the player, from the Continue button; a damaged kept game is kept
        aside, with a message, and a new game starts."""
        read = "return localStorage.getItem('graviks/game-silent');"
        self.open("silent.html")
        self.browser.execute_script("localStorage.clear();")
        self.open("silent.html")
        continue_button = self.browser.find_element(By.ID, "continue")
        self.assertFalse(continue_button.is_displayed())
        # The silent edition flies on the left button: up, clear of the rocks in the corners.
        self.mouse(472, 100, button=0)
        time.sleep(0.5)
        self.assertFalse(self.ship_at_start())
        self.browser.get("about:blank")  # the page is left: pagehide
        self.open("silent.html?timing", waits=True)
        kept = self.browser.execute_script(read)
        self.assertTrue(kept and kept.startswith("graviks saved game "), kept)
        # Without the button the page plays a new game, and the kept one stays.
        self.assertTrue(self.ship_at_start())
        continue_button = self.browser.find_element(By.ID, "continue")
        self.assertTrue(continue_button.is_displayed())
        continue_button.click()
        self.wait_for("document.getElementById('continue').hidden", "the kept game")
        time.sleep(0.3)
        self.assertFalse(self.ship_at_start())
        self.assertEqual(self.ticks(), 0, "the continued game waits for the player")
        # Kept again as it came back: the same state, byte for byte.
        self.browser.get("about:blank")
        self.open("silent.html", waits=True)
        self.assertEqual(self.browser.execute_script(read), kept)
        self.assertEqual(self.errors(), [])
        # A damaged kept game: a message on the page and in the console, kept aside, no Continue,
        # and a new game.
        self.browser.execute_script(
            "localStorage.setItem('graviks/game-silent', 'graviks saved game 1\\nnonsense\\n');")
        self.open("silent.html", waits=True)
        note = self.browser.find_element(By.ID, "note")
        self.assertTrue(note.is_displayed())
        self.assertIn("graviks/game-silent", note.text)
        self.assertIn("cannot be used", note.text)
        self.assertTrue(any(note.text in m["message"] for m in self.browser.get_log("browser")))
        self.assertFalse(self.browser.find_element(By.ID, "continue").is_displayed())
        self.assertTrue(self.ship_at_start())
        aside = self.browser.execute_script(
            "return Object.keys(localStorage).filter(k => k.startsWith('graviks/game-silent.'));")
        self.assertEqual(len(aside), 1, aside)
        self.assertIsNone(self.browser.execute_script(read))
        self.browser.execute_script("localStorage.clear();")

    def test_a_game_is_kept_when_the_page_is_hidden_and_dropped_at_its_end(self):
        """Hidden behind another tab, the page writes the game in play at once, and nothing when
        nothing changed since; a game that ends leaves nothing kept, and no Continue."""
        key = "graviks/game-silent"
        self.open("silent.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            # One rock straight above the ship and falling on it, the game ends 4 s into play;
            # the others fall in columns of their own, clear of the ship and of each other.
            self.keep_game("silent.html", {0: "6580 0 1000 1000 1", 1: "0 0 1000 1000 1",
                                           2: "1500 0 1000 1000 1", 3: "3000 0 1000 1000 1"},
                           drift=(0, "1e+05"))
            with self.watching_writes():
                self.open("silent.html", waits=True)
                self.continue_kept()
                # Started, and a shot away from the rock. Paused, it is written only when the page
                # is hidden, and the rock stays where it is.
                self.key("x")
                self.mouse(800, 288, button=2)
                self.key("p")
                before = len(self.writes(key))
                self.hide_and_show()
                written = self.writes(key)[before:]
                self.assertEqual(len(written), 1, "hiding the page did not write the game once")
                self.assertTrue(written[0].startswith("graviks saved game "), written[0])
                self.assertEqual(self.kept(key), written[0])
                self.hide_and_show()
                self.assertEqual(len(self.writes(key)), before + 1, "written with nothing changed")
                # Played on, the rock falls on the ship.
                self.key("p")
                self.wait_for("document.getElementById('box').open", "game-over box")
                self.browser.find_element(By.ID, "box-ok").click()
                self.wait_for_scores()
                self.assertEqual(self.kept(key), "", "a game that ended is still kept")
                self.assertEqual(self.errors(), [])
            self.open("silent.html", waits=True)
            self.assertFalse(self.browser.find_element(By.ID, "continue").is_displayed())
            self.assertEqual(self.errors(), [])
        finally:
            self.browser.execute_script("localStorage.clear();")

    def test_a_game_in_play_is_kept_every_few_seconds_while_it_changes(self):
        """Without being hidden, the page writes the game in play every few seconds, when it
        has changed since the last write, and only then."""
        key = "graviks/game-silent"
        self.open("silent.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            # Nothing moves but the ship, which flies when told to and then stands still.
            self.keep_game("silent.html", drift=(0, 0))
            with self.watching_writes():
                self.open("silent.html", waits=True)
                self.continue_kept()
                self.key("x")  # starts it
                kept = []
                for y in (100, 450):
                    self.mouse(472, y, button=0)
                    self.eventually(lambda: len(self.writes(key)) > len(kept),
                                    "a write in play", seconds=8)
                    kept = self.writes(key)
                    self.assertEqual(self.kept(key), kept[-1])
                self.assertNotEqual(kept[0], kept[1])
                # A write's period and more with the ship standing still: nothing written.
                time.sleep(4)
                self.assertEqual(self.writes(key), kept)
                self.assertEqual(self.browser.execute_script("return document.visibilityState;"),
                                 "visible")
                self.assertEqual(self.errors(), [])
        finally:
            self.browser.execute_script("localStorage.clear();")

    def test_a_full_storage_is_told_on_the_page_and_loses_nothing_kept(self):
        """With the site's local storage full, the game in play cannot be kept: the page says so,
        the best scores and the settings stay as they were, and the game plays on; once there is
        room again the game is kept."""
        game = "graviks/game-sound"
        self.open("index.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            # Best scores and a setting to lose.
            self.keep_game("index.html", ROCK_ON_THE_SHIP)
            self.open("index.html", waits=True)
            self.continue_kept()
            self.key("x")
            self.wait_for("document.getElementById('box').open", "game-over box")
            self.browser.find_element(By.ID, "box-ok").click()
            self.wait_for_scores()
            self.keep_game("index.html", drift=(0, 0))
            self.open("index.html", waits=True)
            self.continue_kept()
            self.key("x")
            self.browser.execute_script("localStorage.removeItem(arguments[0]);", game)
            self.browser.find_element(By.ID, "sound").click()
            others = ["graviks/scores-sound", "graviks/settings"]
            before = {key: self.kept(key) for key in others}
            self.assertTrue(all(before.values()), before)
            self.assertGreater(self.browser.execute_script(FILL_SCRIPT), 0)
            self.mouse(472, 100, button=2)  # flies: a game to keep
            self.hide_and_show()
            note = self.browser.find_element(By.ID, "note")
            self.assertTrue(note.is_displayed())
            self.assertIn(game, note.text)
            self.assertIn("full", note.text)
            told = [m["message"] for m in self.browser.get_log("browser")]
            self.assertTrue([m for m in told if note.text in m], told)
            self.assertIsNone(self.kept(game))
            self.assertEqual({key: self.kept(key) for key in others}, before)
            # The game plays on, and the sound's button still works.
            self.mouse(472, 450, button=2)
            time.sleep(0.5)
            self.assertFalse(self.ship_at_start())
            self.browser.find_element(By.ID, "sound").click()
            self.assertEqual(self.browser.find_element(By.ID, "sound").text, "Sound off")
            # Room again: the next hiding keeps the game.
            self.browser.execute_script(
                "Object.keys(localStorage).filter(k => k.startsWith('filler-'))"
                ".forEach(k => localStorage.removeItem(k));")
            self.hide_and_show()
            self.assertTrue(self.kept(game).startswith("graviks saved game "), self.kept(game))
        finally:
            self.browser.execute_script("localStorage.clear();")

    def test_a_damaged_table_a_full_storage_cannot_put_aside_is_told_on_the_page(self):
        """A damaged table of best scores that a full storage leaves no room to put aside stays
        as it is, the page says so, and nothing else is dropped to make room."""
        key, other = "graviks/scores-silent", "graviks/settings"
        self.open("silent.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            self.browser.execute_script(
                "localStorage.setItem(arguments[0], 'graviks-scores 9\\n');"
                "localStorage.setItem(arguments[1], 'graviks-settings 1\\nsound off\\nvolume 5\\n');",
                key, other)
            before = {k: self.kept(k) for k in (key, other)}
            fillers = self.browser.execute_script(FILL_SCRIPT)
            self.assertGreater(fillers, 0)
            # A game played to its own end, about 11 s in: a test fixture's game takes no score,
            # and the end of a kept game would free its room.
            self.open("silent.html")
            self.wait_for("document.getElementById('box').open", "game-over box", seconds=60)
            self.browser.find_element(By.ID, "box-ok").click()
            self.wait_for_scores()
            note = self.browser.find_element(By.ID, "note")
            self.assertTrue(note.is_displayed())
            self.assertIn("cannot put aside", note.text)
            self.assertIn(key, note.text)
            self.assertIn("full", note.text)
            self.assertEqual({k: self.kept(k) for k in (key, other)}, before)
            self.assertEqual(self.browser.execute_script(
                "return Object.keys(localStorage).filter(k => k.startsWith('filler-')).length;"),
                fillers)
        finally:
            self.browser.execute_script("localStorage.clear();")

    def shown_buttons(self):
        """The texts of the page's buttons shown under the field, left to right."""
        return [b.text for b in self.browser.find_elements(By.CSS_SELECTOR, "#buttons button")
                if b.is_displayed()]

    def end_kept_game(self, page, screen=None):
        """Continues a kept game with a rock on the ship on a page waiting for the player (on the
        screen given, as self.screen() takes it), starts it, and closes its game-over box."""
        self.keep_game(page, ROCK_ON_THE_SHIP)
        if screen:
            self.screen(*screen)
        self.open(page, waits=True)
        self.continue_kept()
        self.key("x")
        self.wait_for("document.getElementById('box').open", "game-over box")
        self.browser.find_element(By.ID, "box-ok").click()
        self.wait_for_scores()

    def wait_for_scores(self):
        """Waits for the best scores' screen that follows a player's game, and for the table
        under the field with its Watch buttons."""
        self.wait_for("!document.getElementById('watch-this').hidden", "the best scores' screen")
        self.wait_for("document.getElementById('scores').dataset.listed !== undefined",
                      "the best scores' recordings looked for")

    def shelf(self):
        """The recordings on the page's shelf (SHELF_SCRIPT), from a page of the site."""
        shelf = self.browser.execute_async_script(SHELF_SCRIPT)
        self.assertIsInstance(shelf, dict, shelf)
        return shelf

    def clear_storage(self):
        """Empties the site's local storage and its shelf of recordings, from a page of the site
        that holds neither open."""
        self.browser.get(self.server.url + "NOTICE.txt")
        self.browser.execute_script("localStorage.clear();")
        self.assertEqual(self.browser.execute_async_script(CLEAR_SHELF_SCRIPT), "success")

    def end_played_game(self, page):
        """Plays the page's game, at once and untouched, to its own end (its rocks reach the ship
        about 11 s in, in the silent edition), a player's game with no fixture, and closes its
        game-over box."""
        self.open(page)
        self.wait_for("document.getElementById('box').open", "game-over box", seconds=60)
        self.browser.find_element(By.ID, "box-ok").click()
        self.wait_for_scores()

    def scores_shown(self):
        """Whether the best scores' screen is over the field, where the runner lays it out on a
        field shown at its own size: 760 pixels wide across the middle."""
        panel = self.colour_box((240, 240, 240), 2, 0, 578, 0, WIDTH)
        return panel is not None and (panel[0], panel[2]) == (79, 836)

    def scores_band(self):
        """The box of this game's row on the best scores' screen, in the game's pixels, and the
        CSS pixels a game's pixel takes."""
        return (self.colour_box((255, 236, 150), 6),
                self.browser.execute_script("return Module.graviksShown.width;") / WIDTH)

    def test_continue_is_offered_only_until_a_game_is_played_on_the_page(self):
        """The kept game's Continue button stays only while the page has played no game: once a
        game is played here, paused or new, it is gone, and so it is for a game started at once;
        after the game's end only the buttons that still work are shown."""
        self.open("silent.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            self.keep_game("silent.html")
            self.open("silent.html", waits=True)
            self.assertEqual(self.shown_buttons(), ["Continue", "Play on", "New game", "Full screen"])
            # A new game before the first press or key: still no game played here.
            self.browser.find_element(By.ID, "new-game").click()
            self.assertEqual(self.shown_buttons(), ["Continue", "Play on", "New game", "Full screen"])
            # The first press plays: the kept game is no longer offered in this game's place.
            self.mouse(472, 100, button=0)
            self.wait_for("document.getElementById('continue').hidden", "Continue gone")
            self.browser.find_element(By.ID, "pause").click()
            self.assertEqual(self.shown_buttons(), ["Play on", "New game", "Full screen"])
            # A game played asks first: the button again gives it up.
            self.browser.find_element(By.ID, "new-game").click()
            self.browser.find_element(By.ID, "new-game").click()
            self.key("x")
            self.assertEqual(self.shown_buttons(), ["Pause", "New game", "Full screen"])
            # Started at once: played from the start.
            self.open("silent.html")
            self.assertEqual(self.shown_buttons(), ["Pause", "New game", "Full screen"])
            # Ended: the best scores' choices, full screen, which still works, and the sound.
            self.end_kept_game("index.html")
            self.assertEqual(self.shown_buttons(),
                             ["Play again", "Watch this game", "Full screen", "Sound off"])
            self.browser.find_element(By.ID, "full-screen").click()
            self.wait_for("document.fullscreenElement !== null", "full screen")
            self.browser.find_element(By.ID, "full-screen").click()
            self.wait_for("document.fullscreenElement === null", "the end of full screen")
            self.assertEqual(self.errors(), [])
        finally:
            self.browser.execute_script("localStorage.clear();")

    def test_a_fixture_game_is_a_test_that_keeps_nothing(self):
        """A game that ran a test fixture is a test: the page says so, offers no kept game, and
        neither its score nor the game is kept, at its end or when it is left; the best scores and
        the kept game stay as they were. A fixture may crowd the field no more than the largest
        crowd the benchmarks play. A page not served from this computer takes no fixture."""
        scores, game = "graviks/scores-silent", "graviks/game-silent"
        self.open("silent.html")
        self.browser.execute_script("localStorage.clear();")
        try:
            self.end_kept_game("silent.html")
            self.keep_game("silent.html")
            before = {key: self.kept(key) for key in (scores, game)}
            self.assertTrue(all(before.values()), before)
            with self.watching_writes():
                self.open("silent.html?fixture=/fixtures/over.fixture", waits=True)
                test = self.browser.find_element(By.ID, "test-game")
                self.assertTrue(test.is_displayed())
                self.assertIn("test fixture (/fixtures/over.fixture) is in force", test.text)
                self.assertFalse(self.browser.find_element(By.ID, "continue").is_displayed())
                self.key("x")
                self.wait_for("document.getElementById('box').open", "game-over box")
                self.browser.find_element(By.ID, "box-ok").click()
                self.wait_for("!document.getElementById('ended').hidden", "end of the game")
                self.assertFalse(self.browser.find_element(By.ID, "scores").is_displayed())
                self.assertEqual((self.writes(scores), self.writes(game)), ([], []))
                self.open("silent.html?fixture=/fixtures/still.fixture")
                self.mouse(472, 100, button=0)
                self.hide_and_show()
                self.assertEqual((self.writes(scores), self.writes(game)), ([], []))
            self.assertEqual({key: self.kept(key) for key in (scores, game)}, before)
            self.assertEqual(self.errors(), [])
            # The bounds themselves are allowed; one element or level more is refused.
            self.open("silent.html?fixture=/fixtures/most-crowded.fixture")
            for fixture, error in [("too-crowded", "801 rock elements, more than a fixture may "
                                                   "hold (800)"),
                                   ("far-level", "level 65533, past the last a fixture may set "
                                                 "(125)")]:
                self.browser.get(self.server.url + f"silent.html?fixture=/fixtures/{fixture}"
                                 ".fixture")
                self.wait_for("!document.getElementById('failure').hidden", "the failure")
                self.assertIn(error, self.browser.find_element(By.ID, "failure").text)
            # Served under another name: the fixture is never fetched, and the game is a player's.
            self.server.requested.clear()
            self.browser.get(self.server.url.replace("127.0.0.1", OTHER_HOST) +
                             "silent.html?start-at-once&fixture=/fixtures/over.fixture")
            self.wait_for("window.graviksFirstFrame !== undefined", "the first frame")
            time.sleep(1)
            self.assertFalse(self.browser.execute_script(
                "return document.getElementById('box').open;"))
            self.assertFalse(self.browser.find_element(By.ID, "test-game").is_displayed())
            self.assertEqual([p for p in self.server.requested if "fixture" in p.split("?")[0]], [])
            self.assertIn("/silent.html?start-at-once&fixture=/fixtures/over.fixture",
                          self.server.requested)
        finally:
            self.browser.get(self.server.url + "NOTICE.txt")
            self.browser.execute_script("localStorage.clear();")

    def test_one_tab_at_a_time_plays_an_edition(self):
        """A second tab of an edition waits, and says why, until the first is closed; then it
        starts, offering the game the first one kept. The other edition plays meanwhile."""
        self.open("index.html")
        self.browser.execute_script("localStorage.clear();")
        first = self.browser.current_window_handle
        second = None
        try:
            self.mouse(800, 100, button=0)  # a shot: a game to keep
            self.browser.switch_to.new_window("tab")
            second = self.browser.current_window_handle
            self.browser.get(self.server.url + "silent.html?start-at-once")
            self.wait_for("window.graviksFirstFrame !== undefined", "the other edition")
            self.browser.get(self.server.url + "index.html")
            self.wait_for("!document.getElementById('other-tab').hidden", "the word of the other tab")
            self.assertIn("open in another tab", self.browser.find_element(By.ID, "other-tab").text)
            time.sleep(2)
            self.assertIsNone(self.browser.execute_script("return window.graviksFirstFrame;"))
            self.browser.switch_to.window(first)
            self.browser.close()
            self.browser.switch_to.window(second)
            self.wait_for("window.graviksFirstFrame !== undefined", "the game once the other closed")
            self.assertFalse(self.browser.find_element(By.ID, "other-tab").is_displayed())
            self.assertTrue(self.browser.find_element(By.ID, "continue").is_displayed())
            self.assertTrue(self.kept("graviks/game-sound").startswith("graviks saved game "))
            self.assertEqual(self.errors(), [])
        finally:
            if second is not None and self.browser.current_window_handle != second:
                self.browser.close()
                self.browser.switch_to.window(second)
            self.browser.execute_script("localStorage.clear();")

    def test_the_notices_and_buttons_fit_the_device(self):
        """F1 in the page shows the controls over a waiting game, as its notice says, and not the
        browser's help; a touch screen's notices name a touch and the page's buttons; on a
        1366 x 768 screen the buttons are in view under the field; on a phone the whole best-score
        table is."""
        self.open("silent.html?timing", waits=True)
        waiting = self.field_picture()
        self.browser.execute_script(
            "window.addEventListener('keydown', e => { window.f1Kept = e.defaultPrevented; });")
        self.key(Keys.F1)
        self.eventually(lambda: self.field_picture() != waiting, "the controls over the field")
        self.assertTrue(self.browser.execute_script("return window.f1Kept;"))
        time.sleep(0.3)
        self.assertEqual(self.ticks(), 0, "F1 started the game")
        self.key(Keys.F1)
        self.eventually(lambda: self.field_picture() == waiting, "the controls hidden again")
        try:
            for name, width, height, ratio in SCREENS[:3]:
                with self.subTest(screen=name):
                    # The same page waiting on a screen of the same shape, with a mouse and by
                    # touch: the notice's words differ.
                    pictures = []
                    for touch in (False, True):
                        self.screen(width, height, ratio, touch=touch)
                        self.open("silent.html", waits=True)
                        self.assertEqual(self.browser.execute_script(
                            "return matchMedia('(pointer: coarse)').matches;"), touch)
                        pictures.append(self.field_picture())
                    self.assertNotEqual(pictures[0], pictures[1])
            # A laptop's screen, less its task bar and the browser's bars.
            self.screen(1366, 625, 1)
            for page in ["index.html", "silent.html"]:
                self.open(page, waits=True)
                bottom = self.browser.execute_script(
                    "return [document.getElementById('buttons').getBoundingClientRect().bottom,"
                    " window.innerHeight];")
                self.assertLessEqual(bottom[0], bottom[1], page)
            # The best scores on a phone: every column, and the mark of this game.
            self.normal_screen()
            self.browser.execute_script("localStorage.clear();")
            self.end_kept_game("silent.html", (390, 844, 3, True))
            table = self.browser.execute_script(
                "const t = document.getElementById('scores'); const r = t.getBoundingClientRect();"
                "return [t.scrollWidth, t.clientWidth, r.left, r.right, t.textContent,"
                " parseFloat(getComputedStyle(t).fontSize)];")
            self.assertLessEqual(table[0], table[1], table)
            self.assertGreaterEqual(table[2], 0, table)
            self.assertLessEqual(table[3], 390, table)
            self.assertRegex(table[4],
                             r"\n  1\. +0 +1 +0  [0-9-]+ [0-9:]+  <- this game  Watch\n$")
            self.assertGreaterEqual(table[5], 10, table)
        finally:
            self.normal_screen()
            self.browser.execute_script("localStorage.clear();")

    def test_the_full_screen_button_fills_the_screen_with_the_field(self):
        self.open("index.html")
        full = self.browser.find_element(By.ID, "full-screen")
        full.click()
        self.wait_for("document.fullscreenElement !== null", "full screen")
        self.assertEqual(full.text, "Leave full screen")
        full.click()
        self.wait_for("document.fullscreenElement === null", "the end of full screen")
        self.assertEqual(full.text, "Full screen")

    def test_silent_edition_has_the_buttons_the_other_way_round(self):
        self.open("silent.html")
        self.assertEqual(self.browser.title, "Form1")
        self.mouse(700, 288)
        time.sleep(0.1)
        self.watch_frames_after_press()
        self.mouse(700, 288, button=2)  # fires
        self.wait_for("window.shotBoxes.length === 8", "frames after the press")
        self.assertIsNotNone(self.browser.execute_script("return window.shotBoxes[0];"))
        self.assertTrue(self.ship_at_start())
        self.mouse(200, 150, button=0)  # flies
        time.sleep(1)
        self.assertFalse(self.ship_at_start())
        # The silent edition fetches no wave file, ever.
        self.assertFalse([p for p in self.server.requested if p.endswith(".wav")])
        self.assertEqual(self.errors(), [])

    def pointer_mark(self):
        """The box of the pointer's mark (its light grey arms) on the field, or None."""
        return self.colour_box((240, 240, 240), 8, 0, 578)

    def hold(self, key, seconds):
        ActionChains(self.browser).key_down(key).pause(seconds).key_up(key).perform()

    def test_the_keys_move_the_pointer_and_fire_and_fly_in_both_editions(self):
        for page in ["index.html", "silent.html"]:
            # The rocks stand still: a rock drifting over the mark would change its box.
            self.open(page + "?fixture=/fixtures/still.fixture")
            self.assertIsNone(self.pointer_mark())
            # Right, held: the pointer and its mark leave the middle of the field across.
            self.hold(Keys.ARROW_RIGHT, 0.5)
            self.eventually(self.pointer_mark, "the pointer's mark")
            mark = self.pointer_mark()
            self.assertGreater(mark[0], 470, mark)
            self.assertTrue(mark[1] <= 307 <= mark[3], mark)
            self.hold("w", 0.2)
            time.sleep(0.1)
            self.assertLess(self.pointer_mark()[1], mark[1])
            # Space fires along the aim line, towards the pointer, in either edition.
            self.assertIsNone(self.shot_in_flight())
            self.key(Keys.SPACE)
            self.eventually(self.shot_in_flight, "a shot fired by Space")
            self.assertTrue(self.ship_at_start())
            # Enter flies.
            self.key(Keys.ENTER)
            self.eventually(lambda: not self.ship_at_start(), "the ship flown by Enter")
            # The mouse hides the mark.
            self.mouse(100, 500)
            self.eventually(lambda: self.pointer_mark() is None, "the mark hidden by the mouse")
            # A key held as the page loses the focus stops moving the pointer.
            ActionChains(self.browser).key_down(Keys.ARROW_DOWN).perform()
            self.eventually(self.pointer_mark, "the mark shown again by Down")
            self.browser.execute_script("window.dispatchEvent(new Event('blur'));")
            # A frame of the pointer's last step may still be on its way to the screen on a busy
            # machine: the mark stands still once it has come, as a held key would never let it.
            marks = [self.pointer_mark()]

            def standing():
                time.sleep(0.1)
                marks.append(self.pointer_mark())
                return marks[-1] == marks[-2]

            self.eventually(standing, "the mark standing still without the focus", seconds=3)
            time.sleep(0.3)
            self.assertEqual(self.pointer_mark(), marks[-1])
            ActionChains(self.browser).key_up(Keys.ARROW_DOWN).perform()
            self.assertIn("Space: fire", self.browser.find_element(By.ID, "controls").text)
            self.assertEqual(self.errors(), [])

    def test_a_gamepad_moves_the_pointer_fires_flies_and_pauses(self):
        self.open("silent.html")
        # A stand-in for the Gamepad API: one standard pad, which the test moves and presses.
        self.browser.execute_script("""
            const button = () => ({pressed: false, touched: false, value: 0});
            window.pad = {id: 'Test pad', index: 0, connected: true, mapping: 'standard',
                          timestamp: 0, axes: [0, 0, 0, 0],
                          buttons: Array.from({length: 17}, button)};
            navigator.getGamepads = () => [window.pad];
            window.press = (i, down) => {
              pad.buttons[i] = {pressed: down, touched: down, value: down ? 1 : 0};
              pad.timestamp++;
            };
            const connected = new Event('gamepadconnected');
            connected.gamepad = pad;
            window.dispatchEvent(connected);""")
        press = lambda i, down: self.browser.execute_script(f"press({i}, {str(down).lower()});")
        tap = lambda i: (press(i, True), time.sleep(0.15), press(i, False), time.sleep(0.15))
        # The left stick, leaning right: the pointer and its mark go across.
        self.browser.execute_script("pad.axes[0] = 1;")
        time.sleep(0.3)
        self.browser.execute_script("pad.axes[0] = 0;")
        self.eventually(self.pointer_mark, "the pointer's mark")
        self.assertGreater(self.pointer_mark()[0], 520)
        # A fires (the silent edition's right button), B flies.
        tap(0)
        self.eventually(self.shot_in_flight, "a shot fired by A")
        self.assertTrue(self.ship_at_start())
        # The right stick up: the pointer stands above the ship.
        self.browser.execute_script("pad.axes[3] = -1;")
        time.sleep(0.2)
        self.browser.execute_script("pad.axes[3] = 0;")
        mark = self.pointer_mark()
        self.assertTrue(mark[0] <= 472 <= mark[2] and mark[1] <= 88 <= mark[3], mark)
        tap(1)
        self.eventually(lambda: not self.ship_at_start(), "the ship flown by B")
        # Start pauses; Back asks for a new game, and Back again starts it, which waits for the
        # player.
        tap(9)
        self.eventually(self.notice_shown, "the pause")
        tap(9)
        self.eventually(lambda: not self.notice_shown(), "play on")
        tap(8)
        self.eventually(self.notice_shown, "the question")
        self.assertFalse(self.ship_at_start())
        tap(8)
        self.eventually(self.ship_at_start, "a new game")
        self.assertTrue(self.notice_shown())
        # Pulled out: the game goes on without a word.
        self.browser.execute_script("""
            pad.connected = false;
            navigator.getGamepads = () => [];
            const gone = new Event('gamepaddisconnected');
            gone.gamepad = pad;
            window.dispatchEvent(gone);""")
        time.sleep(0.3)
        self.assertFalse(self.browser.find_element(By.ID, "box").get_attribute("open"))
        self.assertEqual(self.errors(), [])

    def test_game_over_box_holds_the_game_and_ends_it(self):
        self.open("index.html?timing&fixture=/fixtures/over.fixture")
        self.wait_for("document.getElementById('box').open", "game-over box")
        self.assertEqual(self.browser.find_element(By.ID, "box-text").text,
                         "You got to Level 1, Destroying 0 rock. Creating a score of 0!")
        self.assertEqual(self.browser.find_element(By.ID, "box-title").text, "Graviks-Sound")
        # While the box is open no tick runs.
        count = "return window.graviksTicks.reduce((n, t) => n + t.length, 0);"
        held = self.browser.execute_script(count)
        time.sleep(0.3)
        self.assertEqual(self.browser.execute_script(count), held)
        self.browser.find_element(By.ID, "box-ok").click()
        self.wait_for("!document.getElementById('ended').hidden", "end of the game")
        self.assertIn("The game has ended", self.browser.find_element(By.ID, "ended").text)
        ended = self.browser.execute_script(count)
        time.sleep(0.3)
        self.assertEqual(self.browser.execute_script(count), ended, "a tick after the end")
        self.assertFalse(self.browser.execute_script("return document.getElementById('box').open"))
        self.assertEqual(self.errors(), [])

    def test_best_scores_are_kept_in_the_browsers_storage(self):
        """Each game's entry goes into the edition's table in local storage, shown beside the
        field when the game ends; a damaged table is kept aside, with a message, and a fresh one
        starts."""
        key = "graviks/scores-silent"

        def end_game(before_the_game):
            # The storage as the game finds it, set from another page of the site once the kept
            # game is written: the game is over, and its entry taken, as soon as the game-over
            # box opens.
            self.keep_game("silent.html", ROCK_ON_THE_SHIP)
            self.browser.execute_script(before_the_game)
            self.open("silent.html", waits=True)
            self.continue_kept()
            self.key("x")
            self.wait_for("document.getElementById('box').open", "game-over box")
            in_box = self.browser.execute_script(f"return localStorage.getItem('{key}');")
            self.browser.find_element(By.ID, "box-ok").click()
            self.wait_for_scores()
            kept = self.browser.execute_script(f"return localStorage.getItem('{key}');")
            self.assertEqual(in_box, kept, "the entry was not taken as the box opened")
            return (self.browser.execute_script(
                        "return document.getElementById('scores').textContent;"), kept)

        shown, kept = end_game(f"localStorage.removeItem('{key}');")
        self.assertTrue(shown.startswith("Best scores of Graviks:\n"), shown)
        self.assertRegex(shown, r"\n  1\. +0 +1 +0  [0-9-]+ [0-9:]+  <- this game  Watch\n$")
        self.assertTrue(kept.startswith("graviks-scores 1\nentries 1\n0 1 0 "), kept)
        # The shelf holds the recordings of the table's games, and those only (of the edition's:
        # the other edition's are its own table's).
        silent = lambda: [name for name in self.shelf() if name.startswith("best-silent-")]
        self.assertEqual(len(silent()), 1)
        self.assertEqual(self.errors(), [])
        # A second game scoring the same comes after the first.
        shown, kept = end_game("")
        self.assertRegex(shown, r"\n  2\. +0 +1 +0  [0-9-]+ [0-9:]+  <- this game  Watch\n$")
        self.assertTrue(kept.startswith("graviks-scores 1\nentries 2\n"), kept)
        self.assertEqual(len(silent()), 2)
        # A table of a later version.
        shown, kept = end_game(f"localStorage.setItem('{key}', 'graviks-scores 9\\n');")
        self.assertRegex(shown, r"\n  1\. .*  <- this game  Watch\n$")
        self.assertTrue(kept.startswith("graviks-scores 1\nentries 1\n"), kept)
        self.assertEqual(len(silent()), 1)
        aside = self.browser.execute_script(
            "return Object.keys(localStorage).filter(k => k.startsWith(arguments[0]));",
            key + ".damaged-")
        self.assertEqual(len(aside), 1, aside)
        self.assertEqual(self.browser.execute_script(
            "return localStorage.getItem(arguments[0]);", aside[0]), "graviks-scores 9\n")
        told = [m["message"] for m in self.browser.get_log("browser")]
        self.assertTrue([m for m in told if "written by a later version" in m
                         and "kept aside as " + aside[0] in m], told)

    def test_the_best_scores_follow_a_game_and_each_of_their_games_can_be_watched(self):
        """After a player's game-over box the canvas shows the best scores over the field as it
        stood, this game's row marked, its date in the player's own time zone, with buttons as well
        as keys; the game's recording is kept gzip-compressed in IndexedDB; W, the Watch this game
        button, a press on the row, Down and Enter, and the table's Watch button each play it to
        its end, writing nothing, and the scores come back after it, or at once at Escape; Play
        again starts a game that waits, as the page starts."""
        zone = {"timezoneId": "Asia/Kathmandu"}  # UTC+05:45 all year round
        self.browser.execute_cdp_cmd("Emulation.setTimezoneOverride", zone)
        try:
            self.clear_storage()
            self.end_played_game("silent.html")
            self.assertEqual(self.shown_buttons(), ["Play again", "Watch this game", "Full screen"])
            self.assertEqual(self.errors(), [])
            # The screen where the runner lays it out, this game's row in it, a line high.
            self.assertTrue(self.scores_shown())
            band, scale = self.scores_band()
            self.assertEqual((band[0], band[2], band[3] - band[1] + 1), (79, 836, 24), band)
            # Kept: the whole game, from its header to its final state, in a fraction of its size.
            shelf = self.shelf()
            self.assertEqual(len(shelf), 1, list(shelf))
            name, (packed, text) = next(iter(shelf.items()))
            self.assertRegex(name, r"^best-silent-\d{8}t\d{6}z-0-1-0$")
            self.assertTrue(text.startswith("# Graviks version "), text[:80])
            self.assertIn(" silent edition\n", text.split("\n", 1)[0] + "\n")
            self.assertRegex(text, r"\n# final \{.*\}\n$")
            self.assertLess(packed * 3, len(text), (packed, len(text)))
            # The table under the field: the game's date in the player's time zone, and its Watch.
            ended = datetime.datetime.strptime(name.split("-")[2], "%Y%m%dt%H%M%Sz")
            local = (ended + datetime.timedelta(hours=5, minutes=45)).strftime("%Y-%m-%d %H:%M")
            table = self.browser.find_element(By.ID, "scores")
            self.assertRegex(table.get_attribute("textContent"),
                             r"\n +Score Level Vaporised  Date\n"
                             rf"  1\. +0 +1 +0  {local}  <- this game  Watch\n$")
            scores = self.field_picture()
            row = self.browser.execute_script("return Module.graviksScoreRows[0];")
            ways = [
                ("W", lambda: self.key("w")),
                ("the button", lambda: self.browser.find_element(By.ID, "watch-this").click()),
                ("a press on the row", lambda: self.mouse(row[0] + 300, row[1] + row[3] // 2, 0)),
                ("Down and Enter", lambda: self.key(Keys.DOWN + Keys.ENTER)),
                ("the table's Watch",
                 lambda: table.find_element(By.CSS_SELECTOR, "button.watch").click()),
            ]
            with self.watching_writes():
                self.browser.execute_script("window.storageWrites = [];")
                for way, start in ways + [("W, then Escape", lambda: self.key("w"))]:
                    with self.subTest(way=way):
                        self.browser.execute_script("window.graviksWatchEnded = undefined;")
                        start()
                        self.wait_for("window.graviksWatchEnded === false", "the watch")
                        self.eventually(lambda: not self.scores_shown(), "the watch shown")
                        if way.endswith("Escape"):
                            # Stopped before its end: the scores come back at once.
                            self.key(Keys.ESCAPE)
                        else:
                            # To its end, eight times as fast; the end shows for two seconds,
                            # then the scores come back by themselves.
                            self.key("8")
                            self.wait_for("window.graviksWatchEnded === true", "the watch's end",
                                          seconds=30)
                        # As they were; a row chosen stays selected.
                        if way == "W":
                            self.eventually(lambda: self.field_picture() == scores,
                                            "the best scores back")
                        self.eventually(self.scores_shown, "the best scores back", seconds=5)
                        self.assertEqual(self.shown_buttons(),
                                         ["Play again", "Watch this game", "Full screen"])
                    self.assertEqual(self.browser.execute_script(
                        "return window.graviksWatchEnded;"), not way.endswith("Escape"))
                self.assertEqual(self.browser.execute_script("return storageWrites;"), [])
            self.assertEqual(self.shelf(), shelf)
            self.assertEqual(self.browser.execute_script(
                "return JSEvents.eventHandlers.filter(h => h.eventTypeString === 'keydown')"
                ".length;"), 1)
            # Play again: a new game, waiting for the player as the page starts.
            self.browser.find_element(By.ID, "new-game").click()
            self.assertEqual(self.shown_buttons(), ["Play on", "New game", "Full screen"])
            self.assertTrue(self.notice_shown())
            self.assertIsNone(self.scores_band()[0])
            self.assertEqual(self.errors(), [])
        finally:
            self.browser.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": ""})
            self.clear_storage()

    def test_a_full_storage_costs_the_game_its_recording_only(self):
        """Where the browser refuses the recording for want of room, the page says so, and the
        best scores, the settings and the screen are as they would be; the game just ended can
        still be watched. The site is served as localhost here, an origin of its own whose quota
        the browser is told to hold to a kilobyte."""
        origin = self.server.url.replace("127.0.0.1", "localhost").rstrip("/")
        settings = "graviks-settings 1\nsound off\nvolume 5\n"
        self.browser.get(origin + "/NOTICE.txt")
        self.browser.execute_script("localStorage.clear();"
                                    "localStorage.setItem('graviks/settings', arguments[0]);",
                                    settings)
        self.browser.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                                     {"origin": origin, "quotaSize": 1024})
        try:
            self.browser.get_log("browser")
            self.browser.get(origin + "/silent.html?start-at-once")
            self.wait_for("document.getElementById('box').open", "game-over box", seconds=60)
            self.browser.find_element(By.ID, "box-ok").click()
            self.wait_for_scores()
            self.wait_for("!document.getElementById('note').hidden", "the note")
            note = self.browser.find_element(By.ID, "note").text
            self.assertRegex(note, r"^Graviks: cannot keep the recording best-silent-\d{8}t\d{6}z"
                                   r"-0-1-0 in the browser's storage: the storage of this site "
                                   r"is full$")
            told = [m["message"] for m in self.browser.get_log("browser")]
            self.assertTrue([m for m in told if note in m], told)
            self.assertTrue(self.kept("graviks/scores-silent").startswith(
                "graviks-scores 1\nentries 1\n0 1 0 "), self.kept("graviks/scores-silent"))
            self.assertEqual(self.kept("graviks/settings"), settings)
            self.assertFalse(self.kept("graviks/game-silent"))  # the game ended: none to continue
            self.assertRegex(self.browser.find_element(By.ID, "scores").get_attribute("textContent"),
                             r"\n  1\. +0 +1 +0  [0-9-]+ [0-9:]+  <- this game\n$")
            self.assertEqual(self.shelf(), {})
            # The game just ended is still in memory.
            self.canvas = self.browser.find_element(By.ID, "field")
            self.key("w")
            self.wait_for("window.graviksWatchEnded === false", "the watch")
            self.key("8")
            self.wait_for("window.graviksWatchEnded === true", "the watch's end", seconds=30)
        finally:
            self.browser.execute_cdp_cmd("Storage.overrideQuotaForOrigin", {"origin": origin})
            self.browser.get(origin + "/NOTICE.txt")
            self.browser.execute_script("localStorage.clear();")
            self.browser.execute_async_script(CLEAR_SHELF_SCRIPT)

    def test_the_best_scores_read_well_on_a_phone(self):
        """On a phone the best scores take the whole field, in letters as large as a page's text,
        and a touch on a row watches its game."""
        self.clear_storage()
        try:
            self.screen(390, 844, 3, touch=True)
            self.end_played_game("silent.html")
            # Face colour just inside each corner of the field.
            for x, y in [(3, 3), (912, 3), (3, 611), (912, 611)]:
                self.assertIsNotNone(self.colour_box((240, 240, 240), 2, y, y + 1, x, x + 1),
                                     (x, y))
            band, scale = self.scores_band()
            self.assertGreaterEqual((band[3] - band[1] + 1) * scale, 18, (band, scale))
            self.assertEqual(self.shown_buttons(), ["Play again", "Watch this game", "Full screen"])
            at = self.browser.execute_script("""
                const [x, y, w, h] = Module.graviksScoreRows[0];
                const field = document.getElementById('field').getBoundingClientRect();
                return [field.left + (x + 300) * arguments[0],
                        field.top + (y + h / 2) * arguments[0]];""", scale)
            self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchStart", "touchPoints": [{"x": at[0], "y": at[1]}]})
            self.browser.execute_cdp_cmd("Input.dispatchTouchEvent",
                                         {"type": "touchEnd", "touchPoints": []})
            self.wait_for("window.graviksWatchEnded === false", "the watch")
            self.key("8")
            self.wait_for("window.graviksWatchEnded === true", "the watch's end", seconds=30)
        finally:
            self.normal_screen()
            self.clear_storage()

    def test_a_damaged_recording_on_the_shelf_is_refused_on_the_scores(self):
        """A best score's recording that the browser's storage gives back damaged is refused
        with why, on the best scores, which stay; nothing else is touched."""
        self.clear_storage()
        try:
            # A player's game, whose recording would play.
            self.end_played_game("silent.html")
            (name, _), = self.shelf().items()
            self.browser.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const request = indexedDB.open('graviks');
                request.onsuccess = () => {
                  const t = request.result.transaction('recordings', 'readwrite');
                  t.objectStore('recordings').put(new TextEncoder().encode('no gzip').buffer,
                                                  arguments[0]);
                  t.oncomplete = () => { request.result.close(); done(); };
                };""", name)
            scores = self.browser.execute_script("return localStorage.getItem(arguments[0]);",
                                                 "graviks/scores-silent")
            # The refusal's line, in red under the heading (the runner's second line).
            said = lambda: self.colour_box((160, 0, 0), 40, 0, 578, 79, 836)
            self.assertIsNone(said())
            self.browser.find_element(By.CSS_SELECTOR, "#scores button.watch").click()
            self.eventually(said, "the refusal on the best scores")
            self.assertTrue(self.scores_shown())
            self.assertIsNone(self.browser.execute_script("return window.graviksWatchEnded;"))
            self.assertFalse(self.browser.find_element(By.ID, "failure").is_displayed())
            self.assertEqual(self.browser.execute_script(
                "return localStorage.getItem(arguments[0]);", "graviks/scores-silent"), scores)
            # F2 plays again from there, as on the desktop.
            self.key(Keys.F2)
            self.eventually(lambda: not self.scores_shown(), "a new game")
            self.assertEqual(self.shown_buttons(), ["Play on", "New game", "Full screen"])
            self.assertEqual(self.errors(), [])
        finally:
            self.clear_storage()

    def kept_recording(self, edition):
        """The kept game's document beside the best scores' recordings (the game, then its
        recording so far) as text, whether still as the page left it or compressed since; None
        when there is none."""
        return self.browser.execute_async_script(KEPT_RECORDING_SCRIPT, "game-" + edition)

    def put_kept_recording(self, edition, text):
        """Puts `text` (bytes as latin-1, or None to drop it) in place of the kept game's
        document beside the best scores' recordings."""
        self.browser.execute_async_script(PUT_KEPT_RECORDING_SCRIPT, "game-" + edition, text)

    def test_a_game_continued_twice_on_the_page_replays_from_its_start(self):
        """A game left twice (the page reloaded, then reloaded while F2 asks) and continued each
        time carries its recording with it, beside the best scores' recordings: each part goes on
        in the next, so the recording shelved with the game's best score, and the one just ended,
        play to their ends, from the game's first event."""
        self.clear_storage()
        try:
            self.open("silent.html", waits=True)
            # A shot per part, the ship left where it stands: the rocks reach it about 11 s in.
            for part in range(3):
                if part == 0:
                    self.key("x")
                else:
                    self.browser.refresh()  # the page left: pagehide keeps the game
                    self.wait_for("window.graviksFirstFrame !== undefined", "the first frame")
                    self.canvas = self.browser.find_element(By.ID, "field")
                    # Kept: the game, beside it its recording from the start.
                    game = self.kept("graviks/game-silent")
                    self.assertTrue(game and game.startswith("graviks saved game "), game)
                    kept = self.kept_recording("silent")
                    self.assertIsNotNone(kept)
                    self.assertTrue(kept.startswith(game + "# Graviks version "), kept[:200])
                    self.assertEqual(kept.count("\ndown 2 "), part)
                    self.assertEqual(self.browser.find_element(By.ID, "note").text, "")
                    self.continue_kept()
                    self.key("x")
                self.mouse(800, 100, button=2)
                time.sleep(2)
                if part == 1:
                    # Left while F2 asks: the game is kept as it stands, to be continued.
                    self.key(Keys.F2)
                    time.sleep(0.5)
            self.wait_for("document.getElementById('box').open", "game-over box", seconds=60)
            self.browser.find_element(By.ID, "box-ok").click()
            self.wait_for_scores()
            self.assertEqual(self.errors(), [])
            # The game ended: nothing is left to continue, nor its recording.
            self.assertFalse(self.kept("graviks/game-silent"))
            self.eventually(lambda: self.kept_recording("silent") is None, "the recording dropped")
            # Shelved whole: one header, the three parts' shots, the final state.
            (name, (_, text)), = self.shelf().items()
            self.assertTrue(text.startswith("# Graviks version "), text[:80])
            self.assertEqual(text.count("# Graviks version "), 1)
            self.assertEqual(text.count("\ndown 2 "), 3)
            self.assertRegex(text, r"\n# final \{.*\}\n$")
            table = self.browser.find_element(By.ID, "scores")
            ways = [("this game", lambda: self.key("w")),
                    ("its best score", lambda: table.find_element(
                        By.CSS_SELECTOR, "button.watch").click())]
            for way, start in ways:
                with self.subTest(way=way):
                    self.browser.execute_script("window.graviksWatchEnded = undefined;")
                    start()
                    self.wait_for("window.graviksWatchEnded === false", "the watch")
                    self.key("8")
                    self.wait_for("window.graviksWatchEnded === true", "the watch's end",
                                  seconds=30)
                    self.eventually(self.scores_shown, "the best scores back", seconds=5)
            self.assertEqual(self.errors(), [])
        finally:
            self.clear_storage()

    def test_a_kept_recording_not_of_the_kept_game_is_dropped_and_the_game_continues(self):
        """The kept game's recording lost, damaged, or kept with another moment of the game (the
        page stopped between the game's write and its recording's): the page says so, the game
        continues all the same, and its recording, which starts where it continued, is refused
        when watched."""
        cases = [
            ("kept with another moment", False,
             "was kept with another game, or an earlier moment of this one"),
            ("damaged", "\x1f\x8b\x08 not gzip", "is damaged: not a compressed recording"),
            ("missing", None, "is missing"),
        ]
        self.clear_storage()
        try:
            for case, apart, why in cases:
                with self.subTest(case=case):
                    # The game as kept moves its rock onto the ship: no longer the game of the
                    # recording beside it.
                    self.keep_game("silent.html", ROCK_ON_THE_SHIP)
                    self.assertIsNotNone(self.kept_recording("silent"))
                    if apart is not False:
                        self.put_kept_recording("silent", apart)
                    self.open("silent.html", waits=True)
                    self.assertEqual(
                        self.browser.find_element(By.ID, "note").text,
                        f"Graviks: the kept game's recording (game-silent) {why}. The game can be "
                        "continued, but its recording then starts where it continues and cannot "
                        "be watched.")
                    told = [m["message"] for m in self.browser.get_log("browser")]
                    self.assertTrue([m for m in told if why in m], told)
                    self.continue_kept()
                    self.key("x")
                    self.wait_for("document.getElementById('box').open", "game-over box")
                    self.browser.find_element(By.ID, "box-ok").click()
                    self.wait_for_scores()
                    said = lambda: self.colour_box((160, 0, 0), 40, 0, 578, 79, 836)
                    self.key("w")
                    self.eventually(said, "the refusal on the best scores")
                    self.assertTrue(self.scores_shown())
                    self.assertIsNone(self.browser.execute_script(
                        "return window.graviksWatchEnded;"))
                    self.assertEqual(self.errors(), [])
        finally:
            self.clear_storage()

    def test_a_full_storage_costs_the_kept_game_its_recording_only(self):
        """Where the browser refuses the kept game's recording for want of room, the page says so,
        the game is kept all the same, and it continues on the next visit, its recording said
        missing. The site is served as localhost here, its quota held to a kilobyte."""
        origin = self.server.url.replace("127.0.0.1", "localhost").rstrip("/")
        self.browser.get(origin + "/NOTICE.txt")
        self.browser.execute_script("localStorage.clear();")
        self.assertEqual(self.browser.execute_async_script(CLEAR_SHELF_SCRIPT), "success")
        self.browser.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                                     {"origin": origin, "quotaSize": 1024})
        try:
            self.browser.get_log("browser")
            self.browser.get(origin + "/silent.html")
            self.wait_for("window.graviksFirstFrame !== undefined", "the first frame")
            self.canvas = self.browser.find_element(By.ID, "field")
            self.key("x")
            self.mouse(800, 100, button=2)
            self.hide_and_show()
            self.wait_for("!document.getElementById('note').hidden", "the note")
            self.assertEqual(self.browser.find_element(By.ID, "note").text,
                             "Graviks: cannot keep the recording of the kept game in the "
                             "browser's storage: the storage of this site is full")
            game = self.kept("graviks/game-silent")
            self.assertTrue(game and game.startswith("graviks saved game "), game)
            self.assertIsNone(self.kept_recording("silent"))
            self.browser.refresh()
            self.wait_for("window.graviksFirstFrame !== undefined", "the first frame")
            self.assertIn("(game-silent) is missing",
                          self.browser.find_element(By.ID, "note").text)
            self.continue_kept()
            self.key("x")
            self.wait_for("document.getElementById('pause').textContent === 'Pause'",
                          "the continued game in play")
        finally:
            self.browser.execute_cdp_cmd("Storage.overrideQuotaForOrigin", {"origin": origin})
            self.browser.get(origin + "/NOTICE.txt")
            self.browser.execute_script("localStorage.clear();")
            self.browser.execute_async_script(CLEAR_SHELF_SCRIPT)

    def test_broken_or_missing_wave_files_mean_silence_and_nothing_else(self):
        self.server.replaced = {"/fire.wav": "not-a-wave", "/hit.wav": "missing"}
        try:
            self.open("index.html?timing&fixture=/fixtures/last-piece.fixture")
            self.mouse(580, 290)
            self.watch_frames_after_press()
            self.mouse(580, 290, button=0)  # fires; the shot vaporises the last piece
            self.wait_for("window.shotBoxes.length === 8", "frames after the press")
            end = time.monotonic() + 10
            while "/hit.wav" not in self.server.requested and time.monotonic() < end:
                time.sleep(0.02)
            self.assertIn("/hit.wav", self.server.requested)
            count = "return window.graviksTicks.reduce((n, t) => n + t.length, 0);"
            ticks = self.browser.execute_script(count)
            time.sleep(0.3)
            self.assertGreater(self.browser.execute_script(count), ticks + 10)
            self.assertIsNotNone(self.browser.execute_script("return window.shotBoxes[0];"))
            # The browser itself reports the missing file; the page adds nothing.
            self.assertEqual([m for m in self.errors() if "hit.wav" not in m["message"]], [])
            self.assertIn("/fire.wav", self.server.requested)
        finally:
            self.server.replaced = {}

    def test_silent_edition_holds_the_level_change_under_its_two_boxes(self):
        self.open("silent.html?timing&fixture=/fixtures/last-piece.fixture")
        # Short of the rock, which would take the press itself: the shot flies on into it.
        self.mouse(580, 290)
        self.mouse(580, 290, button=2)  # fires
        self.wait_for("document.getElementById('box').open", "first level-change box")
        self.assertEqual(self.browser.find_element(By.ID, "box-text").text, "Loading Next Level")
        self.assertEqual(self.browser.find_element(By.ID, "box-title").text, "Graviks")
        count = "return window.graviksTicks.reduce((n, t) => n + t.length, 0);"
        held = self.browser.execute_script(count)
        time.sleep(0.3)
        self.assertEqual(self.browser.execute_script(count), held)
        self.browser.find_element(By.ID, "box-ok").click()
        self.wait_for("document.getElementById('box').open &&"
                      " document.getElementById('box-text').textContent === 'Next Level Loaded'",
                      "second level-change box")
        self.browser.find_element(By.ID, "box-ok").click()
        self.wait_for("!document.getElementById('box').open", "the game going on")
        time.sleep(0.3)
        self.assertGreater(self.browser.execute_script(count), held + 10, "no ticks after the boxes")
        self.assertTrue(self.browser.execute_script("return document.getElementById('ended').hidden"))
        self.assertEqual(self.errors(), [])

    def test_a_failed_load_says_what_failed_and_the_game_does_not_start(self):
        fixtures = self.server.fixture_dir
        fifo = os.path.join(fixtures, "fifo.fixture")
        os.mkfifo(fifo)
        # A 100 MB line of NUL bytes; sparse, so it costs no disk.
        with open(os.path.join(fixtures, "huge.fixture"), "wb") as f:
            f.truncate(100 << 20)
        with open(os.path.join(fixtures, "nul.fixture"), "wb") as f:
            f.write(b"set caption Score 1\0 2\nset nonsense\n")
        with open(os.path.join(fixtures, "nul-word.fixture"), "wb") as f:
            f.write(b"set caption Sc\0ore 12\n")
        cases = [
            # (page, replaced paths, words the notice must hold)
            ("index.html", {"/rock.jpg": "missing"}, ["rock.jpg", "missing from the site", "404"]),
            ("silent.html", {"/background.jpg": "over.fixture"},
             ["background.jpg", "damaged", "not a picture"]),
            ("index.html", {"/DejaVuSans-labels.woff2": "missing"},
             ["font", "DejaVuSans-labels.woff2", "missing"]),
            ("silent.html", {"/DejaVuSans-labels.woff2": "over.fixture"}, ["font", "not a font"]),
            ("index.html", {"/Graviks-Sound.wasm": "missing"},
             ["program", "Graviks-Sound.wasm", "missing"]),
            ("silent.html", {"/Graviks.wasm": "over.fixture"}, ["Graviks.wasm", "damaged"]),
            ("index.html", {"/Graviks-Sound.js": "missing"}, ["program", "Graviks-Sound.js"]),
            ("index.html?fixture=/fixtures/none", {}, ["test fixture", "/fixtures/none", "missing"]),
            # Nothing listens on port 9 of this machine.
            ("index.html?fixture=http://127.0.0.1:9/x", {}, ["test fixture", "could not be reached"]),
            ("index.html?fixture=/fixtures/fifo.fixture", {}, ["sent nothing for five seconds"]),
            # The driver's limits and words.
            ("index.html?fixture=/fixtures/huge.fixture", {}, ["line 1: line too long"]),
            ("index.html?fixture=/fixtures/nul.fixture", {},
             ["line 2: unknown set form 'nonsense'"]),
            ("silent.html?fixture=/fixtures/nul-word.fixture", {},
             ["line 1: unknown caption 'Sc\\x00ore'"]),
        ]
        try:
            for page, replaced, words in cases:
                with self.subTest(page=page, replaced=replaced):
                    self.server.replaced = replaced
                    self.browser.get_log("browser")
                    self.browser.get(self.server.url + page)
                    self.wait_for("!document.getElementById('failure').hidden", "failure notice",
                                  seconds=15)
                    notice = self.browser.find_element(By.ID, "failure").text
                    self.assertTrue(notice.startswith("The game cannot start."), notice)
                    for word in words:
                        self.assertIn(word, notice)
                    self.assertTrue(self.browser.execute_script(
                        "return window.graviksFirstFrame === undefined;"), "a frame drawn")
        finally:
            self.server.replaced = {}
            # Lets the server's thread that waits on the FIFO go.
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))

    def test_a_recording_is_watched_to_its_end_and_a_bad_one_refused(self):
        # A recording of the sound edition: the rocks drift, the aim moves, a shot flies. Its
        # final state is the one the browser build's driver reaches.
        lines = ["outer 13860 9630", "tick rocks 5", "move 3000 2000", "tick shots 3",
                 "down 1 3000 2000", "tick shots 6", "tick rocks 2"]
        driver = os.path.join(SITE, os.pardir, "graviks-headless.js")
        final = subprocess.run(["node", driver, "--edition", "sound"],
                               input="\n".join(lines + ["dump"]) + "\n", capture_output=True,
                               text=True, check=True).stdout.splitlines()[-1]
        good = "\n".join(["# Graviks-Sound version 1.06, sound edition"] + lines +
                          ["# final " + final]) + "\n"
        fixtures = self.server.fixture_dir
        recordings = {"good.rec": good, "damaged.rec": good.replace("tick shots 3", "tick shots x"),
                      "elsewhere.rec": good.replace("tick rocks 5", "tick rocks 4")}
        for name, text in recordings.items():
            with open(os.path.join(fixtures, name), "w") as f:
                f.write(text)
        with self.watching_writes():
            self.browser.get_log("browser")
            self.browser.get(self.server.url + "index.html?watch=/fixtures/good.rec")
            self.wait_for("window.graviksWatchEnded === true", "the watch's end", seconds=20)
            # It ends in the recording's final state: the shot is in flight where the driver
            # left it, the aim line drawn, and the end said over the field.
            self.canvas = self.browser.find_element(By.ID, "field")
            self.assertIsNotNone(self.shot_in_flight())
            self.assertIsNotNone(self.colour_box((240, 240, 240), 4, 300, 560))
            self.assertEqual(self.browser.execute_script(
                "return storageWrites.filter(w => w[0].startsWith('graviks/')).length;"), 0,
                "a watch wrote into the page's storage")
        self.assertEqual(self.errors(), [])
        # A file dropped on the page during a game is watched in its place; a damaged one is
        # refused with the line at fault, and the game goes on.
        drop = """
            const transfer = new DataTransfer();
            transfer.items.add(new File([arguments[0]], 'dropped.rec', {type: 'text/plain'}));
            document.getElementById('field').dispatchEvent(
                new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));"""
        self.open("index.html?fixture=/fixtures/still.fixture")
        # While a box waits for its OK, the game stands in its handler: a drop is not acted on.
        self.browser.execute_script("document.getElementById('box').showModal();")
        self.browser.execute_script(drop, recordings["damaged.rec"])
        time.sleep(1)
        self.assertFalse(self.browser.execute_script(
            "return document.getElementById('failure').hidden === false;"), "a drop on a box")
        self.browser.execute_script("document.getElementById('box').close();")
        self.browser.execute_script(drop, recordings["damaged.rec"])
        self.wait_for("!document.getElementById('failure').hidden", "failure notice")
        notice = self.browser.find_element(By.ID, "failure").text
        self.assertIn("The recording (dropped.rec) cannot be watched: line 5: 'x' is not a number",
                      notice)
        # A file larger than any recording is refused by its size, before it is read.
        self.browser.execute_script("""
            const file = new File([arguments[0]], 'large.rec', {type: 'text/plain'});
            Object.defineProperty(file, 'size', {value: 256 * 1024 * 1024 + 1});
            const drop = new Event('drop', {bubbles: true, cancelable: true});
            Object.defineProperty(drop, 'dataTransfer', {value: {files: [file]}});
            document.getElementById('field').dispatchEvent(drop);""", good)
        self.wait_for("document.getElementById('failure').textContent.includes('large.rec')",
                      "the large file's notice")
        self.assertIn("The recording (large.rec) cannot be watched: it is larger than 256 MiB, "
                      "which no recording of this game is",
                      self.browser.find_element(By.ID, "failure").text)
        self.assertIsNone(self.browser.execute_script("return window.graviksWatchEnded;"))
        self.browser.execute_script(drop, good)
        self.wait_for("window.graviksWatchEnded === true", "the dropped watch's end", seconds=20)
        self.assertIsNotNone(self.shot_in_flight())
        # Another drop takes its place: the keys of the one it replaces stop with it, or they
        # would run on a watch deleted.
        self.browser.execute_script("window.graviksWatchEnded = undefined;")
        self.browser.execute_script(drop, good)
        self.wait_for("window.graviksWatchEnded === true", "the second watch's end", seconds=20)
        self.assertEqual(self.browser.execute_script(
            "return JSEvents.eventHandlers.filter(h => h.eventTypeString === 'keydown').length;"),
            1)
        self.assertEqual(self.errors(), [])
        cases = [
            ("silent.html?watch=/fixtures/good.rec",
             ["line 1: a recording of the sound edition; watch it with Graviks-Sound"]),
            ("index.html?watch=/fixtures/damaged.rec", ["line 5: 'x' is not a number"]),
            ("index.html?watch=/fixtures/elsewhere.rec",
             ["line 9: the game replayed does not end in the recording's final state"]),
            ("index.html?watch=/fixtures/none.rec", ["recording", "missing"]),
            ("index.html?watch=http://127.0.0.1:9/x.rec", ["not this site's"]),
        ]
        for page, words in cases:
            with self.subTest(page=page):
                self.browser.get(self.server.url + page)
                self.wait_for("!document.getElementById('failure').hidden", "failure notice",
                              seconds=15)
                notice = self.browser.find_element(By.ID, "failure").text
                for word in words:
                    self.assertIn(word, notice)
                self.assertTrue(self.browser.execute_script(
                    "return window.graviksFirstFrame === undefined;"), "a frame drawn")

    def test_the_site_holds_the_site_and_nothing_else(self):
        self.assertEqual(sorted(os.listdir(SITE)), sorted([
            "index.html", "silent.html", "Graviks-Sound.js", "Graviks-Sound.wasm", "Graviks.js",
            "Graviks.wasm", "background.jpg", "rock.jpg", "fire.wav", "hit.wav", "graviks.svg",
            "graviks-128.png", "graviks-192.png", "graviks-256.png", "graviks-512.png",
            "manifest.webmanifest", "sw.js",
            "DejaVuSans-labels.woff2", "NOTICE.txt", "LICENSE.txt", "LGPL-2.1.txt", "fast_float-LICENSE.txt",
            "fmt-LICENSE.txt", "DejaVuSans-LICENSE.txt", "screenshots"]))
        # The pictures the package's metadata shows.
        self.assertEqual(sorted(os.listdir(os.path.join(SITE, "screenshots"))),
                         ["graviks-sound.png", "graviks.png"])

    def screen(self, width, height, ratio, touch=False):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch})

    def normal_screen(self):
        self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def field_picture(self):
        """The canvas's own pixels (the controls, without the background under them)."""
        url = self.browser.execute_script(
            "return document.getElementById('field').toDataURL('image/png');")
        return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")

    def test_the_field_fits_every_screen_and_shows_the_same_picture(self):
        self.open("index.html?fixture=/fixtures/still.fixture")
        reference = self.field_picture()
        self.assertEqual(reference.size, (WIDTH, HEIGHT))
        try:
            for name, width, height, ratio in SCREENS:
                with self.subTest(screen=name):
                    self.screen(width, height, ratio, touch=name != "desktop")
                    self.open("index.html?fixture=/fixtures/still.fixture")
                    shown = self.browser.execute_script("""
                        const r = document.getElementById('field').getBoundingClientRect();
                        const c = document.getElementById('field');
                        return {left: r.left, right: r.right, top: r.top, bottom: r.bottom,
                                width: r.width, height: r.height, pixels: [c.width, c.height],
                                scroll: document.documentElement.scrollWidth,
                                viewport: window.innerWidth,
                                text: parseFloat(getComputedStyle(
                                    document.getElementById('controls')).fontSize)};""")
                    # The viewport is the screen's, nothing scrolls sideways, the whole field is
                    # in view with its proportions, and the controls line is legible.
                    self.assertEqual(shown["viewport"], width)
                    self.assertLessEqual(shown["scroll"], width)
                    self.assertGreaterEqual(shown["left"], 0)
                    self.assertLessEqual(shown["right"], width)
                    self.assertLessEqual(shown["bottom"], height)
                    self.assertLessEqual(shown["width"], WIDTH)
                    self.assertAlmostEqual(shown["width"] / shown["height"], WIDTH / HEIGHT,
                                           delta=0.01)
                    self.assertGreaterEqual(shown["text"], 14)
                    # Sharp: a pixel of the canvas for each pixel of the screen.
                    self.assertLessEqual(abs(shown["pixels"][0] - shown["width"] * ratio), 1)
                    self.assertLessEqual(abs(shown["pixels"][1] - shown["height"] * ratio), 1)
                    # The same picture, scaled.
                    picture = self.field_picture()
                    size = min(picture.size, reference.size)
                    a = list(picture.resize(size, Image.BOX).getdata())
                    b = list(reference.resize(size, Image.BOX).getdata())
                    difference = sum(abs(p - q) for pa, pb in zip(a, b)
                                     for p, q in zip(pa, pb)) / (3 * len(a))
                    self.assertLess(difference, 4, name)
        finally:
            self.normal_screen()

    def touch(self, *steps):
        """Touches the field: each step a CDP touch event type and the points of the game's
        pixels then on the field."""
        rect = self.browser.execute_script(
            "const r = document.getElementById('field').getBoundingClientRect();"
            "return [r.left, r.top, r.width / 916];")
        for kind, points in steps:
            self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
                {"x": rect[0] + (x + 0.5) * rect[2], "y": rect[1] + (y + 0.5) * rect[2], "id": i}
                for i, (x, y) in enumerate(points)]})

    def fired_by(self, *steps):
        """The shot's first place after the touches, or None when none flies."""
        self.watch_frames_after_press()
        self.touch(*steps)
        try:
            self.wait_for("window.shotBoxes.length === 8", "frames after the press", seconds=2)
        except AssertionError:
            return None
        return next((b for b in self.browser.execute_script("return window.shotBoxes;") if b), None)

    def test_touch_does_what_the_mouse_does_in_both_editions(self):
        # A phone held upright: the field at about 0.4 of its size.
        self.screen(390, 844, 3, touch=True)
        try:
            for page in ["index.html", "silent.html"]:
                with self.subTest(page=page):
                    sound = page == "index.html"
                    self.open(page)
                    # A finger set down left of the ship and slid to its right aims there; its
                    # lifting is the left button: the sound edition fires along the aim line.
                    slide = [("touchStart", [(300, 288)]), ("touchMove", [(500, 250)]),
                             ("touchMove", [(700, 288)]), ("touchEnd", [])]
                    shot = self.fired_by(*slide)
                    if sound:
                        self.assertIsNotNone(shot)
                        self.assertLess(abs(shot[1] - 288), 4, shot)
                        self.assertTrue(518 <= shot[0] <= 547, shot)
                        self.assertTrue(self.ship_at_start())
                    else:
                        self.assertIsNone(shot)
                        time.sleep(0.5)
                        self.assertFalse(self.ship_at_start(), "the silent edition flies")
                    # A second finger while the first is down: the right button.
                    self.open(page)
                    two = [("touchStart", [(200, 150)]), ("touchStart", [(200, 150), (600, 500)]),
                           ("touchEnd", [])]
                    shot = self.fired_by(*two)
                    if sound:
                        self.assertIsNone(shot)
                        time.sleep(0.5)
                        self.assertFalse(self.ship_at_start(), "the sound edition flies")
                        self.assertIsNotNone(self.colour_box(SHIP, 30, 140, 288, 190, 472))
                    else:
                        self.assertIsNotNone(shot, "the silent edition fires")
                        self.assertTrue(self.ship_at_start())
                    if sound:
                        # A tap on a rock (rock 1, at 8, 416) is its click: a shot.
                        self.open(page)
                        self.assertIsNotNone(self.fired_by(("touchStart", [(80, 490)]),
                                                           ("touchEnd", [])))
                    self.assertEqual(self.errors(), [])
            # The box's button is large enough for a finger, and a tap closes it.
            self.open("index.html?fixture=/fixtures/over.fixture")
            self.wait_for("document.getElementById('box').open", "game-over box")
            size = self.browser.execute_script(
                "const r = document.getElementById('box-ok').getBoundingClientRect();"
                "return [r.width, r.height, r.left + r.width / 2, r.top + r.height / 2];")
            self.assertGreaterEqual(size[0], 48)
            self.assertGreaterEqual(size[1], 48)
            for kind in ["touchStart", "touchEnd"]:
                self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
                    "type": kind,
                    "touchPoints": [] if kind == "touchEnd" else [{"x": size[2], "y": size[3]}]})
            self.wait_for("!document.getElementById('ended').hidden", "end of the game")
        finally:
            self.normal_screen()

    def status_line(self):
        """The page's status line: its captions, its text's size and box, how it is read, the
        height kept for it, the lines each caption takes and their tops, and the page's width."""
        return self.browser.execute_script("""
            const line = document.getElementById('status');
            const box = line.getBoundingClientRect();
            return {captions: [...line.children].map(span => span.textContent),
                    text: parseFloat(getComputedStyle(line).fontSize),
                    width: box.width, height: box.height, right: box.right,
                    kept: parseFloat(getComputedStyle(line).minHeight),
                    lines: [...line.children].map(span => {
                      const text = document.createRange();
                      text.selectNodeContents(span);
                      return new Set([...text.getClientRects()].map(r => r.top)).size;
                    }),
                    tops: [...line.children].map(span => {
                      const text = document.createRange();
                      text.selectNodeContents(span);
                      return text.getBoundingClientRect().top;
                    }),
                    scroll: document.documentElement.scrollWidth,
                    live: line.getAttribute('aria-live')};""")

    def assert_status_line_fits(self, width):
        """The status line within a screen `width` CSS pixels wide, no sideways scrolling, each
        caption whole and on the line of its value, and no taller than the place kept for it
        from the start (nothing under it moves as the counters grow)."""
        line = self.status_line()
        self.assertGreaterEqual(line["text"], 14)
        self.assertLessEqual(line["right"], width)
        self.assertLessEqual(line["scroll"], width)
        self.assertEqual(line["lines"], [1] * len(line["captions"]), line["captions"])
        for i in range(0, len(line["tops"]), 2):
            self.assertAlmostEqual(line["tops"][i], line["tops"][i + 1], delta=1,
                                   msg=line["captions"][i:i + 2])
        self.assertLessEqual(line["height"], line["kept"] + 0.5, line["captions"])

    def test_a_phone_shows_the_status_line_as_legible_text(self):
        """Under a field too small to read the labels in, the page shows their captions as its
        own text, and follows the game's counters; on a large screen only screen readers get it."""
        start = ["4", "15", "Score:", "0", "Vaperized Rocks:", "0", "Level:", "1"]
        self.open("index.html?fixture=/fixtures/last-piece.fixture")
        line = self.status_line()
        self.assertEqual(line["captions"], start)
        self.assertLessEqual(line["width"], 1)
        self.assertEqual(line["live"], "polite")
        try:
            # The smallest phone, with the counters of a long game, and a common one.
            for width, height, ratio in [(320, 568, 2), (390, 844, 3)]:
                with self.subTest(width=width):
                    self.screen(width, height, ratio, touch=True)
                    # The game waits for the player: no tick rewrites the counters.
                    self.open("index.html?fixture=/fixtures/long-counters.fixture", waits=True)
                    self.assertEqual(self.status_line()["captions"],
                                     ["40", "99", "Score:", "9999990", "Vaperized Rocks:", "9999",
                                      "Level:", "99"])
                    self.assert_status_line_fits(width)
            self.open("index.html?fixture=/fixtures/last-piece.fixture")
            line = self.status_line()
            self.assertEqual(line["captions"], start)
            self.assertGreater(line["width"], 100)
            self.assertGreaterEqual(line["height"], 12)
            self.assert_status_line_fits(390)
            # A tap left of the small rock fires into it: the last piece of the level vaporised
            # (10 and 100 points), and the next level (2000 more) with five rocks.
            self.touch(("touchStart", [(580, 290)]), ("touchEnd", []))
            self.eventually(lambda: self.status_line()["captions"][7] == "2", "level 2")
            self.assertEqual(self.status_line()["captions"],
                             ["5", "0", "Score:", "2110", "Vaperized Rocks:", "1", "Level:", "2"])
            self.assertEqual(self.errors(), [])
        finally:
            self.normal_screen()

    def test_nothing_on_the_page_moves_once_it_is_shown(self):
        """From the first paint through the game's start and its first seconds, nothing on
        either page moves (a layout shift: the status line, the buttons or the program's
        controls text laid out late, the font swapped), on a phone, upright and on its side,
        and on a desktop."""
        added = self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": SHIFTS_SCRIPT})["identifier"]
        try:
            for name, width, height, ratio in [s for s in SCREENS if s[0] != "tablet"]:
                for page in ["index.html", "silent.html"]:
                    with self.subTest(screen=name, page=page):
                        self.screen(width, height, ratio, touch=name != "desktop")
                        # As a visitor sees it: the game waits for the first press or key.
                        self.open(page, waits=True)
                        time.sleep(1)
                        # The program has written what it writes on the page.
                        self.assertNotEqual(self.browser.find_element(By.ID, "controls").text, "")
                        self.assertEqual(
                            self.browser.execute_script("return window.layoutShifts;"), [])
        finally:
            self.browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                         {"identifier": added})
            self.normal_screen()

    def test_the_site_is_an_app_with_its_icons(self):
        with open(os.path.join(SITE, "manifest.webmanifest")) as f:
            manifest = json.load(f)
        self.assertEqual(manifest["name"], "Graviks")
        self.assertEqual(manifest["start_url"], "./index.html")
        self.assertEqual(manifest["display"], "standalone")
        self.assertTrue(manifest["description"])
        # What installing the site as an app asks for.
        self.assertTrue({"192x192", "512x512"} <= {icon["sizes"] for icon in manifest["icons"]})
        for icon in manifest["icons"]:
            path = os.path.join(SITE, icon["src"])
            self.assertTrue(os.path.isfile(path), icon)
            if icon["type"] == "image/png":
                with Image.open(path) as picture:
                    width, height = picture.size
                self.assertEqual(icon["sizes"], f"{width}x{height}")
        self.open("silent.html")
        self.assertEqual(self.browser.execute_script(
            "return document.querySelector('link[rel=manifest]').href;"),
            self.server.url + "manifest.webmanifest")
        self.assertIn("tap a second finger",
                      self.browser.find_element(By.ID, "controls").text)

    def cached_files(self, version=""):
        """How many files the service worker keeps, in caches whose name holds the version."""
        return self.browser.execute_async_script("""
            const [version, done] = arguments;
            caches.keys().then(names => Promise.all(names.filter(n => n.includes(version))
                .map(n => caches.open(n).then(c => c.keys()))))
                .then(kept => done(kept.flat().length), () => done(-1));""", version)

    def test_the_site_plays_offline_after_a_first_visit_and_takes_up_a_new_version(self):
        # A copy of the site on a server of its own, stopped once the browser has kept the site.
        site = os.path.join(tempfile.mkdtemp(), "site")
        shutil.copytree(SITE, site)
        with open(os.path.join(site, "sw.js")) as f:
            worker = f.read()
        files = worker.count("', '") + 1
        server = Server(site, {})
        first_tab = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        try:
            self.browser.get(server.url + "index.html")
            self.wait_for("window.graviksFirstFrame !== undefined", "the first frame")
            self.wait_for("navigator.serviceWorker.controller !== null", "the service worker")
            end = time.monotonic() + 10
            while self.cached_files() != files and time.monotonic() < end:
                time.sleep(0.1)
            self.assertEqual(self.cached_files(), files)
            # A new version is published: the next visit takes it up, and only it is kept.
            with open(os.path.join(site, "index.html")) as f:
                page = f.read()
            with open(os.path.join(site, "index.html"), "w") as f:
                f.write(page.replace("<h1>Graviks</h1>", "<h1>Graviks, again</h1>"))
            version = worker.split("const version = '")[1].split("'")[0]
            with open(os.path.join(site, "sw.js"), "w") as f:
                f.write(worker.replace(version, "a-new-version"))
            self.browser.refresh()
            end = time.monotonic() + 10
            while (self.cached_files("a-new-version") != files or self.cached_files() != files) \
                    and time.monotonic() < end:
                time.sleep(0.1)
            self.assertEqual(self.cached_files("a-new-version"), files)
            self.assertEqual(self.cached_files(), files, "the old version is still kept")
            # The server gone, both pages still play, the new version's.
            server.httpd.shutdown()
            server.httpd.server_close()
            for page in ["index.html", "silent.html"]:
                self.browser.get(server.url + page)
                self.wait_for("window.graviksFirstFrame !== undefined", f"{page} offline")
            self.browser.get(server.url + "index.html?timing")
            self.wait_for("window.graviksFirstFrame !== undefined", "index.html offline")
            self.assertEqual(self.browser.find_element(By.TAG_NAME, "h1").text, "Graviks, again")
            # A server that takes the connections and never answers: after a few seconds of the
            # network's, the kept copy answers.
            port = server.httpd.server_port
            with socket.socket() as silent:
                silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                silent.bind(("127.0.0.1", port))
                silent.listen(64)
                self.browser.set_page_load_timeout(40)
                for page in ["index.html", "silent.html"]:
                    self.browser.get(server.url + page)
                    self.wait_for("window.graviksFirstFrame !== undefined",
                                  f"{page} from a silent server", seconds=30)
        finally:
            self.browser.set_page_load_timeout(300)
            self.browser.close()
            self.browser.switch_to.window(first_tab)

    def test_a_frame_drawn_in_parts_is_the_frame_drawn_whole(self):
        # A frame is drawn again only where it differs from the one before. After play (the rocks
        # drifting, the ship flying, shots on their way, then the pause's notice) the canvas holds
        # what a new canvas given the same frame whole holds, to the pixel: at a pixel ratio of 1
        # and at one that puts the edges of the game's pixels inside the screen's.
        for ratio, other in [(1, 2), (1.75, 1)]:
            with self.subTest(ratio=ratio):
                self.screen(1100, 800, ratio)
                try:
                    self.open("index.html")
                    self.mouse(700, 150, button=2)
                    for shot in range(5):
                        self.mouse(250 + 120 * shot, 80 + 40 * shot, button=0)
                        time.sleep(0.1)
                    self.key("p")
                    self.eventually(self.notice_shown, "the notice of the pause")
                    self.browser.execute_script(PIXELS_SCRIPT + "window.inParts = pixels();")
                    # A new canvas at another ratio, then one at this ratio again.
                    for shown in (other, ratio):
                        self.screen(1100, 800, shown)
                        self.wait_for(f"document.getElementById('field').width === "
                                      f"{round(WIDTH * shown)}", f"the canvas at {shown}")
                    differ = self.browser.execute_script(PIXELS_SCRIPT + """
                        const whole = pixels();
                        if (whole.length !== inParts.length) return -1;
                        return whole.filter((value, i) => value !== inParts[i]).length;""")
                    self.assertEqual(differ, 0, "bytes of the canvas drawn in parts that differ")
                finally:
                    self.normal_screen()

    def test_hidpi_screens_get_a_sharper_canvas(self):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1100, "height": 800, "deviceScaleFactor": 2, "mobile": False})
        try:
            self.open("index.html")
            size = self.browser.execute_script(
                "const c = document.getElementById('field');"
                "return [c.width, c.height, c.clientWidth, c.clientHeight];")
            self.assertEqual(size, [2 * WIDTH, 2 * HEIGHT, WIDTH, HEIGHT])
            # Still the same field: the ship's outline where it was, in CSS pixels.
            self.assertIsNotNone(self.colour_box(SHIP, 60, 270, 275, 470, 475))
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    @timed
    def test_a_frozen_page_comes_back_without_a_burst_of_ticks(self):
        # A tab of its own: the page it freezes keeps some of it after it thaws. The first tab
        # leaves its page, which would hold the edition to itself.
        self.browser.get("about:blank")
        first_tab = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        try:
            self.open("index.html?timing")
            time.sleep(0.5)
            # What a browser does to a hidden tab at worst: no timer at all for a while.
            self.browser.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
            time.sleep(1)
            self.browser.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "active"})
            time.sleep(0.5)
            ticks = self.browser.execute_script("return window.graviksTicks;")
        finally:
            self.browser.close()
            self.browser.switch_to.window(first_tab)
        for timer, interval in enumerate((100, 15, 10)):
            times = ticks[timer]
            gap = max(range(1, len(times)), key=lambda i: times[i] - times[i - 1])
            self.assertGreater(times[gap] - times[gap - 1], 800, f"timer {timer} never stalled")
            burst = [t for t in times[gap:] if t < times[gap] + interval / 2]
            self.assertEqual(len(burst), 1, f"timer {timer} came back with {len(burst)} ticks")

    @timed
    def test_the_frames_run_the_ticks_the_browser_holds_back(self):
        # After a press or a key the browser holds the page's timeouts back until it has drawn the
        # next frame, longer than the ship's interval on a slow machine; the frames run the ticks
        # that are due. Here the timeouts are held back for a whole second: every timer still
        # ticks, and goes on once they are let through.
        self.open("index.html?timing")
        time.sleep(0.3)
        held = self.browser.execute_script("""
            const setTimeoutAsBrowser = window.setTimeout;
            window.held = true;
            window.setTimeout = (callback, ...rest) =>
                setTimeoutAsBrowser(() => window.held || callback(), ...rest);
            return performance.now();""")
        time.sleep(1)
        released = self.browser.execute_script("window.held = false; return performance.now();")
        time.sleep(0.5)
        ticks = self.browser.execute_script("return window.graviksTicks;")
        for timer, interval in enumerate((100, 15, 10)):
            during = [t for t in ticks[timer] if held + 100 < t < released]
            after = [t for t in ticks[timer] if t > released + 100]
            self.assertGreaterEqual(len(during), 200 // interval, f"timer {timer} held back")
            self.assertGreaterEqual(len(after), 100 // interval, f"timer {timer} let through")

    @timed
    def test_timers_keep_their_intervals(self):
        # The one timed check: mean periods over 5 s. A tick more than an interval late is not
        # made up (as on the desktop), so a machine busy with other work can miss a few; a page
        # gets three tries, which no wrong interval passes.
        for page, intervals in [("index.html", (100, 15, 10)), ("silent.html", (100, 25, 25))]:
            for attempt in range(3):
                self.open(page + "?timing")
                time.sleep(6)
                ticks = self.browser.execute_script("return window.graviksTicks;")
                means = []
                for timer in range(3):
                    times = [t for t in ticks[timer] if t >= ticks[timer][-1] - 5000]
                    means.append((times[-1] - times[0]) / (len(times) - 1))
                off = [f"timer {timer} ticks every {mean:.3f} ms, not {interval}"
                       for timer, (mean, interval) in enumerate(zip(means, intervals))
                       if abs(mean - interval) >= 0.02 * interval]
                if not off:
                    break
                print(f"{page}, try {attempt + 1}: {'; '.join(off)}", file=sys.stderr)
            self.assertEqual(off, [], page)


def load_tests(loader, tests, pattern):
    """The tests SHARE names (see the usage above): the untimed ones dealt out in turn, in
    the loader's order of names."""
    names = loader.getTestCaseNames(Page)
    if SHARE == "timed":
        names = [name for name in names if hasattr(getattr(Page, name), "timed")]
    elif SHARE is not None:
        part, parts = map(int, SHARE.split("/"))
        names = [name for name in names if not hasattr(getattr(Page, name), "timed")]
        names = names[part - 1::parts]
    return unittest.TestSuite(map(Page, names))


if __name__ == "__main__":
    unittest.main(verbosity=2)
