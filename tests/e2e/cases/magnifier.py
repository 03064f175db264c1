"""End-to-end cases of the magnifier beside a dragged handle: over a picture of a known pattern
its pixels are the screen's around the handle enlarged, it is not active, lies off the handle
and goes at the release; the wheel's zoom and the setting are kept in the file; Ctrl slows a
drag to a quarter and Shift with an arrow steps 10 pixels."""

import struct
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)

SIDE = 168  # at 100 %
WS_EX_TRANSPARENT = 0x20
WS_EX_TOOLWINDOW = 0x80
WS_EX_LAYERED = 0x80000
WS_EX_NOACTIVATE = 0x8000000
IDC_SHOW_MAGNIFIER = 1050


def pattern(x, y):
    """A checkerboard of one-pixel squares in blue, with red and green ramps so that no shift
    of the picture by any number of pixels looks the same."""
    return ((x * 5) % 256, (y * 7) % 256, 255 if (x + y) % 2 else 0)


def make_pattern(folder):
    """The pattern over the whole screen as a BMP; returns its path."""
    data = bytearray()
    for y in range(SCREEN_H - 1, -1, -1):  # bottom-up rows, blue first
        row = bytearray()
        for x in range(SCREEN_W):
            r, g, b = pattern(x, y)
            row += bytes((b, g, r))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SCREEN_W, SCREEN_H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    path = os.path.join(folder, "pattern.bmp")
    with open(path, "wb") as f:
        f.write(header + info + data)
    return path


