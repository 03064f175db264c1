// Fit to the line on generated pictures: roads of every shape, width and drawing, obstacles on
// the way, and the failures.
#include "geometry/LineFit.h"

#include "LinePictures.h"
#include "MapStyles.h"

#include <doctest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pictures;

// Most handles each road may need.
int HandleBound(Shape shape)
{
    switch (shape) {
    case Shape::kStraight:
        return 9;
    case Shape::kGentle:
        return 18;
    case Shape::kHairpin:
        return 24;
    case Shape::kSpiral:
        return 40;
    case Shape::kLoop:
        return 45;
    }
    return 0;
}

}  // namespace

// Every road at every width, with and without anti-aliasing, dark on light and light on dark;
// the ground takes its three kinds in turn, so that each road meets each kind at several widths
// both ways (the benchmark runs the full product).
TEST_CASE("the fit follows every road at every width, drawn and grounded every way")
{
    const Shape shapes[] = {Shape::kStraight, Shape::kGentle, Shape::kHairpin, Shape::kSpiral,
                            Shape::kLoop};
    const Ground grounds[] = {Ground::kFlat, Ground::kNoisy, Ground::kTextured};
    int variant = 0;
    for (Shape shape : shapes) {
        const Road road = MakeShape(shape);
        for (int width = 1; width <= 8; ++width)
            for (bool antiAliased : {false, true})
                for (const Look& look : kLooks) {
                    ++variant;
                    const Ground ground = grounds[variant % 3];
                    CAPTURE(std::string(Name(shape)));
                    CAPTURE(width);
                    CAPTURE(antiAliased);
                    CAPTURE(std::string(look.name));
                    CAPTURE(static_cast<int>(ground));
                    Picture picture(640, 640, look.ground, ground, static_cast<unsigned>(variant));
                    picture.Draw(road, width, look.line, antiAliased);
                    const Measured m = FitAndMeasure(picture, road, LayEnds(road, shape, variant));
                    REQUIRE(m.fit.status == kFitOk);
                    CAPTURE(m.total);
                    CAPTURE(m.exact);
                    CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
                    CHECK(m.endShift <= 1.7);
                    CHECK(m.handleOff <= 0.75);
                    CHECK(m.curveOff <= 0.9);
                    // A line drawn without anti-aliasing at an even width has its centre between
                    // two pixel rows, where no handle comes nearer than half a pixel, and its
                    // staircase makes the trace waver a little more.
                    CHECK(m.fit.deviation <= kFitTolerance + (antiAliased ? 0.1 : 0.35));
                    CHECK(static_cast<int>(m.fit.handles.size()) <= HandleBound(shape));
                    for (std::size_t k = 1; k < m.fit.handles.size(); ++k)
                        CHECK(std::hypot(m.fit.handles[k].x - m.fit.handles[k - 1].x,
                                         m.fit.handles[k].y - m.fit.handles[k - 1].y) >=
                              kFitMinSpacing);
                }
    }
}

// At 150 % and 200 % the handles are grabbed farther from their centres: the new handles keep
// the larger spacing asked for, and the length stays as exact. Where a bend is tighter than the
// spacing lets handles follow, the curve strays farther, within a pixel.
TEST_CASE("a fit for larger handles keeps them farther apart")
{
    for (const Shape shape : {Shape::kGentle, Shape::kHairpin, Shape::kSpiral})
        for (const int spacing : {16, 21}) {
            CAPTURE(std::string(Name(shape)));
            CAPTURE(spacing);
            const Road road = MakeShape(shape);
            Picture picture(640, 640, kLooks[0].ground, Ground::kFlat, 7u);
            picture.Draw(road, 3, kLooks[0].line, true);
            const Measured m = FitAndMeasure(picture, road, LayEnds(road, shape, 1), spacing);
            REQUIRE(m.fit.status == kFitOk);
            CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
            CHECK(m.fit.deviation <= 1.0);
            for (std::size_t k = 1; k < m.fit.handles.size(); ++k)
                CHECK(std::hypot(m.fit.handles[k].x - m.fit.handles[k - 1].x,
                                 m.fit.handles[k].y - m.fit.handles[k - 1].y) >= spacing);
        }
}

