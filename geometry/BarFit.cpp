// The reference scale's fit: the straight bar's axis fitted to its cross-sections and its ends
// found where the bar's ink stops along that axis.
#include "geometry/BarFit.h"

#include "geometry/LineTrace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The bar fit's tuning, in one place.
// The widest bar looked for: the thickest scale bars maps print at 200 % scaling.
constexpr int kMaxBarWidth = 12;
// The bar must run the handles' way within this angle, so that a crossing line is not taken.
constexpr double kMaxBarTurnDegrees = 15.0;
// Rounds of the axis fit: each starts from the axis the last one found, and three settle it.
constexpr int kAxisRounds = 3;
// Cross-sections that may miss in a row before the walk along the axis stops (specks, noise).
constexpr int kAxisMisses = 2;
// Cross-sections this much beyond the bar's thickness before each end are left out of the axis
// fit, since they take in the end face.
constexpr double kEndFaceMargin = 2.0;
// Each end must lie within this distance of its handle along the bar: a hand lays it that close.
constexpr double kEndReach = 2 * kFitSearchRadius;
// The new integer handles lie within this distance of the ends found.
constexpr double kHandleReach = 1.5;
// A bar this close to a pixel row or column (about 0.3 degree) gets its handles on one, so that a
// locked scale stays locked.
constexpr double kAxisAligned = 0.005;

// The bar's axis as a point and a unit direction.
struct Axis {
    double x, y, dx, dy;
};

// Fits the axis to the bar's centres measured every pixel along the current axis, out to where
// the bar stops on either side, leaving out the last few pixels before each end, whose
// cross-sections take in the end faces. Returns false when too few centres were found. *from and
// *to are the walked extent along the axis, measured from its point.
bool FitAxis(const ImageView& image, const LineAnchor& bar, Axis& axis, double limit,
             double* from, double* to)
{
    std::vector<double> ss, os;
    double extent[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const double sense = side == 0 ? -1.0 : 1.0;
        int misses = 0;
        for (double s = side == 0 ? 0.0 : 1.0; std::fabs(s) <= limit; s += sense) {
            double offset = 0, width = 0;
            const double px = axis.x + axis.dx * s;
            const double py = axis.y + axis.dy * s;
            if (CentreAcross(image, bar, px, py, axis.dx, axis.dy, bar.width / 2 + 1.5, &offset,
                             &width)) {
                misses = 0;
                ss.push_back(s);
                os.push_back(offset);
                extent[side] = s;
            } else if (++misses > kAxisMisses) {
                break;
            }
        }
    }
    *from = extent[0];
    *to = extent[1];
    const double margin = bar.width + kEndFaceMargin;
    double n = 0, sumS = 0, sumO = 0, sumSS = 0, sumSO = 0;
    for (std::size_t i = 0; i < ss.size(); ++i) {
        if (ss[i] < extent[0] + margin || ss[i] > extent[1] - margin)
            continue;
        n += 1;
        sumS += ss[i];
        sumO += os[i];
        sumSS += ss[i] * ss[i];
        sumSO += ss[i] * os[i];
    }
    if (n < 3)
        return false;
    const double det = n * sumSS - sumS * sumS;
    if (!(det > 0))
        return false;
    const double slope = (n * sumSO - sumS * sumO) / det;
    const double offset = (sumO - slope * sumS) / n;
    // offset(s) = offset + slope s along the normal (-dy, dx).
    const double nx = -axis.dy;
    const double ny = axis.dx;
    const double x0 = axis.x + nx * offset;
    const double y0 = axis.y + ny * offset;
    const double vx = axis.dx + nx * slope;
    const double vy = axis.dy + ny * slope;
    const double v = std::hypot(vx, vy);
    axis = Axis{x0, y0, vx / v, vy / v};
    return true;
}

// Where the bar stops beyond s = start along the axis in the given sense: the first place where
// the line's share along the axis (the mean over the middle half of its width) falls below half
// of what it is inside, to a quarter of a pixel and then by linear interpolation.
double EndAlong(const ImageView& image, const LineAnchor& bar, const Axis& axis, double start,
                double sense)
{
    auto share = [&](double s) {
        const double px = axis.x + axis.dx * s;
        const double py = axis.y + axis.dy * s;
        const double q = bar.width / 4;
        double sum = 0;
        int taps = 0;
        for (double t = -q; t <= q + 1e-9; t += 0.5) {
            sum += LineShare(image, bar, px - axis.dy * t, py + axis.dx * t);
            ++taps;
        }
        return sum / taps;
    };
    // Half of what the bar shows inside, a few pixels back from the end: across the middle
    // half of a thin anti-aliased bar the share stays below one.
    double inside = 0;
    for (int k = 0; k < 5; ++k)
        inside += share(start - sense * k) / 5;
    const double half = std::max(0.25, inside / 2);
    double s = start;
    double previous = share(s);
    for (int i = 0; i < 400; ++i) {
        const double next = s + 0.25 * sense;
        const double value = share(next);
        if (value < half) {
            const double f = previous > value ? (previous - half) / (previous - value) : 0.0;
            return s + 0.25 * sense * f;
        }
        previous = value;
        s = next;
    }
    return s;
}

}  // namespace

