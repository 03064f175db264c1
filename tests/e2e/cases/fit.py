"""End-to-end cases of the fit to the line: a map picture of the suite's own under the rulers,
the scale fitted to its scale bar, the curve ruler's ends laid on a road with real drags and
fitted through the menu, the total read with Ctrl+C against the road's known length, undo; a
web map's road of fill and casings with a shallow crossing and a haloed label fitted from two
handles; a fit with no line under the ruler, and one whose road ends before the last handle,
with the mark of where it was lost."""

import math
import struct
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


def length_along(points, p):
    """The length along the polyline from its start to the point nearest to p."""
    best, walked, at = None, 0.0, 0.0
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        span = dx * dx + dy * dy
        u = max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / span)) if span else 0.0
        d = math.hypot(p[0] - ax - u * dx, p[1] - ay - u * dy)
        if best is None or d < best:
            best, at = d, walked + u * math.sqrt(span)
        walked += math.sqrt(span)
    return at


def hex_rgb(colour):
    return tuple(int(colour[k:k + 2], 16) for k in (1, 3, 5))


def stroke(pixels, points, width, colour):
    """Draws the polyline with the given width, anti-aliased by the distance of each pixel's
    centre to the centre line, over what pixels (a dict of (x, y): rgb) already holds."""
    nearest = {}
    reach = width / 2 + 1
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        span = dx * dx + dy * dy
        for y in range(int(min(ay, by) - reach), int(max(ay, by) + reach) + 2):
            for x in range(int(min(ax, bx) - reach), int(max(ax, bx) + reach) + 2):
                u = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / span)) if span else 0.0
                d = math.hypot(x - ax - u * dx, y - ay - u * dy)
                if d < nearest.get((x, y), reach):
                    nearest[(x, y)] = d
    ink = hex_rgb(colour)
    for p, d in nearest.items():
        cover = max(0.0, min(1.0, width / 2 + 0.5 - d))
        if cover > 0:
            under = pixels.get(p, hex_rgb(PAPER))
            pixels[p] = tuple(round(u + (i - u) * cover) for u, i in zip(under, ink))


def make_map(folder):
    """A map of the screen's size: paper, a river that the road crosses, the road 3 pixels wide,
    anti-aliased, and a black scale bar; returns the BMP's path."""
    pixels = {}
    stroke(pixels, [(x, 1100 - 1.2 * x) for x in range(420, 761, 4)], 2, RIVER)
    stroke(pixels, road_points(), 3, ROAD)
    fill(pixels, BAR)
    return write_bmp(os.path.join(folder, "map.bmp"), pixels)


def fill(pixels, box, colour=(0, 0, 0)):
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            pixels[(x, y)] = colour


def lay(s, centre, target):
    """Drags the handle at centre so that its centre ends on target."""
    grab = handle_probe_point(centre)
    s.drag(grab, (target[0] + grab[0] - centre[0], target[1] + grab[1] - centre[1]))


def copied(s, point):
    """The length that Ctrl+C copies from the ruler under point."""
    return float(copy_text(s, point))


