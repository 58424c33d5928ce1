#!/usr/bin/env python3
"""The passenger page in headless Chromium, against the running simulator.

The simulator runs as web-passenger-driver (the whole program, offscreen, its
passenger display on a loopback port) and is driven through its stdin; the
page is read through Chromium's WebDriver. Every wait is bounded.

    browser_test.py --driver PATH --hy3 PATH [--shots DIR] [--bench]

--bench measures the latency from a console step to the repainted page and
the simulator's CPU with 50 pages open, and prints the figures.
"""
import argparse
import atexit
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ARGS = None
TICKETS = 30  # more than the board's 24 cells


def fare(row, ticket):
    """The route's fare from ticket `ticket` to row `row`."""
    return 100 + 10 * (row - ticket) if ticket < row else 0


def stop_name(row):
    return "停留所%02d番" % row


def write_route(folder):
    lines = ["# test route"]
    for r in range(1, TICKETS + 1):
        cells = [str(fare(r, j)) for j in range(1, TICKETS + 1)]
        lines.append(",".join([str(r), stop_name(r), str(r)] + cells))
    csv = os.path.join(folder, "30.csv")
    with open(csv, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "30en.csv"), "w", encoding="utf-8") as f:
        f.write("".join("%d,Stop No. %d\n" % (r, r) for r in range(1, TICKETS + 1)))
    subprocess.run([ARGS.hy3, "build", csv, os.path.join(folder, "30.hy3")], check=True,
                   stdout=subprocess.DEVNULL, timeout=30)


class Simulator:
    def __init__(self, folder):
        self.proc = subprocess.Popen([ARGS.driver, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        line = self.proc.stdout.readline().split()
        assert line and line[0] == "port", line
        self.port = int(line[1])

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        assert answer, "the simulator ended"
        return answer

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(10)
        except Exception:
            self.proc.kill()
            self.proc.wait(5)


def browser(width=1280, height=720):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--window-size=%d,%d" % (width, height), "--hide-scrollbars", "--no-first-run",
              "--disable-background-networking", "--disable-renderer-backgrounding",
              "--disable-background-timer-throttling", "--disable-backgrounding-occluded-windows"):
        options.add_argument(a)
    d = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)
    d.set_page_load_timeout(30)
    d.set_script_timeout(30)
    return d


def wait_until(check, seconds=10.0, what="condition"):
    end = time.monotonic() + seconds
    last = None
    while time.monotonic() < end:
        last = check()
        if last:
            return last
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what + ", last: " + repr(last))


def board(d):
    """What the page shows: the stop, the fares on view, the lamp, the next stops."""
    return d.execute_script("""
        const q = (s) => document.querySelector(s);
        const visible = (e) => getComputedStyle(e).visibility !== 'hidden';
        return {
          stop: q('#stop').textContent,
          fares: visible(q('#farebox')) ? [...document.querySelectorAll('.fare')].map(
              (e) => [Number(e.dataset.ticket), e.querySelector('.v').textContent]) : [],
          lamp: q('#lamp').classList.contains('on') && visible(q('#lamp')),
          next: visible(q('#next')) ? [...document.querySelectorAll('#next li')].map((e) => e.textContent) : [],
          route: q('#route').textContent,
          headsign: q('#headsign').textContent,
          page: q('#farepage').textContent,
        };""")


def all_fares(d, seconds=20.0):
    """Every ticket's fare, read page by page as the pages turn."""
    seen = {}
    pages = set()

    def collect():
        b = board(d)
        for t, v in b["fares"]:
            seen[t] = v
        pages.add(b["page"])
        return len(seen) >= TICKETS and seen
    wait_until(collect, seconds, "every ticket's fare")
    return seen, pages


def expected_fares(row, late=False):
    out = {}
    for t in range(1, TICKETS + 1):
        f = fare(row, t) * (2 if late else 1)
        out[t] = str(f) if f else ""
    return out


class PassengerPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zuv-web-")
        write_route(cls.folder)
        cls.sim = Simulator(cls.folder)
        cls.d = browser()

    @classmethod
    def tearDownClass(cls):
        cls.d.quit()
        cls.sim.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def url(self, query=""):
        return "http://127.0.0.1:%d/%s" % (self.sim.port, query)

    def open(self, query="?page_seconds=1"):
        self.d.get(self.url(query))
        wait_until(lambda: self.d.execute_script("return document.body.dataset.seq"), 10, "the first board")

    def test_keypad_steps_show_the_boards_stop_and_every_tickets_fare(self):
        self.sim.send("late 0")
        self.sim.send("clear 0")
        self.assertEqual(self.sim.send("route 30"), "ok")
        self.open()
        wait_until(lambda: board(self.d)["stop"] == stop_name(1), what="the first stop")
        for row in (2, 3):
            self.sim.send("step")
            wait_until(lambda: board(self.d)["stop"] == stop_name(row), what="stop %d" % row)
            b = board(self.d)
            self.assertEqual(b["next"], [stop_name(r) for r in range(row + 1, row + 4)])
            self.assertEqual(b["route"], "30")
            # The last stop with 行 right after it, as a Japanese headsign is written.
            self.assertEqual(b["headsign"], stop_name(TICKETS) + "行")
        # Row 3: tickets 1 and 2 pay, every other cell is dark; all 30 across the pages.
        seen, pages = all_fares(self.d)
        self.assertEqual(seen, expected_fares(3))
        self.assertGreater(len(pages), 1)
        # Late at night the fares double, exactly as on the board.
        self.sim.send("late 1")
        self.sim.send("back")
        wait_until(lambda: board(self.d)["stop"] == stop_name(2))
        self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(3))
        seen, _ = all_fares(self.d)
        self.assertEqual(seen, expected_fares(3, late=True))
        self.sim.send("late 0")

    def test_a_route_beyond_24_tickets_shows_every_fare_at_its_last_stop(self):
        self.sim.send("clear 0")
        self.sim.send("route 30")
        self.open()
        for _ in range(TICKETS - 1):
            self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(TICKETS), what="the last stop")
        seen, pages = all_fares(self.d)
        self.assertEqual(seen, expected_fares(TICKETS))
        self.assertTrue(all(seen[t] for t in range(1, TICKETS)), seen)
        self.assertGreaterEqual(len(pages), 3)

    def test_a_cleared_display_clears_the_page_and_comes_back(self):
        self.sim.send("route 30")
        self.sim.send("step")
        self.open()
        wait_until(lambda: board(self.d)["stop"] == stop_name(2))
        self.sim.send("clear 1")
        b = wait_until(lambda: (lambda b: b if b["stop"] == "" else None)(board(self.d)), what="the cleared page")
        self.assertEqual(b["fares"], [])
        self.assertEqual(b["next"], [])
        self.sim.send("clear 0")
        wait_until(lambda: board(self.d)["stop"] == stop_name(2), what="the stop again")

    def test_the_lamp_lights_on_request_and_goes_out_at_the_next_stop(self):
        self.sim.send("clear 0")
        self.sim.send("route 30")
        self.open()
        wait_until(lambda: board(self.d)["stop"] == stop_name(1))
        self.assertFalse(board(self.d)["lamp"])
        self.sim.send("lamp")
        wait_until(lambda: board(self.d)["lamp"], what="the lamp")
        self.sim.send("step")
        wait_until(lambda: not board(self.d)["lamp"] and board(self.d)["stop"] == stop_name(2), what="the lamp out")

    def test_a_timed_run_step_reaches_the_page(self):
        self.sim.send("clear 0")
        self.sim.send("route 30")
        self.open()
        wait_until(lambda: board(self.d)["stop"] == stop_name(1))
        self.sim.send("run")
        try:
            wait_until(lambda: board(self.d)["stop"] == stop_name(2), 30, "the run's first step")
        finally:
            self.sim.send("run")
        row = int(board(self.d)["stop"][3:5])
        self.assertGreaterEqual(row, 2)
        seen, _ = all_fares(self.d)
        self.assertEqual(seen, expected_fares(row))

    def test_with_english_on_the_name_alternates_with_its_english_name(self):
        self.sim.send("clear 0")
        self.sim.send("route 30")
        self.sim.send("step")
        self.open()
        wait_until(lambda: board(self.d)["stop"] == stop_name(2))
        self.sim.send("english 1")
        try:
            wait_until(lambda: board(self.d)["stop"] == "Stop No. 2", 15, "the English name")
            wait_until(lambda: board(self.d)["stop"] == stop_name(2), 15, "the Japanese name again")
        finally:
            self.sim.send("english 0")
        # Without English the name stays, longer than a turn would take.
        wait_until(lambda: board(self.d)["stop"] == stop_name(2))
        end = time.monotonic() + 5
        while time.monotonic() < end:
            self.assertEqual(board(self.d)["stop"], stop_name(2))
            time.sleep(0.1)

    def test_transparent_form_has_no_background(self):
        self.open("?transparent=1")
        self.assertEqual(self.d.execute_script("return getComputedStyle(document.body).backgroundColor"),
                         "rgba(0, 0, 0, 0)")

    def test_screenshots(self):
        if not ARGS.shots:
            self.skipTest("no folder for screenshots")
        os.makedirs(ARGS.shots, exist_ok=True)
        self.sim.send("clear 0")
        self.sim.send("route 30")
        for _ in range(5):
            self.sim.send("step")
        self.sim.send("lamp")
        for name, (w, h) in {"1920x1080": (1920, 1080), "1024x768": (1024, 768), "tablet-810x1080": (810, 1080)}.items():
            # The viewport itself at the screen's size.
            self.d.set_window_rect(0, 0, w, h)
            iw, ih = self.d.execute_script("return [innerWidth, innerHeight]")
            self.d.set_window_rect(0, 0, 2 * w - iw, 2 * h - ih)
            self.open("?page_seconds=60")
            self.assertEqual(self.d.execute_script("return [innerWidth, innerHeight]"), [w, h])
            wait_until(lambda: board(self.d)["stop"] == stop_name(6))
            # The page fits: nothing is cut off below or to the right.
            over = self.d.execute_script(
                "const r = document.getElementById('farebox').getBoundingClientRect();"
                "return [r.bottom - innerHeight, r.right - innerWidth];")
            self.assertLessEqual(max(over), 1, name)
            self.d.execute_script("return document.fonts.ready")
            self.d.get_screenshot_as_file(os.path.join(ARGS.shots, "passenger-%s.png" % name))
        self.d.set_window_rect(0, 0, 1280, 720)


