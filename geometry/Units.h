// Lengths in the map's own units: the units and their exact factors, the calibration a scale bar
// gives, the graduation steps and the digits that a calibration resolves; portable.
#pragma once

// The units a scale bar can be given in. The count is the unitless number of the reference
// scale that has no length unit; every other unit is a length and converts into the others.
enum class LengthUnit { count, km, m, cm, mm, mi, yd, ft, in, nmi };

constexpr int kLengthUnitCount = 10;

// The unit at index i (0 to kLengthUnitCount - 1) in the order the lists show them: km, m, cm,
// mm, mi, yd, ft, in, nmi, then the count.
LengthUnit UnitAt(int i);
// The index of unit in that order.
int UnitIndex(LengthUnit unit);

// The unit's symbol as it follows a number and as the settings file stores it ("km"); "" for
// the count, which shows no unit.
const wchar_t* UnitSymbol(LengthUnit unit);

// The length unit whose symbol is text, compared exactly; false for anything else, the
// count's empty symbol included.
bool ParseUnitSymbol(const wchar_t* text, LengthUnit& unit);

// value in `from` as a number of `to`, with the exact factors (1 in = 25.4 mm, 1 ft = 0.3048 m,
// 1 yd = 0.9144 m, 1 mi = 1609.344 m, 1 nmi = 1852 m): the ratio of the two units is reduced to
// whole numbers first, so that a whole ratio (1 mi = 5280 ft) is exact. Between a unit and
// itself the value as it is; between the count and a length NaN, since they do not convert.
double ConvertLength(double value, LengthUnit from, LengthUnit to);

// What a reference scale of `pixels` pixels makes of the curve's pixels. Lengths are counted in
// quanta of the unit read in, 10^exponent of it, `factor` quanta a pixel; the count keeps
// hundredths (exponent -2) and the factor of CalibrationFactor, a length unit takes the power
// of ten that puts its factor between 100 and 1000. A factor of 0 is no calibration.
struct Calibration {
    double factor;
    int exponent;
    LengthUnit unit;  // the unit read in: the count, or a length unit
};

// The calibration of a scale of `pixels` pixels standing for `count` (the count) or for
// `length` of `barUnit` read in `readUnit` (a length unit; for the count it is ignored). No
// calibration (factor 0) for a count of 0 or below, a length or pixels that are not positive,
// or a factor that is not finite.
Calibration Calibrate(int count, double length, LengthUnit barUnit, LengthUnit readUnit,
                      double pixels);

// One quantum of the calibration's unit: 10^exponent.
double Quantum(const Calibration& calibration);

// A length of `pixels` in the calibration's unit.
double ToReadUnit(double pixels, const Calibration& calibration);

// The most decimals a length ever shows.
constexpr int kMaxLengthDecimals = 9;

// How many decimals a length under this calibration shows: only the digits whose step is worth
// at least a fifth of a pixel (a hair below counts), never fewer than whole units, and for the
// count never more than one (ReadoutDecimals). 1 without a calibration, whose lengths are pixels.
int LengthDecimals(const Calibration& calibration);

// The graduations' steps in quanta: a number every major step, a middle graduation every mid
// step, one every minor step, which is 1, 2 or 5 times a power of ten and at least 10 quanta.
// labelDecimals is how many decimals the numbers need (those of the major step in the unit).
struct GraduationSteps {
    int major;
    int mid;
    int minor;
    int labelDecimals;
};

// The steps for a calibration at `scaling` times 96 DPI: minor graduations 2.86 to 7.14 pixels
// apart times the scaling, or further apart where 10 quanta are still wider than that. Without
// a calibration the first row (100, 50, 10). Steps that would not fit in 32 bits stop at the
// largest row that fits.
GraduationSteps ChooseSteps(const Calibration& calibration, double scaling);

// The most significant digits a typed length may have; a file's numbers may have 17, enough for
// any double to come back to the bit.
constexpr int kTypedDigits = 15;
constexpr int kStoredDigits = 17;
// Room for any number written by FormatInvariant, and the longest text ParseDecimal looks at.
constexpr int kDecimalTextLength = 40;

// Reads text as a decimal number: spaces around it, an optional sign, digits with at most one
// decimal point, which is "." or `separator` (when given and not empty), and an optional
// exponent ("e-5"). No digit grouping. False for anything else, for text longer than
// kDecimalTextLength - 1, for more than maxDigits significant digits and for a result that is
// not finite.
bool ParseDecimal(const wchar_t* text, const wchar_t* separator, int maxDigits, double& value);

// Writes value with a point, in as few decimals as read back to the same double ("2.5", "250",
// "0.1"; far from 1 in as few significant digits with an exponent: "1e-07"), into text of
// kDecimalTextLength characters; "0" for what is not finite.
void FormatInvariant(double value, wchar_t* text);
