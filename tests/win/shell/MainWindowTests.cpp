// The start show rules, and a real main window taken from a minimised start through the
// icon's toggle, its menu, the About box and a session end to Esc.
#include <doctest.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>

#include "TestWindow.h"
#include "resources/resource.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"

// Checks two helpers, StartShowFor and ComposeGuidePath, from tables, then drives a live main
// window on the test's own thread by sending it the messages the shell, a menu or the keyboard
// would send. Results are read from the window state, g_app and the settings file. A call that
// opens a menu or a dialog does not return until that is closed, so a thread timer must be set
// first; its callback runs inside the modal loop, notes what is open in the globals here and
// closes it. Both window cases end by taking WM_QUIT from the queue.
TEST_CASE("start show command: a minimised start stays hidden, maximised shows normally")
{
    struct Case {
        int nCmdShow;
        bool hidden;
        int command;
    };
    // The hidden flag marks minimised starts alone: a plain SW_HIDE keeps it false and passes
    // through as the command.
    const Case cases[] = {
        {SW_HIDE, false, SW_HIDE},
        {SW_SHOWNORMAL, false, SW_SHOWNORMAL},
        {SW_SHOWMINIMIZED, true, SW_HIDE},
        {SW_SHOWMAXIMIZED, false, SW_SHOWNORMAL},
        {SW_SHOWNOACTIVATE, false, SW_SHOWNOACTIVATE},
        {SW_SHOW, false, SW_SHOW},
        {SW_MINIMIZE, true, SW_HIDE},
        {SW_SHOWMINNOACTIVE, true, SW_HIDE},
        {SW_FORCEMINIMIZE, true, SW_HIDE},
        {SW_SHOWNA, false, SW_SHOWNA},
        {SW_RESTORE, false, SW_RESTORE},
        {SW_SHOWDEFAULT, false, SW_SHOWDEFAULT},
    };
    for (const Case& c : cases) {
        CAPTURE(c.nCmdShow);
        const StartShow start = StartShowFor(c.nCmdShow);
        CHECK(start.hidden == c.hidden);
        // The command counts only for a start that is not hidden; the SW_HIDE in the four hidden
        // rows just fills the field.
        if (!c.hidden)
            CHECK(start.command == c.command);
    }
}

TEST_CASE("F1's guide is GUIDE.txt in the program's folder, or nothing where that has no room")
{
    struct Case {
        const wchar_t* module;
        // Counted in characters with the ending zero: C:\a\GUIDE.txt has 14, so 15 is enough and
        // 14 is not.
        int size;
        const wchar_t* guide;  // empty: none
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Orvane\\orvane.exe", MAX_PATH, L"C:\\Program Files\\Orvane\\GUIDE.txt"},
        {L"C:\\orvane.exe", MAX_PATH, L"C:\\GUIDE.txt"},
        {L"\\\\server\\share.d\\orvane", MAX_PATH, L"\\\\server\\share.d\\GUIDE.txt"},
        {L"Z:/tmp/orvane.exe", MAX_PATH, L"Z:/tmp/GUIDE.txt"},
        {L"orvane.exe", MAX_PATH, L""},  // no folder to build on
        {L"", MAX_PATH, L""},
        {L"C:\\a\\x.exe", 15, L"C:\\a\\GUIDE.txt"},  // exactly room for it and its end
        {L"C:\\a\\x.exe", 14, L""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.size);
        wchar_t path[MAX_PATH];
        // A mark that must be gone afterwards: when no path can be made, the buffer has to hold an
        // empty string and not what it held before.
        path[0] = L'?';
        const bool made = ComposeGuidePath(c.module, path, c.size);
        CHECK(made == (c.guide[0] != L'\0'));
        CHECK(std::wstring(path) == c.guide);
    }
}