class Access(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zuv-web-")
        cls.sim = Simulator(cls.folder)
        cls.sim.send("token Tk-123")

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def status(self, target, host=None):
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.sim.port, target))
        if host:
            req.add_header("Host", host)
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                return r.status
        except urllib.error.HTTPError as e:
            return e.code

    def test_a_wrong_or_missing_token_gets_403(self):
        for target in ("/", "/?token=wrong", "/app.js", "/ipag.ttf", "/live"):
            self.assertEqual(self.status(target), 403, target)
        self.assertEqual(self.status("/?token=Tk-123"), 200)

    def test_a_foreign_host_is_refused(self):
        self.assertEqual(self.status("/?token=Tk-123", "attacker.example"), 421)
        self.assertEqual(self.status("/?token=Tk-123", "localhost:%d" % self.sim.port), 200)

    def test_the_page_with_its_token_shows_the_board(self):
        d = browser()
        try:
            d.get("http://127.0.0.1:%d/?token=Tk-123" % self.sim.port)
            wait_until(lambda: d.execute_script("return document.body.dataset.seq"), 10, "the board")
        finally:
            d.quit()


def bench():
    """Latency from a console step to the repainted page; CPU with 50 pages."""
    folder = tempfile.mkdtemp(prefix="zuv-web-")
    write_route(folder)
    sim = Simulator(folder)
    d = browser()
    try:
        sim.send("route 30")
        d.get("http://127.0.0.1:%d/" % sim.port)
        wait_until(lambda: d.execute_script("return document.body.dataset.seq"), 10)
        latencies = []
        for i in range(40):
            command = "step" if (i // (TICKETS - 1)) % 2 == 0 else "back"
            before = d.execute_script("return document.body.dataset.paintedAt")
            start = time.time() * 1000
            sim.send(command)
            painted = wait_until(lambda: (lambda p: p if p != before else None)(
                d.execute_script("return document.body.dataset.paintedAt")), 5, "the repaint")
            latencies.append(float(painted) - start)
        latencies.sort()
        # 50 pages open while the timed run steps.
        sim.send("route 30")
        for _ in range(49):
            d.execute_script("window.open(arguments[0])", "http://127.0.0.1:%d/" % sim.port)
        wait_until(lambda: sim.send("pages") == "50", 60, "50 open pages")
        c0, t0 = float(sim.send("cpu")), time.monotonic()
        sim.send("run")
        time.sleep(15)
        c1, t1 = float(sim.send("cpu")), time.monotonic()
        sim.send("run")
        assert sim.send("pages") == "50"
        cpu = 100 * (c1 - c0) / (t1 - t0)
        print(json.dumps({"latency_median_ms": statistics.median(latencies), "latency_max_ms": latencies[-1],
                          "cpu_percent_50_pages": cpu}))
        return latencies, cpu
    finally:
        d.quit()
        sim.close()
        shutil.rmtree(folder, ignore_errors=True)


class Load(unittest.TestCase):
    def test_50_pages_and_the_latency(self):
        latencies, cpu = bench()
        self.assertLess(statistics.median(latencies), 100)
        self.assertLess(cpu, 5.0)


def private_folders():
    """Gives the simulators and the browsers of this run a home, configuration
    and temporary folder of their own, removed at the end: nothing is left in
    /tmp or the user's ~/.config, whatever is killed on the way."""
    root = tempfile.mkdtemp(prefix="zuv-web-run-")
    atexit.register(shutil.rmtree, root, True)
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"), ("XDG_CACHE_HOME", "home/.cache"),
                      ("XDG_DATA_HOME", "home/.local/share"), ("TMPDIR", "tmp")):
        path = os.path.join(root, sub)
        os.makedirs(path, exist_ok=True)
        os.environ[name] = path
    tempfile.tempdir = os.environ["TMPDIR"]


if __name__ == "__main__":
    private_folders()
    p = argparse.ArgumentParser()
    p.add_argument("--driver", required=True)
    p.add_argument("--hy3", required=True)
    p.add_argument("--shots")
    p.add_argument("--bench", action="store_true")
    ARGS, rest = p.parse_known_args()
    if ARGS.bench:
        bench()
        sys.exit(0)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
