#!/usr/bin/env python3
"""Runs one end-to-end case of orvane.exe: the real program under Wine in a private Xvfb,
driven with real X input from xdotool, watched through the Windows probe (windows, regions,
menus, notification icon) and through screenshots, and judged by its .ini file after exit.

Each case gets its own folder with a copy of the program and its own .ini; all cases share one
Wine prefix, made once before the first case (--setup), and run one at a time on the suite's
Xvfb and wineserver, which --stop ends after the last case."""

import argparse
import fcntl
import json
import math
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import time
import traceback

SCREEN_W, SCREEN_H = 1280, 1024
INSET = 16  # handles are kept this far inside the screen at start
# Limits for set-up, wide enough for a loaded 2-core machine: making the prefix took over two
# minutes there, and starting a Wine process or an Xvfb can take many seconds.
SETUP_TIMEOUT = 900
START_TIMEOUT = 120

# Default colours of the two rulers as the screen shows them (RGB).
RULER_BACK = (255, 204, 102)
CIRCLE = (0, 255, 128)
SCALE_BACK = (0, 204, 255)
BLACK = (0, 0, 0)
ICON_SHOWN_FILL = (192, 192, 192)
ICON_HIDDEN_FILL = (128, 128, 128)

# Default handle positions: curve ruler and reference scale (screen coordinates).
RULER_HANDLES = [(64, 96), (164, 96), (264, 96)]
SCALE_HANDLES = [(64, 64), (164, 64)]

ID_ABOUT, ID_EXIT, ID_SETTINGS = 32771, 32772, 32773
ID_ADD_HANDLE, ID_DELETE_HANDLE = 32774, 32776
ID_HORIZONTAL, ID_VERTICAL, ID_FLIP, ID_REVERSE_MARKS = 32777, 32778, 32779, 32780
ID_HIDE, ID_SHOW = 32782, 32783
MENU_TEXT = {
    ID_ABOUT: "バージョン情報(&A)...", ID_EXIT: "終了(&X)", ID_SETTINGS: "設定(&S)...",
    ID_ADD_HANDLE: "半円の追加(&E)", ID_DELETE_HANDLE: "半円の削除(&D)", ID_HORIZONTAL: "水平(&O)",
    ID_VERTICAL: "垂直(&V)", ID_FLIP: "反転(&R)", ID_REVERSE_MARKS: "目盛りを反転(&M)",
    ID_HIDE: "表示しない(&H)", ID_SHOW: "表示する(&N)",
}
SEP = "-"
MFT_SEPARATOR, MFS_GRAYED, MFS_CHECKED = 0x800, 0x3, 0x8

WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 513, 514, 515
WM_RBUTTONDOWN, WM_RBUTTONUP = 516, 517
WS_EX_TOPMOST = 0x8
SW_SHOWNORMAL = 1
TRAY_PLACE = (900, 600)  # where Wine's tray window is kept during a case

SETTINGS_CAPTION = "設定 - Orvane"


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


class Step:
    """Names the row of a table in any failure inside it."""

    def __init__(self, what):
        self.what = what

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if isinstance(error, Failure):
            raise Failure("%s: %s" % (self.what, error)) from None
        return False


def default_ini():
    """The file a first start writes, section by section in write order."""
    mirelo = [("IroMake%X" % i, str(i * 1052688)) for i in range(16)]
    mirelo += [("Temae", "0"), ("Reverse", "0"), ("Haikei", "6737151"), ("MaruIro", "8453888"),
               ("FuchiIro", "8454143"), ("MemoriIro", "8388608"), ("ScaleShow", "1")]
    ruler_pos = []
    for i, (x, y) in enumerate(RULER_HANDLES):
        ruler_pos += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    scale = [("Reverse", "0"), ("Unit", "100"), ("Haikei", "16763904"), ("MaruIro", "8453888"),
             ("FuchiIro", "8454143"), ("MemoriIro", "8388608"), ("Seigen", "0")]
    scale_pos = []
    for i, (x, y) in enumerate(SCALE_HANDLES):
        scale_pos += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    return [("Mirelo", mirelo), ("MireloPos", ruler_pos), ("Scale", scale), ("ScalePos", scale_pos)]


def parse_ini(path):
    """Sections in file order, each a list of (key, value) in line order."""
    sections = []
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            sections.append((line[1:-1], []))
        elif "=" in line and sections:
            key, value = line.split("=", 1)
            sections[-1][1].append((key.strip(), value.strip()))
    return sections


def ini_dict(sections):
    return {name: dict(items) for name, items in sections}


def write_ini(path, sections):
    lines = []
    for name, items in sections:
        lines.append("[%s]" % name)
        lines += ["%s=%s" % kv for kv in items]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii") if lines else b"")


def handles_of(ini, section):
    """Handle positions stored in a position section, in index order."""
    pos = ini.get(section, {})
    out = []
    i = 0
    while ("X%03x" % i) in pos and ("Y%03x" % i) in pos:
        out.append((int(pos["X%03x" % i]), int(pos["Y%03x" % i])))
        i += 1
    return out


class Image:
    """A screenshot as raw RGB, read from ImageMagick's PPM output."""

    def __init__(self, data):
        parts = []
        pos = 0
        while len(parts) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            parts.append(data[pos:end])
            pos = end
        check(parts[0] == b"P6" and parts[3] == b"255", "unexpected screenshot format")
        self.w, self.h = int(parts[1]), int(parts[2])
        self.pixels = data[pos + 1:]

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.pixels[i:i + 3])

    def box_pixels(self, box):
        left, top, right, bottom = box
        return [self.pixel(x, y) for y in range(max(top, 0), min(bottom, self.h))
                for x in range(max(left, 0), min(right, self.w))]

    def fraction(self, box, colour):
        px = self.box_pixels(box)
        return sum(1 for p in px if p == colour) / max(len(px), 1)

    def count(self, box, colour):
        return sum(1 for p in self.box_pixels(box) if p == colour)


