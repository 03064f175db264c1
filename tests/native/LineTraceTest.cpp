// The line tracer's own steps on small generated pictures: the line found under a point (a
// stroke, a cased road, two parallel lines, a junction), the walk along it and across what
// hides it, and the smoothing of the traced centre line.
#include "geometry/LineTrace.h"

#include "MapStyles.h"

#include <doctest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pictures;

// Distance of (x, y) from the road's centre line.
double Off(const Road& road, double x, double y)
{
    double d = 0;
    road.Foot(x, y, &d);
    return d;
}

const Road kLevel = Straight(40.3, 120.4, 600.2, 150.7);

}  // namespace

TEST_CASE("the line under a point: its centre, direction, width and kind")
{
    struct Case {
        const char* name;
        LineStyle style;
        bool cased;
        double width;
    };
    const Case cases[] = {
        {"a stroke of 1 pixel", {{40, 40, 50}, {40, 40, 50}, 1, 0}, false, 1},
        {"a stroke of 12 pixels", {{40, 40, 50}, {40, 40, 50}, 12, 0}, false, 12},
        {"a white road of 8/6", {{178, 170, 160}, {255, 255, 255}, 8, 6}, true, 8},
        {"a yellow road of 12/9", {{200, 158, 80}, {247, 222, 125}, 12, 9}, true, 12},
        {"a green road of 18/13.5", {{96, 146, 84}, {166, 212, 136}, 18, 13.5}, true, 18},
    };
    for (const Case& c : cases)
        for (const double across : {-2.0, 0.0, 1.5}) {
            CAPTURE(std::string(c.name));
            CAPTURE(across);
            Picture picture(640, 280, kMapGround, Ground::kFlat, 1);
            DrawStyled(picture, kLevel, c.style);
            const POINT p = LayHandle(kLevel, 200, across);
            LineAnchor a;
            REQUIRE(FindRoad(picture.View(), p.x, p.y, kFitSearchRadius, 20, a));
            CHECK(a.cased == c.cased);
            CHECK(Off(kLevel, a.x, a.y) <= 0.35);
            CHECK(std::fabs(a.width - c.width) <= 1.0 + 0.1 * c.width);
            double tx, ty;
            kLevel.Tangent(200, &tx, &ty);
            CHECK(std::fabs(a.dx * tx + a.dy * ty) >= std::cos(2.0 * kPi / 180));
        }
}

// Two lines of one colour with the ground between them are two lines, whichever the point lies
// on; a fill of its own colour between them makes them one road's casings.
TEST_CASE("two parallel lines are told from the casings of one road")
{
    for (const double apart : {5.0, 8.0})
        for (const int lower : {0, 1}) {
            CAPTURE(apart);
            CAPTURE(lower);
            Picture picture(640, 280, kMapGround, Ground::kFlat, 2);
            const Road other = Straight(40.3, 120.4 + apart, 600.2, 150.7 + apart);
            picture.Draw(kLevel, 2, Rgb8{60, 60, 70}, true);
            picture.Draw(other, 2, Rgb8{60, 60, 70}, true);
            const Road& under = lower ? other : kLevel;
            const POINT p = LayHandle(under, 200, lower ? 1.0 : -1.0);
            LineAnchor a;
            REQUIRE(FindRoad(picture.View(), p.x, p.y, kFitSearchRadius, 20, a));
            CHECK_FALSE(a.cased);
            CHECK(Off(under, a.x, a.y) <= 0.35);
        }
    Picture road(640, 280, kMapGround, Ground::kFlat, 2);
    DrawStyled(road, kLevel, LineStyle{{60, 60, 70}, {250, 220, 120}, 10, 6});
    const POINT p = LayHandle(kLevel, 200, 3.5);
    LineAnchor a;
    REQUIRE(FindRoad(road.View(), p.x, p.y, kFitSearchRadius, 20, a));
    CHECK(a.cased);
    CHECK(Off(kLevel, a.x, a.y) <= 0.35);
}

