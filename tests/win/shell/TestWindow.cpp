// A plain popup window that passes the icon's callbacks to the dispatch under test.
#include "TestWindow.h"

#include "resources/resource.h"

// Gives the tests a real window whose icon callbacks run through OnTrayNotify on g_app. When that
// call opens a popup menu, WM_INITMENUPOPUP reaches the same procedure before the call returns,
// and RecordMenu copies the menu into g_menuSeen for the test to read. A test that expects no menu
// must reset g_menuSeen first.
MenuSeen g_menuSeen;

void RecordMenu(HMENU menu)
{
    g_menuSeen = MenuSeen();
    g_menuSeen.opened = true;
    g_menuSeen.defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
    g_menuSeen.itemCount = GetMenuItemCount(menu);
    // itemCount keeps the full count even when only the first 16 identifiers fit.
    for (int i = 0; i < g_menuSeen.itemCount && i < 16; ++i)
        g_menuSeen.ids[i] = GetMenuItemID(menu, i);
}

namespace {

const wchar_t kClassName[] = L"OrvaneShellTestWindow";

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TRAYNOTIFY:
        return OnTrayNotify(g_app, hwnd, wParam, lParam);
    case WM_INITMENUPOPUP:
        RecordMenu(reinterpret_cast<HMENU>(wParam));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void RegisterOnce()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    // Stays false after a failed registration, so the next window tries again.
    registered = RegisterClassExW(&wc) != 0;
}

}  // namespace

TestWindow::TestWindow(bool visible, HWND owner)
{
    RegisterOnce();
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"test", WS_POPUP, 100, 100, 120, 40,
                           owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd != nullptr && visible) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
}

TestWindow::~TestWindow()
{
    if (hwnd != nullptr)
        DestroyWindow(hwnd);
    // Empties the thread's queue, so messages left by this window do not reach the next test.
    Pump();
}
