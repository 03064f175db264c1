// Curve solver: parameters and moments, the curve through the handles, sampling and counts.
#include "geometry/NaturalSpline.h"

#include <doctest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One row of handles as two parallel arrays. Both need the same length, because Count reads xs
// alone and the tests hand out bare data pointers for both.
struct Handles {
    std::vector<int> xs;
    std::vector<int> ys;
    int Count() const
    {
        return static_cast<int>(xs.size());
    }
};

// Samples of a curve, with room for S + 1 points.
struct Samples {
    std::vector<double> xs;
    std::vector<double> ys;
    explicit Samples(int S) : xs(static_cast<size_t>(S) + 1), ys(static_cast<size_t>(S) + 1) { }
};

// Runs the solver and returns its points. The solver comes in by reference because the tests read
// its parameters and moments afterwards; those must be used with the same handles, since a moment
// describes only the bending and the positions come from the handles.
Samples Sample(CNaturalSpline& core, const Handles& h, int S)
{
    Samples s(S);
    core.Compute(h.Count(), S, s.xs.data(), s.ys.data(), h.xs.data(), h.ys.data());
    return s;
}

// Comparing bits is stricter than ==: it tells 0.0 from -0.0 and lets a NaN equal itself. The copy
// through memcpy avoids reading a double through an integer pointer, which the language does not
// allow.
std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The evaluation written out plainly: its own bisection for every t, the formula as it
// reads, nothing shared with the solver's code.
double PlainEvaluate(const CNaturalSpline& core, const double* M, const int* v, double t)
{
    const double* p = core.params.data;
    int lo = 0;
    int hi = core.pointCount - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // The strict comparison finds the first parameter that is not below t, so a t exactly on a
        // handle belongs to the interval on its left. With parameters 0, 1/4, 3/4, 1 and t = 1/4
        // the search ends at lo = 1, hence k = 0. Among equal parameters it stops at the first,
        // which keeps an empty span in the middle from being chosen.
        if (t > p[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    const int k = lo > 0 ? lo - 1 : 0;
    const double h = p[k + 1] - p[k];
    const double u = t - p[k];
    // An empty interval is met at t = 0 when the first two handles coincide. There u is 0 and the
    // result is the handle itself; the general formula would divide by zero.
    if (h == 0)
        return (M[k] * 3) * u * u + v[k];
    const double dv = static_cast<double>(v[k + 1] - v[k]);
    // M holds a sixth of the second derivative, so the square term is 3 M[k]. B is chosen so that
    // the cubic reaches v[k + 1] at u = h. The order of operations matters here and below: one
    // test compares the result bit for bit, and regrouping can change the last bit.
    const double B = dv / h - (M[k] + M[k] + M[k + 1]) * h;
    const double C = ((M[k + 1] - M[k]) * u) / h + M[k] * 3;
    return u * (B + C * u) + v[k];
}

// Row of handles with a fixed seed: a wandering walk with steps of 5 to 80 pixels.
Handles RandomHandles(std::mt19937& rng, int n)
{
    std::uniform_int_distribution<int> step(-80, 80);
    Handles h;
    int x = 0;
    int y = 0;
    for (int i = 0; i < n; ++i) {
        h.xs.push_back(x);
        h.ys.push_back(y);
        int dx = 0;
        int dy = 0;
        // Starts from a zero step, so it draws at least once, and draws again while the step is
        // too short. Neighbouring handles therefore never coincide, which the smoothness checks
        // rely on.
        while (std::abs(dx) + std::abs(dy) < 5) {
            dx = step(rng);
            dy = step(rng);
        }
        x += dx;
        y += dy;
    }
    return h;
}

// One-sided first and second derivatives of f at t, from the left (side -1) or the right,
// by difference formulas that are exact for a cubic up to rounding.
struct Slopes {
    double first;
    double second;
};

Slopes Differences(const CNaturalSpline& core, const double* M, const int* v, double t, int side)
{
    // The sign of e picks the side. The four points reach 3e-4 from t, so the interval on that
    // side must be wider than this, or the formulas would mix two cubics.
    const double e = 1e-4 * side;
    double f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = PlainEvaluate(core, M, v, t + i * e);
    Slopes s;
    // The weights add up to zero, so a constant drops out; for f = t they leave 6e, giving slope
    // 1. As e keeps its sign, slopes from both sides are taken towards growing t and can be
    // compared directly.
    s.first = (-11 * f[0] + 18 * f[1] - 9 * f[2] + 2 * f[3]) / (6 * e);
    s.second = (2 * f[0] - 5 * f[1] + 4 * f[2] - f[3]) / (e * e);
    return s;
}

}  // namespace

TEST_CASE("four handles give the known parameters and moments")
{
    const Handles h{{100, 200, 300, 400}, {100, 150, 100, 180}};
    CNaturalSpline core;
    Sample(core, h, SampleCount(h.Count(), h.xs.data(), h.ys.data()));

    REQUIRE(core.pointCount == 4);
    // Parameters are the chord lengths added up and divided by their total: 111.80, 111.80 and
    // 128.06 give 111.80 / 351.67 = 0.3179 for the second handle.
    const double* t = core.params.data;
    CHECK(t[0] == 0);
    CHECK(t[1] == 0.31792199216439426);
    CHECK(t[2] == 0.6358439843287885);
    CHECK(t[3] == 1);

    const double* mx = core.momentsX.data;
    const double* my = core.momentsY.data;
    CHECK(mx[0] == 0);
    CHECK(mx[1] == doctest::Approx(7.77142).epsilon(1e-6));
    CHECK(mx[2] == doctest::Approx(-31.08567).epsilon(1e-6));
    CHECK(mx[3] == 0);
    CHECK(my[0] == 0);
    CHECK(my[1] == doctest::Approx(-336.00172).epsilon(1e-6));
    CHECK(my[2] == doctest::Approx(354.63662).epsilon(1e-6));
    CHECK(my[3] == 0);
}

TEST_CASE("the curve passes through every handle and joins smoothly at each")
{
    std::mt19937 rng(20261220);
    std::vector<Handles> rows = {
        {{0, 50, 100}, {0, 80, 0}},  // three handles
        {{100, 200, 300, 400}, {100, 150, 100, 180}},
        {{0, 10, 11, 200, 205, 400, 390}, {0, 300, -20, 40, 41, 0, 90}},
    };
    for (int n : {5, 9, 17})
        rows.push_back(RandomHandles(rng, n));

    for (const Handles& h : rows) {
        CAPTURE(h.Count());
        const int S = SampleCount(h.Count(), h.xs.data(), h.ys.data());
        CNaturalSpline core;
        const Samples s = Sample(core, h, S);
        const int n = h.Count();
        const double* t = core.params.data;

        CHECK(s.xs[0] == h.xs[0]);
        CHECK(s.ys[0] == h.ys[0]);
        // The first sample has u = 0 and gives the handle exactly; the last goes through the whole
        // cubic, so it may be off by rounding.
        CHECK(std::fabs(s.xs[static_cast<size_t>(S)] - h.xs.back()) < 1e-9);
        CHECK(std::fabs(s.ys[static_cast<size_t>(S)] - h.ys.back()) < 1e-9);

        for (int k = 0; k < n; ++k) {
            CAPTURE(k);
            CHECK(std::fabs(core.Evaluate(core.momentsX.data, h.xs.data(), t[k]) - h.xs[k]) < 1e-9);
            CHECK(std::fabs(core.Evaluate(core.momentsY.data, h.ys.data(), t[k]) - h.ys[k]) < 1e-9);
        }

        // Equal slopes and bending on both sides of every interior handle; no bending at the ends.
        for (const auto& coord : {std::make_pair(core.momentsX.data, h.xs.data()),
                                  std::make_pair(core.momentsY.data, h.ys.data())}) {
            for (int k = 1; k < n - 1; ++k) {
                CAPTURE(k);
                const Slopes left = Differences(core, coord.first, coord.second, t[k], -1);
                const Slopes right = Differences(core, coord.first, coord.second, t[k], 1);
                CHECK(left.first == doctest::Approx(right.first).epsilon(1e-6));
                // The tolerance is looser than for slopes because dividing by e * e = 1e-8
                // magnifies the rounding in the evaluated points.
                CHECK(left.second == doctest::Approx(right.second).epsilon(1e-4));
            }
            CHECK(std::fabs(Differences(core, coord.first, coord.second, 0, 1).second) < 0.1);
            CHECK(std::fabs(Differences(core, coord.first, coord.second, 1, -1).second) < 0.1);
        }
    }
}

TEST_CASE("coincident handles in the middle split the curve into two independent sides")
{
    const Handles h{{0, 60, 60, 160, 200}, {0, 80, 80, 20, 90}};
    CNaturalSpline core;
    Sample(core, h, SampleCount(h.Count(), h.xs.data(), h.ys.data()));
    const double* t = core.params.data;
    REQUIRE(t[1] == t[2]);

    for (const auto& coord : {std::make_pair(core.momentsX.data, h.xs.data()),
                              std::make_pair(core.momentsY.data, h.ys.data())}) {
        const double* M = coord.first;
        const int* v = coord.second;
        // The left side alone: 2 h_0 M_1 = 0 - s_0, as if the curve ended at the double handle.
        const double s0 = (v[1] - v[0]) / (t[1] - t[0]);
        // This moment makes the slope at the double handle, s0 + 2 h_0 M_1, zero. For x, h_0 is
        // about 0.3364 and s0 about 178.3, so M[1] is about -265. The slope checks below confirm
        // that the curve comes to rest there from both sides.
        CHECK(M[1] == doctest::Approx(-s0 / (2 * (t[1] - t[0]))));

        CHECK(std::fabs(core.Evaluate(M, v, t[1]) - v[1]) < 1e-9);
        CHECK(std::fabs(Differences(core, M, v, t[1], -1).first) < 1e-3);
        CHECK(std::fabs(Differences(core, M, v, t[1], 1).first) < 1e-3);
    }
}

TEST_CASE("coincident first handles: t = 0 lies on the empty interval and gives the handle")
{
    const Handles h{{30, 30, 130, 200}, {40, 40, 90, 10}};
    CNaturalSpline core;
    const int S = SampleCount(h.Count(), h.xs.data(), h.ys.data());
    const Samples s = Sample(core, h, S);
    REQUIRE(core.params.data[1] == 0);

    CHECK(core.Evaluate(core.momentsX.data, h.xs.data(), 0) == 30);
    CHECK(core.Evaluate(core.momentsY.data, h.ys.data(), 0) == 40);
    CHECK(s.xs[0] == 30);
    CHECK(s.ys[0] == 40);
    // A NaN fails this comparison too, so it also catches a division by the empty first interval.
    CHECK(std::fabs(s.xs[1] - 30) < 1);
    CHECK(std::fabs(s.xs[static_cast<size_t>(S)] - 200) < 1e-9);
}

TEST_CASE("the forward walk gives the bits of a plain bisection for every sample")
{
    std::mt19937 rng(7);
    std::vector<std::pair<Handles, int>> cases = {
        // Parameters 0, 1/4, 3/4, 1 and power-of-two S: samples fall exactly on handles.
        {{{0, 15, 45, 60}, {0, 20, -20, 0}}, 1024},
        {{{0, 64, 128}, {0, 0, 0}}, 64},
        // Empty spans at the start, in the middle and at the end.
        {{{5, 5, 90, 90, 170, 170}, {5, 5, 60, 60, 0, 0}}, 4096},
        {{{5, 5, 90, 90, 170, 170}, {5, 5, 60, 60, 0, 0}}, 999},
        {{{100, 200, 300, 400}, {100, 150, 100, 180}}, 1},
    };
    for (int n : {3, 6, 12, 40}) {
        Handles h = RandomHandles(rng, n);
        const int S = SampleCount(h.Count(), h.xs.data(), h.ys.data());
        cases.push_back({h, S});
        // One more interval moves the samples against the handles, so the same curve is walked
        // with a different step.
        cases.push_back({h, S + 1});
    }

    for (const auto& c : cases) {
        const Handles& h = c.first;
        const int S = c.second;
        CAPTURE(h.Count());
        CAPTURE(S);
        CNaturalSpline core;
        const Samples s = Sample(core, h, S);
        const double step = 1.0 / S;
        int mismatches = 0;
        for (int i = 0; i <= S; ++i) {
            // The t must be rounded as in the solver for the bits to agree: 3 * (1.0 / 10) and 3 /
            // 10.0 already differ in the last bit.
            const double ti = i * step;
            const size_t j = static_cast<size_t>(i);
            // Mismatches are counted and checked once, so a broken walk reports one number instead
            // of a failure for each sample.
            if (Bits(s.xs[j]) != Bits(PlainEvaluate(core, core.momentsX.data, h.xs.data(), ti)) ||
                Bits(s.ys[j]) != Bits(PlainEvaluate(core, core.momentsY.data, h.ys.data(), ti)))
                ++mismatches;
        }
        CHECK(mismatches == 0);
    }
}

TEST_CASE("two handles give a straight segment and leave the solver as it was")
{
    const Handles h{{10, 110}, {20, 20}};
    CNaturalSpline core;
    const Samples s = Sample(core, h, 500);
    for (int i = 0; i <= 500; ++i) {
        CAPTURE(i);
        CHECK(Bits(s.xs[static_cast<size_t>(i)]) == Bits(((110 - 10) / 500.0) * i + 10));
        CHECK(s.ys[static_cast<size_t>(i)] == 20);
    }
    CHECK(s.xs[500] == 110);
    // A null array and a size of -1 show that the straight segment never set up the solver's
    // storage.
    CHECK(core.params.data == nullptr);
    CHECK(core.momentsX.size == -1);

    // After a curve has been solved, a straight segment keeps that curve's state.
    const Handles curve{{0, 50, 100}, {0, 40, 0}};
    Sample(core, curve, 100);
    const double t1 = core.params.data[1];
    Sample(core, h, 500);
    // Still 3, not 2: code that reads the solver after a two-handle call sees the previous curve,
    // not the segment.
    CHECK(core.pointCount == 3);
    CHECK(core.params.data[1] == t1);
}

TEST_CASE("fewer than two handles write nothing")
{
    const int xs[] = {7};
    const int ys[] = {9};
    // The -1 marks untouched elements; three of them are the room that S = 2 asks for.
    double outX[3] = {-1, -1, -1};
    double outY[3] = {-1, -1, -1};
    CNaturalSpline core;
    core.Compute(1, 2, outX, outY, xs, ys);
    core.Compute(0, 2, outX, outY, xs, ys);
    for (int i = 0; i < 3; ++i) {
        CHECK(outX[i] == -1);
        CHECK(outY[i] == -1);
    }
}

TEST_CASE("SampleCount: five intervals per pixel of polyline, none below 10 pixels")
{
    struct Case {
        const char* name;
        Handles h;
        int expected;
    };
    // The limit applies to the whole polyline: two chords of 5 pixels make exactly 10 and give 50,
    // while 5 + 4.24 stays below and gives 0. The zigzag is 15.56 pixels long, so 77.78 is cut to
    // 77.
    const Case cases[] = {
        {"no handle", {{}, {}}, 0},
        {"one handle", {{5}, {5}}, 0},
        {"all on one point", {{3, 3, 3}, {4, 4, 4}}, 0},
        {"just below 10 pixels", {{0, 3, 6}, {0, 4, 7}}, 0},
        {"exactly 10 pixels", {{0, 3, 6}, {0, 4, 8}}, 50},
        {"straight 100 pixels", {{0, 100}, {0, 0}}, 500},
        {"truncated, not rounded",
         {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
         static_cast<int>(11 * std::sqrt(2.0) * 5)},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(SampleCount(c.h.Count(), c.h.xs.data(), c.h.ys.data()) == c.expected);
    }
}

TEST_CASE("SampleCount of far-apart positions from a hand-edited file does not wrap")
{
    // 50000 pixels apart: dx * dx alone is beyond 32 bits.
    const int xs[] = {-20000, 30000};
    const int ys[] = {0, 0};
    CHECK(SampleCount(2, xs, ys) == 250000);

    // Here each square fits a signed 32-bit integer, 1.6e9 and 0.9e9, but their sum of 2.5e9 does
    // not.
    const int dxs[] = {0, 40000};
    const int dys[] = {0, 30000};
    CHECK(SampleCount(2, dxs, dys) == 250000);

    // Opposite corners of the int range: even the 64-bit sum of squares would overflow.
    const int cx[] = {INT_MIN, INT_MAX - 1};
    const int cy[] = {INT_MIN, INT_MAX - 1};
    // The distance is about 6.07e9 pixels, and five times that is far beyond int, so the count
    // stops at INT_MAX.
    CHECK(SampleCount(2, cx, cy) == INT_MAX);
}
