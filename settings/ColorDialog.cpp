// The platform colour dialog, preset to one colour, sharing the sixteen custom colours and
// captioned with the colour's name and the program's.
#include "settings/ColorDialog.h"

#include <commdlg.h>

#include "resources/Language.h"
#include "resources/resource.h"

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

void CColorDialog::Choose(const wchar_t* name, HWND owner, COLORREF* color, COLORREF* customColors)
{
    title = name;
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    cc.hInstance = nullptr;
    cc.rgbResult = *color;
    cc.lpCustColors = customColors;
    cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
    cc.lCustData = reinterpret_cast<LPARAM>(this);
    cc.lpfnHook = ColorHookProc;
    cc.lpTemplateName = nullptr;
    if (ChooseColorW(&cc))
        *color = cc.rgbResult;
}

UINT_PTR CALLBACK ColorHookProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const CHOOSECOLORW*>(lParam);
        const auto* chooser = reinterpret_cast<const CColorDialog*>(record->lCustData);
        SetChooserCaption(hwnd, chooser ? chooser->title : nullptr);
        return TRUE;
    }
    return FALSE;
}

void SetChooserCaption(HWND hwnd, const wchar_t* title)
{
    const HINSTANCE program = GetModuleHandleW(nullptr);
    wchar_t fallback[kCaptionLength] = L"";
    LoadUiString(program, IDS_COLOR, fallback, kCaptionLength);
    wchar_t programTitle[kCaptionLength] = L"";
    LoadUiString(program, IDS_TITLE, programTitle, kCaptionLength);
    const wchar_t* name = title ? title : fallback;
    // "name - title"; a name or title too long for the caption is cut off at its end.
    wchar_t caption[kCaptionLength] = L"";
    AppendText(caption, kCaptionLength, name);
    AppendText(caption, kCaptionLength, L" - ");
    AppendText(caption, kCaptionLength, programTitle);
    SetWindowTextW(hwnd, caption);
}
