// The main window's menu rules on fresh copies of the context menu, case by case.
#include <doctest.h>

#include <initializer_list>
#include <string>
#include <vector>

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

namespace {

// Gives the ruler `count` handles, the given ones last, the rest in a row 100 pixels apart,
// in model coordinates of a window whose client area holds the model origin.
void GiveHandles(CRuler& ruler, int count, std::initializer_list<POINT> last = {})
{
    ruler.count = count;
    ruler.xs.SetSize(count);
    ruler.ys.SetSize(count);
    ruler.handles.SetSize(count);
    ruler.originX = ruler.originY = 0;
    for (int i = 0; i < count; ++i) {
        ruler.xs.data[i] = 200 + 100 * i;
        ruler.ys.data[i] = 300;
    }
    int i = count - static_cast<int>(last.size());
    for (const POINT& p : last) {
        ruler.xs.data[i] = p.x;
        ruler.ys.data[i] = p.y;
        ++i;
    }
}

}  // namespace

TEST_CASE("menu rules grey and remove items of a freshly loaded menu")
{
    const int savedIndex = g_app.ruler.menuIndex;
    const int savedCount = g_app.ruler.count;
    const std::vector<int> savedXs(g_app.ruler.xs.data, g_app.ruler.xs.data + savedCount);
    const std::vector<int> savedYs(g_app.ruler.ys.data, g_app.ruler.ys.data + savedCount);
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

        GiveHandles(g_app.ruler, c.count);
        g_app.ruler.menuIndex = c.menuIndex;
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
        const int loaded = c.submenu == MENU_RULER ? 17 : 7;
        CHECK(GetMenuItemCount(submenu) == loaded - 1);
        DestroyMenu(menu);
    }

    // An end in the work area's bottom-right corner, heading out of it: no new handle has room
    // beside it there, so "add" is greyed for it, not for the other end.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    POINT client = {0, 0};
    ClientToScreen(shown.hwnd, &client);
    const POINT corner = {work.right - 10 - client.x, work.bottom - 10 - client.y};
    GiveHandles(g_app.ruler, 2, {{corner.x - 30, corner.y - 30}, corner});
    for (const int index : {1, 0}) {
        CAPTURE(index);
        HMENU menu = LoadMenuW(g_module, MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
        REQUIRE(menu != nullptr);
        HMENU submenu = GetSubMenu(menu, MENU_RULER);
        g_app.ruler.menuIndex = index;
        g_app.OnInitMenuPopup(submenu, shown.hwnd);
        CHECK(Name(StateOf(submenu, ID_ADD_HANDLE)) == Name(index == 1 ? G : E));
        DestroyMenu(menu);
    }

    GiveHandles(g_app.ruler, savedCount);
    for (int i = 0; i < savedCount; ++i) {
        g_app.ruler.xs.data[i] = savedXs[static_cast<size_t>(i)];
        g_app.ruler.ys.data[i] = savedYs[static_cast<size_t>(i)];
    }
    g_app.ruler.menuIndex = savedIndex;
}
