// The notification icon: its state records, the shell record, the real shell calls, and the
// dispatch of the icon's callbacks.
#include <doctest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "TestWindow.h"
#include "resources/resource.h"
#include "shell/MainWindow.h"

namespace {

// Checks the notification icon from its stored data up to the live shell, then sends callbacks to
// a TestWindow and reads the outcome from posted messages, the foreground window or g_menuSeen.
// The shell cases need a running notification area, and they delete their icon at the end because
// it is registered under the test's window. The callback cases empty the queue first, so what they
// find afterwards comes from the callback.
HICON MakeIcon()
{
    BYTE andMask[16 * 16 / 8];
    BYTE xorMask[16 * 16 / 8];
    // Ones in the AND mask with zeros in the XOR mask leave the screen unchanged, so the icon is
    // fully transparent. At one bit per pixel each mask takes 16 * 16 / 8 = 32 bytes.
    std::memset(andMask, 0xFF, sizeof(andMask));
    std::memset(xorMask, 0x00, sizeof(xorMask));
    return CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 1, andMask, xorMask);
}

// Relies on GetIconInfo failing for a destroyed handle. On success that call creates new bitmaps,
// which must be deleted here or each check would leak them.
bool IconAlive(HICON icon)
{
    ICONINFO info;
    if (!GetIconInfo(icon, &info))
        return false;
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    // A black and white icon has no colour bitmap; its hbmMask holds both masks.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return true;
}

// Gives an empty string when the resource is missing, because the buffer starts zeroed. Texts
// beyond 127 characters would be cut.
std::wstring LoadText(int id)
{
    wchar_t buffer[128] = {};
    LoadStringW(g_module, static_cast<UINT>(id), buffer, 128);
    return buffer;
}

}  // namespace

