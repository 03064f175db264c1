// Fit to the line: traces the thin line under a ruler's handles in a picture of the screen and
// chooses handles whose curve follows it. The picture and the failures are shared with the bar
// fit of the reference scale (geometry/BarFit.h).
//
// Contract, for every fit (the curve's here, the bar's in BarFit.h):
// - The caller owns the picture and keeps it alive and unchanged during the call; nothing here
//   keeps a pointer to it afterwards. The call allocates only its own working vectors and
//   returns its result by value; it reads no global state and is safe to call from any thread.
// - Pixels are 32-bit values 0x00RRGGBB (the top byte is ignored), rows top-down, as a 32-bpp
//   top-down DIB section holds them (negative biHeight). `stride` counts 32-bit pixels from one
//   row to the next, not bytes: for such a DIB it is the width.
// - Frames: handles come in and go out in screen coordinates (pixels, y downwards, the ruler's
//   handle positions). Image pixel (0, 0) shows screen point `imageOffset`, so screen point p is
//   image pixel p - imageOffset; a pixel's centre is its integer position.
// - Lengths, widths and deviations are in pixels.
// - On any status but kFitOk the handles in the result are empty (the bar's ends unset) and the
//   caller changes nothing; `handle` then names the input handle concerned (0-based), or -1.
#pragma once
#include "geometry/LinePicture.h"
#include "geometry/Point.h"

#include <cstdint>
#include <vector>

// Why a fit changed nothing. The program turns each into a short text of its own.
enum FitStatus {
    kFitOk = 0,
    kFitBadInput,       // no picture, fewer than two handles, or more than kMaxFitHandles
    kFitOffPicture,     // `handle` lies outside the picture (off every captured monitor)
    kFitNoLine,         // nothing contrasting under `handle` or within kFitSearchRadius of it
    kFitLost,           // the trace cannot reach `handle` from the handle before it
    kFitTooShort,       // the traced stretch is too short to lay a ruler on
    kFitTooFar,         // the line runs on too far between the handle before `handle` and it
    kFitTooWide,        // `handle` lies inside a road wider than any line the fit follows
};

// Largest number of handles a ruler keeps; a fit never returns more, and no more are read.
constexpr int kMaxFitHandles = 255;
// A handle's line is looked for within this distance of the handle.
constexpr int kFitSearchRadius = 4;
// The curve through the new handles stays this close to the traced centre line. Where the pixel
// grid keeps the handles themselves off the line (a line drawn without anti-aliasing at an even
// width has its centre between two pixel rows), a span may stray a tenth of a pixel beyond its
// handles' own distance; where no row of handles keeps within that everywhere (a trace that
// wavers), the fewest handles that come within a tenth of a pixel of the best row are returned.
// FitResult::deviation tells what was reached.
constexpr double kFitTolerance = 0.5;
// Consecutive new handles lie at least this far apart, so that each can be grabbed at its centre
// (the grab radius is 10 pixels at 100 % and the earlier handle wins a tie; a fit at another DPI
// asks for its radius plus one); it also keeps every fitted row above the layout's 10-pixel
// minimum length.
constexpr int kFitMinSpacing = 11;

struct FitResult {
    FitStatus status = kFitBadInput;
    int handle = -1;             // the input handle a failure is about, -1 for none
    std::vector<POINT> handles;  // the new row in screen coordinates, first to last
    double deviation = 0.0;      // largest distance between the new curve and the traced line
    double tracedLength = 0.0;   // length of the traced centre line between the ends
    double lineWidth = 0.0;      // width of the line found under the first handle
    bool lostKnown = false;      // on kFitLost and kFitTooFar: where the trace lost the line,
    POINT lostAt = {};           // in screen coordinates, for the user to lay a handle there
};

// Traces the line under handles[0..count-1] (screen coordinates) from the first handle through each
// of them, in order, to the last, and returns a row of at most kMaxFitHandles handles: the first
// and last within half a pixel of the centre line and a pixel and a half along it from the feet of
// the first and last handles (the pair whose grid offsets cancel, so that the length between the
// feet is kept), the others where the line bends, as few as keep the program's own curve through
// them (the natural spline over the chord-length parameter at integer handle positions, sampled as
// a layout samples it) within kFitTolerance of the traced centre line and its length within a third
// of 0.1 % (or of a pixel, whichever is larger) of the line's, at least kFitMinSpacing apart. The
// way the trace leaves the first handle is the one on which it reaches the second sooner; lay a
// handle in between where the line comes back on itself. The line under a handle is the line found
// within kFitSearchRadius of it: a single stroke 1 to 12 pixels wide of any colour that contrasts
// with what lies beside it, or a road drawn as a fill of any colour between two casings, up to 20
// pixels in all, whose centre line is the middle between the casings; the trace follows that line
// wherever it runs between the handles, keeps its direction and colour where other lines or labels
// cross it, and bridges short gaps. The handles in between only say which way the line is followed;
// they are not kept. `spacing` sets the least distance between consecutive new handles, never below
// kFitMinSpacing.
FitResult FitCurveToLine(const ImageView& image, POINT imageOffset, const POINT* handles,
                         int count, int spacing = kFitMinSpacing);
