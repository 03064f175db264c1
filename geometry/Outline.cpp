// Band outline polygon and the point constructions off the curve; no platform calls here.
#include "geometry/Outline.h"

#include "geometry/Numeric.h"

#include <climits>
#include <cmath>

namespace {

// The factor by which Round multiplies before it adds the half.
constexpr double kRoundFactor = 1.000000000000001;
// How far from a rounding boundary a quick far-edge coordinate must lie to be trusted, and
// the largest magnitude (2^20) for which it is tried.
constexpr double kClearance = 1e-7;
constexpr double kQuickRange = 1048576.0;

// Screen direction of the segment (x0,y0)->(x1,y1); a zero-length segment heads right.
inline double Direction(double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(dy, dx);
}

// Round(v) into *result when v * kRoundFactor + 0.5 lies within kQuickRange and at least
// kClearance from every integer; false otherwise (also for a NaN or an infinity).
inline bool RoundClear(double v, int* result)
{
    const double w = v * kRoundFactor + 0.5;
    if (!(std::fabs(w) < kQuickRange))
        return false;
    // Floor through the truncating conversion, exact in this range; so is the fraction.
    int n = static_cast<int>(w);
    if (static_cast<double>(n) > w)
        --n;
    const double fraction = w - static_cast<double>(n);
    if (fraction < kClearance || fraction > 1 - kClearance)
        return false;
    *result = n;
    return true;
}

// The far-edge vertex NormalPoint(result, reversed, width, x0, y0, x1, y1), found without
// the trigonometric functions wherever that gives the same pixel.
//
// NormalPoint rounds x0 + w cos A and y0 + w sin A, w the width (20 at 100 %, at most 200),
// A = atan2(dy, dx) + pi/2 (+ pi when reversed), and for r = sqrt(dx^2 + dy^2) the true cos A
// and sin A are -dy / r and dx / r (both negated when reversed): here they come from one
// square root and one division.
// Only the pixel must be the same, and the two values that are rounded lie close together:
// - exact path: atan2 is off by e1; the constants pi/2 and pi are 6e-17 and 1.3e-16 off and
//   each sum rounds within 4.5e-16 (|A| < 8); cos and sin are off by e2 and 1-Lipschitz, so
//   they lie within e1 + e2 + 1.1e-15 of -dy / r and dx / r, and with the rounding of the
//   product w cos A lies within w (e1 + e2) + 2.4e-13 of -w dy / r;
// - quick path: dy * (w / r) lies within four roundings (relative 4.5e-16, 9e-15 in all)
//   of w dy / r, r being neither tiny nor huge (the range check on r^2 also leaves every
//   zero-length chord, NaN and infinity to the exact path);
// - both: below 2^21 the sum with x0 and Round's multiplication and half each round
//   within 1.2e-10.
// So the two values v * kRoundFactor + 0.5 that Round floors lie less than
// w (e1 + e2) + 1e-9 apart, which stays below kClearance while e1 + e2 is under 4.5e-10:
// millions of units in the last place, where a libm's atan2, cos and sin are off by a few.
// Whenever the quick value lies kClearance or more from every integer, both have the same
// floor; a coordinate closer than that (from a chord that is exactly horizontal, vertical
// or at 45 degrees through a half-pixel position, say) is left to NormalPoint itself.
void FarEdgePoint(POINT* result, bool reversed, int width, double x0, double y0, double x1,
                  double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double square = dx * dx + dy * dy;
    if (square > 1e-200 && square < 1e200) {
        const double step = (reversed ? -width : width) / std::sqrt(square);
        int x;
        int y;
        if (RoundClear(x0 - dy * step, &x) && RoundClear(y0 + dx * step, &y)) {
            result->x = x;
            result->y = y;
            return;
        }
    }
    NormalPoint(result, reversed, width, x0, y0, x1, y1);
}

inline bool SamePoint(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

// Appends vertices to a buffer of fixed capacity. The count may reach capacity - 1 only
// through the closing vertex; any other vertex that brings it there marks the buffer full,
// and the caller stops.
class CVertexWriter {
public:
    CVertexWriter(POINT* vertices, int capacity) : data(vertices), limit(capacity - 1) { }

    int Count() const
    {
        return count;
    }

    bool Full() const
    {
        return count >= limit;
    }

    void Put(const POINT& p)
    {
        data[count++] = p;
    }

    // Only while not Full.
    void PutChecked(const POINT& p)
    {
        data[count++] = p;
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

}  // namespace

double NormalPoint(POINT* result, bool reversed, int a, double x0, double y0, double x1, double y1)
{
    double angle = Direction(x0, y0, x1, y1) + kHalfPi;
    if (reversed)
        angle = angle + kPi;
    result->x = Round(x0 + a * std::cos(angle));
    result->y = Round(y0 + a * std::sin(angle));
    return angle;
}

void CapPoint(int a, POINT* result, bool reversed, int b, double x0, double y0, double x1,
              double y1)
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
int OutlinePolygon(CArray<POINT>& vertices, const double* xs, const double* ys, int S,
                   bool reversed, int factor, int bandWidth, int capLength)
{
    // (2 S factor) / 3 + 128; formed in 64 bits so that no sample count can overflow it.
    const long long wide = 2LL * S * factor / 3 + 128;
    const int capacity = wide > INT_MAX ? INT_MAX : static_cast<int>(wide);
    CVertexWriter out(vertices.SetSize(capacity), capacity);
    POINT p;

    CapPoint(-bandWidth, &p, reversed, capLength, xs[0], ys[0], xs[1], ys[1]);
    out.Put(p);
    CapPoint(0, &p, reversed, capLength, xs[0], ys[0], xs[1], ys[1]);
    out.Put(p);
    out.Put(POINT{Round(xs[0]), Round(ys[0])});

    for (int j = 1; j <= S; ++j) {
        out.PutNewChecked(POINT{Round(xs[j]), Round(ys[j])});
        if (out.Full())
            return kOutlineOverflow;
    }

    CapPoint(0, &p, reversed, capLength, xs[S], ys[S], xs[S - 1], ys[S - 1]);
    out.PutChecked(p);
    if (out.Full())
        return kOutlineOverflow;
    CapPoint(bandWidth, &p, reversed, capLength, xs[S], ys[S], xs[S - 1], ys[S - 1]);
    out.PutChecked(p);
    if (out.Full())
        return kOutlineOverflow;

    for (int j = S; j >= 1; --j) {
        FarEdgePoint(&p, reversed, bandWidth, xs[j], ys[j], xs[j - 1], ys[j - 1]);
        out.PutNewChecked(p);
        if (out.Full())
            return kOutlineOverflow;
    }

    NormalPoint(&p, reversed, -bandWidth, xs[0], ys[0], xs[1], ys[1]);
    out.PutNew(p);
    return out.Count();
}
