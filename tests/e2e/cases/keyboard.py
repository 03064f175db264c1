"""End-to-end cases of the keyboard: the context menus from Shift+F10, the Menu key and
Alt+Space, F6 and Ctrl+Tab between the two rulers, Tab's selected handle moved with the arrows
and deleted with Delete, all judged by the positions stored at the exit, and F1's About box
where no guide lies beside the program."""

from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


def key_menu(s, key):
    s.key(key)
    return s.wait("a menu from %s" % key, lambda: (lambda m: m if m and m["menu"] else None)(s.menu()))


def start_on_ruler(s):
    """Starts the program and gives the curve ruler the keyboard: its window and the scale's."""
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    main = s.main()
    scale = s.scale()
    take_keyboard(s, main)
    return main, scale


def switch(s, key, to):
    s.key(key)
    s.wait("%s to move the keyboard" % key, lambda: s.ask("gui")["focus"] == to["hwnd"], timeout=5)
    s.settle(0.2)


def case_keyboard_menus(s):
    main, scale = start_on_ruler(s)
    # Away from the ruler both keys open its menu at handle 0, an end: adding is offered there.
    at_first = grey(RULER_MENU_SHOWN, ID_INSERT_HANDLE)
    for key in ("shift+F10", "Menu"):
        with Step(key):
            menu = key_menu(s, key)
            check_menu(menu, at_first, "the curve ruler's menu")
            check(tuple(menu["rect"][:2]) == RULER_HANDLES[0], "menu at %s, not at handle 0" % menu["rect"][:2])
            s.close_menu()
    key_menu(s, "Menu")
    s.choose_key("e")  # a new handle 0, 40 pixels beyond the old one
    # Over the ruler the menu is the one of what lies under the pointer: a middle handle here.
    s.move(168, 92)
    s.settle(0.2)
    check_menu(key_menu(s, "shift+F10"), grey(RULER_MENU_SHOWN, ID_ADD_HANDLE, ID_INSERT_HANDLE),
               "the menu over a middle handle")
    s.choose_key("d")
    s.move(*POINTER_REST)
    # F6 to the scale: its own menu, from either key, and its lock chosen with a letter.
    switch(s, "F6", scale)
    menu = key_menu(s, "shift+F10")
    check_menu(menu, grey(SCALE_MENU_SHOWN, ID_INSERT_HANDLE, ID_DELETE_HANDLE), "the scale's menu")
    check(tuple(menu["rect"][:2]) == SCALE_HANDLES[0], "scale menu at %s" % menu["rect"][:2])
    s.choose_key("o")
    locked = grey(SCALE_MENU_SHOWN, ID_INSERT_HANDLE, ID_DELETE_HANDLE)
    locked[locked.index(ID_HORIZONTAL)] = "+%d" % ID_HORIZONTAL
    check_menu(key_menu(s, "Menu"), locked, "the scale's menu, locked")
    s.close_menu()
    # Esc on the scale ends nothing; F6 takes the keyboard back to the ruler, whose Esc exits.
    s.key("Escape")
    s.settle(0.3)
    check(s.main() is not None, "Esc on the scale ended the program")
    switch(s, "F6", main)
    s.key("Escape")
    check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    got = handles_of(ini, "MireloPos")
    check(got == [(24, 96), (64, 96), (264, 96)], "stored ruler handles %s" % got)
    check(ini["Scale"]["Seigen"] == "1", "the scale's lock: %s" % ini["Scale"]["Seigen"])


def tip_text(s):
    tip = shown_tip(s)
    return tip["text"] if tip else None


def pointer(s):
    loc = dict(kv.split(":", 1) for kv in s.xdo("getmouselocation").split())
    return int(loc["x"]), int(loc["y"])


