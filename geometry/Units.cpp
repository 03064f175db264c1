// The units, their exact conversion, the calibration, the graduation steps and the digits shown.
#include "geometry/Units.h"

#include <climits>
#include <cstddef>
#include <cmath>
#include <cwchar>

#include "geometry/ArcLength.h"

namespace {

struct UnitRow {
    LengthUnit unit;
    const wchar_t* symbol;
    long long micrometres;  // the unit's exact length; 0 for the count
};

// In the order the lists show them.
const UnitRow kUnits[kLengthUnitCount] = {
    {LengthUnit::km, L"km", 1000000000LL},  {LengthUnit::m, L"m", 1000000LL},
    {LengthUnit::cm, L"cm", 10000LL},       {LengthUnit::mm, L"mm", 1000LL},
    {LengthUnit::mi, L"mi", 1609344000LL},  {LengthUnit::yd, L"yd", 914400LL},
    {LengthUnit::ft, L"ft", 304800LL},      {LengthUnit::in, L"in", 25400LL},
    {LengthUnit::nmi, L"nmi", 1852000000LL}, {LengthUnit::count, L"", 0},
};

const UnitRow& RowOf(LengthUnit unit)
{
    for (const UnitRow& row : kUnits)
        if (row.unit == unit)
            return row;
    return kUnits[kLengthUnitCount - 1];
}

long long Gcd(long long a, long long b)
{
    while (b != 0) {
        const long long r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// A hair, as in Round: a step worth a fifth of a pixel but for the last bits still counts.
constexpr double kHair = 1.000000000000001;

}  // namespace

LengthUnit UnitAt(int i)
{
    return i >= 0 && i < kLengthUnitCount ? kUnits[i].unit : LengthUnit::count;
}

int UnitIndex(LengthUnit unit)
{
    for (int i = 0; i < kLengthUnitCount; ++i)
        if (kUnits[i].unit == unit)
            return i;
    return kLengthUnitCount - 1;
}

const wchar_t* UnitSymbol(LengthUnit unit)
{
    return RowOf(unit).symbol;
}

bool ParseUnitSymbol(const wchar_t* text, LengthUnit& unit)
{
    if (!text || !text[0])
        return false;
    for (const UnitRow& row : kUnits) {
        if (row.micrometres > 0 && std::wcscmp(text, row.symbol) == 0) {
            unit = row.unit;
            return true;
        }
    }
    return false;
}

double ConvertLength(double value, LengthUnit from, LengthUnit to)
{
    if (from == to)
        return value;
    const long long a = RowOf(from).micrometres;
    const long long b = RowOf(to).micrometres;
    if (a == 0 || b == 0)
        return std::nan("");
    const long long g = Gcd(a, b);
    const double numerator = static_cast<double>(a / g);
    const double denominator = static_cast<double>(b / g);
    return value * numerator / denominator;
}

Calibration Calibrate(int count, double length, LengthUnit barUnit, LengthUnit readUnit,
                      double pixels)
{
    if (barUnit == LengthUnit::count)
        return Calibration{CalibrationFactor(count, pixels), -2, LengthUnit::count};
    const LengthUnit unit = readUnit == LengthUnit::count ? barUnit : readUnit;
    const Calibration none{0.0, 0, unit};
    if (!(length > 0.0) || !(pixels > 0.0))
        return none;
    const double perPixel = ConvertLength(length, barUnit, unit) / pixels;
    if (!std::isfinite(perPixel) || !(perPixel > 0.0))
        return none;
    // The power of ten from the logarithm, corrected where it lands a hair off a decade.
    int exponent = static_cast<int>(std::floor(std::log10(perPixel))) - 2;
    double factor = perPixel / std::pow(10.0, exponent);
    while (factor >= 1000.0) {
        ++exponent;
        factor = perPixel / std::pow(10.0, exponent);
    }
    while (factor < 100.0) {
        --exponent;
        factor = perPixel / std::pow(10.0, exponent);
    }
    if (!std::isfinite(factor))
        return none;
    return Calibration{factor, exponent, unit};
}

double Quantum(const Calibration& calibration)
{
    return std::pow(10.0, calibration.exponent);
}

double ToReadUnit(double pixels, const Calibration& calibration)
{
    if (calibration.unit == LengthUnit::count)
        return ToUnits(pixels, calibration.factor);
    return pixels * calibration.factor * Quantum(calibration);
}

int LengthDecimals(const Calibration& calibration)
{
    const double factor = calibration.factor;
    if (!(factor > 0.0) || !std::isfinite(factor))
        return 1;
    if (calibration.unit == LengthUnit::count)
        return ReadoutDecimals(factor);
    // A step of 10^-d units is 10^(-d - exponent) quanta, worth that over the factor in pixels;
    // the finest step worth a fifth of a pixel is the first power of ten p with 5 p >= factor.
    int power = 0;
    double p = 1.0;
    while (5.0 * p * kHair < factor) {
        p *= 10.0;
        ++power;
    }
    const int decimals = -(power + calibration.exponent);
    return decimals < 0 ? 0 : decimals > kMaxLengthDecimals ? kMaxLengthDecimals : decimals;
}

// Each decade of the factor scales the three steps by ten, so that minor graduations stay 2.86
// to 7.14 pixels apart at 96 DPI, and as many times that as the scaling elsewhere. Below
// 2.8 quanta a pixel the first row stays (10 quanta the finest step). A decade whose 500 b
// would not fit in 32 bits (b = 10^7) keeps its first row whatever the factor, so b never grows
// past it: the graduations are then simply closer together.
GraduationSteps ChooseSteps(const Calibration& calibration, double scaling)
{
    GraduationSteps steps{100, 50, 10, 0};
    const double factor = calibration.factor;
    if (!(factor > 0.0) || !std::isfinite(factor))
        return steps;

    double a = factor * scaling;
    int b = 1;
    int decade = 0;
    for (;;) {
        if (a <= 2.8 || b > INT_MAX / 500) {
            steps = {100 * b, 50 * b, 10 * b, 0};
            break;
        }
        const double q = a / 5.0;
        if (q <= 1.4) {
            steps = {500 * b, 100 * b, 20 * b, 0};
            break;
        }
        if (q <= 2.8) {
            steps = {500 * b, 100 * b, 50 * b, 0};
            break;
        }
        a = q * 0.5;
        b = b * 10;
        ++decade;
    }
    // The major step is 1 or 5 times 10^(2 + decade) quanta, so 10^(2 + decade + exponent) sets
    // its decimals in the unit.
    const int power = 2 + decade + calibration.exponent;
    steps.labelDecimals = power < 0 ? -power : 0;
    return steps;
}

bool ParseDecimal(const wchar_t* text, const wchar_t* separator, int maxDigits, double& value)
{
    if (!text)
        return false;
    const std::size_t length = std::wcslen(text);
    if (length >= static_cast<std::size_t>(kDecimalTextLength))
        return false;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t')
        ++p;
    const std::size_t separatorLength = separator ? std::wcslen(separator) : 0;
    // The same number with the point as "." and nothing around it, for wcstod in the "C" locale.
    wchar_t plain[kDecimalTextLength];
    int n = 0;
    if (*p == L'-' || *p == L'+')
        plain[n++] = *p++;
    int digits = 0;
    int significant = 0;
    bool point = false;
    for (;;) {
        if (*p >= L'0' && *p <= L'9') {
            if (significant > 0 || *p != L'0')
                ++significant;
            ++digits;
            plain[n++] = *p++;
            continue;
        }
        const bool dot = *p == L'.';
        const bool local = separatorLength > 0 && std::wcsncmp(p, separator, separatorLength) == 0;
        if ((dot || local) && !point) {
            point = true;
            plain[n++] = L'.';
            p += dot ? 1 : separatorLength;
            continue;
        }
        break;
    }
    if (digits == 0 || significant > maxDigits)
        return false;
    if (*p == L'e' || *p == L'E') {
        plain[n++] = L'e';
        ++p;
        if (*p == L'-' || *p == L'+')
            plain[n++] = *p++;
        int exponentDigits = 0;
        while (*p >= L'0' && *p <= L'9' && exponentDigits < 4) {
            plain[n++] = *p++;
            ++exponentDigits;
        }
        if (exponentDigits == 0 || (*p >= L'0' && *p <= L'9'))
            return false;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (*p != L'\0')
        return false;
    plain[n] = L'\0';
    wchar_t* end = nullptr;
    const double result = std::wcstod(plain, &end);
    if (end != plain + n || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

void FormatInvariant(double value, wchar_t* text)
{
    if (!std::isfinite(value)) {
        std::wcscpy(text, L"0");
        return;
    }
    // Plain decimals where they stay short; the exponent form only far from 1.
    const double size = std::fabs(value);
    if (size == 0.0 || (size >= 1e-5 && size < 1e15)) {
        for (int decimals = 0; decimals <= 20; ++decimals) {
            std::swprintf(text, kDecimalTextLength, L"%.*f", decimals, value);
            if (std::wcstod(text, nullptr) == value)
                return;
        }
    }
    for (int precision = 1; precision <= 17; ++precision) {
        std::swprintf(text, kDecimalTextLength, L"%.*g", precision, value);
        if (std::wcstod(text, nullptr) == value)
            return;
    }
}
