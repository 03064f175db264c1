// The band region: the outline polygon, filled row by row, handed to the platform as
// rectangles.
#include "view/BandRegion.h"

#include <climits>

#include "geometry/Outline.h"
#include "view/RowRegion.h"

bool ScanOutline(const double* xs, const double* ys, bool reversed, int S, int factor,
                 BandScratch& scratch, const RulerSizes& sizes)
{
    // The polygon's buffer is sized from S; one that must grow gets half as much again, so
    // that a drag that keeps lengthening the ruler does not reallocate it at every layout.
    const long long capacity = 2LL * S * factor / 3 + 128;
    if (capacity > scratch.vertices.size && capacity < INT_MAX / 2)
        scratch.vertices.SetSize(static_cast<int>(capacity + capacity / 2));
    const int count = OutlinePolygon(scratch.vertices, xs, ys, S, reversed, factor, sizes.bandWidth,
                                     sizes.capLength);
    if (count == kOutlineOverflow)
        return false;
    scratch.vertexCount = count;
    scratch.scanned = scratch.rows.Scan(scratch.vertices.data, count);
    return true;
}

// *region is written only once the polygon has fitted its buffer; a polygon too tall for
// any window (its rows refused) gives no region, as a platform that cannot make one does.
bool BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor, BandScratch& scratch, const RulerSizes& sizes)
{
    if (!ScanOutline(xs, ys, reversed, S, factor, scratch, sizes))
        return false;
    *region = scratch.scanned ? RegionOfRows(scratch.rows, 0, 0) : nullptr;
    return true;
}

bool BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor)
{
    BandScratch scratch;
    return BuildOutline(xs, ys, reversed, region, S, factor, scratch);
}