def case_keyboard_handles(s):
    main, scale = start_on_ruler(s)
    boxes = [(x - 6, y - 6, x + 7, y + 7) for x, y in RULER_HANDLES]
    before = s.shot()
    fills = [before.count(b, CIRCLE) for b in boxes]
    check(all(n > 20 for n in fills), "handle fills before Tab: %s" % fills)
    # Tab selects handle 0, then 1: the selected one is marked, the others stay as they were.
    s.key("Tab", "Tab")
    s.settle(0.3)
    after = s.shot("handle_selected")
    marked = [after.count(b, CIRCLE) for b in boxes]
    check(marked[1] < fills[1] // 4 and marked[0] == fills[0] and marked[2] == fills[2],
          "handle fills with handle 1 selected: %s, before %s" % (marked, fills))
    # The read-out stands beside the selected handle: the length to it, and the total.
    s.wait("the read-out at handle 1", lambda: tip_text(s) == "100 / \u5168\u9577 200", timeout=5)
    # The arrows move the selected handle; the pointer, away from the ruler, stays.
    s.key("Right", "Right", "Right", "Down", "Down")
    s.settle(0.3)
    check(pointer(s) == POINTER_REST, "the pointer moved to %s" % (pointer(s),))
    # Shift+Tab goes back round: 0, then 2, which Delete deletes; the selection goes to 1.
    s.key("shift+Tab", "shift+Tab", "Delete")
    s.settle(0.3)
    s.key("Left", "Left")
    s.key("ctrl+z")  # the two steps of handle 1 since the deletion undo as one
    s.key("Up")
    s.settle(0.3)
    # Ctrl+Tab to the scale: Tab selects its handle 0, Shift+Tab then its handle 1.
    switch(s, "ctrl+Tab", scale)
    s.wait("the curve ruler's read-out to go with the keyboard", lambda: tip_text(s) is None, timeout=5)
    s.key("Tab", "Up", "Up", "shift+Tab", "Left")
    s.wait("the scale's read-out", lambda: tip_text(s) == "100 = 99.0 px", timeout=5)
    switch(s, "ctrl+Tab", main)
    # Esc ends the program also with a handle selected.
    s.key("Tab")
    s.wait("the read-out at handle 0", lambda: tip_text(s) is not None and tip_text(s).startswith("0 / "), timeout=5)
    s.key("Escape")
    check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    got = handles_of(ini, "MireloPos")
    check(got == [(64, 96), (167, 97)], "stored ruler handles %s" % got)
    got = handles_of(ini, "ScalePos")
    check(got == [(64, 62), (163, 64)], "stored scale handles %s" % got)


def case_keyboard_alt_space(s):
    main, scale = start_on_ruler(s)
    # Alt+Space opens the menu where Shift+F10 does, and it stays open once Alt is let go.
    menu = key_menu(s, "alt+space")
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_INSERT_HANDLE), "the curve ruler's menu")
    check(tuple(menu["rect"][:2]) == RULER_HANDLES[0], "menu at %s, not at handle 0" % menu["rect"][:2])
    s.settle(0.3)
    check(s.menu() is not None, "the menu closed when Alt was let go")
    s.choose_key("e")  # a new handle 0, 40 pixels beyond the old one
    # Alt alone opens nothing and leaves the keys to the ruler: Tab and an arrow still act.
    s.key("alt")
    s.settle(0.3)
    check(s.menu() is None, "Alt alone opened a menu")
    s.key("Tab", "Down")
    s.settle(0.3)
    # On the scale: its own menu at its handle 0, and a lock chosen with a letter. Alt+F4 does
    # nothing there, as Esc does nothing.
    switch(s, "F6", scale)
    menu = key_menu(s, "alt+space")
    check_menu(menu, grey(SCALE_MENU_SHOWN, ID_INSERT_HANDLE, ID_DELETE_HANDLE), "the scale's menu")
    check(tuple(menu["rect"][:2]) == SCALE_HANDLES[0], "scale menu at %s" % menu["rect"][:2])
    s.choose_key("o")
    s.key("alt+F4")
    s.settle(0.5)
    check(s.main() is not None and visible(s.scale()), "Alt+F4 on the scale ended or hid something")
    # Alt+F4 on the curve ruler ends the program as Esc does, saving the handles.
    switch(s, "F6", main)
    s.key("alt+F4")
    check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    got = handles_of(ini, "MireloPos")
    check(got == [(24, 97), (64, 96), (164, 96), (264, 96)], "stored ruler handles %s" % got)
    check(ini["Scale"]["Seigen"] == "1", "the scale's lock: %s" % ini["Scale"]["Seigen"])


