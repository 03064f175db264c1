// Test runner for the shell tests; the program's resources are linked into this executable.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include "TestWindow.h"

// The program's state, as wWinMain has it, and the module with the program's resources.
CMainWindow g_app;
HINSTANCE g_module = GetModuleHandleW(nullptr);

int main(int argc, char** argv)
{
    doctest::Context context(argc, argv);
    return context.run();
}