// What else a map draws on and across a road: the fit keeps to the road's own line.
TEST_CASE("the fit keeps to its line past crossings, labels and gaps")
{
    enum class Obstacle { kCrossing, kOtherColour, kShallow, kLabelOn, kLabelBeside, kGap };
    struct Case {
        const char* name;
        Obstacle obstacle;
        double size;              // crossing angle in degrees, or gap length in pixels
        std::vector<int> widths;  // of the road and of what crosses it
    };
    // Not covered: a line of the road's own colour and width crossing at a shallow angle when
    // both are wide (it hides the road for 30 pixels and more), and a label over a road of one
    // pixel (its strokes are as wide as the road).
    const Case cases[] = {
        {"a line of its colour across it", Obstacle::kCrossing, 90, {1, 3, 6}},
        {"a line of its colour at 45 degrees", Obstacle::kCrossing, 45, {1, 3}},
        {"a line of another colour at 35 degrees", Obstacle::kOtherColour, 35, {1, 3, 6}},
        {"a line of its colour at a shallow 25 degrees", Obstacle::kShallow, 25, {1, 3}},
        {"a label over it", Obstacle::kLabelOn, 0, {3, 6}},
        {"a label beside it", Obstacle::kLabelBeside, 0, {1, 3, 6}},
        {"a gap of 4 pixels", Obstacle::kGap, 4, {1, 3, 6}},
        {"a gap of 10 pixels", Obstacle::kGap, 10, {1, 3, 6}},
        {"a gap of 16 pixels", Obstacle::kGap, 16, {1, 3, 6}},
    };
    const Rgb8 kRed{200, 30, 40};
    for (Shape shape : {Shape::kGentle, Shape::kHairpin})
        for (const Case& c : cases)
            for (int width : c.widths) {
                const Road road = MakeShape(shape);
                CAPTURE(std::string(Name(shape)));
                CAPTURE(std::string(c.name));
                CAPTURE(width);
                const Look& look = kLooks[width % 2];
                Picture picture(640, 640, look.ground, Ground::kNoisy, 17);
                // Two places on the road: a third and two thirds of the way.
                std::vector<std::pair<double, double>> gaps;
                if (c.obstacle == Obstacle::kGap)
                    for (double f : {1 / 3.0, 2 / 3.0})
                        gaps.push_back({road.Length() * f, road.Length() * f + c.size});
                picture.Draw(road, width, look.line, true, gaps);
                for (double f : {1 / 3.0, 2 / 3.0}) {
                    double x, y, tx, ty;
                    road.At(road.Length() * f, &x, &y);
                    road.Tangent(road.Length() * f, &tx, &ty);
                    const double a = c.size * kPi / 180;
                    const double dx = tx * std::cos(a) - ty * std::sin(a);
                    const double dy = tx * std::sin(a) + ty * std::cos(a);
                    switch (c.obstacle) {
                    case Obstacle::kCrossing:
                    case Obstacle::kShallow:
                    case Obstacle::kOtherColour:
                        picture.Draw(Straight(x - 80 * dx, y - 80 * dy, x + 80 * dx, y + 80 * dy),
                                     width, c.obstacle == Obstacle::kOtherColour ? kRed : look.line,
                                     true);
                        break;
                    case Obstacle::kLabelOn:
                        picture.Label(x - 14, y - 5, 4, 10, look.line, 3);
                        break;
                    case Obstacle::kLabelBeside: {
                        // Its box (35 x 10) clear of the road by 4 pixels on the left.
                        const double clear =
                            width / 2.0 + 4 + 17.5 * std::fabs(ty) + 5 * std::fabs(tx);
                        picture.Label(x + ty * clear - 17.5, y - tx * clear - 5, 4, 10,
                                      look.line, 3);
                        break;
                    }
                    case Obstacle::kGap:
                        break;
                    }
                }
                const Measured m = FitAndMeasure(picture, road, LayEnds(road, shape, width));
                REQUIRE(m.fit.status == kFitOk);
                CAPTURE(m.total);
                CAPTURE(m.exact);
                CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
                CHECK(m.handleOff <= 0.75);
                CHECK(m.curveOff <= 0.9);
            }
}

