// Entry point: title and class name, the main window, and the message loop with accelerators.
#include <windows.h>

#include <iterator>

#include "resources/resource.h"
#include "shell/App.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int nCmdShow)
{
    LoadStringW(hInstance, IDS_TITLE, g_title, static_cast<int>(std::size(g_title)));
    LoadStringW(hInstance, IDS_WINDOW_CLASS, g_windowClass,
                static_cast<int>(std::size(g_windowClass)));
    RegisterMainClass(hInstance);
    if (!CreateMainWindow(hInstance, nCmdShow))
        return 0;

    // Accelerators are tried for every message, whichever window it is for.
    HACCEL accelerators = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (TranslateAcceleratorW(msg.hwnd, accelerators, &msg) == 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
