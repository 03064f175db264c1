"""End-to-end cases at 150 % and 200 % scaling: the program in a copy of the shard's Wine
prefix whose system DPI is 144 or 192. A first start with the default positions scaled and the
rulers apart, stored positions taken as they are; the band, its handles, the notification icon's
picture and the read-out's offsets at the scaled sizes, the lengths still in screen pixels, the
settings dialog whole in Japanese at 150 % and in English at 200 %. Wine gives every monitor the
system DPI, so the move between monitors of different DPI is left to the rulers' tests."""

import math
import os
import runpy
import subprocess

from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)

BS_GROUPBOX = 7


def scaled(value, dpi):
    """value * dpi / 96, halves away from zero, as the program scales its sizes."""
    return (2 * value * dpi + 96) // 192


class ScaledPrefix:
    """Moves a session onto a copy of its shard's prefix with the system DPI set, for the rest
    of a case. The copy is kept in the work folder for the next run; its wineserver ends with
    the block."""

    def __init__(self, s, dpi):
        self.s = s
        self.dpi = dpi
        self.saved = None

    def __enter__(self):
        s = self.s
        s.stop_probe()
        s.kill_wineserver()
        self.saved = dict(s.env)
        root = os.path.join(s.work, "dpi%d-%d" % (self.dpi, s.shard))
        s.env["ORVANE_PREFIX_TEMPLATE"] = s.env["WINEPREFIX"]
        s.env["ORVANE_BUILD_DIR"] = root
        s.env["WINEPREFIX"] = os.path.join(root, "wineprefix")
        try:
            s.setup_wine()
            r = subprocess.run([s.wine_run, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                                "/t", "REG_DWORD", "/d", str(self.dpi), "/f"], env=s.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=START_TIMEOUT)
            check(r.returncode == 0, "could not set the DPI: %s" % r.stdout.decode(errors="replace"))
            s.start_wine()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        s = self.s
        try:
            s.stop_probe()
            s.kill_wineserver()
        finally:
            s.env = self.saved
        return False