// On a crossing the point has two ways through it; each is an anchor of its own.
TEST_CASE("every way through a crossing is found")
{
    Picture picture(640, 480, kMapGround, Ground::kFlat, 3);
    const Road side = Straight(270.4, -190.0, 330.2, 460.6);
    picture.Draw(kLevel, 3, Rgb8{60, 60, 70}, true);
    picture.Draw(side, 3, Rgb8{60, 60, 70}, true);
    std::vector<LineAnchor> ways;
    REQUIRE(FindRoadWays(picture.View(), 300, 134, kFitSearchRadius, 20, ways));
    REQUIRE(ways.size() >= 2);
    double tx, ty, sx, sy;
    kLevel.Tangent(260, &tx, &ty);
    side.Tangent(300, &sx, &sy);
    bool level = false, down = false;
    for (const LineAnchor& w : ways) {
        level = level || std::fabs(w.dx * tx + w.dy * ty) > 0.99;
        down = down || std::fabs(w.dx * sx + w.dy * sy) > 0.99;
    }
    CHECK(level);
    CHECK(down);
}

// The walk from one anchor to the next stays on the centre line; across a label it bridges to
// where the line comes out; at a real end it stops and says where.
TEST_CASE("the walk follows the centre line, bridges what covers it, and stops where it ends")
{
    const Road bend = GentleRoad(0.1);
    SUBCASE("along a cased road under a label")
    {
        Picture picture(640, 480, kMapGround, Ground::kFlat, 4);
        DrawStyled(picture, bend, LineStyle{{178, 170, 160}, {255, 255, 255}, 10, 7});
        HaloLabel(picture, bend, bend.Length() / 2, 60, 2, Rgb8{255, 255, 255}, Rgb8{50, 50, 60});
        const std::vector<POINT> laid = LayTwo(bend, 0);
        LineAnchor anchors[2];
        for (int k = 0; k < 2; ++k)
            REQUIRE(FindRoad(picture.View(), laid[static_cast<std::size_t>(k)].x,
                             laid[static_cast<std::size_t>(k)].y, kFitSearchRadius, 20, anchors[k]));
        TracedLine line;
        int failed = -1;
        REQUIRE(TraceThrough(picture.View(), anchors, 2, line, &failed) == kTraceOk);
        double most = 0;
        for (std::size_t i = 0; i < line.xs.size(); ++i)
            most = std::max(most, Off(bend, line.xs[i], line.ys[i]));
        CHECK(most <= 1.0);
        CHECK(line.passes[1] == static_cast<int>(line.xs.size()) - 1);
    }
    SUBCASE("to a road that ends before the last anchor")
    {
        Picture picture(640, 480, kMapGround, Ground::kFlat, 4);
        picture.Draw(bend, 3, Rgb8{60, 60, 70}, true, {{bend.Length() * 0.5, bend.Length() * 0.7}});
        const std::vector<POINT> laid = LayTwo(bend, 1);
        LineAnchor anchors[2];
        for (int k = 0; k < 2; ++k)
            REQUIRE(FindRoad(picture.View(), laid[static_cast<std::size_t>(k)].x,
                             laid[static_cast<std::size_t>(k)].y, kFitSearchRadius, 20, anchors[k]));
        TracedLine line;
        int failed = -1;
        REQUIRE(TraceThrough(picture.View(), anchors, 2, line, &failed) == kTraceLost);
        CHECK(failed == 1);
        double ex, ey;
        bend.At(bend.Length() * 0.5, &ex, &ey);
        CHECK(std::hypot(line.lostX - ex, line.lostY - ey) <= 6.0);
    }
}

// The smoothing evens out a staircase of half a pixel and keeps a circle's radius.
TEST_CASE("the smoothing evens a staircase and keeps a bend")
{
    std::vector<double> xs, ys;
    for (int i = 0; i <= 200; ++i) {
        xs.push_back(i);
        ys.push_back(std::round(0.13 * i));  // a staircase along a slope
    }
    SmoothLine(xs, ys);
    double most = 0;
    for (std::size_t i = 10; i + 10 < xs.size(); ++i)
        most = std::max(most, std::fabs(ys[i] - 0.13 * xs[i]) * std::cos(std::atan(0.13)));
    CHECK(most <= 0.2);

    std::vector<double> cx, cy;
    const double r = 40;
    for (int i = 0; i <= 200; ++i) {
        const double a = i / r;  // a point a pixel apart
        cx.push_back(r * std::cos(a));
        cy.push_back(r * std::sin(a));
    }
    SmoothLine(cx, cy);
    for (std::size_t i = 0; i < cx.size(); ++i)
        CHECK(std::fabs(std::hypot(cx[i], cy[i]) - r) <= 0.05);
}
