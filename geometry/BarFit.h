// The reference scale's fit: the ends of the straight scale bar under the scale's two handles in
// a picture of the screen. The picture, its frames and the failures are those of the curve's fit
// (geometry/LineFit.h), and so is its contract.
#pragma once
#include "geometry/LineFit.h"

struct BarFitResult {
    FitStatus status = kFitBadInput;
    int handle = -1;           // 0 or 1 for a failure about one end, -1 for none
    POINT ends[2] = {};        // new end handles in screen coordinates, first and last
    double length = 0.0;       // the bar's length from end face to end face, sub-pixel
    double endX[2] = {}, endY[2] = {};  // the bar's end points on its axis, screen coordinates
};

// Finds the straight bar (a line or bar up to 12 pixels thick) whose middle lies within
// kFitSearchRadius of the middle between the handles and which runs their way (within 15
// degrees), and returns its ends: the points on its axis where it stops (half of its inner
// coverage, so that the length counts the bar's whole drawn extent), and the two integer handles
// within a pixel and a half of them whose distance comes closest to that length (on one pixel
// row or column when the bar runs along one, within 0.3 degree, so that a locked scale can stay
// locked). Each end must lie within twice kFitSearchRadius of its handle along the bar (else
// kFitLost for that handle). The first end stays the one near `first`. A bar drawn without
// anti-aliasing shows its ends only to the pixel.
BarFitResult FitBarToLine(const ImageView& image, POINT imageOffset, POINT first, POINT last);
