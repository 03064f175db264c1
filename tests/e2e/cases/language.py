"""End-to-end cases of the interface language: English under an English or a German Wine
locale, Japanese under the Japanese one, and the settings file's Language key forcing either."""

import re
from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)

ABOUT_EN = "About Orvane"
ABOUT_JA = "バージョン情報"
# The settings dialog's controls and the names of the colours their choosers edit.
SETTINGS_TEXT_EN = {
    1009: "Always on &top", 1000: "&Background...", 1003: "&Marks...", 1001: "●", 1002: "○",
    1012: "&Show", 1020: "Backgroun&d...", 1021: "&Numbers...", 1022: "●", 1023: "○", 1: "OK",
    2: "Cancel",
}
GROUPS_EN = ["Ruler colours", "Reference scale"]
CHOOSERS_EN = [(1000, "Background"), (1001, "Handle"), (1002, "Handle edge"), (1003, "Marks"),
               (1021, "Numbers")]
LANGUAGE_EN = [("Option", [("Language", "en")])]
LANGUAGE_JA = [("Option", [("Language", "ja")])]


def menu_texts(menu):
    return [item["text"] for item in menu["menu"]["items"] if not item["type"] & MFT_SEPARATOR]


def check_texts(menu, texts, what):
    """Every item of an open menu reads as texts has it for its command."""
    items = [i for i in menu["menu"]["items"] if not i["type"] & MFT_SEPARATOR]
    check(items, "%s: no items" % what)
    wrong = [(i["id"], i["text"]) for i in items if i["text"] != texts.get(i["id"])]
    check(not wrong, "%s: items %s" % (what, wrong))


def scale_point(s):
    """A screen point on the reference scale's band."""
    sc = s.scale()
    left, top, right, bottom = s.region(sc["hwnd"])["box"]
    candidates = [(left + (right - left) * i // 8, top + (bottom - top) * j // 4)
                  for j in (1, 2, 3) for i in range(2, 7)]
    inside = s.region(sc["hwnd"], candidates)["in"]
    check(any(inside), "no point inside the reference scale's region")
    return candidates[inside.index(True)]


def wait_dialog(s, caption):
    """A dialog of the program, shown. Wine names the X window in the locale's character set,
    which under a locale the system lacks has no Japanese: such a caption is waited for only
    at the program, then given the time to reach the screen."""
    if caption.isascii():
        return s.wait_shown(caption)
    dlg = s.wait(caption, lambda: s.dialog(caption))
    s.settle(1.0)
    return dlg


def check_language(s, texts, settings_caption, about_caption, what):
    """The program as it shows itself: the curve ruler's and the scale's menus, the scale
    window's title, the settings dialog's and the About box's captions."""
    with Step(what):
        s.wait("the reference scale titled %r" % s.scale_title, lambda: visible(s.scale()))
        menu = s.right_click(*s.inside_main())
        check_texts(menu, texts, "curve ruler menu")
        s.close_menu()
        menu = s.right_click(*scale_point(s))
        check_texts(menu, texts, "scale menu")
        s.close_menu()
        s.right_click(*s.inside_main())
        s.choose_key("s")
        dlg = wait_dialog(s, settings_caption)
        s.key_over(dlg, "Escape")
        s.wait(settings_caption + " to close", lambda: s.dialog(settings_caption) is None)
        s.right_click(*s.inside_main())
        s.choose_key("b" if about_caption == ABOUT_EN else "a")
        about = wait_dialog(s, about_caption)
        s.key_over(about, "Escape")
        s.wait(about_caption + " to close", lambda: s.dialog(about_caption) is None)
        s.settle(0.3)


@time_limit(300)
def case_english_interface(s):
    s.use_locale("en_US.UTF-8")
    # A straight 800-pixel ruler and a 200-pixel scale for 100 units: the ruler measures 400.0.
    write_ini(s.ini, [("MireloPos", [("X000", "100"), ("Y000", "300"), ("X001", "900"), ("Y001", "300")]),
                      ("ScalePos", [("X000", "64"), ("Y000", "64"), ("X001", "264"), ("Y001", "64")])])
    m = s.launch()
    check(m["text"] == "Orvane", "main window titled %r" % m["text"])
    s.wait("the reference scale titled %r" % SCALE_TITLE_EN, lambda: visible(s.scale()))

    # The three menus, item by item.
    menu = s.right_click(*s.inside_main())
    s.shot("menu_ruler")
    check([i for i, _, _ in items_of(menu, MENU_TEXT_EN)] ==
          [ID_SETTINGS, SEP, ID_ADD_HANDLE, ID_INSERT_HANDLE, ID_DELETE_HANDLE, ID_FIT_LINE, ID_FLIP,
           ID_REVERSE_MARKS, SEP, ID_ADD_TO_TOTAL, ID_CLEAR_TOTAL, SEP, ID_HIDE, SEP, ID_ABOUT, ID_EXIT],
          "curve ruler menu")
    s.close_menu()
    menu = s.right_click(*scale_point(s))
    check([i for i, _, _ in items_of(menu, MENU_TEXT_EN)] == SCALE_MENU_SHOWN, "scale menu")
    s.close_menu()
    menu = s.tray_menu()
    check_menu(menu, TRAY_MENU, "icon menu", MENU_TEXT_EN)
    s.close_menu()

    # The icon's tip, shown and hidden.
    check(s.tray_tip("Orvane") == "Orvane", "icon tip while shown")
    s.tray_double_click()
    s.wait("both windows to hide", lambda: not visible(s.main()) and not visible(s.scale()))
    check(s.tray_tip("Orvane [hidden]") == "Orvane [hidden]", "icon tip while hidden")
    s.tray_double_click()
    s.wait("both windows to show", lambda: visible(s.main()) and visible(s.scale()))

    # The read-out, halfway along the ruler.
    rows = [300, 301, 299, 302, 298]
    inside = s.region(s.main()["hwnd"], [(500, y) for y in rows])["in"]
    check(any(inside), "no row next to the edge is on the ruler")
    s.move(500, rows[inside.index(True)])
    tip = s.wait("the hover read-out",
                 placed_tip(s, lambda t: re.fullmatch(r"200[.,]0 / Total 400[.,]0", t)),
                 timeout=20)
    s.shot("readout")
    s.move(*POINTER_REST)
    s.wait("the read-out to go", lambda: shown_tip(s) is None, timeout=10)

    # The settings dialog: every control's text, the colour choosers' captions.
    s.right_click(*s.inside_main())
    s.choose_key("s")
    dlg = s.wait_shown(SETTINGS_CAPTION_EN)
    s.shot("settings")
    kids = s.children(dlg["hwnd"])
    for control, text in SETTINGS_TEXT_EN.items():
        check(kids[control]["text"] == text, "control %d reads %r" % (control, kids[control]["text"]))
    groups = [c["text"] for c in s.ask("children %d" % dlg["hwnd"])["windows"]
              if c["class"] == "Button" and c["style"] & 0xF == 7]  # BS_GROUPBOX
    check(groups == GROUPS_EN, "group boxes %s" % groups)
    for button, name in CHOOSERS_EN:
        with Step("button %d" % button):
            chooser = s.choose_colour(dlg, button, name + " - Orvane", confirm=False,
                                      shot="chooser" if button == 1000 else None)
            check(chooser["text"] == name + " - Orvane", "chooser caption %r" % chooser["text"])
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION_EN)

    # The About box.
    s.right_click(*s.inside_main())
    s.choose_key("b")
    about = s.wait_shown(ABOUT_EN)
    s.shot("about")
    # The icon's static holds the icon's number, not a text.
    texts = [c["text"] for c in s.ask("children %d" % about["hwnd"])["windows"]
             if c["text"] and not c["text"].startswith("\uffff")]
    check(texts == ["Orvane Version 1.1.0", "A ruler for curves", "OK"], "About box reads %s" % texts)
    s.key_over(about, "Escape")
    s.wait_closed(ABOUT_EN)

    # Esc ends the program; the file says nothing of a language, as none was asked for.
    check(s.escape_main() == 0, "exit code not 0")
    check("Option" not in ini_dict(s.read_ini()), "a language was stored: %s" % s.read_ini())


