"""End-to-end cases of the program and its settings file: minimised starts, hand-edited
files, kills during a save and files that a save cannot simply replace."""

import ctypes
import os
import random
import re
import select
import signal
import struct
import subprocess
import time
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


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
    tip = s.tray_tip("Orvane [非表示]")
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


@smoke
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
            ("Total", sections["Total"]), ("MireloPos", ruler_pos), ("ScalePos", sections["ScalePos"])]


def nudged(sections):
    """The file after one press of the right arrow key on the ruler's band: every handle of
    the curve ruler one pixel to the right."""
    return [(name, [(k, str(int(v) + 1) if name == "MireloPos" and k[0] == "X" else v) for k, v in items])
            for name, items in sections]


def nudge_and_escape(s, h0, h1, wait=True):
    """Gives the ruler the keyboard with a click on its band halfway between its handles h0 and
    h1, away from both, and presses the right arrow key, then Esc. wait=False: Esc is sent
    without waiting for xdotool to end, and its process is returned."""
    mx, my = (h0[0] + h1[0]) // 2, (h0[1] + h1[1]) // 2
    points = [(mx, my + d) for d in (-10, 10, -5, 5)]
    inside = s.region(s.main()["hwnd"], points)["in"]
    check(any(inside), "no point of the band found beside (%d, %d)" % (mx, my))
    s.move(*points[inside.index(1)])
    s.xdo("click", "1")
    s.settle(0.2)
    s.key("Right")
    s.settle(0.1)
    if wait:
        s.key("Escape")
        return None
    s.focus_under_pointer()
    return subprocess.Popen(["xdotool", "key", "Escape"], env=s.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def first_handles(sections):
    ruler = handles_of(ini_dict(sections), "MireloPos")
    return ruler[0], ruler[1]


def files_beside(s):
    return sorted(os.listdir(s.dir))


# What a save leaves beside the file while it runs: its temporary copies, and the lock, the
# backup and the new content's copy of a save into a held file.
TEMP_NAME = re.compile(r"^orvane\.ini\.[0-9a-f]{8}-[0-9a-f]{1,8}-[0-9a-f]{8}\.tmp$")
IN_PLACE_FILES = ("orvane.ini.bak", "orvane.ini.new", "orvane.ini.lock")


def save_leftovers(s):
    return [n for n in files_beside(s) if TEMP_NAME.match(n) or n in IN_PLACE_FILES]


class FolderEvents:
    """What happens to the names of a folder, from the kernel's queue (inotify): a file that
    comes and goes between two looks of a busy test is still seen, and each step of a save is
    seen as it is made."""
    IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE, IN_DELETE = 0x2, 0x8, 0x80, 0x100, 0x200

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        check(self.fd >= 0, "inotify_init1 failed: errno %d" % ctypes.get_errno())
        mask = self.IN_MODIFY | self.IN_CLOSE_WRITE | self.IN_MOVED_TO | self.IN_CREATE | self.IN_DELETE
        watch = libc.inotify_add_watch(self.fd, os.fsencode(folder), mask)
        if watch < 0:
            os.close(self.fd)
            check(False, "cannot watch %s: errno %d" % (folder, ctypes.get_errno()))
        self.queued = []

    def wait(self, accept, timeout, spin=False):
        """The first event (mask, name) that accept(mask, name) takes, within timeout seconds,
        or None. spin: the queue is read over and over rather than slept on, so that the
        event is seen at once even where a woken process waits for a processor."""
        deadline = time.time() + timeout
        while True:
            while self.queued:
                event = self.queued.pop(0)
                if accept(*event):
                    return event
            left = deadline - time.time()
            if left <= 0:
                return None
            if spin:
                try:
                    data = os.read(self.fd, 65536)
                except BlockingIOError:
                    continue
            elif not select.select([self.fd], [], [], left)[0]:
                return None
            else:
                data = os.read(self.fd, 65536)
            pos = 0
            while pos < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, pos)
                name = os.fsdecode(data[pos + 16:pos + 16 + length].rstrip(b"\0"))
                pos += 16 + length
                self.queued.append((mask, name))

    def close(self):
        os.close(self.fd)


def age(path, seconds):
    """Sets a file's times back, as if it had been written that long ago."""
    then = time.time() - seconds
    os.utime(path, (then, then))


def unix_pid(s):
    """The process id on this machine of the program that the session started: the Wine
    process of its executable in the session's prefix."""
    names = {os.fsencode(s.exe), os.fsencode("Z:" + s.exe.replace("/", "\\"))}
    prefix = b"WINEPREFIX=" + os.fsencode(s.env["WINEPREFIX"])
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().split(b"\0")[0]
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if command in names and prefix in environment:
            return int(entry)
    return None


