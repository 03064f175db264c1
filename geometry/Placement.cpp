// The placement rule for handles on a desktop of one or more monitors.
#include "geometry/Placement.h"

#include <climits>

namespace {

// Screen positions of far-off handles from a hand-edited settings file need more than 32 bits
// once the origin is added, so everything here is worked out in 64 bits.
using Wide = long long;

struct Box {
    Wide left, top, right, bottom;
};

Box Widen(ScreenRect r)
{
    return {r.left, r.top, r.right, r.bottom};
}

bool IsEmpty(const Box& b)
{
    return b.right <= b.left || b.bottom <= b.top;
}

Wide Min(Wide a, Wide b)
{
    return a < b ? a : b;
}

Wide Max(Wide a, Wide b)
{
    return a > b ? a : b;
}

int Saturate(Wide v)
{
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// Shift that brings [lo, hi] inside [first, last]; the first edge wins when it does not fit.
Wide FitShift(Wide lo, Wide hi, Wide first, Wide last)
{
    Wide shift = 0;
    if (hi > last)
        shift = last - hi;
    if (lo + shift < first)
        shift = first - lo;
    return shift;
}

Wide ClampInto(Wide v, Wide first, Wide last)
{
    if (v < first)
        v = first;
    if (v > last)
        v = last;
    return v;
}

// The handles' box in model coordinates.
Box HandleBox(const int* xs, const int* ys, int count)
{
    Box b = {xs[0], ys[0], xs[0], ys[0]};
    for (int i = 1; i < count; ++i) {
        b.left = Min(b.left, xs[i]);
        b.right = Max(b.right, xs[i]);
        b.top = Min(b.top, ys[i]);
        b.bottom = Max(b.bottom, ys[i]);
    }
    return b;
}

// The shift and the clamping bounds that fit the handles into one area, all in model
// coordinates; a handle goes to Fitted(x + dx, ...) clamped into the bounds.
struct Fit {
    Box bounds;
    Wide dx, dy;
};

Fit FitFor(const Box& area, POINT origin, const Box& handles)
{
    Fit f;
    f.bounds.left = area.left - origin.x + kPlacementInset;
    f.bounds.top = area.top - origin.y + kPlacementInset;
    f.bounds.right = area.right - origin.x - kPlacementInset;
    f.bounds.bottom = area.bottom - origin.y - kPlacementInset;
    f.dx = FitShift(handles.left, handles.right, f.bounds.left, f.bounds.right);
    f.dy = FitShift(handles.top, handles.bottom, f.bounds.top, f.bounds.bottom);
    return f;
}

Wide FittedX(const Fit& f, int x)
{
    return ClampInto(x + f.dx, f.bounds.left, f.bounds.right);
}

Wide FittedY(const Fit& f, int y)
{
    return ClampInto(y + f.dy, f.bounds.top, f.bounds.bottom);
}

void Apply(const Fit& f, int* xs, int* ys, int count)
{
    for (int i = 0; i < count; ++i) {
        xs[i] = Saturate(FittedX(f, xs[i]));
        ys[i] = Saturate(FittedY(f, ys[i]));
    }
}

void SortSmall(Wide* v, int n)
{
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j - 1] > v[j]; --j) {
            const Wide t = v[j];
            v[j] = v[j - 1];
            v[j - 1] = t;
        }
}

// Whether a handle at screen (x, y) lies in place: the square of the inset around it lies on
// the areas of the monitors taken together. The square is cut along every area edge that
// crosses it; each cell then lies wholly inside or wholly outside every area.
bool InPlace(const Desktop& desktop, Wide x, Wide y)
{
    const Box square = {x - kPlacementInset, y - kPlacementInset, x + kPlacementInset,
                        y + kPlacementInset};
    Box touching[kMaxMonitors];
    int touchingCount = 0;
    Wide cutsX[2 * kMaxMonitors + 2];
    Wide cutsY[2 * kMaxMonitors + 2];
    int nx = 0, ny = 0;
    cutsX[nx++] = square.left;
    cutsX[nx++] = square.right;
    cutsY[ny++] = square.top;
    cutsY[ny++] = square.bottom;
    for (int m = 0; m < desktop.count && m < kMaxMonitors; ++m) {
        const Box a = Widen(desktop.monitors[m].area);
        if (IsEmpty(a) || a.right <= square.left || a.left >= square.right ||
            a.bottom <= square.top || a.top >= square.bottom)
            continue;
        touching[touchingCount++] = a;
        if (a.left > square.left && a.left < square.right)
            cutsX[nx++] = a.left;
        if (a.right > square.left && a.right < square.right)
            cutsX[nx++] = a.right;
        if (a.top > square.top && a.top < square.bottom)
            cutsY[ny++] = a.top;
        if (a.bottom > square.top && a.bottom < square.bottom)
            cutsY[ny++] = a.bottom;
    }
    if (touchingCount == 0)
        return false;
    SortSmall(cutsX, nx);
    SortSmall(cutsY, ny);
    for (int i = 0; i + 1 < nx; ++i) {
        if (cutsX[i] == cutsX[i + 1])
            continue;
        for (int j = 0; j + 1 < ny; ++j) {
            if (cutsY[j] == cutsY[j + 1])
                continue;
            bool covered = false;
            for (int k = 0; k < touchingCount && !covered; ++k)
                covered = touching[k].left <= cutsX[i] && cutsX[i + 1] <= touching[k].right &&
                    touching[k].top <= cutsY[j] && cutsY[j + 1] <= touching[k].bottom;
            if (!covered)
                return false;
        }
    }
    return true;
}