def icon_picture(size):
    """The notification icon's shown picture at a size, as the build draws it: rows of None
    (transparent), 0 (black) and 7 (the grey fill)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "resources",
                        "make_icons.py")
    icons = runpy.run_path(path)
    return icons["draw_band"](size, icons["LIGHT_GREY"])


def check_icon_picture(img, box, size, whole, what):
    """The icon shown in the box is the picture drawn at that size, pixel for pixel: not a
    smaller one stretched. With whole false only the picture's own pixels are compared, and
    the fill must be nowhere else."""
    left, top, right, bottom = box
    kinds = {(0, 0, 0): 0, ICON_SHOWN_FILL: 7}
    filled = [(x, y) for y in range(top, bottom) for x in range(left, right)
              if img.pixel(x, y) == ICON_SHOWN_FILL]
    check(filled, "no icon picture in the %s at %s" % (what, box))
    want = icon_picture(size)
    fill = [(c, r) for r in range(size) for c in range(size) if want[r][c] == 7]
    # Where the picture's own top-left corner lies on the screen.
    x0 = min(x for x, _ in filled) - min(c for c, _ in fill)
    y0 = min(y for _, y in filled) - min(r for _, r in fill)
    wrong = [(c, r) for r in range(size) for c in range(size)
             if (whole or want[r][c] is not None) and kinds.get(img.pixel(x0 + c, y0 + r)) != want[r][c]]
    check(not wrong, "the %s's icon differs from the %d-pixel picture at %d pixels, first at %s"
          % (what, size, len(wrong), wrong[:3]))
    check(len(filled) == len(fill), "the %s shows %d pixels of the fill, the picture has %d"
          % (what, len(filled), len(fill)))


def check_tray_picture(s, size, name):
    """Wine's shell passes the icon's mask on cut to a multiple of 16 bits, so at sizes whose
    rows are not (20, 24, 40) its last rows lose their transparency there."""
    check_icon_picture(s.shot(name), s.tray_icon_rect(), size, size % 16 == 0, "tray")


def band_rows(img, columns, top, bottom, colour):
    """The rows from the topmost to the bottommost pixel of the colour over these columns."""
    rows = [y for x in columns for y in range(top, bottom) if img.pixel(x, y) == colour]
    return (min(rows), max(rows) + 1) if rows else (None, None)


def disjoint(a, b):
    """Whether two boxes (left, top, right, bottom; right and bottom excluded) share no pixel."""
    return a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]


def first_start(s, dpi, band, cap):
    """A start without a settings file: the default positions scaled to the screen, so that the
    rulers lie apart as at 100 %, and stored so."""
    check(not os.path.exists(s.ini), "case folder not clean")
    ruler = [(scaled(x, dpi), scaled(y, dpi)) for x, y in RULER_HANDLES]
    scale = [(scaled(x, dpi), scaled(y, dpi)) for x, y in SCALE_HANDLES]
    s.launch()
    sc = s.wait("the reference scale", lambda: (lambda w: w if visible(w) else None)(s.scale()))
    s.settle(0.5)
    ruler_box = tuple(s.region(s.main()["hwnd"])["box"])
    scale_box = tuple(s.region(sc["hwnd"])["box"])
    expected = (ruler[0][0] - cap, ruler[0][1] - band, ruler[-1][0] + cap, ruler[0][1])
    check(ruler_box == expected, "curve ruler's shape %s, expected %s" % (ruler_box, expected))
    expected = (scale[0][0] - cap, scale[0][1] - band, scale[-1][0] + cap, scale[0][1])
    check(scale_box == expected, "scale's shape %s, expected %s" % (scale_box, expected))
    # Boxes apart, so the regions within them are too.
    check(disjoint(ruler_box, scale_box), "the rulers overlap: %s and %s" % (ruler_box, scale_box))
    # Between the first two handles, away from their circles: each band whole, in its colour.
    img = s.shot("dpi%d_first_start" % dpi)
    columns = range(scaled(110, dpi), scaled(120, dpi))
    for what, y, colour in (("curve ruler", ruler[0][1], RULER_BACK), ("scale", scale[0][1], SCALE_BACK)):
        rows = band_rows(img, columns, 0, scaled(160, dpi), colour)
        check(rows == (y - band, y), "%s's band on rows %s, expected %d to %d" % (what, rows, y - band, y))
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    for section, want in (("MireloPos", ruler), ("ScalePos", scale)):
        got = handles_of(ini, section)
        check(got == want, "stored %s %s, expected %s" % (section, got, want))


def scaled_session(s, dpi, english):
    band, cap, radius = scaled(20, dpi), scaled(14, dpi), scaled(10, dpi)
    readout = "200.0 / Total 400.0" if english else "200.0 / \u5168\u9577 400.0"
    caption = SETTINGS_CAPTION_EN if english else SETTINGS_CAPTION
    with ScaledPrefix(s, dpi):
        with Step("a first start at %d DPI" % dpi):
            first_start(s, dpi, band, cap)

        # Stored positions are the screen's own pixels, taken as they are. A straight
        # 800-pixel ruler and a 200-pixel scale for 100 units: 400.0 at any scaling.
        write_ini(s.ini, [("MireloPos", positions([(100, 300), (900, 300)])),
                          ("ScalePos", positions([(100, 500), (300, 500)]))] +
                  ([("Option", [("Language", "en")])] if english else []))
        s.scale_title = SCALE_TITLE_EN if english else SCALE_TITLE
        s.launch()
        sc = s.wait("the reference scale", lambda: (lambda w: w if visible(w) else None)(s.scale()))
        m = s.main()
        with Step("the band at %d DPI" % dpi):
            expected = (100 - cap, 300 - band, 900 + cap, 300)
            check(tuple(s.region(m["hwnd"])["box"]) == expected,
                  "curve ruler's shape %s, expected %s" % (s.region(m["hwnd"])["box"], expected))
            r = m["rect"]
            check(r[0] <= expected[0] and r[1] <= expected[1] and expected[2] <= r[2] and expected[3] <= r[3],
                  "curve ruler's window %s does not hold its shape %s" % (r, expected))
            expected = (100 - cap, 500 - band, 300 + cap, 500)
            check(tuple(s.region(sc["hwnd"])["box"]) == expected,
                  "scale's shape %s, expected %s" % (s.region(sc["hwnd"])["box"], expected))
            img = s.shot("dpi%d" % dpi)
            top, bottom = band_rows(img, range(480, 521), 240, 330, RULER_BACK)
            check((top, bottom) == (300 - band, 300), "band drawn on rows %s to %s, expected %d to 300"
                  % (top, bottom, 300 - band))
            # The end handle at its radius: filled 3 pixels inside it, beyond where a handle of
            # the radius at 96 DPI (or at 144, for 192) would end; beyond the ruler's end, where
            # neither graduations nor numbers are drawn.
            d = radius - 3
            for angle in (10, 30):
                p = (int(round(900 + d * math.cos(math.radians(angle)))),
                     int(round(300 - d * math.sin(math.radians(angle)))))
                check(img.pixel(*p) == CIRCLE, "end handle not drawn at radius %d: %s at %s"
                      % (radius, img.pixel(*p), p))

        with Step("the notification icon at %d DPI" % dpi):
            check_tray_picture(s, scaled(16, dpi), "dpi%d_tray" % dpi)

        with Step("the read-out and the copy at %d DPI" % dpi):
            s.move(500, 298)
            tip = s.wait("the hover read-out", placed_tip(s, lambda t: t == readout),
                         timeout=20)
            # Wine draws the tooltip's window a pixel up and left of the place it is given.
            check(tip["rect"][0] >= 500 + scaled(16, dpi) - 1 and tip["rect"][1] >= 298 + scaled(20, dpi) - 1,
                  "tooltip %s not at the scaled offsets from the pointer" % tip["rect"])
            s.ask("clip nothing")
            s.xdo("click", "1")
            s.settle(0.3)
            s.key("ctrl+c")
            s.wait("the copied length", lambda: s.ask("paste")["text"] == "400.0", timeout=5)

        with Step("a handle taken farther from its centre than at 96 DPI"):
            # radius - 2 off the centre: a miss at 96 DPI would drag the whole window instead.
            grab = (900 - (radius - 2), 297)
            check(s.region(m["hwnd"], [grab])["in"][0], "the grab point %s is off the band" % (grab,))
            s.press_and_move(grab, (grab[0], grab[1] + 100))
            # The magnifier beside it, as much larger as the band.
            w = s.wait("the magnifier", lambda: shown_magnifier(s))
            side = scaled(168, dpi)
            check(w["rect"][2] - w["rect"][0] == side and w["rect"][3] - w["rect"][1] == side,
                  "magnifier of %s at %d DPI, expected %d across" % (w["rect"], dpi, side))
            s.release()
            s.wait("the end handle to move", lambda: s.main()["rect"][3] > 380)

        with Step("the settings dialog at %d DPI" % dpi):
            s.right_click(*s.inside_main())
            s.choose_key("s")
            dlg = s.wait_shown(caption)
            img = s.shot("dpi%d_settings" % dpi)
            left, top, right, bottom = dlg["client"]
            # The caption's icon, left of the title above the client area.
            check_icon_picture(img, (dlg["rect"][0], dlg["rect"][1], left + 3 * scaled(16, dpi), top),
                               scaled(16, dpi), True, "settings dialog's caption")
            kids = [c for c in s.children(dlg["hwnd"]).values() if c["visible"]]
            check(len(kids) > 10, "the dialog shows only %d controls" % len(kids))
            for c in kids:
                l, t, r, b = c["rect"]
                check(left <= l and r <= right and top <= t and b <= bottom,
                      "control %d (%r) at %s is cut by the dialog's client area %s"
                      % (c["id"], c["text"], c["rect"], dlg["client"]))
            # Every button, check box and swatch apart from the others (group boxes hold them).
            buttons = [c for c in kids if c["class"] == "Button" and c["style"] & 0xF != BS_GROUPBOX]
            for a in buttons:
                for b in buttons:
                    if a is not b:
                        check(a["rect"][2] <= b["rect"][0] or b["rect"][2] <= a["rect"][0] or
                              a["rect"][3] <= b["rect"][1] or b["rect"][3] <= a["rect"][1],
                              "buttons %r and %r overlap" % (a["text"], b["text"]))
            s.key_over(dlg, "Escape")
            s.wait_closed(caption)

        check(s.escape_main() == 0, "exit code not 0")
        ini = ini_dict(s.read_ini())
        check(handles_of(ini, "MireloPos") == [(100, 300), (900, 400)],
              "stored ruler %s" % handles_of(ini, "MireloPos"))
        check(handles_of(ini, "ScalePos") == [(100, 500), (300, 500)],
              "stored scale %s" % handles_of(ini, "ScalePos"))


def case_dpi_150(s):
    scaled_session(s, 144, english=False)


def case_dpi_200(s):
    # In English, whose texts are the longer ones.
    scaled_session(s, 192, english=True)