class Session:
    """One case: its folder with the program and its .ini, the suite's Xvfb and wineserver
    (shared with the cases before and after it, one case at a time) and its own probe. Without
    a case it only makes sure that the suite's prefix, display and server are there."""

    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.wine_root = os.path.join(self.work, "wine")
        self.dir = os.path.join(self.work, "cases", args.case) if args.case else self.wine_root
        self.wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "wine-run.sh")
        self.probe = None
        self.pending = b""
        self.main_hwnd = None

    # ----- set-up and tear-down -----

    def __enter__(self):
        os.makedirs(self.wine_root, exist_ok=True)
        self.lock = open(os.path.join(self.wine_root, "e2e.lock"), "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        if self.args.case:
            shutil.rmtree(self.dir, ignore_errors=True)
            os.makedirs(self.dir)
            self.exe = os.path.join(self.dir, "orvane.exe")
            shutil.copy(self.args.exe, self.exe)
            self.ini = os.path.join(self.dir, "orvane.ini")
        try:
            self.start_session()
        except BaseException:
            self.__exit__()
            raise
        return self

    def start_session(self):
        new_display = self.start_xvfb()
        self.env = dict(os.environ, DISPLAY=self.display, ORVANE_BUILD_DIR=self.wine_root, ORVANE_USE_DISPLAY="1")
        self.env.pop("WINESERVER", None)
        self.env["WINEPREFIX"] = os.path.join(self.wine_root, "wineprefix")
        if new_display:
            self.kill_wineserver()  # a server of an earlier display would still draw there
        self.start_wine()
        if self.leftovers():
            # An earlier case left a program or an icon behind: start from a fresh server.
            self.stop_probe()
            self.kill_wineserver()
            self.start_wine()
            check(not self.leftovers(), "windows or icons left over from an earlier case")

    def setup_wine(self):
        """The prefix (made by the first call, which takes minutes on a loaded machine), the
        display and a running wineserver."""
        try:
            r = subprocess.run([self.wine_run, "--setup"], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=SETUP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("wine-run.sh --setup took over %d s" % SETUP_TIMEOUT) from None
        check(r.returncode == 0, "wine-run.sh --setup failed: %s" % r.stdout.decode(errors="replace"))

    def start_wine(self):
        """The prefix's wineserver (kept for a while between cases) and a fresh probe."""
        self.setup_wine()
        marker = os.path.join(self.env["WINEPREFIX"], ".e2e-unmanaged")
        if not os.path.exists(marker):
            # Without a window manager, Wine waits two seconds for one at every hide of a
            # managed window; unmanaged windows are placed just the same and hide at once.
            r = subprocess.run([self.wine_run, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                                "/d", "N", "/f"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=START_TIMEOUT)
            check(r.returncode == 0, "could not turn off window management: %s" % r.stdout.decode(errors="replace"))
            open(marker, "w").close()
        # A server kept between cases ends by itself once it has been idle a while; a probe that
        # starts just as it goes down dies at once. Such a start is tried once more on a fresh one.
        for attempt in (1, 2):
            self.pending = b""
            self.probe = subprocess.Popen([self.wine_run, os.path.abspath(self.args.probe)], env=self.env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          stderr=subprocess.DEVNULL, cwd=self.dir)
            try:
                self.ask("cursor", timeout=START_TIMEOUT)
                return
            except Failure:
                try:
                    self.probe.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    raise Failure("the probe does not answer") from None
                if attempt == 2:
                    raise
                self.kill_wineserver()
                self.setup_wine()

    def leftovers(self):
        """Program windows or notification icons from an earlier case."""
        windows = self.all_windows()
        if any(w["class"] == "MIRELO" for w in windows):
            return True
        for tray in (w for w in windows if w["class"] == "__winex11_standalone_tray"):
            if any(c["visible"] for c in self.ask("children %d" % tray["hwnd"])["windows"]):
                return True
        return False

    def kill_wineserver(self):
        """Ends the prefix's wineserver and waits until it is gone. Straight through wineserver,
        not wine-run.sh, which would first make a missing prefix."""
        if not os.path.isdir(self.env["WINEPREFIX"]):
            return
        for how in ("-k", "-w"):
            try:
                subprocess.run(["wineserver", how], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=START_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure("wineserver %s took over %d s" % (how, START_TIMEOUT)) from None

    def stop_probe(self):
        """Ends the program if it still runs, then the probe."""
        if not self.probe or self.probe.poll() is not None:
            return
        try:
            self.ask("kill", timeout=5)
            if self.main_hwnd is not None:
                self.ask("wait 5000", timeout=10)
            self.ask("quit", timeout=5)
        except Exception:
            pass
        try:
            self.probe.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.probe.kill()

    def __exit__(self, *exc):
        # The wineserver and the Xvfb stay for the next case; both end by themselves a while
        # after their last client.
        try:
            self.stop_probe()
        finally:
            fcntl.flock(self.lock, fcntl.LOCK_UN)
            self.lock.close()
        return False

    def xvfb_record(self):
        """The pid and display number of the suite's Xvfb while it lives, else None."""
        try:
            pid, num = open(os.path.join(self.wine_root, "e2e-xvfb")).read().split()
            cmdline = open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")
        except (OSError, ValueError):
            return None
        if os.path.basename(cmdline[0]) != b"Xvfb" or b"-displayfd" not in cmdline or b"-br" not in cmdline:
            return None
        return int(pid), int(num)

    def start_xvfb(self):
        """The suite's Xvfb: the one recorded in the work folder while it lives, else a new one
        with a black root on a display number that the server itself finds free (so that two
        suites started at once, the win64 and the win32 build's, never take the same one). It
        ends a minute after its last client has gone. True when it is new."""
        record = self.xvfb_record()
        if record and subprocess.run(["xdpyinfo", "-display", ":%d" % record[1]], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL).returncode == 0:
            self.display = ":%d" % record[1]
            return False
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "%dx%dx24" % (SCREEN_W, SCREEN_H), "-br", "-nolisten", "tcp", "-terminate", "60"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                pass_fds=(write_end,), start_new_session=True)
        os.close(write_end)
        # The server writes its display number once it listens.
        number = b""
        deadline = time.time() + START_TIMEOUT
        while time.time() < deadline and b"\n" not in number:
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.time(), 0))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            proc.kill()
            proc.wait()
            raise Failure("Xvfb did not start within %d s" % START_TIMEOUT)
        self.display = ":%d" % int(number)
        with open(os.path.join(self.wine_root, "e2e-xvfb"), "w") as f:
            f.write("%d %d\n" % (proc.pid, int(number)))
        return True

    def stop_all(self):
        """Ends the suite's wineserver and Xvfb, after the last case."""
        if not os.path.isdir(self.wine_root):
            return
        self.lock = open(os.path.join(self.wine_root, "e2e.lock"), "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.wine_root, "wineprefix"))
        self.env.pop("WINESERVER", None)
        self.kill_wineserver()
        record = self.xvfb_record()
        if record:
            os.kill(record[0], signal.SIGTERM)
            for _ in range(50):
                if self.xvfb_record() is None:
                    break
                time.sleep(0.1)

    # ----- the probe -----

    def ask(self, line, timeout=15):
        self.probe.stdin.write((line + "\n").encode("utf-8"))
        self.probe.stdin.flush()
        deadline = time.time() + timeout
        fd = self.probe.stdout.fileno()
        while b"\n" not in self.pending:
            left = deadline - time.time()
            check(left > 0, "probe did not answer %r" % line)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 65536)
                check(chunk, "probe ended while answering %r" % line)
                self.pending += chunk
        answer, self.pending = self.pending.split(b"\n", 1)
        result = json.loads(answer.decode("ascii"))
        check(result.get("ok"), "probe %r: %s" % (line, result.get("error")))
        return result

    def windows(self):
        return self.ask("windows")["windows"]

    def all_windows(self):
        return self.ask("windows all")["windows"]

    def main(self):
        for w in self.windows():
            if w["class"] == "MIRELO":
                self.main_hwnd = w["hwnd"]
                return w
        return None

    def scale(self):
        """The reference-scale window: the captionless dialog owned by the main window."""
        for w in self.windows():
            if w["class"] == "#32770" and w["owner"] == self.main_hwnd and w["text"] == "" \
                    and not (w["style"] & 0x00C00000):
                return w
        return None

    def dialog(self, caption):
        for w in self.windows():
            if w["class"] == "#32770" and w["text"] == caption and w["visible"]:
                return w
        return None

    def wait_shown(self, caption, timeout=10):
        """Waits until a dialog is shown for the program and mapped on the X screen, so that
        clicks on it reach it."""
        dlg = self.wait(caption, lambda: self.dialog(caption), timeout)
        self.wait(caption + " on the screen",
                  lambda: self.xdo_list("search", "--onlyvisible", "--name", "^%s$" % caption), timeout)
        self.settle(0.3)
        return self.dialog(caption) or dlg

    def wait_closed(self, caption, timeout=10):
        """Waits until a dialog is gone for the program and from the X screen, so that the
        next click reaches what lay under it."""
        self.wait(caption + " to close", lambda: self.dialog(caption) is None, timeout)
        self.wait(caption + " to leave the screen",
                  lambda: not self.xdo_list("search", "--onlyvisible", "--name", "^%s$" % caption), timeout)
        self.settle(0.2)

    def children(self, hwnd):
        return {c["id"]: c for c in self.ask("children %d" % hwnd)["windows"]}

    def region(self, hwnd, points=()):
        coords = " ".join("%d %d" % p for p in points)
        return self.ask("rgn %d %s" % (hwnd, coords))

    def menu(self):
        menus = self.ask("menu")["menus"]
        return menus[0] if menus else None

    # ----- waiting -----

    def wait(self, what, fn, timeout=15, interval=0.1):
        deadline = time.time() + timeout
        while True:
            value = fn()
            if value:
                return value
            if time.time() > deadline:
                raise Failure("timed out waiting for " + what)
            time.sleep(interval)

    def settle(self, seconds=0.3):
        time.sleep(seconds)

    # ----- the program -----

    def launch(self, show=SW_SHOWNORMAL, wait_visible=True):
        self.main_hwnd = None
        self.ask("launch %d Z:%s" % (show, self.exe.replace("/", "\\")))
        if wait_visible:
            self.wait("the main window to show", lambda: visible(self.main()), timeout=30)
            self.park_tray()
            self.settle(0.3)
            return self.main()
        self.wait("the main window to exist", self.main, timeout=30)
        self.park_tray()
        return None

    def wait_exit(self, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = self.ask("wait 500")
            if r["exited"]:
                return r["code"]
        raise Failure("the program did not end")

    def inside_main(self):
        """A screen point inside the main window's shape."""
        m = self.main()
        check(m and m["visible"], "main window not shown")
        left, top, right, bottom = self.region(m["hwnd"])["box"]
        others = [w["rect"] for w in self.all_windows() if w["visible"] and w["pid"] != m["pid"]]
        candidates = [(left + (right - left) * i // 8, top + (bottom - top) * j // 4)
                      for j in (1, 2, 3) for i in range(1, 8)]
        # Only points on the screen and not under another program's window (Wine's tray).
        candidates = [(x, y) for x, y in candidates if 0 <= x < SCREEN_W and 0 <= y < SCREEN_H and
                      not any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in others)]
        inside = self.region(m["hwnd"], candidates)["in"]
        for p, ok in zip(candidates, inside):
            if ok:
                return p
        raise Failure("no point inside the main window's region")

    def escape_main(self, timeout=15):
        """Clicks the ruler's band to give it the keyboard and presses Esc; returns the exit code."""
        x, y = self.inside_main()
        self.xdo("mousemove", x, y)
        self.xdo("click", "1")
        self.settle(0.2)
        self.key("Escape")
        return self.wait_exit(timeout)

    def read_ini(self):
        check(os.path.exists(self.ini), "no settings file written")
        return parse_ini(self.ini)

    # ----- X input and screenshots -----

    def xdo(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
        check(r.returncode == 0, "xdotool %s: %s" % (args, r.stderr.decode(errors="replace")))
        return r.stdout.decode()

    def xdo_list(self, *args):
        """xdotool output split in words; a search that finds nothing is not an error."""
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
        return r.stdout.decode().split()

    def focus_under_pointer(self):
        """Keeps the X keyboard focus on a shown window of the program. Wine moves the X focus
        only when it activates a window; once the ruler is hidden the focus stays with a window
        of Wine's desktop process, and the keys for a menu opened from the icon would go there.
        Then the focus goes to the window under the pointer, as with focus-follows-mouse."""
        focus = self.xdo_list("getwindowfocus")
        if focus:
            info = subprocess.run(["xwininfo", "-id", focus[0]], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
            cls = subprocess.run(["xprop", "-id", focus[0], "WM_CLASS"], env=self.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
            if "IsViewable" in info and "orvane" in cls.lower():
                return
        loc = dict(kv.split(":", 1) for kv in self.xdo("getmouselocation").split())
        if loc.get("window", "0") != "0":
            self.xdo("windowfocus", loc["window"])

    def key(self, *keys):
        self.focus_under_pointer()
        for k in keys:
            self.xdo("key", k)
            time.sleep(0.05)

    def type_text(self, text):
        self.focus_under_pointer()
        self.xdo("type", text)

    def move(self, x, y):
        self.xdo("mousemove", x, y)

    def press_and_move(self, start, end, steps=10):
        """Left button down at start, then moved in steps to end; the button stays down."""
        self.move(*start)
        self.settle(0.1)
        self.xdo("mousedown", "1")
        self.settle(0.1)
        for k in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * k // steps, start[1] + (end[1] - start[1]) * k // steps)
            time.sleep(0.03)
        self.settle(0.3)

    def release(self):
        self.xdo("mouseup", "1")
        self.settle(0.3)

    def drag(self, start, end, steps=10):
        self.press_and_move(start, end, steps)
        self.release()

    def right_click(self, x, y):
        self.move(x, y)
        self.settle(0.1)
        self.xdo("click", "3")
        return self.wait("a popup menu", lambda: (lambda m: m if m and m["menu"] else None)(self.menu()))

    def close_menu(self):
        self.key("Escape")
        self.wait("the menu to close", lambda: self.menu() is None)
        self.settle(0.2)

    def choose_key(self, key):
        self.key(key)
        self.wait("the menu to close", lambda: self.menu() is None)
        self.settle(0.3)

    def click_item(self, menu, command):
        item = [i for i in menu["menu"]["items"] if i["id"] == command]
        check(item, "menu has no item %d" % command)
        left, top, right, bottom = item[0]["rect"]
        self.move((left + right) // 2, (top + bottom) // 2)
        self.settle(0.1)
        self.xdo("click", "1")
        self.wait("the menu to close", lambda: self.menu() is None)
        self.settle(0.3)

    def shot(self, name=None):
        r = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        check(r.returncode == 0, "screenshot failed: %s" % r.stderr.decode(errors="replace"))
        if name:
            subprocess.run(["convert", "ppm:-", os.path.join(self.dir, name + ".png")], input=r.stdout)
        return Image(r.stdout)

    def key_over(self, window, *keys):
        """Keys to a dialog, after a click on a bare corner of it gives it the keyboard."""
        left, top, right, bottom = window["client"]
        self.move(left + 4, bottom - 4)
        self.settle(0.1)
        self.xdo("click", "1")
        self.settle(0.2)
        self.key(*keys)
        self.settle(0.2)

    def click_control(self, control):
        left, top, right, bottom = control["rect"]
        self.move((left + right) // 2, (top + bottom) // 2)
        self.settle(0.1)
        self.xdo("click", "1")
        self.settle(0.2)

    # ----- the notification icon -----

    def park_tray(self):
        """Wine's tray window appears with the first icon at the screen's top-left corner, over
        where the rulers lie; it is moved to a spot that no case lays a ruler on. Without an
        icon there is nothing to move, and the icon checks report that."""
        deadline = time.time() + 5
        while time.time() < deadline:
            for w in self.all_windows():
                if w["class"] == "__winex11_standalone_tray" and w["visible"]:
                    if (w["rect"][0], w["rect"][1]) != TRAY_PLACE:
                        self.ask("move %d %d %d" % (w["hwnd"], TRAY_PLACE[0], TRAY_PLACE[1]))
                        self.settle(0.2)
                    return
            time.sleep(0.1)

    def tray_present(self):
        return bool(self.ask("tray %d" % self.main_hwnd)["present"])

    def tray_icon_rect(self):
        """Wine without a window manager shows icons in its own standalone tray window."""
        trays = [w for w in self.all_windows() if w["class"] == "__winex11_standalone_tray" and w["visible"]]
        check(trays, "no tray window")
        icons = [c for c in self.ask("children %d" % trays[0]["hwnd"])["windows"] if c["visible"]]
        check(len(icons) == 1, "expected one icon in the tray, found %d" % len(icons))
        return icons[0]["rect"]

    def tray_tip(self):
        """The tip Wine's tray shows when the pointer rests on the icon."""
        left, top, right, bottom = self.tray_icon_rect()
        self.move(700, 700)
        self.settle(0.2)
        self.move((left + right) // 2, (top + bottom) // 2)
        self.settle(0.1)
        self.move((left + right) // 2 + 1, (top + bottom) // 2)

        def shown():
            # The tray's tooltip, not the program's own read-out, which may still be going.
            ours = {w["hwnd"] for w in self.windows()}
            for w in self.all_windows():
                if w["class"] == "tooltips_class32" and w["visible"] and w["text"] and w["hwnd"] not in ours:
                    return w["text"]
            return None
        tip = self.wait("the icon's tip", shown, timeout=6)
        self.move(700, 700)
        self.settle(0.3)
        return tip

    def tray_fill(self):
        """Counts of the shown-state and hidden-state fill colours in the icon's picture."""
        img = self.shot()
        box = self.tray_icon_rect()
        return img.count(box, ICON_SHOWN_FILL), img.count(box, ICON_HIDDEN_FILL)

    def tray_notice(self, *mouse_messages):
        self.ask("traynotify %d %s" % (self.main_hwnd, " ".join(str(m) for m in mouse_messages)))

    def tray_double_click(self):
        self.tray_notice(WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP)

    def tray_menu(self):
        self.move(700, 500)
        self.settle(0.1)
        self.tray_notice(WM_RBUTTONDOWN, WM_RBUTTONUP)
        return self.wait("the notification-area menu", lambda: (lambda m: m if m and m["menu"] else None)(self.menu()))

    # ----- the settings dialog -----

    def open_settings(self):
        """Opens the settings dialog from a real right click on the ruler's band."""
        self.right_click(*self.inside_main())
        self.choose_key("s")
        return self.wait_shown(SETTINGS_CAPTION)

    def choose_colour(self, dlg, button, expected_caption, rgb=None, confirm=True, shot=None):
        """Opens a colour button's chooser, types a colour into it (when rgb is given) and
        confirms or cancels; returns the chooser as it was while open."""
        self.click_control(self.children(dlg["hwnd"])[button])
        chooser = self.wait_shown(expected_caption)
        if rgb is not None:
            self.key_over(chooser, "alt+d")  # open the custom-colour half with its RGB edits
            self.settle(0.3)
            kids = self.children(chooser["hwnd"])
            for edit_id, value in zip((706, 707, 708), rgb):
                self.click_control(kids[edit_id])
                self.key("End", "shift+Home")
                self.type_text(str(value))
            self.settle(0.2)
        if shot:
            self.shot(shot)
        self.key_over(chooser, "Return" if confirm else "Escape")
        self.wait_closed(expected_caption)
        return chooser

    def set_unit(self, dlg, text):
        """Selects the unit edit's text and replaces it: pasted, or deleted when text is empty."""
        self.click_control(self.children(dlg["hwnd"])[1010])
        self.key("End", "shift+Home")
        if text:
            self.ask("clip " + text)
            self.key("ctrl+v")
        else:
            self.key("Delete")
        self.settle(0.3)
        return self.children(dlg["hwnd"])[1010]["text"]


# ----------------------------------------------------------------------------------------------
# Checks shared by the cases

def check_box(box, expected, tol, what):
    check(all(abs(a - b) <= tol for a, b in zip(box, expected)),
          "%s: box %s, expected %s (within %d)" % (what, box, expected, tol))


def handle_probe_point(h):
    """A point inside a handle's visible half (the band lies above a left-to-right edge)."""
    return (h[0] + 4, h[1] - 3)


def check_default_windows(s, img):
    """The default rulers where a first start puts them, checked on the windows and the pixels."""
    m, sc = s.main(), s.scale()
    check(sc and sc["visible"], "reference scale not shown")
    r = s.region(m["hwnd"], [handle_probe_point(h) for h in RULER_HANDLES] + [(139, 80)])
    check(r["has"], "main window has no region")
    check_box(r["box"], (50, 76, 278, 96), 1, "curve ruler shape")
    check(all(r["in"]), "curve ruler region misses its handles or band: %s" % r["in"])
    out = s.region(m["hwnd"], [(139, 101), (45, 86), (284, 86), (64, 110)])["in"]
    check(not any(out), "curve ruler region reaches outside its band: %s" % out)
    r = s.region(sc["hwnd"], [handle_probe_point(h) for h in SCALE_HANDLES] + [(90, 50)])
    check_box(r["box"], (50, 44, 178, 64), 1, "reference scale shape")
    check(all(r["in"]), "scale region misses its handles or band: %s" % r["in"])
    for h in RULER_HANDLES + SCALE_HANDLES:
        f = img.fraction((h[0] - 7, h[1] - 7, h[0] + 8, h[1]), CIRCLE)
        check(f >= 0.5, "handle at %s not drawn in the circle colour (%.2f)" % (h, f))
    f = img.fraction((124, 77, 149, 88), RULER_BACK)
    check(f >= 0.9, "curve ruler band not in its background colour (%.2f)" % f)
    f = img.fraction((75, 46, 100, 56), SCALE_BACK)
    check(f >= 0.9, "scale band not in its background colour (%.2f)" % f)
    check(img.pixel(139, 104) == BLACK, "something drawn below the curve ruler")


def items_of(menu):
    """A menu as (command or SEP, greyed, checked) per item, with its texts checked."""
    out = []
    for item in menu["menu"]["items"]:
        check(item is not None, "unreadable menu item")
        if item["type"] & MFT_SEPARATOR:
            out.append((SEP, False, False))
            continue
        check(item["text"] == MENU_TEXT.get(item["id"]),
              "item %d reads %r" % (item["id"], item["text"]))
        out.append((item["id"], bool(item["state"] & MFS_GRAYED), bool(item["state"] & MFS_CHECKED)))
    return out


def check_menu(menu, expected, what):
    """expected: commands and separators in order; a command prefixed by '~' must be greyed,
    by '+' checked."""
    want = []
    for e in expected:
        if e == SEP:
            want.append((SEP, False, False))
        elif isinstance(e, str):
            want.append((int(e[1:]), e[0] == "~", e[0] == "+"))
        else:
            want.append((e, False, False))
    got = items_of(menu)
    check(got == want, "%s: menu %s, expected %s" % (what, got, want))


def on_screen(p):
    return INSET <= p[0] <= SCREEN_W - INSET and INSET <= p[1] <= SCREEN_H - INSET


def visible(w):
    return bool(w and w["visible"])


# ----------------------------------------------------------------------------------------------
# Cases of the program: start, drag, edit, lock, minimised start, hand-edited files, menus

def case_first_start(s):
    check(not os.path.exists(s.ini), "case folder not clean")
    m = s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    s.settle(0.5)
    img = s.shot("first_start")
    check_default_windows(s, img)
    # The X server's view of the main window agrees with the platform's.
    xids = s.xdo("search", "--onlyvisible", "--name", "^Orvane$").split()
    check(len(xids) == 1, "expected one visible X window named Orvane, found %s" % xids)
    geo = s.xdo("getwindowgeometry", "--shell", xids[0])
    g = dict(line.split("=", 1) for line in geo.split())
    left, top, right, bottom = s.main()["client"]
    check((int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])) == (left, top, right - left, bottom - top),
          "X window geometry %s differs from the main window %s" % (g, m["client"]))
    check(not os.path.exists(s.ini), "settings file written before exit")
    check(s.escape_main() == 0, "exit code not 0")
    got = s.read_ini()
    check(got == default_ini(), "default file differs:\n%s\nexpected\n%s" % (got, default_ini()))


def case_drag_handle(s):
    s.launch()
    m = s.main()
    before = m["rect"]
    # Grab handle 1 six pixels above its centre and move it down and right.
    s.press_and_move((164, 90), (200, 150))
    s.release()
    m = s.wait("the ruler to take the new shape", lambda: (lambda w: w if w["rect"] != before else None)(s.main()))
    check(s.region(m["hwnd"], [(200, 150)])["in"] == [1], "the dragged handle is not under the pointer")
    check(m["rect"][3] >= 150, "the ruler did not follow the handle: %s" % m["rect"])
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    got = handles_of(ini, "MireloPos")
    check(got == [(64, 96), (200, 156), (264, 96)], "stored handles %s" % got)
    check(len(ini["MireloPos"]) == 6, "stray handle keys: %s" % ini["MireloPos"])


def case_add_delete_handle(s):
    s.launch()
    # Handle 2 is an end: adding is offered; chosen with its accelerator letter.
    menu = s.right_click(268, 92)
    check_menu(menu, [ID_SETTINGS, SEP, ID_ADD_HANDLE, ID_DELETE_HANDLE, ID_FLIP, ID_REVERSE_MARKS, SEP,
                      ID_HIDE, SEP, ID_ABOUT, ID_EXIT], "menu on the last handle")
    s.choose_key("e")
    s.wait("the new handle", lambda: s.main()["rect"][2] >= 316)
    # Handle 1 is now in the middle of four: only deleting is offered; chosen with the mouse.
    menu = s.right_click(168, 92)
    check_menu(menu, [ID_SETTINGS, SEP, "~%d" % ID_ADD_HANDLE, ID_DELETE_HANDLE, ID_FLIP, ID_REVERSE_MARKS, SEP,
                      ID_HIDE, SEP, ID_ABOUT, ID_EXIT], "menu on a middle handle")
    s.click_item(menu, ID_DELETE_HANDLE)
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    got = handles_of(ini, "MireloPos")
    check(got == [(64, 96), (264, 96), (304, 96)], "stored handles %s" % got)
    check(len(ini["MireloPos"]) == 6, "stray handle keys: %s" % ini["MireloPos"])


def ink(img, box, background):
    """Pixels in box that are not the band's background: graduations and numbers."""
    return sum(1 for p in img.box_pixels(box) if p != background)


def case_scale_drag_follows(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    main_rect = s.main()["rect"]
    before = s.shot("scale_drag_before")
    label_box = (105, 77, 124, 89)  # where the label "50" stands at the default calibration
    check(ink(before, label_box, RULER_BACK) > 10, "no label at 50 before the drag")
    # Drag the scale's end handle to twice the length and keep the button down.
    s.press_and_move((164, 58), (264, 58))
    sc = s.scale()
    check(sc["rect"][2] >= 270, "the scale did not follow the drag: %s" % sc["rect"])
    during = s.shot("scale_drag_during")
    check(s.main()["rect"] == main_rect, "the curve ruler moved")
    box = (main_rect[0], main_rect[1], main_rect[2], main_rect[3])
    changed = sum(1 for a, b in zip(before.box_pixels(box), during.box_pixels(box)) if a != b)
    check(changed > 20, "the curve ruler's graduations did not change during the drag (%d pixels)" % changed)
    # A 200-pixel scale for 100 units puts a number every 100 pixels: the one at 50 is gone.
    check(ink(during, label_box, RULER_BACK) == 0, "label at 50 still shown during the drag")
    s.release()
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "ScalePos") == [(64, 64), (264, 64)], "stored scale %s" % handles_of(ini, "ScalePos"))
    check(handles_of(ini, "MireloPos") == RULER_HANDLES, "the curve ruler's handles changed")


def double_click_drag(s, start, end, steps=8):
    """A double click whose second press stays down and drags in steps to end, then lets go."""
    s.move(*start)
    s.settle(0.1)
    s.xdo("click", "1", "mousedown", "1")
    for k in range(1, steps + 1):
        s.move(start[0] + (end[0] - start[0]) * k // steps, start[1] + (end[1] - start[1]) * k // steps)
        time.sleep(0.03)
    s.settle(0.3)
    s.release()


def case_double_click_drag(s):
    """The second press of a double click drags like a first one: in the scale, whose dialog class
    sends it as a double click, and in the curve ruler; a plain double click moves nothing."""
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    scale_box = lambda: s.region(s.scale()["hwnd"])["box"]
    for what, point in (("scale handle", (168, 60)), ("scale body", (90, 50)), ("curve ruler handle", (168, 92))):
        with Step("plain double click on the " + what):
            s.move(*point)
            s.settle(0.1)
            s.xdo("click", "--repeat", "2", "--delay", "80", "1")
            s.settle(0.4)
            check_box(scale_box(), (50, 44, 178, 64), 1, "scale")
            check_box(s.region(s.main()["hwnd"])["box"], (50, 76, 278, 96), 1, "curve ruler")
    with Step("double-click drag of a scale handle"):
        double_click_drag(s, (168, 60), (208, 60))
        check_box(scale_box(), (50, 44, 218, 64), 1, "scale")
    with Step("double-click drag of the scale's body"):
        double_click_drag(s, (90, 50), (120, 250))
        check_box(scale_box(), (80, 244, 248, 264), 1, "scale")
    with Step("double-click drag of a curve ruler handle"):
        double_click_drag(s, (168, 92), (168, 132))
        check(s.region(s.main()["hwnd"], [(168, 132)])["in"] == [1], "the handle is not under the pointer")
        check_box(scale_box(), (80, 244, 248, 264), 1, "scale")
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "ScalePos") == [(94, 264), (234, 264)], "stored scale %s" % handles_of(ini, "ScalePos"))
    check(handles_of(ini, "MireloPos") == [(64, 96), (164, 136), (264, 96)],
          "stored ruler %s" % handles_of(ini, "MireloPos"))


def case_scale_lock(s):
    # A horizontally locked scale saved askew: the start straightens it about its midpoint.
    write_ini(s.ini, [("MireloPos", [("X000", "64"), ("Y000", "300"), ("X001", "164"), ("Y001", "300"),
                                     ("X002", "264"), ("Y002", "300")]),
                      ("Scale", [("Seigen", "1")]),
                      ("ScalePos", [("X000", "50"), ("Y000", "50"), ("X001", "110"), ("Y001", "130")])])
    s.launch()
    sc = s.wait("the reference scale", lambda: (lambda w: w if visible(w) else None)(s.scale()))
    r = s.region(sc["hwnd"], [(34, 87), (134, 87)])
    check_box(r["box"], (16, 70, 144, 90), 1, "straightened scale")
    check(all(r["in"]), "straightened scale misses its handles")
    # Drag the end handle down and right: it stays on the row of the other handle.
    s.press_and_move((130, 84), (220, 170))
    box = s.region(s.scale()["hwnd"])["box"]
    check_box(box, (16, 70, 234, 90), 1, "locked scale during the drag")
    s.release()
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "ScalePos") == [(30, 90), (220, 90)], "stored scale %s" % handles_of(ini, "ScalePos"))
    check(ini["Scale"]["Seigen"] == "1", "lock not stored")
    # Second run: the lock is still on, shown checked in the scale's menu, and holds.
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    menu = s.right_click(34, 86)
    check_menu(menu, [ID_SETTINGS, SEP, "+%d" % ID_HORIZONTAL, ID_VERTICAL, SEP, ID_ADD_HANDLE,
                      "~%d" % ID_DELETE_HANDLE, ID_FLIP, SEP, ID_HIDE], "scale menu after restart")
    s.close_menu()
    s.press_and_move((30, 84), (60, 20))
    box = s.region(s.scale()["hwnd"])["box"]
    check_box(box, (46, 70, 234, 90), 1, "locked scale after restart")
    s.release()
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "ScalePos") == [(60, 90), (220, 90)], "stored scale %s" % handles_of(ini, "ScalePos"))
    check(ini["Scale"]["Seigen"] == "1", "lock lost at the second exit")


def case_minimised_start(s):
    for show in (2, 6, 7, 11):  # SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_FORCEMINIMIZE
        with Step("show command %d" % show):
            minimised_start(s, show)


def minimised_start(s, show):
    """A start with a minimised show command: no window shows, the icon ends hidden."""
    if os.path.exists(s.ini):
        os.remove(s.ini)
    s.launch(show, wait_visible=False)
    s.wait("the notification icon", s.tray_present)
    # Watch the start for a while: the main window never shows, the scale ends hidden.
    deadline = time.time() + 2.0
    while time.time() < deadline:
        check(not visible(s.main()), "the main window showed")
        time.sleep(0.1)
    s.wait("the scale to be hidden", lambda: s.scale() and not visible(s.scale()))
    check(not s.xdo_list("search", "--onlyvisible", "--name", "^Orvane$"), "the main window is mapped on the X screen")
    shown_windows = [w for w in s.windows() if w["visible"]]
    check(shown_windows == [], "visible windows %s" % shown_windows)
    tip = s.tray_tip()
    check(tip == "Orvane [非表示]", "tip %r" % tip)
    shown, hidden = s.tray_fill()
    check(hidden > 10 and hidden > shown, "icon not in its hidden picture (%d, %d)" % (shown, hidden))
    menu = s.tray_menu()
    check(menu["menu"]["default"] == ID_SHOW, "default item %d" % menu["menu"]["default"])
    s.choose_key("x")
    check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "MireloPos") == RULER_HANDLES, "stored ruler changed")
    check(ini["Mirelo"]["ScaleShow"] == "1", "the hidden start cleared ScaleShow")


