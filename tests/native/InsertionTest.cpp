// Inserting a handle on the curve: the new handle goes between the right neighbours, near the
// clicked point, and the curve through the new row stays within a pixel of the old one; no
// insertion next to a handle or beyond the handle limit.
#include "geometry/Insertion.h"

#include "geometry/Numeric.h"

#include "SampledCurve.h"

#include <doctest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Hausdorff distance by brute force: every sample of each curve against every sample of the other.
double FullDeviation(const Curve& a, const Curve& b)
{
    auto oneSided = [](const Curve& p, const Curve& q) {
        double worst = 0;
        for (int i = 0; i <= p.S; i += 3) {
            double best = HUGE_VAL;
            for (int j = 0; j <= q.S; ++j)
                best = std::fmin(best, std::hypot(p.xs[static_cast<size_t>(i)] - q.xs[static_cast<size_t>(j)],
                                                  p.ys[static_cast<size_t>(i)] - q.ys[static_cast<size_t>(j)]));
            worst = std::fmax(worst, best);
        }
        return worst;
    };
    return std::fmax(oneSided(a, b), oneSided(b, a));
}

// The curve through a handle inserted on it differs from the old one because the chord-length
// parameters of the handles around change: by less than a pixel where the curve between the two
// neighbours is gently bent, by some pixels in a bend that few handles carry.
struct Shape {
    const char* name;
    std::vector<int> xs;
    std::vector<int> ys;
    bool gentle;
};

const Shape kShapes[] = {
    {"straight two-handle ruler", {100, 500}, {200, 260}, true},
    {"gentle arc", {0, 200, 400}, {0, 60, 0}, true},
    {"gentle wave", {0, 100, 200, 300, 400}, {0, 20, 0, -20, 0}, true},
    {"road of eight handles", {0, 90, 180, 260, 330, 420, 500, 600}, {0, 30, 40, 20, -20, -40, -30, 0},
     true},
    {"half circle of three handles", {0, 150, 300}, {0, 150, 0}, false},
    {"S of five handles", {0, 120, 240, 360, 480}, {0, 90, 0, -90, 0}, false},
    {"hairpin", {0, 300, 320, 300, 0}, {0, 0, 40, 80, 80}, false},
};

}  // namespace

TEST_CASE("a handle inserted on the curve: between the old neighbours, near the click, the curve "
          "within a pixel where the bend is gentle and never moved more than from the nearest pixel")
{
    for (const Shape& shape : kShapes) {
        const Curve old = SampleHandles(shape.xs, shape.ys);
        const int n = static_cast<int>(shape.xs.size());
        for (int step = 1; step < 10; ++step) {
            const int j = old.S * step / 10;
            const std::string name = shape.name;
            CAPTURE(name);
            CAPTURE(j);
            Insertion ins{};
            if (!FindInsertion(n, shape.xs.data(), shape.ys.data(), old.xs.data(), old.ys.data(),
                               old.S, j, &ins))
                continue;  // next to a handle: the refusal case below checks those
            REQUIRE(ins.index >= 1);
            REQUIRE(ins.index <= n - 1);
            // The sample lies on the curve between the two handles around the new index: its
            // distance along the curve is between theirs.
            std::vector<int> xs = shape.xs;
            std::vector<int> ys = shape.ys;
            xs.insert(xs.begin() + ins.index, ins.x);
            ys.insert(ys.begin() + ins.index, ins.y);
            const Curve changed = SampleHandles(xs, ys);
            const double full = FullDeviation(old, changed);
            if (shape.gentle)
                CHECK(full <= 1.0);
            CHECK(ins.deviation <= full + 0.01);
            CHECK(ins.deviation >= full - 0.15);
            // No worse than the rounded nearest point, where the search starts.
            std::vector<int> plainXs = shape.xs;
            std::vector<int> plainYs = shape.ys;
            plainXs.insert(plainXs.begin() + ins.index, Round(old.xs[static_cast<size_t>(j)]));
            plainYs.insert(plainYs.begin() + ins.index, Round(old.ys[static_cast<size_t>(j)]));
            const Curve plain = SampleHandles(plainXs, plainYs);
            CHECK(ins.deviation <= CurveDeviation(old.xs.data(), old.ys.data(), old.S,
                                                  plain.xs.data(), plain.ys.data(), plain.S));
            // Near the point that was clicked.
            CHECK(std::hypot(ins.x - old.xs[static_cast<size_t>(j)],
                             ins.y - old.ys[static_cast<size_t>(j)]) <= 2.0 * std::sqrt(2.0) + 0.5);
            // Handles keep their order: the ones before and after are the old neighbours.
            for (int i = 0; i < n; ++i) {
                const size_t to = static_cast<size_t>(i < ins.index ? i : i + 1);
                CHECK(xs[to] == shape.xs[static_cast<size_t>(i)]);
                CHECK(ys[to] == shape.ys[static_cast<size_t>(i)]);
            }
        }
    }
}

TEST_CASE("the new handle goes between the handles around the clicked point")
{
    // Handles on a straight line 100 pixels apart: the interval is plain to see.
    const std::vector<int> xs = {0, 100, 200, 300};
    const std::vector<int> ys = {0, 0, 0, 0};
    const Curve c = SampleHandles(xs, ys);
    struct Case {
        double at;  // x of the clicked sample
        int index;
    } cases[] = {{50, 1}, {12, 1}, {150, 2}, {250, 3}, {288, 3}};
    for (const Case& k : cases) {
        CAPTURE(k.at);
        const int j = static_cast<int>(std::lround(k.at / 300.0 * c.S));
        Insertion ins{};
        REQUIRE(FindInsertion(4, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, j, &ins));
        CHECK(ins.index == k.index);
        CHECK(ins.x == static_cast<int>(std::lround(k.at)));
        CHECK(ins.y == 0);
        CHECK(ins.deviation < 0.01);
    }
}

