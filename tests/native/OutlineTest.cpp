// Band outline polygon, its capacity rule, and the point constructions off the curve.
#include "geometry/NaturalSpline.h"
#include "geometry/Numeric.h"
#include "geometry/Outline.h"
#include "SampledCurve.h"

#include <doctest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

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

// Copies the polygon out of the CArray, which ends with this call. The count is taken as a length
// without a comparison with kOutlineOverflow, so the curve has to fit; overflow tests use
// OverflowValue.
std::vector<POINT> Outline(const Curve& c, bool reversed, int factor = 1)
{
    CArray<POINT> buffer;
    const int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, factor);
    return std::vector<POINT>(buffer.data, buffer.data + count);
}

// The band of the ruler from (0, 0) to (100, 0): far edge at y = farY.
std::vector<POINT> HorizontalBand(int farY)
{
    // The order is that of OutlinePolygon: far then near corner of the start cap, along the edge,
    // near then far corner of the end cap, and back along the far edge. That makes 2 + 101 + 2 +
    // 101 = 206 vertices, with the caps reaching 14 pixels past each end.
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
    CArray<POINT> buffer;
    const int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, false, factor);
    return count == kOutlineOverflow ? kOutlineOverflow : 0;
}

// The outline as the exact construction makes it, every offset point from NormalPoint and
// CapPoint, without the capacity rule; beforeClosing counts the vertices before the closing one.
struct ExactOutline {
    std::vector<POINT> vertices;
    size_t beforeClosing = 0;
};

// Needs S >= 1, as it reads samples 1 and S - 1.
ExactOutline Exact(const Curve& c, bool reversed)
{
    const double* xs = c.xs.data();
    const double* ys = c.ys.data();
    const int S = c.S;
    ExactOutline e;
    std::vector<POINT>& v = e.vertices;
    // Drops a point equal to the last vertex. It reads back(), so the vector must already hold
    // one; the caps and the first sample go in by plain push_back and may repeat.
    auto putNew = [&v](const POINT& p) {
        if (p.x != v.back().x || p.y != v.back().y)
            v.push_back(p);
    };
    POINT p;
    // At the start the heading runs from sample 0 to 1, at the end from S to S - 1, the opposite
    // way along the curve. The sign of the 20 therefore flips between the two caps to keep both
    // far corners on the same side.
    CapPoint(-20, &p, reversed, 14, xs[0], ys[0], xs[1], ys[1]);
    v.push_back(p);
    CapPoint(0, &p, reversed, 14, xs[0], ys[0], xs[1], ys[1]);
    v.push_back(p);
    v.push_back(POINT{Round(xs[0]), Round(ys[0])});
    for (int j = 1; j <= S; ++j)
        putNew(POINT{Round(xs[j]), Round(ys[j])});
    CapPoint(0, &p, reversed, 14, xs[S], ys[S], xs[S - 1], ys[S - 1]);
    v.push_back(p);
    CapPoint(20, &p, reversed, 14, xs[S], ys[S], xs[S - 1], ys[S - 1]);
    v.push_back(p);
    // Each far-edge point uses the chord back to the sample before it. Sample 0 has none before
    // it, so the closing vertex uses the chord forward to sample 1 with the distance negated.
    for (int j = S; j >= 1; --j) {
        NormalPoint(&p, reversed, 20, xs[j], ys[j], xs[j - 1], ys[j - 1]);
        putNew(p);
    }
    e.beforeClosing = v.size();
    NormalPoint(&p, reversed, -20, xs[0], ys[0], xs[1], ys[1]);
    putNew(p);
    return e;
}

