// The curve ruler's graduations: steps chosen from the reference scale's calibration, one
// graduation every minor step of length along the sampled curve, the numbers and the read-out
// of the measured length.
#include "rulers/CurveRuler.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>

#include "geometry/ArcLength.h"
#include "geometry/Numeric.h"
#include "geometry/Outline.h"
#include "resources/resource.h"
#include "rulers/Scale.h"
#include "view/ReadoutText.h"

CCurveRuler::CCurveRuler(const CScale& reference)
    : showScale(false), majorStep(100), midStep(50), minorStep(10), labelDecimals(0),
      calibration{1.0, -2, LengthUnit::count}, scaleFactor(1.0), scale(reference),
      route{0.0, 0, LengthUnit::count}
{
}

CCurveRuler::~CCurveRuler() { }

// scaleFactor is quanta of the unit read in (hundredths of the count) per pixel of curve; the
// steps follow it and the DPI (ChooseSteps). A count of 0 or below, or a length that makes the
// factor infinite or NaN (only a hand-edited settings file or a scale that was never laid out
// brings these), is no calibration at all: the factor becomes 0 and the steps the first row, so
// the ruler shows only its start.
void CCurveRuler::UpdateSteps()
{
    calibration = scale.GetCalibration();
    scaleFactor = calibration.factor;
    const GraduationSteps steps =
        ChooseSteps(calibration, sizes.dpi / static_cast<double>(kBaseDpi));
    majorStep = steps.major;
    midStep = steps.mid;
    minorStep = steps.minor;
    labelDecimals = steps.labelDecimals;
}

void CCurveRuler::ReserveMarks(int samples, int factor)
{
    const long long n = static_cast<long long>(samples) * factor;
    long long points = n / 5 + 8;
    long long marks = n / 10 + 8;
    // Steps held at the largest values that fit in 32 bits put the graduations closer than
    // the 2.86 pixels the room above counts on, up to one per sample; the walk then ends
    // within INT_MAX / minorStep graduations, which bounds the room they need.
    if (minorStep > 0 && minorStep < 2.5 * scaleFactor) {
        const long long walk = INT_MAX / minorStep + 2;
        const long long most = (samples + 2 < walk ? samples + 2 : walk) + 8;
        if (most > marks)
            marks = most;
        if (2 * most + 2 > points)
            points = 2 * most + 2;
    }
    markPoints.SetSize(static_cast<int>(points));
    markCounts.SetSize(static_cast<int>(marks));
    numberPoints.SetSize(static_cast<int>(n / 100 + 8));
    numberAngles.SetSize(static_cast<int>(n / 100 + 8));
    markCount = 0;
    numberCount = 0;
}

