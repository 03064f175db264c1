// Test runner of the settings tests: the program's state, its module and common controls first.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include "AppTestSupport.h"
#include "shell/MainWindow.h"

// The program's state, as wWinMain has it, and the module with the program's resources.
CMainWindow g_app;
HINSTANCE g_module = GetModuleHandleW(nullptr);

int main(int argc, char** argv)
{
    if (argc == 5 && lstrcmpA(argv[1], "--save-child") == 0)
        return RunSaveChild(argv[2], argv[3], argv[4]);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    doctest::Context context(argc, argv);
    return context.run();
}
