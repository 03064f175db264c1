// Test runner of the settings tests: the program's state, its module and common controls first.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include "shell/MainWindow.h"

// The program's state, as wWinMain has it, and the module with the program's resources.
CMainWindow g_app;
HINSTANCE g_module = GetModuleHandleW(nullptr);

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    doctest::Context context(argc, argv);
    return context.run();
}