def grid(zoom):
    """The magnified square's pixels across and the shift of the first, as the program lays
    them: the smallest odd count that fills the side, centred."""
    source = -(-SIDE // zoom)
    if source % 2 == 0:
        source += 1
    return source, (SIDE - source * zoom) // 2


def check_magnified(img, rect, centre, zoom):
    """Every whole square of the magnifier shows the screen's pixel at its place around the
    handle's centre, on the same screenshot; left out are each square's first row and column
    (the grid), the crosshair's line, the frame and the zoom's box in the lower right corner.
    Returns how many squares showed the pattern itself (where the band does not lie)."""
    source, shift = grid(zoom)
    c = source // 2
    line = (zoom - 1) // 2
    left, top, right, bottom = rect
    compared = patterned = 0
    wrong = []
    for j in range(source):
        for i in range(source):
            x0, y0 = left + shift + i * zoom, top + shift + j * zoom
            if x0 < left + 1 or y0 < top + 1 or x0 + zoom > right - 1 or y0 + zoom > bottom - 1:
                continue
            if x0 >= right - 48 and y0 >= bottom - 32:
                continue
            want = img.pixel(centre[0] + i - c, centre[1] + j - c)
            for dy in range(1, zoom - 1):
                for dx in range(1, zoom - 1):
                    if (i == c) != (j == c) and (dx == line if i == c else dy == line):
                        continue
                    got = img.pixel(x0 + dx, y0 + dy)
                    if got != want and len(wrong) < 5:
                        wrong.append(((i - c, j - c), (dx, dy), got, want))
            compared += 1
            patterned += want == pattern(centre[0] + i - c, centre[1] + j - c)
    check(not wrong, "magnified pixels differ from the screen around the handle (offset, within, got, "
          "wanted): %s" % wrong)
    check(compared >= (source - 2) ** 2 - 30, "only %d squares compared" % compared)
    return patterned


def check_beside(w, centre):
    left, top, right, bottom = w["rect"]
    check(right - left == SIDE and bottom - top == SIDE, "magnifier of %s" % w["rect"])
    reach = 10  # the handle's radius at 100 %
    check(right <= centre[0] - reach or left > centre[0] + reach or bottom <= centre[1] - reach
          or top > centre[1] + reach, "the magnifier %s covers the handle at %s" % (w["rect"], centre))
    style = WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE
    check(w["exstyle"] & style == style, "magnifier's extended style %#x" % w["exstyle"])


@time_limit(300)
def case_magnifier_drag(s):
    bmp = make_pattern(s.dir)
    with Picture(s, bmp):
        s.launch()
        active = s.ask("gui")["active"]
        # The last handle dragged to the middle of the screen; the button stays down.
        grab = handle_probe_point(RULER_HANDLES[2])
        centre = (640, 500)
        s.press_and_move(grab, (centre[0] + grab[0] - RULER_HANDLES[2][0],
                                centre[1] + grab[1] - RULER_HANDLES[2][1]))
        w = s.wait("the magnifier", lambda: shown_magnifier(s))
        check_beside(w, centre)
        gui = s.ask("gui")
        check(gui["active"] == active and gui["foreground"] != w["hwnd"],
              "the magnifier took the activation: %s" % gui)
        check(w["rect"][0] > centre[0] and w["rect"][3] < centre[1], "not up and to the right: %s"
              % w["rect"])
        s.settle(0.3)
        img = s.shot("magnifier_8x")
        patterned = check_magnified(img, w["rect"], centre, 8)
        check(patterned >= 100, "only %d squares show the pattern" % patterned)

        # The wheel up: 16x, shown at once.
        s.xdo("click", "4")
        s.settle(0.5)
        w = s.wait("the magnifier", lambda: shown_magnifier(s))
        img = s.shot("magnifier_16x")
        check(check_magnified(img, w["rect"], centre, 16) >= 20, "the pattern is not shown at 16x")
        s.release()
        s.wait("the magnifier to go", lambda: shown_magnifier(s) is None, timeout=5)

        # Near the top right corner it stands to the left of the handle and below it.
        corner = (SCREEN_W - 30, 24)
        start = handle_probe_point(centre)
        s.press_and_move(start, (corner[0] + start[0] - centre[0], corner[1] + start[1] - centre[1]))
        w = s.wait("the magnifier at the corner", lambda: shown_magnifier(s))
        check_beside(w, corner)
        check(w["rect"][2] <= corner[0] and w["rect"][1] > corner[1] and w["rect"][2] <= SCREEN_W,
              "not left of and below the handle in the corner: %s" % w["rect"])
        check(check_magnified(s.shot(), w["rect"], corner, 16) >= 10, "the pattern is not shown at the corner")
        # Esc during the drag takes it away and leaves the program running.
        s.key("Escape")
        s.wait("the magnifier to go at Esc", lambda: shown_magnifier(s) is None, timeout=5)
        s.settle(0.3)
        check(s.main() is not None, "Esc during the drag ended the program")
        s.release()
        # The ruler has the keyboard from the drag; the picture lies under every point of it.
        s.key("Escape")
        check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(ini["Mirelo"]["KakudaiBai"] == "16" and ini["Mirelo"]["Kakudai"] == "1",
          "stored magnifier %s" % ini["Mirelo"])
    check(handles_of(ini, "MireloPos")[2] == corner, "stored handles %s" % handles_of(ini, "MireloPos"))


def case_magnifier_slow_and_big_steps(s):
    s.launch()
    # Ctrl held: 40 pixels of the pointer in steps of 3 and a last 1 move the handle 10.
    grab = handle_probe_point(RULER_HANDLES[2])
    s.press_and_move(grab, grab, 1)
    s.xdo("keydown", "ctrl")
    x = grab[0]
    for step in [3] * 13 + [1]:
        x += step
        s.move(x, grab[1])
        time.sleep(0.03)
    s.settle(0.3)
    s.xdo("keyup", "ctrl")
    s.release()
    # Shift+Right over handle 0: a step of 10 pixels, and the magnifier for a moment.
    s.move(*handle_probe_point(RULER_HANDLES[0]))
    s.xdo("click", "1")
    s.wait("the ruler to take the keyboard", lambda: s.ask("gui")["active"] == s.main_hwnd, timeout=5)
    s.key("shift+Right")
    w = s.wait("the magnifier after the step", lambda: shown_magnifier(s), timeout=5)
    check_beside(w, (RULER_HANDLES[0][0] + 10, RULER_HANDLES[0][1]))
    s.wait("the magnifier to go after the step", lambda: shown_magnifier(s) is None, timeout=5)
    check(s.escape_main() == 0, "exit code not 0")
    got = handles_of(ini_dict(s.read_ini()), "MireloPos")
    check(got == [(74, 96), (164, 96), (274, 96)], "stored handles %s" % got)


def case_magnifier_setting_off(s):
    s.launch()
    dlg = s.open_settings()
    box = s.children(dlg["hwnd"])[IDC_SHOW_MAGNIFIER]
    check(box["checked"] == 1, "the magnifier's box is not checked at first")
    s.click_control(box)
    check(s.children(dlg["hwnd"])[IDC_SHOW_MAGNIFIER]["checked"] == 0, "the box did not clear")
    s.key_over(dlg, "Return")
    s.wait_closed(SETTINGS_CAPTION)
    grab = handle_probe_point(RULER_HANDLES[2])
    s.press_and_move(grab, (grab[0] + 100, grab[1] + 150))
    s.settle(0.5)
    check(shown_magnifier(s) is None, "a magnifier shows with the setting off")
    s.release()
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(ini["Mirelo"]["Kakudai"] == "0" and ini["Mirelo"]["KakudaiBai"] == "8",
          "stored magnifier %s" % ini["Mirelo"])
    # Kept at the next start: still no magnifier.
    s.launch()
    grab = handle_probe_point((RULER_HANDLES[2][0] + 100, RULER_HANDLES[2][1] + 150))
    s.press_and_move(grab, (grab[0] + 100, grab[1] - 50))
    s.settle(0.5)
    check(shown_magnifier(s) is None, "a magnifier shows after a start with the setting off")
    s.release()
    check(s.escape_main() == 0, "exit code not 0")
