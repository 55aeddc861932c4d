#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The pages as a standard audit scores them: Lighthouse (the version bench/lighthouse/ pins,
installed there by this script with `npm ci`) with Debian's Chromium, its default profile (a phone
on a throttled network), against the site served on 127.0.0.1. Prints each run's figures and then
the medians, for each page: the four category scores, first and largest contentful paint, total
blocking time, the layout shift and the bytes transferred, and each run's bytes file by file.

usage: lighthouse_bench.py [SITE_FOLDER [RUNS]]   (scripts/web.sh build makes build-web/site/)
"""
import functools
import http.server
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "lighthouse")
SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
AUDITS = [("first-contentful-paint", "FCP ms"), ("largest-contentful-paint", "LCP ms"),
          ("total-blocking-time", "TBT ms"), ("cumulative-layout-shift", "CLS"),
          ("total-byte-weight", "bytes")]


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass


def install():
    """Lighthouse as the lockfile pins it, into bench/lighthouse/node_modules (not committed),
    again only when the lockfile has changed since."""
    with open(os.path.join(TOOLS, "package-lock.json"), "rb") as f:
        lock = f.read()
    installed = os.path.join(TOOLS, "node_modules", ".installed-lock.json")
    if os.path.exists(installed):
        with open(installed, "rb") as f:
            if f.read() == lock:
                return
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=TOOLS,
                   check=True)
    with open(installed, "wb") as f:
        f.write(lock)


def audit(url):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([os.path.join(TOOLS, "node_modules", ".bin", "lighthouse"), url,
                        "--chrome-flags=--headless=new --no-sandbox", "--output=json",
                        f"--output-path={report.name}", "--quiet"],
                       env={**os.environ, "CHROME_PATH": "/usr/bin/chromium"}, check=True)
        result = json.load(report)
    figures = {c: result["categories"][c]["score"] for c in CATEGORIES}
    for key, name in AUDITS:
        figures[name] = result["audits"][key]["numericValue"]
    failed = [a["id"] for a in result["audits"].values()
              if a.get("score") is not None and a["score"] < 0.9 and a["scoreDisplayMode"] in
              ("binary", "numeric", "metricSavings")]
    # What the bytes transferred are: each file's share, largest first.
    weights = [(item["url"].rsplit("/", 1)[-1].split("?")[0], item["totalBytes"])
               for item in result["audits"]["total-byte-weight"]["details"]["items"]]
    return figures, failed, weights


def main():
    install()
    httpd = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=SITE))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{httpd.server_port}/"
    for page in ["index.html", "silent.html"]:
        runs = []
        for run in range(RUNS):
            figures, failed, weights = audit(url + page)
            runs.append(figures)
            print(f"{page} run {run + 1}: " +
                  " ".join(f"{k} {v:.2f}" if v <= 1 else f"{k} {v:.0f}" for k, v in figures.items()) +
                  (f" (below 0.9: {', '.join(failed)})" if failed else ""), flush=True)
            print(f"{page} run {run + 1} bytes by file: " +
                  ", ".join(f"{name} {size / 1000:.1f} kB" for name, size in weights), flush=True)
        medians = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
        print(f"{page} median: " +
              " ".join(f"{k} {v:.2f}" if v <= 1 else f"{k} {v:.0f}" for k, v in medians.items()),
              flush=True)
    httpd.shutdown()


if __name__ == "__main__":
    main()