// Walks the samples once, summing the length, and puts graduation k on the sample whose length
// times scaleFactor lies nearest to k minorStep: the nearest is the last one before the distance
// starts to grow again. Graduations point into the band, numbers hang from its far side.
bool CCurveRuler::MakeMarks(int samples)
{
    const double* x = sampleXs.data;
    const double* y = sampleYs.data;
    const int n = samples;

    POINT* marks = markPoints.data;
    marks[0] = POINT{Round(x[0]), Round(y[0])};
    NormalPoint(&marks[1], reversed, -sizes.longMark, x[0], y[0], x[1], y[1]);
    markCounts.data[0] = 2;
    markCount = 1;

    double angle =
        NormalPoint(&numberPoints.data[0], reversed, -sizes.bandWidth, x[0], y[0], x[1], y[1]);
    numberAngles.data[0] = Round(angle * 180.0 / kPi + 270.0);
    numberCount = 1;

    // Without a usable calibration there is nothing to graduate beyond the start.
    if (!(scaleFactor > 0.0) || !std::isfinite(scaleFactor))
        return true;

    int next = minorStep;
    double best = DBL_MAX;
    double s = 0.0;
    for (int i = 1; i <= n + 1; ++i) {
        // One step past the end the last segment counts once more, as if the curve went on.
        const int from = i <= n ? i - 1 : n - 1;
        const double dx = x[from + 1] - x[from];
        const double dy = y[from + 1] - y[from];
        s = s + std::sqrt(dx * dx + dy * dy);
        const double h = std::fabs(next - s * scaleFactor);
        // A tie keeps moving toward the later sample. The first sample always opens the search,
        // so no graduation can land on sample 0 and look back past the start.
        if (h <= best || i == 1) {
            best = h;
            continue;
        }

        const int j = i - 1;
        int length = sizes.shortMark;
        const bool numbered = next % majorStep == 0;
        if (numbered)
            length = sizes.longMark;
        else if (next % midStep == 0)
            length = sizes.midMark;
        POINT* mark = &markPoints.data[2 * markCount];
        mark[0] = POINT{Round(x[j]), Round(y[j])};
        NormalPoint(&mark[1], reversed, length, x[j], y[j], x[j - 1], y[j - 1]);
        markCounts.data[markCount] = 2;
        ++markCount;
        if (numbered) {
            angle = NormalPoint(&numberPoints.data[numberCount], reversed, sizes.bandWidth, x[j],
                                y[j], x[j - 1], y[j - 1]);
            numberAngles.data[numberCount] = Round(angle * 180.0 / kPi + 450.0);
            ++numberCount;
        }
        best = DBL_MAX;

        // Room for one more graduation and one more label, or the layout is redone with more.
        if (markCount >= markCounts.size || 2 * markCount + 2 > markPoints.size ||
            numberCount >= numberPoints.size || numberCount >= numberAngles.size)
            return false;
        // A value past the 32-bit range cannot be a graduation: the walk ends there.
        if (next > INT_MAX - minorStep)
            return true;
        next = next + minorStep;
    }
    return true;
}

// The count's numbers are whole units; a length unit's carry the decimals of the major step.
void CCurveRuler::DrawNumbers(HDC dc)
{
    const bool whole = calibration.unit == LengthUnit::count;
    const double quantum = Quantum(calibration);
    for (int i = 0; i < numberCount; ++i) {
        const POINT at = numberPoints.data[i];
        if (whole) {
            const int value = static_cast<int>(static_cast<long long>(i) * majorStep / 100);
            DrawNumber(numberAngles.data[i], dc, at.x, at.y, value);
            continue;
        }
        wchar_t text[kReadoutNumberLength];
        FormatNumber(static_cast<double>(static_cast<long long>(i) * majorStep) * quantum,
                     labelDecimals, text, kReadoutNumberLength, decimal);
        DrawNumber(numberAngles.data[i], dc, at.x, at.y, text);
    }
}

int CCurveRuler::GetMenuIndex()
{
    return MENU_RULER;
}

void CCurveRuler::SizesChanged()
{
    UpdateSteps();
}

// Lengths in the calibrated unit show only the decimals the calibration resolves; without a
// usable calibration they are pixels.
void CCurveRuler::LengthText(HWND hwnd, bool atPointer, wchar_t* text, int cap) const
{
    const bool calibrated = scaleFactor > 0.0;
    wchar_t total[kReadoutNumberLength];
    FormatCalibrated(arc.Total(), calibration, true, total, kReadoutNumberLength, decimal);
    if (!atPointer) {
        FormatReadoutString(hwnd, calibrated ? IDS_READOUT_TOTAL : IDS_READOUT_PX_TOTAL, text, cap,
                            total);
        return;
    }
    const double pixels = PixelsAtPointer(hwnd);
    wchar_t at[kReadoutNumberLength];
    FormatCalibrated(pixels < 0 ? 0.0 : pixels, calibration, false, at, kReadoutNumberLength,
                     decimal);
    FormatReadoutString(hwnd, calibrated ? IDS_READOUT_AT : IDS_READOUT_PX_AT, text, cap, at,
                        total);
}