// Below 25 degrees a line of the road's own colour and width runs beside it for tens of pixels
// on either side of the crossing, and the two measure as one wider line: the fit keeps to the
// road beyond it (within a pixel and a half where it bridges the stretch they share), or
// refuses, but never goes on along the other line. Not covered: 5 degrees, where the two share
// more than 60 pixels.
TEST_CASE("past a crossing at a shallow angle the fit keeps to its road or refuses")
{
    int applied = 0;
    for (Shape shape : {Shape::kGentle, Shape::kHairpin})
        for (double angle : {10.0, 15.0, 20.0})
            for (int width : {1, 3}) {
                const Road road = MakeShape(shape);
                CAPTURE(std::string(Name(shape)));
                CAPTURE(angle);
                CAPTURE(width);
                const Look& look = kLooks[width % 2];
                Picture picture(640, 640, look.ground, Ground::kNoisy, 23);
                picture.Draw(road, width, look.line, true);
                double x, y, tx, ty;
                road.At(road.Length() / 3, &x, &y);
                road.Tangent(road.Length() / 3, &tx, &ty);
                const double a = angle * kPi / 180;
                const double dx = tx * std::cos(a) - ty * std::sin(a);
                const double dy = tx * std::sin(a) + ty * std::cos(a);
                picture.Draw(Straight(x - 120 * dx, y - 120 * dy, x + 120 * dx, y + 120 * dy),
                             width, look.line, true);
                const Measured m = FitAndMeasure(picture, road, LayEnds(road, shape, width));
                if (m.fit.status != kFitOk) {
                    CHECK(m.fit.handles.empty());
                    continue;
                }
                ++applied;
                CAPTURE(m.total);
                CAPTURE(m.exact);
                CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
                CHECK(m.handleOff <= 1.5);
                CHECK(m.curveOff <= 1.5);
            }
    // Most of them are followed: refusing every shallow crossing would pass the checks above.
    CHECK(applied >= 8);
}

