// The length units: exact conversion between every pair, the calibration of a scale bar, the
// graduation steps and their numbers over nine decades, and the digits at their boundaries.
#include "geometry/Units.h"

#include <doctest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Each length unit's exact length in metres, as the definitions give it.
struct Metres {
    LengthUnit unit;
    long double metres;
};
const Metres kMetres[] = {
    {LengthUnit::km, 1000.0L},     {LengthUnit::m, 1.0L},       {LengthUnit::cm, 0.01L},
    {LengthUnit::mm, 0.001L},      {LengthUnit::mi, 1609.344L}, {LengthUnit::yd, 0.9144L},
    {LengthUnit::ft, 0.3048L},     {LengthUnit::in, 0.0254L},   {LengthUnit::nmi, 1852.0L},
};

// Distance in units in the last place between two positive doubles.
std::int64_t Ulps(double a, double b)
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x > y ? x - y : y - x;
}

// The calibration of a scale bar of `perPixel` units of `unit` a pixel, read in that unit.
Calibration PerPixel(double perPixel, LengthUnit unit = LengthUnit::m)
{
    return Calibrate(0, perPixel * 1000.0, unit, unit, 1000.0);
}

bool IsOneTwoFive(long long n)
{
    while (n % 10 == 0)
        n /= 10;
    return n == 1 || n == 2 || n == 5;
}

}  // namespace

TEST_CASE("every pair of length units converts both ways with the exact factors")
{
    for (const Metres& from : kMetres) {
        for (const Metres& to : kMetres) {
            CAPTURE(UnitSymbol(from.unit));
            CAPTURE(UnitSymbol(to.unit));
            const double expected = static_cast<double>(from.metres / to.metres);
            const double there = ConvertLength(1.0, from.unit, to.unit);
            CHECK(Ulps(there, expected) <= 1);
            // There and back again lands on the value or its neighbour.
            CHECK(Ulps(ConvertLength(there, to.unit, from.unit), 1.0) <= 2);
            CHECK(Ulps(ConvertLength(2.5, from.unit, to.unit), 2.5 * expected) <= 2);
        }
    }

    // Whole ratios come out whole, and the definitions themselves to the bit.
    const struct {
        LengthUnit from, to;
        double value;
    } exact[] = {
        {LengthUnit::mi, LengthUnit::m, 1609.344}, {LengthUnit::nmi, LengthUnit::m, 1852.0},
        {LengthUnit::ft, LengthUnit::m, 0.3048},   {LengthUnit::in, LengthUnit::mm, 25.4},
        {LengthUnit::yd, LengthUnit::m, 0.9144},   {LengthUnit::mi, LengthUnit::ft, 5280.0},
        {LengthUnit::mi, LengthUnit::yd, 1760.0},  {LengthUnit::yd, LengthUnit::in, 36.0},
        {LengthUnit::ft, LengthUnit::in, 12.0},    {LengthUnit::km, LengthUnit::cm, 100000.0},
        {LengthUnit::nmi, LengthUnit::km, 1.852},  {LengthUnit::mi, LengthUnit::km, 1.609344},
    };
    for (const auto& row : exact) {
        CAPTURE(UnitSymbol(row.from));
        CAPTURE(UnitSymbol(row.to));
        CHECK(ConvertLength(1.0, row.from, row.to) == row.value);
    }

    // The count is no length: it converts only into itself.
    CHECK(ConvertLength(7.0, LengthUnit::count, LengthUnit::count) == 7.0);
    CHECK(std::isnan(ConvertLength(1.0, LengthUnit::count, LengthUnit::m)));
    CHECK(std::isnan(ConvertLength(1.0, LengthUnit::km, LengthUnit::count)));
}

