// The numeric read-out of a ruler window: a tracking tooltip near the pointer, the texts it
// shows, and plain text for the clipboard.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "geometry/Sizes.h"
#include "view/ReadoutText.h"

// The band beside the pointer: the measuring edge's point nearest it and the unit normal from
// there towards the band, in screen coordinates.
struct TipBand {
    double edgeX, edgeY;
    double normalX, normalY;
};

// One standard tracking tooltip per ruler window, made on first use and owned by that window.
// It never takes the focus and lies beside the pointer, not under it, so it never takes a click.
class CReadoutTip {
public:
    CReadoutTip() = default;
    ~CReadoutTip();
    CReadoutTip(const CReadoutTip&) = delete;
    CReadoutTip& operator=(const CReadoutTip&) = delete;

    // Asks the window for a WM_MOUSEHOVER once the pointer has rested for the system hover time,
    // and for a WM_MOUSELEAVE when it leaves.
    static void ArmHover(HWND window);
    // Shows text beside the pointer, or moves and updates the tooltip shown: whole on the
    // pointer's monitor and, given the band beside the pointer, off it (ReadoutTipPlace), at
    // the offsets and band of `sizes` (those at 100 % when none are given). Given a screen
    // point `beside`, beside that point instead of the pointer.
    void Show(HWND window, const wchar_t* text, const TipBand* band = nullptr,
              const RulerSizes* sizes = nullptr, const POINT* beside = nullptr);
    void Hide();
    bool IsShown() const
    {
        return shown;
    }
    // The owner is going: its tooltip goes with it.
    void Destroy();

    POINT PlaceFor(POINT pointer, const TipBand* band, TTTOOLINFOW& tool,
                   const RulerSizes& sizes) const;
    void MoveTo(POINT at, bool always);

    HWND tip = nullptr;
    HWND owner = nullptr;
    bool shown = false;
    // What the tooltip shows now and where, so that a move that changes neither costs nothing.
    wchar_t current[kReadoutTextLength] = L"";
    POINT place = {0, 0};
};

// String `id` of the window's module with its %1, %2, %3 replaced by the given texts; an empty
// text when the string is missing.
void FormatReadoutString(HWND window, UINT id, wchar_t* text, int cap, const wchar_t* first,
                         const wchar_t* second = nullptr, const wchar_t* third = nullptr);

// The user's decimal separator (LOCALE_SDECIMAL of the user's default locale) into decimal,
// which holds kDecimalLength characters; "." when the locale gives none that can stand between
// digits.
void ReadUserDecimal(wchar_t* decimal);

// True while a menu of this thread is open, popup or bar.
bool MenuOpen();

// Puts text on the clipboard as CF_UNICODETEXT; false when the clipboard could not be had.
bool CopyTextToClipboard(HWND window, const wchar_t* text);
