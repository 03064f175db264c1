// The notification-area icon's callbacks at the main window.
#include <windows.h>

#include "resources/resource.h"
#include "shell/App.h"

LRESULT OnTrayNotify(HWND hwnd, WPARAM wParam, LPARAM lParam)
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
        g_ruler.ShowTrayMenu(hwnd, point);
        PostMessageW(hwnd, WM_NULL, 0, 0);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, WM_TRAYNOTIFY, wParam, lParam);
    }
}
