// The read-out's number format, shared by the tooltip and the clipboard; portable.
#pragma once
#include "geometry/Units.h"

// Room for one formatted number, and for a whole read-out text, in characters.
constexpr int kReadoutNumberLength = 64;
constexpr int kReadoutTextLength = 128;
// Room for a decimal separator as a locale gives it (up to three characters) and its end.
constexpr int kDecimalLength = 4;

// Writes value with one decimal ("214.6", or "214,6" with the decimal separator ",") into
// text, which holds cap characters; the read-out's one format, for the tooltip and for the
// clipboard alike. No digit grouping. A null or empty separator is ".". A number that does not
// fit leaves text empty.
void FormatReadout(double value, wchar_t* text, int cap, const wchar_t* decimal);

// Writes a length of `pixels` in the unit of calibration `factor` (hundredths of a unit per
// pixel) with the decimals that the calibration resolves (ReadoutDecimals: "5585" at 16.7
// units per pixel, "214.6" at half a unit or less); without a usable calibration (factor 0),
// the pixels with one decimal. The separator as for FormatReadout.
void FormatLength(double pixels, double factor, wchar_t* text, int cap, const wchar_t* decimal);

// value with `decimals` decimals, the separator as for FormatReadout.
void FormatNumber(double value, int decimals, wchar_t* text, int cap, const wchar_t* decimal);

// A length of `pixels` under a calibration: for the count as FormatLength; for a length unit in
// the unit read in, with the decimals it resolves (LengthDecimals), followed by its symbol when
// withUnit ("4.85 km"); without a calibration the pixels with one decimal. The separator as for
// FormatReadout.
void FormatCalibrated(double pixels, const Calibration& calibration, bool withUnit, wchar_t* text,
                      int cap, const wchar_t* decimal);

// A value in a unit as typed: as few digits as give the value back, then the unit's symbol
// ("2.5 km"); the count's value alone. The separator as for FormatReadout.
void FormatInUnit(double value, LengthUnit unit, wchar_t* text, int cap, const wchar_t* decimal);

// value with `decimals` decimals and the unit's symbol ("12.40 km"; the count's value alone).
void FormatAmount(double value, int decimals, LengthUnit unit, wchar_t* text, int cap,
                  const wchar_t* decimal);
