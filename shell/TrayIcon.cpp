// The notification-area icon's callbacks at the main window, and its menu.
#include <windows.h>

#include "resources/Language.h"
#include "resources/resource.h"
#include "shell/MainWindow.h"

LRESULT OnTrayNotify(CMainWindow& program, HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    switch (lParam) {
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // An open dialog or the reference-scale window, if it was active last.
        SetForegroundWindow(GetLastActivePopup(hwnd));
        return 0;
    case WM_LBUTTONDBLCLK:
        PostMessageW(hwnd, WM_COMMAND, IsWindowVisible(hwnd) ? ID_HIDE : ID_SHOW, 0);
        return 0;
    case WM_RBUTTONUP: {
        // The menu only closes on a click elsewhere if its owner is the foreground window,
        // and the posted null message lets the next click dismiss it (a known shell quirk).
        SetForegroundWindow(hwnd);
        POINT point;
        GetCursorPos(&point);
        program.ShowTrayMenu(hwnd, point);
        PostMessageW(hwnd, WM_NULL, 0, 0);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, WM_TRAYNOTIFY, wParam, lParam);
    }
}

void CMainWindow::ShowTrayMenu(HWND hwnd, POINT point)
{
    ruler.menuIndex = -1;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    HMENU menu = LoadUiMenu(instance, IDR_CONTEXT_MENU);
    if (menu == nullptr)
        return;
    HMENU submenu = GetSubMenu(menu, MENU_TRAY);
    if (submenu == nullptr) {
        DestroyMenu(menu);
        return;
    }
    // The default item (bold) is what a double click on the icon would do.
    SetMenuDefaultItem(submenu, IsWindowVisible(hwnd) ? ID_HIDE : ID_SHOW, FALSE);
    TrackPopupMenu(submenu, TPM_RIGHTBUTTON, point.x, point.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}
