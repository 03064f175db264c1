// The read-out's number format.
#include "view/ReadoutText.h"

#include <cstddef>
#include <cwchar>

#include "geometry/ArcLength.h"

namespace {

// Room for any double in fixed notation with a decimal or two.
constexpr int kPlainLength = 400;

// The number as printf writes it (the program keeps the "C" locale, whose separator is "."),
// with the point replaced by the separator.
void Localise(const wchar_t* plain, const wchar_t* decimal, wchar_t* text, int cap)
{
    const wchar_t* separator = decimal && decimal[0] ? decimal : L".";
    const std::size_t separatorLength = std::wcslen(separator);
    // cap must be positive here: a negative one would turn into a huge size and defeat the bound
    // below, so the callers return first on cap <= 0.
    const std::size_t room = static_cast<std::size_t>(cap);
    std::size_t n = 0;
    for (const wchar_t* p = plain; *p; ++p) {
        const bool point = *p == L'.';
        const std::size_t length = point ? separatorLength : 1;
        // The >= keeps a place for the terminator: "214.6" needs cap 6, or 7 with a two-character
        // separator. A number that does not fit is dropped whole, since its leading digits alone
        // would read as another value.
        if (n + length >= room) {
            text[0] = L'\0';
            return;
        }
        if (point) {
            std::wmemcpy(text + n, separator, separatorLength);
        } else {
            text[n] = *p;
        }
        n += length;
    }
    text[n] = L'\0';
}

void FormatFixed(double value, int decimals, wchar_t* text, int cap, const wchar_t* decimal)
{
    if (cap <= 0)
        return;
    wchar_t plain[kPlainLength];
    // The largest double has 309 digits before the point, which the buffer holds with sign and
    // decimals. Unlike snprintf, swprintf returns a negative number when the room is too small, so
    // this test covers that too.
    if (std::swprintf(plain, kPlainLength, L"%.*f", decimals, value) < 0) {
        text[0] = L'\0';
        return;
    }
    Localise(plain, decimal, text, cap);
}

// Puts " symbol" after the number in text; empty when it does not fit.
void AppendUnit(LengthUnit unit, wchar_t* text, int cap)
{
    const wchar_t* symbol = UnitSymbol(unit);
    // An empty text means the number did not fit; it stays empty rather than become a bare symbol.
    if (!symbol[0] || !text[0])
        return;
    const std::size_t n = std::wcslen(text);
    const std::size_t room = static_cast<std::size_t>(cap);
    // The 1 is the space: "4.85" with "km" makes 7 characters and needs cap 8. Without room for
    // the symbol the number goes too.
    if (n + 1 + std::wcslen(symbol) >= room) {
        text[0] = L'\0';
        return;
    }
    text[n] = L' ';
    std::wcscpy(text + n + 1, symbol);
}

}  // namespace

void FormatReadout(double value, wchar_t* text, int cap, const wchar_t* decimal)
{
    FormatFixed(value, 1, text, cap, decimal);
}

void FormatNumber(double value, int decimals, wchar_t* text, int cap, const wchar_t* decimal)
{
    FormatFixed(value, decimals, text, cap, decimal);
}

void FormatCalibrated(double pixels, const Calibration& calibration, bool withUnit, wchar_t* text,
                      int cap, const wchar_t* decimal)
{
    // The negated test also catches a NaN factor. For a length unit the 0.0 passed on makes
    // FormatLength write pixels, without a symbol even when withUnit is set.
    if (calibration.unit == LengthUnit::count || !(calibration.factor > 0.0)) {
        FormatLength(pixels, calibration.unit == LengthUnit::count ? calibration.factor : 0.0, text,
                     cap, decimal);
        return;
    }
    FormatFixed(ToReadUnit(pixels, calibration), LengthDecimals(calibration), text, cap, decimal);
    // With cap <= 0 FormatFixed has written nothing, and AppendUnit would read text[0].
    if (withUnit && cap > 0)
        AppendUnit(calibration.unit, text, cap);
}

void FormatInUnit(double value, LengthUnit unit, wchar_t* text, int cap, const wchar_t* decimal)
{
    if (cap <= 0)
        return;
    wchar_t plain[kDecimalTextLength];
    FormatInvariant(value, plain);
    // The separator is replaced before the symbol is added, so the symbol's own characters stay
    // untouched.
    Localise(plain, decimal, text, cap);
    AppendUnit(unit, text, cap);
}

void FormatAmount(double value, int decimals, LengthUnit unit, wchar_t* text, int cap,
                  const wchar_t* decimal)
{
    FormatFixed(value, decimals, text, cap, decimal);
    if (cap > 0)
        AppendUnit(unit, text, cap);
}

void FormatLength(double pixels, double factor, wchar_t* text, int cap, const wchar_t* decimal)
{
    // False for zero, negative and NaN alike, so the conversion below runs only with a positive
    // factor.
    const bool calibrated = factor > 0.0;
    const double value = calibrated ? ToUnits(pixels, factor) : pixels;
    FormatFixed(value, calibrated ? ReadoutDecimals(factor) : 1, text, cap, decimal);
}
