// The magnifier's zoom steps, the part of the screen it shows and its place beside a handle.
#include "geometry/MagnifierPlace.h"

namespace {

// How far the point lies outside the rectangle along both axes together (0 inside), squared.
long long DistanceSquared(const ScreenRect& r, POINT p)
{
    const long long dx = p.x < r.left ? static_cast<long long>(r.left) - p.x
        : p.x >= r.right           ? static_cast<long long>(p.x) - (r.right - 1)
                                   : 0;
    const long long dy = p.y < r.top ? static_cast<long long>(r.top) - p.y
        : p.y >= r.bottom          ? static_cast<long long>(p.y) - (r.bottom - 1)
                                   : 0;
    return dx * dx + dy * dy;
}

// The start of a span of `size` on [low, high): `wanted` where it fits, else `other`, else
// pressed against high and then low, so that low wins when the span is longer.
int FitSpan(int wanted, int other, int size, int low, int high)
{
    const auto fits = [&](int start) { return start >= low && start + size <= high; };
    int start = fits(wanted) ? wanted : fits(other) ? other : wanted;
    if (start + size > high)
        start = high - size;
    if (start < low)
        start = low;
    return start;
}

}  // namespace

int ValidMagnifierZoom(int zoom)
{
    for (int z : kMagnifierZooms)
        if (z == zoom)
            return zoom;
    return kDefaultMagnifierZoom;
}

int SteppedMagnifierZoom(int zoom, int steps)
{
    constexpr int last = static_cast<int>(sizeof kMagnifierZooms / sizeof kMagnifierZooms[0]) - 1;
    int at = 0;
    for (int i = 0; i <= last; ++i)
        if (kMagnifierZooms[i] == ValidMagnifierZoom(zoom))
            at = i;
    at += steps > 0 ? 1 : steps < 0 ? -1 : 0;
    return kMagnifierZooms[at < 0 ? 0 : at > last ? last : at];
}

MagnifierGrid MagnifierGridFor(int side, int zoom)
{
    const int z = zoom < 1 ? 1 : zoom;
    int source = side > 0 ? (side + z - 1) / z : 1;
    if (source % 2 == 0)
        ++source;
    // Both the side and source * zoom are even for an even zoom, so the shift is whole; for
    // an odd zoom the extra pixel goes to the right and bottom.
    return MagnifierGrid{source, (side - source * z) / 2};
}

ScreenRect PlaceMagnifier(const Desktop& desktop, POINT point, int size, int offset)
{
    const int right = point.x + offset;
    const int left = point.x - offset - size;
    const int above = point.y - offset - size;
    const int below = point.y + offset;
    int home = -1;
    long long best = 0;
    for (int m = 0; m < desktop.count && m < kMaxMonitors; ++m) {
        const long long d = DistanceSquared(desktop.monitors[m].bounds, point);
        if (home < 0 || d < best) {
            home = m;
            best = d;
        }
    }
    if (home < 0)
        return ScreenRect{right, above, right + size, above + size};
    const ScreenRect& b = desktop.monitors[home].bounds;
    const int x = FitSpan(right, left, size, b.left, b.right);
    const int y = FitSpan(above, below, size, b.top, b.bottom);
    return ScreenRect{x, y, x + size, y + size};
}
