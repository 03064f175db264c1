// The reference-scale window: what its messages do to g_scale and post to the main window.
#include <doctest.h>
