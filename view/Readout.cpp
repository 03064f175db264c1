// The read-out tooltip, its string templates and the clipboard copy.
#include "view/Readout.h"

#include <commctrl.h>

#include "geometry/Placement.h"
#include "resources/Language.h"

#include <cstring>
#include <cwchar>

namespace {

// The control finds a tool by its hwnd and uId together, so adding, updating, placing and
// activating must all use the same pair. Only the text pointer is stored here: the buffer has to
// stay alive until the message that uses the structure has returned.
TTTOOLINFOW ToolOf(HWND owner, wchar_t* text)
{
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // TTF_TRACK leaves showing and moving to the TTM_TRACK messages, TTF_ABSOLUTE makes the
    // control take the given position as it is, and TTF_TRANSPARENT passes mouse messages on to
    // the owner.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
    tool.hwnd = owner;
    tool.uId = 1;
    tool.lpszText = text;
    return tool;
}

}  // namespace

CReadoutTip::~CReadoutTip()
{
    Destroy();
}

// One request yields at most one WM_MOUSEHOVER, and a WM_MOUSELEAVE ends the tracking, so this has
// to be called again for the next one.
void CReadoutTip::ArmHover(HWND window)
{
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = HOVER_DEFAULT;
    TrackMouseEvent(&track);
}

void CReadoutTip::Show(HWND window, const wchar_t* text, const TipBand* band,
                       const RulerSizes* sizes, const POINT* beside)
{
    const RulerSizes& at = sizes ? *sizes : kBaseSizes;
    // The control and its tool are bound to the window they were made for, so another window needs
    // new ones.
    if (tip && owner != window)
        Destroy();
    wchar_t empty[] = L"";
    if (!tip) {
        const HINSTANCE module =
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
        tip = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, module, nullptr);
        if (!tip)
            return;
        owner = window;
        TTTOOLINFOW tool = ToolOf(window, empty);
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The tool points at `current` itself, so the update below sends whatever has just been copied
    // there.
    TTTOOLINFOW tool = ToolOf(window, current);
    // Only the characters that can be stored are compared, so a longer text does not look changed
    // on every call. A new control starts with an empty text, as `current` does after Destroy, so
    // the first non-empty text is always sent.
    if (std::wcsncmp(current, text, kReadoutTextLength - 1) != 0) {
        std::wcsncpy(current, text, kReadoutTextLength - 1);
        // wcsncpy writes no terminator when the text fills the whole count.
        current[kReadoutTextLength - 1] = L'\0';
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    POINT pointer;
    GetCursorPos(&pointer);
    if (beside)
        pointer = *beside;
    // While hidden, the position is sent even if it equals `place`, which may date from an earlier
    // control.
    MoveTo(PlaceFor(pointer, band, tool, at), !shown);
    if (!shown) {
        SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
        shown = true;
        // Wine sizes a tooltip for its text only once it is shown: placed again with that size.
        MoveTo(PlaceFor(pointer, band, tool, at), false);
    }
}

void CReadoutTip::MoveTo(POINT at, bool always)
{
    if (always || at.x != place.x || at.y != place.y) {
        place = at;
        SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    }
}

// The tooltip's size with its text, and the work area of the pointer's monitor: the tooltip is
// kept out of the taskbar too, where the control would move it by itself.
POINT CReadoutTip::PlaceFor(POINT pointer, const TipBand* band, TTTOOLINFOW& tool,
                            const RulerSizes& sizes) const
{
    const LRESULT size = SendMessageW(tip, TTM_GETBUBBLESIZE, 0, reinterpret_cast<LPARAM>(&tool));
    const int width = LOWORD(size);
    const int height = HIWORD(size);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    // Without a work area there is nothing to keep within, so the plain offset is used.
    if (!GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &info))
        return POINT{pointer.x + sizes.tipOffsetX, pointer.y + sizes.tipOffsetY};
    const ScreenRect work = {info.rcWork.left, info.rcWork.top, info.rcWork.right,
                             info.rcWork.bottom};
    if (band)
        return ReadoutTipPlace(work, width, height, pointer, band->edgeX, band->edgeY,
                               band->normalX, band->normalY, sizes);
    // No band known: below and right of the pointer, kept on the monitor.
    LONG x = pointer.x + sizes.tipOffsetX;
    LONG y = pointer.y + sizes.tipOffsetY;
    // With a right edge of 1920 and a width of 100, an x of 1850 becomes 1820. The left and top
    // limits are applied last, so a tooltip larger than the work area keeps its start visible.
    x = x + width > work.right ? work.right - width : x;
    y = y + height > work.bottom ? work.bottom - height : y;
    return POINT{x < work.left ? work.left : x, y < work.top ? work.top : y};
}

void CReadoutTip::Hide()
{
    // The control and `current` are kept, so showing the same text again needs no text update.
    if (tip && shown) {
        wchar_t empty[] = L"";
        TTTOOLINFOW tool = ToolOf(owner, empty);
        SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }
    shown = false;
}

void CReadoutTip::Destroy()
{
    // An owned window is destroyed along with its owner, so the handle may already be dead here.
    if (tip && IsWindow(tip))
        DestroyWindow(tip);
    tip = nullptr;
    owner = nullptr;
    shown = false;
    current[0] = L'\0';
}

void FormatReadoutString(HWND window, UINT id, wchar_t* text, int cap, const wchar_t* first,
                         const wchar_t* second, const wchar_t* third)
{
    if (cap <= 0)
        return;
    // Emptied first, so that every later failure leaves a valid empty text.
    text[0] = L'\0';
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    wchar_t pattern[kReadoutTextLength];
    if (LoadUiString(module, id, pattern, kReadoutTextLength) <= 0)
        return;
    const wchar_t* none = L"";
    // With FORMAT_MESSAGE_ARGUMENT_ARRAY the inserts are read as an array of pointer-sized values,
    // not as a va_list, hence the cast below. Null texts become empty ones, as each %1 to %3 is
    // read as a string.
    DWORD_PTR inserts[3] = {reinterpret_cast<DWORD_PTR>(first ? first : none),
                            reinterpret_cast<DWORD_PTR>(second ? second : none),
                            reinterpret_cast<DWORD_PTR>(third ? third : none)};
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, pattern, 0, 0,
                        text, static_cast<DWORD>(cap), reinterpret_cast<va_list*>(inserts)))
        text[0] = L'\0';
}

void ReadUserDecimal(wchar_t* decimal)
{
    wchar_t value[kDecimalLength] = L"";
    // The returned count includes the terminator: "," gives 2, an empty separator 1 and a failure
    // 0, so only more than 1 is usable.
    bool usable = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, value,
                                  kDecimalLength) > 1;
    for (const wchar_t* p = value; usable && *p; ++p)
        usable = !(*p >= L'0' && *p <= L'9');
    std::wcscpy(decimal, usable ? value : L".");
}

bool MenuOpen()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info))
        return false;
    return (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0 ||
        info.hwndMenuOwner != nullptr;
}

bool CopyTextToClipboard(HWND window, const wchar_t* text)
{
    // The size is in bytes and includes the terminator that CF_UNICODETEXT needs: "214.6" takes (5
    // + 1) * 2 = 12.
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    // The block is filled before the clipboard is opened, so running out of memory leaves the old
    // contents in place. SetClipboardData requires movable memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return false;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(target, text, bytes);
    GlobalUnlock(block);
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    // The clipboard owns the block once it has taken it.
    const bool taken = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    // A refused block still belongs to this function; one that was taken must not be freed here.
    if (!taken)
        GlobalFree(block);
    return taken;
}
