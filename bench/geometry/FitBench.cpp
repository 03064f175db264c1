// Figures of the fit to the line on generated pictures: the fitted length against the road's
// exact length, the handles and how close they lie, the scale's bar, and the time of a fit.
//
// For every road of the tests (straight, gentle, hairpin, spiral, near-closed loop) at widths 1
// to 8, with and without anti-aliasing, dark on light and light on dark, on flat, noisy and
// textured ground, with the two ends laid within 3 pixels of the road (and one more halfway on
// the loop), it prints per road the worst length error against its allowance (0.1 % or a pixel,
// whichever is larger), the handle counts, the handles' and the curve's largest distance from the
// true centre line, and the failures; then the bar fit's worst length error; then the time of a
// fit of a 2,000-pixel road and of a 4,000-pixel one (twice as long: no step may be quadratic).
#include "geometry/BarFit.h"
#include "geometry/LineFit.h"

#include "tests/native/LinePictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace pictures;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Summary {
    int cases = 0, failures = 0, overAllowance = 0;
    double worstError = 0, worstShare = 0, worstHandle = 0, worstCurve = 0, worstShift = 0;
    double handles = 0;
    int mostHandles = 0;
    double milliseconds = 0;
};

void Roads(bool verbose)
{
    const Shape shapes[] = {Shape::kStraight, Shape::kGentle, Shape::kHairpin, Shape::kSpiral,
                            Shape::kLoop};
    const Ground grounds[] = {Ground::kFlat, Ground::kNoisy, Ground::kTextured};
    std::printf("Roads: 2 ends laid within 3 px (loop: and one halfway), 96 drawings each\n");
    std::printf("%-17s %8s %9s %8s %8s %7s %7s %7s %6s %5s\n", "road", "length", "worst px",
                "of allow", "handles", "most", "handle", "curve", "end", "fails");
    int variant = 0;
    for (Shape shape : shapes) {
        const Road road = MakeShape(shape);
        Summary sum;
        for (int width = 1; width <= 8; ++width)
            for (bool antiAliased : {false, true})
                for (const Look& look : kLooks)
                    for (Ground ground : grounds) {
                        ++variant;
                        Picture picture(640, 640, look.ground, ground,
                                        static_cast<unsigned>(variant));
                        picture.Draw(road, width, look.line, antiAliased);
                        const Clock::time_point start = Clock::now();
                        const Measured m =
                            FitAndMeasure(picture, road, LayEnds(road, shape, variant));
                        sum.milliseconds += Milliseconds(Clock::now() - start);
                        ++sum.cases;
                        if (m.fit.status != kFitOk) {
                            ++sum.failures;
                            if (verbose)
                                std::printf("  fail %s w%d aa%d %s g%d: status %d handle %d\n",
                                            Name(shape), width, antiAliased, look.name,
                                            static_cast<int>(ground), m.fit.status, m.fit.handle);
                            continue;
                        }
                        const double error = std::fabs(m.total - m.exact);
                        const double share = error / LengthTolerance(m.exact);
                        if (share > 1)
                            ++sum.overAllowance;
                        if (verbose && (share > 0.8 || m.handleOff > 0.75 || m.curveOff > 0.9 ||
                                        m.fit.handles.size() > 40))
                            std::printf("  %s w%d aa%d %s g%d: %.2f of %.2f (%.2f), %zu handles, "
                                        "handle %.2f curve %.2f dev %.2f\n",
                                        Name(shape), width, antiAliased, look.name,
                                        static_cast<int>(ground), m.total, m.exact,
                                        m.total - m.exact, m.fit.handles.size(), m.handleOff,
                                        m.curveOff, m.fit.deviation);
                        sum.worstError = std::max(sum.worstError, error);
                        sum.worstShare = std::max(sum.worstShare, share);
                        sum.worstHandle = std::max(sum.worstHandle, m.handleOff);
                        sum.worstCurve = std::max(sum.worstCurve, m.curveOff);
                        sum.worstShift = std::max(sum.worstShift, m.endShift);
                        sum.handles += static_cast<double>(m.fit.handles.size());
                        sum.mostHandles =
                            std::max(sum.mostHandles, static_cast<int>(m.fit.handles.size()));
                    }
        const int fitted = sum.cases - sum.failures;
        std::printf("%-17s %8.1f %9.3f %7.0f%% %8.1f %7d %7.2f %7.2f %6.2f %5d  (%d over, "
                    "%.1f ms a fit)\n",
                    Name(shape), road.Length(), sum.worstError, 100 * sum.worstShare,
                    fitted > 0 ? sum.handles / fitted : 0.0, sum.mostHandles, sum.worstHandle,
                    sum.worstCurve, sum.worstShift, sum.failures, sum.overAllowance,
                    sum.milliseconds / sum.cases);
    }
}