namespace {

bool FileExists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The main window's procedure with a look at every popup menu it has prepared.
WNDPROC g_mainProc = nullptr;
LRESULT CALLBACK WatchMenus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The real procedure runs first, so that the menu is recorded after the program has greyed and
    // removed items, not as it was loaded.
    const LRESULT result = CallWindowProcW(g_mainProc, hwnd, message, wParam, lParam);
    if (message == WM_INITMENUPOPUP)
        RecordMenu(reinterpret_cast<HMENU>(wParam));
    return result;
}

// Tried again at every tick until a menu is there to end: on a loaded machine the first tick
// may come before the menu is up, and a menu that nobody ends would hold the test for ever.
VOID CALLBACK CloseMenuSoon(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer stops only once EndMenu has succeeded; otherwise it stays for the next tick.
    if (MenuOpen() && EndMenu())
        KillTimer(nullptr, id);
}

// Closes the About box with OK, noting whether the program knew it was open.
HWND g_mainWindow = nullptr;
bool g_aboutSeenOpen = false;
bool g_aboutFound = false;
// A dialog, not a menu's window, which the main window may own as well.
BOOL CALLBACK FindAbout(HWND hwnd, LPARAM)
{
    wchar_t windowClass[16] = L"";
    GetClassNameW(hwnd, windowClass, 16);
    // #32770 is the system's dialog class, so together with the owner it tells the About box from
    // the scale window, which has the same owner, and from a menu's window.
    if (hwnd != g_app.scaleWindow && GetWindow(hwnd, GW_OWNER) == g_mainWindow &&
        IsWindowVisible(hwnd) && std::wstring(windowClass) == L"#32770") {
        g_aboutFound = true;
        // OK is sent as the button would send it, which ends the box's modal loop; returning FALSE
        // then stops the enumeration.
        SendMessageW(hwnd, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    return TRUE;
}
VOID CALLBACK CloseAbout(HWND, UINT, UINT_PTR id, DWORD)
{
    // Read before the box is told to close, since the flag is cleared when it goes. Each tick
    // overwrites it, so what stays is the value from the tick that found the box.
    g_aboutSeenOpen = g_app.aboutOpen;
    EnumThreadWindows(GetCurrentThreadId(), FindAbout, 0);
    if (g_aboutFound)
        KillTimer(nullptr, id);
}

// F1 while the menu that Alt+Space opened is up, then the menu closed.
VOID CALLBACK HelpInMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!MenuOpen())
        return;  // not up yet: the next tick
    // Stopped before the help message goes out: if that did open a box, the box's own loop would
    // deliver this timer again.
    KillTimer(nullptr, id);
    HELPINFO info = {sizeof info, HELPINFO_MENUITEM, 0, nullptr, 0, {0, 0}};
    SendMessageW(g_mainWindow, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    // Lets the WM_SYSCOMMAND that opened the menu return to the test.
    EndMenu();
}

void OpenIconMenu(HWND hwnd)
{
    // Emptied first, so that the record of an earlier menu cannot pass for this one.
    g_menuSeen = MenuSeen();
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CloseMenuSoon);
    // Returns only when the menu has ended, which CloseMenuSoon sees to from the menu's loop. The
    // timer is killed again afterwards in case no menu came up at all.
    SendMessageW(hwnd, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_RBUTTONUP);
    KillTimer(nullptr, timer);
    Pump();
}

bool MenuHas(UINT id)
{
    // Looks in the recorded ids, not in a live menu, and at no more than 16 of them.
    for (int i = 0; i < g_menuSeen.itemCount && i < 16; ++i)
        if (g_menuSeen.ids[i] == id)
            return true;
    return false;
}

// A read-only settings file holding another program's section, which no save may replace.
void WriteReadOnlyIni(const wchar_t* iniPath)
{
    const char text[] = "[Other]\r\nfoo=bar\r\n";
    // The read-only attribute does not bind the handle that creates the file, so the text can
    // still be written here; later attempts to open it for writing fail.
    HANDLE file = CreateFileW(iniPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_READONLY, nullptr);
    DWORD written = 0;
    // One byte less than the array, to leave the ending zero out of the file.
    WriteFile(file, text, sizeof(text) - 1, &written, nullptr);
    CloseHandle(file);
}