TEST_CASE("unit symbols: the list's order, and only exact symbols parse")
{
    for (int i = 0; i < kLengthUnitCount; ++i) {
        const LengthUnit unit = UnitAt(i);
        CHECK(UnitIndex(unit) == i);
        LengthUnit parsed = LengthUnit::count;
        CHECK(ParseUnitSymbol(UnitSymbol(unit), parsed) == (unit != LengthUnit::count));
        if (unit != LengthUnit::count)
            CHECK(parsed == unit);
    }
    CHECK(UnitAt(kLengthUnitCount - 1) == LengthUnit::count);
    for (const wchar_t* text : {L"", L"KM", L"km ", L" m", L"meter", L"units", L"nan"}) {
        LengthUnit unit = LengthUnit::ft;
        CHECK_FALSE(ParseUnitSymbol(text, unit));
        CHECK(unit == LengthUnit::ft);
    }
}

TEST_CASE("a scale bar's calibration reads lengths back in the unit read in")
{
    // A 2 km bar over 400 pixels, read in km, m and mi; a mile bar read in km.
    CHECK(ToReadUnit(400.0, Calibrate(0, 2.0, LengthUnit::km, LengthUnit::km, 400.0)) ==
          doctest::Approx(2.0).epsilon(1e-15));
    CHECK(ToReadUnit(100.0, Calibrate(0, 2.0, LengthUnit::km, LengthUnit::m, 400.0)) ==
          doctest::Approx(500.0).epsilon(1e-15));
    CHECK(ToReadUnit(400.0, Calibrate(0, 2.0, LengthUnit::km, LengthUnit::mi, 400.0)) ==
          doctest::Approx(2000.0 / 1609.344).epsilon(1e-15));
    CHECK(ToReadUnit(250.0, Calibrate(0, 1.0, LengthUnit::mi, LengthUnit::km, 250.0)) ==
          doctest::Approx(1.609344).epsilon(1e-15));

    // The count keeps its hundredths and ignores the length and the unit read in.
    const Calibration count = Calibrate(100, 3.0, LengthUnit::count, LengthUnit::km, 400.0);
    CHECK(count.unit == LengthUnit::count);
    CHECK(count.exponent == -2);
    CHECK(count.factor == 25.0);
    CHECK(ToReadUnit(400.0, count) == 100.0);

    // What is no calibration.
    const struct {
        int count;
        double length;
        LengthUnit unit;
        double pixels;
    } none[] = {
        {0, 1.0, LengthUnit::count, 100.0},   {-5, 1.0, LengthUnit::count, 100.0},
        {100, 1.0, LengthUnit::count, 0.0},   {100, 0.0, LengthUnit::km, 100.0},
        {100, -2.0, LengthUnit::km, 100.0},   {100, NAN, LengthUnit::km, 100.0},
        {100, 1.0, LengthUnit::km, 0.0},      {100, 1.0, LengthUnit::km, -3.0},
        {100, INFINITY, LengthUnit::km, 1.0}, {100, 1e308, LengthUnit::km, 1e-10},
        {100, 1e-320, LengthUnit::mm, 1e300},
    };
    for (const auto& row : none) {
        CAPTURE(row.length);
        CAPTURE(row.pixels);
        const Calibration c = Calibrate(row.count, row.length, row.unit, LengthUnit::km, row.pixels);
        CHECK(c.factor == 0.0);
        CHECK(LengthDecimals(c) == 1);
        const GraduationSteps s = ChooseSteps(c, 1.0);
        CHECK(s.major == 100);
        CHECK(s.mid == 50);
        CHECK(s.minor == 10);
    }
}

