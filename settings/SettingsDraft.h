// The settings dialog: the draft of the values it edits, applied by its caller only on OK, and
// its colour swatches.
#pragma once
#include <windows.h>

#include "geometry/Units.h"

// One colour swatch: a square bitmap shown by a static control of the dialog; owns the bitmap.
class CColorSwatch {
public:
    CColorSwatch() = default;
    ~CColorSwatch();
    void Draw(HWND dialog, bool enabled);

    CColorSwatch(const CColorSwatch&) = delete;
    CColorSwatch& operator=(const CColorSwatch&) = delete;

    HBITMAP image = nullptr;
    int controlId = 0;
    COLORREF* fill = nullptr;
    COLORREF* edge = nullptr;
};

// The values the dialog edits; lives only while the dialog runs.
class CSettingsDraft {
public:
    CSettingsDraft() = default;
    ~CSettingsDraft();

    bool topmost = false;
    COLORREF rulerBack = 0;
    COLORREF rulerCircle = 0;
    COLORREF rulerEdge = 0;
    COLORREF rulerMark = 0;
    COLORREF scaleBack = 0;
    COLORREF scaleCircle = 0;
    COLORREF scaleEdge = 0;
    COLORREF scaleMark = 0;
    int unit = 100;
    // The scale bar: the count above, or barLength of barUnit, read in readUnit (the count:
    // in barUnit). decimal is the user's separator, which the length may be typed with.
    double barLength = 1.0;
    LengthUnit barUnit = LengthUnit::count;
    LengthUnit readUnit = LengthUnit::count;
    wchar_t decimal[4] = L".";
    bool showScale = false;
    bool showMagnifier = true;
    COLORREF* customColors = nullptr;  // the colour dialog's sixteen, edited in place
    CColorSwatch swatches[6];
    HICON smallIcon = nullptr;

    CSettingsDraft(const CSettingsDraft&) = delete;
    CSettingsDraft& operator=(const CSettingsDraft&) = delete;
};

// The dialog procedure of IDD_SETTINGS; the dialog is made with its CSettingsDraft as the
// parameter (lParam of WM_INITDIALOG).
INT_PTR CALLBACK SettingsDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
