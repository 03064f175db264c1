#!/usr/bin/env python3
"""Checks that docs/GUIDE.txt names the items of each context menu in the order that the menu
(resources/english.rc) holds them, and names no item that the menu lacks:

    python3 tools/check-guide.py [SOURCE_ROOT]

Of Show and Hide a menu offers only the one that changes the state, and the guide lists Hide
(with Show in its text), so Show is left out of the comparison."""

import os
import re
import sys

# Each menu of the .rc, and the stretch of the guide that lists it: from its first marker to the
# next.
MENUS = [
    ("0", "the curve ruler's menu", "Right-click a ruler for its menu", "The reference scale's menu"),
    ("1", "the reference scale's menu", "The reference scale's menu", "The Insert key"),
    ("2", "the icon's menu", "a right click gives a menu with", "A hidden Orvane"),
]
LEFT_OUT = {"Show"}


def menu_items(rc):
    """The English item texts of each popup of the context menu, by its name, without '&' and
    the key shown after a tab."""
    menus, current = {}, None
    for line in rc.splitlines():
        popup = re.match(r'\s*POPUP "(\d)"', line)
        if popup:
            current = menus.setdefault(popup.group(1), [])
            continue
        item = re.match(r'\s*MENUITEM "([^"]*)"', line)
        if item and current is not None:
            # The key shown after a tab is no part of the item's name.
            current.append(item.group(1).split("\\t")[0].replace("&", ""))
        if re.match(r"\s*END\b", line) and current is not None and menus and line.startswith("    END"):
            current = None
    return menus


def every_item_text(menus):
    return {text for items in menus.values() for text in items}


def check(guide, menus):
    """The faults, one line each."""
    faults = []
    known = every_item_text(menus)
    flat = " ".join(guide.split())
    for name, what, start, end in MENUS:
        a = flat.find(start)
        b = flat.find(end, a + 1) if a >= 0 else -1
        if a < 0 or b < 0:
            faults.append("%s: the guide has no passage from %r to %r" % (what, start, end))
            continue
        passage = flat[a:b]
        wanted = [t for t in menus.get(name, []) if t not in LEFT_OUT]
        # Where each item text stands in the passage, in the order the passage names them.
        named = sorted((m.start(), t) for t in known for m in re.finditer(r"(?<![\w.])%s(?![\w])" % re.escape(t), passage))
        order = [t for _, t in named if t not in LEFT_OUT]
        extra = [t for t in order if t not in wanted]
        if extra:
            faults.append("%s: the guide names %s, which the menu does not hold" % (what, ", ".join(extra)))
        first = []
        for t in order:
            if t in wanted and t not in first:
                first.append(t)
        if first != wanted:
            faults.append("%s: the guide names %s; the menu holds %s" % (what, first, wanted))
    return faults


def self_test():
    rc = 'POPUP "0"\n    BEGIN\n        MENUITEM "&Settings...\\tF2", 1\n        MENUITEM "E&xit", 2\n    END\n'
    menus = {"0": ["Settings...", "Exit"], "1": [], "2": []}
    assert menu_items(rc)["0"] == ["Settings...", "Exit"]
    good = "Right-click a ruler for its menu: Settings... then Exit. The reference scale's menu holds " \
           "nothing. The Insert key. a right click gives a menu with nothing. A hidden Orvane"
    assert check(good, menus) == [], check(good, menus)
    swapped = good.replace("Settings... then Exit", "Exit then Settings...")
    assert len(check(swapped, menus)) == 1
    stray = good.replace("The reference scale's menu holds nothing", "The reference scale's menu holds Exit")
    assert len(check(stray, menus)) == 1
    print("PASS check-guide self-test")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return 0
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "resources", "english.rc"), encoding="utf-8") as f:
        menus = menu_items(f.read())
    with open(os.path.join(root, "docs", "GUIDE.txt"), encoding="utf-8-sig") as f:
        guide = f.read()
    faults = check(guide, menus)
    for fault in faults:
        print("FAIL " + fault)
    if not faults:
        print("PASS the guide lists every menu's items in the menu's order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