// From a thousandth to a million units a pixel, at 96 and 192 DPI: the minor step is 1, 2 or 5
// times a power of ten of the unit, its graduations 2.86 to 7.14 pixels apart times the
// scaling, the mid and major steps whole multiples of it, and the numbers with exactly the
// decimals that the major step needs.
TEST_CASE("steps and numbers from 0.001 to a million units a pixel")
{
    for (const double scaling : {1.0, 2.0}) {
        for (int k = -60; k <= 120; ++k) {
            const double perPixel = std::pow(10.0, k / 20.0);
            CAPTURE(scaling);
            CAPTURE(perPixel);
            const Calibration c = PerPixel(perPixel, LengthUnit::ft);
            REQUIRE(c.factor >= 100.0);
            REQUIRE(c.factor < 1000.0);
            const GraduationSteps s = ChooseSteps(c, scaling);
            CHECK(IsOneTwoFive(s.minor));
            const double apart = s.minor / c.factor;
            CHECK(apart >= 2.857 * scaling);
            CHECK(apart <= 7.143 * scaling);
            CHECK(s.mid % s.minor == 0);
            CHECK(s.major % s.mid == 0);
            const double major = s.major * Quantum(c);
            const double shifted = major * std::pow(10.0, s.labelDecimals);
            CHECK(std::fabs(shifted - std::round(shifted)) < 1e-9 * shifted);
            if (s.labelDecimals > 0) {
                const double fewer = shifted / 10.0;
                CHECK(std::fabs(fewer - std::round(fewer)) > 1e-3);
            }
        }
    }

    // A few as the user sees them: units a pixel, then the minor step and the number step in
    // the unit, and the numbers' decimals.
    const struct {
        double perPixel;
        double minor;
        double major;
        int decimals;
    } shown[] = {
        {0.005, 0.02, 0.5, 1},   // 2 km over 400 pixels: 0, 0.5, 1, 1.5 km
        {0.001, 0.005, 0.05, 2}, {0.0011, 0.005, 0.05, 2}, {0.01, 0.05, 0.5, 1},
        {0.25, 1.0, 10.0, 0},    {1.0, 5.0, 50.0, 0},      {2.0, 10.0, 100.0, 0},
        {1e6, 5e6, 5e7, 0},
    };
    for (const auto& row : shown) {
        CAPTURE(row.perPixel);
        const Calibration c = PerPixel(row.perPixel, LengthUnit::km);
        const GraduationSteps s = ChooseSteps(c, 1.0);
        CHECK(s.minor * Quantum(c) == doctest::Approx(row.minor).epsilon(1e-12));
        CHECK(s.major * Quantum(c) == doctest::Approx(row.major).epsilon(1e-12));
        CHECK(s.labelDecimals == row.decimals);
    }
}

TEST_CASE("the count's steps and digits are the hundredths of a unit of before")
{
    // Unit and pixel length, the steps in hundredths, the read-out's decimals.
    const struct {
        int count;
        double pixels;
        int major, mid, minor, decimals;
    } rows[] = {
        {100, 100.0, 5000, 1000, 500, 0}, {100, 200.0, 5000, 1000, 200, 1},
        {100, 400.0, 1000, 500, 100, 1},  {50, 3000.0, 100, 50, 10, 1},
        {200, 10.0, 100000, 50000, 10000, 0},
    };
    for (const auto& row : rows) {
        CAPTURE(row.count);
        CAPTURE(row.pixels);
        const Calibration c = Calibrate(row.count, 0.0, LengthUnit::count, LengthUnit::km, row.pixels);
        const GraduationSteps s = ChooseSteps(c, 1.0);
        CHECK(s.major == row.major);
        CHECK(s.mid == row.mid);
        CHECK(s.minor == row.minor);
        CHECK(s.labelDecimals == 0);
        CHECK(LengthDecimals(c) == row.decimals);
    }
}

// A digit is shown while its step is worth a fifth of a pixel or more: at exactly 5 x 10^-d
// units a pixel the d-th decimal is still shown, a little above it no longer.
TEST_CASE("the digits shown at their boundaries")
{
    const struct {
        double perPixel;
        int decimals;
    } rows[] = {
        {5e-9, 9},      {5e-10, 9},    {5e-7, 7},       {5.000001e-7, 6}, {0.005, 3},
        {0.0050001, 2}, {0.0049999, 3}, {0.05, 2},       {0.5, 1},         {0.5000001, 0},
        {0.4999999, 1}, {5.0, 0},      {1e6, 0},        {0.001, 3},       {0.01, 2},
    };
    for (const LengthUnit unit : {LengthUnit::m, LengthUnit::mi, LengthUnit::nmi}) {
        for (const auto& row : rows) {
            CAPTURE(UnitSymbol(unit));
            CAPTURE(row.perPixel);
            CHECK(LengthDecimals(PerPixel(row.perPixel, unit)) == row.decimals);
        }
    }
    // The count: a tenth up to half a unit a pixel (factor 50), whole units above.
    CHECK(LengthDecimals(Calibrate(50, 0.0, LengthUnit::count, LengthUnit::m, 100.0)) == 1);
    CHECK(LengthDecimals(Calibrate(51, 0.0, LengthUnit::count, LengthUnit::m, 100.0)) == 0);
    CHECK(LengthDecimals(Calibrate(200, 0.0, LengthUnit::count, LengthUnit::m, 10000.0)) == 1);
}