// OutlinePolygon gives the exact construction's vertices, or the overflow exactly when they
// reach capacity - 1 before the closing vertex.
void CheckMatchesExact(const Curve& c, bool reversed, int factor)
{
    CAPTURE(reversed);
    CAPTURE(factor);
    CAPTURE(c.S);
    const ExactOutline exact = Exact(c, reversed);
    // Integer division, as in the buffer's own size: S = 91 and factor 1 give 182 / 3 + 128 = 188.
    const size_t capacity = static_cast<size_t>((2 * c.S * factor) / 3 + 128);
    CArray<POINT> buffer;
    const int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, factor);
    if (exact.beforeClosing >= capacity - 1) {
        CHECK(count == kOutlineOverflow);
        return;
    }
    REQUIRE(count != kOutlineOverflow);
    REQUIRE(count == static_cast<int>(exact.vertices.size()));
    size_t first = 0;
    // Finds the first differing vertex and reports it once with both points, instead of failing
    // for each later vertex that is out of step. The CHECK inside the branch below can't hold; it
    // prints the captures.
    while (first < exact.vertices.size() && buffer.data[first].x == exact.vertices[first].x &&
           buffer.data[first].y == exact.vertices[first].y)
        ++first;
    CAPTURE(first);
    if (first < exact.vertices.size()) {
        CAPTURE(buffer.data[first].x);
        CAPTURE(buffer.data[first].y);
        CAPTURE(exact.vertices[first].x);
        CAPTURE(exact.vertices[first].y);
        CHECK(first == exact.vertices.size());
    }
}

void CheckMatchesExact(const Curve& c)
{
    for (bool reversed : {false, true})
        for (int factor : {1, 2})
            CheckMatchesExact(c, reversed, factor);
}

double Uniform(std::mt19937& random, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(random);
}

