// The read-out on real windows: its texts, its tooltip and the copy to the clipboard.
#include <windows.h>

#include <doctest.h>

#include <string>

#include "Fixture.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"

namespace {

std::wstring Clipboard()
{
    std::wstring text = L"(none)";
    if (!OpenClipboard(nullptr))
        return L"(not opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[128] = L"";
    GetWindowTextW(window, text, 128);
    return text;
}

std::wstring CurveText(const CCurveRuler& ruler, HWND hwnd, bool atPointer)
{
    wchar_t text[128];
    ruler.ReadoutText(hwnd, atPointer, text, 128);
    return text;
}

std::wstring ScaleText(const CScale& scale, HWND hwnd)
{
    wchar_t text[128];
    scale.ReadoutText(hwnd, text, 128);
    return text;
}

// A straight ruler from (100, 300) to (900, 300), calibrated by a scale of `length` pixels for
// `unit` units, with the pointer resting at x = 500 on it.
struct StraightRuler {
    explicit StraightRuler(int unit, double length) : ruler(scale), window(&ruler)
    {
        scale.unit = unit;
        scale.length = length;
        SetUpRuler(ruler, {{100, 300}, {900, 300}});
        ruler.UpdateSteps();
        ruler.Initialize(window.hwnd);
        PumpMessages();
        SetCursorPos(500, 300);
    }
    CScale scale;
    CCurveRuler ruler;
    RulerWindow window;
};

}  // namespace

TEST_CASE("the curve ruler reads the length to the pointer and the total, and copies the total")
{
    StraightRuler f(100, 200.0);  // 0.5 units per pixel
    const HWND hwnd = f.window.hwnd;
    CHECK(CurveText(f.ruler, hwnd, true) == L"200.0 / 全長 400.0");
    CHECK(CurveText(f.ruler, hwnd, false) == L"全長 400.0");

    // The tooltip: a standard tracking tooltip owned by the ruler's window, beside the pointer,
    // showing the text; it takes neither the activation nor the focus.
    const HWND active = GetActiveWindow();
    f.ruler.ShowReadout(hwnd, true);
    PumpMessages();
    const HWND tip = f.ruler.readout.tip;
    REQUIRE(tip != nullptr);
    wchar_t name[64] = L"";
    GetClassNameW(tip, name, 64);
    CHECK(std::wstring(name) == L"tooltips_class32");
    CHECK(GetWindow(tip, GW_OWNER) == hwnd);
    CHECK(IsWindowVisible(tip));
    CHECK(TextOf(tip) == L"200.0 / 全長 400.0");
    RECT place;
    GetWindowRect(tip, &place);
    CHECK(place.left > 500);
    CHECK(place.top > 300);
    CHECK(GetActiveWindow() == active);
    CHECK(GetFocus() != tip);

    // It follows the pointer and its text; hidden, it stays made for the next time.
    SetCursorPos(300, 300);
    f.ruler.ShowReadout(hwnd, true);
    PumpMessages();
    CHECK(TextOf(tip) == L"100.0 / 全長 400.0");
    f.ruler.readout.Hide();
    PumpMessages();
    CHECK_FALSE(IsWindowVisible(tip));
    CHECK(f.ruler.readout.tip == tip);

    CHECK(f.ruler.CopyLength(hwnd));
    CHECK(Clipboard() == L"400.0");
}

TEST_CASE("without a usable calibration the read-out shows pixels and nothing is copied")
{
    for (int unit : {0, -100}) {
        CAPTURE(unit);
        StraightRuler f(unit, 200.0);
        const HWND hwnd = f.window.hwnd;
        CHECK(f.ruler.scaleFactor == 0.0);
        CHECK(CurveText(f.ruler, hwnd, true) == L"400.0 px / 全長 800.0 px");
        CHECK(CurveText(f.ruler, hwnd, false) == L"全長 800.0 px");

        REQUIRE(CopyTextToClipboard(hwnd, L"kept"));
        CHECK_FALSE(f.ruler.CopyLength(hwnd));
        CHECK(Clipboard() == L"kept");
    }
}

TEST_CASE("the reference scale reads what calibrates the unit and copies its pixel length")
{
    CScale scale;
    RulerWindow window(&scale);
    SetUpRuler(scale, {{64, 64}, {264, 64}});
    scale.Initialize(window.hwnd);
    const HWND hwnd = window.hwnd;
    CHECK(ScaleText(scale, hwnd) == L"100 = 200.0 px");
    scale.unit = 150;
    CHECK(ScaleText(scale, hwnd) == L"150 = 200.0 px");
    scale.unit = 0;
    CHECK(ScaleText(scale, hwnd) == L"200.0 px");
    CHECK(scale.CopyLength(hwnd));
    CHECK(Clipboard() == L"200.0");
    // The scale's length and the read-out's total are one measure, to the bit.
    CHECK(scale.arc.Total() == scale.length);
}