TEST_CASE("a fit that cannot follow a line changes nothing and says why")
{
    const Road road = MakeShape(Shape::kGentle);
    const Road first = Straight(60.2, 200.4, 300.6, 230.3);
    const Road beyond = Straight(380.3, 240.5, 580.5, 260.2);
    struct Case {
        const char* name;
        bool drawRoad;
        std::vector<POINT> laid;  // picture coordinates
        FitStatus status;
        int handle;
    };
    const Case cases[] = {
        {"nothing under the first handle", false, {{100, 100}, {500, 400}}, kFitNoLine, 0},
        {"nothing under the last handle", true,
         {LayHandle(road, 12, 1), POINT{320, 40}}, kFitNoLine, 1},
        {"a handle off the picture", true,
         {LayHandle(road, 12, 1), POINT{700, 300}}, kFitOffPicture, 1},
        {"a handle above the picture", true,
         {POINT{100, -5}, LayHandle(road, 300, 0)}, kFitOffPicture, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        for (Ground ground : {Ground::kFlat, Ground::kNoisy}) {
            Picture picture(640, 640, kLooks[0].ground, ground, 11);
            if (c.drawRoad)
                picture.Draw(road, 3, kLooks[0].line, true);
            const std::vector<POINT> screen = ToScreen(c.laid);
            const FitResult fit = FitCurveToLine(picture.View(), kOffset, screen.data(),
                                                 static_cast<int>(screen.size()));
            CHECK(fit.status == c.status);
            CHECK(fit.handle == c.handle);
            CHECK(fit.handles.empty());
        }
    }

    SUBCASE("a line that ends inside the stretch")
    {
        for (bool antiAliased : {false, true}) {
            Picture picture(640, 640, kLooks[0].ground, Ground::kFlat, 3);
            picture.Draw(first, 3, kLooks[0].line, antiAliased);
            picture.Draw(beyond, 3, kLooks[0].line, antiAliased);
            const std::vector<POINT> screen =
                ToScreen({LayHandle(first, 10, 2), LayHandle(beyond, beyond.Length() - 10, -2)});
            const FitResult fit = FitCurveToLine(picture.View(), kOffset, screen.data(), 2);
            CHECK(fit.status == kFitLost);
            CHECK(fit.handle == 1);
            CHECK(fit.handles.empty());
        }
    }

    SUBCASE("a road wider than the fit follows")
    {
        const LineStyle wides[] = {LineStyle{{178, 170, 160}, {255, 255, 255}, 26, 22},
                                   LineStyle{{200, 158, 80}, {247, 222, 125}, 40, 34},
                                   LineStyle{{60, 60, 70}, {60, 60, 70}, 30, 0}};
        for (const LineStyle& style : wides) {
            CAPTURE(style.total);
            Picture picture(640, 640, kMapGround, Ground::kNoisy, 7);
            DrawStyled(picture, road, style);
            const std::vector<POINT> screen =
                ToScreen({LayHandle(road, 30, 2), LayHandle(road, road.Length() - 30, -1)});
            const FitResult fit = FitCurveToLine(picture.View(), kOffset, screen.data(), 2);
            CHECK(fit.status == kFitTooWide);
            CHECK(fit.handle == 0);
            CHECK(fit.handles.empty());
        }
    }

    SUBCASE("no picture, too few or too many handles")
    {
        Picture picture(64, 64, kLooks[0].ground, Ground::kFlat, 1);
        const POINT handles[2] = {{1, 1}, {30, 30}};
        CHECK(FitCurveToLine(ImageView{}, kOffset, handles, 2).status == kFitBadInput);
        CHECK(FitCurveToLine(picture.View(), POINT{0, 0}, handles, 1).status == kFitBadInput);
        CHECK(FitCurveToLine(picture.View(), POINT{0, 0}, nullptr, 2).status == kFitBadInput);
        std::vector<POINT> many(kMaxFitHandles + 1, POINT{5, 5});
        CHECK(FitCurveToLine(picture.View(), POINT{0, 0}, many.data(),
                             static_cast<int>(many.size()))
                  .status == kFitBadInput);
    }
}

// Two lines a few pixels apart: the fit stays on the one under the handles, whichever it is.
// Not covered: wide lines closer together than most of their width, which look like one line
// with a stripe down it.
TEST_CASE("of two parallel lines the fit follows the one under the handles")
{
    const Road upper = MakeRoad([](double u, double* x, double* y) {
        *x = 50.3 + 540 * u;
        *y = 300.2 + 60 * std::sin(2 * kPi * u);
    });
    for (double gap : {2.0, 3.0, 4.0, 6.0})
        for (int width : {1, 2, 3, 5}) {
            if (gap < 0.7 * width)
                continue;
            const double apart = width + gap;
            const Road lower = MakeRoad([apart](double u, double* x, double* y) {
                *x = 50.3 + 540 * u;
                *y = 300.2 + apart + 60 * std::sin(2 * kPi * u);
            });
            Picture picture(640, 640, kLooks[0].ground, Ground::kNoisy, 5);
            picture.Draw(upper, width, kLooks[0].line, true);
            picture.Draw(lower, width, kLooks[0].line, true);
            for (const Road* road : {&upper, &lower}) {
                CAPTURE(gap);
                CAPTURE(width);
                CAPTURE(road == &upper);
                const std::vector<POINT> laid = {LayHandle(*road, 15, 0),
                                                 LayHandle(*road, road->Length() - 15, 0)};
                const Measured m = FitAndMeasure(picture, *road, laid);
                CHECK(m.fit.status == kFitOk);
                if (m.fit.status != kFitOk)
                    continue;
                CHECK(m.handleOff <= 0.75);
                CHECK(m.curveOff <= 0.9);
                CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
            }
        }
}

// Three handles on a loop give a curve that cuts across the middle of it: the trace follows the
// road, not the curve, from the first handle through the second to the third.
TEST_CASE("a loop laid with three handles is fitted along the road, not along the curve")
{
    const Road road = MakeShape(Shape::kLoop);
    const std::vector<POINT> laid = {LayHandle(road, 12, 2), LayHandle(road, road.Length() / 2, -3),
                                     LayHandle(road, road.Length() - 12, 1)};
    std::vector<int> xs, ys;
    for (const POINT& p : laid) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    const Curve before = SampleHandles(xs, ys);
    double farthest = 0;
    for (std::size_t i = 0; i < before.xs.size(); i += 25) {
        double distance = 0;
        road.Foot(before.xs[i], before.ys[i], &distance);
        farthest = std::max(farthest, distance);
    }
    REQUIRE(farthest > 40);  // the laid curve lies far from the road

    for (bool antiAliased : {false, true}) {
        Picture picture(640, 640, kLooks[1].ground, Ground::kTextured, 23);
        picture.Draw(road, 2, kLooks[1].line, antiAliased);
        const Measured m = FitAndMeasure(picture, road, laid);
        REQUIRE(m.fit.status == kFitOk);
        CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
        CHECK(m.exact > 0.95 * road.Length());
        CHECK(m.curveOff <= 0.9);
    }
}

// The gallery of map styles: every fit applied, of every style, lies within 0.1 % or a pixel of
// the centre line's length and its curve near the centre line (never a casing's edge); the
// styles the fit follows in every case are all applied; where the picture does not let the fit
// know, it refuses.
TEST_CASE("the fit follows the map styles of the gallery, or refuses")
{
    const std::vector<std::string> followed = {"web road", "topographic", "scanned", "free end"};
    ForEachGalleryCase([&](const GalleryCase& c) {
        CAPTURE(c.style);
        CAPTURE(c.name);
        const Measured m = FitAndMeasure(c.picture, c.road, c.laid);
        if (c.refuse) {
            CHECK(m.fit.status != kFitOk);
            CHECK(m.fit.handles.empty());
            return;
        }
        if (std::find(followed.begin(), followed.end(), c.style) != followed.end())
            REQUIRE(m.fit.status == kFitOk);
        // Elsewhere a fit may refuse, but what it applies is right.
        if (m.fit.status != kFitOk) {
            CHECK(m.fit.handles.empty());
            return;
        }
        CAPTURE(m.total);
        CAPTURE(m.exact);
        CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
        // On the joint of a junction the road's middle is where two fills meet: the first
        // pixels of the trace lean a little towards the side road.
        CHECK(m.curveOff <= (c.style == "junction" ? 1.5 : 1.0));
        // Few handles: the gallery's roads bend gently.
        CHECK(m.fit.handles.size() <= 20);
    });
}

// A line as long as the monitors show: a spiral of 20,000 pixels with a handle every 2,000 is
// walked handle by handle, and fitted as exactly as a short road.
TEST_CASE("a spiral of 20,000 pixels is fitted through its handles")
{
    const Road road = MakeRoad([](double u, double* x, double* y) {
        const double a = 2 * kPi * (1.0 + 12.2 * u);
        const double r = 60 + 40 * (a / (2 * kPi) - 1);
        *x = 800.3 + r * std::cos(a);
        *y = 600.2 + 0.72 * r * std::sin(a);
    });
    REQUIRE(road.Length() > 20000);
    Picture picture(1600, 1200, kLooks[0].ground, Ground::kFlat, 3);
    picture.Draw(road, 2, kLooks[0].line, true);
    std::vector<POINT> laid;
    for (double along = 10; along < road.Length() - 10; along += 2000)
        laid.push_back(LayHandle(road, along, 1));
    laid.push_back(LayHandle(road, road.Length() - 10, -1));
    const Measured m = FitAndMeasure(picture, road, laid);
    REQUIRE(m.fit.status == kFitOk);
    CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
    CHECK(m.curveOff <= 1.0);
    CHECK(static_cast<int>(m.fit.handles.size()) <= kMaxFitHandles);
}