def case_english_for_other_languages(s):
    # A German user interface gets English, not whichever language the resources hold first.
    s.use_locale("de_DE.UTF-8")
    s.launch()
    check_language(s, MENU_TEXT_EN, SETTINGS_CAPTION_EN, ABOUT_EN, "German locale")
    check(s.escape_main() == 0, "exit code not 0")


@time_limit(300)
def case_forced_language(s):
    # Language=en under the Japanese locale, Language=ja under the English one; each start keeps
    # the key as it was and writes the rest as ever.
    write_ini(s.ini, default_ini() + LANGUAGE_EN)
    s.scale_title = SCALE_TITLE_EN
    s.launch()
    check_language(s, MENU_TEXT_EN, SETTINGS_CAPTION_EN, ABOUT_EN, "Language=en, Japanese locale")
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini()) == ini_dict(default_ini() + LANGUAGE_EN), "stored %s" % s.read_ini())

    s.use_locale("en_US.UTF-8", scale_title=SCALE_TITLE)
    write_ini(s.ini, default_ini() + LANGUAGE_JA)
    s.launch()
    check_language(s, MENU_TEXT, SETTINGS_CAPTION, ABOUT_JA, "Language=ja, English locale")
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini()) == ini_dict(default_ini() + LANGUAGE_JA), "stored %s" % s.read_ini())

    # Without the key the English locale has its way.
    write_ini(s.ini, default_ini() + [("Option", [("Language", "fr")])])
    s.scale_title = SCALE_TITLE_EN
    s.launch()
    check_language(s, MENU_TEXT_EN, SETTINGS_CAPTION_EN, ABOUT_EN, "Language=fr, English locale")
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini())["Option"] == {"Language": "fr"}, "an unknown language was not kept")