def case_keyboard_help(s):
    # No guide beside the program: F1 shows the About box, on either ruler, and Esc closes it.
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    check(not os.path.exists(os.path.join(s.dir, "GUIDE.txt")), "a guide lies beside the program")
    scale = s.scale()
    main = s.main()
    take_keyboard(s, main)
    for at in ("the curve ruler", "the scale"):
        with Step(at):
            s.key("F1")
            about = s.wait_shown("バージョン情報")
            check(about["owner"] == main["hwnd"], "About box owned by %s" % about["owner"])
            s.key("Escape")
            s.wait_closed("バージョン情報")
            check(s.main() is not None, "Esc in the About box ended the program")
        switch(s, "F6", scale)


# Text files given to Notepad, for one case: the suite's prefix has no program for them (and
# its Wine reads no per-user classes).
TEXT_FILES = "HKCR\\.txt"


def wine_reg(s, *args):
    r = subprocess.run([s.wine_run, "reg"] + list(args), env=s.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=START_TIMEOUT)
    return r.returncode == 0


def case_keyboard_help_guide(s):
    # With GUIDE.txt beside the program F1 opens it in Notepad, and no About box comes: through the
    # shell where text files are given to Notepad, and by the program itself where they have no
    # program (as in a fresh prefix, where the shell fails with no word said).
    with open(os.path.join(s.dir, "GUIDE.txt"), "wb") as f:
        f.write(b"\xef\xbb\xbfOrvane\r\n")
    for associated in (True, False):
        with Step("text files %s" % ("given to Notepad" if associated else "with no program")):
            if associated:
                check(wine_reg(s, "add", TEXT_FILES, "/ve", "/d", "txtfile", "/f"),
                      "could not give text files to Notepad")
            try:
                s.launch()
                take_keyboard(s, s.main())
                s.key("F1")
                notepad = s.wait("Notepad with the guide",
                                 lambda: s.xdo_list("search", "--onlyvisible", "--name", "^GUIDE\\.txt - "),
                                 timeout=30)
                check(s.dialog("バージョン情報") is None, "the About box came as well")
                others = [w["text"] for w in s.windows() if w["class"] == "#32770" and w["visible"]
                          and w["hwnd"] != s.scale()["hwnd"]]
                check(not others, "a dialog came as well: %s" % others)
                os.kill(int(s.xdo("getwindowpid", notepad[0]).strip()), signal.SIGTERM)
                s.wait("Notepad to end", lambda: not s.xdo_list("search", "--name", "^GUIDE\\.txt - "), timeout=15)
                check(s.escape_main() == 0, "exit code not 0")
            finally:
                if associated:
                    wine_reg(s, "delete", TEXT_FILES, "/f")


def scale_shown(s):
    """Showing the scale, alone from the settings dialog or with the curve ruler from the icon,
    leaves the keyboard with the curve ruler: no click, and Esc ends the program."""
    main, scale = start_on_ruler(s)
    for how in ("the settings dialog", "the icon"):
        with Step(how):
            if how == "the icon":
                s.tray_double_click()
                s.wait("both windows to hide", lambda: not visible(s.main()) and not visible(s.scale()))
                s.tray_double_click()
            else:
                for shown in (False, True):
                    dlg = s.open_settings()
                    s.key_over(dlg, "alt+s")
                    check(s.children(dlg["hwnd"])[1012]["checked"] == shown, "show-scale box not toggled")
                    s.key_over(dlg, "Return")
                    s.wait_closed(SETTINGS_CAPTION)
                    s.wait("the scale to %s" % ("show" if shown else "hide"), lambda: visible(s.scale()) == shown)
                    s.move(*POINTER_REST)
            s.wait("both windows shown", lambda: visible(s.main()) and visible(s.scale()))
            s.settle(0.5)
            gui = s.ask("gui")
            check(gui["active"] == main["hwnd"] and gui["focus"] == main["hwnd"],
                  "the keyboard is on %s, not on the curve ruler %s" % (gui, main["hwnd"]))
    s.xdo("key", "Escape")
    check(s.wait_exit() == 0, "exit code not 0")


