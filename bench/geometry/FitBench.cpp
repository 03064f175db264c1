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

#include "tests/native/BarPictures.h"
#include "tests/native/LinePictures.h"
#include "tests/native/MapStyles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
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

// The gallery of map styles, two end handles laid 1 to 2 pixels off: per style the fits
// applied, those within 0.1 % or a pixel of the centre line's length, those outside 0.5 %
// (silently wrong), the refusals where one was due, the curve's largest distance from the
// centre line and the handle counts.
// Writes a case's picture with its laid handles (blue), new handles (green) and the point where
// the trace was lost (red) to fit-case.ppm.
void Dump(const GalleryCase& c, const Measured& m)
{
    Picture p = c.picture;
    auto mark = [&](long x, long y, Rgb8 colour) {
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx)
                p.Blend(static_cast<int>(x + dx), static_cast<int>(y + dy), colour, 1.0);
    };
    for (const POINT& h : c.laid)
        mark(h.x, h.y, Rgb8{0, 0, 255});
    for (const POINT& h : m.fit.handles)
        mark(h.x - kOffset.x, h.y - kOffset.y, Rgb8{0, 200, 0});
    if (m.fit.lostKnown)
        mark(m.fit.lostAt.x - kOffset.x, m.fit.lostAt.y - kOffset.y, Rgb8{255, 0, 0});
    FILE* f = std::fopen("fit-case.ppm", "wb");
    if (!f)
        return;
    std::fprintf(f, "P6 %d %d 255\n", p.width, p.height);
    for (std::uint32_t v : p.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16),
                                      static_cast<unsigned char>(v >> 8),
                                      static_cast<unsigned char>(v)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

void Gallery(bool verbose)
{
    const char* dump = std::getenv("ORVANE_FIT_DUMP");
    struct Row {
        int cases = 0, applied = 0, within = 0, wrong = 0, refusalsDue = 0, refused = 0;
        double worstCurve = 0, handles = 0, worstShare = 0;
        int mostHandles = 0;
    };
    std::vector<std::string> order;
    std::map<std::string, Row> rows;
    std::map<int, int> causes;
    ForEachGalleryCase([&](const GalleryCase& c) {
        if (!rows.count(c.style))
            order.push_back(c.style);
        Row& row = rows[c.style];
        ++row.cases;
        const Measured m = FitAndMeasure(c.picture, c.road, c.laid);
        if (dump && c.style + " " + c.name == dump)
            Dump(c, m);
        if (c.refuse) {
            ++row.refusalsDue;
            if (m.fit.status != kFitOk)
                ++row.refused;
            else if (verbose)
                std::printf("  applied where a refusal was due: %s %s\n", c.style.c_str(),
                            c.name.c_str());
            return;
        }
        if (m.fit.status != kFitOk) {
            ++causes[m.fit.status];
            if (verbose)
                std::printf("  refused %s %s: status %d handle %d, lost at %ld,%ld\n",
                            c.style.c_str(), c.name.c_str(), m.fit.status, m.fit.handle,
                            static_cast<long>(m.fit.lostAt.x - kOffset.x),
                            static_cast<long>(m.fit.lostAt.y - kOffset.y));
            return;
        }
        ++row.applied;
        const double error = std::fabs(m.total - m.exact);
        if (error <= LengthTolerance(m.exact))
            ++row.within;
        if (error > 0.005 * m.exact)
            ++row.wrong;
        row.worstShare = std::max(row.worstShare, error / m.exact);
        row.worstCurve = std::max(row.worstCurve, m.curveOff);
        row.handles += static_cast<double>(m.fit.handles.size());
        row.mostHandles = std::max(row.mostHandles, static_cast<int>(m.fit.handles.size()));
        if (verbose && (error > LengthTolerance(m.exact) || m.curveOff > 1.0))
            std::printf("  %s %s: %.2f of %.2f, %zu handles, curve %.2f\n", c.style.c_str(),
                        c.name.c_str(), m.total, m.exact, m.fit.handles.size(), m.curveOff);
    });
    std::printf("\nMap styles: 2 end handles laid 1-2 px off\n");
    std::printf("%-12s %5s %7s %7s %6s %8s %9s %7s %7s\n", "style", "cases", "applied", "within",
                "wrong", "refusals", "worst %", "curve", "handles");
    Row all;
    for (const std::string& style : order) {
        const Row& r = rows[style];
        std::printf("%-12s %5d %7d %7d %6d %5d/%-2d %9.3f %7.2f %7.1f\n", style.c_str(), r.cases,
                    r.applied, r.within, r.wrong, r.refused, r.refusalsDue, 100 * r.worstShare,
                    r.worstCurve, r.applied ? r.handles / r.applied : 0.0);
        all.cases += r.cases - r.refusalsDue;
        all.applied += r.applied;
        all.within += r.within;
        all.wrong += r.wrong;
    }
    std::printf("all: %d of %d applied (%.1f %%), %d of those within 0.1 %% or 1 px (%.1f %%), "
                "%d outside 0.5 %%\n",
                all.applied, all.cases, 100.0 * all.applied / std::max(1, all.cases), all.within,
                100.0 * all.within / std::max(1, all.applied), all.wrong);
    std::printf("refusals by cause:");
    for (const auto& cause : causes)
        std::printf(" status %d: %d", cause.first, cause.second);
    std::printf("\n");
}

