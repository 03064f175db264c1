// Cumulative length of the curve samples, the nearest-sample search and the calibration factor.
#include "geometry/ArcLength.h"

#include <cfloat>
#include <cmath>

CArcLength::~CArcLength() = default;

void CArcLength::Measure(const double* xs, const double* ys, int S)
{
    double* length = lengths.SetSize(S + 1);
    boxCount = S / kSamplesPerBox + 1;
    double* box = boxes.SetSize(4 * boxCount);
    samples = S;

    // The same sum as the graduation walk: s = s + sqrt(dx * dx + dy * dy), from 0.0.
    double s = 0.0;
    length[0] = s;
    for (int i = 1; i <= S; ++i) {
        const double dx = xs[i] - xs[i - 1];
        const double dy = ys[i] - ys[i - 1];
        s = s + std::sqrt(dx * dx + dy * dy);
        length[i] = s;
    }

    for (int b = 0; b < boxCount; ++b) {
        const int first = b * kSamplesPerBox;
        const int last = first + kSamplesPerBox - 1 < S ? first + kSamplesPerBox - 1 : S;
        double minX = xs[first], minY = ys[first], maxX = xs[first], maxY = ys[first];
        for (int i = first + 1; i <= last; ++i) {
            minX = xs[i] < minX ? xs[i] : minX;
            maxX = xs[i] > maxX ? xs[i] : maxX;
            minY = ys[i] < minY ? ys[i] : minY;
            maxY = ys[i] > maxY ? ys[i] : maxY;
        }
        box[4 * b] = minX;
        box[4 * b + 1] = minY;
        box[4 * b + 2] = maxX;
        box[4 * b + 3] = maxY;
    }
}

namespace {

// Squared distance from (x, y) to a box, 0 inside it. Rounding is monotonic, so for any sample
// in the box this is never above the sample's own squared distance as Nearest forms it.
inline double BoxDistance(const double* box, double x, double y)
{
    const double dx = x < box[0] ? box[0] - x : x > box[2] ? x - box[2] : 0.0;
    const double dy = y < box[1] ? box[1] - y : y > box[3] ? y - box[3] : 0.0;
    return dx * dx + dy * dy;
}

}  // namespace

int CArcLength::Nearest(const double* xs, const double* ys, double x, double y) const
{
    if (samples < 0)
        return -1;
    const double* box = boxes.data;

    // The closest box first gives a good bound, so that few others need a look.
    int start = 0;
    double startDistance = DBL_MAX;
    for (int b = 0; b < boxCount; ++b) {
        const double d = BoxDistance(box + 4 * b, x, y);
        if (d < startDistance) {
            startDistance = d;
            start = b;
        }
    }

    int best = -1;
    double bestDistance = DBL_MAX;
    auto scan = [&](int b) {
        const int first = b * kSamplesPerBox;
        const int last =
            first + kSamplesPerBox - 1 < samples ? first + kSamplesPerBox - 1 : samples;
        for (int i = first; i <= last; ++i) {
            const double dx = xs[i] - x;
            const double dy = ys[i] - y;
            const double d = dx * dx + dy * dy;
            if (d < bestDistance || (d == bestDistance && i < best)) {
                bestDistance = d;
                best = i;
            }
        }
    };
    scan(start);
    for (int b = 0; b < boxCount; ++b)
        if (b != start && BoxDistance(box + 4 * b, x, y) <= bestDistance)
            scan(b);
    return best;
}

int ReadoutDecimals(double factor)
{
    // A tenth of a unit is worth 10 / factor pixels.
    return factor > 50.0 && std::isfinite(factor) ? 0 : 1;
}

double CalibrationFactor(int unit, double length)
{
    if (unit <= 0 || !(length > 0.0))
        return 0.0;
    const double factor = unit / length * 100.0;
    return std::isfinite(factor) ? factor : 0.0;
}