# The steps of a save as the folder shows them, each an event (mask, name test): a kill is aimed
# at the moment after one of them. None aims anywhere in the save.
def temp(n):
    return TEMP_NAME.match(n) is not None


ORDINARY_STEPS = [
    ("anywhere", None),
    ("the copy begun", (FolderEvents.IN_CREATE, temp)),
    ("the copy written", (FolderEvents.IN_CLOSE_WRITE, temp)),
]
IN_PLACE_STEPS = [
    ("anywhere", None),
    ("the lock taken", (FolderEvents.IN_CREATE, lambda n: n == "orvane.ini.lock")),
    ("the backup made", (FolderEvents.IN_MOVED_TO, lambda n: n == "orvane.ini.bak")),
    ("the new content's copy beside it", (FolderEvents.IN_MOVED_TO, lambda n: n == "orvane.ini.new")),
    ("the write into the file begun", (FolderEvents.IN_MODIFY, lambda n: n == "orvane.ini")),
    ("the backup removed", (FolderEvents.IN_DELETE, lambda n: n == "orvane.ini.bak")),
    ("the new content's copy removed", (FolderEvents.IN_DELETE, lambda n: n == "orvane.ini.new")),
]


def kills_during_save(s, held):
    """Kills (SIGKILL of the program's Wine process) at the moments after each step of a save of
    an 8 MB file (80,000 keys of another program before the program's sections, 80,000 among
    them), and at random moments of it, each followed by an ordinary start that must find the
    file whole: every key of the other program and both ruler sections, with the positions
    before the save or after it, and after it once the save has written its file whole. held:
    the file is held open by another program that shares reading and writing but not deleting,
    so every save is written in place."""
    rng = random.Random(20261220 + held)
    after_keys = [("Key%07d" % i, "value of another program's key number %d" % i) for i in range(80000)]
    # Another program's section among the program's, before the position sections, which every
    # save moves to the file's end.
    sections = saving_ini(filler_lines=80000)
    write_ini(s.ini, sections[:3] + [("After", after_keys)] + sections[3:])
    if held:
        s.ask("hold %d %d Z:%s" % (GENERIC_READ_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, s.ini.replace("/", "\\")))
    inode = os.stat(s.ini).st_ino
    current = parse_ini(s.ini)
    steps = IN_PLACE_STEPS if held else ORDINARY_STEPS
    # Kills go on until 60 have landed inside a save, each aim taken at least ten times; a kill
    # aimed after a late step often comes after the save's end, as the kill takes a moment.
    wanted, most = 60, 260
    landed = {name: [0, 0] for name, _ in steps}  # kills aimed there: during the save, after it
    tried = {"during": 0, "after": 0, "torn": 0}
    done = 0
    save_time = None
    run = 0
    while (tried["during"] < wanted or done < 10 * len(steps)) and done < most:
        check(run <= done + 30, "%d runs gave only %d kills: the saves ended before they were timed" % (run, done))
        run += 1
        with Step("run %d" % (run - 1)):
            s.launch()
            # The start has put back what an interrupted save left: the file is whole again,
            # and a save that wrote its file whole is not undone.
            got = parse_ini(s.ini)
            check(got in (current, nudged(current)), "after a kill and a start the file is neither the old "
                  "nor the new one (%d sections)" % len(got))
            check(got == current, "a save that had written its file whole was undone by the start")
            check(not [n for n in save_leftovers(s) if n in IN_PLACE_FILES],
                  "the start left %s" % save_leftovers(s))
            before = open(s.ini, "rb").read()
            pid = unix_pid(s)
            check(pid, "the program's process is not found")
            # What earlier kills left beside the file stays there until it is old: only what
            # this run's save writes tells of it.
            stale = set(save_leftovers(s))

            def fresh():
                return [n for n in save_leftovers(s) if n not in stale]
            aim_name, aim = steps[done % len(steps)] if save_time is not None else ("", None)
            events = FolderEvents(s.dir)
            escape = None
            try:
                escape = nudge_and_escape(s, *first_handles(current), wait=False)
                # The save has begun when something of it appears beside the file.
                began = events.wait(lambda mask, n: mask & (FolderEvents.IN_CREATE | FolderEvents.IN_MOVED_TO)
                                    and (temp(n) or n in IN_PLACE_FILES), 20, spin=True)
                check(began, "no save began")
                seen = time.time()
                if save_time is None and not fresh():
                    # The save to be timed ended before it was looked at: the next one is timed.
                    s.wait_exit()
                    current = parse_ini(s.ini)
                    continue
                if save_time is None:
                    # The first seen save runs undisturbed and gives the time it takes.
                    while fresh():
                        check(time.time() < seen + 60, "an undisturbed save left %s" % fresh())
                        time.sleep(0.0005)
                    save_time = time.time() - seen
                    s.wait_exit()
                    check(parse_ini(s.ini) == nudged(current), "an undisturbed save did not store the nudge")
                    current = nudged(current)
                    continue
                if aim is None:
                    time.sleep(rng.uniform(0, 1.1 * save_time))
                else:
                    mask, test = aim
                    if not (began[0] & mask and test(began[1])) and \
                            not events.wait(lambda m, n: m & mask and test(n), 30, spin=True):
                        print("run %d: the step %r was not seen" % (run - 1, aim_name))
                    if aim_name == "the write into the file begun":
                        time.sleep(rng.uniform(0, 0.3 * save_time))
                os.kill(pid, signal.SIGKILL)
            finally:
                events.close()
                if escape:
                    escape.wait(20)
            done += 1
            s.wait_exit()
            after = open(s.ini, "rb").read()
            new = parse_ini(s.ini) == nudged(current)
            torn = after != before and not new
            during = bool(fresh()) or torn
            tried["during" if during else "after"] += 1
            tried["torn"] += torn
            landed[aim_name][0 if during else 1] += 1
            # A save that has written its file whole stays, whatever it left beside it.
            if new and not torn:
                current = nudged(current)
    if held:
        check(os.stat(s.ini).st_ino == inode, "the held file was replaced, not written in place")
    print("%s path, %d-byte file: save %.1f ms; %d runs, %d kills: %d during the save (%d with the "
          "file itself half written), %d after it; 0 files lost, 0 saves undone" %
          ("in-place" if held else "ordinary", len(before), save_time * 1000, run, done, tried["during"],
           tried["torn"], tried["after"]))
    for name, (during, after) in landed.items():
        print("  aimed after %s: %d during the save, %d after it" % (name, during, after))
    check(tried["during"] >= wanted, "only %d of %d kills landed during the save" % (tried["during"], done))
    # One ordinary run: what the killed saves left is put back or, once old enough that no
    # running save can own it, removed.
    with Step("the run after the kills"):
        for name in save_leftovers(s):
            age(os.path.join(s.dir, name), 2 * 3600)
        s.launch()
        got = parse_ini(s.ini)
        check(got == current, "the file is not the last one written whole")
        nudge_and_escape(s, *first_handles(got))
        check(s.wait_exit() == 0, "exit code not 0")
        check(parse_ini(s.ini) == nudged(got), "the last save did not store the nudge")
        check(files_beside(s) == ["orvane.exe", "orvane.ini"], "files left beside the settings: %s" % files_beside(s))
    if held:
        s.ask("release")


