// The settings file beside the program: its path, the record of everything it stores, and the
// reading and writing of that record through one table of sections and keys. It knows nothing
// of windows: the program turns its rulers into a record and back.
#pragma once
#include <windows.h>

#include <vector>

constexpr int kIniPathLength = 260;
constexpr int kCustomColorCount = 16;
constexpr int kMaxHandles = 255;

// Everything the file stores. Handle positions are screen coordinates; colours are COLORREFs.
struct SettingsRecord {
    COLORREF customColors[kCustomColorCount];  // the colour dialog's sixteen custom colours
    bool topmost;                              // the curve ruler is kept in front
    bool rulerReversed;
    COLORREF rulerBack;
    COLORREF rulerCircle;
    COLORREF rulerEdge;
    COLORREF rulerMark;
    bool showScale;
    std::vector<POINT> rulerHandles;  // 2 to kMaxHandles
    bool scaleReversed;
    int unit;  // as stored: the dialog keeps it within 50 to 200, a hand-edited file need not
    COLORREF scaleBack;
    COLORREF scaleCircle;
    COLORREF scaleEdge;
    COLORREF scaleMark;
    int lock;                         // 0 none, 1 horizontal, 2 vertical
    std::vector<POINT> scaleHandles;  // 2 to kMaxHandles
};

// What a missing file gives.
SettingsRecord DefaultSettings();

// Fills path (kIniPathLength wide characters) with the settings file's path: the program's
// own path with its extension replaced by "ini". Empty when the path does not fit.
void GetIniPath(wchar_t* path);

// The same composition from a given module path. False, and an empty path, when the module
// path is empty or the result would not fit into kIniPathLength characters.
bool ComposeIniPath(const wchar_t* modulePath, wchar_t* path);

// Reads the whole file at path. An empty path or a missing file gives the defaults, and so
// does every key that is missing or unusable: a handle row ends at the first index from 2 up
// whose x or y is missing (at most kMaxHandles), the curve ruler's row is ignored (three
// default handles) without handle 0's x, and a lock outside 0 to 2 is 0.
SettingsRecord LoadSettingsFile(const wchar_t* path);

// Writes the whole record to the file at path. The keys go into a temporary copy beside the
// file ("<ini name>.<pid>.tmp", the name cut short beside a long path), which then replaces it
// in one step, so a crash midway leaves the previous file whole. Where the file cannot be
// replaced (another program holds it open without delete sharing) the keys are written into it
// directly instead. Temporary files of earlier runs that have ended are removed first. False
// when the values did not all reach the file; a read-only file is never written.
bool SaveSettingsFile(const wchar_t* path, const SettingsRecord& record);