// With pieces in the total, their count and sum follow the length: "... km   Σ 3: 12.40 km".
void CCurveRuler::ReadoutText(HWND hwnd, bool atPointer, wchar_t* text, int cap) const
{
    LengthText(hwnd, atPointer, text, cap);
    if (route.pieces <= 0)
        return;
    wchar_t length[kReadoutTextLength];
    wchar_t pieces[16];
    wchar_t sum[kReadoutNumberLength];
    std::wcsncpy(length, text, kReadoutTextLength - 1);
    length[kReadoutTextLength - 1] = L'\0';
    std::swprintf(pieces, 16, L"%d", route.pieces);
    TotalText(sum, kReadoutNumberLength);
    FormatReadoutString(hwnd, IDS_READOUT_SUM, text, cap, length, pieces, sum);
}

// The total in its unit, with the digits of the calibration when it is in the calibration's
// unit, and a hundredth otherwise.
void CCurveRuler::TotalText(wchar_t* text, int cap) const
{
    const bool same = route.unit == calibration.unit && scaleFactor > 0.0;
    FormatAmount(route.length, same ? LengthDecimals(calibration) : 2, route.unit, text, cap,
                 decimal);
}

bool CCurveRuler::CanAddToTotal() const
{
    if (!(scaleFactor > 0.0) || arc.Samples() < 0)
        return false;
    if (route.pieces <= 0 || route.unit == calibration.unit)
        return true;
    return route.unit != LengthUnit::count && calibration.unit != LengthUnit::count;
}

void CCurveRuler::AddToTotal()
{
    if (!CanAddToTotal())
        return;
    if (route.pieces <= 0)
        route = RouteTotal{0.0, 0, calibration.unit};
    ConvertTotal();
    route.length += ToReadUnit(arc.Total(), calibration);
    ++route.pieces;
}

void CCurveRuler::ClearTotal()
{
    route = RouteTotal{0.0, 0, calibration.unit};
}

bool CCurveRuler::ConvertTotal()
{
    if (route.unit == calibration.unit)
        return true;
    if (route.pieces <= 0) {
        route = RouteTotal{0.0, 0, calibration.unit};
        return true;
    }
    if (route.unit == LengthUnit::count || calibration.unit == LengthUnit::count)
        return false;
    route.length = ConvertLength(route.length, route.unit, calibration.unit);
    route.unit = calibration.unit;
    return true;
}

void CCurveRuler::KeepInState(RulerState& state) const
{
    state.total = route.length;
    state.pieces = route.pieces;
    state.totalUnit = UnitIndex(route.unit);
}

void CCurveRuler::TakeFromState(const RulerState& state)
{
    route = RouteTotal{state.total, state.pieces, UnitAt(state.totalUnit)};
}

void CCurveRuler::ShowReadout(HWND hwnd, bool atPointer)
{
    wchar_t text[kReadoutTextLength];
    ReadoutText(hwnd, atPointer, text, kReadoutTextLength);
    ShowTip(hwnd, text);
}

// Without a usable calibration the pixels go with their unit, so that a paste never passes them
// off as a length in the unit, nor leaves what the clipboard held before.
bool CCurveRuler::CopyLength(HWND hwnd, bool withUnit) const
{
    if (withUnit && route.pieces > 0) {
        wchar_t sum[kReadoutNumberLength];
        TotalText(sum, kReadoutNumberLength);
        return CopyTextToClipboard(hwnd, sum);
    }
    if (arc.Samples() < 0)
        return false;
    wchar_t number[kReadoutNumberLength];
    FormatCalibrated(arc.Total(), calibration, withUnit, number, kReadoutNumberLength, decimal);
    if (scaleFactor > 0.0)
        return CopyTextToClipboard(hwnd, number);
    wchar_t text[kReadoutTextLength];
    FormatReadoutString(hwnd, IDS_READOUT_PX, text, kReadoutTextLength, number);
    return CopyTextToClipboard(hwnd, text);
}