// The scale-bar gallery by style: every scene with the handles laid on the ends, 3 to 5 pixels
// inside and outside; per style the fits applied, the worst and mean error of each end along
// the bar, the styles told wrong and the time of a fit. Then the bars with a label over an end,
// which must all be refused.
void BarStyles(bool verbose)
{
    using namespace barpictures;
    const double laid[][3] = {{0, 1, -1}, {-3, -2, 2}, {3, 2, 1}, {-5, 0, -2}, {5, -1, 0}};
    std::printf("\nScale bars by style: %s\n",
                "3 scalings, 2 lengths, 5 wears, 3 label places, 2 angles, 8 on whole pixels; 5 layings each");
    std::printf("%-18s %6s %7s %9s %9s %9s %9s %6s %8s\n", "style", "fits", "applied", "worst 1st",
                "worst 2nd", "mean 1st", "mean 2nd", "style?", "ms a fit");
    for (Style style : {Style::kSolid, Style::kBlocks, Style::kBlocks2, Style::kEndTicks, Style::kSubTicks}) {
        int fits = 0, applied = 0, wrongStyle = 0;
        double worst[2] = {0, 0}, sum[2] = {0, 0}, ms = 0;
        for (const Scene& scene : Gallery(style, false)) {
            const BarPicture picture = Painter::Paint(scene);
            for (const auto& lay : laid) {
                POINT first, last;
                LayHandles(picture, lay[0], lay[1], lay[2], &first, &last);
                const Clock::time_point start = Clock::now();
                const BarFitResult fit = FitBarToLine(picture.View(), POINT{0, 0}, first, last);
                ms += Milliseconds(Clock::now() - start);
                ++fits;
                if (fit.status != kFitOk) {
                    if (verbose)
                        std::printf("  refused %s k%.1f L%.0f a%.1f lab%d blur%.1f q%d aa%d laid%.0f: status %d doubt %d end %d\n",
                                    Name(style), scene.scaling, scene.length, scene.angle,
                                    static_cast<int>(scene.labels), scene.wear.blur, scene.wear.quality,
                                    scene.antiAliased, lay[0], fit.status, fit.doubt, fit.handle);
                    continue;
                }
                ++applied;
                wrongStyle += fit.style != Expected(style) ? 1 : 0;
                const EndErrors e = Errors(picture, fit, POINT{0, 0});
                const double err[2] = {std::fabs(e.first), std::fabs(e.last)};
                if (verbose && (err[0] > 0.3 || err[1] > 0.3 || fit.style != Expected(style)))
                    std::printf("  %s k%.1f L%.0f a%.1f lab%d blur%.1f q%d aa%d laid%.0f: %+.2f %+.2f style %d\n",
                                Name(style), scene.scaling, scene.length, scene.angle,
                                static_cast<int>(scene.labels), scene.wear.blur, scene.wear.quality,
                                scene.antiAliased, lay[0], e.first, e.last, fit.style);
                for (int k = 0; k < 2; ++k) {
                    worst[k] = std::max(worst[k], err[k]);
                    sum[k] += err[k];
                }
            }
        }
        std::printf("%-18s %6d %7d %9.3f %9.3f %9.3f %9.3f %6d %8.2f\n", Name(style), fits, applied,
                    worst[0], worst[1], applied ? sum[0] / applied : 0.0,
                    applied ? sum[1] / applied : 0.0, wrongStyle, ms / fits);
    }
    int covered = 0, refused = 0;
    for (Style style : {Style::kSolid, Style::kBlocks, Style::kBlocks2, Style::kEndTicks, Style::kSubTicks})
        for (double scaling : {1.0, 1.5, 2.0})
            for (double wearBlur : {0.0, 0.8}) {
                Scene scene;
                scene.style = style;
                scene.scaling = scaling;
                scene.length = 180 * scaling;
                scene.coverEnd = true;
                scene.wear.blur = wearBlur;
                scene.wear.quality = wearBlur > 0 ? 60 : 0;
                const BarPicture picture = Painter::Paint(scene);
                for (double along : {0.0, -9.0}) {
                    POINT first, last;
                    LayHandles(picture, 0, 1, -1, &first, &last);
                    last.x += static_cast<int>(along * scaling);
                    const BarFitResult fit = FitBarToLine(picture.View(), POINT{0, 0}, first, last);
                    ++covered;
                    refused += fit.status != kFitOk ? 1 : 0;
                    if (verbose && fit.status == kFitOk)
                        std::printf("  applied over a label: %s k%.1f blur %.1f along %.0f: %+.2f\n",
                                    Name(style), scaling, wearBlur, along, Errors(picture, fit, POINT{0, 0}).last);
                }
            }
    std::printf("Bars with a label over an end: %d of %d refused\n", refused, covered);
}