TEST_CASE("icon records: no icon yet, four states, each with a picture and tip the program carries")
{
    CTrayNotify tray;
    CHECK(tray.currentState == -1);

    struct Expected {
        int iconId;
        int tipId;
        const wchar_t* tip;
    };
    const Expected expected[4] = {
        {132, 200, L"Orvane"},
        {133, 201, L"Orvane [非表示]"},
        {134, 202, L"Orvane [最小化]"},
        {135, 203, L"Orvane [最大化]"},
    };
    for (int i = 0; i < 4; ++i) {
        CAPTURE(i);
        const TrayState& s = tray.states[i];
        CHECK(s.state == i);
        // The four states share one identifier, so going from one state to another changes the
        // same icon instead of needing a second one.
        CHECK(s.uID == 32898u);
        CHECK(s.iconId == expected[i].iconId);
        CHECK(s.tipId == expected[i].tipId);
        CHECK(LoadText(s.tipId) == std::wstring(expected[i].tip));
        HANDLE icon =
            LoadImageW(g_module, MAKEINTRESOURCEW(s.iconId), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
        CHECK(icon != nullptr);
        // Loaded without LR_SHARED, so the test owns the icon and has to destroy it.
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST_CASE("shell record: window, identifier, flags, callback and icon; tip cut; the rest zero")
{
    TestWindow window(false);
    HICON icon = MakeIcon();

    struct Case {
        std::size_t tipLength;
        std::size_t kept;
        bool nullTip;
    };
    // szTip has room for 128 characters including the terminator: 127 fit whole, while 128 and 300
    // are both cut to 127. The first two cases tell a null tip from an empty one; both must give
    // an empty szTip.
    const Case cases[] = {{0, 0, true},      {0, 0, false},     {6, 6, false},
                          {127, 127, false}, {128, 127, false}, {300, 127, false}};
    for (const Case& c : cases) {
        CAPTURE(c.tipLength);
        CAPTURE(c.nullTip);
        std::wstring tip;
        for (std::size_t i = 0; i < c.tipLength; ++i)
            tip += static_cast<wchar_t>(L'a' + i % 26);

        NOTIFYICONDATAW record;
        std::memset(&record, 0xAB, sizeof(record));  // garbage that must not survive
        FillNotifyRecord(&record, window.hwnd, icon, TRAY_ICON_ID,
                         c.nullTip ? nullptr : tip.c_str());

        // This size ends before hBalloonIcon, so it is smaller than sizeof(record); the scan for
        // zeros below still covers the whole structure.
        CHECK(record.cbSize == NOTIFYICONDATAW_V3_SIZE);
        CHECK(record.hWnd == window.hwnd);
        CHECK(record.uID == 32898u);
        CHECK(record.uFlags == static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        CHECK(record.uCallbackMessage == 32897u);
        CHECK(record.hIcon == icon);
        CHECK(std::wstring(record.szTip) == tip.substr(0, c.kept));

        // Everything the flags do not mention, from the tip's end to the record's end.
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
        // 0 can stand for "nothing found" because the scan starts beyond szTip's offset. With 6
        // characters kept it starts 7 * 2 = 14 bytes into szTip, just after the terminator, which
        // the tip comparison has already covered.
        std::size_t firstNonZero = 0;
        for (std::size_t i = offsetof(NOTIFYICONDATAW, szTip) + (c.kept + 1) * sizeof(wchar_t);
             i < sizeof(record); ++i) {
            if (bytes[i] != 0) {
                firstNonZero = i;
                break;
            }
        }
        CHECK(firstNonZero == 0);
    }
    DestroyIcon(icon);
}

TEST_CASE("NotifyIcon: one real shell call whose result it returns, then the icon is destroyed")
{
    TestWindow window(false);

    HICON icon = MakeIcon();
    // Without this, an icon that was never created would pass the destroyed check below.
    REQUIRE(IconAlive(icon));
    const BOOL added = NotifyIcon(window.hwnd, icon, NIM_ADD, TRAY_ICON_ID, L"added");
    // NotifyIcon takes over the icon it is given, so a caller must not use or destroy the handle
    // afterwards.
    CHECK_FALSE(IconAlive(icon));
    CHECK(added == TRUE);

    // The icon is there under that identifier: changing it succeeds, deleting it twice does not.
    CHECK(NotifyIcon(window.hwnd, nullptr, NIM_MODIFY, TRAY_ICON_ID, L"changed") == TRUE);
    CHECK(NotifyIcon(window.hwnd, nullptr, NIM_DELETE, TRAY_ICON_ID, nullptr) == TRUE);
    CHECK(NotifyIcon(window.hwnd, nullptr, NIM_DELETE, TRAY_ICON_ID, nullptr) == FALSE);
}

TEST_CASE("AddIcon, ModifyIcon and DeleteIcon act on one icon and keep currentState")
{
    TestWindow window(false);
    CTrayNotify tray;

    // Nothing to change before the icon exists.
    CHECK(tray.ModifyIcon(window.hwnd, 1) == FALSE);

    tray.AddIcon(window.hwnd);
    CHECK(tray.currentState == 0);
    CHECK(tray.ModifyIcon(window.hwnd, 1) == TRUE);
    // ModifyIcon changes what is displayed but not currentState, which stays at 0 from AddIcon
    // until DeleteIcon sets it to -1.
    CHECK(tray.currentState == 0);
    CHECK(tray.ModifyIcon(window.hwnd, 0) == TRUE);

    tray.DeleteIcon(window.hwnd);
    CHECK(tray.currentState == -1);
    CHECK(tray.ModifyIcon(window.hwnd, 0) == FALSE);

    // Adding again, as on "TaskbarCreated", brings it back.
    tray.AddIcon(window.hwnd);
    CHECK(tray.currentState == 0);
    CHECK(tray.ModifyIcon(window.hwnd, 1) == TRUE);
    tray.DeleteIcon(window.hwnd);
}

TEST_CASE("the icon's picture at the small-icon size of the notification area's DPI")
{
    TestWindow window(false);
    CTrayNotify tray;
    // The system's sizes: 16 at 100 %, 32 at 200 %; at the system DPI what the metrics say.
    CHECK(SmallIconSize(96) == 16);
    CHECK(SmallIconSize(192) == 32);
    // Compares with the metric instead of a fixed number, so it holds at whatever scale the test
    // machine runs.
    CHECK(SmallIconSize(TrayDpi()) == GetSystemMetrics(SM_CXSMICON));

    // Before the icon exists a DPI change only sets the DPI of the next pictures.
    tray.FollowDpi(window.hwnd, 192);
    // The size stays 0 until a picture has been loaded.
    CHECK(tray.iconSize == 0);
    tray.AddIcon(window.hwnd);
    // AddIcon takes the current DPI, not the 192 passed before: on a 100 % system the size is 16
    // here, not 32.
    CHECK(tray.iconSize == GetSystemMetrics(SM_CXSMICON));

    // Moved to 200 %, the hidden picture stays hidden at its new size, and is shown at it.
    CHECK(tray.ModifyIcon(window.hwnd, 1) == TRUE);
    tray.FollowDpi(window.hwnd, 192);
    CHECK(tray.iconSize == 32);
    // FollowDpi reloads the picture of shownState; going by currentState, which is still 0, would
    // bring back the wrong one.
    CHECK(tray.shownState == 1);
    CHECK(tray.ModifyIcon(window.hwnd, 0) == TRUE);
    CHECK(tray.iconSize == 32);

    // A shell started again reads the DPI anew.
    tray.ReAddIcon(window.hwnd);
    CHECK(tray.iconSize == GetSystemMetrics(SM_CXSMICON));
    tray.DeleteIcon(window.hwnd);
}

TEST_CASE("icon callback: a double click posts hide when shown and show when hidden")
{
    for (bool visible : {true, false}) {
        CAPTURE(visible);
        TestWindow window(visible);
        Pump();
        // SendMessageW returns only after the dispatch has run, so the command is already in the
        // queue and TakePosted need not wait.
        CHECK(SendMessageW(window.hwnd, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_LBUTTONDBLCLK) == 0);
        const MSG posted = TakePosted(window.hwnd, WM_COMMAND, WM_COMMAND);
        CHECK(posted.message == static_cast<UINT>(WM_COMMAND));
        CHECK(posted.wParam == static_cast<WPARAM>(visible ? ID_HIDE : ID_SHOW));
        CHECK(posted.lParam == 0);
        // A second take finds nothing, which proves that one double click posts exactly one
        // command.
        CHECK(TakePosted(window.hwnd, WM_COMMAND, WM_COMMAND).message == 0u);
    }
}

TEST_CASE("icon callback: other mouse messages do nothing")
{
    TestWindow window(true);
    Pump();
    // The last value carries a double click in its low word and 1 above it, so it must count as a
    // different message: the whole lParam is compared.
    const LPARAM others[] = {
        WM_MOUSEMOVE, WM_LBUTTONUP,     WM_RBUTTONDOWN, WM_RBUTTONDBLCLK,
        WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_CONTEXTMENU, 0x10000 | WM_LBUTTONDBLCLK};
    for (LPARAM lParam : others) {
        CAPTURE(lParam);
        g_menuSeen = MenuSeen();
        // For messages it does not handle, the dispatch has to give the same result as the default
        // procedure.
        CHECK(SendMessageW(window.hwnd, WM_TRAYNOTIFY, TRAY_ICON_ID, lParam) ==
              DefWindowProcW(window.hwnd, WM_TRAYNOTIFY, TRAY_ICON_ID, lParam));
        CHECK(TakePosted(window.hwnd, 0, 0).message == 0u);  // no WM_NULL
        CHECK(TakePosted(window.hwnd, WM_COMMAND, WM_COMMAND).message == 0u);
        CHECK_FALSE(g_menuSeen.opened);
        CHECK(IsWindowVisible(window.hwnd));
    }
}

TEST_CASE("icon callback: a left or middle press brings the last active owned window forward")
{
    TestWindow main(true);
    // Declared after main so that it is destroyed first; destroying an owner also destroys the
    // windows it owns.
    TestWindow owned(true, main.hwnd);
    TestWindow stranger(true);
    for (LPARAM press :
         {static_cast<LPARAM>(WM_LBUTTONDOWN), static_cast<LPARAM>(WM_MBUTTONDOWN)}) {
        CAPTURE(press);
        // Activating the owned window first makes it the last active popup of main. The stranger
        // then takes the foreground, so the press has something to change.
        SetForegroundWindow(owned.hwnd);
        Pump();
        SetForegroundWindow(stranger.hwnd);
        Pump();
        // Windows may refuse a foreground change, so the case stops here unless the starting
        // position was really reached.
        REQUIRE(GetForegroundWindow() == stranger.hwnd);
        REQUIRE(GetLastActivePopup(main.hwnd) == owned.hwnd);

        CHECK(SendMessageW(main.hwnd, WM_TRAYNOTIFY, TRAY_ICON_ID, press) == 0);
        Pump();
        CHECK(GetForegroundWindow() == owned.hwnd);
    }
}

namespace {

// Tried again at every tick until a menu is there to end (the first tick may come before it).
VOID CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    if (MenuOpen() && EndMenu())
        KillTimer(nullptr, id);
}

}  // namespace

TEST_CASE("icon callback: right button up opens the icon's menu with the toggle as default")
{
    for (bool visible : {true, false}) {
        CAPTURE(visible);
        TestWindow window(visible);
        Pump();
        g_menuSeen = MenuSeen();
        UINT_PTR timer = SetTimer(nullptr, 0, 200, CloseMenu);
        // Without the timer nothing would close the menu, and the test would hang.
        REQUIRE(timer != 0);
        CHECK(SendMessageW(window.hwnd, WM_TRAYNOTIFY, TRAY_ICON_ID, WM_RBUTTONUP) == 0);
        // Needed when no menu opened and CloseMenu never ran; otherwise the timer is already gone
        // and the call just fails.
        KillTimer(nullptr, timer);

        // The icon's submenu as loaded (this window applies no menu rules), the default
        // item being what a double click would do.
        REQUIRE(g_menuSeen.opened);
        // The zeros are the separators, for which GetMenuItemID gives 0.
        const UINT trayItems[] = {ID_SETTINGS, 0, ID_SHOW, ID_HIDE, 0, ID_ABOUT, ID_EXIT};
        REQUIRE(g_menuSeen.itemCount == 7);
        for (int i = 0; i < 7; ++i)
            CHECK(g_menuSeen.ids[i] == trayItems[i]);
        CHECK(g_menuSeen.defaultItem == static_cast<UINT>(visible ? ID_HIDE : ID_SHOW));

        // The null message that lets the next click close a menu of the icon.
        const MSG posted = TakePosted(window.hwnd, WM_NULL, WM_NULL);
        // WM_NULL is 0, the same value TakePosted gives for no message, so the window handle is
        // what shows that one was really posted.
        CHECK(posted.hwnd == window.hwnd);
        CHECK(posted.message == static_cast<UINT>(WM_NULL));
        if (visible)
            CHECK(GetForegroundWindow() == window.hwnd);
    }
}
