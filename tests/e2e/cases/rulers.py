"""End-to-end cases of the two rulers: first start, drags, handles added and deleted, the
scale's lock and calibration, double-click drags and the menus' rules."""

import time
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


@smoke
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


@smoke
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


@smoke
def case_add_delete_handle(s):
    s.launch()
    # Handle 2 is an end: adding is offered; chosen with its accelerator letter.
    menu = s.right_click(268, 92)
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_INSERT_HANDLE), "menu on the last handle")
    s.choose_key("e")
    s.wait("the new handle", lambda: s.main()["rect"][2] >= 316)
    # Handle 1 is now in the middle of four: only deleting is offered; chosen with the mouse.
    menu = s.right_click(168, 92)
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_INSERT_HANDLE), "menu on a middle handle")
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


@smoke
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
    check_menu(menu, ["+%d" % e if e == ID_HORIZONTAL else e
                      for e in grey(SCALE_MENU_SHOWN, ID_INSERT_HANDLE, ID_DELETE_HANDLE)],
               "scale menu after restart")
    s.close_menu()
    s.press_and_move((30, 84), (60, 20))
    box = s.region(s.scale()["hwnd"])["box"]
    check_box(box, (46, 70, 234, 90), 1, "locked scale after restart")
    s.release()
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(handles_of(ini, "ScalePos") == [(60, 90), (220, 90)], "stored scale %s" % handles_of(ini, "ScalePos"))
    check(ini["Scale"]["Seigen"] == "1", "lock lost at the second exit")


def case_menu_rules(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    table = [
        ("curve ruler, off every handle", (139, 80), grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE)),
        ("curve ruler, first handle", (68, 92), grey(RULER_MENU_SHOWN, ID_INSERT_HANDLE)),
        ("curve ruler, middle handle", (168, 92), grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_INSERT_HANDLE)),
        ("curve ruler, last handle", (268, 92), grey(RULER_MENU_SHOWN, ID_INSERT_HANDLE)),
        ("curve ruler, band next to a handle", (158, 80),
         grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_INSERT_HANDLE, ID_DELETE_HANDLE)),
        ("scale, last handle", (168, 60), grey(SCALE_MENU_SHOWN, ID_INSERT_HANDLE, ID_DELETE_HANDLE)),
        ("scale, off every handle", (90, 50), grey(SCALE_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE)),
    ]
    for i, (what, point, expected) in enumerate(table):
        menu = s.right_click(*point)
        if i in (0, 5):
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
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_INSERT_HANDLE, ID_DELETE_HANDLE),
               "two-handle curve ruler, last handle")
    s.close_menu()
    check(s.escape_main() == 0, "exit code not 0")
    check(handles_of(ini_dict(s.read_ini()), "MireloPos") == RULER_HANDLES[:2], "deletion not stored")


# ----------------------------------------------------------------------------------------------
# Inserting handles and undoing changes

def band_edges(s, columns, low, high):
    """Per column x, the first and last row of the curve ruler's region between low and high."""
    hwnd = s.main()["hwnd"]
    edges = {}
    for x in columns:
        inside = s.region(hwnd, [(x, y) for y in range(low, high)])["in"]
        rows = [low + i for i, v in enumerate(inside) if v]
        check(rows, "column %d misses the ruler" % x)
        edges[x] = (rows[0], rows[-1])
    return edges


def check_edges(now, before, tolerance, what):
    worst = max(max(abs(a - c), abs(b - d)) for (a, b), (c, d) in zip(now.values(), before.values()))
    check(worst <= tolerance, "%s: the band moved by %d pixels (at most %d)" % (what, worst, tolerance))


def case_insert_undo(s):
    # A gentle arc of three handles, the band above its measuring edge.
    arc = [(200, 400), (500, 460), (800, 400)]
    write_ini(s.ini, [("MireloPos", positions(arc))])
    s.launch()
    columns = [x for x in range(240, 780, 20) if abs(x - 500) > 24]
    start = band_edges(s, columns, 350, 480)
    edge = lambda x: start[x][1]  # the measuring edge's row in column x

    # The band's menu off every handle offers the insertion; it keeps the band within a pixel.
    menu = s.right_click(340, edge(340) - 5)
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE), "menu on the band")
    s.choose_key("i")
    check_edges(band_edges(s, columns, 350, 480), start, 1, "insertion from the menu")
    # The Insert key with the pointer on the band does the same.
    s.move(660, edge(660) - 5)
    s.key("Insert")
    s.settle(0.3)
    inserted = band_edges(s, columns, 350, 480)
    s.shot("inserted")
    check_edges(inserted, start, 1, "insertion with the Insert key")
    # The Delete key over the new handle deletes it again.
    s.move(660, edge(660) - 4)
    s.key("Delete")
    s.settle(0.3)
    # A drag of the end handle, then undo step by step: the drag, the deletion, both insertions.
    s.drag((804, 397), (884, 317))
    moved = s.region(s.main()["hwnd"])["box"]
    check(moved[2] > 860, "the end handle was not dragged: %s" % moved)
    s.key("ctrl+z")
    s.settle(0.3)
    check_edges(band_edges(s, columns, 350, 480), inserted, 1, "undo of the drag")
    s.key("ctrl+z", "ctrl+z")
    s.settle(0.3)
    check_edges(band_edges(s, columns, 350, 480), start, 1, "undo of the deletion and of the Insert key")
    s.key("ctrl+z")
    s.settle(0.3)
    check_edges(band_edges(s, columns, 350, 480), start, 0, "everything undone")
    # Redo, with either key, brings the insertion from the menu back; undoing past the first
    # change does nothing.
    s.key("ctrl+y")
    s.settle(0.3)
    s.key("ctrl+z", "ctrl+z", "ctrl+shift+z")
    s.settle(0.3)
    check(s.escape_main() == 0, "exit code not 0")
    got = handles_of(ini_dict(s.read_ini()), "MireloPos")
    check(len(got) == 4 and got[0] == arc[0] and got[2:] == arc[1:],
          "stored handles %s: the arc with one handle inserted after the first" % got)
    check(220 < got[1][0] < 480 and abs(got[1][0] - 340) <= 3, "inserted handle %s not at the click" % (got[1],))
