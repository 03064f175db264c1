// The settings dialog: a private copy of the values, applied only on OK, and its swatches.
#pragma once
#include <windows.h>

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

// Lives on the heap only while the dialog runs; g_option points to it meanwhile.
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
    bool showScale = false;
    CColorSwatch swatches[6];
    HICON smallIcon = nullptr;

    CSettingsDraft(const CSettingsDraft&) = delete;
    CSettingsDraft& operator=(const CSettingsDraft&) = delete;
};

INT_PTR CALLBACK SettingsDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
