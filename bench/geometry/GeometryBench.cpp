// Times curve sampling and the outline polygon, and compares the sampling with GSL's spline.
//
// For wavy ten-handle curves of about 1,000, 10,000 and 100,000 samples it prints the time
// per sample of SampleCount + Compute, of OutlinePolygon, and of a natural cubic spline from
// GSL (gsl_interp_cspline, one for x and one for y, over the same chord-length parameters
// and evaluated at the same t = i * step), the ratio of our sampling to GSL's, and the
// largest distance between the two sets of points.
//
// For the read-out, on the same curves and on a 255-handle zigzag of about 100,000 samples, it
// prints the per-layout cost of the cumulative lengths (CArcLength::Measure) and the cost of one
// nearest-sample search (one mouse move), next to a scan of every sample, and checks that both
// searches find the same sample.
//
// For the placement on the monitors it prints the time of one PlaceHandles (at the start and
// when the monitors change) for rulers of 3, 255 and 5,000 handles on one monitor and on an
// L-shaped desktop of two: in place, moved by a shift, and where no shift puts every handle in
// place, so that the smallest-shift search tries every candidate before the fit.
#include "geometry/ArcLength.h"
#include "geometry/NaturalSpline.h"
#include "geometry/Array.h"
#include "geometry/Outline.h"
#include "geometry/Placement.h"
#include "geometry/Point.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kHandles = 10;
constexpr double kAgreement = 1e-9;

struct Row {
    std::vector<int> xs;
    std::vector<int> ys;
};

// Ten handles on a wave whose polyline is about samples / 5 pixels long.
Row WavyRow(int samples)
{
    std::vector<double> ux(kHandles);
    std::vector<double> uy(kHandles);
    double length = 0;
    for (int k = 0; k < kHandles; ++k) {
        ux[static_cast<size_t>(k)] = k;
        uy[static_cast<size_t>(k)] = 0.6 * std::sin(k * 1.7) + 0.2 * std::cos(k * 0.6);
        if (k > 0)
            length += std::hypot(ux[static_cast<size_t>(k)] - ux[static_cast<size_t>(k - 1)],
                                 uy[static_cast<size_t>(k)] - uy[static_cast<size_t>(k - 1)]);
    }
    const double scale = samples / 5.0 / length;
    Row row;
    for (int k = 0; k < kHandles; ++k) {
        row.xs.push_back(static_cast<int>(std::lround(ux[static_cast<size_t>(k)] * scale)));
        row.ys.push_back(static_cast<int>(std::lround(uy[static_cast<size_t>(k)] * scale)));
    }
    return row;
}

// Our side: the buffers live across rounds, as they do in a ruler during a drag.
struct Ours {
    CNaturalSpline spline;
    CArray<double> xs;
    CArray<double> ys;
    CArray<POINT> outline;
    int S = 0;
    int vertices = 0;

    void Sample(const Row& row)
    {
        const int n = static_cast<int>(row.xs.size());
        S = SampleCount(n, row.xs.data(), row.ys.data());
        xs.SetSize(S + 1);
        ys.SetSize(S + 1);
        spline.Compute(n, S, xs.data, ys.data, row.xs.data(), row.ys.data());
    }

    void Outline()
    {
        vertices = OutlinePolygon(outline, xs.data, ys.data, S, false, 1);
    }
};

// GSL's side: chord-length parameters as the solver forms them, then two natural splines.
struct Gsl {
    std::vector<double> t;
    std::vector<double> vx;
    std::vector<double> vy;
    std::vector<double> xs;
    std::vector<double> ys;
    gsl_interp* splineX;
    gsl_interp* splineY;
    gsl_interp_accel* accelX;
    gsl_interp_accel* accelY;

    explicit Gsl(size_t n)
        : t(n), vx(n), vy(n), splineX(gsl_interp_alloc(gsl_interp_cspline, n)),
          splineY(gsl_interp_alloc(gsl_interp_cspline, n)), accelX(gsl_interp_accel_alloc()),
          accelY(gsl_interp_accel_alloc())
    {
    }
    ~Gsl()
    {
        gsl_interp_accel_free(accelY);
        gsl_interp_accel_free(accelX);
        gsl_interp_free(splineY);
        gsl_interp_free(splineX);
    }
    Gsl(const Gsl&) = delete;
    Gsl& operator=(const Gsl&) = delete;