def case_fit_road(s):
    bmp = make_map(s.dir)
    road = road_points()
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
        # The end first: the grab beside each centre lies on the band while it heads right.
        lay(s, RULER_HANDLES[2], end)
        lay(s, RULER_HANDLES[0], start)
        laid = s.region(s.main()["hwnd"])["box"]

        # Fit through the band's menu.
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2 - 6)
        menu = s.right_click(*middle)
        check_menu(menu, grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE), "ruler menu on the band")
        # While the screen is taken and the line traced, the program goes on answering: the
        # longest wait for an answer to a message sent to it, as a figure.
        check(s.ask("answers %d" % s.main()["hwnd"]).get("ok"), "cannot time the program's answers")
        s.key("l")
        s.wait("the menu to close", lambda: s.menu() is None)
        fitted = s.wait("the fitted ruler", lambda: (lambda b: b if b != laid else None)(
            s.region(s.main()["hwnd"])["box"]), timeout=10)
        answers = s.ask("answered")
        check(answers.get("ok") and answers["failed"] == 0, "the program did not answer during the fit: %s"
              % answers)
        print("during the fit the program answered %d messages, the longest after %.1f ms"
              % (answers["count"], answers["longest"]))
        check(fitted[1] < laid[1] - 100, "the ruler does not follow the road's bend: %s" % fitted)
        # The picture of the guide: the fitted ruler, its read-out resting near the end.
        near_end = [(end[0] - k, end[1] - d) for k in (30, 40, 50) for d in range(2, 16)]
        inside = s.region(s.main()["hwnd"], near_end)["in"]
        check(any(inside), "the fitted band does not end at the last handle")
        s.move(*near_end[inside.index(1)])
        s.wait("the read-out", placed_tip(s, lambda t: "\u5168\u9577" in t), timeout=20)
        s.shot("fitted")

        # The total in the scale's unit against the road's length between the ends laid.
        near_start = [(start[0] + k, start[1] - d) for k in (20, 30, 40) for d in range(2, 16)]
        inside = s.region(s.main()["hwnd"], near_start)["in"]
        check(any(inside), "the fitted band does not start at the first handle")
        total = copied(s, near_start[inside.index(1)])
        exact = length_along(road, end) - length_along(road, start)
        expected = exact * 100 / scale_px
        allowed = max(0.001 * expected, 100 / scale_px)
        check(abs(total - expected) <= allowed, "fitted total %.1f, the road measures %.1f (within %.1f)"
              % (total, expected, allowed))
        print("scale %.1f px on a bar of %d; fitted total %.1f, the road %.2f" % (scale_px, BAR[2] - BAR[0], total,
                                                                                 expected))

        # Undo brings the two laid handles back as they were.
        s.key("ctrl+z")
        s.wait("the laid ruler again", lambda: s.region(s.main()["hwnd"])["box"] == laid, timeout=10)
        s.key("Escape")
        check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "MireloPos") == [start, end], "stored handles %s, laid %s"
          % (handles_of(ini, "MireloPos"), [start, end]))


def case_fit_no_line(s):
    # Nothing but the empty screen under the ruler: nothing changes and the tooltip says so.
    s.launch()
    box = s.region(s.main()["hwnd"])["box"]
    s.right_click(139, 80)
    s.choose_key("l")
    tip = s.wait("the fit's text", placed_tip(s, lambda t: t == "線が見つかりません"), timeout=5)
    r = tip["rect"]
    check(abs(r[0] - 139) < 200 and abs(r[1] - 80) < 200, "the text is not near the ruler: %s" % r)
    check(s.region(s.main()["hwnd"])["box"] == box, "the ruler changed")
    # It goes by itself after a few seconds, or gives way to the read-out.
    s.wait("the text to go", lambda: not any(w["class"] == "tooltips_class32" and w["visible"]
                                             and w["text"] == "線が見つかりません" for w in s.windows()),
           timeout=10)
    check(s.escape_main() == 0, "exit code not 0")
    check(handles_of(ini_dict(s.read_ini()), "MireloPos") == RULER_HANDLES, "handles changed")


CASING = "#aaa59b"
FILL = "#ffffff"
LABEL_INK = "#32323c"


def cased_road_points():
    """A road drawn as a fill between casings, its centre line a point every pixel or so."""
    points = []
    for k in range(801):
        t = k / 800
        points.append((200 + 800 * t, 560 - 150 * math.sin(math.pi * t)))
    return points


def halo_label(pixels, left, top, letters):
    """A label of letter strokes 11 pixels high in LABEL_INK, each with a white halo two pixels
    wide around it, as maps letter names on their roads."""
    strokes = []
    for k in range(letters):
        x = left + 9 * k
        strokes += [(x, top, 2, 11), (x, top, 7, 2), (x, top + 5, 6, 2)]
        if k % 2:
            strokes.append((x + 5, top, 2, 11))
    for colour, grow in ((hex_rgb(FILL), 2), (hex_rgb(LABEL_INK), 0)):
        for x0, y0, w, h in strokes:
            for y in range(y0 - grow, y0 + h + grow):
                for x in range(x0 - grow, x0 + w + grow):
                    pixels[(x, y)] = colour