def case_hand_edited_files(s):
    big = 2147483000
    many = []
    for i in range(300):  # more pairs than the 255 that are read
        many += [("X%03x" % i, str(64 + 4 * (i % 255))), ("Y%03x" % i, str(200 + 30 * (i % 2)))]
    table = [
        # name, sections, expected ruler handles (or None), expected scale handles (or None)
        ("far off every screen",
         [("MireloPos", [("X000", "-100000"), ("Y000", "-100000"), ("X001", "-99900"), ("Y001", "-100000")]),
          ("ScalePos", [("X000", "900000"), ("Y000", "900000"), ("X001", "900100"), ("Y001", "900000")])],
         [(16, 16), (116, 16)], [(1164, 1008), (1264, 1008)]),
        ("near the 32-bit limits",
         [("MireloPos", [("X000", str(big)), ("Y000", str(big)), ("X001", str(big + 100)), ("Y001", str(big))]),
          ("ScalePos", [("X000", str(-big)), ("Y000", str(-big)), ("X001", str(-big + 100)), ("Y001", str(-big))])],
         [(1164, 1008), (1264, 1008)], [(16, 16), (116, 16)]),
        ("spread from one limit to the other",
         [("MireloPos", [("X000", str(-big)), ("Y000", "500"), ("X001", str(big)), ("Y001", "500")]),
          ("ScalePos", [("X000", "300"), ("Y000", str(-big)), ("X001", "300"), ("Y001", str(big))])],
         None, None),
        ("300 handle pairs", [("MireloPos", many)], None, None),
        ("Unit 0 and Seigen 3", [("Scale", [("Unit", "0"), ("Seigen", "3")])], RULER_HANDLES, SCALE_HANDLES),
        ("every key missing", [("Mirelo", []), ("MireloPos", []), ("Scale", []), ("ScalePos", [])],
         RULER_HANDLES, SCALE_HANDLES),
        ("empty file", [], RULER_HANDLES, SCALE_HANDLES),
    ]
    for name, sections, ruler, scale in table:
        with Step(name):
            hand_edited_file(s, name, sections, ruler, scale)


