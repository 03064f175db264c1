// The magnifier's geometry: its size and zoom steps at a DPI, how many screen pixels it shows,
// and where it stands beside a handle on the handle's monitor.
#pragma once
#include "geometry/Placement.h"
#include "geometry/Sizes.h"

// The zoom factors the wheel steps through, and the one of a first start.
inline constexpr int kMagnifierZooms[] = {4, 8, 16};
constexpr int kDefaultMagnifierZoom = 8;
// From this factor up the magnified pixels are parted by a faint grid.
constexpr int kMagnifierGridZoom = 8;

// A stored or asked-for factor as one of kMagnifierZooms: the default for anything else.
int ValidMagnifierZoom(int zoom);
// The next factor up (steps > 0) or down (steps < 0), stopping at the ends.
int SteppedMagnifierZoom(int zoom, int steps);

// The magnifier's side in pixels (168 at 100 %, 21 screen pixels at 8x) and its distance
// from the handle's point along each axis to its nearest corner (40 at 100 %).
constexpr int MagnifierSide(int dpi)
{
    return ScaleToDpi(168, dpi);
}
constexpr int MagnifierOffset(int dpi)
{
    return ScaleToDpi(40, dpi);
}

// What the magnifier shows of the screen: a square of `source` pixels (odd, so that the
// handle's pixel is the middle one) around the point, each drawn as zoom x zoom pixels, the
// whole `shift` pixels (0 or less) from the window's left and top edge so that the middle
// pixel's square lies in the middle of the window; the squares beyond the edges are cut off.
struct MagnifierGrid {
    int source;
    int shift;
};
MagnifierGrid MagnifierGridFor(int side, int zoom);

// Where the magnifier of this size stands for a handle at `point` (screen coordinates): on
// the monitor whose rectangle shows the point (or the nearest one), with its nearest corner
// `offset` pixels up and to the right of the point; at the monitor's right edge on the left
// of the point instead, at its top edge below it. It always lies whole on that monitor
// (pressed against the monitor's left and top edges when it is larger), and never over the
// square of `offset` - 1 pixels around the point where it fits on some side. A desktop
// without monitors gives the place up and to the right as it is.
ScreenRect PlaceMagnifier(const Desktop& desktop, POINT point, int size, int offset);
