// The outline's exact pixel coverage by the winding rule, row by row; no platform calls here.
#include "geometry/Coverage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

template <class T> T* Room(CArray<T>& array, long long n)
{
    if (n <= array.size)
        return array.data;
    const long long more = n + n / 2;
    return array.SetSize(static_cast<int>(more > INT_MAX ? n : more));
}

inline double Clamp01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

inline uint8_t Alpha(double coverage)
{
    return static_cast<uint8_t>(Clamp01(coverage) * 255.0 + 0.5);
}

}  // namespace

PixelBox CoverageBox(const POINT* v, int count)
{
    if (count <= 0)
        return PixelBox{0, 0, 0, 0};
    PixelBox box = {v[0].x, v[0].y, v[0].x, v[0].y};
    for (int i = 1; i < count; ++i) {
        box.left = std::min(box.left, static_cast<int>(v[i].x));
        box.top = std::min(box.top, static_cast<int>(v[i].y));
        box.right = std::max(box.right, static_cast<int>(v[i].x));
        box.bottom = std::max(box.bottom, static_cast<int>(v[i].y));
    }
    return box;
}

// Pixel (x, y) is the square [x, x + 1] x [y, y + 1]. Every vertex lies on a whole y, so pixel
// row k holds no vertex inside, and across it every edge is one straight piece. Where two edges
// cross within the row, it is cut there, so that in each piece the edges keep their order from
// left to right; the winding number summed along that order gives
// the spans inside, and each span adds the exact area between its two edges to the pixels it
// passes, as the area right of its left edge less that right of its right edge.
bool CCoverage::Cover(const POINT* v, int count, const PixelBox& box, uint8_t* alpha, int stride)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return true;
    const PixelBox needed = CoverageBox(v, count);
    if (count >= 2 && (needed.left < box.left || needed.top < box.top ||
                       needed.right > box.right || needed.bottom > box.bottom))
        return false;

    long long total = 0;
    int n = 0;
    Edge* e = Room(edges, count);
    for (int i = 0; i < count; ++i) {
        const POINT a = v[i];
        const POINT b = v[i + 1 < count ? i + 1 : 0];
        if (a.y == b.y)
            continue;
        const bool down = a.y < b.y;
        const POINT top = down ? a : b;
        const POINT bottom = down ? b : a;
        total += static_cast<long long>(bottom.y) - top.y;
        e[n++] = Edge{static_cast<double>(top.x), static_cast<double>(top.y),
                      (static_cast<double>(bottom.x) - top.x) /
                          (static_cast<double>(bottom.y) - top.y),
                      static_cast<int>(bottom.y), down ? 1 : -1};
    }
    if (total > CBandRows::kMaxCrossings)
        return false;
    const auto clear = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            std::memset(alpha + static_cast<long long>(y - box.top) * stride, 0,
                        static_cast<size_t>(width));
    };
    if (n == 0) {
        clear(box.top, box.bottom);
        return true;
    }

    int* byTop = Room(order, n);
    for (int i = 0; i < n; ++i)
        byTop[i] = i;
    std::sort(byTop, byTop + n, [e](int a, int b) { return e[a].y0 < e[b].y0; });
    Room(active, n);
    Room(tops, n);
    Room(bottoms, n);
    Room(sorted, n);
    double* area = Room(cells, width + 2);
    std::fill(area, area + width + 2, 0.0);

    const int firstRow = static_cast<int>(e[byTop[0]].y0);
    int lastRow = firstRow;
    for (int i = 0; i < n; ++i)
        lastRow = std::max(lastRow, e[i].y1);
    clear(box.top, firstRow);
    clear(lastRow, box.bottom);
    touchedFrom = INT_MAX;
    touchedTo = 0;
    activeCount = 0;
    int next = 0;
    for (int k = firstRow; k < lastRow; ++k) {
        int kept = 0;
        for (int i = 0; i < activeCount; ++i)
            if (e[active.data[i]].y1 > k)
                active.data[kept++] = active.data[i];
        activeCount = kept;
        while (next < n && static_cast<int>(e[byTop[next]].y0) == k)
            active.data[activeCount++] = byTop[next++];
        Slab(k, 1.0, box.left, width);
        EmitRow(alpha + static_cast<long long>(k - box.top) * stride, width);
    }
    return true;
}

// The active edges across [y, y + height], in clusters: edges whose x ranges there overlap,
// one after another from the left. Edges can cross only within a cluster, and the winding
// number left of a cluster is the sum of those before it, so each is cut and summed alone.
void CCoverage::Slab(double y, double height, int left, int width)
{
    const int n = activeCount;
    const Edge* e = edges.data;
    double* top = tops.data;
    double* bottom = bottoms.data;
    int* byX = sorted.data;
    for (int i = 0; i < n; ++i) {
        const Edge& edge = e[active.data[i]];
        top[i] = edge.x0 + edge.slope * (y - edge.y0);
        bottom[i] = edge.x0 + edge.slope * (y + height - edge.y0);
        byX[i] = i;
    }
    std::sort(byX, byX + n, [top, bottom](int a, int b) {
        return std::min(top[a], bottom[a]) < std::min(top[b], bottom[b]);
    });
    int winding = 0;
    for (int i = 0; i < n;) {
        double reach = std::max(top[byX[i]], bottom[byX[i]]);
        int j = i + 1;
        while (j < n && std::min(top[byX[j]], bottom[byX[j]]) <= reach) {
            reach = std::max(reach, std::max(top[byX[j]], bottom[byX[j]]));
            ++j;
        }
        winding = Cluster(byX + i, j - i, winding, height, left, width);
        i = j;
    }
}