def hand_edited_file(s, name, sections, ruler, scale):
    """One hand-edited file: the program starts, shows a shaped ruler and stores handles on the screen."""
    write_ini(s.ini, sections)
    m = s.launch()
    left, top, right, bottom = m["rect"]
    check(left < SCREEN_W and right > 0 and top < SCREEN_H and bottom > 0, "main window off the screen at %s" % m["rect"])
    check(s.region(m["hwnd"])["has"], "main window has no shape")
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    got_ruler, got_scale = handles_of(ini, "MireloPos"), handles_of(ini, "ScalePos")
    for what, got in (("ruler", got_ruler), ("scale", got_scale)):
        check(len(got) >= 2, "%s stored with %d handles" % (what, len(got)))
        off = [p for p in got if not on_screen(p)]
        check(not off, "%s handles off the screen: %s" % (what, off[:5]))
        check(max(abs(a[0] - b[0]) + abs(a[1] - b[1]) for a in got for b in got) >= 10,
              "%s collapsed to %s" % (what, got[:5]))
    if ruler is not None:
        check(got_ruler == ruler, "ruler stored as %s, expected %s" % (got_ruler, ruler))
    if scale is not None:
        check(got_scale == scale, "scale stored as %s, expected %s" % (got_scale, scale))
    if name == "300 handle pairs":
        check(len(got_ruler) == 255, "%d handles stored" % len(got_ruler))
    if name == "Unit 0 and Seigen 3":
        check(ini["Scale"]["Unit"] == "0" and ini["Scale"]["Seigen"] == "0",
              "stored Unit %s, Seigen %s" % (ini["Scale"]["Unit"], ini["Scale"]["Seigen"]))
    if name == "empty file":
        check(s.read_ini() == default_ini(), "written file is not the default file")


