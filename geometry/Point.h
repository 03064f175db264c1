// POINT: the platform's own on Windows, an identical plain pair elsewhere.
#pragma once
#ifdef _WIN32
#include <windef.h>
#else
#include <cstdint>
struct POINT {
    int32_t x;
    int32_t y;
};
#endif
