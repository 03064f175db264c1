// The band's outline as rows of pixel spans: the rectangles of its window region, made here
// instead of by the platform's polygon scan.
#pragma once
#include <cstdint>

#include "geometry/Array.h"
#include "geometry/Point.h"

// A rectangle of pixels, left and top inside, right and bottom outside; laid out as the
// platform's RECT.
struct RowRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Fills a closed polygon by the nonzero winding rule the way the platform's polygon region
// does: the pixel (x, y) is inside when the point (x, y) is, an edge crossing a row at exactly
// x counting as lying left of it, and an edge covering the rows from its upper end up to but
// not including its lower end. The result is y-x banded, as a region's data is: rows of equal
// spans joined into one band, bands from top to bottom, each band's rectangles from left to
// right, none touching or overlapping another of its band.
//
// The buffers are kept from one call to the next (grown as the array's policy allows), so a
// drag's layouts allocate little.
class CBandRows {
public:
    // Scans vertices[0..count-1] (the last joined to the first). False when the polygon spans
    // more rows or crossings than a window could ever show (kMaxCrossings); the previous
    // result is gone then.
    bool Scan(const POINT* vertices, int count);

    // The result of the last successful Scan: rectCount rectangles, and the box around them
    // (all zero when there are none).
    CArray<RowRect> rects;
    int rectCount = 0;
    RowRect box = {0, 0, 0, 0};

    // The most row crossings (the sum of the edges' heights) that Scan takes on.
    static constexpr long long kMaxCrossings = 1LL << 26;

private:
    void AddRow(int y, int minX, const int64_t* begin, const int64_t* end);

    CArray<int> rowStarts;      // per row, the first of its crossings; one more at the end
    CArray<int64_t> crossings;  // x * 2 plus 1 for an edge heading down, grouped by row
    int bandStart = 0;          // first rectangle of the last band
    int spanStart = 0;          // first rectangle of the row being added
};
