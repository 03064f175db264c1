// Scanline fill of the band's outline polygon into the rectangles of a region.
#include "geometry/BandRows.h"

#include <algorithm>
#include <climits>

namespace {

// Room for n elements; a block that must grow gets half as much again, so that a drag that
// keeps lengthening the ruler does not reallocate at every layout.
template <class T> T* Room(CArray<T>& array, long long n)
{
    if (n <= array.size)
        return array.SetSize(static_cast<int>(n));
    const long long more = n + n / 2;
    return array.SetSize(static_cast<int>(more > INT_MAX ? n : more));
}

// ceil(a / b) for b > 0.
inline int64_t CeilDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return q * b < a ? q + 1 : q;
}

}  // namespace

// Every edge that is not horizontal crosses each row from its upper end to the row above its
// lower end once, at x(y) rounded up: the first pixel whose point lies on the edge's right.
// The crossings are grouped by row (counted, then placed), sorted along each row, and the
// winding number summed from the left: a span opens where it leaves 0 and closes where it
// comes back. Crossings at one x are summed together, so no span ends where the next begins.
bool CBandRows::Scan(const POINT* v, int count)
{
    rectCount = 0;
    box = RowRect{0, 0, 0, 0};
    bandStart = 0;
    if (count < 2)
        return true;

    int minX = static_cast<int>(v[0].x);
    int minY = static_cast<int>(v[0].y);
    int maxY = minY;
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        const long long ya = v[i].y;
        const long long yb = v[i + 1 < count ? i + 1 : 0].y;
        minX = std::min(minX, static_cast<int>(v[i].x));
        minY = std::min(minY, static_cast<int>(ya));
        maxY = std::max(maxY, static_cast<int>(ya));
        total += ya < yb ? yb - ya : ya - yb;
    }
    const long long height = static_cast<long long>(maxY) - minY;
    if (total > kMaxCrossings || height > kMaxCrossings)
        return false;
    if (total == 0)
        return true;
    const int rows = static_cast<int>(height);

    // Per row, how many edges cross it: +1 where an edge starts, -1 below its end, summed down
    // the rows into each row's first crossing.
    int* starts = Room(rowStarts, rows + 1);
    std::fill(starts, starts + rows + 1, 0);
    for (int i = 0; i < count; ++i) {
        const int ya = static_cast<int>(v[i].y);
        const int yb = static_cast<int>(v[i + 1 < count ? i + 1 : 0].y);
        if (ya == yb)
            continue;
        ++starts[std::min(ya, yb) - minY];
        --starts[std::max(ya, yb) - minY];
    }
    int active = 0;
    int first = 0;
    for (int r = 0; r < rows; ++r) {
        active += starts[r];
        starts[r] = first;
        first += active;
    }
    starts[rows] = first;

    // Each crossing is stored as its distance from minX, doubled, plus 1 for an edge heading
    // down (winding +1) and 0 for one heading up (-1). starts[r] is advanced past every
    // crossing placed in row r, so that afterwards it holds where row r + 1 begins.
    int64_t* placed = Room(crossings, total);
    for (int i = 0; i < count; ++i) {
        const POINT a = v[i];
        const POINT b = v[i + 1 < count ? i + 1 : 0];
        if (a.y == b.y)
            continue;
        const bool down = a.y < b.y;
        const POINT top = down ? a : b;
        const POINT bottom = down ? b : a;
        const int64_t dx = static_cast<int64_t>(bottom.x) - top.x;
        const int64_t dy = static_cast<int64_t>(bottom.y) - top.y;
        const int64_t base = static_cast<int64_t>(top.x) - minX;
        const int row = static_cast<int>(top.y) - minY;
        for (int64_t k = 0; k < dy; ++k) {
            const int64_t x = base + (k == 0 ? 0 : CeilDiv(k * dx, dy));
            placed[starts[row + k]++] = 2 * x + (down ? 1 : 0);
        }
    }

    Room(rects, total / 2 + 1);
    for (int r = 0; r < rows; ++r) {
        int64_t* begin = placed + (r == 0 ? 0 : starts[r - 1]);
        int64_t* end = placed + starts[r];
        std::sort(begin, end);
        AddRow(minY + r, minX, begin, end);
    }
    if (rectCount > 0) {
        box.top = rects.data[0].top;
        box.bottom = rects.data[rectCount - 1].bottom;
    }
    return true;
}

// Appends the spans of one row; a row whose spans are those of the band just above it
// lengthens that band instead.
void CBandRows::AddRow(int y, int minX, const int64_t* begin, const int64_t* end)
{
    spanStart = rectCount;
    int winding = 0;
    int64_t open = 0;
    for (const int64_t* c = begin; c < end;) {
        const int64_t distance = *c >> 1;
        const int before = winding;
        for (; c < end && (*c >> 1) == distance; ++c)
            winding += (*c & 1) ? 1 : -1;
        const int64_t x = minX + distance;
        if (before == 0 && winding != 0) {
            open = x;
        } else if (before != 0 && winding == 0) {
            RowRect& r = rects.data[rectCount++];
            r = RowRect{static_cast<int32_t>(open), y, static_cast<int32_t>(x), y + 1};
        }
    }
    const int spans = rectCount - spanStart;
    if (spans == 0)
        return;
    if (rectCount == spans) {
        box.left = rects.data[spanStart].left;
        box.right = rects.data[rectCount - 1].right;
    } else {
        box.left = std::min(box.left, rects.data[spanStart].left);
        box.right = std::max(box.right, rects.data[rectCount - 1].right);
    }

    const int bandSpans = spanStart - bandStart;
    bool same = spanStart > 0 && bandSpans == spans && rects.data[bandStart].bottom == y;
    for (int i = 0; same && i < spans; ++i) {
        const RowRect& above = rects.data[bandStart + i];
        const RowRect& here = rects.data[spanStart + i];
        same = above.left == here.left && above.right == here.right;
    }
    if (same) {
        for (int i = 0; i < spans; ++i)
            rects.data[bandStart + i].bottom = y + 1;
        rectCount = spanStart;
    } else {
        bandStart = spanStart;
    }
}