    void Sample(const Row& row, int S)
    {
        const size_t n = row.xs.size();
        t[0] = 0;
        for (size_t k = 0; k < n; ++k) {
            vx[k] = row.xs[k];
            vy[k] = row.ys[k];
            if (k > 0) {
                const double dx = vx[k] - vx[k - 1];
                const double dy = vy[k] - vy[k - 1];
                t[k] = t[k - 1] + std::sqrt(dx * dx + dy * dy);
            }
        }
        for (size_t k = 1; k < n; ++k)
            t[k] = t[k] / t[n - 1];
        gsl_interp_init(splineX, t.data(), vx.data(), n);
        gsl_interp_init(splineY, t.data(), vy.data(), n);
        gsl_interp_accel_reset(accelX);
        gsl_interp_accel_reset(accelY);

        xs.resize(static_cast<size_t>(S) + 1);
        ys.resize(static_cast<size_t>(S) + 1);
        const double step = 1.0 / S;
        for (int i = 0; i <= S; ++i) {
            const double ti = i * step;
            xs[static_cast<size_t>(i)] = gsl_interp_eval(splineX, t.data(), vx.data(), ti, accelX);
            ys[static_cast<size_t>(i)] = gsl_interp_eval(splineY, t.data(), vy.data(), ti, accelY);
        }
    }
};

// Mean time of one call of f over a round of at least 30 ms, in nanoseconds.
template <class F> double RoundNanoseconds(F& f)
{
    using Clock = std::chrono::steady_clock;
    long calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point now;
    do {
        f();
        ++calls;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(30));
    return std::chrono::duration<double, std::nano>(now - start).count() /
        static_cast<double>(calls);
}

// Best round of each of two contenders. Their rounds alternate, so that a busy machine
// slows both alike.
template <class F, class G> std::pair<double, double> BestOfBoth(F f, G g)
{
    double bestF = 1e300;
    double bestG = 1e300;
    for (int round = 0; round < 11; ++round) {
        bestF = std::min(bestF, RoundNanoseconds(f));
        bestG = std::min(bestG, RoundNanoseconds(g));
    }
    return {bestF, bestG};
}

// A zigzag of 255 handles 8 pixels apart and `height` high whose curve has about `samples`
// samples.
Row Zigzag(int samples)
{
    Row row;
    const int height = samples / 5 / 254;
    for (int k = 0; k < 255; ++k) {
        row.xs.push_back(100 + 8 * k);
        row.ys.push_back(k % 2 ? 300 + height : 300);
    }
    return row;
}

int FullScan(const double* xs, const double* ys, int S, double x, double y)
{
    int best = 0;
    double bestDistance = 1e300;
    for (int i = 0; i <= S; ++i) {
        const double d = (xs[i] - x) * (xs[i] - x) + (ys[i] - y) * (ys[i] - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Cumulative lengths per layout and the nearest-sample search per mouse move; false when the
// search and the full scan ever disagree.
bool ReadoutFigures(const char* name, const Row& row)
{
    Ours ours;
    ours.Sample(row);
    CArcLength arc;
    arc.Measure(ours.xs.data, ours.ys.data, ours.S);

    // Pointers over the curve's box and a margin round it, as a hover or a drag brings them.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i <= ours.S; ++i) {
        minX = std::min(minX, ours.xs.data[i]);
        maxX = std::max(maxX, ours.xs.data[i]);
        minY = std::min(minY, ours.ys.data[i]);
        maxY = std::max(maxY, ours.ys.data[i]);
    }
    std::vector<std::pair<double, double>> pointers;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int q = 0; q < 256; ++q)
        pointers.emplace_back(std::floor(minX - 30 + (maxX - minX + 60) * next()),
                              std::floor(minY - 30 + (maxY - minY + 60) * next()));

    bool same = true;
    for (const auto& p : pointers)
        same = same &&
            arc.Nearest(ours.xs.data, ours.ys.data, p.first, p.second) ==
                FullScan(ours.xs.data, ours.ys.data, ours.S, p.first, p.second);

    size_t q = 0;
    volatile int sink = 0;
    auto measure = [&] { arc.Measure(ours.xs.data, ours.ys.data, ours.S); };
    auto search = [&] {
        const auto& p = pointers[q++ % pointers.size()];
        sink = arc.Nearest(ours.xs.data, ours.ys.data, p.first, p.second);
    };
    auto scan = [&] {
        const auto& p = pointers[q++ % pointers.size()];
        sink = FullScan(ours.xs.data, ours.ys.data, ours.S, p.first, p.second);
    };
    double measured = 1e300;
    for (int round = 0; round < 5; ++round)
        measured = std::min(measured, RoundNanoseconds(measure));
    const std::pair<double, double> times = BestOfBoth(search, scan);
    std::printf("%-18s %9d | %10.3f ms %8.2f ns/s | %10.2f us %10.2f us %8.1fx | %s\n", name,
                ours.S, measured * 1e-6, measured / ours.S, times.first * 1e-3, times.second * 1e-3,
                times.second / times.first, same ? "same sample" : "DIFFERS");
    (void)sink;
    return same;
}

// Microseconds of one PlaceHandles on copies of the handles, the best of a few rounds.
double PlacementMicroseconds(const Desktop& desktop, const std::vector<int>& xs,
                             const std::vector<int>& ys)
{
    std::vector<int> x, y;
    const int count = static_cast<int>(xs.size());
    const int calls = count > 1000 ? 5 : 200;
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < calls; ++k) {
            x = xs;
            y = ys;
            PlaceHandles(desktop, POINT{0, 0}, x.data(), y.data(), count);
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / calls);
    }
    return best;
}

