// Test runner of the settings tests: the program's instance, title and common controls first.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include "shell/App.h"

int main(int argc, char** argv)
{
    g_hInst = GetModuleHandleW(nullptr);
    LoadStringW(g_hInst, IDS_TITLE, g_title, 100);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    doctest::Context context(argc, argv);
    return context.run();
}
