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
import signal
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


# Names at the edges: long ones in Japanese and English, characters at the
# edge of code page 932 (NEC and IBM extensions), markup that must stay text;
# stop k issues ticket 3k, and every fare has four or five digits.
LONG_STOPS = [
    ("髙﨑①番のりば～∥￢㈱纊黑№", "Takasaki No. 1"),
    ("市立総合医療センター北口・県立こども科学館前（南側のりば）",
     "Municipal General Medical Center North Entrance and Prefectural Children's Science Museum (South Side)"),
    ("<b>&amp;\"'", "<i>Route</i> & \"Stop\""),
    ("終点・北部営業所前バスターミナル", "Hokubu Depot Bus Terminal"),
]


def long_fare(row, ticket):
    return 9000 + 120 * (3 * row - ticket) if ticket < 3 * row else 0


def write_long_route(folder):
    lines = []
    for r, (name, english) in enumerate(LONG_STOPS, start=1):
        cells = [str(long_fare(r, j)) for j in range(1, 151)]
        quoted = '"' + name.replace('"', '""') + '"'
        lines.append(",".join([str(r), quoted, str(3 * r)] + cells + ['"' + english.replace('"', '""') + '"']))
    csv = os.path.join(folder, "77.csv")
    with open(csv, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([ARGS.hy3, "build", csv, os.path.join(folder, "77.hy3")], check=True,
                   stdout=subprocess.DEVNULL, timeout=30)


class Simulator:
    def __init__(self, folder, port=0):
        self.proc = subprocess.Popen([ARGS.driver, folder, str(port)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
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


def connection(d):
    """What the page says of its connection: connecting, live, lost or refused."""
    return d.execute_script("return document.body.dataset.connection")


def status_text(d):
    return d.execute_script("const s = document.getElementById('status');"
                            "return getComputedStyle(s).display === 'none' ? '' : s.textContent")


def set_viewport(d, width, height):
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def resize(d, width, height):
    """The viewport at that size, once the page has laid itself out anew."""
    set_viewport(d, width, height)
    wait_until(lambda: d.execute_script("return [innerWidth, innerHeight]") == [width, height], what="the size")
    d.execute_script("return document.fonts.ready")
    d.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")


def cut_texts(d):
    """Every text of the page that is cut off or outside the viewport, and
    every text set smaller than 14 px, as [what, text, how]."""
    return d.execute_script("""
        const out = [], vw = innerWidth, vh = innerHeight;
        const shown = (e) => getComputedStyle(e).visibility !== 'hidden' && e.textContent;
        const name = (e) => (e.id || e.className) + ' ' + Math.round(e.scrollWidth) + 'x' + Math.round(e.scrollHeight) +
            ' in ' + e.clientWidth + 'x' + e.clientHeight;
        const text = (e) => e.textContent.trim().slice(0, 30);
        for (const e of document.querySelectorAll(
            '#screen, #top, #main, #nextbox, #farebox, #route, #headsign, #clock, #stop, #lamp, #next, #next li, .fare')) {
          if (!shown(e)) continue;
          const r = e.getBoundingClientRect();
          if (r.left < -1 || r.top < -1 || r.right > vw + 1 || r.bottom > vh + 1) out.push([name(e), text(e), 'outside']);
          if (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1) out.push([name(e), text(e), 'cut']);
        }
        for (const e of document.querySelectorAll('.fare .t, .fare .v, #tsugiwa, #stop, #next li, #headsign')) {
          if (!shown(e)) continue;
          const r = e.getBoundingClientRect(), p = e.parentElement.getBoundingClientRect();
          if (r.left < p.left - 1 || r.right > p.right + 1) out.push([name(e), text(e), 'out of its box']);
          if (parseFloat(getComputedStyle(e).fontSize) < 14) out.push([name(e), text(e), 'too small']);
        }
        // A ticket number apart from its fare, so that 1 and 960 do not read as 1960.
        for (const e of document.querySelectorAll('.fare')) {
          if (!shown(e.lastChild)) continue;
          const gap = e.lastChild.getBoundingClientRect().left - e.firstChild.getBoundingClientRect().right;
          if (gap < 6) out.push([name(e), text(e), 'ticket and fare run together']);
        }
        return out;""")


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


class OneSimulator(unittest.TestCase):
    """A simulator and a browser shared by the tests of a class, with the
    routes that `routes` writes."""
    routes = staticmethod(write_route)

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zuv-web-")
        cls.routes(cls.folder)
        cls.sim = Simulator(cls.folder)
        cls.d = browser()

    @classmethod
    def tearDownClass(cls):
        cls.d.quit()
        cls.sim.close()
        shutil.rmtree(cls.folder, ignore_errors=True)


class PassengerPage(OneSimulator):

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

    def test_a_reload_mid_route_shows_the_current_stop_at_once(self):
        self.sim.send("clear 0")
        self.sim.send("route 30")
        self.open()
        for row in (2, 3, 4):
            self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(4))
        self.d.refresh()
        wait_until(lambda: connection(self.d) == "live", what="the reloaded page")
        self.assertEqual(board(self.d)["stop"], stop_name(4))
        self.assertEqual(status_text(self.d), "")

    def test_back_from_another_page_shows_the_current_board(self):
        self.sim.send("clear 0")
        self.sim.send("route 30")
        self.open()
        wait_until(lambda: board(self.d)["stop"] == stop_name(1))
        self.d.get(self.url("elsewhere"))
        self.sim.send("step")
        self.sim.send("step")
        self.d.back()
        wait_until(lambda: connection(self.d) == "live" and board(self.d)["stop"] == stop_name(3), what="stop 3")
        self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(4), what="the next step after going back")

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


class LongNames(OneSimulator):
    """Long, English and unusual names and fares of five digits, at the sizes
    of a TV, a tablet and a phone, upright and on its side."""
    maxDiff = None
    SIZES = {"tv-1920x1080": (1920, 1080), "tv-1024x768": (1024, 768), "tablet-810x1080": (810, 1080),
             "tablet-1080x810": (1080, 810), "phone-390x844": (390, 844), "phone-844x390": (844, 390),
             "phone-360x640": (360, 640)}
    routes = staticmethod(write_long_route)

    def test_every_name_and_fare_is_shown_whole_at_every_size(self):
        self.sim.send("route 77")
        self.d.get("http://127.0.0.1:%d/?page_seconds=60" % self.sim.port)
        for row, (name, english) in enumerate(LONG_STOPS, start=1):
            if row > 1:
                self.sim.send("step")
            wait_until(lambda: board(self.d)["stop"] == name, what="stop %d" % row)
            b = board(self.d)
            self.assertEqual(b["next"], [n for n, _ in LONG_STOPS[row:row + 3]])
            self.assertEqual(b["headsign"], LONG_STOPS[-1][0] + "行")
            # Fares of four and five digits whole, as the cells of three cannot show them.
            self.assertEqual(dict(b["fares"]), {t: str(long_fare(row, t)) if long_fare(row, t) else ""
                                                for t in range(1, 13)})
            for size, (w, h) in self.SIZES.items():
                resize(self.d, w, h)
                self.assertEqual(cut_texts(self.d), [], "stop %d at %s" % (row, size))
                if ARGS.shots and row == 2:
                    os.makedirs(ARGS.shots, exist_ok=True)
                    self.d.get_screenshot_as_file(os.path.join(ARGS.shots, "long-%s.png" % size))
        self.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_long_english_name_fits_too(self):
        self.sim.send("route 77")
        self.sim.send("step")
        self.d.get("http://127.0.0.1:%d/" % self.sim.port)
        self.sim.send("english 1")
        try:
            wait_until(lambda: board(self.d)["stop"] == LONG_STOPS[1][1], 15, "the English name")
            for size, (w, h) in self.SIZES.items():
                resize(self.d, w, h)
                self.assertEqual(board(self.d)["stop"], LONG_STOPS[1][1])
                self.assertEqual(cut_texts(self.d), [], size)
        finally:
            self.sim.send("english 0")
            self.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


class Connection(unittest.TestCase):
    """The simulator gone, hung and back while the page stays open."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zuv-web-")
        write_route(self.folder)
        self.sim = Simulator(self.folder)
        self.d = browser()

    def tearDown(self):
        self.d.quit()
        try:
            os.kill(self.sim.proc.pid, signal.SIGCONT)
        except OSError:
            pass
        self.sim.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def url(self):
        return "http://127.0.0.1:%d/?page_seconds=60" % self.sim.port

    def shows_fares(self):
        return bool(board(self.d)["fares"]) and board(self.d)["fares"][0][1] != ""

    def test_a_page_opened_before_the_first_reset_shows_the_route_once_set(self):
        self.d.get(self.url())
        wait_until(lambda: connection(self.d) == "live", what="the connection")
        self.assertEqual(board(self.d)["fares"], [])
        self.assertEqual(board(self.d)["route"], "")
        self.assertEqual(status_text(self.d), "")
        self.sim.send("route 30")
        self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(2), what="the first route")
        self.assertTrue(self.shows_fares())

    def test_closed_and_started_again_the_page_says_so_and_comes_back(self):
        self.sim.send("route 30")
        self.sim.send("step")
        self.d.get(self.url())
        wait_until(lambda: board(self.d)["stop"] == stop_name(2) and self.shows_fares())
        port = self.sim.port
        self.sim.close()
        # Not current: said so, and no fare is shown as if it were.
        wait_until(lambda: connection(self.d) == "lost", 5, "the lost connection")
        self.assertIn("最新ではありません", status_text(self.d))
        self.assertEqual(board(self.d)["fares"], [])
        self.assertEqual(board(self.d)["next"], [])
        time.sleep(2)  # a few attempts to reconnect fail meanwhile
        self.assertEqual(connection(self.d), "lost")
        # A new run on the same port: the page shows its board, not the old one.
        self.sim = Simulator(self.folder, port)
        wait_until(lambda: connection(self.d) == "live", 15, "the connection again")
        self.assertEqual(status_text(self.d), "")
        self.assertEqual(board(self.d)["fares"], [])
        self.assertEqual(board(self.d)["route"], "")
        self.sim.send("route 30")
        self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(2) and self.shows_fares(), what="the new run's route")

    def test_a_simulator_that_stops_answering_is_shown_as_not_current(self):
        self.sim.send("route 30")
        self.sim.send("step")
        self.d.get(self.url())
        wait_until(lambda: board(self.d)["stop"] == stop_name(2) and self.shows_fares())
        # The connection stays open, but nothing comes through it.
        os.kill(self.sim.proc.pid, signal.SIGSTOP)
        try:
            wait_until(lambda: connection(self.d) == "lost", 10, "the silence noticed")
            self.assertEqual(board(self.d)["fares"], [])
        finally:
            os.kill(self.sim.proc.pid, signal.SIGCONT)
        wait_until(lambda: connection(self.d) == "live", 25, "the connection again")
        self.assertEqual(board(self.d)["stop"], stop_name(2))
        self.assertTrue(self.shows_fares())
        self.sim.send("step")
        wait_until(lambda: board(self.d)["stop"] == stop_name(3), what="the next step")

    def test_several_pages_show_the_same_board(self):
        self.sim.send("route 30")
        self.d.get(self.url())
        for _ in range(2):
            self.d.execute_script("window.open(arguments[0])", self.url())
        wait_until(lambda: self.sim.send("pages") == "3", 15, "three pages")
        self.sim.send("step")
        for handle in self.d.window_handles:
            self.d.switch_to.window(handle)
            wait_until(lambda: board(self.d)["stop"] == stop_name(2), what="stop 2 on every page")
            self.assertEqual(connection(self.d), "live")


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

    def test_the_page_with_its_token_shows_the_board_and_says_when_the_token_is_renewed(self):
        d = browser()
        try:
            d.get("http://127.0.0.1:%d/?token=Tk-123" % self.sim.port)
            wait_until(lambda: d.execute_script("return document.body.dataset.seq"), 10, "the board")
            self.assertEqual(connection(d), "live")
            self.sim.send("token Tk-456")
            wait_until(lambda: connection(d) == "refused", 10, "the refused address")
            self.assertIn("新しいアドレス", status_text(d))
            self.sim.send("token Tk-123")
            wait_until(lambda: connection(d) == "live", 15, "the address taken again")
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
