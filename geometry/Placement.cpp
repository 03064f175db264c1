// The placement rule for handles on a desktop of one or more monitors.
#include "geometry/Placement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "geometry/Numeric.h"
#include "geometry/Outline.h"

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

Fit FitFor(const Box& area, POINT origin, const Box& handles, int inset)
{
    Fit f;
    f.bounds.left = area.left - origin.x + inset;
    f.bounds.top = area.top - origin.y + inset;
    f.bounds.right = area.right - origin.x - inset;
    f.bounds.bottom = area.bottom - origin.y - inset;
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
    const Wide inset = desktop.inset;
    const Box square = {x - inset, y - inset, x + inset, y + inset};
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
Box RulerBox(POINT origin, const int* xs, const int* ys, int count, int inset)
{
    const Box h = HandleBox(xs, ys, count);
    return {h.left + origin.x - inset, h.top + origin.y - inset, h.right + origin.x + inset,
            h.bottom + origin.y + inset};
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

// A closed range of shifts or coordinates.
struct Span {
    Wide lo, hi;
};

// The places where a handle lies in place, as closed rectangles whose union they are. The
// plane is cut along every area edge into cells that lie wholly on or off the areas; a handle's
// square lies on the areas exactly when it lies in a block of cells that all do, so each
// block of whole columns i..j and the longest runs of rows that are covered across it gives,
// shrunk by the inset, one rectangle.
std::vector<Box> InPlaceRects(const Desktop& desktop)
{
    std::vector<Box> areas;
    std::vector<Wide> gx, gy;
    for (int m = 0; m < Monitors(desktop); ++m) {
        const Box a = Widen(desktop.monitors[m].area);
        if (IsEmpty(a))
            continue;
        areas.push_back(a);
        gx.push_back(a.left);
        gx.push_back(a.right);
        gy.push_back(a.top);
        gy.push_back(a.bottom);
    }
    std::sort(gx.begin(), gx.end());
    gx.erase(std::unique(gx.begin(), gx.end()), gx.end());
    std::sort(gy.begin(), gy.end());
    gy.erase(std::unique(gy.begin(), gy.end()), gy.end());
    const int columns = static_cast<int>(gx.size()) - 1;
    const int rows = static_cast<int>(gy.size()) - 1;
    std::vector<Box> rects;
    if (columns < 1 || rows < 1)
        return rects;

    std::vector<char> covered(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            for (const Box& a : areas)
                if (a.left <= gx[c] && gx[c + 1] <= a.right && a.top <= gy[r] &&
                    gy[r + 1] <= a.bottom)
                    covered[static_cast<size_t>(c) * rows + r] = 1;

    std::vector<char> across(static_cast<size_t>(rows));
    for (int i = 0; i < columns; ++i) {
        std::fill(across.begin(), across.end(), 1);
        for (int j = i + 1; j <= columns; ++j) {
            for (int r = 0; r < rows; ++r)
                across[r] = across[r] && covered[static_cast<size_t>(j - 1) * rows + r];
            const Wide left = gx[i] + desktop.inset;
            const Wide right = gx[j] - desktop.inset;
            if (left > right)
                continue;
            for (int r = 0; r < rows;) {
                if (!across[r]) {
                    ++r;
                    continue;
                }
                int end = r;
                while (end < rows && across[end])
                    ++end;
                const Box b = {left, gy[r] + desktop.inset, right, gy[end] - desktop.inset};
                if (b.top <= b.bottom)
                    rects.push_back(b);
                r = end;
            }
        }
    }

    // Rectangles inside others add nothing.
    std::vector<Box> kept;
    for (size_t a = 0; a < rects.size(); ++a) {
        bool inside = false;
        for (size_t b = 0; b < rects.size() && !inside; ++b) {
            if (a == b)
                continue;
            const Box& p = rects[a];
            const Box& q = rects[b];
            const bool within = q.left <= p.left && p.right <= q.right && q.top <= p.top &&
                p.bottom <= q.bottom;
            const bool same = within && p.left == q.left && p.right == q.right &&
                p.top == q.top && p.bottom == q.bottom;
            inside = within && (!same || b < a);
        }
        if (!inside)
            kept.push_back(rects[a]);
    }
    return kept;
}

// Intersects the sorted, disjoint spans of `have` with those of `with`, into `have`.
void Intersect(std::vector<Span>& have, const std::vector<Span>& with, std::vector<Span>& scratch)
{
    scratch.clear();
    size_t a = 0, b = 0;
    while (a < have.size() && b < with.size()) {
        const Wide lo = Max(have[a].lo, with[b].lo);
        const Wide hi = Min(have[a].hi, with[b].hi);
        if (lo <= hi)
            scratch.push_back({lo, hi});
        if (have[a].hi < with[b].hi)
            ++a;
        else
            ++b;
    }
    have.swap(scratch);
}

// Sorts spans and merges those that overlap or touch.
void Merge(std::vector<Span>& spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    size_t out = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (out > 0 && spans[i].lo <= spans[out - 1].hi + 1)
            spans[out - 1].hi = Max(spans[out - 1].hi, spans[i].hi);
        else
            spans[out++] = spans[i];
    }
    spans.resize(out);
}

// The value of the spans nearest to 0, the lower of two as near.
Wide NearestToZero(const std::vector<Span>& spans)
{
    Wide best = 0;
    bool any = false;
    for (const Span& s : spans) {
        const Wide v = ClampInto(0, s.lo, s.hi);
        const Wide a = v < 0 ? -v : v;
        const Wide b = best < 0 ? -best : best;
        if (!any || a < b || (a == b && v < best))
            best = v;
        any = true;
    }
    return best;
}

}  // namespace

int HomeMonitor(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count)
{
    const int monitors = Monitors(desktop);
    if (monitors < 1 || count < 1)
        return -1;
    const Box ruler = RulerBox(origin, xs, ys, count, desktop.inset);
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

int HomeDpi(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count)
{
    const int home = HomeMonitor(desktop, origin, xs, ys, count);
    return home < 0 ? kBaseDpi : desktop.monitors[home].dpi;
}

void FitHandles(ScreenRect area, POINT origin, int* xs, int* ys, int count, int inset)
{
    if (count < 1)
        return;
    Apply(FitFor(Widen(area), origin, HandleBox(xs, ys, count), inset), xs, ys, count);
}

bool HandleInPlace(const Desktop& desktop, POINT point)
{
    return InPlace(desktop, point.x, point.y);
}

// Valid shifts change only where a handle crosses an edge of an in-place rectangle, and the
// shortest shift in a closed block of valid shifts lies on its edge nearest 0 or on 0 itself:
// so its x is 0 or such a crossing, and for each of those x the valid y follow by intersecting,
// handle by handle, the spans that the rectangles at its column allow.
bool SmallestShift(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count,
                   long long* shiftX, long long* shiftY)
{
    if (count < 1 || Monitors(desktop) < 1)
        return false;
    const std::vector<Box> rects = InPlaceRects(desktop);
    if (rects.empty())
        return false;
    Box reach = rects[0];
    for (const Box& r : rects)
        reach = {Min(reach.left, r.left), Min(reach.top, r.top), Max(reach.right, r.right),
                 Max(reach.bottom, r.bottom)};

    // The handles on the screen, each place once.
    std::vector<std::pair<Wide, Wide>> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points[static_cast<size_t>(i)] = {Wide{xs[i]} + origin.x, Wide{ys[i]} + origin.y};
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const Box h = HandleBox(xs, ys, count);
    const Span rangeX = {reach.left - (h.left + origin.x), reach.right - (h.right + origin.x)};
    const Span rangeY = {reach.top - (h.top + origin.y), reach.bottom - (h.bottom + origin.y)};
    if (rangeX.lo > rangeX.hi || rangeY.lo > rangeY.hi)
        return false;

    std::vector<Wide> candidates = {rangeX.lo, rangeX.hi, ClampInto(0, rangeX.lo, rangeX.hi)};
    for (const Box& r : rects)
        for (const auto& p : points)
            for (const Wide v : {r.left - p.first, r.right - p.first})
                if (rangeX.lo <= v && v <= rangeX.hi)
                    candidates.push_back(v);
    std::sort(candidates.begin(), candidates.end(), [](Wide a, Wide b) {
        const Wide ma = a < 0 ? -a : a;
        const Wide mb = b < 0 ? -b : b;
        return ma < mb || (ma == mb && a < b);
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    bool found = false;
    double bestLength = 0.0;
    Wide bestX = 0, bestY = 0;
    std::vector<Span> spans, with, scratch;
    for (const Wide dx : candidates) {
        const double fx = static_cast<double>(dx);
        if (found && fx * fx > bestLength)
            break;
        spans.assign(1, rangeY);
        for (const auto& p : points) {
            const Wide x = p.first + dx;
            with.clear();
            for (const Box& r : rects)
                if (r.left <= x && x <= r.right)
                    with.push_back({r.top - p.second, r.bottom - p.second});
            Merge(with);
            Intersect(spans, with, scratch);
            if (spans.empty())
                break;
        }
        if (spans.empty())
            continue;
        const Wide dy = NearestToZero(spans);
        const double fy = static_cast<double>(dy);
        const double length = fx * fx + fy * fy;
        if (!found || length < bestLength ||
            (length == bestLength && (dy < bestY || (dy == bestY && dx < bestX)))) {
            found = true;
            bestLength = length;
            bestX = dx;
            bestY = dy;
        }
    }
    if (found) {
        *shiftX = bestX;
        *shiftY = bestY;
    }
    return found;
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

    long long dx = 0, dy = 0;
    if (SmallestShift(desktop, origin, xs, ys, count, &dx, &dy)) {
        for (int i = 0; i < count; ++i) {
            xs[i] = Saturate(xs[i] + dx);
            ys[i] = Saturate(ys[i] + dy);
        }
        return;
    }

    // The box of the areas of the monitors that show part of the ruler, so that a ruler
    // across two monitors can stay across them when its stray handles come back.
    const Box ruler = RulerBox(origin, xs, ys, count, desktop.inset);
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
        const Fit f = FitFor(spanned, origin, handles, desktop.inset);
        bool fits = true;
        for (int i = 0; i < count && fits; ++i)
            fits = InPlace(desktop, FittedX(f, xs[i]) + origin.x, FittedY(f, ys[i]) + origin.y);
        if (fits) {
            Apply(f, xs, ys, count);
            return;
        }
    }
    const int home = HomeMonitor(desktop, origin, xs, ys, count);
    Apply(FitFor(Widen(desktop.monitors[home].area), origin, handles, desktop.inset), xs, ys,
          count);
}

POINT NearestShownPoint(const Desktop& desktop, POINT point, int keep)
{
    POINT best = point;
    double bestDistance = -1.0;
    for (int m = 0; m < Monitors(desktop); ++m) {
        const Box b = Widen(desktop.monitors[m].bounds);
        if (IsEmpty(b) || (keep == 1 && (point.y < b.top || point.y >= b.bottom)) ||
            (keep == 2 && (point.x < b.left || point.x >= b.right)))
            continue;
        const Wide x = ClampInto(point.x, b.left, b.right - 1);
        const Wide y = ClampInto(point.y, b.top, b.bottom - 1);
        const double dx = static_cast<double>(x - point.x);
        const double dy = static_cast<double>(y - point.y);
        const double distance = dx * dx + dy * dy;
        if (bestDistance < 0.0 || distance < bestDistance) {
            best = POINT{Saturate(x), Saturate(y)};
            bestDistance = distance;
        }
    }
    return best;
}

bool AddedHandlePlace(const Desktop& desktop, POINT origin, POINT end, POINT neighbour,
                      POINT* added, int step, int gap)
{
    auto inPlace = [&](POINT p) {
        return InPlace(desktop, Wide{p.x} + origin.x, Wide{p.y} + origin.y);
    };
    POINT first;
    CapPoint(0, &first, false, step, end.x, end.y, neighbour.x, neighbour.y);
    if (inPlace(first)) {
        *added = first;
        return true;
    }

    // The direction of step 1, turned about the end.
    const double ax = first.x - static_cast<double>(end.x);
    const double ay = first.y - static_cast<double>(end.y);
    const double base = std::atan2(ay, ax);
    for (int turn = 15; turn <= 135; turn += 15) {
        for (const int sign : {1, -1}) {
            const double angle = base + sign * turn * kPi / 180.0;
            const POINT p = {Round(end.x + step * std::cos(angle)),
                             Round(end.y + step * std::sin(angle))};
            if (inPlace(p)) {
                *added = p;
                return true;
            }
        }
    }

    int x = first.x;
    int y = first.y;
    PlaceHandles(desktop, origin, &x, &y, 1);
    const Wide gx = Wide{x} - end.x;
    const Wide gy = Wide{y} - end.y;
    if (inPlace(POINT{x, y}) && gx * gx + gy * gy > Wide{gap} * gap) {
        *added = POINT{x, y};
        return true;
    }
    return false;
}

namespace {

// Whether the rectangle [left, left + width) x [top, top + height) overlaps the band beside
// the edge point: a strip from just behind the edge (where the pointer's own pixel may lie) to
// the band's far side, reaching along the edge to either side of the point. Separating axes:
// x, y, the normal and the tangent.
bool OverBand(double left, double top, int width, int height, double ex, double ey, double nx,
              double ny, const RulerSizes& sizes)
{
    const double band = sizes.bandWidth;
    const double behind = sizes.tipBehind;
    const double reach = sizes.tipReach;
    const double tx = -ny;
    const double ty = nx;
    const double halfNormal = (band + behind) / 2.0;
    const double cx = ex + nx * (band - behind) / 2.0;
    const double cy = ey + ny * (band - behind) / 2.0;
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    const double rx = left + hw;
    const double ry = top + hh;
    auto apart = [](double a, double ra, double b, double rb) {
        return std::fabs(a - b) >= ra + rb;
    };
    if (apart(rx, hw, cx, halfNormal * std::fabs(nx) + reach * std::fabs(tx)))
        return false;
    if (apart(ry, hh, cy, halfNormal * std::fabs(ny) + reach * std::fabs(ty)))
        return false;
    if (apart(rx * nx + ry * ny, hw * std::fabs(nx) + hh * std::fabs(ny), cx * nx + cy * ny,
              halfNormal))
        return false;
    if (apart(rx * tx + ry * ty, hw * std::fabs(tx) + hh * std::fabs(ty), cx * tx + cy * ty,
              reach))
        return false;
    return true;
}

// The top-left corner that keeps the rectangle whole on the monitor; left and top win.
POINT OnMonitor(ScreenRect monitor, int width, int height, Wide left, Wide top)
{
    left = Max(Min(left, Wide{monitor.right} - width), monitor.left);
    top = Max(Min(top, Wide{monitor.bottom} - height), monitor.top);
    return POINT{Saturate(left), Saturate(top)};
}

}  // namespace

POINT ReadoutTipPlace(ScreenRect monitor, int width, int height, POINT pointer, double edgeX,
                      double edgeY, double bandX, double bandY, const RulerSizes& sizes)
{
    // Below and right of the pointer's hot spot, clear of the arrow and of the handle target.
    const int offsetX = sizes.tipOffsetX;
    const int offsetY = sizes.tipOffsetY;
    // Past the edge, away from the band: clear of the graduations' end and of the pointer.
    const double gap = sizes.tipGap;

    const Wide px = pointer.x;
    const Wide py = pointer.y;
    // The centre of a tooltip on the far side of the edge, as far out as its half-extent
    // along the normal needs.
    const double out = gap + width / 2.0 * std::fabs(bandX) + height / 2.0 * std::fabs(bandY);
    const Wide awayX = Round(edgeX - bandX * out - width / 2.0);
    const Wide awayY = Round(edgeY - bandY * out - height / 2.0);
    const Wide tries[][2] = {
        {px + offsetX, py + offsetY},
        {awayX, awayY},
        {px + offsetX, py - offsetY - height},
        {px - offsetX - width, py + offsetY},
        {px - offsetX - width, py - offsetY - height},
    };
    auto clear = [&](Wide left, Wide top, POINT* place) {
        const POINT p = OnMonitor(monitor, width, height, left, top);
        const bool coversPointer = p.x <= px && px < Wide{p.x} + width && p.y <= py &&
            py < Wide{p.y} + height;
        *place = p;
        return !coversPointer && !OverBand(p.x, p.y, width, height, edgeX, edgeY, bandX, bandY, sizes);
    };
    POINT place;
    for (const auto& t : tries)
        if (clear(t[0], t[1], &place))
            return place;
    // Kept on the monitor in a corner, each of those can come back over the band: the place on
    // the far side of the edge slides along it, either way, until it is clear.
    constexpr int kSlide = 8;
    const int steps = (width + height) / kSlide + 20;
    for (int k = 1; k <= steps; ++k)
        for (const int sign : {-1, 1}) {
            const double along = static_cast<double>(sign * k * kSlide);
            if (clear(awayX + Round(-bandY * along), awayY + Round(bandX * along), &place))
                return place;
        }
    clear(tries[0][0], tries[0][1], &place);
    return place;
}