RULER_MENU_SHOWN = [ID_SETTINGS, SEP, ID_ADD_HANDLE, ID_DELETE_HANDLE, ID_FLIP, ID_REVERSE_MARKS, SEP,
                    ID_HIDE, SEP, ID_ABOUT, ID_EXIT]
SCALE_MENU_SHOWN = [ID_SETTINGS, SEP, ID_HORIZONTAL, ID_VERTICAL, SEP, ID_ADD_HANDLE, ID_DELETE_HANDLE,
                    ID_FLIP, SEP, ID_HIDE]


def grey(menu, *commands):
    return [("~%d" % e) if e in commands else e for e in menu]


def case_menu_rules(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    table = [
        ("curve ruler, off every handle", (139, 80), grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE)),
        ("curve ruler, first handle", (68, 92), RULER_MENU_SHOWN),
        ("curve ruler, middle handle", (168, 92), grey(RULER_MENU_SHOWN, ID_ADD_HANDLE)),
        ("curve ruler, last handle", (268, 92), RULER_MENU_SHOWN),
        ("scale, last handle", (168, 60), grey(SCALE_MENU_SHOWN, ID_DELETE_HANDLE)),
        ("scale, off every handle", (90, 50), grey(SCALE_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE)),
    ]
    for i, (what, point, expected) in enumerate(table):
        menu = s.right_click(*point)
        if i in (0, 4):
            s.shot("menu_%d" % i)
        check_menu(menu, expected, what)
        left, top = menu["rect"][0], menu["rect"][1]
        check(abs(left - point[0]) <= 2 and abs(top - point[1]) <= 2,
              "%s: menu opened at %s, not at the pointer %s" % (what, menu["rect"], point))
        s.close_menu()
    # A two-handle ruler offers no deletion even on a handle.
    s.right_click(268, 92)
    s.choose_key("d")  # delete the last handle: two are left
    s.wait("the ruler to shrink", lambda: s.main()["rect"][2] <= 180)
    menu = s.right_click(168, 92)
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_DELETE_HANDLE), "two-handle curve ruler, last handle")
    s.close_menu()
    check(s.escape_main() == 0, "exit code not 0")
    check(handles_of(ini_dict(s.read_ini()), "MireloPos") == RULER_HANDLES[:2], "deletion not stored")


# ----------------------------------------------------------------------------------------------
# Cases of the notification icon and the settings dialog

def case_tray_icon(s):
    for show_scale in ("1", "0"):
        write_ini(s.ini, [("Mirelo", [("ScaleShow", show_scale)])])
        s.launch()
        if show_scale == "1":
            s.wait("the reference scale", lambda: visible(s.scale()))
        s.settle(0.5)
        check(visible(s.scale()) == (show_scale == "1"), "ScaleShow %s: scale shown %s" % (show_scale, visible(s.scale())))
        check(s.tray_present(), "no notification icon after start")
        tip = s.tray_tip()
        check(tip == "Orvane", "tip %r while shown" % tip)
        shown, hidden = s.tray_fill()
        check(shown > 10 and shown > hidden, "icon not in its shown picture (%d, %d)" % (shown, hidden))
        s.tray_double_click()
        s.wait("both windows to hide", lambda: not visible(s.main()) and not visible(s.scale()))
        check(s.tray_present(), "icon gone after hiding")
        tip = s.tray_tip()
        check(tip == "Orvane [非表示]", "tip %r while hidden" % tip)
        shown, hidden = s.tray_fill()
        check(hidden > 10 and hidden > shown, "icon not in its hidden picture (%d, %d)" % (shown, hidden))
        s.tray_double_click()
        s.wait("the main window to show again", lambda: visible(s.main()))
        if show_scale == "1":
            s.wait("the scale to show again", lambda: visible(s.scale()))
        else:
            s.settle(1.0)
            check(not visible(s.scale()), "the scale showed although ScaleShow is 0")
        check(s.tray_tip() == "Orvane", "tip not back to Orvane")
        shown, hidden = s.tray_fill()
        check(shown > 10 and shown > hidden, "icon not back in its shown picture (%d, %d)" % (shown, hidden))
        check(s.escape_main() == 0, "exit code not 0")
        check(ini_dict(s.read_ini())["Mirelo"]["ScaleShow"] == show_scale, "ScaleShow changed")
        check(s.ask("tray %d" % s.main_hwnd)["present"] == 0, "icon left behind after exit")


def case_taskbar_created(s):
    """A restarting shell forgets every icon and then announces itself: the icon comes back in the
    state the program is in, hidden or shown."""
    s.launch()
    check(s.tray_present(), "no notification icon after start")
    s.tray_double_click()
    s.wait("the windows to hide", lambda: not visible(s.main()))
    check(s.tray_tip() == "Orvane [非表示]", "tip not the hidden one")
    for state, tip in (("hidden", "Orvane [非表示]"), ("shown", "Orvane")):
        with Step("re-created while " + state):
            check(s.ask("traydel %d" % s.main_hwnd)["deleted"] == 1, "could not drop the icon")
            check(not s.tray_present(), "icon still present after the shell dropped it")
            s.ask("taskbarcreated")
            s.wait("the icon to come back", s.tray_present, timeout=10)
            check(s.tray_tip() == tip, "re-added icon shows the tip %r" % s.tray_tip())
            shown, hidden = s.tray_fill()
            ok = hidden > 10 and hidden > shown if state == "hidden" else shown > 10 and shown > hidden
            check(ok, "re-added icon not in the %s picture (%d, %d)" % (state, shown, hidden))
            check(visible(s.main()) == (state == "shown"), "re-adding the icon changed the window")
            if state == "hidden":
                s.tray_double_click()
                s.wait("the window to show", lambda: visible(s.main()))
    check(s.escape_main() == 0, "exit code not 0")


TRAY_MENU = [ID_SETTINGS, SEP, ID_HIDE, SEP, ID_ABOUT, ID_EXIT]


