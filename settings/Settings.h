// The settings file beside the program: its path, the record of everything it stores, and the
// reading and writing of that record through one table of sections and keys. It knows nothing
// of windows: the program turns its rulers into a record and back.
#pragma once
#include <windows.h>

#include <vector>

#include "geometry/Units.h"
#include "settings/IniCompose.h"
#include "settings/SafeFile.h"

constexpr int kIniPathLength = 260;
constexpr int kCustomColorCount = 16;
constexpr int kMaxHandles = 255;

// The interface language that "[Option] Language" asks for: "ja" or "en" (in any case); the
// system's when the key is absent or holds anything else.
enum class LanguageSetting { system, japanese, english };

// Everything the file stores. Handle positions are screen coordinates; colours are COLORREFs.
// A row of positions of which the file gives nothing holds the defaults, which are pixels at
// 100 %: its flag tells the program to scale them to the screen it starts on.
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
    bool rulerHandlesStored;          // some value of the row came from the file (not written)
    bool scaleReversed;
    int unit;  // as stored: the dialog keeps it within 50 to 200, a hand-edited file need not
    COLORREF scaleBack;
    COLORREF scaleCircle;
    COLORREF scaleEdge;
    COLORREF scaleMark;
    int lock;                         // 0 none, 1 horizontal, 2 vertical
    std::vector<POINT> scaleHandles;  // 2 to kMaxHandles
    bool scaleHandlesStored;          // the same for this row
    LanguageSetting language;         // written only when it names a language
    bool showMagnifier;               // the magnifier shows while a handle is dragged
    int magnifierZoom;                // one of geometry/MagnifierPlace.h kMagnifierZooms
    // The scale bar's length in real units: the count (the unit number above) or a length of
    // scaleLength (above 0) in scaleUnit, read in readUnit (the count: in scaleUnit).
    double scaleLength;
    LengthUnit scaleUnit;
    LengthUnit readUnit;
    // The running total of a route measured in pieces, in totalUnit; no pieces, no total.
    double total;  // 0 or above
    int totalPieces;  // 0 or above
    LengthUnit totalUnit;
};

// What a missing file gives (the position rows not stored).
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
// default handles) without handle 0's x, a lock outside 0 to 2 is 0, a language other
// than "ja" or "en" is the system's, a magnifier zoom other than 4, 8 or 16 is 8, and a length
// that is no finite number above 0 (a total: 0 or above), a negative count of pieces and a
// unit that names none are their defaults. A row counts as stored when the file gives any of the
// values it reads, even one equal to its default.
// A save that was killed halfway (RestoreInterruptedSave) is undone first.
SettingsRecord LoadSettingsFile(const wchar_t* path);

// The file's sections and keys as a save writes them, in the write order: "Mirelo" and "Scale"
// key by key (the scale bar's length and units after the lock), "Option" with "Language" when
// the record names a language (otherwise whatever the file holds there stays as it is), "Total"
// key by key, then "MireloPos" and "ScalePos" replaced whole.
std::vector<ini::Section> SettingsSections(const SettingsRecord& record);

// Writes the whole record to the file at path: the file is read once, its new content
// composed in memory (everything of others kept as it was) and written with one write through
// the safe write of SafeFile.h. A read-only file is never written. What went wrong, if anything.
SaveResult SaveSettingsFile(const wchar_t* path, const SettingsRecord& record);
