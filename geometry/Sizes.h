// The pixel sizes of a ruler's drawing and handling at one monitor DPI.
#pragma once

// The DPI at which every size is its base value: 100 % scaling.
constexpr int kBaseDpi = 96;
// DPIs outside this range (none that a system reports) are taken as its nearest end.
constexpr int kLeastDpi = 48;
constexpr int kMostDpi = 960;

// value * dpi / kBaseDpi rounded to the nearest integer, halves away from zero: what the
// platform's MulDiv(value, dpi, 96) gives. Exact in 64 bits for every int value and dpi.
constexpr int ScaleToDpi(int value, int dpi)
{
    const long long product = static_cast<long long>(value) * dpi;
    const long long magnitude = product < 0 ? -product : product;
    const long long rounded = (2 * magnitude + kBaseDpi) / (2 * kBaseDpi);
    return static_cast<int>(product < 0 ? -rounded : rounded);
}

// Every size in screen pixels. The comments give the base value (at 96 DPI).
struct RulerSizes {
    int dpi;             // the DPI they are for, within kLeastDpi..kMostDpi
    int bandWidth;       // 20: the band's width; the curve ruler's numbers stand as far out
    int capLength;       // 14: how far the band reaches beyond the first and the last sample
    int handleRadius;    // 10: the handle circles, as drawn and as hit
    int fontHeight;      // 14: the numbers' character height
    int longMark;        // 7: numbered graduations and the start graduation
    int midMark;         // 6: graduations at the middle step
    int shortMark;       // 4: the other graduations
    int scaleMark;       // 9: the reference scale's two end graduations
    int scaleNumber;     // 17: how far into the band the reference scale's number stands
    int placementInset;  // 16: how far inside the monitors' areas the handles are kept
    int addedStep;       // 40: how far beyond an end a handle is added
    int handleGap;       // 10: how near a new handle may come to its neighbours (not nearer)
    int tipOffsetX;      // 16: the read-out beside the pointer, right of it
    int tipOffsetY;      // 20: and below it
    int tipGap;          // 6: the read-out's distance past the measuring edge
    int tipReach;        // 64: how far along the band either side of the pointer it keeps off
    int tipBehind;       // 2: how far behind the measuring edge it keeps off the band
    int lineWidth;       // 1: the graduations and the handles' outline
    int frameSlack;      // 48: the window's room around the band's box during a drag
};

constexpr RulerSizes SizesAt(int dpi)
{
    const int d = dpi < kLeastDpi ? kLeastDpi : dpi > kMostDpi ? kMostDpi : dpi;
    return RulerSizes{d,
                      ScaleToDpi(20, d),
                      ScaleToDpi(14, d),
                      ScaleToDpi(10, d),
                      ScaleToDpi(14, d),
                      ScaleToDpi(7, d),
                      ScaleToDpi(6, d),
                      ScaleToDpi(4, d),
                      ScaleToDpi(9, d),
                      ScaleToDpi(17, d),
                      ScaleToDpi(16, d),
                      ScaleToDpi(40, d),
                      ScaleToDpi(10, d),
                      ScaleToDpi(16, d),
                      ScaleToDpi(20, d),
                      ScaleToDpi(6, d),
                      ScaleToDpi(64, d),
                      ScaleToDpi(2, d),
                      ScaleToDpi(1, d),
                      ScaleToDpi(48, d)};
}

// The sizes at 100 %: those of every layout before a DPI is known.
inline constexpr RulerSizes kBaseSizes = SizesAt(kBaseDpi);

// The DPIs that the handle cursor has an image for (resources/make_icons.py draws the same
// list): 100 % to 400 % scaling in the system's steps.
inline constexpr int kCursorDpis[] = {96, 120, 144, 168, 192, 216, 240, 288, 336, 384};

// The DPI of the cursor image for a ruler at `dpi`: the nearest drawn, the lower of two as near.
constexpr int CursorDpiFor(int dpi)
{
    int best = kCursorDpis[0];
    for (int drawn : kCursorDpis) {
        const int by = drawn > dpi ? drawn - dpi : dpi - drawn;
        const int bestBy = best > dpi ? best - dpi : dpi - best;
        if (by < bestBy)
            best = drawn;
    }
    return best;
}

// The width and height of that image: 32 at 96 DPI, scaled. Its target is 15 pixels across at
// 96, scaled the same way, with the hot spot on its centre.
constexpr int CursorSizeFor(int dpi)
{
    return ScaleToDpi(32, CursorDpiFor(dpi));
}
