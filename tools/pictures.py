#!/usr/bin/env python3
"""Makes the README's pictures of Orvane from the program itself, under Wine on an Xvfb of its own,
each cut to the box around the program's windows, in Japanese and in English where text shows:

    python3 tools/pictures.py [BUILD_TREE]      # default build/win64; writes docs/*.png

The tree must be built (orvane.exe and the end-to-end suite's probe and picture window). The
pictures: screenshot.png (the two rulers and the curve ruler's menu), readout.png (the read-out
on a bent curve ruler) and fit.png (the curve ruler fitted to a road of the suite's test map and
the scale to its scale bar, with the read-out of the road's length); each also as NAME-en.png in
English. The end-to-end suite's harness drives the program with real X input."""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import (SCALE_TITLE_EN, Session, placed_tip, positions, visible,  # noqa: E402
                     write_ini)
from cases import fit  # noqa: E402

MARGIN = 16
LANGUAGES = [("", None), ("-en", "en_US.UTF-8")]
BENT = [(60, 190), (180, 100), (320, 150), (420, 80)]


def crop(s, name, boxes):
    """Saves the screen cut to the box around the given boxes, with a margin, as docs/name."""
    left = max(min(b[0] for b in boxes) - MARGIN, 0)
    top = max(min(b[1] for b in boxes) - MARGIN, 0)
    right = max(b[2] for b in boxes) + MARGIN
    bottom = max(b[3] for b in boxes) + MARGIN
    raw = os.path.join(s.dir, "screen.png")
    subprocess.run(["import", "-display", s.display, "-window", "root", raw], check=True)
    out = os.path.join(ROOT, "docs", name)
    subprocess.run(["convert", raw, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage",
                    "-colors", "256", out], check=True)
    print("wrote", out)


def windows_box(s):
    return [s.region(s.main()["hwnd"])["box"], s.region(s.scale()["hwnd"])["box"]]


def menu_picture(s, suffix):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    menu = s.right_click(139, 80)
    s.settle(0.5)
    crop(s, "screenshot%s.png" % suffix, windows_box(s) + [menu["rect"]])
    s.close_menu()
    s.key("Escape")
    s.wait_exit()


def readout_picture(s, suffix):
    write_ini(s.ini, [("MireloPos", positions(BENT))])
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    s.move(250, 122)
    tip = s.wait("the read-out", placed_tip(s, lambda t: bool(t)), timeout=20)
    s.settle(0.5)
    crop(s, "readout%s.png" % suffix, windows_box(s) + [tip["rect"]])
    s.move(700, 700)
    s.escape_main()


def fit_picture(s, suffix):
    """The fit of the suite's map case, up to its read-out near the road's end."""
    road = fit.road_points()
    start = (round(road[0][0]) + 2, round(road[0][1]) - 1)
    end = (round(road[-1][0]) - 1, round(road[-1][1]) + 2)
    bar = fit.BAR
    write_ini(s.ini, [("MireloPos", positions([start, end])),
                      ("ScalePos", positions([(bar[0] + 3, 149), (bar[2] - 4, 151)]))])
    with fit.Picture(s, fit.make_map(s.dir)):
        s.launch()
        s.wait("the reference scale", lambda: visible(s.scale()))
        s.right_click(520, 143)
        s.choose_key("l")
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2 - 6)
        laid = s.region(s.main()["hwnd"])["box"]
        s.right_click(*middle)
        s.choose_key("l")
        s.wait("the fitted ruler", lambda: s.region(s.main()["hwnd"])["box"] != laid, timeout=10)
        near_end = [(end[0] - k, end[1] - d) for k in (30, 40, 50) for d in range(2, 16)]
        inside = s.region(s.main()["hwnd"], near_end)["in"]
        s.move(*near_end[inside.index(1)])
        tip = s.wait("the read-out", placed_tip(s, lambda t: bool(t)), timeout=20)
        s.settle(0.5)
        crop(s, "fit%s.png" % suffix, windows_box(s) + [tip["rect"]])
        s.xdo("click", "1")  # the keyboard to the ruler, the pointer on its band
        s.key("Escape")
        s.wait_exit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tree", nargs="?", default=os.path.join(ROOT, "build", "win64"))
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    session_args = argparse.Namespace(exe=os.path.join(tree, "shell", "orvane.exe"),
                                      probe=os.path.join(tree, "tests", "e2e", "probe.exe"),
                                      work=os.path.join(tree, "pictures"), shard=0, case=None)
    for path in (session_args.exe, session_args.probe):
        if not os.path.exists(path):
            raise SystemExit("pictures.py: %s is missing: build the tree first" % path)
    with Session(session_args):  # the prefix and the display, made once
        pass
    for picture in (menu_picture, readout_picture, fit_picture):
        for suffix, lang in LANGUAGES:
            session_args.case = picture.__name__ + suffix.replace("-", "_")
            with Session(session_args) as s:
                if lang:
                    s.use_locale(lang, SCALE_TITLE_EN)
                picture(s, suffix)
    Session(argparse.Namespace(**dict(vars(session_args), case=None))).stop_all()


if __name__ == "__main__":
    main()