void PlacementFigures()
{
    Desktop one;
    one.monitors[0] = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    one.count = 1;
    Desktop lShaped;
    lShaped.monitors[0] = {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}};
    lShaped.monitors[1] = {{1280, 0, 2304, 600}, {1280, 0, 2304, 600}};
    lShaped.count = 2;
    std::printf("\nPlacement: one PlaceHandles, microseconds\n");
    std::printf("%-22s %8s | %10s %10s %10s\n", "desktop", "handles", "in place", "shifted",
                "no shift");
    for (const Desktop* d : {&one, &lShaped}) {
        for (int count : {3, 255, 5000}) {
            // A zigzag 1,000 pixels wide; moved past the right edge; and stretched over the
            // corner that no monitor of the L shows, where no shift helps.
            std::vector<int> xs(static_cast<size_t>(count)), ys(xs.size());
            for (int i = 0; i < count; ++i) {
                xs[static_cast<size_t>(i)] = 100 + i * 1000 / count;
                ys[static_cast<size_t>(i)] = i % 2 ? 200 : 500;
            }
            std::vector<int> past = xs, corner = xs, cornerY = ys;
            for (int& x : past)
                x += 1300;
            corner.back() = 2200;
            cornerY.back() = d == &one ? 1070 : 1000;
            std::printf("%-22s %8d | %10.1f %10.1f %10.1f\n",
                        d == &one ? "one monitor" : "L-shaped, two", count,
                        PlacementMicroseconds(*d, xs, ys), PlacementMicroseconds(*d, past, ys),
                        PlacementMicroseconds(*d, corner, cornerY));
        }
    }
}

}  // namespace

int main()
{
    gsl_set_error_handler_off();
    std::printf("%9s %8s | %12s %12s %12s | %12s %10s | %s\n", "samples", "vertices", "sample ns/s",
                "outline ns/s", "total ns/s", "GSL ns/s", "ours/GSL", "largest difference");
    bool agree = true;
    double worstRatio = 0;
    for (int target : {1000, 10000, 100000}) {
        const Row row = WavyRow(target);
        Ours ours;
        Gsl gsl(row.xs.size());

        ours.Sample(row);
        ours.Outline();
        gsl.Sample(row, ours.S);
        double difference = 0;
        for (int i = 0; i <= ours.S; ++i) {
            const size_t j = static_cast<size_t>(i);
            difference = std::max(
                difference, std::hypot(ours.xs.data[i] - gsl.xs[j], ours.ys.data[i] - gsl.ys[j]));
        }
        // A NaN from GSL (a t outside its range) must not pass as agreement.
        const bool same = difference <= kAgreement;
        agree = agree && same;

        const double perSample = 1.0 / ours.S;
        const std::pair<double, double> times =
            BestOfBoth([&] { ours.Sample(row); }, [&] { gsl.Sample(row, ours.S); });
        const double sampling = times.first * perSample;
        const double spline = times.second * perSample;
        auto outlineCall = [&] { ours.Outline(); };
        double outline = 1e300;
        for (int round = 0; round < 5; ++round)
            outline = std::min(outline, RoundNanoseconds(outlineCall) * perSample);
        const double ratio = sampling / spline;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("%9d %8d | %12.2f %12.2f %12.2f | %12.2f %10.3f | %.3g px (%s)\n", ours.S,
                    ours.vertices, sampling, outline, sampling + outline, spline, ratio, difference,
                    same ? "agrees" : "DIFFERS");
    }
    std::printf("Sampling agrees with GSL within %g px: %s. Largest ratio ours/GSL: %.3f "
                "(target at most 0.5): %s.\n",
                kAgreement, agree ? "yes" : "NO", worstRatio, worstRatio <= 0.5 ? "met" : "missed");

    std::printf(
        "\nRead-out: cumulative lengths once per layout, nearest sample once per mouse move\n");
    std::printf("%-18s %9s | %13s %11s | %13s %13s %9s |\n", "curve", "samples", "lengths",
                "per sample", "nearest", "full scan", "speed-up");
    bool found = true;
    for (int target : {1000, 10000, 100000})
        found = ReadoutFigures("10-handle wave", WavyRow(target)) && found;
    found = ReadoutFigures("255-handle zigzag", Zigzag(100000)) && found;
    std::printf("Nearest-sample search agrees with a full scan: %s.\n", found ? "yes" : "NO");
    PlacementFigures();
    return agree && found ? 0 : 1;
}
