// The band's rows handed to the platform as a region: region data in small blocks, joined.
#pragma once
#include <windows.h>

#include "geometry/BandRows.h"

// The region of the rows' rectangles, each moved by (dx, dy); null when the platform cannot
// make it. An empty set of rows gives an empty region.
HRGN RegionOfRows(const CBandRows& rows, int dx, int dy);