def case_tray_menu(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    menu = s.tray_menu()
    s.shot("tray_menu")
    check_menu(menu, TRAY_MENU, "icon menu while shown")
    check(menu["menu"]["default"] == ID_HIDE, "default item %d while shown" % menu["menu"]["default"])
    s.choose_key("h")
    s.wait("both windows to hide", lambda: not visible(s.main()) and not visible(s.scale()))
    menu = s.tray_menu()
    check_menu(menu, [ID_SETTINGS, SEP, ID_SHOW, SEP, ID_ABOUT, ID_EXIT], "icon menu while hidden")
    check(menu["menu"]["default"] == ID_SHOW, "default item %d while hidden" % menu["menu"]["default"])
    s.choose_key("n")
    s.wait("both windows to show", lambda: visible(s.main()) and visible(s.scale()))
    # The About box greys its own item.
    menu = s.tray_menu()
    s.choose_key("a")
    about = s.wait_shown("バージョン情報")
    s.shot("about")
    menu = s.tray_menu()
    check_menu(menu, TRAY_MENU[:4] + ["~%d" % ID_ABOUT, ID_EXIT], "icon menu with the About box open")
    s.close_menu()
    s.key_over(about, "Escape")
    s.wait_closed("バージョン情報")
    # The settings dialog greys "設定(&S)..." in the icon's menu and in the scale's menu.
    dlg = s.open_settings()
    menu = s.tray_menu()
    check_menu(menu, ["~%d" % ID_SETTINGS] + TRAY_MENU[1:], "icon menu with the settings dialog open")
    s.close_menu()
    menu = s.right_click(90, 50)
    check_menu(menu, ["~%d" % ID_SETTINGS] + grey(SCALE_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE)[1:],
               "scale menu with the settings dialog open")
    s.close_menu()
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")


NEW_BACK = (10, 20, 30)
NEW_BACK_REF = 30 << 16 | 20 << 8 | 10  # the same colour as 0x00BBGGRR


def swatch_colour(s, dlg, control_id):
    c = s.children(dlg["hwnd"])[control_id]["rect"]
    return s.shot().pixel((c[0] + c[2]) // 2, (c[1] + c[3]) // 2)


def change_everything(s, dlg):
    """Background colour through the chooser, the unit, and both check boxes."""
    s.choose_colour(dlg, 1000, "背景 - Orvane", NEW_BACK)
    check(swatch_colour(s, dlg, 1004) == NEW_BACK, "the swatch does not show the chosen colour")
    check(s.set_unit(dlg, "150") == "150", "unit edit does not hold 150")
    kids = s.children(dlg["hwnd"])
    check(kids[1009]["checked"] == 0 and kids[1012]["checked"] == 1, "unexpected initial check boxes")
    s.key_over(dlg, "alt+f", "alt+s")
    kids = s.children(dlg["hwnd"])
    check(kids[1009]["checked"] == 1 and kids[1012]["checked"] == 0, "check boxes did not toggle")


def case_settings_cancel(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    dlg = s.open_settings()
    s.shot("settings")
    change_everything(s, dlg)
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    s.settle(0.5)
    check(not (s.main()["exstyle"] & WS_EX_TOPMOST), "Cancel made the ruler topmost")
    check(visible(s.scale()), "Cancel hid the scale")
    img = s.shot()
    check(img.fraction((124, 77, 149, 88), RULER_BACK) >= 0.9, "Cancel changed the ruler's colour")
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini()) == ini_dict(default_ini()), "Cancel changed the stored settings")


def case_settings_ok(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    dlg = s.open_settings()
    change_everything(s, dlg)
    s.key_over(dlg, "alt+o")
    s.wait_closed(SETTINGS_CAPTION)
    s.wait("the scale to hide", lambda: not visible(s.scale()))
    s.settle(0.5)
    check(s.main()["exstyle"] & WS_EX_TOPMOST, "OK did not make the ruler topmost")
    img = s.shot("settings_ok_after")
    f = img.fraction((124, 77, 149, 88), NEW_BACK)
    check(f >= 0.5, "the ruler is not drawn in the new background colour (%.2f)" % f)
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    expected = ini_dict(default_ini())
    expected["Mirelo"].update(Haikei=str(NEW_BACK_REF), Temae="1", ScaleShow="0")
    expected["Scale"]["Unit"] = "150"
    check(ini == expected, "stored settings %s, expected %s" % (ini, expected))


def case_unit_validation(s):
    """The unit typed as a user types it: short numbers and an empty field stay while the edit has
    the keyboard and become a unit from 50 to 200 when it is left; more than 200 is cut at once."""
    s.launch()
    dlg = s.open_settings()
    edit = s.children(dlg["hwnd"])[1010]
    unit = lambda: s.children(dlg["hwnd"])[1010]["text"]

    def retype(keys):
        s.click_control(edit)
        s.key("End", "shift+Home")
        if keys:
            s.type_text(keys)
        else:
            s.key("Delete")
        s.settle(0.3)

    table = [
        # typed, shown while typing, shown after Tab has left the edit
        ("150", "150", "150"),
        ("7", "7", "50"),
        ("", "", "100"),
        ("49", "49", "50"),
        ("201", "200", "200"),
        ("2000", "200", "200"),
    ]
    for typed, while_typing, after in table:
        with Step("typing %r" % typed):
            retype(typed)
            check(unit() == while_typing, "the edit shows %r while typing" % unit())
            s.key("Tab")
            s.settle(0.3)
            check(unit() == after, "the edit shows %r after leaving it" % unit())
    with Step("pasting 250"):
        check(s.set_unit(dlg, "250") == "200", "pasting 250 does not show 200")
    # The arrow keys step the unit, from the number the edit would take when left.
    for typed, keys, shown in (("199", ("Up", "Up"), "200"), ("51", ("Down", "Down"), "50"), ("7", ("Up",), "51")):
        with Step("%s after typing %r" % ("+".join(keys), typed)):
            retype(typed)
            s.key(*keys)
            s.settle(0.3)
            check(unit() == shown, "the edit shows %r" % unit())
    # Enter while a short number is still being typed applies the unit the edit then shows.
    retype("8")
    s.key("Return")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini())["Scale"]["Unit"] == "50", "stored unit is not 50")


SCALE_BUTTONS = (1020, 1021, 1022, 1023)
SCALE_SWATCHES = (1024, 1025, 1027)