// Both ends are included, so Integer(random, 0, 15) covers the 16 entries of an array.
int Integer(std::mt19937& random, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

// A handle row: wavy, straight across, straight down, at 45 degrees, or a tight cluster,
// with repeated handles now and then.
std::vector<std::vector<int>> RandomRow(std::mt19937& random)
{
    const int n = Integer(random, 2, 10);
    const int shape = Integer(random, 0, 4);
    const int spread = shape == 4 ? 12 : 500;
    std::vector<int> xs;
    std::vector<int> ys;
    const int x0 = Integer(random, -300, 300);
    const int y0 = Integer(random, -300, 300);
    for (int k = 0; k < n; ++k) {
        // k > 0 is tested first because back() needs an element. Later handles repeat the one
        // before with a chance of 1 in 8.
        if (k > 0 && Integer(random, 0, 7) == 0) {
            xs.push_back(xs.back());
            ys.push_back(ys.back());
            continue;
        }
        const int u = Integer(random, -spread, spread);
        const int w = Integer(random, -spread, spread);
        switch (shape) {
        case 1:
            xs.push_back(x0 + u);
            ys.push_back(y0);
            break;
        case 2:
            xs.push_back(x0);
            ys.push_back(y0 + u);
            break;
        case 3:
            xs.push_back(x0 + u);
            ys.push_back(y0 - u);
            break;
        default:
            xs.push_back(x0 + u);
            ys.push_back(y0 + w);
            break;
        }
    }
    return {xs, ys};
}

// Moves the points j - 1 and j together so that the quick far-edge value of the chord from
// j to j - 1 (x0 - dy * 20 / r for x, y0 + dx * 20 / r for y) lands `offset` from a value
// that Round sends to the next integer.
void OntoBoundary(Curve& c, size_t j, bool reversed, bool alongX, double offset)
{
    std::vector<double>& moved = alongX ? c.xs : c.ys;
    // Both points move by the same amount, so the chord keeps its direction and the far-edge value
    // moves with them. The later passes take up the rounding error left by the additions.
    for (int pass = 0; pass < 3; ++pass) {
        const double dx = c.xs[j - 1] - c.xs[j];
        const double dy = c.ys[j - 1] - c.ys[j];
        // Divides by the chord's length, so the two points must differ; ChosenChords skips pairs
        // that coincide.
        const double step = (reversed ? -20.0 : 20.0) / std::sqrt(dx * dx + dy * dy);
        const double v = alongX ? c.xs[j] - dy * step : c.ys[j] + dx * step;
        // For v = 37.3 and offset 0 the target is 37.5 / 1.000000000000001, about 4e-14 below
        // 37.5.
        const double target = (std::floor(v) + 0.5) / 1.000000000000001 + offset;
        moved[j - 1] += target - v;
        moved[j] += target - v;
    }
}

// Samples on chords where a normal found without atan2, cos and sin could round otherwise:
// zero-length chords, chords exactly or nearly across or down, at 45 degrees, between
// half-pixel positions, and pairs moved so that a far-edge value lies a hair from a
// rounding boundary, on either side of the quick path's clearance.
Curve ChosenChords(std::mt19937& random, int S, bool reversed)
{
    const double offsets[] = {0,     1e-16, -1e-16, 1e-15,  -1e-15,  1e-14, -1e-14, 1e-12,
                              -1e-9, 9e-8,  -9e-8,  1.1e-7, -1.1e-7, 1e-6,  -1e-6,  0.25};
    const double steps[] = {0.5, 0.2, 1.0, 0.25, 0.125};
    Curve c;
    c.S = S;
    double x = Integer(random, -400, 400) + 0.5;
    double y = Integer(random, -400, 400) + 0.5 * Integer(random, 0, 1);
    c.xs.push_back(x);
    c.ys.push_back(y);
    for (int j = 1; j <= S; ++j) {
        const double a = steps[Integer(random, 0, 4)] * (Integer(random, 0, 1) ? 1 : -1);
        const double b = steps[Integer(random, 0, 4)] * (Integer(random, 0, 1) ? 1 : -1);
        switch (Integer(random, 0, 7)) {
        case 0:
            break;
        case 1:
            x += a;
            break;
        case 2:
            y += a;
            break;
        case 3:
            x += a;
            y += a;
            break;
        case 4:
            x += a;
            y -= a;
            break;
        case 5:
            x += a;
            y += Uniform(random, -1e-12, 1e-12);
            break;
        case 6:
            x += Uniform(random, -1e-12, 1e-12);
            y += a;
            break;
        default:
            x += a;
            y += b * Uniform(random, 0, 1);
            break;
        }
        c.xs.push_back(x);
        c.ys.push_back(y);
    }
    // Moves samples 1 and 2, 4 and 5, 7 and 8, and so on. No sample belongs to two pairs, so a
    // later move leaves an earlier pair's chord as it was; the first and the last sample stay put.
    for (size_t j = 2; j + 1 < c.xs.size(); j += 3) {
        const double offset = offsets[Integer(random, 0, 15)];
        const double dx = c.xs[j - 1] - c.xs[j];
        const double dy = c.ys[j - 1] - c.ys[j];
        if (dx == 0 && dy == 0)
            continue;
        // 0 adjusts x, 1 adjusts y, 2 both. Moving the pair along y leaves dx and dy as they were,
        // so the second call doesn't undo the first beyond rounding.
        const int which = Integer(random, 0, 2);
        if (which != 1)
            OntoBoundary(c, j, reversed, true, offset);
        if (which != 0)
            OntoBoundary(c, j, reversed, false, offsets[Integer(random, 0, 15)]);
    }
    return c;
}

}  // namespace

