// The platform colour dialog, captioned with the name of the colour being chosen.
#pragma once
#include <windows.h>

class CColorDialog {
public:
    CColorDialog() = default;
    ~CColorDialog();
    void Choose(const wchar_t* name, HWND owner, COLORREF* color);

    const wchar_t* title = nullptr;
};

UINT_PTR CALLBACK ColorHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void SetChooserCaption(HWND hwnd);