// The curve ruler's handles as the settings file holds them, one "x,y;" per handle.
std::wstring StoredRuler(const wchar_t* iniPath)
{
    std::wstring out;
    // The keys run X000, Y000 to X002, Y002. A missing key or file reads as empty text, so with
    // nothing stored the result is ",;,;,;".
    for (int i = 0; i < 3; ++i) {
        wchar_t key[8];
        wchar_t x[32] = {};
        wchar_t y[32] = {};
        std::swprintf(key, 8, L"X%03x", i);
        GetPrivateProfileStringW(L"MireloPos", key, L"", x, 32, iniPath);
        std::swprintf(key, 8, L"Y%03x", i);
        GetPrivateProfileStringW(L"MireloPos", key, L"", y, 32, iniPath);
        out += std::wstring(x) + L"," + y + L";";
    }
    return out;
}

}  // namespace

// doctest runs this case again for each subcase: the start is repeated, one subcase is taken, and
// the Esc exit at the end destroys the window. A subcase must therefore leave the window alive and
// the settings file absent or writable.
TEST_CASE("main window: minimised start, icon toggle, menus, About box, session end, Esc")
{
    wchar_t iniPath[kIniPathLength];
    GetIniPath(iniPath);
    // Starts without stored settings, and lets a later check for the file prove that this run
    // wrote it.
    DeleteFileW(iniPath);

    wchar_t title[100];
    wchar_t windowClass[100];
    LoadStringW(g_module, IDS_TITLE, title, static_cast<int>(std::size(title)));
    LoadStringW(g_module, IDS_WINDOW_CLASS, windowClass, static_cast<int>(std::size(windowClass)));
    REQUIRE(std::wstring(windowClass) == std::wstring(L"MIRELO"));
    RegisterMainClass(g_module);

    // A minimised start: created, icon added, the scale window made, nothing shown yet.
    REQUIRE(CreateMainWindow(g_module, SW_SHOWMINNOACTIVE, &g_app));
    HWND main = FindWindowW(windowClass, title);
    REQUIRE(main != nullptr);
    g_mainWindow = main;
    // Here 0 goes with an icon that is in place; after DeleteIcon and after the exit the same
    // field is -1.
    CHECK(g_app.tray.currentState == 0);
    REQUIRE(g_app.scaleWindow != nullptr);
    CHECK(GetWindow(g_app.scaleWindow, GW_OWNER) == main);
    // A tool window gets no taskbar button and is left out of Alt+Tab.
    CHECK((GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0);
    CHECK_FALSE(IsWindowVisible(main));
    // An owned window has a visible state of its own, so the scale can already count as visible
    // while its owner is not.
    CHECK(IsWindowVisible(g_app.scaleWindow) == g_app.ruler.showScale);
    // The hide is posted, not carried out during creation. Taking it from the queue and
    // dispatching it by hand allows checks on both sides of it.
    const MSG hide = TakePosted(main, WM_COMMAND, WM_COMMAND);
    CHECK(hide.wParam == static_cast<WPARAM>(ID_HIDE));
    DispatchMessageW(&hide);
    CHECK_FALSE(IsWindowVisible(main));
    CHECK_FALSE(IsWindowVisible(g_app.scaleWindow));
    // Hiding the windows leaves this setting as it was; the next show goes by it.
    const bool wantsScale = g_app.ruler.showScale;

    // Put in after the start, on this window only. Each run creates a new window, so the procedure
    // saved here is the program's own and never WatchMenus itself.
    g_mainProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchMenus)));

    SUBCASE("the icon's double click shows and hides both windows")
    {
        SendMessageW(main, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_LBUTTONDBLCLK);
        Pump();
        CHECK(IsWindowVisible(main));
        CHECK(IsWindowVisible(g_app.scaleWindow) == wantsScale);

        // The scale asked for while hidden shows with the next show, not before.
        SendMessageW(main, WM_COMMAND, ID_HIDE, 0);
        SendMessageW(main, WM_COMMAND, ID_SHOW_SCALE, 0);
        CHECK(g_app.ruler.showScale);
        CHECK_FALSE(IsWindowVisible(g_app.scaleWindow));
        SendMessageW(main, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_LBUTTONDBLCLK);
        Pump();
        CHECK(IsWindowVisible(main));
        CHECK(IsWindowVisible(g_app.scaleWindow));

        // The third toggle hides both windows again, yet the wish for the scale has to survive it.
        SendMessageW(main, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_LBUTTONDBLCLK);
        Pump();
        CHECK_FALSE(IsWindowVisible(main));
        CHECK_FALSE(IsWindowVisible(g_app.scaleWindow));
        CHECK(g_app.ruler.showScale);

        SendMessageW(main, WM_COMMAND, ID_SHOW, 0);
        SendMessageW(main, WM_COMMAND, ID_HIDE_SCALE, 0);
        CHECK_FALSE(g_app.ruler.showScale);
        CHECK(IsWindowVisible(main));
        CHECK_FALSE(IsWindowVisible(g_app.scaleWindow));
        // Put back by hand because g_app is shared by the runs that follow.
        g_app.ruler.showScale = wantsScale;
    }

    SUBCASE("the icon's menu offers only the toggle that changes the state, as default")
    {
        OpenIconMenu(main);
        REQUIRE(g_menuSeen.opened);
        // The icon's menu is loaded with seven entries and loses one of show and hide, which
        // leaves 6.
        CHECK(g_menuSeen.itemCount == 6);
        CHECK_FALSE(MenuHas(ID_HIDE));
        CHECK(MenuHas(ID_SHOW));
        CHECK(g_menuSeen.defaultItem == static_cast<UINT>(ID_SHOW));

        SendMessageW(main, WM_COMMAND, ID_SHOW, 0);
        OpenIconMenu(main);
        REQUIRE(g_menuSeen.opened);
        CHECK(MenuHas(ID_HIDE));
        CHECK_FALSE(MenuHas(ID_SHOW));
        CHECK(g_menuSeen.defaultItem == static_cast<UINT>(ID_HIDE));
    }

    SUBCASE("the About box runs modally and clears its flag when closed")
    {
        g_aboutFound = false;
        g_aboutSeenOpen = false;
        // Set before the command, which does not return while the box is open.
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseAbout);
        SendMessageW(main, WM_COMMAND, ID_ABOUT, 0);
        KillTimer(nullptr, timer);
        CHECK(g_aboutFound);
        CHECK(g_aboutSeenOpen);
        CHECK_FALSE(g_app.aboutOpen);
    }

    SUBCASE("F1 with no guide beside the program: the About box, but none over a modal window "
            "or from an open menu")
    {
        wchar_t module[MAX_PATH];
        wchar_t guide[MAX_PATH];
        REQUIRE(GetModuleFileNameW(nullptr, module, MAX_PATH) > 0);
        REQUIRE(ComposeGuidePath(module, guide, MAX_PATH));
        // With a guide beside the test program, F1 would have no reason to fall back on the About
        // box.
        REQUIRE_FALSE(FileExists(guide));
        SendMessageW(main, WM_COMMAND, ID_SHOW, 0);
        Pump();
        // An About box that comes is closed by the timer, which notes that it came.
        const auto help = [main](bool enabled) {
            g_aboutFound = false;
            // A modal dialog disables its owner, so a disabled main window stands in for one
            // without opening it.
            EnableWindow(main, enabled);
            HELPINFO info = {sizeof info, HELPINFO_WINDOW, 0, main, 0, {0, 0}};
            const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseAbout);
            CHECK(SendMessageW(main, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)) == TRUE);
            KillTimer(nullptr, timer);
            EnableWindow(main, TRUE);
            // False means that no tick of CloseAbout found a box while the help message was
            // handled.
            return g_aboutFound;
        };
        CHECK(help(true));
        CHECK(g_aboutSeenOpen);
        CHECK_FALSE(help(false));  // as while the settings dialog or a message box is up

        g_aboutFound = false;
        g_menuSeen = MenuSeen();
        // This timer is a guard: should a box come up over the menu after all, it is closed and
        // noted instead of blocking the test.
        const UINT_PTR closer = SetTimer(nullptr, 0, 100, CloseAbout);
        const UINT_PTR helper = SetTimer(nullptr, 0, 200, HelpInMenu);
        CHECK(SendMessageW(main, WM_SYSCOMMAND, SC_KEYMENU, L' ') == 0);
        KillTimer(nullptr, closer);
        KillTimer(nullptr, helper);
        // Proves that the menu was really up, as without it the missing About box would mean
        // nothing.
        CHECK(g_menuSeen.opened);
        CHECK_FALSE(g_aboutFound);
        CHECK_FALSE(g_app.aboutOpen);
    }

    SUBCASE("a re-created taskbar gets the icon back, in the hidden state the program is in")
    {
        g_app.tray.DeleteIcon(main);
        CHECK(g_app.tray.currentState == -1);
        // The message the shell broadcasts when it has made a new taskbar, which knows nothing of
        // icons added before.
        SendMessageW(main, g_app.taskbarCreated, 0, 0);
        CHECK(g_app.tray.currentState == 0);
        CHECK(g_app.tray.shownState == 1);
        CHECK(g_app.tray.ModifyIcon(main, 1) == TRUE);
    }

    SUBCASE("a main window minimised from outside keeps its handles where they were")
    {
        SendMessageW(main, WM_COMMAND, ID_SHOW, 0);
        Pump();
        // Used as a save that leaves the window alive, so the stored handles can be compared
        // before and after.
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        const std::wstring before = StoredRuler(iniPath);
        // Guards against comparing two empty results, which would match without anything having
        // been saved.
        REQUIRE(before != L",;,;,;");
        // Windows parks a minimised window far off the screen, so handles worked out from its
        // rectangle now would be stored in the wrong place.
        ShowWindow(main, SW_MINIMIZE);
        REQUIRE(IsIconic(main));
        SendMessageW(main, WM_COMMAND, ID_REFRESH, 0);
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        CHECK(StoredRuler(iniPath) == before);
        ShowWindow(main, SW_RESTORE);
        // Saved once more after the restore, to show that coming back does not shift the handles
        // either.
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        CHECK(StoredRuler(iniPath) == before);
        DeleteFileW(iniPath);
    }

    SUBCASE("a DPI change lays the curve ruler out where it lies, not where the system suggests")
    {
        // Wine's monitors all have the system DPI: the ruler is laid out at another first.
        SendMessageW(main, WM_COMMAND, ID_SHOW, 0);
        Pump();
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        const std::wstring before = StoredRuler(iniPath);
        const int home = g_app.ruler.sizes.dpi;
        // Any value other than the present one will do: 96 gives 192, and 192 gives 96.
        const int other = home == 192 ? 96 : 192;
        g_app.ruler.UseDpi(other);
        g_app.ruler.Rebuild(main);
        RECT suggested = {0, 0, 60, 60};
        // The message names the other DPI while the monitor still has the home one. The ruler has
        // to end at home, so the DPI must come from where it lies and not from wParam.
        CHECK(SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(other, other),
                           reinterpret_cast<LPARAM>(&suggested)) == 0);
        Pump();
        CHECK(g_app.ruler.sizes.dpi == home);
        RECT r;
        GetWindowRect(main, &r);
        // The suggested 60 by 60 rectangle at the origin must not have been taken over.
        CHECK_FALSE((r.left == 0 && r.top == 0 && r.right == 60 && r.bottom == 60));
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        CHECK(StoredRuler(iniPath) == before);
        DeleteFileW(iniPath);
    }

    SUBCASE("a session end that cannot save asks nothing and leaves a read-only file alone")
    {
        WriteReadOnlyIni(iniPath);
        // A message box here would wait for an answer that never comes.
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        CHECK(g_app.saveFailed);
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"Other", L"foo", L"", value, 32, iniPath);
        CHECK(std::wstring(value) == L"bar");
        // No key of the program's own may have been added beside the foreign section.
        GetPrivateProfileStringW(L"MireloPos", L"X000", L"", value, 32, iniPath);
        CHECK(std::wstring(value) == L"");
        // Needed before the Esc below: DeleteFileW refuses a read-only file, and an exit that
        // cannot save brings up a message box that nobody here answers.
        SetFileAttributesW(iniPath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(iniPath);
    }

    SUBCASE("a display or work-area change brings both rulers back whole onto the monitors")
    {
        SendMessageW(main, WM_COMMAND, ID_SHOW, 0);
        Pump();
        const int screenW = GetSystemMetrics(SM_CXSCREEN);
        const int screenH = GetSystemMetrics(SM_CYSCREEN);
        // Both rulers laid out beyond the right edge, as when their monitor went away.
        auto moveOff = [&](CRuler& r, HWND w) {
            r.Normalize(w);
            // Shifts by a whole screen width: on a 1920 pixel screen a handle at 300 goes to 2220.
            for (int i = 0; i < r.count; ++i)
                r.xs.data[i] += screenW;
            // Rebuild has to report false here, or the ruler would not be off the screen to begin
            // with.
            REQUIRE_FALSE(r.Rebuild(w));
        };
        auto check = [&](const CRuler& r, bool onScreen) {
            for (int i = 0; i < r.count; ++i) {
                // Model coordinates plus screenOrigin give the place on the screen.
                const int x = r.xs.data[i] + r.screenOrigin.x;
                const int y = r.ys.data[i] + r.screenOrigin.y;
                CAPTURE(i);
                CHECK((x >= 0 && x < screenW && y >= 0 && y < screenH) == onScreen);
                // The shape is kept: the handles move as one.
                CHECK(r.xs.data[i] - r.xs.data[0] == r.handles.data[i].x - r.handles.data[0].x);
            }
        };
        const CRuler* rulers[] = {&g_app.ruler, &g_app.scale};
        moveOff(g_app.ruler, main);
        moveOff(g_app.scale, g_app.scaleWindow);
        // A settings change that has nothing to do with the work area must leave both rulers where
        // they are.
        SendMessageW(main, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
        for (const CRuler* r : rulers)
            check(*r, false);
        SendMessageW(main, WM_DISPLAYCHANGE, 32, MAKELPARAM(screenW, screenH));
        for (const CRuler* r : rulers)
            check(*r, true);

        // The display change has brought them back, so they are moved off again for the work-area
        // message.
        moveOff(g_app.ruler, main);
        moveOff(g_app.scale, g_app.scaleWindow);
        SendMessageW(main, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
        for (const CRuler* r : rulers)
            check(*r, true);
    }

    SUBCASE("the user's decimal separator is read at the start and again when it changes")
    {
        // The user's own separator is set through the regional settings and comes back after.
        wchar_t expected[kDecimalLength] = L"";
        REQUIRE(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, expected, kDecimalLength) > 0);
        CHECK(std::wstring(g_app.ruler.decimal) == expected);
        struct Case {
            const wchar_t* set;
            const wchar_t* read;
        };
        // A digit cannot serve as a separator, so "7" is read as a point, while a comma and the
        // Arabic separator are taken as they are.
        const Case cases[] = {{L",", L","}, {L"\x066B", L"\x066B"}, {L"7", L"."}, {L".", L"."}};
        for (const Case& c : cases) {
            CAPTURE(std::wstring(c.set));
            if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, c.set)) {
                MESSAGE("the platform refuses this separator");
                continue;
            }
            // Windows names "intl" in this message when regional settings change; SetLocaleInfoW
            // does not send it by itself.
            SendMessageW(main, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
            // CHECK and not REQUIRE: a failing REQUIRE would leave the case at once, before the
            // user's own separator is put back.
            CHECK(std::wstring(g_app.ruler.decimal) == c.read);
            CHECK(std::wstring(g_app.scale.decimal) == c.read);
        }
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, expected);
        SendMessageW(main, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
        CHECK(std::wstring(g_app.ruler.decimal) == expected);
    }

    SUBCASE("a session end writes the settings; a cancelled one does not")
    {
        CHECK(SendMessageW(main, WM_QUERYENDSESSION, 0, 0) == TRUE);
        // FALSE says that the session goes on after all, so nothing may be written yet.
        SendMessageW(main, WM_ENDSESSION, FALSE, 0);
        CHECK_FALSE(FileExists(iniPath));
        SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        REQUIRE(FileExists(iniPath));
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"MireloPos", L"X000", L"", value, 32, iniPath);
        CHECK(std::wstring(value) != L"");
        GetPrivateProfileStringW(L"ScalePos", L"X000", L"", value, 32, iniPath);
        CHECK(std::wstring(value) != L"");
        // The window lives on, and a later exit still works.
        CHECK(IsWindow(main));
        DeleteFileW(iniPath);
    }

    // Esc ends the program as the exit command does.
    SendMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
    CHECK_FALSE(IsWindow(main));
    CHECK(g_app.scaleWindow == nullptr);
    CHECK(g_app.tray.currentState == -1);
    // Written by this exit: every subcase that saved something has deleted the file again.
    CHECK(FileExists(iniPath));
    MSG quit;
    // Has to be taken out of the queue, or the next message loop on this thread would end at once.
    REQUIRE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    CHECK(quit.wParam == 0u);
    DeleteFileW(iniPath);
}

