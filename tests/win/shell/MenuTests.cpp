// The main window's menu rules on fresh copies of the context menu, case by case.
#include <doctest.h>

#include <string>

#include "TestWindow.h"
#include "resources/resource.h"
#include "settings/SettingsDraft.h"
#include "shell/MainWindow.h"

namespace {

enum Item { E, G, X };  // enabled, greyed, not in the menu

Item StateOf(HMENU menu, UINT id)
{
    const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1))
        return X;
    return (state & MF_GRAYED) ? G : E;
}

std::string Name(Item item)
{
    return item == E ? "enabled" : item == G ? "greyed" : "absent";
}

struct MenuCase {
    const char* name;
    int submenu;
    int menuIndex;
    int count;
    bool visible;
    bool aboutOpen;
    bool settingsOpen;
    // settings, add, delete, flip, show, hide, about, reverse, exit, insert, fit
    Item expected[11];
};

const UINT kItems[11] = {ID_SETTINGS, ID_ADD_HANDLE, ID_DELETE_HANDLE, ID_FLIP,
                         ID_SHOW,     ID_HIDE,       ID_ABOUT,         ID_REVERSE_MARKS,
                         ID_EXIT,     ID_INSERT_HANDLE, ID_FIT_LINE};

// The test windows have no layout, so there is no band to insert on: the ruler's own window
// tests show the insertion offered (tests/win/view, the end-to-end menu case).
const MenuCase kCases[] = {
    //                                sub idx cnt vis about opt     S  A  D  F  N  H  B  M  X  I  L
    {"ruler, off every handle", 0, -1, 3, true, false, false, {E, G, G, E, X, E, E, E, E, G, E}},
    {"ruler, first of three", 0, 0, 3, true, false, false, {E, E, E, E, X, E, E, E, E, G, E}},
    {"ruler, middle of three", 0, 1, 3, true, false, false, {E, G, E, E, X, E, E, E, E, G, E}},
    {"ruler, last of three", 0, 2, 3, true, false, false, {E, E, E, E, X, E, E, E, E, G, E}},
    {"ruler, first of two", 0, 0, 2, true, false, false, {E, E, G, E, X, E, E, E, E, G, E}},
    {"ruler, last of two", 0, 1, 2, true, false, false, {E, E, G, E, X, E, E, E, E, G, E}},
    {"ruler, index past the end", 0, 3, 3, true, false, false, {E, G, G, E, X, E, E, E, E, G, E}},
    {"ruler, hidden window", 0, 0, 3, false, false, false, {E, E, E, G, E, X, E, E, E, G, G}},
    {"ruler, About box open", 0, 1, 4, true, true, false, {E, G, E, E, X, E, G, E, E, G, E}},
    {"ruler, settings dialog open", 0, 3, 4, true, false, true, {G, E, E, E, X, E, E, E, E, G, E}},
    {"icon menu, shown", 2, -1, 3, true, false, false, {E, X, X, X, X, E, E, X, E, X, X}},
    {"icon menu, hidden, both dialogs", 2, -1, 2, false, true, true,
     {G, X, X, X, E, X, G, X, E, X, X}},
};

}  // namespace

TEST_CASE("menu rules grey and remove items of a freshly loaded menu")
{
    const int savedIndex = g_app.ruler.menuIndex;
    const int savedCount = g_app.ruler.count;
    CSettingsDraft option;
    TestWindow shown(true);
    TestWindow hidden(false);

    for (const MenuCase& c : kCases) {
        const std::string name = c.name;
        CAPTURE(name);
        const TestWindow& window = c.visible ? shown : hidden;
        HMENU menu = LoadMenuW(g_module, MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
        REQUIRE(menu != nullptr);
        HMENU submenu = GetSubMenu(menu, c.submenu);
        REQUIRE(submenu != nullptr);

        g_app.ruler.menuIndex = c.menuIndex;
        g_app.ruler.count = c.count;
        g_app.aboutOpen = c.aboutOpen;
        g_app.draft = c.settingsOpen ? &option : nullptr;
        g_app.OnInitMenuPopup(submenu, window.hwnd);
        g_app.aboutOpen = false;
        g_app.draft = nullptr;

        for (int i = 0; i < 11; ++i) {
            CAPTURE(kItems[i]);
            CHECK(Name(StateOf(submenu, kItems[i])) == Name(c.expected[i]));
        }
        // Only removals change the length: one of show and hide goes.
        const int loaded = c.submenu == MENU_RULER ? 14 : 7;
        CHECK(GetMenuItemCount(submenu) == loaded - 1);
        DestroyMenu(menu);
    }
    g_app.ruler.menuIndex = savedIndex;
    g_app.ruler.count = savedCount;
}