def make_cased_map(folder):
    """A web map's road: a white fill 7 pixels wide between grey casings, 10 in all, crossed at
    10 degrees by a road of the same style (the casings drawn first, then the fills, as maps
    draw them), with a label of 80 pixels and its halo on the road at its top; returns the
    BMP's path and the centre line."""
    road = cased_road_points()
    # The crossing: a straight road at 10 degrees to the road at a quarter of its way.
    cx, cy = road[200]
    tx, ty = road[204][0] - road[196][0], road[204][1] - road[196][1]
    a = math.atan2(ty, tx) + math.radians(10)
    crossing = [(cx + d * math.cos(a), cy + d * math.sin(a)) for d in range(-260, 261, 4)]
    pixels = {}
    for line in (road, crossing):
        stroke(pixels, line, 10, CASING)
    for line in (road, crossing):
        stroke(pixels, line, 7, FILL)
    top = road[400]
    halo_label(pixels, round(top[0]) - 40, round(top[1]) - 5, 9)
    return write_bmp(os.path.join(folder, "cased.bmp"), pixels), road


# Scale bars of two common styles, each with its length as a map reader takes it.
BLOCKS = (420, 146, 620, 151)  # four blocks, filled and empty by turns, in a 1-pixel frame: 200
TICKED_Y = 300                 # a 1-pixel line with ticks up at x = 420, 520, 620, 720: 300
TICKS = (420, 520, 620, 720)


def write_bmp(path, pixels):
    """A 24-bit BMP of the screen's size: paper, and pixels (a dict of (x, y): rgb) over it."""
    paper = bytes(reversed(hex_rgb(PAPER)))
    row = SCREEN_W * 3
    data = bytearray(paper * (SCREEN_W * SCREEN_H))
    for (x, y), (r, g, b) in pixels.items():
        if 0 <= x < SCREEN_W and 0 <= y < SCREEN_H:
            at = (SCREEN_H - 1 - y) * row + 3 * x  # bottom-up rows, blue first
            data[at:at + 3] = bytes((b, g, r))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SCREEN_W, SCREEN_H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)
    return path


