#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The browser build as a player meets it, in headless Chromium on this machine: the size of each
edition's program, the time from the page's load event (and from the navigation's start) to its
first frame, and the processor time of the browser while the sound edition is played for 30 s as
bench/program_bench.sh plays the desktop game (band.fixture, the ship flying to and fro on row
400, a shot every 100 ms).

usage: web_bench.py [SITE_FOLDER [RUNS]]   (scripts/web.sh build makes build-web/site/)
Prints one line per run and then the medians.
"""
import functools
import http.server
import os
import statistics
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
PLAY_SECONDS = 30
HZ = os.sysconf("SC_CLK_TCK")


class Handler(http.server.SimpleHTTPRequestHandler):
    def translate_path(self, path):
        if path.startswith("/bench/"):
            return os.path.join(HERE, os.path.basename(path.split("?")[0]))
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def descendants(pid):
    """The processes below pid."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cpu_ticks(pids, renderer_only=False):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if renderer_only and b"--type=renderer" not in f.read():
                    continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def main():
    httpd = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=SITE))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{httpd.server_port}/"
    for name in ["Graviks-Sound", "Graviks"]:
        sizes = [os.path.getsize(os.path.join(SITE, name + ext)) for ext in (".wasm", ".js")]
        print(f"size {name} wasm {sizes[0] / 1000:.1f} kB js {sizes[1] / 1000:.1f} kB "
              f"together {sum(sizes) / 1000:.1f} kB")

    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--window-size=1100,800"]:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"),
                               options=options)
    results = []
    try:
        for run in range(RUNS):
            browser.get(url + "index.html?timing&start-at-once&fixture=/bench/band.fixture")
            while browser.execute_script("return window.graviksFirstFrame === undefined;"):
                time.sleep(0.01)
            first, since_start = browser.execute_script(
                "return [window.graviksFirstFrame -"
                " performance.getEntriesByType('navigation')[0].loadEventStart,"
                " window.graviksFirstFrame];")
            rect = browser.find_element(By.ID, "field").rect
            pids = descendants(browser.service.process.pid)

            def mouse(kind, x, y, button="none"):
                browser.execute_cdp_cmd("Input.dispatchMouseEvent", {
                    "type": kind, "x": rect["x"] + x, "y": rect["y"] + y, "button": button,
                    "clickCount": 1 if button != "none" else 0})

            def click(x, y, button):
                mouse("mouseMoved", x, y)
                mouse("mousePressed", x, y, button)
                mouse("mouseReleased", x, y, button)

            ticks_before, renderer_before = cpu_ticks(pids), cpu_ticks(pids, True)
            start = time.monotonic()
            for half in range(PLAY_SECONDS):
                click(766 if half % 2 == 0 else 150, 400, "right")
                for k in range(1, 21):
                    x = 820 + k * 4 if half % 2 == 0 else 96 - k * 4
                    time.sleep(max(0.0, start + half + k * 0.05 - time.monotonic()))
                    if k % 2 == 0:
                        click(x, 400, "left")
                    else:
                        mouse("mouseMoved", x, 400)
            seconds = time.monotonic() - start
            total = (cpu_ticks(pids) - ticks_before) / HZ / seconds * 100
            renderer = (cpu_ticks(pids, True) - renderer_before) / HZ / seconds * 100
            ticks = browser.execute_script("return window.graviksTicks;")
            periods = []
            for timer in ticks:
                played = [t for t in timer if t <= timer[0] + 10000]
                periods.append((played[-1] - played[0]) / (len(played) - 1))
            ended = browser.execute_script("return !document.getElementById('ended').hidden;")
            results.append((first, since_start, total, renderer, *periods))
            print(f"run {run + 1}: first frame {first:.1f} ms after load ({since_start:.1f} ms"
                  f" after the navigation's start), browser CPU {total:.2f} %"
                  f" (renderer {renderer:.2f} %), periods " +
                  " / ".join(f"{p:.3f}" for p in periods) + " ms" +
                  (" GAME ENDED" if ended else ""))
    finally:
        browser.quit()
        httpd.shutdown()
    names = ["first_frame_ms", "first_frame_since_start_ms", "browser_cpu_pct", "renderer_cpu_pct", "rocks_period_ms",
             "shots_period_ms", "ship_period_ms"]
    for i, name in enumerate(names):
        print(f"median {name} {statistics.median(r[i] for r in results):.3f}")


if __name__ == "__main__":
    main()
