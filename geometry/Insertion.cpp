// The place of a handle inserted on the curve, and the measure of how far that moves the curve.
#include "geometry/Insertion.h"

#include "geometry/NaturalSpline.h"
#include "geometry/Numeric.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Samples on either side of the last match that the next sample is compared with: curves that
// differ by a few pixels stay well within it, with samples some 0.2 pixels apart.
constexpr int kMatchWindow = 64;
// A curve that moved less than this needs no better pixel, and one that moved more than the
// other no pixel within the search's reach can bring back.
constexpr double kGoodEnough = 0.5;
constexpr double kBeyondReach = 4.0;
// A sample farther than this from its local match is matched again against every 16th sample
// of the other curve first: where the curves part by more than a few pixels, the nearest point
// of the other may lie anywhere along it.
constexpr double kLostMatch = 2.0;
constexpr int kCoarseStep = 16;
// How far, on either axis, the search may take the handle from the rounded nearest point.
constexpr int kSearchReach = 2;

double SquaredDistance(double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    return dx * dx + dy * dy;
}

// Squared distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double span = dx * dx + dy * dy;
    double u = span > 0 ? ((px - ax) * dx + (py - ay) * dy) / span : 0.0;
    u = std::min(1.0, std::max(0.0, u));
    return SquaredDistance(px, py, ax + u * dx, ay + u * dy);
}

// Largest distance from a sample of a to the polyline of b, b matched forwards.
double OneSided(const double* ax, const double* ay, int an, const double* bx, const double* by,
                int bn)
{
    int match = 0;
    double worst = 0.0;
    for (int i = 0; i <= an; ++i) {
        const int lo = std::max(0, match - kMatchWindow);
        const int hi = std::min(bn, match + kMatchWindow);
        double best = -1.0;
        for (int j = lo; j <= hi; ++j) {
            const double d = SquaredDistance(ax[i], ay[i], bx[j], by[j]);
            if (best < 0 || d < best) {
                best = d;
                match = j;
            }
        }
        if (best > kLostMatch * kLostMatch) {
            int coarse = match;
            for (int j = 0; j <= bn; j += kCoarseStep) {
                const double d = SquaredDistance(ax[i], ay[i], bx[j], by[j]);
                if (d < best) {
                    best = d;
                    coarse = j;
                }
            }
            const int from = std::max(0, coarse - kCoarseStep);
            const int to = std::min(bn, coarse + kCoarseStep);
            for (int j = from; j <= to; ++j) {
                const double d = SquaredDistance(ax[i], ay[i], bx[j], by[j]);
                if (d < best) {
                    best = d;
                    match = j;
                }
            }
        }
        if (match > 0)
            best = std::min(best, SegmentDistance(ax[i], ay[i], bx[match - 1], by[match - 1],
                                                  bx[match], by[match]));
        if (match < bn)
            best = std::min(best, SegmentDistance(ax[i], ay[i], bx[match], by[match],
                                                  bx[match + 1], by[match + 1]));
        worst = std::max(worst, best);
    }
    return std::sqrt(worst);
}

// The handles' chord-length parameters from 0 to 1, formed as the solver forms them.
std::vector<double> Parameters(int count, const int* xs, const int* ys)
{
    std::vector<double> t(static_cast<size_t>(count), 0.0);
    for (int k = 1; k < count; ++k) {
        const double dx = static_cast<double>(xs[k]) - static_cast<double>(xs[k - 1]);
        const double dy = static_cast<double>(ys[k]) - static_cast<double>(ys[k - 1]);
        t[static_cast<size_t>(k)] = t[static_cast<size_t>(k - 1)] + std::sqrt(dx * dx + dy * dy);
    }
    for (int k = 1; k < count; ++k)
        t[static_cast<size_t>(k)] /= t[static_cast<size_t>(count - 1)];
    return t;
}

// The interval k (t_k < t <= t_(k+1)) of the chord-length parameters that holds sample j.
int IntervalOf(int count, const int* xs, const int* ys, int samples, int j)
{
    const std::vector<double> t = Parameters(count, xs, ys);
    const double tj = j * (1.0 / samples);
    int lo = 0;
    while (lo < count - 1 && tj > t[static_cast<size_t>(lo)])
        ++lo;
    const int interval = lo > 0 ? lo - 1 : 0;
    return std::min(interval, count - 2);
}

// The old row of handles with (x, y) inserted at index, its curve sampled, and how far that
// curve lies from the old one.
class Trial {
public:
    Trial(int count, const int* xs, const int* ys, const double* sampleXs, const double* sampleYs,
          int samples, int index)
        : oldXs(sampleXs), oldYs(sampleYs), oldSamples(samples), at(index),
          newXs(xs, xs + count), newYs(ys, ys + count)
    {
        newXs.insert(newXs.begin() + index, 0);
        newYs.insert(newYs.begin() + index, 0);
    }

