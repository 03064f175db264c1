// The platform colour dialog, captioned with the name of the colour being chosen.
#pragma once
#include <windows.h>

class CColorDialog {
public:
    // Opens the dialog on *color and the sixteen customColors; *color takes the choice on OK.
    // The custom colours are kept as the dialog leaves them, OK or not.
    void Choose(const wchar_t* name, HWND owner, COLORREF* color, COLORREF* customColors);

    const wchar_t* title = nullptr;
};

// The dialog's hook: captions it with the chooser's title, which it finds in lCustData.
UINT_PTR CALLBACK ColorHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// "name - Orvane" on hwnd; the string IDS_COLOR in place of a null name. The strings are the
// program's resources, in its executable.
void SetChooserCaption(HWND hwnd, const wchar_t* name);