TEST_CASE("the far edge is vertex for vertex the exact construction's")
{
    // The fixed seed makes a failure repeatable with the same standard library; another one's
    // distributions may turn it into other values.
    std::mt19937 random(20261220);

    SUBCASE("sampled curves through random handle rows")
    {
        for (int row = 0; row < 60; ++row) {
            CAPTURE(row);
            const std::vector<std::vector<int>> h = RandomRow(random);
            const Curve c = SampleHandles(h[0], h[1]);
            if (c.S > 0)
                CheckMatchesExact(c);
        }
    }
    SUBCASE("chosen chords and far-edge values a hair from a rounding boundary")
    {
        for (int curve = 0; curve < 200; ++curve) {
            CAPTURE(curve);
            // The pairs are set up for the far edge on one side of the curve, so the check must
            // use the same flag. On the other side the values would no longer lie at a rounding
            // boundary by design.
            const bool reversed = curve % 2 != 0;
            const Curve c = ChosenChords(random, Integer(random, 1, 900), reversed);
            for (int factor : {1, 2})
                CheckMatchesExact(c, reversed, factor);
        }
    }
    SUBCASE("samples far off, not finite or not a number")
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Curve c;
        const double values[] = {0,   0.5,  1048575.6, 1048576.5, -2e6, 3e12,
                                 inf, -inf, nan,       7.5,       7.5};
        for (double u : values)
            for (double w : {0.0, -0.5, 1048576.0, nan}) {
                // Each pair goes in both ways round, so x and y both meet the extreme values: 11 *
                // 4 * 2 = 88 samples, S = 87. At most 2 * 87 + 5 = 179 vertices come before the
                // closing one, below 186 - 1, so no overflow cuts the comparison short.
                c.xs.push_back(u);
                c.ys.push_back(w);
                c.xs.push_back(w);
                c.ys.push_back(u);
            }
        c.S = static_cast<int>(c.xs.size()) - 1;
        CheckMatchesExact(c);
    }
}

TEST_CASE("the two-handle ruler has a 206-vertex outline")
{
    const Curve c = SampleHandles({0, 100}, {0, 0});
    // 500 chords over 100 pixels average 0.2 pixels each, so runs of samples round to one point
    // and 501 samples leave 101 edge vertices.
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
        // (x, y) to (-y, x) turns right into down, as y grows downwards: the corner (-14, -20)
        // becomes (20, -14).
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
    // A polygon that fits has at most capacity - 2 vertices before the closing one, which may add
    // one more.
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
        // Rounding moves a vertex by at most half a pixel along each axis, about 0.71 in all,
        // hence 0.75 for vertices on the edge itself; the others must lie about 20 away.
        CHECK((nearest < 0.75 || std::fabs(nearest - 20) < 1.5));
    }
}

TEST_CASE("the buffer overflows when the count reaches capacity - 1")
{
    // Samples 1 pixel apart: 2S + 5 vertices before the closing one; capacity (2S) / 3 + 128.
    SUBCASE("S = 91: 187 vertices reach 188 - 1")
    {
        CHECK(OverflowValue(Straight(91), 1) == kOutlineOverflow);
    }
    SUBCASE("one rounded duplicate fewer: 186 vertices fit")
    {
        Curve c = Straight(91);
        // Samples 0 and 1 now both round to x = 0. That drops one near-edge vertex, so 186 come
        // before the closing one, which in turn repeats the last far-edge vertex and is dropped as
        // well.
        c.xs[1] = 0.2;
        CHECK(Outline(c, false).size() == 186);
    }
    SUBCASE("factor 2 gives (4 S) / 3 + 128 and the same curve fits")
    {
        const Curve c = Straight(91);
        CArray<POINT> buffer;
        const int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, false, 2);
        CHECK(buffer.size == (4 * 91) / 3 + 128);
        // 2 * 91 + 5 = 187 vertices and the closing one, within a buffer of 364 / 3 + 128 = 249.
        CHECK(count == 188);
    }
    SUBCASE("factor 1 sizes the buffer to (2 S) / 3 + 128")
    {
        const Curve c = Straight(90);
        CArray<POINT> buffer;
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
        // The heading is -3/4 pi; a quarter turn on, the normal is at -pi / 4. Distance -10 goes
        // against it: x = 50 - 7.07 rounds to 43 and y = 50 + 7.07 to 57.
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
        // a is the distance along the normal, b the distance from (x0, y0) directly away from (x1,
        // y1). Reversing flips the side that a goes to and leaves b alone, as the first two rows
        // show with a = 0.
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
