// Test runner of the ruler graduation, reference-scale and scale-window tests.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest.h>
