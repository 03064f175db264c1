// The settings file beside the program: its path, and the reading and writing of its four
// sections. The file is read once while the main window is created and written once when it
// is destroyed; nothing else touches it.
#pragma once
#include <windows.h>

constexpr int kIniPathLength = 260;

// Fills path (kIniPathLength wide characters) with the settings file's path: the program's
// own path with its extension replaced by "ini". Empty when the path does not fit.
void GetIniPath(wchar_t* path);

// The same composition from a given module path. False, and an empty path, when the module
// path is empty or the result would not fit into kIniPathLength characters.
bool ComposeIniPath(const wchar_t* modulePath, wchar_t* path);

// Reads the whole file at path into g_ruler, g_scale and g_custColors, and applies the stored
// topmost flag to hwnd at once. An empty path or a missing file gives every default.
void LoadSettings(HWND hwnd, const wchar_t* path);

// Writes the whole file at path from g_ruler, g_scale, g_custColors and hwnd's topmost style.
// The keys go into a temporary copy beside the file ("<ini name>.<pid>.tmp", the name cut
// short beside a long path), which then replaces it in one step, so a crash midway leaves the
// previous file whole. Where the file cannot be replaced (another program holds it open
// without delete sharing) the keys are written into it directly instead. Temporary files of
// earlier runs that have ended are removed first. False when the values did not all reach the
// file; a read-only file is never written.
bool SaveSettings(HWND hwnd, const wchar_t* path);

// The sections "Scale" and "ScalePos" for g_scale. False when a write failed (reading always
// succeeds: missing keys take their defaults).
bool ReadWriteScaleSettings(const wchar_t* path, bool load);
