// Band outline polygon and the point constructions off the curve; no platform calls here.
#include "geometry/Outline.h"

#include "geometry/Numeric.h"

#include <climits>
#include <cmath>

namespace {

constexpr int kBandWidth = 20;
constexpr int kCapLength = 14;

// Screen direction of the segment (x0,y0)->(x1,y1); a zero-length segment heads right.
inline double Direction(double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(dy, dx);
}

inline bool SamePoint(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

// Appends vertices to a buffer of fixed capacity. The count may reach capacity - 1 only
// through the closing vertex; any other vertex that brings it there raises the overflow.
class CVertexWriter {
public:
    CVertexWriter(POINT* vertices, int capacity) : data(vertices), limit(capacity - 1) {}

    int Count() const { return count; }

    void Put(const POINT& p) { data[count++] = p; }

    void PutChecked(const POINT& p)
    {
        data[count++] = p;
        if (count >= limit)
            throw kOverflowSignal;
    }

    void PutNewChecked(const POINT& p)
    {
        if (!SamePoint(p, data[count - 1]))
            PutChecked(p);
    }

    void PutNew(const POINT& p)
    {
        if (!SamePoint(p, data[count - 1]))
            Put(p);
    }

private:
    POINT* data;
    int limit;
    int count = 0;
};

} // namespace

double NormalPoint(POINT* result, bool reversed, int a, double x0, double y0, double x1, double y1)
{
    double angle = Direction(x0, y0, x1, y1) + kHalfPi;
    if (reversed)
        angle = angle + kPi;
    result->x = Round(x0 + a * std::cos(angle));
    result->y = Round(y0 + a * std::sin(angle));
    return angle;
}

void CapPoint(int a, POINT* result, bool reversed, int b, double x0, double y0, double x1, double y1)
{
    const double angle = Direction(x0, y0, x1, y1) + kHalfPi;
    const int n = reversed ? -a : a;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    result->x = Round(x0 + (n * c - b * s));
    result->y = Round(y0 + (n * s + b * c));
}

// Start cap, measuring edge, end cap, far edge walked back, closing vertex. The start cap
// always fits (capacity is at least 128) and the check leaves room for the closing vertex.
int OutlinePolygon(CMyArray<POINT>& vertices, const double* xs, const double* ys, int S,
                   bool reversed, int factor)
{
    // (2 S factor) / 3 + 128; formed in 64 bits so that no sample count can overflow it.
    const long long wide = 2LL * S * factor / 3 + 128;
    const int capacity = wide > INT_MAX ? INT_MAX : static_cast<int>(wide);
    CVertexWriter out(vertices.SetSize(capacity), capacity);
    POINT p;

    CapPoint(-kBandWidth, &p, reversed, kCapLength, xs[0], ys[0], xs[1], ys[1]);
    out.Put(p);
    CapPoint(0, &p, reversed, kCapLength, xs[0], ys[0], xs[1], ys[1]);
    out.Put(p);
    out.Put(POINT{Round(xs[0]), Round(ys[0])});

    for (int j = 1; j <= S; ++j)
        out.PutNewChecked(POINT{Round(xs[j]), Round(ys[j])});

    CapPoint(0, &p, reversed, kCapLength, xs[S], ys[S], xs[S - 1], ys[S - 1]);
    out.PutChecked(p);
    CapPoint(kBandWidth, &p, reversed, kCapLength, xs[S], ys[S], xs[S - 1], ys[S - 1]);
    out.PutChecked(p);

    for (int j = S; j >= 1; --j) {
        NormalPoint(&p, reversed, kBandWidth, xs[j], ys[j], xs[j - 1], ys[j - 1]);
        out.PutNewChecked(p);
    }

    NormalPoint(&p, reversed, -kBandWidth, xs[0], ys[0], xs[1], ys[1]);
    out.PutNew(p);
    return out.Count();
}
