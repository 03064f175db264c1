// The platform colour dialog, preset to one colour, sharing the sixteen custom colours and
// captioned with the colour's name and the program's.
#include "settings/ColorDialog.h"

#include <commdlg.h>

#include "shell/App.h"

// The 32-bit record is the one whose size the platform checks most strictly.
static_assert(sizeof(void*) != 4 || sizeof(CHOOSECOLORW) == 36,
              "CHOOSECOLORW must be 36 bytes in a 32-bit build");

namespace {

constexpr int kCaptionLength = 100;

// Appends source to text (capacity wide characters), cutting it off where the buffer ends.
void AppendText(wchar_t* text, int capacity, const wchar_t* source)
{
    const int used = lstrlenW(text);
    if (used < capacity - 1)
        lstrcpynW(text + used, source, capacity - used);
}

}  // namespace

CColorDialog::~CColorDialog()
{
    g_colorDialog = nullptr;
}

void CColorDialog::Choose(const wchar_t* name, HWND owner, COLORREF* color)
{
    title = name;
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    cc.hInstance = nullptr;
    cc.rgbResult = *color;
    cc.lpCustColors = g_custColors;
    cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
    cc.lCustData = 0;
    cc.lpfnHook = ColorHookProc;
    cc.lpTemplateName = nullptr;
    if (ChooseColorW(&cc))
        *color = cc.rgbResult;
}

UINT_PTR CALLBACK ColorHookProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetChooserCaption(hwnd);
        return TRUE;
    }
    return FALSE;
}

void SetChooserCaption(HWND hwnd)
{
    wchar_t fallback[kCaptionLength] = L"";
    LoadStringW(g_hInst, IDS_COLOR, fallback, kCaptionLength);
    const wchar_t* name = (g_colorDialog && g_colorDialog->title) ? g_colorDialog->title : fallback;
    // "name - title"; a name or title too long for the caption is cut off at its end.
    wchar_t caption[kCaptionLength] = L"";
    AppendText(caption, kCaptionLength, name);
    AppendText(caption, kCaptionLength, L" - ");
    AppendText(caption, kCaptionLength, g_title);
    SetWindowTextW(hwnd, caption);
}