// The handles' box in screen coordinates, grown by the inset: roughly what the ruler covers.
Box RulerBox(POINT origin, const int* xs, const int* ys, int count)
{
    const Box h = HandleBox(xs, ys, count);
    return {h.left + origin.x - kPlacementInset, h.top + origin.y - kPlacementInset,
            h.right + origin.x + kPlacementInset, h.bottom + origin.y + kPlacementInset};
}

// Area of the overlap of two boxes, 0 when they do not overlap. In double: a box from a
// hand-edited file can be far wider than a 64-bit product allows.
double Overlap(const Box& a, const Box& b)
{
    const Wide w = Min(a.right, b.right) - Max(a.left, b.left);
    const Wide h = Min(a.bottom, b.bottom) - Max(a.top, b.top);
    return w > 0 && h > 0 ? static_cast<double>(w) * static_cast<double>(h) : 0.0;
}

// Squared distance between two boxes that do not overlap.
double Distance2(const Box& a, const Box& b)
{
    const double dx = static_cast<double>(Max(0, Max(a.left - b.right, b.left - a.right)));
    const double dy = static_cast<double>(Max(0, Max(a.top - b.bottom, b.top - a.bottom)));
    return dx * dx + dy * dy;
}

int Monitors(const Desktop& desktop)
{
    return desktop.count < kMaxMonitors ? desktop.count : kMaxMonitors;
}

}  // namespace

int HomeMonitor(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count)
{
    const int monitors = Monitors(desktop);
    if (monitors < 1 || count < 1)
        return -1;
    const Box ruler = RulerBox(origin, xs, ys, count);
    int best = -1;
    double bestOverlap = 0.0;
    for (int m = 0; m < monitors; ++m) {
        const double overlap = Overlap(ruler, Widen(desktop.monitors[m].bounds));
        if (overlap > bestOverlap) {
            best = m;
            bestOverlap = overlap;
        }
    }
    if (best >= 0)
        return best;
    double bestDistance = 0.0;
    for (int m = 0; m < monitors; ++m) {
        const double distance = Distance2(ruler, Widen(desktop.monitors[m].bounds));
        if (best < 0 || distance < bestDistance) {
            best = m;
            bestDistance = distance;
        }
    }
    return best;
}

void FitHandles(ScreenRect area, POINT origin, int* xs, int* ys, int count)
{
    if (count < 1)
        return;
    Apply(FitFor(Widen(area), origin, HandleBox(xs, ys, count)), xs, ys, count);
}

void PlaceHandles(const Desktop& desktop, POINT origin, int* xs, int* ys, int count)
{
    const int monitors = Monitors(desktop);
    if (monitors < 1 || count < 1)
        return;

    bool inPlace = true;
    for (int i = 0; i < count && inPlace; ++i)
        inPlace = InPlace(desktop, Wide{xs[i]} + origin.x, Wide{ys[i]} + origin.y);
    if (inPlace)
        return;

    // The box of the areas of the monitors that show part of the ruler, so that a ruler
    // across two monitors can stay across them when its stray handles come back.
    const Box ruler = RulerBox(origin, xs, ys, count);
    Box spanned = {0, 0, 0, 0};
    bool any = false;
    for (int m = 0; m < monitors; ++m) {
        if (Overlap(ruler, Widen(desktop.monitors[m].bounds)) <= 0.0)
            continue;
        const Box a = Widen(desktop.monitors[m].area);
        spanned = any ? Box{Min(spanned.left, a.left), Min(spanned.top, a.top),
                            Max(spanned.right, a.right), Max(spanned.bottom, a.bottom)}
                      : a;
        any = true;
    }
    const Box handles = HandleBox(xs, ys, count);
    if (any) {
        const Fit f = FitFor(spanned, origin, handles);
        bool fits = true;
        for (int i = 0; i < count && fits; ++i)
            fits = InPlace(desktop, FittedX(f, xs[i]) + origin.x, FittedY(f, ys[i]) + origin.y);
        if (fits) {
            Apply(f, xs, ys, count);
            return;
        }
    }
    const int home = HomeMonitor(desktop, origin, xs, ys, count);
    Apply(FitFor(Widen(desktop.monitors[home].area), origin, handles), xs, ys, count);
}