def label(pixels, text, centre_x, top):
    """Blocky digits and letters 5 by 7 pixels, centred on centre_x."""
    glyphs = {"0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
              "2": ".###.#...#....#..##..#....#....#####", "3": "####.....#..##.....#....##...#.###.",
              "k": "#....#....#..#.#.#..##...#.#..#..#.", "m": "..........##.#.#.#.##.#.##.#.##...#"}
    left = centre_x - (6 * len(text) - 1) // 2
    for k, c in enumerate(text):
        for i, cell in enumerate(glyphs.get(c, "")):
            if cell == "#":
                pixels[(left + 6 * k + i % 5, top + i // 5)] = (0, 0, 0)


def make_scale_bars(folder):
    """The checkered bar with its labels below, and the subdivided line with its labels above."""
    pixels = {}
    x0, y0, x1, y1 = BLOCKS
    for y in range(y0, y1):
        for x in range(x0, x1):
            block = (x - x0) // 50
            inside = x0 < x < x1 - 1 and y0 < y < y1 - 1
            if block % 2 == 0 or not inside:
                pixels[(x, y)] = (0, 0, 0)
    for k, text in enumerate(("0", "1", "2", "3 km")):
        label(pixels, text, x0 + 50 * k if k < 3 else x1 + 4, y1 + 4)
    for x in range(TICKS[0], TICKS[-1] + 1):
        pixels[(x, TICKED_Y)] = (0, 0, 0)
    for k, x in enumerate(TICKS):
        for y in range(TICKED_Y - (7 if k in (0, len(TICKS) - 1) else 4), TICKED_Y):
            pixels[(x, y)] = (0, 0, 0)
        label(pixels, ("0", "1", "2", "3km")[k], x + (6 if k == 3 else 0), TICKED_Y - 18)
    return write_bmp(os.path.join(folder, "bars.bmp"), pixels)


def fit_scale(s, handles, first, last):
    """Lays the scale's handles (the last first) from where they are and fits it through its
    menu; the scale's length in pixels as Ctrl+C copies it, and where its band lies."""
    lay(s, handles[1], last)
    lay(s, handles[0], first)
    band = ((first[0] + last[0]) // 2, (first[1] + last[1]) // 2 - 7)
    s.right_click(*band)
    s.choose_key("l")
    return copied(s, band), band


def case_fit_scale_styles(s):
    bmp = make_scale_bars(s.dir)
    with Picture(s, bmp):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))
        # The checkered bar, the handles laid a few pixels inside one end and outside the other.
        px, band = fit_scale(s, SCALE_HANDLES, (BLOCKS[0] + 3, 149), (BLOCKS[2] + 3, 147))
        check(abs(px - (BLOCKS[2] - BLOCKS[0])) <= 0.5, "checkered bar fitted to %.1f pixels, it is %d"
              % (px, BLOCKS[2] - BLOCKS[0]))
        # The subdivided line, the handles just inside its end ticks: the ticks' centres.
        px2, _ = fit_scale(s, [(BLOCKS[0], 148), (BLOCKS[2], 148)], (TICKS[0] + 4, TICKED_Y + 1), (TICKS[-1] - 4, TICKED_Y - 1))
        check(abs(px2 - (TICKS[-1] - TICKS[0])) <= 0.5, "subdivided line fitted to %.1f pixels, it is %d"
              % (px2, TICKS[-1] - TICKS[0]))
        print("checkered bar %.1f px of %d, subdivided line %.1f px of %d"
              % (px, BLOCKS[2] - BLOCKS[0], px2, TICKS[-1] - TICKS[0]))
    # With the picture gone the curve ruler can be clicked for the keyboard.
    check(s.escape_main() == 0, "exit code not 0")
# Under the default rulers: a road through the curve ruler's three handles that swings 16
# pixels to either side between them, and a bar under the scale's ends, 3 pixels beyond each.
SWING_ROAD = [(64 + k / 4, 96 + 16 * math.sin(math.pi * k / 400)) for k in range(801)]
SCALE_BAR = (61, 63, 168, 66)


def fits_keep_keyboard(s):
    """Fits from either ruler's menu, refused and applied, each with the keyboard given to the
    ruler by a click first: after each, with no click, Ctrl+C copies that ruler's new length and
    the ruler's keys act (Esc ends the program from the curve ruler)."""
    with Step("a refused fit"):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))
        take_keyboard(s, s.main())
        s.right_click(139, 80)
        s.choose_key("l")
        s.wait("the fit's text", placed_tip(s, lambda t: t == "線が見つかりません"), timeout=5)
        text = copied_text(s)
        check(text == "200", "Ctrl+C after the fit copied %r, not the ruler's 200" % text)
        s.xdo("key", "Escape")
        check(s.wait_exit() == 0, "exit code not 0")
    pixels = {}
    stroke(pixels, SWING_ROAD, 3, ROAD)
    fill(pixels, SCALE_BAR)
    with Picture(s, write_bmp(os.path.join(s.dir, "rulers.bmp"), pixels)):
        with Step("the curve ruler's fit"):
            s.launch()
            s.wait("the reference scale", lambda: visible(s.scale()))
            take_keyboard(s, s.main())
            laid = s.region(s.main()["hwnd"])["box"]
            s.right_click(139, 80)
            s.choose_key("l")
            s.wait("the fitted ruler", lambda: s.region(s.main()["hwnd"])["box"] != laid, timeout=10)
            road = polyline_length(SWING_ROAD)
            text = copied_text(s)
            check(text and abs(float(text) - road) <= 0.01 * road,
                  "Ctrl+C after the fit copied %r, the road measures %.1f" % (text, road))
        with Step("the scale's fit"):
            take_keyboard(s, s.scale())
            s.right_click(114, 50)
            s.choose_key("l")
            bar = SCALE_BAR[2] - SCALE_BAR[0]
            text = s.wait("the scale on the bar", lambda: (lambda t: t if t and t != "100.0" else None)(
                copied_text(s)), timeout=10)
            check(abs(float(text) - bar) <= 1, "Ctrl+C after the scale's fit copied %r, the bar is %d" % (text, bar))
            s.xdo("key", "F6")
            s.wait("F6 to give the curve ruler the keyboard", lambda: s.ask("gui")["focus"] == s.main()["hwnd"],
                   timeout=5)
            s.xdo("key", "Escape")
            check(s.wait_exit() == 0, "exit code not 0")


def case_fit_keeps_keyboard(s):
    fits_keep_keyboard(s)


def case_fit_keeps_keyboard_managed(s):
    # The same under a window manager, where the windows are the window manager's to focus.
    with WindowManager(s):
        fits_keep_keyboard(s)