TEST_CASE("decimal numbers as typed and as stored")
{
    const std::wstring many(10000, L'7');
    const struct {
        const wchar_t* text;
        const wchar_t* separator;
        bool taken;
        double value;
    } rows[] = {
        {L"2.5", L".", true, 2.5},        {L"2,5", L",", true, 2.5},
        {L"2.5", L",", true, 2.5},        {L" 250 ", L".", true, 250.0},
        {L"0.25", nullptr, true, 0.25},   {L".5", L".", true, 0.5},
        {L"5.", L".", true, 5.0},         {L"-2", L".", true, -2.0},
        {L"1e-05", L".", true, 1e-05},    {L"1.5E3", L".", true, 1500.0},
        {L"2,5", L".", false, 0},         {L"2.5.1", L".", false, 0},
        {L"2,5.1", L",", false, 0},       {L"1 000", L".", false, 0},
        {L"", L".", false, 0},            {L"  ", L".", false, 0},
        {L".", L".", false, 0},           {L"km", L".", false, 0},
        {L"2 km", L".", false, 0},        {L"nan", L".", false, 0},
        {L"inf", L".", false, 0},         {L"1e309", L".", false, 0},
        {L"1e", L".", false, 0},          {L"1e99999", L".", false, 0},
        {L"0x10", L".", false, 0},        {L"123456789012345", L".", true, 123456789012345.0},
        {L"1234567890123456", L".", false, 0},
        {L"0.000001234567890123456", L".", false, 0},
        {L"0.00000123456789012", L".", true, 0.00000123456789012},
        {many.c_str(), L".", false, 0},
        {L"2\x066B" L"5", L"\x066B", true, 2.5},  // a separator of the locale's that is no comma
    };
    for (const auto& row : rows) {
        CAPTURE(std::wstring(row.text).substr(0, 40));
        double value = -99.0;
        CHECK(ParseDecimal(row.text, row.separator, kTypedDigits, value) == row.taken);
        CHECK(value == (row.taken ? row.value : -99.0));
    }

    // Written with a point and read back to the bit, in as few digits as that takes.
    for (const double v : {2.5, 0.1, 250.0, 1.0 / 3.0, 1e-05, 1609.344, 12345678.9, 5e-324, 1e300,
                           0.1 + 0.2, -2.5, 9.999999999999999e14}) {
        wchar_t text[kDecimalTextLength];
        FormatInvariant(v, text);
        CAPTURE(std::wstring(text));
        double back = 0.0;
        CHECK(ParseDecimal(text, nullptr, kStoredDigits, back));
        CHECK(back == v);
    }
    wchar_t text[kDecimalTextLength];
    FormatInvariant(2.5, text);
    CHECK(std::wstring(text) == L"2.5");
    FormatInvariant(0.1, text);
    CHECK(std::wstring(text) == L"0.1");
    FormatInvariant(250.0, text);
    CHECK(std::wstring(text) == L"250");
    FormatInvariant(123456789012345.0, text);
    CHECK(std::wstring(text) == L"123456789012345");
    FormatInvariant(1e-07, text);
    CHECK(std::wstring(text) == L"1e-07");
    FormatInvariant(NAN, text);
    CHECK(std::wstring(text) == L"0");
}
