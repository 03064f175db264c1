// Entry point: the program's state, its main window, and the message loop with accelerators.
#include <windows.h>

#include "resources/resource.h"
#include "shell/MainWindow.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int nCmdShow)
{
    // Outlives the main window, whose messages end before the loop does.
    CMainWindow program;
    RegisterMainClass(hInstance);
    if (!CreateMainWindow(hInstance, nCmdShow, &program))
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
