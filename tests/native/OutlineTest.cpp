// Band outline polygon, its capacity rule, and the point constructions off the curve.
#include "geometry/Core.h"
#include "geometry/Numeric.h"
#include "geometry/Outline.h"

#include <doctest.h>

#include <cmath>
#include <vector>

namespace {

struct Curve {
    std::vector<double> xs;
    std::vector<double> ys;
    int S = 0;
};

Curve SampleHandles(std::vector<int> xs, std::vector<int> ys)
{
    const int n = static_cast<int>(xs.size());
    Curve c;
    c.S = SampleCount(n, xs.data(), ys.data());
    c.xs.resize(static_cast<size_t>(c.S) + 1);
    c.ys.resize(static_cast<size_t>(c.S) + 1);
    CCore core;
    core.Compute(n, c.S, c.xs.data(), c.ys.data(), xs.data(), ys.data());
    return c;
}

// Samples 1 pixel apart along y = 0, x = 0..S.
Curve Straight(int S)
{
    Curve c;
    c.S = S;
    for (int j = 0; j <= S; ++j) {
        c.xs.push_back(j);
        c.ys.push_back(0);
    }
    return c;
}

std::vector<POINT> Outline(const Curve& c, bool reversed, int factor = 1)
{
    CMyArray<POINT> buffer;
    const int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, factor);
    return std::vector<POINT>(buffer.data, buffer.data + count);
}

// The band of the ruler from (0, 0) to (100, 0): far edge at y = farY.
std::vector<POINT> HorizontalBand(int farY)
{
    std::vector<POINT> v = {{-14, farY}, {-14, 0}};
    for (int x = 0; x <= 100; ++x)
        v.push_back({x, 0});
    v.push_back({114, 0});
    v.push_back({114, farY});
    for (int x = 100; x >= 0; --x)
        v.push_back({x, farY});
    return v;
}

void CheckSame(const std::vector<POINT>& actual, const std::vector<POINT>& expected)
{
    REQUIRE(actual.size() == expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        CAPTURE(i);
        CHECK(actual[i].x == expected[i].x);
        CHECK(actual[i].y == expected[i].y);
    }
}

int OverflowValue(const Curve& c, int factor)
{
    CMyArray<POINT> buffer;
    try {
        OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, false, factor);
    } catch (int signal) {
        return signal;
    }
    return 0;
}

} // namespace

TEST_CASE("the two-handle ruler has a 206-vertex outline")
{
    const Curve c = SampleHandles({0, 100}, {0, 0});
    REQUIRE(c.S == 500);

    SUBCASE("band above the edge")
    {
        CheckSame(Outline(c, false), HorizontalBand(-20));
    }
    SUBCASE("reversed: band below the edge")
    {
        CheckSame(Outline(c, true), HorizontalBand(20));
    }
    SUBCASE("heading down the screen: the same band turned a quarter turn")
    {
        const Curve down = SampleHandles({0, 0}, {0, 100});
        std::vector<POINT> turned;
        for (const POINT& p : HorizontalBand(-20))
            turned.push_back({-p.y, p.x});
        const std::vector<POINT> actual = Outline(down, false);
        CHECK(actual[0].x == 20);
        CHECK(actual[0].y == -14);
        CheckSame(actual, turned);
    }
}

TEST_CASE("the outline of a bent ruler has no repeated vertex after the start cap")
{
    const Curve c = SampleHandles({100, 200, 300, 400, 380}, {100, 150, 100, 180, 300});
    const std::vector<POINT> v = Outline(c, false);
    REQUIRE(v.size() > 5);
    CHECK(static_cast<int>(v.size()) <= (2 * c.S) / 3 + 128 - 1);
    for (size_t i = 3; i < v.size(); ++i) {
        CAPTURE(i);
        CHECK((v[i].x != v[i - 1].x || v[i].y != v[i - 1].y));
    }
    // Far-edge vertices lie a band's width from the curve.
    for (size_t i = static_cast<size_t>(3 + c.S / 10); i < v.size(); i += 7) {
        double nearest = 1e9;
        for (size_t j = 0; j <= static_cast<size_t>(c.S); ++j)
            nearest = std::fmin(nearest, std::hypot(v[i].x - c.xs[j], v[i].y - c.ys[j]));
        CHECK((nearest < 0.75 || std::fabs(nearest - 20) < 1.5));
    }
}