@time_limit(1500)  # up to 260 starts of an 8 MB file with a save each: more on a loaded machine
def case_kills_during_save(s):
    kills_during_save(s, held=False)


@time_limit(1500)
def case_kills_during_save_in_place(s):
    kills_during_save(s, held=True)


def case_special_files(s):
    # Held open, the file takes the new content in place, which needs reading and writing
    # shared; under Wine an open file is never renamed over.
    table = [
        # name, how the file is made, what is expected of it after the run
        ("a directory named like the .ini", "directory", "kept"),
        ("a read-only file", "read-only", "kept"),
    ] + [("held open, sharing %s" % ("".join(c for c, bit in (("r", 1), ("w", 2), ("d", 4)) if share & bit) or "none"),
          share, "saved" if share & FILE_SHARE_READ and share & FILE_SHARE_WRITE else "kept")
         for share in range(8)] + [
        ("a 10 MB file", "big", "saved"),
    ]
    for name, kind, outcome in table:
        with Step(name):
            special_file(s, kind, outcome)


def special_file(s, kind, outcome):
    """One file that a save cannot simply replace: the program starts, ends without a hang and
    leaves the file either whole as it was or saved, and no temporary file beside it. A save
    that could not be made is told in a message box that names the file and the reason; it is
    answered, and the program ends."""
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
    if outcome == "kept":
        box = s.wait_shown("Orvane")
        text = [c["text"] for c in s.children(box["hwnd"]).values() if c["class"] == "Static"]
        where = "Z:" + s.ini.replace("/", "\\")
        reason = {"directory": "同じ名前のフォルダー", "read-only": "読み取り専用"}.get(kind, "ほかのプログラム")
        check(any(where in t and reason in t and "元の内容がそのまま残っています" in t for t in text),
              "the message box does not name %s and why: %s" % (where, text))
        s.key_over(box, "Return")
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
