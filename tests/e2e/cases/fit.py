"""End-to-end cases of the fit to the line: a map picture of the suite's own under the rulers,
the scale fitted to its scale bar, the curve ruler's ends laid on a road with real drags and
fitted through the menu, the total read with Ctrl+C against the road's known length, undo; and a
fit with no line under the ruler."""

import math
import subprocess
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)

PAPER = "#f2eee3"
ROAD = "#505050"
RIVER = "#5a8ccd"
BAR = (420, 148, 620, 152)  # the scale bar: x from 420 to 620 (200 pixels), 4 pixels thick


def road_points():
    """The road's centre line, a point every pixel or so, in screen coordinates."""
    points = []
    for k in range(901):
        t = k / 900
        points.append((160 + 840 * t, 520 - 220 * math.sin(math.pi * t) + 70 * math.sin(3 * math.pi * t)))
    return points


def polyline_length(points):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:]))


def make_map(folder):
    """A map of the screen's size: paper, a river that the road crosses, the road 3 pixels wide,
    anti-aliased, and a black scale bar; returns the BMP's path."""
    road = " ".join("%.2f,%.2f" % p for p in road_points())
    river = " ".join("%d,%.2f" % (x, 300 + 0.9 * x) for x in range(500, 760, 4))
    path = os.path.join(folder, "map.bmp")
    r = subprocess.run(["convert", "-size", "%dx%d" % (SCREEN_W, SCREEN_H), "xc:" + PAPER,
                        "-fill", "none", "-stroke", RIVER, "-strokewidth", "2", "-draw", "polyline " + river,
                        "-stroke", ROAD, "-strokewidth", "3", "-draw", "polyline " + road,
                        "-stroke", "none", "-fill", "black",
                        "-draw", "rectangle %d,%d %d,%d" % (BAR[0], BAR[1], BAR[2] - 1, BAR[3] - 1),
                        "BMP3:" + path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(r.returncode == 0, "the map was not drawn: %s" % r.stdout.decode(errors="replace"))
    return path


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


def lay(s, centre, target):
    """Drags the handle at centre so that its centre ends on target."""
    grab = handle_probe_point(centre)
    s.drag(grab, (target[0] + grab[0] - centre[0], target[1] + grab[1] - centre[1]))


def copied(s, point):
    """Ctrl+C on the ruler under point, after a click there gives it the keyboard."""
    s.ask("clip nothing")
    s.move(*point)
    s.settle(0.1)
    s.xdo("click", "1")
    s.settle(0.3)
    s.key("ctrl+c")
    text = s.wait("the copied length", lambda: (lambda t: t if t else None)(s.ask("paste")["text"]), timeout=5)
    return float(text)


def case_fit_road(s):
    bmp = make_map(s.dir)
    road = road_points()
    exact = polyline_length(road)
    with Picture(s, bmp):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))

        # Calibrate: the scale's ends laid within a few pixels of the bar's, then fitted.
        lay(s, SCALE_HANDLES[1], (BAR[2] - 4, 151))
        lay(s, SCALE_HANDLES[0], (BAR[0] + 3, 149))
        menu = s.right_click(520, 143)
        check_menu(menu, grey(SCALE_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE), "scale menu on the band")
        s.choose_key("l")
        scale_px = copied(s, (520, 143))
        check(abs(scale_px - (BAR[2] - BAR[0])) <= 0.5, "scale fitted to %.1f pixels, the bar is %d"
              % (scale_px, BAR[2] - BAR[0]))

        # Lay the ends: the middle handle deleted with the Delete key, the two left dragged
        # to within three pixels of the road's ends.
        s.move(*handle_probe_point(RULER_HANDLES[1]))
        s.xdo("click", "1")  # the keyboard to the curve ruler
        s.settle(0.2)
        s.key("Delete")
        s.wait("two handles", lambda: s.main()["rect"][2] <= 290)
        start = (round(road[0][0]) + 2, round(road[0][1]) - 1)
        end = (round(road[-1][0]) - 1, round(road[-1][1]) + 2)
        lay(s, RULER_HANDLES[0], start)
        lay(s, RULER_HANDLES[2], end)
        laid = s.region(s.main()["hwnd"])["box"]

        # Fit through the band's menu.
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2 - 6)
        menu = s.right_click(*middle)
        check_menu(menu, grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE), "ruler menu on the band")
        s.choose_key("l")
        fitted = s.wait("the fitted ruler", lambda: (lambda b: b if b != laid else None)(
            s.region(s.main()["hwnd"])["box"]), timeout=10)
        check(fitted[1] < laid[1] - 100, "the ruler does not follow the road's bend: %s" % fitted)
        s.move(1200, 1000)
        s.settle(0.5)
        s.shot("fitted")

        # The total in the scale's unit against the road's length between its ends.
        total = copied(s, s.inside_main())
        expected = exact * 100 / scale_px
        allowed = max(0.001 * expected, 100 / scale_px)
        check(abs(total - expected) <= allowed, "fitted total %.1f, the road measures %.1f (within %.1f)"
              % (total, expected, allowed))

        # Undo brings the two laid handles back as they were.
        s.key("ctrl+z")
        s.wait("the laid ruler again", lambda: s.region(s.main()["hwnd"])["box"] == laid, timeout=10)
        check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "MireloPos") == [start, end], "stored handles %s, laid %s"
          % (handles_of(ini, "MireloPos"), [start, end]))


def case_fit_no_line(s):
    # Nothing but the empty screen under the ruler: nothing changes and the tooltip says so.
    s.launch()
    box = s.region(s.main()["hwnd"])["box"]
    s.right_click(139, 80)
    s.choose_key("l")
    tip = s.wait("the fit's text", lambda: [w for w in s.windows() if w["class"] == "tooltips_class32"
                                            and w["visible"] and w["text"] == "線が見つかりません"], timeout=5)
    r = tip[0]["rect"]
    check(abs(r[0] - 139) < 200 and abs(r[1] - 80) < 200, "the text is not near the ruler: %s" % r)
    check(s.region(s.main()["hwnd"])["box"] == box, "the ruler changed")
    # It goes by itself after a few seconds, or gives way to the read-out.
    s.wait("the text to go", lambda: not any(w["class"] == "tooltips_class32" and w["visible"]
                                             and w["text"] == "線が見つかりません" for w in s.windows()),
           timeout=10)
    check(s.escape_main() == 0, "exit code not 0")
    check(handles_of(ini_dict(s.read_ini()), "MireloPos") == RULER_HANDLES, "handles changed")
