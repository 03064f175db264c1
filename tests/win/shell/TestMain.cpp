// Test runner for the shell tests; the program's resources are linked into this executable.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include "shell/App.h"

int main(int argc, char** argv)
{
    g_hInst = GetModuleHandleW(nullptr);
    doctest::Context context(argc, argv);
    return context.run();
}
