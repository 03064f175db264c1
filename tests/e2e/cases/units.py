"""End-to-end case of measuring in the map's own units: the scale fitted to a 2 km bar of the
suite's map and "2" and km typed in the settings, the fitted road copied with its unit against
its known length, and a route added up in three pieces, undone and redone, kept over a restart."""

import re
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)
from cases.fit import BAR, copied, lay, length_along, make_map, road_points  # noqa: F401

KM_PER_BAR = 2.0
IDC_BAR_UNIT, IDC_BAR_LENGTH = 1034, 1032


def on_band(s, points):
    """The first of points that lies on the curve ruler's band."""
    inside = s.region(s.main()["hwnd"], points)["in"]
    check(any(inside), "none of %s lies on the band" % points[:3])
    return points[inside.index(1)]


def copied_with_unit(s, point):
    """Ctrl+Shift+C on the ruler under point: the text and the number before " km"."""
    s.ask("clip nothing")
    s.move(*point)
    s.settle(0.1)
    s.xdo("click", "1")
    s.settle(0.3)
    s.key("ctrl+shift+c")
    text = s.wait("the copy with its unit", lambda: (lambda t: t if t else None)(s.ask("paste")["text"]), timeout=5)
    check(re.fullmatch(r"\d+\.\d\d km", text), "Ctrl+Shift+C copied %r, not N.NN km" % text)
    return text, float(text[:-3])


def type_bar(s):
    """Settings, from the fitted scale's menu: the bar's unit km chosen from its list with the
    keyboard, its length 2 typed."""
    s.right_click(520, 143)
    s.choose_key("s")
    dlg = s.wait_shown(SETTINGS_CAPTION)
    s.key_over(dlg, "alt+a")
    s.key("k")
    s.settle(0.3)
    kids = s.children(dlg["hwnd"])
    check(kids[IDC_BAR_UNIT]["text"] == "km", "the bar's unit reads %r" % kids[IDC_BAR_UNIT]["text"])
    s.key("alt+l")
    s.key("End", "shift+Home")
    s.type_text("2")
    s.settle(0.3)
    s.shot("settings_km")
    s.key("Return")
    s.wait_closed(SETTINGS_CAPTION)


def case_units_road(s):
    bmp = make_map(s.dir)
    road = road_points()
    with Picture(s, bmp):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))
        lay(s, SCALE_HANDLES[1], (BAR[2] - 4, 151))
        lay(s, SCALE_HANDLES[0], (BAR[0] + 3, 149))
        s.right_click(520, 143)
        s.choose_key("l")
        scale_px = copied(s, (520, 143))
        check(abs(scale_px - (BAR[2] - BAR[0])) <= 0.5, "scale fitted to %.1f pixels" % scale_px)
        type_bar(s)
        s.shot("scale_km")

        # The road's ends laid and the ruler fitted, as in the fit's own case.
        s.move(*handle_probe_point(RULER_HANDLES[1]))
        s.xdo("click", "1")
        s.settle(0.2)
        s.key("Delete")
        s.wait("two handles", lambda: s.main()["rect"][2] <= 290)
        start = (round(road[0][0]) + 2, round(road[0][1]) - 1)
        end = (round(road[-1][0]) - 1, round(road[-1][1]) + 2)
        lay(s, RULER_HANDLES[2], end)
        lay(s, RULER_HANDLES[0], start)
        laid = s.region(s.main()["hwnd"])["box"]
        s.right_click((start[0] + end[0]) // 2, (start[1] + end[1]) // 2 - 6)
        s.choose_key("l")
        s.wait("the fitted ruler", lambda: (lambda b: b if b != laid else None)(s.region(s.main()["hwnd"])["box"]),
               timeout=10)
        near_start = [(start[0] + k, start[1] - d) for k in (20, 30, 40) for d in range(2, 16)]
        grip = on_band(s, near_start)

        # The fitted road in km, to the hundredth that a pixel of 0.01 km resolves.
        text, km = copied_with_unit(s, grip)
        exact = (length_along(road, end) - length_along(road, start)) * KM_PER_BAR / scale_px
        allowed = max(0.001 * exact, 0.01)
        check(abs(km - exact) <= allowed, "copied %s, the road measures %.3f km (within %.3f)" % (text, exact, allowed))
        check(copy_text(s, grip) == text[:-3], "Ctrl+C does not copy the number alone")
        s.move(*on_band(s, [(end[0] - k, end[1] - d) for k in (30, 40, 50) for d in range(2, 16)]))
        s.wait("the read-out in km", placed_tip(s, lambda t: t.endswith(" km")), timeout=20)
        s.shot("fitted_km")
        print("scale %.1f px for 2 km; the road copied as %s, exactly %.4f km" % (scale_px, text, exact))

        # Three pieces: the fitted road, then twice the ruler's last handle stepped 50 pixels
        # to the left with Shift and the left arrow, the pointer following it.
        pieces = []
        for step in range(3):
            for k in range(5 if step else 0):
                s.move(*handle_probe_point((end[0] - 50 * (step - 1) - 10 * k, end[1])))
                s.settle(0.1)
                s.key("shift+Left")
                s.settle(0.2)
            grip = on_band(s, near_start)
            pieces.append(copied(s, grip))
            s.key("KP_Add")
            s.settle(0.3)
        check(len(set(pieces)) == 3, "the three pieces measure %s" % pieces)
        text, total = copied_with_unit(s, grip)
        check(abs(total - sum(pieces)) <= 0.02, "total %s of pieces %s (sum %.2f)" % (text, pieces, sum(pieces)))
        s.move(*POINTER_REST)
        s.settle(0.3)
        s.move(*grip)
        s.wait("the read-out with the total", placed_tip(s, lambda t: "\u03a3 3: " in t and t.endswith(" km")),
               timeout=20)
        s.shot("total")

        # Ctrl+Z takes the last piece out, Ctrl+Y puts it back.
        s.key("ctrl+z")
        s.settle(0.3)
        _, two = copied_with_unit(s, grip)
        check(abs(two - sum(pieces[:2])) <= 0.02, "after Ctrl+Z the total is %.2f, not %.2f" % (two, sum(pieces[:2])))
        s.key("ctrl+y")
        s.settle(0.3)
        check(copied_with_unit(s, grip)[0] == text, "Ctrl+Y does not bring the third piece back")
        s.key("Escape")
        check(s.wait_exit() == 0, "exit code not 0")

    ini = ini_dict(s.read_ini())
    check(ini["Scale"]["Length"] == "2" and ini["Scale"]["LengthUnit"] == "km", "stored scale %s" % ini["Scale"])
    check(ini["Scale"]["Unit"] == "100", "the count is no longer stored as it was: %s" % ini["Scale"]["Unit"])
    check(ini["Total"]["Pieces"] == "3" and ini["Total"]["Unit"] == "km", "stored total %s" % ini["Total"])
    check(abs(float(ini["Total"]["Length"]) - total) <= 0.005, "stored total %s, shown %.2f"
          % (ini["Total"]["Length"], total))

    # After a restart the total is still there, with its pieces.
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    grip = on_band(s, near_start)
    check(copied_with_unit(s, grip)[0] == text, "the total did not survive the restart")
    s.key("Escape")
    check(s.wait_exit() == 0, "exit code not 0")