TEST_CASE("the buffer overflows when the count reaches capacity - 1")
{
    // Samples 1 pixel apart: 2S + 5 vertices before the closing one; capacity (2S) / 3 + 128.
    SUBCASE("S = 91: 187 vertices reach 188 - 1")
    {
        CHECK(OverflowValue(Straight(91), 1) == kOverflowSignal);
    }
    SUBCASE("one rounded duplicate fewer: 186 vertices fit")
    {
        Curve c = Straight(91);
        c.xs[1] = 0.2;
        CHECK(Outline(c, false).size() == 186);
    }
    SUBCASE("factor 2 gives (4 S) / 3 + 128 and the same curve fits")
    {
        const Curve c = Straight(91);
        CMyArray<POINT> buffer;
        const int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, false, 2);
        CHECK(buffer.size == (4 * 91) / 3 + 128);
        CHECK(count == 188);
    }
    SUBCASE("factor 1 sizes the buffer to (2 S) / 3 + 128")
    {
        const Curve c = Straight(90);
        CMyArray<POINT> buffer;
        CHECK(OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, false, 1) == 186);
        CHECK(buffer.size == 188);
    }
}

TEST_CASE("NormalPoint: the normal turns clockwise, a further half turn when reversed")
{
    POINT p;
    CHECK(NormalPoint(&p, false, 20, 0, 0, 1, 0) == kHalfPi);
    CHECK(p.x == 0);
    CHECK(p.y == 20);

    CHECK(NormalPoint(&p, true, 20, 0, 0, 1, 0) == kHalfPi + kPi);
    CHECK(p.x == 0);
    CHECK(p.y == -20);

    SUBCASE("a zero-length segment heads right")
    {
        CHECK(NormalPoint(&p, false, 20, 5, 7, 5, 7) == kHalfPi);
        CHECK(p.x == 5);
        CHECK(p.y == 27);
    }
    SUBCASE("negative distance, heading up and to the left")
    {
        const double a = NormalPoint(&p, false, -10, 50, 50, 40, 40);
        CHECK(a == doctest::Approx(-kPi / 4));
        CHECK(p.x == Round(50 - 10 * std::cos(a)));
        CHECK(p.y == Round(50 - 10 * std::sin(a)));
        CHECK(p.x == 43);
        CHECK(p.y == 57);
    }
}

TEST_CASE("CapPoint: off the normal and back along the tangent")
{
    struct Case {
        int a, b;
        bool reversed;
        double x0, y0, x1, y1;
        int x, y;
    };
    const Case cases[] = {
        {0, 40, false, 100, 0, 90, 0, 140, 0},
        {0, 40, true, 100, 0, 90, 0, 140, 0},
        {-20, 14, false, 0, 0, 1, 0, -14, -20},
        {-20, 14, true, 0, 0, 1, 0, -14, 20},
        {20, 14, false, 100, 0, 99, 0, 114, -20},
        {0, 14, false, 3, 3, 3, 3, -11, 3},  // zero-length: heads right
        {0, 14, false, 0, 0, 0, 1, 0, -14},
    };
    for (const Case& c : cases) {
        CAPTURE(c.a);
        CAPTURE(c.b);
        CAPTURE(c.reversed);
        POINT p;
        CapPoint(c.a, &p, c.reversed, c.b, c.x0, c.y0, c.x1, c.y1);
        CHECK(p.x == c.x);
        CHECK(p.y == c.y);
    }
}