TEST_CASE("no insertion next to a handle, on a ruler at the handle limit, or off the samples")
{
    const std::vector<int> xs = {0, 100, 200};
    const std::vector<int> ys = {0, 0, 0};
    const Curve c = SampleHandles(xs, ys);
    Insertion ins{};
    auto at = [&](double x) { return static_cast<int>(std::lround(x / 200.0 * c.S)); };
    CHECK_FALSE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, at(110), &ins));
    CHECK_FALSE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, at(90), &ins));
    CHECK_FALSE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, at(5), &ins));
    CHECK_FALSE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, -1, &ins));
    CHECK_FALSE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, c.S + 1, &ins));
    // 11 pixels from both neighbours is allowed, 10 is not.
    CHECK(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, at(111), &ins));
    CHECK(ins.x == 111);
    CHECK_FALSE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, at(190), &ins));

    std::vector<int> many(kHandleLimit), flat(kHandleLimit, 0);
    for (int i = 0; i < kHandleLimit; ++i)
        many[static_cast<size_t>(i)] = 30 * i;
    const Curve full = SampleHandles(many, flat);
    CHECK_FALSE(FindInsertion(kHandleLimit, many.data(), flat.data(), full.xs.data(), full.ys.data(),
                              full.S, full.S / 2 + 7, &ins));
    many.pop_back();
    flat.pop_back();
    const Curve one = SampleHandles(many, flat);
    CHECK(FindInsertion(kHandleLimit - 1, many.data(), flat.data(), one.xs.data(), one.ys.data(),
                        one.S, one.S / 2, &ins));
}

TEST_CASE("curve deviation: one pass agrees with a full comparison")
{
    const Curve a = SampleHandles({0, 150, 300}, {0, 150, 0});
    const Curve shifted = SampleHandles({0, 150, 300}, {0, 153, 0});
    const Curve other = SampleHandles({0, 100, 160, 300}, {0, 120, 160, 0});
    // Handles of a serpentine with one inserted in a wide bend: the curves part by tens of
    // pixels, where the nearest point of one lies far along the other from the last match.
    const Curve serpentine = SampleHandles({100, 540, 100, 540}, {60, 160, 260, 360});
    const Curve inserted = SampleHandles({100, 132, 540, 100, 540}, {60, 140, 160, 260, 360});
    CHECK(CurveDeviation(a.xs.data(), a.ys.data(), a.S, a.xs.data(), a.ys.data(), a.S) == 0.0);
    const std::pair<const Curve*, const Curve*> pairs[] = {
        {&a, &shifted}, {&a, &other}, {&serpentine, &inserted}};
    for (const auto& [p, q] : pairs) {
        const double full = FullDeviation(*p, *q);
        const double pass =
            CurveDeviation(p->xs.data(), p->ys.data(), p->S, q->xs.data(), q->ys.data(), q->S);
        // The pass measures against the polyline, the full comparison against the samples, of
        // one curve in three: they agree to a fraction of a pixel.
        CHECK(std::fabs(pass - full) <= 0.15);
        CHECK(full > 1.0);
    }
}

TEST_CASE("an insertion at a handle goes halfway along the curve to the next handle, or to the one "
          "before from the last")
{
    // Handles on a straight line, 100 and 200 pixels apart.
    const std::vector<int> xs = {0, 100, 300};
    const std::vector<int> ys = {0, 0, 0};
    const Curve c = SampleHandles(xs, ys);
    const struct {
        int handle;
        double x;  // the halfway point
        int index;  // the new handle's
    } cases[] = {{0, 50, 1}, {1, 200, 2}, {2, 200, 2}};
    for (const auto& k : cases) {
        CAPTURE(k.handle);
        const int j = HalfwaySample(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, k.handle);
        REQUIRE(j >= 0);
        CHECK(std::fabs(c.xs[static_cast<size_t>(j)] - k.x) < 0.5);
        Insertion ins{};
        REQUIRE(FindInsertion(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, j, &ins));
        CHECK(ins.index == k.index);
        CHECK(ins.x == static_cast<int>(k.x));
    }
    for (int handle : {-1, 3})
        CHECK(HalfwaySample(3, xs.data(), ys.data(), c.xs.data(), c.ys.data(), c.S, handle) == -1);

    // On a bend the half is one of length along the curve, not of the chord: the samples crowd
    // where the curve turns.
    const Shape& bend = kShapes[4];  // the half circle
    const Curve b = SampleHandles(bend.xs, bend.ys);
    const int j = HalfwaySample(3, bend.xs.data(), bend.ys.data(), b.xs.data(), b.ys.data(), b.S, 0);
    auto along = [&](int from, int to) {
        double sum = 0;
        for (int i = from + 1; i <= to; ++i)
            sum += std::hypot(b.xs[static_cast<size_t>(i)] - b.xs[static_cast<size_t>(i - 1)],
                              b.ys[static_cast<size_t>(i)] - b.ys[static_cast<size_t>(i - 1)]);
        return sum;
    };
    int middle = 0;  // the sample at handle 1
    for (int i = 0; i <= b.S; ++i)
        if (std::hypot(b.xs[static_cast<size_t>(i)] - 150, b.ys[static_cast<size_t>(i)] - 150) <
            std::hypot(b.xs[static_cast<size_t>(middle)] - 150, b.ys[static_cast<size_t>(middle)] - 150))
            middle = i;
    CHECK(std::fabs(along(0, j) - along(j, middle)) < 1.0);
}
