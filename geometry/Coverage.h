// How much of each pixel the band's outline covers: the alpha of a smooth-edged picture.
#pragma once
#include <cstdint>

#include "geometry/Array.h"
#include "geometry/BandRows.h"
#include "geometry/Point.h"

// The pixels of a picture, left and top inside, right and bottom outside.
struct PixelBox {
    int left;
    int top;
    int right;
    int bottom;
};

// The pixels that a polygon with these vertices may cover: pixel (x, y) is the unit square
// from the point (x, y), by which the band's rows take or leave the pixel, to (x + 1, y + 1),
// so that a band's edge along whole coordinates is sharp and the box is the rows' box.
PixelBox CoverageBox(const POINT* vertices, int count);

// The area of each pixel's square that lies inside a closed polygon by the nonzero winding
// rule, exactly (up to rounding) wherever the polygon crosses itself, as alpha 0 to 255. A
// pixel whose point the rows take, and whose square no edge crosses, is 255; one that the
// rows leave, and no edge crosses, is 0.
//
// The buffers are kept from one call to the next, so a drag's layouts allocate little.
class CCoverage {
public:
    // Writes the alpha of every pixel of `box` into alpha[(y - box.top) * stride + x - box.left]
    // for the polygon vertices[0..count-1] (the last joined to the first). False, with nothing
    // written, when the polygon is more than a window could show (CBandRows::kMaxCrossings).
    bool Cover(const POINT* vertices, int count, const PixelBox& box, uint8_t* alpha, int stride);

private:
    struct Edge {
        double x0, y0;  // the upper end
        double slope;   // dx / dy
        int y1;         // the lower end's row boundary
        int winding;    // +1 heading down, -1 heading up
    };
    void Slab(double y, double height, int left, int width);
    int Cluster(int* members, int m, int winding, double height, int left, int width);
    void Span(double xa, double xb, double height, double sign, int left, int width);
    void EmitRow(uint8_t* row, int width);

    CArray<Edge> edges;
    CArray<int> order;    // the edges by their upper end
    CArray<int> active;   // the edges across the band of rows at hand
    int activeCount = 0;
    CArray<double> tops;  // per active edge, x at the slab's top and bottom
    CArray<double> bottoms;
    CArray<int> sorted;
    CArray<double> cuts;  // where edges cross within a slab
    CArray<double> cells;  // the row's area, as differences from the pixel before
    int touchedFrom = 0;   // the cells that the row's spans reached, the last one outside
    int touchedTo = 0;
};

// The alpha of the band's rows without smoothing: 255 in each pixel they hold, 0 elsewhere in
// `box`.
void CoverRows(const CBandRows& rows, const PixelBox& box, uint8_t* alpha, int stride);
