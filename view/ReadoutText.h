// The read-out's number format, shared by the tooltip and the clipboard; portable.
#pragma once

// Room for one formatted number, and for a whole read-out text, in characters.
constexpr int kReadoutNumberLength = 64;
constexpr int kReadoutTextLength = 128;

// Writes value with one decimal ("214.6") into text, which holds cap characters; the read-out's
// one format, for the tooltip and for the clipboard alike.
void FormatReadout(double value, wchar_t* text, int cap);

// Writes a length of `pixels` in the unit of calibration `factor` (hundredths of a unit per
// pixel) with the decimals that the calibration resolves (ReadoutDecimals: "5585" at 16.7
// units per pixel, "214.6" at half a unit or less); without a usable calibration (factor 0),
// the pixels with one decimal.
void FormatLength(double pixels, double factor, wchar_t* text, int cap);
