// POINT: the platform's own on Windows, an identical plain pair elsewhere.
#pragma once
#ifdef _WIN32
// The full header, not windef.h alone: the latter does not build on its own with every SDK.
#include <windows.h>
#else
#include <cstdint>
struct POINT {
    int32_t x;
    int32_t y;
};
#endif