// The bar fit on bars of four directions, three thicknesses and both drawings, with the end
// handles laid up to 3 pixels off: the worst error of the bar's length and of the distance
// between the new integer handles.
void Bars()
{
    struct Bar {
        double x0, y0, x1, y1;
    };
    const Bar bars[] = {{100.3, 200.0, 402.7, 200.0},
                        {300.0, 80.6, 300.0, 311.2},
                        {120.2, 400.4, 380.9, 250.1},
                        {200.5, 120.5, 320.25, 330.75},
                        {50.7, 600.2, 590.1, 560.6}};
    const double offsets[][2] = {{-2, 3}, {2, -3}, {1, 2}, {-1, -2}};
    double worst[2] = {0, 0}, worstHandles[2] = {0, 0};
    int failures = 0, variant = 0;
    for (const Bar& bar : bars)
        for (double thickness : {1.0, 2.0, 3.0, 5.0, 8.0, 12.0})
            for (bool antiAliased : {false, true})
                for (int laid = 0; laid < 4; ++laid) {
                    ++variant;
                    const double exact = std::hypot(bar.x1 - bar.x0, bar.y1 - bar.y0);
                    const Look& look = kLooks[variant % 2];
                    Picture picture(640, 640, look.ground,
                                    variant % 3 ? Ground::kNoisy : Ground::kFlat,
                                    static_cast<unsigned>(variant));
                    picture.Bar(bar.x0, bar.y0, bar.x1, bar.y1, thickness, look.line, antiAliased);
                    const double ux = (bar.x1 - bar.x0) / exact, uy = (bar.y1 - bar.y0) / exact;
                    const double* a = offsets[laid];
                    const double* b = offsets[(laid + 1) % 4];
                    const POINT first{
                        static_cast<int>(std::lround(bar.x0 + ux * a[0] - uy * a[1])),
                        static_cast<int>(std::lround(bar.y0 + uy * a[0] + ux * a[1]))};
                    const POINT last{
                        static_cast<int>(std::lround(bar.x1 + ux * b[0] - uy * b[1])),
                        static_cast<int>(std::lround(bar.y1 + uy * b[0] + ux * b[1]))};
                    const BarFitResult fit = FitBarToLine(picture.View(), POINT{0, 0}, first, last);
                    if (fit.status != kFitOk) {
                        ++failures;
                        continue;
                    }
                    const double handles =
                        std::hypot(static_cast<double>(fit.ends[1].x - fit.ends[0].x),
                                   static_cast<double>(fit.ends[1].y - fit.ends[0].y));
                    worst[antiAliased] = std::max(worst[antiAliased], std::fabs(fit.length - exact));
                    worstHandles[antiAliased] =
                        std::max(worstHandles[antiAliased], std::fabs(handles - exact));
                }
    std::printf("\nBars (%d fits, 1 to 12 px thick), worst error against the bar's length:\n"
                "  anti-aliased: found length %.3f px, new handles' distance %.3f px\n"
                "  without:      found length %.3f px, new handles' distance %.3f px\n"
                "  failures: %d\n",
                variant, worst[1], worstHandles[1], worst[0], worstHandles[0], failures);
}

// A wavy road of about `length` pixels: its fit from two end handles, best of five.
void Timing(double length)
{
    const int width = static_cast<int>(length * 0.65) + 100;
    const double span = width - 100;
    const Road road = MakeRoad([span](double u, double* x, double* y) {
        *x = 50.2 + span * u;
        *y = 400.3 + 120 * std::sin(2 * kPi * u * span / 450);
    });
    Picture picture(width, 800, kLooks[0].ground, Ground::kNoisy, 1);
    picture.Draw(road, 3, kLooks[0].line, true);
    const std::vector<POINT> laid = {LayHandle(road, 10, 2), LayHandle(road, road.Length() - 10, -2)};
    double best = 1e300;
    FitResult fit;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        fit = FitCurveToLine(picture.View(), POINT{0, 0}, laid.data(), 2);
        best = std::min(best, Milliseconds(Clock::now() - start));
    }
    std::printf("Fit of a %.0f-px road: %.1f ms (%zu handles, status %d)\n", road.Length(), best,
                fit.handles.size(), fit.status);
}

}  // namespace

int main(int argc, char**)
{
    const bool verbose = argc > 1;
    Roads(verbose);
    Bars();
    std::printf("\n");
    Timing(2000);
    Timing(4000);
    Timing(8000);
    return 0;
}
