"""End-to-end cases of the notification icon: its pictures and tips, a restarting shell, and
its menu."""

from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


def case_tray_icon(s):
    for show_scale in ("1", "0"):
        write_ini(s.ini, [("Mirelo", [("ScaleShow", show_scale)])])
        s.launch()
        if show_scale == "1":
            s.wait("the reference scale", lambda: visible(s.scale()))
        s.settle(0.5)
        check(visible(s.scale()) == (show_scale == "1"), "ScaleShow %s: scale shown %s" % (show_scale, visible(s.scale())))
        check(s.tray_present(), "no notification icon after start")
        tip = s.tray_tip("Orvane")
        check(tip == "Orvane", "tip %r while shown" % tip)
        shown, hidden = s.tray_fill()
        check(shown > 10 and shown > hidden, "icon not in its shown picture (%d, %d)" % (shown, hidden))
        s.tray_double_click()
        s.wait("both windows to hide", lambda: not visible(s.main()) and not visible(s.scale()))
        check(s.tray_present(), "icon gone after hiding")
        tip = s.tray_tip("Orvane [非表示]")
        check(tip == "Orvane [非表示]", "tip %r while hidden" % tip)
        shown, hidden = s.tray_fill()
        check(hidden > 10 and hidden > shown, "icon not in its hidden picture (%d, %d)" % (shown, hidden))
        s.tray_double_click()
        s.wait("the main window to show again", lambda: visible(s.main()))
        if show_scale == "1":
            s.wait("the scale to show again", lambda: visible(s.scale()))
        else:
            s.settle(1.0)
            check(not visible(s.scale()), "the scale showed although ScaleShow is 0")
        tip = s.tray_tip("Orvane")
        check(tip == "Orvane", "tip %r, not back to Orvane" % tip)
        shown, hidden = s.tray_fill()
        check(shown > 10 and shown > hidden, "icon not back in its shown picture (%d, %d)" % (shown, hidden))
        check(s.escape_main() == 0, "exit code not 0")
        check(ini_dict(s.read_ini())["Mirelo"]["ScaleShow"] == show_scale, "ScaleShow changed")
        check(s.ask("tray %d" % s.main_hwnd)["present"] == 0, "icon left behind after exit")


def case_taskbar_created(s):
    """A restarting shell forgets every icon and then announces itself: the icon comes back in the
    state the program is in, hidden or shown."""
    s.launch()
    check(s.tray_present(), "no notification icon after start")
    s.tray_double_click()
    s.wait("the windows to hide", lambda: not visible(s.main()))
    check(s.tray_tip("Orvane [非表示]") == "Orvane [非表示]", "tip not the hidden one")
    for state, tip in (("hidden", "Orvane [非表示]"), ("shown", "Orvane")):
        with Step("re-created while " + state):
            check(s.ask("traydel %d" % s.main_hwnd)["deleted"] == 1, "could not drop the icon")
            check(not s.tray_present(), "icon still present after the shell dropped it")
            s.ask("taskbarcreated")
            s.wait("the icon to come back", s.tray_present, timeout=10)
            shown_tip_text = s.tray_tip(tip)
            check(shown_tip_text == tip, "re-added icon shows the tip %r" % shown_tip_text)
            shown, hidden = s.tray_fill()
            ok = hidden > 10 and hidden > shown if state == "hidden" else shown > 10 and shown > hidden
            check(ok, "re-added icon not in the %s picture (%d, %d)" % (state, shown, hidden))
            check(visible(s.main()) == (state == "shown"), "re-adding the icon changed the window")
            if state == "hidden":
                s.tray_double_click()
                s.wait("the window to show", lambda: visible(s.main()))
    check(s.escape_main() == 0, "exit code not 0")


def case_tray_menu(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    menu = s.tray_menu()
    s.shot("tray_menu")
    check_menu(menu, TRAY_MENU, "icon menu while shown")
    check(menu["menu"]["default"] == ID_HIDE, "default item %d while shown" % menu["menu"]["default"])
    s.choose_key("h")
    s.wait("both windows to hide", lambda: not visible(s.main()) and not visible(s.scale()))
    menu = s.tray_menu()
    check_menu(menu, [ID_SETTINGS, SEP, ID_SHOW, SEP, ID_ABOUT, ID_EXIT], "icon menu while hidden")
    check(menu["menu"]["default"] == ID_SHOW, "default item %d while hidden" % menu["menu"]["default"])
    s.choose_key("n")
    s.wait("both windows to show", lambda: visible(s.main()) and visible(s.scale()))
    # The About box greys its own item.
    menu = s.tray_menu()
    s.choose_key("a")
    about = s.wait_shown("バージョン情報")
    s.shot("about")
    menu = s.tray_menu()
    check_menu(menu, TRAY_MENU[:4] + ["~%d" % ID_ABOUT, ID_EXIT], "icon menu with the About box open")
    s.close_menu()
    s.key_over(about, "Escape")
    s.wait_closed("バージョン情報")
    # The settings dialog greys "設定(&S)..." in the icon's menu and in the scale's menu.
    dlg = s.open_settings()
    menu = s.tray_menu()
    check_menu(menu, ["~%d" % ID_SETTINGS] + TRAY_MENU[1:], "icon menu with the settings dialog open")
    s.close_menu()
    menu = s.right_click(90, 50)
    check_menu(menu, ["~%d" % ID_SETTINGS] + grey(SCALE_MENU_SHOWN, ID_ADD_HANDLE, ID_DELETE_HANDLE)[1:],
               "scale menu with the settings dialog open")
    s.close_menu()
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