BarFitResult FitBarToLine(const ImageView& image, POINT imageOffset, POINT first, POINT last)
{
    BarFitResult result;
    if (!ValidImage(image))
        return result;
    const POINT ends[2] = {first, last};
    double hx[2], hy[2];
    for (int k = 0; k < 2; ++k) {
        const long long x = static_cast<long long>(ends[k].x) - imageOffset.x;
        const long long y = static_cast<long long>(ends[k].y) - imageOffset.y;
        if (!InsidePicture(image, x, y)) {
            result.status = kFitOffPicture;
            result.handle = k;
            return result;
        }
        hx[k] = static_cast<double>(x);
        hy[k] = static_cast<double>(y);
    }
    const double length = std::hypot(hx[1] - hx[0], hy[1] - hy[0]);
    if (length < 2 * kFitMinSpacing) {
        result.status = kFitTooShort;
        return result;
    }
    const double ux = (hx[1] - hx[0]) / length;
    const double uy = (hy[1] - hy[0]) / length;

    // The bar's colour and a first axis from its middle, which lies as close to the bar as the
    // handles do; it must run the way the handles do.
    LineAnchor bar;
    const double mx = (hx[0] + hx[1]) / 2;
    const double my = (hy[0] + hy[1]) / 2;
    if (!FindLine(image, mx, my, kFitSearchRadius, kMaxBarWidth, bar) ||
        std::fabs(bar.dx * ux + bar.dy * uy) < std::cos(kMaxBarTurnDegrees * kPi / 180.0)) {
        result.status = kFitNoLine;
        return result;
    }
    const double sense = bar.dx * ux + bar.dy * uy < 0 ? -1.0 : 1.0;
    Axis axis{bar.x, bar.y, bar.dx * sense, bar.dy * sense};

    const double limit = length / 2 + 3 * kFitSearchRadius + kMaxBarWidth;
    double from = 0, to = 0;
    for (int round = 0; round < kAxisRounds; ++round)
        if (!FitAxis(image, bar, axis, limit, &from, &to)) {
            result.status = kFitNoLine;
            return result;
        }

    // The ends on the axis, each of which must lie near its handle.
    const double along[2] = {EndAlong(image, bar, axis, from + bar.width + 1, -1.0),
                             EndAlong(image, bar, axis, to - bar.width - 1, 1.0)};
    for (int k = 0; k < 2; ++k) {
        result.endX[k] = axis.x + axis.dx * along[k];
        result.endY[k] = axis.y + axis.dy * along[k];
        const double foot = (hx[k] - axis.x) * axis.dx + (hy[k] - axis.y) * axis.dy;
        if (std::fabs(foot - along[k]) > kEndReach) {
            result.status = kFitLost;
            result.handle = k;
            return result;
        }
    }
    result.length = along[1] - along[0];

    // Integer handles within a pixel and a half of the ends whose distance comes closest to the
    // length, then nearest to the axis; a bar along a pixel row or column gets both on one row
    // or column, so that a locked scale stays locked.
    const bool row = std::fabs(axis.dy) < kAxisAligned;
    const bool column = std::fabs(axis.dx) < kAxisAligned;
    double bestCost = 1e300;
    for (int ay = -2; ay <= 2; ++ay)
        for (int ax = -2; ax <= 2; ++ax)
            for (int by = -2; by <= 2; ++by)
                for (int bx = -2; bx <= 2; ++bx) {
                    const int x0 = static_cast<int>(std::lround(result.endX[0])) + ax;
                    const int y0 = static_cast<int>(std::lround(result.endY[0])) + ay;
                    const int x1 = static_cast<int>(std::lround(result.endX[1])) + bx;
                    const int y1 = static_cast<int>(std::lround(result.endY[1])) + by;
                    const double e0 = std::hypot(x0 - result.endX[0], y0 - result.endY[0]);
                    const double e1 = std::hypot(x1 - result.endX[1], y1 - result.endY[1]);
                    if (e0 > kHandleReach || e1 > kHandleReach || (row && y0 != y1) || (column && x0 != x1))
                        continue;
                    const double a0 = (y0 - axis.y) * axis.dx - (x0 - axis.x) * axis.dy;
                    const double a1 = (y1 - axis.y) * axis.dx - (x1 - axis.x) * axis.dy;
                    const double d = std::hypot(static_cast<double>(x1 - x0),
                                                static_cast<double>(y1 - y0));
                    const double cost =
                        std::fabs(d - result.length) + 0.01 * (std::fabs(a0) + std::fabs(a1));
                    if (cost < bestCost) {
                        bestCost = cost;
                        result.ends[0] = POINT{x0, y0};
                        result.ends[1] = POINT{x1, y1};
                    }
                }
    for (int k = 0; k < 2; ++k) {
        result.ends[k].x += imageOffset.x;
        result.ends[k].y += imageOffset.y;
        result.endX[k] += imageOffset.x;
        result.endY[k] += imageOffset.y;
    }
    result.status = kFitOk;
    return result;
}
