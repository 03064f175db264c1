// The settings file beside the program: path, and the reference scale's two sections.
#pragma once
#include <windows.h>

constexpr int kIniPathLength = 260;

void GetIniPath(wchar_t* path);
void ReadWriteScaleSettings(const wchar_t* path, bool load);
