// The band region: the outline polygon handed to the platform's polygon-region call.
#include "view/BandRegion.h"

#include "geometry/Array.h"
#include "geometry/Outline.h"

// The vertex buffer is local to the call and released on the way out, also when the
// overflow signal leaves through here; *region is written only once the region exists.
void BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor)
{
    CArray<POINT> vertices;
    const int count = OutlinePolygon(vertices, xs, ys, S, reversed, factor);
    *region = CreatePolygonRgn(vertices.data, count, WINDING);
}