def case_keyboard_scale_shown(s):
    scale_shown(s)


def case_keyboard_scale_shown_managed(s):
    # A window manager gives the keyboard to a window that has just been shown.
    with WindowManager(s):
        scale_shown(s)


def case_keyboard_undo_readout(s):
    # The read-out beside a selected handle follows Ctrl+Z and Ctrl+Y, on either ruler.
    main, scale = start_on_ruler(s)
    table = [("the curve ruler", None, ["Tab", "Tab"], "Right", "100 / \u5168\u9577 200", "102 / \u5168\u9577 200"),
             ("the scale", "F6", ["Tab"], "Left", "100 = 100.0 px", "100 = 102.0 px")]
    for what, switch_key, select, step, laid, moved in table:
        with Step(what):
            if switch_key:
                switch(s, switch_key, scale)
            s.key(*select)
            s.wait("the read-out at the selected handle", lambda: tip_text(s) == laid, timeout=5)
            s.key(step, step)
            s.wait("the read-out after two steps", lambda: tip_text(s) == moved, timeout=5)
            for key, text in (("ctrl+z", laid), ("ctrl+y", moved), ("ctrl+z", laid)):
                s.key(key)
                s.wait("the read-out after %s to read %r (it reads %r)" % (key, text, tip_text(s)),
                       lambda: tip_text(s) == text, timeout=5)
    switch(s, "F6", main)
    s.key("Escape")
    check(s.wait_exit() == 0, "exit code not 0")


def case_keyboard_insert(s):
    # With a handle selected and the pointer away, Insert and the menu's Insert Handle put a handle
    # halfway along the curve to the next handle (to the one before, from the last), and select it.
    main, scale = start_on_ruler(s)
    s.key("Tab", "Tab")  # handle 1, at 164
    s.wait("the read-out at handle 1", lambda: tip_text(s) == "100 / \u5168\u9577 200", timeout=5)
    s.key("Insert")  # at 214, halfway to 264
    s.wait("the read-out at the new handle", lambda: tip_text(s) == "150 / \u5168\u9577 200", timeout=5)
    menu = key_menu(s, "shift+F10")
    check(tuple(menu["rect"][:2]) == (214, 96), "menu at %s, not at the new handle" % menu["rect"][:2])
    check_menu(menu, grey(RULER_MENU_SHOWN, ID_ADD_HANDLE), "the menu at the selected middle handle")
    s.choose_key("i")  # at 239, halfway to 264
    s.key("Tab")  # the last handle, at 264
    s.wait("the read-out at the last handle", lambda: tip_text(s) == "200 / \u5168\u9577 200", timeout=5)
    s.key("Insert")  # halfway back to 239
    s.wait("the read-out at the handle before the last",
           lambda: tip_text(s) in ("187 / \u5168\u9577 200", "188 / \u5168\u9577 200"), timeout=5)
    s.key("ctrl+z")  # one insertion undoes as one step
    s.wait("the read-out after the undo", lambda: (tip_text(s) or "").endswith("\u5168\u9577 200"), timeout=5)
    s.key("ctrl+y", "Escape")
    check(s.wait_exit() == 0, "exit code not 0")
    got = handles_of(ini_dict(s.read_ini()), "MireloPos")
    check(got[:4] == [(64, 96), (164, 96), (214, 96), (239, 96)] and got[4] in ((251, 96), (252, 96))
          and got[5:] == [(264, 96)], "stored ruler handles %s" % got)
