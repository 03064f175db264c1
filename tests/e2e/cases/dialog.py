"""End-to-end cases of the settings dialog and the colour chooser: cancel and OK, the unit
edit, the show-scale box, the chooser's captions and custom colours, and an exit while the
dialog is open."""

from harness import *  # noqa: F401,F403 (the harness is the cases' vocabulary)


NEW_BACK = (10, 20, 30)
NEW_BACK_REF = 30 << 16 | 20 << 8 | 10  # the same colour as 0x00BBGGRR


def swatch_colour(s, dlg, control_id):
    c = s.children(dlg["hwnd"])[control_id]["rect"]
    return s.shot().pixel((c[0] + c[2]) // 2, (c[1] + c[3]) // 2)


def change_everything(s, dlg):
    """Background colour through the chooser, the unit, and both check boxes."""
    s.choose_colour(dlg, 1000, "背景 - Orvane", NEW_BACK)
    check(swatch_colour(s, dlg, 1004) == NEW_BACK, "the swatch does not show the chosen colour")
    check(s.set_unit(dlg, "150") == "150", "unit edit does not hold 150")
    kids = s.children(dlg["hwnd"])
    check(kids[1009]["checked"] == 0 and kids[1012]["checked"] == 1, "unexpected initial check boxes")
    s.key_over(dlg, "alt+f", "alt+s")
    kids = s.children(dlg["hwnd"])
    check(kids[1009]["checked"] == 1 and kids[1012]["checked"] == 0, "check boxes did not toggle")


def case_settings_cancel(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    dlg = s.open_settings()
    s.shot("settings")
    change_everything(s, dlg)
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    s.settle(0.5)
    check(not (s.main()["exstyle"] & WS_EX_TOPMOST), "Cancel made the ruler topmost")
    check(visible(s.scale()), "Cancel hid the scale")
    img = s.shot()
    check(img.fraction((124, 77, 149, 88), RULER_BACK) >= 0.9, "Cancel changed the ruler's colour")
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini()) == ini_dict(default_ini()), "Cancel changed the stored settings")


@smoke
def case_settings_ok(s):
    s.launch()
    s.wait("the reference scale", lambda: visible(s.scale()))
    dlg = s.open_settings()
    change_everything(s, dlg)
    s.key_over(dlg, "alt+o")
    s.wait_closed(SETTINGS_CAPTION)
    s.wait("the scale to hide", lambda: not visible(s.scale()))
    s.settle(0.5)
    check(s.main()["exstyle"] & WS_EX_TOPMOST, "OK did not make the ruler topmost")
    img = s.shot("settings_ok_after")
    f = img.fraction((124, 77, 149, 88), NEW_BACK)
    check(f >= 0.5, "the ruler is not drawn in the new background colour (%.2f)" % f)
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    expected = ini_dict(default_ini())
    expected["Mirelo"].update(Haikei=str(NEW_BACK_REF), Temae="1", ScaleShow="0")
    expected["Scale"]["Unit"] = "150"
    check(ini == expected, "stored settings %s, expected %s" % (ini, expected))


def refusal(s, dlg):
    """The message box that OK brings up over the dialog for a number it refuses: its text, once
    it has been answered with Enter."""
    box = s.wait("the refusal's message", lambda: s.dialog("Orvane"))
    text = [c["text"] for c in s.children(box["hwnd"]).values() if c["id"] == 0xFFFF]
    s.key_over(box, "Return")
    s.wait("the message to close", lambda: s.dialog("Orvane") is None)
    s.settle(0.3)
    return text[0] if text else ""


def case_unit_validation(s):
    """The count typed as a user types it stays as typed; OK refuses what is not a whole number
    from 50 to 200 with a message that names the field and the range, and keeps the dialog open
    with the text and the keyboard in the field; the arrows step within the range."""
    s.launch()
    dlg = s.open_settings()
    edit = s.children(dlg["hwnd"])[1010]
    unit = lambda: s.children(dlg["hwnd"])[1010]["text"]

    def retype(keys):
        s.click_control(edit)
        s.key("End", "shift+Home")
        if keys:
            s.type_text(keys)
        else:
            s.key("Delete")
        s.settle(0.3)

    for typed in ("7", "", "49", "201", "2000"):
        with Step("typing %r and Enter" % typed):
            retype(typed)
            s.key("Tab")
            s.settle(0.3)
            check(unit() == typed, "the edit shows %r after leaving it" % unit())
            s.key_over(dlg, "Return")
            said = refusal(s, dlg)
            check(said == "「目盛り数」には 50 から 200 までの整数を入力してください。",
                  "the message says %r" % said)
            check(s.dialog(SETTINGS_CAPTION), "the dialog closed")
            check(unit() == typed, "the edit shows %r after the message" % unit())
    for typed, keys, shown in (("199", ("Up", "Up"), "200"), ("51", ("Down", "Down"), "50"), ("7", ("Up",), "51")):
        with Step("%s after typing %r" % ("+".join(keys), typed)):
            retype(typed)
            s.key(*keys)
            s.settle(0.3)
            check(unit() == shown, "the edit shows %r" % unit())
    retype("150")
    s.key("Return")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
    check(ini_dict(s.read_ini())["Scale"]["Unit"] == "150", "stored unit is not 150")