namespace {

// What the message box of a failed save said, read and answered from a timer in its loop.
std::wstring g_boxText;

BOOL CALLBACK AnswerIfBox(HWND window, LPARAM)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    wchar_t text[1024] = L"";
    // 0xFFFF is the control that holds a message box's text.
    GetDlgItemTextW(window, 0xFFFF, text, 1024);
    g_boxText = text;
    // Posted, so the box closes from its own loop after this callback has returned.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), AnswerIfBox, 0);
    // Text in g_boxText is the sign that a box was found; until then the timer keeps trying.
    if (!g_boxText.empty())
        KillTimer(nullptr, timer);
}

}  // namespace

TEST_CASE("an exit that cannot save says so in a message box first, then ends")
{
    wchar_t iniPath[kIniPathLength];
    GetIniPath(iniPath);
    // DeleteFileW fails on a read-only file, which a run that broke off could have left behind.
    SetFileAttributesW(iniPath, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(iniPath);
    WriteReadOnlyIni(iniPath);

    RegisterMainClass(g_module);
    REQUIRE(CreateMainWindow(g_module, SW_SHOWMINNOACTIVE, &g_app));
    wchar_t title[100];
    wchar_t windowClass[100];
    LoadStringW(g_module, IDS_TITLE, title, static_cast<int>(std::size(title)));
    LoadStringW(g_module, IDS_WINDOW_CLASS, windowClass, static_cast<int>(std::size(windowClass)));
    HWND main = FindWindowW(windowClass, title);
    REQUIRE(main != nullptr);
    g_mainWindow = main;
    // Text left from before would make AnswerBox stop its timer at the first tick, and a box that
    // came later would wait for ever.
    g_boxText.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerBox);
    // Returns only after the box has been answered and the exit has run to its end.
    SendMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
    KillTimer(nullptr, timer);

    // The box came while the window still stood, named the file and the reason, and the exit
    // went on once it was answered.
    CHECK(g_boxText.find(iniPath) != std::wstring::npos);
    // The Japanese text says "read-only", the reason the save failed.
    CHECK(g_boxText.find(L"読み取り専用") != std::wstring::npos);
    CHECK_FALSE(IsWindow(main));
    CHECK(g_app.saveFailed);
    wchar_t value[32] = {};
    GetPrivateProfileStringW(L"MireloPos", L"X000", L"", value, 32, iniPath);
    // The exit went through, yet the read-only file gained no ruler position.
    CHECK(std::wstring(value) == L"");
    MSG quit;
    REQUIRE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    SetFileAttributesW(iniPath, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(iniPath);
}