    double Deviation(int x, int y)
    {
        newXs[static_cast<size_t>(at)] = x;
        newYs[static_cast<size_t>(at)] = y;
        const int n = static_cast<int>(newXs.size());
        const int S = SampleCount(n, newXs.data(), newYs.data());
        if (S == 0)
            return HUGE_VAL;
        curveX.resize(static_cast<size_t>(S) + 1);
        curveY.resize(static_cast<size_t>(S) + 1);
        spline.Compute(n, S, curveX.data(), curveY.data(), newXs.data(), newYs.data());
        return CurveDeviation(oldXs, oldYs, oldSamples, curveX.data(), curveY.data(), S);
    }

private:
    const double* oldXs;
    const double* oldYs;
    int oldSamples;
    int at;
    std::vector<int> newXs;
    std::vector<int> newYs;
    std::vector<double> curveX;
    std::vector<double> curveY;
    CNaturalSpline spline;
};

bool FarFrom(int x, int y, int hx, int hy, int gap)
{
    const long long dx = static_cast<long long>(x) - hx;
    const long long dy = static_cast<long long>(y) - hy;
    return dx * dx + dy * dy > static_cast<long long>(gap) * gap;
}

}  // namespace

int HalfwaySample(int count, const int* xs, const int* ys, const double* sampleXs,
                  const double* sampleYs, int samples, int handle)
{
    if (count < 2 || samples <= 0 || handle < 0 || handle >= count)
        return -1;
    const int other = handle == count - 1 ? handle - 1 : handle + 1;
    const std::vector<double> t = Parameters(count, xs, ys);
    const int from = Round(std::min(t[static_cast<size_t>(handle)], t[static_cast<size_t>(other)]) * samples);
    const int to = Round(std::max(t[static_cast<size_t>(handle)], t[static_cast<size_t>(other)]) * samples);
    // The length along the samples from the first of the two handles, and the sample at half of
    // the length to the second.
    std::vector<double> walked(static_cast<size_t>(to - from) + 1, 0.0);
    for (int j = from + 1; j <= to; ++j)
        walked[static_cast<size_t>(j - from)] = walked[static_cast<size_t>(j - from - 1)] +
            std::sqrt(SquaredDistance(sampleXs[j - 1], sampleYs[j - 1], sampleXs[j], sampleYs[j]));
    const double half = walked.back() / 2;
    int best = from;
    for (int j = from; j <= to; ++j)
        if (std::fabs(walked[static_cast<size_t>(j - from)] - half) <
            std::fabs(walked[static_cast<size_t>(best - from)] - half))
            best = j;
    return best;
}

double CurveDeviation(const double* ax, const double* ay, int aSamples, const double* bx,
                      const double* by, int bSamples)
{
    return std::max(OneSided(ax, ay, aSamples, bx, by, bSamples),
                    OneSided(bx, by, bSamples, ax, ay, aSamples));
}

bool FirstInsertion(int count, const int* xs, const int* ys, const double* sampleXs,
                    const double* sampleYs, int samples, int nearest, Insertion* result, int gap)
{
    if (count < 2 || count >= kHandleLimit || samples <= 0 || nearest < 0 || nearest > samples)
        return false;
    const int k = IntervalOf(count, xs, ys, samples, nearest);
    const int x = Round(sampleXs[nearest]);
    const int y = Round(sampleYs[nearest]);
    if (!FarFrom(x, y, xs[k], ys[k], gap) || !FarFrom(x, y, xs[k + 1], ys[k + 1], gap))
        return false;
    *result = Insertion{k + 1, x, y, -1.0};
    return true;
}

bool FindInsertion(int count, const int* xs, const int* ys, const double* sampleXs,
                   const double* sampleYs, int samples, int nearest, Insertion* result, int gap)
{
    Insertion first{};
    if (!FirstInsertion(count, xs, ys, sampleXs, sampleYs, samples, nearest, &first, gap))
        return false;
    const int index = first.index;
    const int k = index - 1;
    const int baseX = first.x;
    const int baseY = first.y;
    auto allowed = [&](int x, int y) {
        return FarFrom(x, y, xs[k], ys[k], gap) && FarFrom(x, y, xs[k + 1], ys[k + 1], gap);
    };

    Trial trial(count, xs, ys, sampleXs, sampleYs, samples, index);
    int x = baseX;
    int y = baseY;
    double deviation = trial.Deviation(x, y);
    // Down the slope of the change, one pixel at a time, while a neighbour pixel does better.
    while (deviation > kGoodEnough && deviation < kBeyondReach) {
        int bestX = x;
        int bestY = y;
        double best = deviation;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = x + dx;
                const int cy = y + dy;
                if ((dx == 0 && dy == 0) || std::abs(cx - baseX) > kSearchReach ||
                    std::abs(cy - baseY) > kSearchReach || !allowed(cx, cy))
                    continue;
                const double d = trial.Deviation(cx, cy);
                if (d < best) {
                    best = d;
                    bestX = cx;
                    bestY = cy;
                }
            }
        }
        if (bestX == x && bestY == y)
            break;
        x = bestX;
        y = bestY;
        deviation = best;
    }
    *result = Insertion{index, x, y, deviation};
    return true;
}
