// The read-out's number format.
#include "view/ReadoutText.h"

#include <cstddef>
#include <cwchar>

#include "geometry/ArcLength.h"

void FormatReadout(double value, wchar_t* text, int cap)
{
    if (cap <= 0)
        return;
    if (std::swprintf(text, static_cast<std::size_t>(cap), L"%.1f", value) < 0)
        text[0] = L'\0';
}

void FormatLength(double pixels, double factor, wchar_t* text, int cap)
{
    if (cap <= 0)
        return;
    const bool calibrated = factor > 0.0;
    const double value = calibrated ? ToUnits(pixels, factor) : pixels;
    const int decimals = calibrated ? ReadoutDecimals(factor) : 1;
    if (std::swprintf(text, static_cast<std::size_t>(cap), L"%.*f", decimals, value) < 0)
        text[0] = L'\0';
}