// One cluster of m edges (indices into tops and bottoms), with `winding` left of it: cut where
// two of its edges cross, and in each piece the edges ordered by their middle there; each edge
// where the winding number leaves 0 adds the area right of it, each where it comes back takes
// that away. Returns the winding number right of the cluster.
int CCoverage::Cluster(int* members, int m, int winding, double height, int left, int width)
{
    const double* top = tops.data;
    const double* bottom = bottoms.data;
    const Edge* e = edges.data;
    // Where two of its edges that swap places cross, as a fraction of the height: counted,
    // then placed.
    const auto crossing = [top, bottom](int i, int j, double* t) {
        const double dTop = top[i] - top[j];
        const double dBottom = bottom[i] - bottom[j];
        if (!((dTop < 0 && dBottom > 0) || (dTop > 0 && dBottom < 0)))
            return false;
        *t = dTop / (dTop - dBottom);
        return *t > 0 && *t < 1;
    };
    long long pairs = 0;
    double at;
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j)
            pairs += crossing(members[i], members[j], &at);
    double* t = Room(cuts, pairs + 1);
    int cutCount = 0;
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j)
            if (crossing(members[i], members[j], &at))
                t[cutCount++] = at;
    t[cutCount++] = 1.0;
    std::sort(t, t + cutCount);

    int after = winding;
    double from = 0;
    for (int c = 0; c < cutCount; ++c) {
        const double to = t[c];
        if (to <= from)
            continue;
        const double middle = (from + to) / 2;
        std::sort(members, members + m, [top, bottom, middle](int a, int b) {
            return top[a] + (bottom[a] - top[a]) * middle < top[b] + (bottom[b] - top[b]) * middle;
        });
        const double h = height * (to - from);
        int w = winding;
        for (int i = 0; i < m; ++i) {
            const int j = members[i];
            const int before = w;
            w += e[active.data[j]].winding;
            if ((before == 0) != (w == 0))
                Span(top[j] + (bottom[j] - top[j]) * from, top[j] + (bottom[j] - top[j]) * to, h,
                     before == 0 ? 1.0 : -1.0, left, width);
        }
        after = w;
        from = to;
    }
    return after;
}

// Adds sign times the area right of the straight piece from x = xa to x = xb, `height` high,
// to the row: in each pixel it passes the trapezoid right of it, and the whole height to every
// pixel beyond, kept as a difference in the next pixel's cell.
void CCoverage::Span(double xa, double xb, double height, double sign, int left, int width)
{
    if (height <= 0)
        return;
    double* cell = cells.data;
    // u: the distance from the left side of the box's first pixel.
    const double ua = xa - left;
    const double ub = xb - left;
    const double lo = std::min(ua, ub);
    const double hi = std::max(ua, ub);
    const int last = width;  // the cell past the last pixel only takes differences
    if (hi - lo < 1e-12) {
        int c = static_cast<int>(std::floor(lo));
        c = std::max(0, std::min(c, last - 1));
        const double f = Clamp01(lo - c);
        cell[c] += sign * height * (1 - f);
        cell[c + 1] += sign * height * f;
        touchedFrom = std::min(touchedFrom, c);
        touchedTo = std::max(touchedTo, c + 2);
        return;
    }
    int c = static_cast<int>(std::floor(lo));
    c = std::max(0, std::min(c, last - 1));
    touchedFrom = std::min(touchedFrom, c);
    double start = lo;
    for (;;) {
        const double end = c + 1 >= last ? hi : std::min(hi, static_cast<double>(c + 1));
        const double dh = height * (end - start) / (hi - lo);
        const double a = dh * ((c + 1) - (start + end) / 2);
        cell[c] += sign * a;
        cell[c + 1] += sign * (dh - a);
        if (end >= hi)
            break;
        start = end;
        ++c;
    }
    touchedTo = std::max(touchedTo, c + 2);
}

// Left of the first cell that a span touched the sum is 0, and right of the last it is 0 again:
// every span takes away the height that it added.
void CCoverage::EmitRow(uint8_t* row, int width)
{
    double* cell = cells.data;
    const int from = std::min(touchedFrom, width);
    const int to = std::min(touchedTo, width);
    std::memset(row, 0, static_cast<size_t>(from));
    double sum = 0;
    for (int c = from; c < to; ++c) {
        sum += cell[c];
        cell[c] = 0;
        row[c] = Alpha(sum);
    }
    if (to > from)
        std::memset(row + to, 0, static_cast<size_t>(width - to));
    for (int c = to; c < width + 2 && c <= touchedTo; ++c)
        cell[c] = 0;
    touchedFrom = INT_MAX;
    touchedTo = 0;
}

void CoverRows(const CBandRows& rows, const PixelBox& box, uint8_t* alpha, int stride)
{
    const int width = box.right - box.left;
    for (int y = box.top; y < box.bottom; ++y)
        std::memset(alpha + static_cast<long long>(y - box.top) * stride, 0,
                    static_cast<size_t>(width > 0 ? width : 0));
    for (int i = 0; i < rows.rectCount; ++i) {
        const RowRect& r = rows.rects.data[i];
        const int l = std::max(static_cast<int>(r.left), box.left);
        const int rr = std::min(static_cast<int>(r.right), box.right);
        if (l >= rr)
            continue;
        for (int y = std::max(static_cast<int>(r.top), box.top);
             y < std::min(static_cast<int>(r.bottom), box.bottom); ++y)
            std::memset(alpha + static_cast<long long>(y - box.top) * stride + (l - box.left), 255,
                        static_cast<size_t>(rr - l));
    }
}
