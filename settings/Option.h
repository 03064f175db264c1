// The settings dialog: a private copy of the values, applied only on OK, and its swatches.
#pragma once
#include <windows.h>

class CMyPicture {
public:
    CMyPicture() = default;
    virtual ~CMyPicture();
    void Draw(HWND dialog, bool enabled);

    HBITMAP image = nullptr;
    int controlId = 0;
    COLORREF* fill = nullptr;
    COLORREF* edge = nullptr;
};

class COption {
public:
    COption() = default;
    virtual ~COption();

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
    CMyPicture swatches[6];
    HICON smallIcon = nullptr;
};

INT_PTR CALLBACK SettingsDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
