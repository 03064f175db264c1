"""End-to-end cases on two monitors: rulers kept on the second monitor, across the shared
edge, brought back when it is unplugged at the start or while the program runs, and a handle
dragged where no monitor shows it."""

from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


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


def case_monitor_unplugged(s):
    # Both rulers on the second monitor; it is unplugged while the program runs.
    ruler = [(1500, 300), (1600, 350), (1700, 300)]
    locked = [(1380, 540), (1480, 540)]
    write_ini(s.ini, [("MireloPos", positions(ruler)), ("Scale", [("Seigen", "1")]),
                      ("ScalePos", positions(locked))])
    with TwoMonitors(s) as monitors:
        s.launch()
        sc = s.wait("the reference scale", lambda: (lambda w: w if visible(w) else None)(s.scale()))
        m = s.main()
        check(within(m["rect"], SECOND) and within(sc["rect"], SECOND),
              "rulers not on the second monitor: %s, %s" % (m["rect"], sc["rect"]))
        size = lambda r: (r[2] - r[0], r[3] - r[1])
        before = (size(m["rect"]), size(sc["rect"]))
        monitors.unplug_second()
        s.wait("both rulers back on the primary",
               lambda: within(s.main()["rect"], PRIMARY) and within(s.scale()["rect"], PRIMARY), timeout=20)
        after = (size(s.main()["rect"]), size(s.scale()["rect"]))
        check(after == before, "the rulers changed shape: %s, before %s" % (after, before))
        img = s.shot("monitor_unplugged")
        f = img.fraction((1119, 322, 1139, 332), RULER_BACK)
        check(f >= 0.5, "curve ruler not drawn where it came back (%.2f)" % f)
        ini = escape_anywhere(s)
        back = [(1064, 300), (1164, 350), (1264, 300)]  # whole, its right end 16 pixels in
        check(handles_of(ini, "MireloPos") == back, "stored ruler %s" % handles_of(ini, "MireloPos"))
        check(handles_of(ini, "ScalePos") == [(1164, 540), (1264, 540)],
              "stored scale %s" % handles_of(ini, "ScalePos"))


def case_dead_zone_drag(s):
    # Below the shorter second monitor lies a corner of the desktop that no monitor shows: a
    # handle dragged there comes back to the nearest point that one does when the button is
    # released; the rest of the ruler stays.
    ruler = [(1000, 500), (1100, 500), (1200, 500)]
    write_ini(s.ini, [("MireloPos", positions(ruler))])
    with TwoMonitors(s):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))
        # Handle 2 grabbed 6 pixels above its centre, its centre dragged to (1500, 900).
        s.press_and_move((1200, 494), (1500, 894), steps=15)
        s.release()
        m = s.wait("the handle back on the second monitor",
                   lambda: (lambda w: w if within(w["rect"], (0, 0, SECOND[2], SCREEN_H)) and w["rect"][3] <= SECOND[3] + 20 else None)(s.main()))
        check(s.region(m["hwnd"], [(1500, 761)])["in"] == [1], "no band at the handle's new place: %s" % (m["rect"],))
        ini = escape_anywhere(s)
        want = [(1000, 500), (1100, 500), (1500, SECOND[3] - 1)]
        check(handles_of(ini, "MireloPos") == want, "stored ruler %s" % handles_of(ini, "MireloPos"))