def case_show_scale_check(s):
    s.launch()
    dlg = s.open_settings()
    kids = s.children(dlg["hwnd"])
    check(all(kids[b]["enabled"] for b in SCALE_BUTTONS), "scale buttons greyed with the scale shown")
    face = s.shot().pixel(dlg["client"][0] + 3, dlg["client"][1] + 3)  # the dialog's own face colour
    s.key_over(dlg, "alt+s")
    kids = s.children(dlg["hwnd"])
    check(kids[1012]["checked"] == 0, "show-scale box not unchecked")
    check(not any(kids[b]["enabled"] for b in SCALE_BUTTONS), "scale buttons not greyed")
    check(kids[1010]["enabled"] and kids[1011]["enabled"], "the unit edit was greyed")
    img = s.shot("settings_scale_unchecked")
    for sw in SCALE_SWATCHES:
        r = kids[sw]["rect"]
        check(img.pixel((r[0] + r[2]) // 2, (r[1] + r[3]) // 2) == face, "swatch %d not in the face colour" % sw)
    s.key_over(dlg, "alt+s")
    kids = s.children(dlg["hwnd"])
    check(all(kids[b]["enabled"] for b in SCALE_BUTTONS), "scale buttons not enabled again")
    r = kids[1024]["rect"]
    check(s.shot().pixel((r[0] + r[2]) // 2, (r[1] + r[3]) // 2) == SCALE_BACK, "scale background swatch not repainted")
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")


def case_chooser_captions(s):
    s.launch()
    dlg = s.open_settings()
    table = [(1000, "背景", 1004), (1001, "円", 1005), (1002, "円の縁", 1005), (1003, "目盛り", 1007),
             (1020, "背景", 1024), (1021, "数字", 1027), (1022, "円", 1025), (1023, "円の縁", 1025)]
    for button, name, swatch in table:
        with Step("button %d" % button):
            before = swatch_colour(s, dlg, swatch)
            # On two of them a colour is typed before the cancel: nothing changes either way.
            typed = NEW_BACK if button in (1000, 1023) else None
            chooser = s.choose_colour(dlg, button, name + " - Orvane", typed, confirm=False,
                                      shot="chooser" if button == 1000 else None)
            check(chooser["text"] == name + " - Orvane", "chooser caption %r" % chooser["text"])
            check(swatch_colour(s, dlg, swatch) == before, "cancelled chooser changed swatch %d" % swatch)
    s.key_over(dlg, "alt+o")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(ini == ini_dict(default_ini()), "cancelled choosers changed the stored colours: %s" % ini)


def case_custom_colours(s):
    s.launch()
    dlg = s.open_settings()
    s.click_control(s.children(dlg["hwnd"])[1000])
    chooser = s.wait_shown("背景 - Orvane")
    s.key_over(chooser, "alt+d")
    s.settle(0.3)
    kids = s.children(chooser["hwnd"])
    added = [(10, 20, 30), (200, 100, 50)]
    for rgb in added:
        for edit_id, value in zip((706, 707, 708), rgb):
            s.click_control(kids[edit_id])
            s.key("End", "shift+Home")
            s.type_text(str(value))
        s.click_control(kids[712])  # "Add to Custom Colors"
    s.shot("chooser_custom")
    s.key_over(chooser, "Escape")  # the custom colours stay even when the choice is cancelled
    s.wait_closed("背景 - Orvane")
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
    mirelo = ini_dict(s.read_ini())["Mirelo"]
    # The platform dialog picks the slots; the program must store whatever it left there.
    ramp = {"IroMake%X" % i: str(i * 1052688) for i in range(16)}
    got = {k: v for k, v in mirelo.items() if k.startswith("IroMake")}
    check(set(got) == set(ramp), "custom colour keys %s" % sorted(got))
    changed = {k: v for k, v in got.items() if v != ramp[k]}
    wanted = sorted(str(b << 16 | g << 8 | r) for r, g, b in added)
    check(sorted(changed.values()) == wanted,
          "stored custom colours %s: expected the ramp with %s added" % (got, wanted))
    check(got["IroMake0"] == wanted[0] or got["IroMake0"] == wanted[1], "first custom colour not in IroMake0")
    check(mirelo["Haikei"] == "6737151", "cancelled choice changed the background")


def case_exit_during_settings(s):
    s.launch()
    s.drag((164, 90), (180, 130))  # something to keep from before the dialog
    s.wait("the ruler to move", lambda: s.main()["rect"][3] >= 130)
    dlg = s.open_settings()
    change_everything(s, dlg)
    menu = s.tray_menu()
    check_menu(menu, ["~%d" % ID_SETTINGS] + TRAY_MENU[1:], "icon menu with the settings dialog open")
    s.choose_key("x")
    check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    expected = ini_dict(default_ini())
    expected["MireloPos"].update(X001="180", Y001="136")
    check(ini == expected, "stored settings %s, expected %s" % (ini, expected))

# ----------------------------------------------------------------------------------------------
# Saving: kills during a save, and settings files that cannot simply be replaced

SAVE_HANDLES = [(300, 500), (600, 500), (900, 500)]
GENERIC_READ_WRITE = 0xC0000000
FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE = 1, 2, 4


def saving_ini(filler_lines=0):
    """A non-default file in the order the program keeps once it has written it (the position
    sections last), with a section of another program's keys before it."""
    sections = dict(default_ini())
    ruler_pos = []
    for i, (x, y) in enumerate(SAVE_HANDLES):
        ruler_pos += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    scale = [(k, "150" if k == "Unit" else v) for k, v in sections["Scale"]]
    other = [("Key%07d" % i, "value of another program's key number %d" % i) for i in range(filler_lines)]
    return [("Other", other + [("foo", "bar")]), ("Mirelo", sections["Mirelo"]), ("Scale", scale),
            ("MireloPos", ruler_pos), ("ScalePos", sections["ScalePos"])]


def nudged(sections):
    """The file after one press of the right arrow key on the ruler's band: every handle of
    the curve ruler one pixel to the right."""
    return [(name, [(k, str(int(v) + 1) if name == "MireloPos" and k[0] == "X" else v) for k, v in items])
            for name, items in sections]


def nudge_and_escape(s, h0, h1):
    """Gives the ruler the keyboard with a click on its band halfway between its handles h0 and
    h1, away from both, and presses the right arrow key, then Esc."""
    mx, my = (h0[0] + h1[0]) // 2, (h0[1] + h1[1]) // 2
    points = [(mx, my + d) for d in (-10, 10, -5, 5)]
    inside = s.region(s.main()["hwnd"], points)["in"]
    check(any(inside), "no point of the band found beside (%d, %d)" % (mx, my))
    s.move(*points[inside.index(1)])
    s.xdo("click", "1")
    s.settle(0.2)
    s.key("Right")
    s.settle(0.1)
    s.key("Escape")


def first_handles(sections):
    ruler = handles_of(ini_dict(sections), "MireloPos")
    return ruler[0], ruler[1]


def files_beside(s):
    return sorted(os.listdir(s.dir))


def case_kills_during_save(s):
    rng = random.Random(20261220)
    write_ini(s.ini, saving_ini(filler_lines=20000))
    current = parse_ini(s.ini)
    kills = 30
    landed = new_files = done = 0
    save_time = None
    run = 0
    # After the seeded kills, kills at once until one leaves a temporary file for the run after
    # them to clear: a quick save can end before even an immediate kill arrives.
    while done < kills or not any(n.endswith(".tmp") for n in files_beside(s)):
        check(run <= kills + 15, "%d runs gave only %d kills and no temporary file" % (run, done))
        run += 1
        with Step("run %d" % (run - 1)):
            before = open(s.ini, "rb").read()
            s.launch()
            temp = os.path.join(s.dir, "orvane.ini.%x.tmp" % s.main()["pid"])
            nudge_and_escape(s, *first_handles(current))
            # The save begins when its temporary file appears; a kill at a random moment after
            # that lands during the save unless the save was quicker than the delay.
            deadline = time.time() + 20
            polls = 0
            missed = False
            while not os.path.exists(temp):
                check(time.time() < deadline, "no temporary file appeared")
                polls += 1
                # On a loaded machine a quick save can come and go between two polls.
                if polls % 64 == 0 and open(s.ini, "rb").read() != before and not os.path.exists(temp):
                    missed = True
                    break
                time.sleep(0.0005)
            seen = time.time()
            if missed:
                killed = False
            elif save_time is None:
                # The first run saves undisturbed and measures how long its save takes.
                while os.path.exists(temp):
                    time.sleep(0.0005)
                save_time = time.time() - seen
                killed = False
            else:
                # The last kill comes at once, so that the run after it has a file to clear.
                time.sleep(rng.uniform(0, 1.25 * save_time) if done < kills - 1 else 0)
                s.ask("kill")
                killed = True
                done += 1
            s.wait_exit()
            after = open(s.ini, "rb").read()
            if after == before:
                check(killed, "an undisturbed save did not change the file")
            else:
                got = parse_ini(s.ini)
                check(got == nudged(current), "the file is neither the old nor the new one")
                current = got
                new_files += killed
            landed += killed and os.path.exists(temp)
    left = [n for n in files_beside(s) if n.endswith(".tmp")]
    print("save of a %d-byte file: %.0f ms; %d kills, %d during the save (temporary file left), "
          "%d after it (new file), %d temporary files left" %
          (len(before), save_time * 1000, done, landed, new_files, len(left)))
    check(done >= kills, "only %d kills" % done)
    check(landed >= kills // 3, "only %d of %d kills landed during the save" % (landed, done))
    check(left, "no temporary file left for the next run to clear")
    # One normal run: its save removes what the killed ones left.
    with Step("the run after the kills"):
        s.launch()
        nudge_and_escape(s, *first_handles(current))
        check(s.wait_exit() == 0, "exit code not 0")
        check(parse_ini(s.ini) == nudged(current), "the last save did not store the nudge")
        check(files_beside(s) == ["orvane.exe", "orvane.ini"], "files left beside the settings: %s" % files_beside(s))


def case_special_files(s):
    table = [
        # name, how the file is made, what is expected of it after the run
        ("a directory named like the .ini", "directory", "kept"),
        ("a read-only file", "read-only", "kept"),
    ] + [("held open, sharing %s" % ("".join(c for c, bit in (("r", 1), ("w", 2), ("d", 4)) if share & bit) or "none"),
          share, "saved" if share & FILE_SHARE_READ and share & (FILE_SHARE_WRITE | FILE_SHARE_DELETE) else "kept")
         for share in range(8)] + [
        ("a 10 MB file", "big", "saved"),
    ]
    for name, kind, outcome in table:
        with Step(name):
            special_file(s, kind, outcome)


def special_file(s, kind, outcome):
    """One file that a save cannot simply replace: the program starts, ends without a hang and
    leaves the file either whole as it was or saved, and no temporary file beside it."""
    if os.path.isdir(s.ini):
        os.rmdir(s.ini)
    elif os.path.exists(s.ini):
        os.chmod(s.ini, 0o644)
        os.remove(s.ini)
    if kind == "directory":
        os.mkdir(s.ini)
    else:
        write_ini(s.ini, saving_ini(filler_lines=200000 if kind == "big" else 0))
        before = open(s.ini, "rb").read()
        expected = nudged(parse_ini(s.ini))
        if kind == "big":
            check(len(before) >= 10 * 1024 * 1024, "the big file has only %d bytes" % len(before))
    if kind == "read-only":
        os.chmod(s.ini, 0o444)
    held = isinstance(kind, int)
    if held:
        s.ask("hold %d %d Z:%s" % (GENERIC_READ_WRITE, kind, s.ini.replace("/", "\\")))
    started = time.time()
    s.launch()
    # A file that cannot be read gives the defaults; every other one is read.
    readable = kind != "directory" and not (held and not kind & FILE_SHARE_READ)
    handles = SAVE_HANDLES if readable else RULER_HANDLES
    check(s.region(s.main()["hwnd"], [handle_probe_point(handles[0])])["in"] == [1],
          "the ruler does not start at %s" % (handles[0],))
    start_time = time.time() - started
    nudge_and_escape(s, handles[0], handles[1])
    ended = time.time()
    check(s.wait_exit(timeout=60) == 0, "exit code not 0")
    exit_time = time.time() - ended
    if held:
        s.ask("release")
    if kind == "directory":
        check(os.path.isdir(s.ini), "the directory is gone")
        check(os.listdir(s.ini) == [], "something was written into the directory")
    elif outcome == "kept":
        check(open(s.ini, "rb").read() == before, "the file changed")
    else:
        check(parse_ini(s.ini) == expected, "the file does not hold the nudged ruler")
    check(files_beside(s) == ["orvane.exe", "orvane.ini"], "files left beside the settings: %s" % files_beside(s))
    if kind == "big":
        print("10 MB file: start %.1f s, exit with its save %.1f s" % (start_time, exit_time))


# ----------------------------------------------------------------------------------------------
# Two monitors side by side. Xvfb has a single RandR output, so these cases run on an X server
# with the dummy video driver, whose RandR outputs Wine's X11 driver reports as monitors.

XORG = "/usr/lib/xorg/Xorg"
XORG_DUMMY = "/usr/lib/xorg/modules/drivers/dummy_drv.so"
PRIMARY = (0, 0, SCREEN_W, SCREEN_H)
SECOND = (SCREEN_W, 0, SCREEN_W + 1024, 768)  # right of the primary, smaller
DUMMY_CONF = """Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 1024
    EndSubSection
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
"""


class TwoMonitors:
    """Moves a session onto an X server of its own with two monitors, the second right of the
    primary, for the rest of a case; the server ends with the block (or a minute after its last
    client, should the case be killed)."""

    def __init__(self, s):
        self.s = s
        self.proc = None

    def __enter__(self):
        s = self.s
        for path in (XORG, XORG_DUMMY):
            check(os.path.exists(path), "%s is missing (xserver-xorg-core, xserver-xorg-video-dummy)" % path)
        s.stop_probe()
        s.kill_wineserver()  # Wine's desktop process keeps drawing on the display it started on
        conf = os.path.join(s.dir, "xorg-dummy.conf")
        with open(conf, "w") as f:
            f.write(DUMMY_CONF)
        try:
            self.start_xorg(conf)
            self.xrandr("--addmode", "DUMMY1", "1024x768")
            self.xrandr("--output", "DUMMY0", "--mode", "%dx%d" % (SCREEN_W, SCREEN_H), "--pos", "0x0", "--primary",
                        "--output", "DUMMY1", "--mode", "1024x768", "--pos", "%dx0" % SCREEN_W)
            s.start_wine()
            self.wait_monitors([PRIMARY, SECOND])
        except BaseException:
            self.__exit__()
            raise
        return self

    def start_xorg(self, conf):
        s = self.s
        for num in range(300, 400):
            if os.path.exists("/tmp/.X%d-lock" % num) or os.path.exists("/tmp/.X11-unix/X%d" % num):
                continue
            self.proc = subprocess.Popen([XORG, ":%d" % num, "-config", conf, "-logfile", os.path.join(s.dir, "xorg.log"),
                                          "-nolisten", "tcp", "-noreset", "-terminate", "60"],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
            deadline = time.time() + 30
            while time.time() < deadline and self.proc.poll() is None:
                if subprocess.run(["xdpyinfo", "-display", ":%d" % num], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    s.display = ":%d" % num
                    s.env["DISPLAY"] = s.display
                    return
                time.sleep(0.2)
            self.stop_xorg()
            raise Failure("the dummy X server did not start (see %s)" % os.path.join(s.dir, "xorg.log"))
        raise Failure("no free X display for the dummy X server")

    def xrandr(self, *args):
        """Changes the outputs, then queries them in full. Without that query Wine, starting
        right after the change, reports only the first monitor; after it, both."""
        for command in (list(args), ["--query"]):
            r = subprocess.run(["xrandr"] + command, env=self.s.env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=30)
            check(r.returncode == 0, "xrandr %s: %s" % (" ".join(command), r.stdout.decode(errors="replace")))

    def wait_monitors(self, rects):
        """Waits until Wine reports exactly these monitors (whole rectangles, primary first)."""
        last = []

        def seen():
            monitors = sorted(self.s.ask("monitors")["monitors"], key=lambda m: (-m[2], m[0]))
            last[:] = [tuple(m[0]) for m in monitors]
            return last == [tuple(r) for r in rects]
        try:
            self.s.wait("Wine to report the monitors", seen, timeout=20, interval=0.5)
        except Failure:
            raise Failure("Wine reports the monitors %s, expected %s" % (last, rects)) from None

    def unplug_second(self):
        self.xrandr("--output", "DUMMY1", "--off")
        self.wait_monitors([PRIMARY])

    def stop_xorg(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def __exit__(self, *exc):
        try:
            self.s.stop_probe()
            self.s.kill_wineserver()
        finally:
            self.stop_xorg()
        return False


def positions(handles):
    items = []
    for i, (x, y) in enumerate(handles):
        items += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    return items


def point_in(s, hwnd):
    """A screen point inside a window's shape, anywhere on the desktop."""
    left, top, right, bottom = s.region(hwnd)["box"]
    candidates = [(left + (right - left) * i // 12, top + (bottom - top) * j // 6)
                  for j in range(1, 6) for i in range(1, 12)]
    for p, ok in zip(candidates, s.region(hwnd, candidates)["in"]):
        if ok:
            return p
    raise Failure("no point inside the shape of window %d" % hwnd)


def escape_anywhere(s):
    """Esc in the curve ruler wherever it lies; returns the stored settings."""
    x, y = point_in(s, s.main()["hwnd"])
    s.xdo("mousemove", x, y)
    s.xdo("click", "1")
    s.settle(0.2)
    s.key("Escape")
    check(s.wait_exit() == 0, "exit code not 0")
    return ini_dict(s.read_ini())


def within(rect, monitor):
    return monitor[0] <= rect[0] and rect[2] <= monitor[2] and monitor[1] <= rect[1] and rect[3] <= monitor[3]


def case_two_monitors(s):
    ruler = [(1500, 300), (1600, 350), (1700, 300)]
    locked = [(1380, 540), (1480, 540)]  # (1400, 500) to (1460, 580) locked horizontal
    write_ini(s.ini, [("MireloPos", positions(ruler)), ("ScalePos", positions([(1400, 500), (1460, 580)]))])
    with TwoMonitors(s) as monitors:
        with Step("the rulers on the second monitor"):
            s.launch()
            sc = s.wait("the reference scale", lambda: (lambda w: w if visible(w) else None)(s.scale()))
            check(within(s.main()["rect"], SECOND), "curve ruler moved off the second monitor: %s" % s.main()["rect"])
            check(within(sc["rect"], SECOND), "scale moved off the second monitor: %s" % sc["rect"])
            s.right_click(*point_in(s, sc["hwnd"]))
            s.choose_key("o")
            s.wait("the scale to lie horizontal",
                   lambda: s.region(sc["hwnd"])["box"][3] - s.region(sc["hwnd"])["box"][1] == 20)
            check_box(s.region(sc["hwnd"])["box"], (1366, 520, 1494, 540), 1, "scale locked on the second monitor")
            ini = escape_anywhere(s)
            check(handles_of(ini, "MireloPos") == ruler, "stored ruler %s" % handles_of(ini, "MireloPos"))
            check(handles_of(ini, "ScalePos") == locked, "stored scale %s" % handles_of(ini, "ScalePos"))
            check(ini["Scale"]["Seigen"] == "1", "lock not stored")
        with Step("after a restart"):
            s.launch()
            s.wait("the reference scale", lambda: visible(s.scale()))
            check(within(s.main()["rect"], SECOND), "curve ruler moved off the second monitor: %s" % s.main()["rect"])
            check_box(s.region(s.scale()["hwnd"])["box"], (1366, 520, 1494, 540), 1, "scale after the restart")
            img = s.shot("two_monitors")
            f = img.fraction((1555, 322, 1575, 332), RULER_BACK)
            check(f >= 0.5, "curve ruler not drawn on the second monitor (%.2f)" % f)
            ini = escape_anywhere(s)
            check(handles_of(ini, "MireloPos") == ruler, "stored ruler %s" % handles_of(ini, "MireloPos"))
            check(handles_of(ini, "ScalePos") == locked, "stored scale %s" % handles_of(ini, "ScalePos"))
        with Step("a ruler across the shared edge"):
            across = [(1150, 400), (1300, 430), (1450, 400)]
            write_ini(s.ini, [("MireloPos", positions(across)), ("Scale", [("Seigen", "1")]),
                              ("ScalePos", positions(locked))])
            s.launch()
            left, _, right, _ = s.main()["rect"]
            check(left < SCREEN_W < right, "curve ruler no longer across the edge: %s" % s.main()["rect"])
            ini = escape_anywhere(s)
            check(handles_of(ini, "MireloPos") == across, "stored ruler %s" % handles_of(ini, "MireloPos"))
        with Step("the second monitor unplugged"):
            monitors.unplug_second()
            write_ini(s.ini, [("MireloPos", positions(ruler)), ("Scale", [("Seigen", "1")]),
                              ("ScalePos", positions(locked))])
            s.launch()
            check(within(s.main()["rect"], PRIMARY), "curve ruler not on the primary: %s" % s.main()["rect"])
            ini = escape_anywhere(s)
            back = [(1064, 300), (1164, 350), (1264, 300)]  # whole, its right end 16 pixels in
            check(handles_of(ini, "MireloPos") == back, "stored ruler %s" % handles_of(ini, "MireloPos"))
            check(handles_of(ini, "ScalePos") == [(1164, 540), (1264, 540)],
                  "stored scale %s" % handles_of(ini, "ScalePos"))


def readout_tip(s):
    """The program's shown read-out tooltip, or None."""
    tips = [w for w in s.windows() if w["class"] == "tooltips_class32" and w["visible"]]
    return tips[0] if tips else None


def readout_text(s, text):
    return lambda: (lambda t: t if t and t["text"] == text else None)(readout_tip(s))


def case_readout(s):
    # A straight 800-pixel ruler and a 200-pixel scale for 100 units: the ruler measures 400.0.
    write_ini(s.ini, [("MireloPos", [("X000", "100"), ("Y000", "300"), ("X001", "900"), ("Y001", "300")]),
                      ("ScalePos", [("X000", "64"), ("Y000", "64"), ("X001", "264"), ("Y001", "64")])])
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    m = s.main()
    # The band lies on one side of the measuring edge y = 300: the pointer rests on the band's
    # row next to the edge, whose nearest sample is still the one at x = 500.
    rows = [300, 301, 299, 302, 298]
    inside = s.region(m["hwnd"], [(500, y) for y in rows])["in"]
    check(any(inside), "no row next to the edge is on the ruler: %s" % s.region(m["hwnd"])["box"])
    y = rows[inside.index(True)]
    s.move(1200, 900)
    s.wait("no read-out away from the rulers", lambda: readout_tip(s) is None, timeout=5)

    # The pointer rests halfway: after the hover time the tooltip reads 200.0 of 400.0.
    s.move(500, y)
    tip = s.wait("the hover read-out", readout_text(s, "200.0 / \u5168\u9577 400.0"), timeout=20)
    check(tip["rect"][0] > 500 and tip["rect"][1] > y, "tooltip not beside the pointer: %s" % tip["rect"])
    s.shot("readout_hover")
    # It follows the resting pointer, and it never took the keyboard.
    s.move(300, y)
    s.wait("the read-out to follow", readout_text(s, "100.0 / \u5168\u9577 400.0"), timeout=20)
    gui = s.ask("gui")
    check(gui["focus"] != tip["hwnd"] and gui["active"] != tip["hwnd"], "the tooltip took the focus")

    # Ctrl+C with the keyboard on the ruler copies the total without its unit.
    s.ask("clip nothing")
    s.xdo("click", "1")
    s.settle(0.3)
    s.key("ctrl+c")
    s.wait("the copied length", lambda: s.ask("paste")["text"] == "400.0", timeout=5)

    # A right click puts the tooltip away before the menu opens.
    s.wait("the read-out after the click", lambda: readout_tip(s), timeout=20)
    s.right_click(500, y)
    check(readout_tip(s) is None, "the tooltip stayed over the menu")
    # Nor does a rest of the pointer over the open menu bring it back.
    s.settle(1.0)
    check(readout_tip(s) is None, "a read-out came up over the open menu")
    s.close_menu()

    # Over the end handle, with the tooltip shown, a drag still takes the handle, and the
    # read-out follows it with the total: 200 pixels more are 100.0 more.
    s.move(900, y)
    s.wait("the read-out at the end", readout_text(s, "400.0 / \u5168\u9577 400.0"), timeout=20)
    s.press_and_move((900, y), (900, 500))
    tip = s.wait("the drag read-out", lambda: (lambda t: t if t and t["text"].startswith("\u5168\u9577 ") else None)(readout_tip(s)))
    dragged = tip["text"]
    s.release()
    # The drag's read-out goes with the button; resting there, the pointer may bring the hover's.
    s.wait("the drag's read-out to go", lambda: (lambda t: t is None or not t["text"].startswith("\u5168\u9577 "))(readout_tip(s)), timeout=5)

    # Over the reference scale: what calibrates the unit.
    s.move(164, 56)
    s.wait("the scale's read-out", readout_text(s, "100 = 200.0 px"), timeout=20)
    s.xdo("click", "1")
    s.settle(0.3)
    s.key("ctrl+c")
    s.wait("the copied scale length", lambda: s.ask("paste")["text"] == "200.0", timeout=5)
    # Dragging the scale's end handle recalibrates: its read-out follows with the curve's total.
    s.press_and_move((264, 58), (464, 58))
    tip = s.wait("the scale's drag read-out", lambda: (lambda t: t if t and " / \u5168\u9577 " in t["text"] else None)(readout_tip(s)))
    scale_dragged = tip["text"]
    s.release()
    s.wait("the scale's drag read-out to go", lambda: (lambda t: t is None or " / " not in t["text"])(readout_tip(s)), timeout=5)
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    # The straight ruler's length where the drag left its end handle, at 0.5 units per pixel.
    (x0, y0), (x1, y1) = handles_of(ini, "MireloPos")
    check(y1 > 450, "the drag did not move the end handle")
    expected = "\u5168\u9577 %.1f" % (math.hypot(x1 - x0, y1 - y0) / 2)
    check(dragged == expected, "read-out %s during the drag, %s expected" % (dragged, expected))
    (a0, b0), (a1, b1) = handles_of(ini, "ScalePos")
    pixels = math.hypot(a1 - a0, b1 - b0)
    check(pixels > 350, "the drag did not lengthen the scale")
    expected = "100 = %.1f px / \u5168\u9577 %.1f" % (pixels, math.hypot(x1 - x0, y1 - y0) * 100 / pixels)
    check(scale_dragged == expected, "read-out %s during the scale's drag, %s expected" % (scale_dragged, expected))


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True, help="orvane.exe to test")
    parser.add_argument("--probe", required=True, help="probe.exe (probehook.dll beside it)")
    parser.add_argument("--work", required=True, help="folder for the prefix and the case folders")
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--case", choices=sorted(CASES))
    what.add_argument("--setup", action="store_true",
                      help="make the prefix and start the display and server, before the first case")
    what.add_argument("--stop", action="store_true", help="end the display and server, after the last case")
    args = parser.parse_args()
    started = time.time()
    if args.stop:
        Session(args).stop_all()
        return 0
    name = args.case or "set-up"
    try:
        with Session(args) as s:
            if args.case:
                CASES[args.case](s)
    except Failure as e:
        # The lines of the case that led to the failure, innermost last.
        where = [str(f.lineno) for f in traceback.extract_tb(e.__traceback__)
                 if f.name.startswith("case_") or f.name in ("minimised_start", "hand_edited_file", "special_file")]
        print("FAIL %s: %s (line %s, %.1f s)" % (name, e, ",".join(where), time.time() - started))
        return 1
    print("PASS %s (%.1f s)" % (name, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
