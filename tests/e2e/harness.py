"""The end-to-end suite's harness: a session of orvane.exe under Wine on its shard's Xvfb
(or on an Xorg with two monitors), the Windows probe that reads its windows, regions, menus,
clipboard and notification icon, real X input through xdotool, screenshots, the .ini helpers
and the checks that the case files share.

Each case gets its own folder with a copy of the program and its own .ini. The cases are dealt
to two shards, which run side by side: each shard has a Wine prefix, made once before its first
case (--setup), and an Xvfb and wineserver of its own, which --stop ends after its last case;
within a shard the cases run one at a time. ORVANE_E2E_DISPLAY=N and ORVANE_E2E_XORG_DISPLAY=M,
when set, give shard K the display numbers N+K for its Xvfb and M+K for the two-monitor Xorg;
else each server takes the first free number."""

import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import time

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
ID_COPY, ID_INSERT_HANDLE, ID_FIT_LINE, ID_UNDO, ID_REDO = 32787, 32788, 32789, 32790, 32791
ID_ADD_TO_TOTAL, ID_CLEAR_TOTAL = 32801, 32802
MENU_TEXT = {
    ID_ABOUT: "バージョン情報(&A)...", ID_EXIT: "終了(&X)", ID_SETTINGS: "設定(&S)...",
    ID_ADD_HANDLE: "半円の追加(&E)", ID_DELETE_HANDLE: "半円の削除(&D)", ID_HORIZONTAL: "水平(&O)",
    ID_VERTICAL: "垂直(&V)", ID_FLIP: "反転(&R)", ID_REVERSE_MARKS: "目盛りを反転(&M)",
    ID_HIDE: "表示しない(&H)", ID_SHOW: "表示する(&N)", ID_INSERT_HANDLE: "半円の挿入(&I)",
    ID_FIT_LINE: "線に合わせる(&L)", ID_ADD_TO_TOTAL: "区間を加える(&T)\t+", ID_CLEAR_TOTAL: "合計をクリア(&C)",
}
SEP = "-"
MFT_SEPARATOR, MFS_GRAYED, MFS_CHECKED = 0x800, 0x3, 0x8

WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 513, 514, 515
WM_RBUTTONDOWN, WM_RBUTTONUP = 516, 517
WS_EX_TOPMOST = 0x8
SW_SHOWNORMAL = 1
TRAY_PLACE = (900, 600)  # where Wine's tray window is kept during a case
POINTER_REST = (700, 700)  # where the pointer is at the start of a case: no ruler, no tray

SETTINGS_CAPTION = "設定 - Orvane"
SCALE_TITLE = "Orvane - 基準"  # the reference-scale window's title, which it shows nowhere