SCALE_BUTTONS = (1020, 1021, 1022, 1023)
SCALE_SWATCHES = (1024, 1025, 1027)


def case_show_scale_check(s):
    s.launch()
    dlg = s.open_settings()
    kids = s.children(dlg["hwnd"])
    check(all(kids[b]["enabled"] for b in SCALE_BUTTONS), "scale buttons greyed with the scale shown")
    face = s.shot().pixel(dlg["client"][0] + 3, dlg["client"][1] + 3)  # the dialog's own face colour
    s.key_over(dlg, "alt+s")
    kids = s.children(dlg["hwnd"])
    check(kids[1012]["checked"] == 0, "show-scale box not unchecked")
    check(not any(kids[b]["enabled"] for b in SCALE_BUTTONS), "scale buttons not greyed")
    check(kids[1010]["enabled"] and kids[1011]["enabled"], "the unit edit was greyed")
    img = s.shot("settings_scale_unchecked")
    for sw in SCALE_SWATCHES:
        r = kids[sw]["rect"]
        check(img.pixel((r[0] + r[2]) // 2, (r[1] + r[3]) // 2) == face, "swatch %d not in the face colour" % sw)
    s.key_over(dlg, "alt+s")
    kids = s.children(dlg["hwnd"])
    check(all(kids[b]["enabled"] for b in SCALE_BUTTONS), "scale buttons not enabled again")
    r = kids[1024]["rect"]
    check(s.shot().pixel((r[0] + r[2]) // 2, (r[1] + r[3]) // 2) == SCALE_BACK, "scale background swatch not repainted")
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")


def case_chooser_captions(s):
    s.launch()
    dlg = s.open_settings()
    table = [(1000, "背景", 1004), (1001, "円", 1005), (1002, "円の縁", 1005), (1003, "目盛り", 1007),
             (1020, "背景", 1024), (1021, "数字", 1027), (1022, "円", 1025), (1023, "円の縁", 1025)]
    for button, name, swatch in table:
        with Step("button %d" % button):
            before = swatch_colour(s, dlg, swatch)
            # On two of them a colour is typed before the cancel: nothing changes either way.
            typed = NEW_BACK if button in (1000, 1023) else None
            chooser = s.choose_colour(dlg, button, name + " - Orvane", typed, confirm=False,
                                      shot="chooser" if button == 1000 else None)
            check(chooser["text"] == name + " - Orvane", "chooser caption %r" % chooser["text"])
            check(swatch_colour(s, dlg, swatch) == before, "cancelled chooser changed swatch %d" % swatch)
    s.key_over(dlg, "alt+o")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    check(ini == ini_dict(default_ini()), "cancelled choosers changed the stored colours: %s" % ini)


def case_custom_colours(s):
    s.launch()
    dlg = s.open_settings()
    s.click_control(s.children(dlg["hwnd"])[1000])
    chooser = s.wait_shown("背景 - Orvane")
    s.key_over(chooser, "alt+d")
    s.settle(0.3)
    kids = s.children(chooser["hwnd"])
    added = [(10, 20, 30), (200, 100, 50)]
    for rgb in added:
        for edit_id, value in zip((706, 707, 708), rgb):
            s.click_control(kids[edit_id])
            s.key("End", "shift+Home")
            s.type_text(str(value))
        s.click_control(kids[712])  # "Add to Custom Colors"
    s.shot("chooser_custom")
    s.key_over(chooser, "Escape")  # the custom colours stay even when the choice is cancelled
    s.wait_closed("背景 - Orvane")
    s.key_over(dlg, "Escape")
    s.wait_closed(SETTINGS_CAPTION)
    check(s.escape_main() == 0, "exit code not 0")
    mirelo = ini_dict(s.read_ini())["Mirelo"]
    # The platform dialog picks the slots; the program must store whatever it left there.
    ramp = {"IroMake%X" % i: str(i * 1052688) for i in range(16)}
    got = {k: v for k, v in mirelo.items() if k.startswith("IroMake")}
    check(set(got) == set(ramp), "custom colour keys %s" % sorted(got))
    changed = {k: v for k, v in got.items() if v != ramp[k]}
    wanted = sorted(str(b << 16 | g << 8 | r) for r, g, b in added)
    check(sorted(changed.values()) == wanted,
          "stored custom colours %s: expected the ramp with %s added" % (got, wanted))
    check(got["IroMake0"] == wanted[0] or got["IroMake0"] == wanted[1], "first custom colour not in IroMake0")
    check(mirelo["Haikei"] == "6737151", "cancelled choice changed the background")


def case_exit_during_settings(s):
    s.launch()
    s.drag((164, 90), (180, 130))  # something to keep from before the dialog
    s.wait("the ruler to move", lambda: s.main()["rect"][3] >= 130)
    dlg = s.open_settings()
    change_everything(s, dlg)
    menu = s.tray_menu()
    check_menu(menu, ["~%d" % ID_SETTINGS] + TRAY_MENU[1:], "icon menu with the settings dialog open")
    s.choose_key("x")
    check(s.wait_exit() == 0, "exit code not 0")
    ini = ini_dict(s.read_ini())
    expected = ini_dict(default_ini())
    expected["MireloPos"].update(X001="180", Y001="136")
    check(ini == expected, "stored settings %s, expected %s" % (ini, expected))
