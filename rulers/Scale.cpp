// The reference scale: an end graduation at each end, its unit number at the middle, the length
// it measures at every layout, and the horizontal or vertical lock of a two-handle scale.
#include "rulers/Scale.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <iterator>

#include "geometry/ArcLength.h"
#include "geometry/Numeric.h"
#include "geometry/Outline.h"
#include "resources/resource.h"

namespace {

int Saturate(long long v)
{
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// Lays the pair of coordinates a, b (the straightened axis) out as a run of Round(L) pixels
// from lower to higher, centred on their midpoint, and puts c, d (the other axis) on their
// midpoint. Positions can come straight from a hand-edited settings file, so the differences
// are taken in 64 bits and the results saturate; on-screen values come out the same as in int32.
void Straighten(int& a, int& b, int& c, int& d, double L)
{
    const long long from = a;
    const long long start =
        from + Round((static_cast<double>(static_cast<long long>(b) - from) - L) * 0.5);
    a = Saturate(start);
    b = Saturate(static_cast<long long>(a) + Round(L));
    const long long across = c;
    c = Saturate(across + Round(static_cast<double>(static_cast<long long>(d) - across) * 0.5));
    d = c;
}

}  // namespace

CScale::CScale()
    : length(100.0), unit(100), barLength(1.0), barUnit(LengthUnit::count),
      readUnit(LengthUnit::count)
{
}

Calibration CScale::GetCalibration() const
{
    return Calibrate(unit, barLength, barUnit, readUnit, length);
}

CScale::~CScale() { }

void CScale::StandsFor(wchar_t* text, int cap) const
{
    if (barUnit == LengthUnit::count)
        std::swprintf(text, static_cast<size_t>(cap), L"%d", unit);
    else
        FormatInUnit(barLength, barUnit, text, cap, decimal);
}

void CScale::DrawNumbers(HDC dc)
{
    if (numberCount <= 0)
        return;
    if (barUnit == LengthUnit::count) {
        DrawNumber(numberAngles.data[0], dc, numberPoints.data[0].x, numberPoints.data[0].y, unit);
        return;
    }
    wchar_t text[kReadoutNumberLength];
    StandsFor(text, kReadoutNumberLength);
    DrawNumber(numberAngles.data[0], dc, numberPoints.data[0].x, numberPoints.data[0].y, text);
}

// The content is fixed: two graduations and one label, whatever the number of samples.
void CScale::ReserveMarks(int, int)
{
    markPoints.SetSize(4);
    markCounts.SetSize(2);
    numberPoints.SetSize(1);
    numberAngles.SetSize(1);
    markCount = 0;
    numberCount = 0;
}

bool CScale::MakeMarks(int samples)
{
    const double* x = sampleXs.data;
    const double* y = sampleYs.data;
    const int n = samples;

    markPoints.data[0] = POINT{Round(x[0]), Round(y[0])};
    NormalPoint(&markPoints.data[1], reversed, -sizes.scaleMark, x[0], y[0], x[1], y[1]);
    markCounts.data[0] = 2;

    // The label stands over the sample just past the middle, well into the band.
    const int m = n / 2;
    const double angle = NormalPoint(&numberPoints.data[0], reversed, sizes.scaleNumber, x[m + 1],
                                     y[m + 1], x[m], y[m]);
    numberAngles.data[0] = Round(angle * 180.0 / kPi + 450.0);
    numberCount = 1;

    markPoints.data[2] = POINT{Round(x[n]), Round(y[n])};
    NormalPoint(&markPoints.data[3], reversed, sizes.scaleMark, x[n], y[n], x[n - 1], y[n - 1]);
    markCounts.data[1] = 2;
    markCount = 2;

    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double dx = x[i] - x[i - 1];
        const double dy = y[i] - y[i - 1];
        sum = sum + std::sqrt(dx * dx + dy * dy);
    }
    length = sum;
    return true;
}

int CScale::GetMenuIndex()
{
    return MENU_SCALE;
}

// The handles are about to swap direction when the first lies right of the second: turning
// reversed keeps the band on the same side on the screen.
void CScale::StraightenHorizontal(double L)
{
    if (xs.data[0] > xs.data[1])
        reversed = !reversed;
    Straighten(xs.data[0], xs.data[1], ys.data[0], ys.data[1], L);
}

void CScale::StraightenVertical(double L)
{
    if (ys.data[0] > ys.data[1])
        reversed = !reversed;
    Straighten(ys.data[0], ys.data[1], xs.data[0], xs.data[1], L);
}

// Straightens with the length measured at the last layout, whether the lock goes on or off.
void CScale::ToggleHorizontalLock(HWND window)
{
    if (count != 2)
        return;
    Normalize(window);
    lock = lock == 1 ? 0 : 1;
    StraightenHorizontal(length);
    ClampToWorkArea(window);
    Refresh(window);
}

void CScale::ToggleVerticalLock(HWND window)
{
    if (count != 2)
        return;
    Normalize(window);
    lock = lock == 2 ? 0 : 2;
    StraightenVertical(length);
    ClampToWorkArea(window);
    Refresh(window);
}

// Re-applies a stored lock to the handles read from the settings file, before the first layout:
// model coordinates are still screen coordinates then, and the layout that follows keeps the
// handles on the screen. The squared distance is taken in double, which is exact for every
// on-screen pair and cannot wrap for positions near the 32-bit limits.
void CScale::StraightenLocked()
{
    if (count != 2)
        return;
    const double dx = static_cast<double>(static_cast<long long>(xs.data[1]) - xs.data[0]);
    const double dy = static_cast<double>(static_cast<long long>(ys.data[1]) - ys.data[0]);
    length = std::sqrt(dx * dx + dy * dy);
    if (lock == 1)
        StraightenHorizontal(length);
    else if (lock == 2)
        StraightenVertical(length);
}

void CScale::ReadoutText(HWND window, wchar_t* text, int cap) const
{
    wchar_t pixels[kReadoutNumberLength];
    FormatReadout(length, pixels, kReadoutNumberLength, decimal);
    if (GetCalibration().factor == 0.0) {
        FormatReadoutString(window, IDS_READOUT_PX, text, cap, pixels);
        return;
    }
    wchar_t number[kReadoutNumberLength];
    StandsFor(number, kReadoutNumberLength);
    FormatReadoutString(window, IDS_READOUT_SCALE, text, cap, number, pixels);
}

void CScale::ShowReadout(HWND window)
{
    wchar_t text[kReadoutTextLength];
    ReadoutText(window, text, kReadoutTextLength);
    ShowTip(window, text);
}

bool CScale::CopyLength(HWND window) const
{
    wchar_t text[kReadoutNumberLength];
    FormatReadout(length, text, kReadoutNumberLength, decimal);
    return CopyTextToClipboard(window, text);
}