// A clean 2-pixel spiral of about 20,000 pixels in a 1,600 x 1,200 picture, with a handle laid
// every `every` pixels along it: the fit's status, handle count and time.
void Spiral(double every)
{
    const Road road = MakeRoad([](double u, double* x, double* y) {
        const double a = 2 * kPi * (1.0 + 12.2 * u);
        const double r = 60 + 40 * (a / (2 * kPi) - 1);
        *x = 800.3 + r * std::cos(a);
        *y = 600.2 + 0.72 * r * std::sin(a);
    });
    Picture picture(1600, 1200, kLooks[0].ground, Ground::kFlat, 3);
    picture.Draw(road, 2, kLooks[0].line, true);
    std::vector<POINT> laid;
    for (double along = 10; along < road.Length() - 10; along += every)
        laid.push_back(LayHandle(road, along, 1));
    laid.push_back(LayHandle(road, road.Length() - 10, -1));
    const Clock::time_point start = Clock::now();
    const FitResult fit = FitCurveToLine(picture.View(), POINT{0, 0}, laid.data(),
                                         static_cast<int>(laid.size()));
    const double ms = Milliseconds(Clock::now() - start);
    std::printf("Spiral of %.0f px, %zu handles laid: status %d, %zu handles, traced %.1f px, "
                "%.1f ms\n",
                road.Length(), laid.size(), fit.status, fit.handles.size(), fit.tracedLength, ms);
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

// Arguments: -v prints every failure and every fit off its allowance; "gallery" runs only the
// gallery of map styles.
int main(int argc, char** argv)
{
    bool verbose = false, galleryOnly = false, barsOnly = false;
    for (int i = 1; i < argc; ++i) {
        verbose = verbose || std::string(argv[i]) == "-v";
        galleryOnly = galleryOnly || std::string(argv[i]) == "gallery";
        barsOnly = barsOnly || std::string(argv[i]) == "bars";
    }
    // "bars" runs only the scale bars' tables.
    if (barsOnly) {
        Bars();
        BarStyles(verbose);
        return 0;
    }
    Gallery(verbose);
    if (galleryOnly)
        return 0;
    Roads(verbose);
    Bars();
    BarStyles(verbose);
    std::printf("\n");
    Timing(2000);
    Timing(4000);
    Timing(8000);
    Spiral(400);
    Spiral(2000);
    return 0;
}
