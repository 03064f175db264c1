// The test program's own version resource, read as the shell reads a file's version.
#pragma once

#include <doctest.h>

#include <windows.h>

#include <vector>

inline std::vector<BYTE> ProgramVersionBlock()
{
    wchar_t path[MAX_PATH];
    REQUIRE(GetModuleFileNameW(nullptr, path, MAX_PATH) > 0);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &unused);
    REQUIRE(size > 0);
    std::vector<BYTE> block(size);
    REQUIRE(GetFileVersionInfoW(path, 0, size, block.data()));
    return block;
}