def lay_two(s, start, end):
    """The curve ruler's middle handle deleted, its ends dragged onto start and end; returns
    the laid band's box."""
    s.move(*handle_probe_point(RULER_HANDLES[1]))
    s.xdo("click", "1")  # the keyboard to the curve ruler
    s.settle(0.2)
    s.key("Delete")
    s.wait("two handles", lambda: s.main()["rect"][2] <= 290)
    lay(s, RULER_HANDLES[2], end)
    lay(s, RULER_HANDLES[0], start)
    return s.region(s.main()["hwnd"])["box"]


def escape_ruler(s, points):
    """Gives the curve ruler the keyboard with a click on its band at the first of the points
    inside it, and ends the program with Esc."""
    inside = s.region(s.main()["hwnd"], points)["in"]
    check(any(inside), "the band is not where it should be")
    s.move(*points[inside.index(1)])
    s.xdo("click", "1")
    s.wait("the ruler to take the keyboard", lambda: s.ask("gui")["active"] == s.main()["hwnd"], timeout=5)
    s.key("Escape")
    check(s.wait_exit() == 0, "exit code not 0")


def case_fit_cased_road(s):
    bmp, road = make_cased_map(s.dir)
    with Picture(s, bmp):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))
        # The ends laid 1 to 2 pixels off the road's centre line, a few pixels inside its ends.
        start = (round(road[8][0]) + 1, round(road[8][1]) - 2)
        end = (round(road[-8][0]) - 1, round(road[-8][1]) + 1)
        laid = lay_two(s, start, end)
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2 - 6)
        s.right_click(*middle)
        s.choose_key("l")
        fitted = s.wait("the fitted ruler", lambda: (lambda b: b if b != laid else None)(
            s.region(s.main()["hwnd"])["box"]), timeout=15)
        check(fitted[1] < laid[1] - 100, "the ruler does not follow the road's bend: %s" % fitted)
        near_start = [(start[0] + k, start[1] - d) for k in (20, 30, 40) for d in range(2, 16)]
        inside = s.region(s.main()["hwnd"], near_start)["in"]
        check(any(inside), "the fitted band does not start at the first handle")
        s.shot("cased")
        total = copied(s, near_start[inside.index(1)])
        # The scale as it started: its length in pixels is what Ctrl+C copies from it.
        scale_px = copied(s, (114, 57))
        exact = length_along(road, end) - length_along(road, start)
        expected = exact * 100 / scale_px
        allowed = max(0.001 * expected, 100 / scale_px)
        check(abs(total - expected) <= allowed, "fitted total %.2f, the road's centre line %.2f (within %.2f)"
              % (total, expected, allowed))
        print("cased road: fitted total %.2f, the centre line %.2f" % (total, expected))
        escape_ruler(s, near_start)


def case_fit_lost_mark(s):
    # A road that really ends before the last handle, another going on along its way 100 pixels
    # further: the fit refuses, says where, and marks the place with a ring until its text goes.
    road = cased_road_points()
    pixels = {}
    stroke(pixels, road[:500], 3, ROAD)
    stroke(pixels, road[600:], 3, ROAD)
    bmp = write_bmp(os.path.join(s.dir, "ends.bmp"), pixels)
    with Picture(s, bmp):
        s.launch()
        start = (round(road[8][0]) + 1, round(road[8][1]) - 1)
        end = (round(road[-8][0]), round(road[-8][1]) + 1)
        laid = lay_two(s, start, end)
        s.right_click((start[0] + end[0]) // 2, (start[1] + end[1]) // 2 - 6)
        s.choose_key("l")
        tip = s.wait("the fit's text", placed_tip(s, lambda t: t == "赤い輪の所で線が途切れました"), timeout=15)
        marks = [w for w in s.all_windows() if w["class"] == "OrvaneLostMark" and w["visible"]]
        check(len(marks) == 1, "no mark of where the line was lost: %s" % marks)
        r = marks[0]["rect"]
        centre = ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
        lost = road[499]
        check(math.hypot(centre[0] - lost[0], centre[1] - lost[1]) <= 6,
              "the mark at %s, the road ends at %s" % (centre, lost))
        check(s.region(s.main()["hwnd"])["box"] == laid, "the ruler changed")
        s.wait("the mark to go with the text", lambda: not any(
            w["class"] == "OrvaneLostMark" and w["visible"] for w in s.all_windows()), timeout=10)
        escape_ruler(s, [(start[0] + k, start[1] - d) for k in (20, 30, 40) for d in range(2, 16)])