# The English interface, for any user interface language but Japanese.
MENU_TEXT_EN = {
    ID_ABOUT: "A&bout Orvane...", ID_EXIT: "E&xit", ID_SETTINGS: "&Settings...",
    ID_ADD_HANDLE: "&Add Handle", ID_DELETE_HANDLE: "&Delete Handle", ID_HORIZONTAL: "Hori&zontal",
    ID_VERTICAL: "&Vertical", ID_FLIP: "&Flip", ID_REVERSE_MARKS: "&Reverse Numbering",
    ID_HIDE: "&Hide", ID_SHOW: "Sh&ow", ID_INSERT_HANDLE: "&Insert Handle", ID_FIT_LINE: "Fit to &Line",
    ID_ADD_TO_TOTAL: "Add to &Total\t+", ID_CLEAR_TOTAL: "&Clear Total",
}
SETTINGS_CAPTION_EN = "Settings - Orvane"
SCALE_TITLE_EN = "Orvane - reference scale"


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
    """The file a first start writes, section by section in the order that every later save
    keeps: the sections whose keys are set, then the position sections, written anew."""
    mirelo = [("IroMake%X" % i, str(i * 1052688)) for i in range(16)]
    mirelo += [("Temae", "0"), ("Reverse", "0"), ("Haikei", "6737151"), ("MaruIro", "8453888"),
               ("FuchiIro", "8454143"), ("MemoriIro", "8388608"), ("ScaleShow", "1"),
               ("Kakudai", "1"), ("KakudaiBai", "8")]
    ruler_pos = []
    for i, (x, y) in enumerate(RULER_HANDLES):
        ruler_pos += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    scale = [("Reverse", "0"), ("Unit", "100"), ("Haikei", "16763904"), ("MaruIro", "8453888"),
             ("FuchiIro", "8454143"), ("MemoriIro", "8388608"), ("Seigen", "0"),
             ("Length", "1"), ("LengthUnit", "units"), ("ReadUnit", "units")]
    scale_pos = []
    for i, (x, y) in enumerate(SCALE_HANDLES):
        scale_pos += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    total = [("Length", "0"), ("Pieces", "0"), ("Unit", "units")]
    return [("Mirelo", mirelo), ("Scale", scale), ("Total", total), ("MireloPos", ruler_pos),
            ("ScalePos", scale_pos)]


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
    """One case: its folder with the program and its .ini, its shard's Xvfb and wineserver
    (shared with the shard's cases before and after it, one case at a time) and its own probe.
    Without a case it only makes sure that the shard's prefix, display and server are there."""

    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.shard = getattr(args, "shard", 0)
        self.wine_root = os.path.join(self.work, "wine" if self.shard == 0 else "wine%d" % self.shard)
        self.dir = os.path.join(self.work, "cases", args.case) if args.case else self.wine_root
        self.wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "wine-run.sh")
        self.probe = None
        self.pending = b""
        self.main_hwnd = None
        self.scale_title = SCALE_TITLE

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
        WindowManager.end_leftover(self)
        self.start_wine()
        if self.leftovers():
            # An earlier case left a program or an icon behind: start from a fresh server.
            self.stop_probe()
            self.kill_wineserver()
            self.start_wine()
            check(not self.leftovers(), "windows or icons left over from an earlier case")
        # The pointer stays where the shard's case before left it, often over where the rulers
        # start, where it would bring up the read-out: each case starts with it out of the way.
        self.xdo("mousemove", *POINTER_REST)

    def setup_wine(self):
        """The prefix (made by the first call, which takes minutes on a loaded machine), the
        display and a running wineserver."""
        try:
            r = subprocess.run([self.wine_run, "--setup"], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=SETUP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("wine-run.sh --setup took over %d s" % SETUP_TIMEOUT) from None
        check(r.returncode == 0, "wine-run.sh --setup failed: %s" % r.stdout.decode(errors="replace"))

    def start_wine(self, managed=False):
        """The prefix's wineserver (kept for a while between cases) and a fresh probe; the
        windows of the programs it starts unmanaged, unless a WindowManager turned management on
        (managed)."""
        self.setup_wine()
        marker = os.path.join(self.env["WINEPREFIX"], ".e2e-unmanaged")
        if not managed and not os.path.exists(marker):
            # Without a window manager, Wine waits two seconds for one at every hide of a
            # managed window; unmanaged windows are placed just the same and hide at once.
            self.set_managed(False)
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

    def set_managed(self, managed):
        """Whether the Wine processes started from here on let a window manager manage their
        windows."""
        r = subprocess.run([self.wine_run, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                            "/d", "Y" if managed else "N", "/f"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=START_TIMEOUT)
        check(r.returncode == 0, "could not turn window management %s: %s"
              % ("on" if managed else "off", r.stdout.decode(errors="replace")))

    def use_locale(self, lang, scale_title=SCALE_TITLE_EN):
        """From here on the probe, and the program it starts, run in the locale lang (LANG and
        LC_ALL given to Wine) instead of the Japanese one; scale_title is the reference-scale
        window's title that the program then shows."""
        self.stop_probe()
        self.env["ORVANE_WINE_LANG"] = lang
        self.scale_title = scale_title
        self.start_wine()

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
        """The pid and display number of the shard's Xvfb while it lives, else None."""
        try:
            pid, num = open(os.path.join(self.wine_root, "e2e-xvfb")).read().split()
            cmdline = open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")
        except (OSError, ValueError):
            return None
        if os.path.basename(cmdline[0]) != b"Xvfb" or b"-displayfd" not in cmdline or b"-br" not in cmdline:
            return None
        return int(pid), int(num)

    def start_xvfb(self):
        """The shard's Xvfb: the one recorded in the work folder while it lives, else a new one
        with a black root on display ORVANE_E2E_DISPLAY when that is set, else on a number that
        the server itself finds free (so that two suites started at once, the win64 and the
        win32 build's, never take the same one). It ends a minute after its last client has
        gone. True when it is new."""
        record = self.xvfb_record()
        if record and subprocess.run(["xdpyinfo", "-display", ":%d" % record[1]], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL).returncode == 0:
            self.display = ":%d" % record[1]
            return False
        fixed = display_number("ORVANE_E2E_DISPLAY", self.shard)
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end)] + ([":%d" % fixed] if fixed is not None else []) +
                                ["-screen", "0",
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
            where = "display :%d (ORVANE_E2E_DISPLAY; is it in use?)" % fixed if fixed is not None else "a free display"
            raise Failure("Xvfb did not start on %s within %d s" % (where, START_TIMEOUT))
        self.display = ":%d" % int(number)
        with open(os.path.join(self.wine_root, "e2e-xvfb"), "w") as f:
            f.write("%d %d\n" % (proc.pid, int(number)))
        return True

    def stop_all(self):
        """Ends the shard's wineserver and Xvfb, after its last case."""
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
        """The reference-scale window: the captionless dialog owned by the main window, named
        by its title."""
        for w in self.windows():
            if w["class"] == "#32770" and w["owner"] == self.main_hwnd and w["text"] == self.scale_title \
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
        line = "launch %d Z:%s" % (show, self.exe.replace("/", "\\"))
        try:
            self.ask(line)
        except Failure as e:
            # Wine's loader now and then fails a new process before any of the program runs
            # (ERROR_INTERNAL_ERROR, on a loaded machine): that start is tried once more.
            if "CreateProcessW failed 1359" not in str(e):
                raise
            print("note: %s; starting the program once more" % e)
            self.ask(line)
        if wait_visible:
            self.wait("the main window to show", lambda: visible(self.main()), timeout=30)
            self.park_tray()
            # Clicks reach the window once the X server has it mapped.
            self.wait("the main window on the screen",
                      lambda: self.xdo_list("search", "--onlyvisible", "--name", "^Orvane$"), timeout=10)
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
        self.wait("the ruler to take the keyboard", lambda: self.ask("gui")["active"] == self.main_hwnd, timeout=5)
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

    def tray_tip(self, want=None, timeout=10):
        """The tip Wine's tray shows when the pointer rests on the icon. With want, the pointer
        rests on it again while the tip reads otherwise, as the icon's tip may change a moment
        after the windows do: the first tip that reads want, or the last one read once timeout
        seconds have passed."""
        deadline = time.time() + timeout
        while True:
            tip = self.read_tray_tip()
            if want is None or tip == want or time.time() > deadline:
                return tip

    def read_tray_tip(self):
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


class Picture:
    """The suite's picture window showing a BMP with its corner at the screen's, under every
    window of the program, for as long as the block lasts."""

    def __init__(self, s, bmp):
        self.s, self.bmp = s, bmp

    def __enter__(self):
        exe = os.path.join(os.path.dirname(os.path.abspath(self.s.args.probe)), "picture.exe")
        self.process = subprocess.Popen([self.s.wine_run, exe, "Z:" + self.bmp.replace("/", "\\"), "0", "0"],
                                        env=self.s.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, cwd=self.s.dir)
        self.s.wait("the picture", lambda: any(w["class"] == "OrvaneE2EPicture" and w["visible"]
                                               for w in self.s.all_windows()), timeout=60)
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
        return False


def shown_magnifier(s):
    """The program's magnifier window while it is shown, else None."""
    for w in s.windows():
        if w["class"] == "OrvaneMagnifier" and w["visible"]:
            return w
    return None


def display_number(variable, shard):
    """The X display number that a variable gives to a shard (the variable's number for the
    first, the next for the second), or None when the variable is not set."""
    value = os.environ.get(variable, "")
    if not value:
        return None
    check(value.isdigit(), "%s must be a display number, not %r" % (variable, value))
    return int(value) + shard


# ----------------------------------------------------------------------------------------------
# Marks on cases, read by run_e2e.py --list

def smoke(case):
    """Puts a case in the everyday smoke set (ctest label smoke, tools/test.sh --quick)."""
    case.smoke = True
    return case


def time_limit(seconds):
    """A case's own ctest time limit, for one that needs more than the usual."""
    def mark(case):
        case.time_limit = seconds
        return case
    return mark


# ----------------------------------------------------------------------------------------------
# Checks shared by the cases

def check_box(box, expected, tol, what):
    check(all(abs(a - b) <= tol for a, b in zip(box, expected)),
          "%s: box %s, expected %s (within %d)" % (what, box, expected, tol))


def copy_text(s, point, what="length"):
    """Ctrl+C on the ruler under point, after a click there gives it the keyboard: the text it
    puts on the clipboard."""
    s.move(*point)
    s.settle(0.1)
    s.xdo("click", "1")
    s.settle(0.3)
    text = copied_text(s, what, lambda: s.key("ctrl+c"))
    check(text is not None, "Ctrl+C copied no %s" % what)
    return text


NOT_COPIED = "nothing"


def copied_text(s, what="length", copy=None):
    """The text that Ctrl+C (or copy) puts on the clipboard, sent to whatever has the keyboard;
    None when nothing is copied within a few seconds."""
    s.ask("clip " + NOT_COPIED)
    if copy:
        copy()
    else:
        s.xdo("key", "ctrl+c")
    try:
        return s.wait("the copied %s" % what, lambda: (lambda t: t if t and t != NOT_COPIED else None)(
            s.ask("paste")["text"]), timeout=5)
    except Failure:
        return None


def take_keyboard(s, window):
    """Clicks a bare spot of the ruler's band, away from its handles, so that it has the
    keyboard, then rests the pointer away from both rulers."""
    left, top, right, bottom = s.region(window["hwnd"])["box"]
    candidates = [(x, y) for y in range(top + 2, bottom - 1, 3) for x in range(left + 25, right - 25, 7)]
    inside = s.region(window["hwnd"], candidates)["in"]
    spot = next((p for p, ok in zip(candidates, inside) if ok), None)
    check(spot, "no bare spot on the band of %s" % window["text"])
    s.move(*spot)
    s.settle(0.1)
    s.xdo("click", "1")
    s.wait("%s to take the keyboard" % window["text"], lambda: s.ask("gui")["active"] == window["hwnd"], timeout=5)
    s.move(*POINTER_REST)
    s.settle(0.2)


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


def items_of(menu, texts=MENU_TEXT):
    """A menu as (command or SEP, greyed, checked) per item, with its texts checked."""
    out = []
    for item in menu["menu"]["items"]:
        check(item is not None, "unreadable menu item")
        if item["type"] & MFT_SEPARATOR:
            out.append((SEP, False, False))
            continue
        check(item["text"] == texts.get(item["id"]),
              "item %d reads %r" % (item["id"], item["text"]))
        out.append((item["id"], bool(item["state"] & MFS_GRAYED), bool(item["state"] & MFS_CHECKED)))
    return out


def check_menu(menu, expected, what, texts=MENU_TEXT):
    """expected: commands and separators in order; a command prefixed by '~' must be greyed,
    by '+' checked; texts: the items' texts by command."""
    want = []
    for e in expected:
        if e == SEP:
            want.append((SEP, False, False))
        elif isinstance(e, str):
            want.append((int(e[1:]), e[0] == "~", e[0] == "+"))
        else:
            want.append((e, False, False))
    got = items_of(menu, texts)
    check(got == want, "%s: menu %s, expected %s" % (what, got, want))


def on_screen(p):
    return INSET <= p[0] <= SCREEN_W - INSET and INSET <= p[1] <= SCREEN_H - INSET


def shown_tip(s):
    """The program's shown tooltip (the read-out or the fit's text), or None. One that has only
    just come up counts, whether or not it has its size yet."""
    tips = [w for w in s.windows() if w["class"] == "tooltips_class32" and w["visible"]]
    return tips[0] if tips else None


def placed_tip(s, accept):
    """A waiter for s.wait: the program's tooltip once its text passes accept and it stands at
    its place. Wine shows a tracking tooltip for a moment with an empty rectangle before it
    sizes and places it; a loaded machine sees that moment."""
    def placed():
        tip = shown_tip(s)
        if tip and accept(tip["text"]) and tip["rect"][2] > tip["rect"][0] and tip["rect"][3] > tip["rect"][1]:
            return tip
        return None
    return placed


def visible(w):
    return bool(w and w["visible"])


# With no pieces in the running total, its clearing is greyed.
RULER_MENU_SHOWN = [ID_SETTINGS, SEP, ID_ADD_HANDLE, ID_INSERT_HANDLE, ID_DELETE_HANDLE, ID_FIT_LINE,
                    ID_FLIP, ID_REVERSE_MARKS, SEP, ID_ADD_TO_TOTAL, "~%d" % ID_CLEAR_TOTAL, SEP, ID_HIDE,
                    SEP, ID_ABOUT, ID_EXIT]
SCALE_MENU_SHOWN = [ID_SETTINGS, SEP, ID_HORIZONTAL, ID_VERTICAL, SEP, ID_ADD_HANDLE, ID_INSERT_HANDLE,
                    ID_DELETE_HANDLE, ID_FIT_LINE, ID_FLIP, SEP, ID_HIDE]


def grey(menu, *commands):
    return [("~%d" % e) if e in commands else e for e in menu]


TRAY_MENU = [ID_SETTINGS, SEP, ID_HIDE, SEP, ID_ABOUT, ID_EXIT]


def positions(handles):
    items = []
    for i, (x, y) in enumerate(handles):
        items += [("X%03x" % i, str(x)), ("Y%03x" % i, str(y))]
    return items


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
        """The dummy X server on display ORVANE_E2E_XORG_DISPLAY when that is set, else on the
        first number from 300 that is free, or the next when another server takes it first."""
        s = self.s
        fixed = display_number("ORVANE_E2E_XORG_DISPLAY", s.shard)
        log = os.path.join(s.dir, "xorg.log")
        for num in [fixed] if fixed is not None else range(300, 400):
            if fixed is None and (os.path.exists("/tmp/.X%d-lock" % num) or os.path.exists("/tmp/.X11-unix/X%d" % num)):
                continue
            self.proc = subprocess.Popen([XORG, ":%d" % num, "-config", conf, "-logfile", log,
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
            lost = self.proc.poll() is not None and os.path.exists("/tmp/.X%d-lock" % num)
            self.stop_xorg()
            if fixed is not None:
                raise Failure("the dummy X server did not start on display :%d (ORVANE_E2E_XORG_DISPLAY; "
                              "is it in use?) (see %s)" % (num, log))
            if not lost:
                raise Failure("the dummy X server did not start (see %s)" % log)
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


class WindowManager:
    """A window manager (openbox) on the session's display for the rest of a case, as on a
    Linux desktop, with the program's windows managed by it; when the block ends the program
    ends, the window manager too, and the windows started after it are unmanaged again. The
    window manager's pid is kept in the shard's folder, so that the next case ends one that a
    killed case left behind."""

    COMMAND = "openbox"

    def __init__(self, s):
        self.s = s
        self.proc = None

    @staticmethod
    def record(s):
        return os.path.join(s.wine_root, "e2e-wm")

    @staticmethod
    def end_leftover(s):
        """Ends the window manager that an earlier case of the shard started and left running."""
        try:
            pid = int(open(WindowManager.record(s)).read())
            name = open("/proc/%d/cmdline" % pid, "rb").read().split(b"\0")[0]
        except (OSError, ValueError):
            name = None
        if name and os.path.basename(name) == WindowManager.COMMAND.encode():
            os.kill(pid, signal.SIGTERM)
            for _ in range(50):
                if not os.path.exists("/proc/%d" % pid):
                    break
                time.sleep(0.1)
        if os.path.exists(WindowManager.record(s)):
            os.remove(WindowManager.record(s))

    def running(self):
        """A window manager's check window is named on the root and exists (one that a killed
        window manager named is gone)."""
        def xprop(*args):
            return subprocess.run(["xprop"] + list(args), env=self.s.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
        named = xprop("-root", "_NET_SUPPORTING_WM_CHECK").split()
        return "id" in named and "_NET_WM_NAME" in xprop("-id", named[-1], "_NET_WM_NAME") and \
            "not found" not in xprop("-id", named[-1], "_NET_WM_NAME")

    def __enter__(self):
        s = self.s
        check(shutil.which(self.COMMAND), "%s is missing (Debian's openbox)" % self.COMMAND)
        s.stop_probe()
        # Should the case be killed in the block, the next start turns management off again.
        marker = os.path.join(s.env["WINEPREFIX"], ".e2e-unmanaged")
        if os.path.exists(marker):
            os.remove(marker)
        try:
            s.set_managed(True)
            self.proc = subprocess.Popen([self.COMMAND, "--sm-disable"], env=s.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            with open(self.record(s), "w") as f:
                f.write("%d\n" % self.proc.pid)
            s.wait("the window manager", self.running, timeout=START_TIMEOUT)
            s.start_wine(managed=True)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        s = self.s
        try:
            s.stop_probe()
        finally:
            if self.proc and self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
            if os.path.exists(self.record(s)):
                os.remove(self.record(s))
            s.start_wine()  # unmanaged again, for what the case does after the block
        return False
