// A plain top-level window for the tests, and helpers to read what was posted to it.
#pragma once
#include <windows.h>

#include <doctest.h>

#include <string>

#include "shell/MainWindow.h"

// The program's state that the tests drive, and the module that holds its resources.
extern CMainWindow g_app;
extern HINSTANCE g_module;

// A popup window whose procedure hands WM_TRAYNOTIFY to the icon dispatch, as the main
// window does, and records every popup menu that opens for it.
class TestWindow {
public:
    explicit TestWindow(bool visible, HWND owner = nullptr);
    ~TestWindow();
    HWND hwnd = nullptr;
};

// The last popup menu that opened for a TestWindow, as it was when it opened.
struct MenuSeen {
    bool opened = false;
    UINT defaultItem = 0;
    int itemCount = 0;
    UINT ids[16] = {};  // 0 for a separator
};
extern MenuSeen g_menuSeen;

// Copies what an open popup menu holds into g_menuSeen.
void RecordMenu(HMENU menu);

// Removes and returns the first posted message in [first, last] for hwnd; message 0 = none.
inline MSG TakePosted(HWND hwnd, UINT first, UINT last)
{
    MSG msg = {};
    if (!PeekMessageW(&msg, hwnd, first, last, PM_REMOVE))
        msg.message = 0;
    return msg;
}

// Handles every message that is waiting, without blocking.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Wide strings in failure messages, as UTF-8.
namespace doctest {
template <> struct StringMaker<std::wstring> {
    static String convert(const std::wstring& text)
    {
        std::string utf8(text.size() * 3 + 1, '\0');
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0],
                                static_cast<int>(utf8.size()), nullptr, nullptr);
        utf8.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return ("L\"" + utf8 + "\"").c_str();
    }
};
}  // namespace doctest
