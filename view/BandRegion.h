// The band's window region: the rows of the outline polygon of the samples handed to the
// platform.
#pragma once
#include <windows.h>

#include "geometry/Array.h"
#include "geometry/BandRows.h"
#include "geometry/Coverage.h"
#include "geometry/Point.h"
#include "geometry/Sizes.h"

// The outline polygon and its rows, kept by the ruler between layouts so that a drag's
// regions allocate little; and a copy of the shape the window was last given, in window
// coordinates, from which a layout finds what the band no longer covers.
struct BandScratch {
    BandScratch() = default;
    ~BandScratch()
    {
        if (shown)
            DeleteObject(shown);
    }
    BandScratch(const BandScratch&) = delete;
    BandScratch& operator=(const BandScratch&) = delete;

    CArray<POINT> vertices;
    int vertexCount = 0;
    CBandRows rows;
    bool scanned = false;  // the rows hold the last polygon (false: too tall for any window)
    CCoverage coverage;
    HRGN shown = nullptr;
};

// The outline polygon of the samples and its rows, into the scratch, without a region. False
// when the outline outgrew its buffer (the caller lays out again with a larger factor).
bool ScanOutline(const double* xs, const double* ys, bool reversed, int S, int factor,
                 BandScratch& scratch, const RulerSizes& sizes);

// Makes the band region (the outline polygon's interior by the winding rule, made from its
// rows) and stores it in *region, null when the platform cannot make it. False when the
// outline outgrew its buffer: *region then keeps its value and the caller lays out again
// with a larger factor. The band has the width and caps of `sizes`.
bool BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor, BandScratch& scratch, const RulerSizes& sizes = kBaseSizes);
// The same with buffers of its own.
bool BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor);
