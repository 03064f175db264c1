// The read-out on real windows: its texts, its tooltip and the copy to the clipboard.
#include <windows.h>

#include <doctest.h>

#include <cwchar>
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

// UTF-8, for the messages of failed checks.
std::string Utf8(const std::wstring& text)
{
    std::string out(text.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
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

// A paste after Ctrl+C must never pass pixels off as the unit, nor give what was copied before.
TEST_CASE("without a usable calibration the read-out shows pixels and copies them with their unit")
{
    for (int unit : {0, -100}) {
        CAPTURE(unit);
        StraightRuler f(unit, 200.0);
        const HWND hwnd = f.window.hwnd;
        CHECK(f.ruler.scaleFactor == 0.0);
        CHECK(CurveText(f.ruler, hwnd, true) == L"400.0 px / 全長 800.0 px");
        CHECK(CurveText(f.ruler, hwnd, false) == L"全長 800.0 px");

        REQUIRE(CopyTextToClipboard(hwnd, L"312.4"));
        CHECK(f.ruler.CopyLength(hwnd));
        CHECK(Clipboard() == L"800.0 px");
    }
}

// The 800-pixel ruler at calibrations on either side of half a unit per pixel: a tenth only
// where it is worth a fifth of a pixel or more.
TEST_CASE("the read-out and the copy show only the decimals the calibration resolves")
{
    const struct {
        int unit;
        double length;
        const wchar_t* hover;
        const wchar_t* copied;
    } rows[] = {
        {100, 200.0, L"200.0 / 全長 400.0", L"400.0"},  // half a unit per pixel
        {100, 1000.0, L"40.0 / 全長 80.0", L"80.0"},
        {101, 200.0, L"202 / 全長 404", L"404"},         // just over half a unit
        {200, 12.0, L"6667 / 全長 13333", L"13333"},     // 16.7 units per pixel
    };
    for (const auto& r : rows) {
        CAPTURE(r.unit);
        CAPTURE(r.length);
        StraightRuler f(r.unit, r.length);
        const HWND hwnd = f.window.hwnd;
        CHECK(CurveText(f.ruler, hwnd, true) == r.hover);
        CHECK(CopyTextToClipboard(hwnd, L"stale"));
        CHECK(f.ruler.CopyLength(hwnd));
        CHECK(Clipboard() == r.copied);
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

// With the keys on a selected handle the read-out measures to that handle and stands beside it,
// whichever way the pointer went; with the pointer on the band it is the pointer's again.
TEST_CASE("the read-out follows the selected handle while the pointer is away")
{
    StraightRuler f(100, 200.0);
    const HWND hwnd = f.window.hwnd;
    SetCursorPos(500, 700);
    f.ruler.Select(hwnd, 1);
    CHECK(CurveText(f.ruler, hwnd, true) == L"400.0 / 全長 400.0");
    f.ruler.ShowReadout(hwnd, true);
    PumpMessages();
    REQUIRE(f.ruler.readout.tip != nullptr);
    RECT place;
    GetWindowRect(f.ruler.readout.tip, &place);
    CHECK(place.left > 900 - 200);
    CHECK(place.top < 300 + 100);
    f.ruler.Select(hwnd, -1);
    PumpMessages();
    CHECK_FALSE(IsWindowVisible(f.ruler.readout.tip));
    f.ruler.Select(hwnd, 0);
    CHECK(CurveText(f.ruler, hwnd, true) == L"0.0 / 全長 400.0");
    SetCursorPos(500, 298);
    REQUIRE(f.ruler.PointerOver(hwnd));
    CHECK(CurveText(f.ruler, hwnd, true) == L"200.0 / 全長 400.0");
}

// The separator is the rulers' own copy of the user's, which the program keeps current.
TEST_CASE("the read-out, the tooltip and the copy write the user's decimal separator")
{
    StraightRuler f(100, 200.0);
    const HWND hwnd = f.window.hwnd;
    std::wcscpy(f.ruler.decimal, L",");
    CHECK(CurveText(f.ruler, hwnd, true) == L"200,0 / 全長 400,0");
    f.ruler.ShowReadout(hwnd, true);
    PumpMessages();
    REQUIRE(f.ruler.readout.tip != nullptr);
    // What a screen reader asks the tooltip for: its window text and its tool's text.
    CHECK(TextOf(f.ruler.readout.tip) == L"200,0 / 全長 400,0");
    wchar_t told[128] = L"";
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd;
    tool.uId = 1;
    tool.lpszText = told;
    SendMessageW(f.ruler.readout.tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    CHECK(std::wstring(told) == L"200,0 / 全長 400,0");
    f.ruler.readout.Hide();
    CHECK(f.ruler.CopyLength(hwnd));
    CHECK(Clipboard() == L"400,0");
    std::wcscpy(f.scale.decimal, L"\x066B");
    CHECK(ScaleText(f.scale, hwnd) == L"100 = 200\x066B" L"0 px");
    CHECK(f.scale.CopyLength(hwnd));
    CHECK(Clipboard() == L"200\x066B" L"0");
}

// Rulers along each edge of the screen with the pointer resting on the band: the tooltip is
// whole on the pointer's monitor and covers no part of the band near the pointer.
TEST_CASE("the tooltip stays on the monitor and off the band near every edge")
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    REQUIRE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const RECT work = info.rcWork;
    const LONG W = work.right, H = work.bottom;
    const struct {
        const char* name;
        POINT a, b;    // handles, screen
        POINT pointer; // on the band
    } rows[] = {
        {"bottom, band below the edge", {800, H - 30}, {100, H - 30}, {450, H - 20}},
        {"bottom, band above the edge", {100, H - 16}, {800, H - 16}, {450, H - 26}},
        {"right, band right of the edge", {W - 30, 100}, {W - 30, 800}, {W - 20, 450}},
        {"bottom-right corner", {W - 30, H - 400}, {W - 30, H - 20}, {W - 20, H - 40}},
        {"top, band above the edge", {100, 25}, {800, 25}, {450, 15}},
        {"left, band left of the edge", {25, 800}, {25, 100}, {15, 450}},
    };
    for (const auto& r : rows) {
        CAPTURE(r.name);
        CScale scale;
        CCurveRuler ruler(scale);
        RulerWindow window(&ruler);
        SetUpRuler(ruler, {r.a, r.b});
        ruler.UpdateSteps();
        ruler.Initialize(window.hwnd);
        PumpMessages();
        SetCursorPos(r.pointer.x, r.pointer.y);
        ruler.ShowReadout(window.hwnd, true);
        PumpMessages();
        REQUIRE(ruler.readout.tip != nullptr);
        RECT tip;
        GetWindowRect(ruler.readout.tip, &tip);
        CAPTURE(tip.left);
        CAPTURE(tip.top);
        CAPTURE(tip.right);
        CAPTURE(tip.bottom);
        CHECK(tip.right - tip.left > 20);
        CHECK(tip.left >= work.left);
        CHECK(tip.top >= work.top);
        CHECK(tip.right <= work.right);
        CHECK(tip.bottom <= work.bottom);

        // The band near the pointer: the window's shape on the screen within 40 pixels.
        HRGN band = CreateRectRgn(0, 0, 0, 0);
        REQUIRE(GetWindowRgn(window.hwnd, band) != ERROR);
        RECT place;
        GetWindowRect(window.hwnd, &place);
        OffsetRgn(band, place.left, place.top);
        HRGN around = CreateRectRgn(r.pointer.x - 40, r.pointer.y - 40, r.pointer.x + 41,
                                  r.pointer.y + 41);
        HRGN covered = CreateRectRgnIndirect(&tip);
        CombineRgn(around, around, band, RGN_AND);
        CHECK(CombineRgn(covered, covered, around, RGN_AND) == NULLREGION);
        DeleteObject(band);
        DeleteObject(around);
        DeleteObject(covered);
        ruler.readout.Destroy();
    }
}

// A scale bar in a length unit: the read-out shows the total with its unit and the digits the
// calibration resolves, Ctrl+C the number alone, Ctrl+Shift+C the number with its unit, the
// scale its length with its unit; another unit to read in converts.
TEST_CASE("lengths in the scale bar's unit, read in it or in another")
{
    const struct {
        double barLength;
        LengthUnit barUnit;
        LengthUnit readUnit;
        const wchar_t* curve;    // at the pointer and the total
        const wchar_t* plain;    // Ctrl+C
        const wchar_t* withUnit; // Ctrl+Shift+C
        const wchar_t* scale;
    } cases[] = {
        // 200 pixels for 2 km: 0.01 km a pixel, two decimals.
        {2.0, LengthUnit::km, LengthUnit::km, L"4.00 / 全長 8.00 km", L"8.00", L"8.00 km",
         L"2 km = 200.0 px"},
        {2.0, LengthUnit::km, LengthUnit::m, L"4000 / 全長 8000 m", L"8000", L"8000 m",
         L"2 km = 200.0 px"},
        // A mile bar read in km: 1.609344 km over 200 pixels, to the hundredth.
        {1.0, LengthUnit::mi, LengthUnit::km, L"3.22 / 全長 6.44 km", L"6.44", L"6.44 km",
         L"1 mi = 200.0 px"},
        // 0.0125 cm a pixel: a thousandth would be finer than a fifth of a pixel.
        {2.5, LengthUnit::cm, LengthUnit::cm, L"5.00 / 全長 10.00 cm", L"10.00", L"10.00 cm",
         L"2.5 cm = 200.0 px"},
        // 250 ft over 200 pixels is 0.42 yd a pixel: tenths.
        {250.0, LengthUnit::ft, LengthUnit::yd, L"166.7 / 全長 333.3 yd", L"333.3", L"333.3 yd",
         L"250 ft = 200.0 px"},
    };
    for (const auto& c : cases) {
        CAPTURE(Utf8(c.scale));
        CAPTURE(Utf8(UnitSymbol(c.readUnit)));
        StraightRuler f(100, 200.0);
        f.scale.barLength = c.barLength;
        f.scale.barUnit = c.barUnit;
        f.scale.readUnit = c.readUnit;
        f.ruler.UpdateSteps();
        const HWND hwnd = f.window.hwnd;
        CHECK(Utf8(CurveText(f.ruler, hwnd, true)) == Utf8(c.curve));
        CHECK(f.ruler.CopyLength(hwnd));
        CHECK(Utf8(Clipboard()) == Utf8(c.plain));
        CHECK(f.ruler.CopyLength(hwnd, true));
        CHECK(Utf8(Clipboard()) == Utf8(c.withUnit));
        CHECK(Utf8(ScaleText(f.scale, hwnd)) == Utf8(c.scale));
    }

    // The count copies its number alone either way.
    StraightRuler f(100, 200.0);
    CHECK(f.ruler.CopyLength(f.window.hwnd, true));
    CHECK(Clipboard() == L"400.0");
}

// Pieces added to the running total sum in the calibration's unit, show beside the read-out and
// go to the clipboard with Ctrl+Shift+C; each addition and the clearing are steps to undo; a
// change of length unit converts the total, the count cannot take it.
TEST_CASE("the running total of a route measured in pieces")
{
    StraightRuler f(100, 200.0);
    f.scale.barLength = 2.0;
    f.scale.barUnit = LengthUnit::km;
    f.scale.readUnit = LengthUnit::km;
    f.ruler.UpdateSteps();
    const HWND hwnd = f.window.hwnd;
    CCurveRuler& ruler = f.ruler;
    REQUIRE(ruler.CanAddToTotal());
    const auto add = [&] { ruler.Step(hwnd, [&] { ruler.AddToTotal(); }); };

    add();
    // A second piece of another length: the ruler's end moved in by 100 pixels (1 km).
    ruler.Step(hwnd, [&] {
        ruler.xs.data[1] -= 100;
        ruler.Rebuild(hwnd);
    });
    add();
    add();
    CHECK(ruler.route.pieces == 3);
    CHECK(ruler.route.length == doctest::Approx(8.0 + 7.0 + 7.0).epsilon(1e-12));
    CHECK(Utf8(CurveText(ruler, hwnd, true)) == "4.00 / 全長 7.00 km   Σ 3: 22.00 km");
    CHECK(ruler.CopyLength(hwnd));
    CHECK(Utf8(Clipboard()) == "7.00");
    CHECK(ruler.CopyLength(hwnd, true));
    CHECK(Utf8(Clipboard()) == "22.00 km");

    CHECK(ruler.Undo(hwnd));
    CHECK(ruler.route.pieces == 2);
    CHECK(ruler.route.length == doctest::Approx(15.0).epsilon(1e-12));
    CHECK(ruler.Redo(hwnd));
    CHECK(ruler.route.pieces == 3);

    ruler.Step(hwnd, [&] { ruler.ClearTotal(); });
    CHECK(ruler.route.pieces == 0);
    CHECK(Utf8(CurveText(ruler, hwnd, true)) == "4.00 / 全長 7.00 km");
    CHECK(ruler.CopyLength(hwnd, true));
    CHECK(Utf8(Clipboard()) == "7.00 km");
    CHECK(ruler.Undo(hwnd));
    CHECK(ruler.route.pieces == 3);
    CHECK(ruler.route.length == doctest::Approx(22.0).epsilon(1e-12));

    // Read in miles: the total follows, exactly converted.
    f.scale.readUnit = LengthUnit::mi;
    ruler.UpdateSteps();
    CHECK(ruler.ConvertTotal());
    CHECK(ruler.route.unit == LengthUnit::mi);
    CHECK(ruler.route.length == doctest::Approx(22000.0 / 1609.344).epsilon(1e-12));
    add();
    CHECK(ruler.route.length == doctest::Approx(29000.0 / 1609.344).epsilon(1e-12));

    // The count: no conversion, nothing added, the total kept in its own unit.
    f.scale.barUnit = LengthUnit::count;
    ruler.UpdateSteps();
    CHECK_FALSE(ruler.ConvertTotal());
    CHECK_FALSE(ruler.CanAddToTotal());
    CHECK(ruler.route.unit == LengthUnit::mi);
    CHECK(ruler.route.pieces == 4);
    // Once cleared, the count's own total starts.
    ruler.ClearTotal();
    CHECK(ruler.CanAddToTotal());
    add();
    CHECK(ruler.route.unit == LengthUnit::count);
    CHECK(ruler.route.length == doctest::Approx(350.0).epsilon(1e-12));
}
