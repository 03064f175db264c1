// The band's window region: the rows of the outline polygon of the samples handed to the
// platform.
#pragma once
#include <windows.h>

#include "geometry/Array.h"
#include "geometry/BandRows.h"
#include "geometry/Point.h"

// The outline polygon and its rows, kept by the ruler between layouts so that a drag's
// regions allocate little.
struct BandScratch {
    CArray<POINT> vertices;
    CBandRows rows;
};

// Makes the band region (the outline polygon's interior by the winding rule, made from its
// rows) and stores it in *region, null when the platform cannot make it. False when the
// outline outgrew its buffer: *region then keeps its value and the caller lays out again
// with a larger factor.
bool BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor, BandScratch& scratch);
// The same with buffers of its own.
bool BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor);
