"""End-to-end cases of the read-out: the hover and drag tooltips and Ctrl+C."""

import math
import time
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


def readout_text(s, text):
    return placed_tip(s, lambda t: t == text)


def steady_readout(s, what, accept):
    """The read-out's text once it passes accept and holds for half a second: on a loaded
    machine the program may still be catching up with the pointer that has stopped."""
    seen = {"text": None, "since": 0.0}

    def steady():
        tip = shown_tip(s)
        text = tip["text"] if tip and accept(tip["text"]) else None
        if text != seen["text"]:
            seen["text"], seen["since"] = text, time.time()
        return text if text is not None and time.time() - seen["since"] >= 0.5 else None
    return s.wait(what, steady)


@smoke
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
    s.wait("no read-out away from the rulers", lambda: shown_tip(s) is None, timeout=5)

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
    s.wait("the read-out after the click", lambda: shown_tip(s), timeout=20)
    s.right_click(500, y)
    check(shown_tip(s) is None, "the tooltip stayed over the menu")
    # Nor does a rest of the pointer over the open menu bring it back.
    s.settle(1.0)
    check(shown_tip(s) is None, "a read-out came up over the open menu")
    s.close_menu()

    # Over the end handle, with the tooltip shown, a drag still takes the handle, and the
    # read-out follows it with the total: 200 pixels more are 100.0 more.
    s.move(900, y)
    s.wait("the read-out at the end", readout_text(s, "400.0 / \u5168\u9577 400.0"), timeout=20)
    s.press_and_move((900, y), (900, 500))
    dragged = steady_readout(s, "the drag read-out", lambda text: text.startswith("\u5168\u9577 "))
    s.release()
    # The drag's read-out goes with the button; resting there, the pointer may bring the hover's.
    s.wait("the drag's read-out to go", lambda: (lambda t: t is None or not t["text"].startswith("\u5168\u9577 "))(shown_tip(s)), timeout=5)

    # Over the reference scale: what calibrates the unit.
    s.move(164, 56)
    s.wait("the scale's read-out", readout_text(s, "100 = 200.0 px"), timeout=20)
    s.xdo("click", "1")
    s.settle(0.3)
    s.key("ctrl+c")
    s.wait("the copied scale length", lambda: s.ask("paste")["text"] == "200.0", timeout=5)
    # Dragging the scale's end handle recalibrates: its read-out follows with the curve's total.
    s.press_and_move((264, 58), (464, 58))
    scale_dragged = steady_readout(s, "the scale's drag read-out", lambda text: " / \u5168\u9577 " in text)
    s.release()
    s.wait("the scale's drag read-out to go", lambda: (lambda t: t is None or " / " not in t["text"])(shown_tip(s)), timeout=5)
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


def case_readout_edges(s):
    # Without a usable calibration (a unit of 0 from an edited file) Ctrl+C copies the pixels
    # with their unit, never what the clipboard held. The ruler lies along the bottom of the
    # screen, its band below the edge (it runs right to left): the tooltip stays on the screen
    # and off the band beside the pointer.
    edge = SCREEN_H - 30
    write_ini(s.ini, [("MireloPos", [("X000", "900"), ("Y000", str(edge)), ("X001", "100"), ("Y001", str(edge))]),
                      ("Scale", [("Unit", "0")])])
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    m = s.main()
    band = [y for y in range(edge - 3, edge + 24) if s.region(m["hwnd"], [(500, y)])["in"] == [1]]
    check(band and band[0] >= edge - 1 and band[-1] <= edge + 21, "the band is not below the edge: rows %s" % band)
    s.ask("clip 123.4")
    s.move(500, edge + 10)
    s.xdo("click", "1")
    s.settle(0.3)
    s.key("ctrl+c")
    s.wait("the copied pixels", lambda: s.ask("paste")["text"] == "800.0 px", timeout=5)

    tip = s.wait("the hover read-out", readout_text(s, "400.0 px / \u5168\u9577 800.0 px"), timeout=20)
    left, top, right, bottom = tip["rect"]
    check(0 <= left and right <= SCREEN_W and 0 <= top and bottom <= SCREEN_H, "tooltip off the screen: %s" % (tip["rect"],))
    check(bottom <= band[0] or top > band[-1] or right <= 460 or left >= 540,
          "tooltip over the band beside the pointer: %s, band rows %d to %d" % (tip["rect"], band[0], band[-1]))
    s.shot("readout_edge")
    check(s.escape_main() == 0, "exit code not 0")


def case_decimal_comma(s):
    """Under a German locale the read-out and Ctrl+C write the decimal comma; the file keeps
    its own numbers."""
    s.use_locale("de_DE.UTF-8")
    ini = [(name, [(k, "50" if (name, k) == ("Scale", "Unit") else v) for k, v in items])
           for name, items in default_ini()]
    write_ini(s.ini, ini)
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    copied = {}
    for what, point in (("ruler", (214, 90)), ("scale", (114, 58))):
        copied[what] = copy_text(s, point, "%s's length" % what)
    # 200 pixels at 50 units per 100 pixels; the scale's own 100 pixels.
    check(copied == {"ruler": "100,0", "scale": "100,0"}, "copied %s" % copied)
    # Resting on the ruler: the length to the pointer and the total, both with the comma.
    s.move(214, 90)
    s.settle(0.1)
    s.move(215, 90)
    text = steady_readout(s, "the hover read-out", lambda t: "/" in t)
    check(text.count(",") == 2 and "." not in text, "read-out %r" % text)
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini()) == ini_dict(ini), "stored %s" % s.read_ini())
