// Length along the sampled curve: exact on straight rulers, equal to the spline's own arc length
// on curves, in step with the graduations, and the nearest-sample search against a full scan.
#include "geometry/ArcLength.h"
#include "view/ReadoutText.h"

#include "SampledCurve.h"

#include <doctest.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_interp.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::wstring Shown(double value)
{
    wchar_t text[64];
    FormatReadout(value, text, 64, L".");
    return text;
}

struct Measured {
    Curve curve;
    CArcLength arc;
    explicit Measured(const std::vector<int>& xs, const std::vector<int>& ys)
        : curve(SampleHandles(xs, ys))
    {
        arc.Measure(curve.xs.data(), curve.ys.data(), curve.S);
    }
};

// Arc length of the natural cubic spline through the handles over the chord-length parameter,
// from t = 0 to t_end, by GSL: its own spline of each coordinate and adaptive quadrature of the
// speed, interval by interval so that every integrand is smooth.
double SplineArcLength(const std::vector<int>& xs, const std::vector<int>& ys, double tEnd)
{
    const size_t n = xs.size();
    std::vector<double> t(n, 0.0), x(n), y(n);
    for (size_t k = 0; k < n; ++k) {
        x[k] = xs[k];
        y[k] = ys[k];
        if (k > 0)
            t[k] = t[k - 1] + std::hypot(x[k] - x[k - 1], y[k] - y[k - 1]);
    }
    for (size_t k = 1; k < n; ++k)
        t[k] /= t[n - 1];

    gsl_interp* sx = gsl_interp_alloc(gsl_interp_cspline, n);
    gsl_interp* sy = gsl_interp_alloc(gsl_interp_cspline, n);
    gsl_interp_init(sx, t.data(), x.data(), n);
    gsl_interp_init(sy, t.data(), y.data(), n);
    struct Speed {
        gsl_interp* sx;
        gsl_interp* sy;
        const double* t;
        const double* x;
        const double* y;
    } speed{sx, sy, t.data(), x.data(), y.data()};
    gsl_function f;
    f.function = [](double u, void* p) {
        const Speed& s = *static_cast<Speed*>(p);
        const double dx = gsl_interp_eval_deriv(s.sx, s.t, s.x, u, nullptr);
        const double dy = gsl_interp_eval_deriv(s.sy, s.t, s.y, u, nullptr);
        return std::hypot(dx, dy);
    };
    f.params = &speed;

    gsl_integration_workspace* work = gsl_integration_workspace_alloc(1000);
    double total = 0.0;
    for (size_t k = 0; k + 1 < n && t[k] < tEnd; ++k) {
        double piece = 0.0, error = 0.0;
        gsl_integration_qag(&f, t[k], std::fmin(t[k + 1], tEnd), 0.0, 1e-12, 1000,
                            GSL_INTEG_GAUSS61, work, &piece, &error);
        total += piece;
    }
    gsl_integration_workspace_free(work);
    gsl_interp_free(sx);
    gsl_interp_free(sy);
    return total;
}

struct Row {
    const char* name;
    std::vector<int> xs;
    std::vector<int> ys;
};

std::vector<Row> CurvedRows()
{
    std::vector<Row> rows = {
        {"three-handle arch", {100, 300, 500}, {400, 150, 400}},
        {"four handles", {100, 200, 300, 400}, {100, 150, 100, 180}},
        {"hairpin", {100, 400, 420, 100}, {100, 110, 300, 310}},
    };
    Row wave{"ten-handle wave", {}, {}};
    for (int k = 0; k < 10; ++k) {
        wave.xs.push_back(60 + 90 * k);
        wave.ys.push_back(300 + static_cast<int>(std::lround(120 * std::sin(k * 1.7))));
    }
    rows.push_back(wave);
    return rows;
}

}  // namespace

TEST_CASE("a straight ruler measures exact lengths")
{
    struct Case {
        std::vector<int> xs, ys;
        double total;
    };
    // Horizontal, vertical (drawn upwards), and a 3-4-5 diagonal.
    const Case cases[] = {
        {{100, 900}, {300, 300}, 800.0},
        {{40, 40}, {700, 100}, 600.0},
        {{10, 310}, {20, 420}, 500.0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.total);
        Measured m(c.xs, c.ys);
        REQUIRE(m.arc.Samples() == m.curve.S);
        CHECK(m.arc.At(0) == 0.0);
        for (int j = 0; j <= m.curve.S; ++j)
            REQUIRE(m.arc.At(j) == doctest::Approx(0.2 * j).epsilon(1e-12));
        CHECK(m.arc.Total() == doctest::Approx(c.total).epsilon(1e-12));
        CHECK(Shown(ToUnits(m.arc.Total(), CalibrationFactor(100, 200.0))) == Shown(c.total / 2.0));
    }

    // A 200-pixel scale for 100 units: 800 pixels are 400.0, and the pointer on x = 500 rests on
    // the sample 400 pixels along, 200.0.
    Measured m({100, 900}, {300, 300});
    const double factor = CalibrationFactor(100, 200.0);
    CHECK(Shown(ToUnits(m.arc.Total(), factor)) == L"400.0");
    const int j = m.arc.Nearest(m.curve.xs.data(), m.curve.ys.data(), 500, 300);
    CHECK(m.curve.xs[static_cast<size_t>(j)] == doctest::Approx(500.0));
    CHECK(Shown(ToUnits(m.arc.At(j), factor)) == L"200.0");
}

TEST_CASE("a curved ruler's total is the spline's arc length")
{
    for (const Row& row : CurvedRows()) {
        CAPTURE(row.name);
        Measured m(row.xs, row.ys);
        const double tEnd = m.curve.S * (1.0 / m.curve.S);
        const double reference = SplineArcLength(row.xs, row.ys, tEnd);
        CHECK(std::fabs(m.arc.Total() - reference) <= 1e-4 * reference);
        // The lengths only grow, and by one sample's distance at a time.
        for (int j = 1; j <= m.curve.S; ++j) {
            const double step = std::hypot(
                m.curve.xs[static_cast<size_t>(j)] - m.curve.xs[static_cast<size_t>(j - 1)],
                m.curve.ys[static_cast<size_t>(j)] - m.curve.ys[static_cast<size_t>(j - 1)]);
            REQUIRE(m.arc.At(j) - m.arc.At(j - 1) == doctest::Approx(step).epsilon(1e-9));
        }
    }
}

// A graduation of value v (hundredths) sits on the sample whose walked length times the factor
// lies nearest v, the later one on a tie, so its read-out is at most half a sample step off v.
// Where half a sample step is under half a tenth of a unit (here up to 25 hundredths of a unit
// per pixel) the read-out shows exactly the graduation's number; at coarser calibrations it can
// differ by one in the last digit, and no more than the graduation itself is off its value.
TEST_CASE("the read-out at every graduation shows the graduation's number")
{
    struct Scale {
        int unit;
        double length;
        int minorStep;
        bool tenthExact;
    };
    const Scale calibrations[] = {{50, 1000.0, 20, true},   {100, 1000.0, 50, true},
                                        {100, 400.0, 100, true},  {100, 250.0, 200, false},
                                        {100, 100.0, 500, false}, {200, 10.0, 10000, false}};
    for (const Row& row : CurvedRows()) {
        Measured m(row.xs, row.ys);
        for (const Scale& c : calibrations) {
            CAPTURE(row.name);
            CAPTURE(c.length);
            const double factor = CalibrationFactor(c.unit, c.length);
            int graduations = 0;
            for (int v = c.minorStep; v <= m.arc.Total() * factor; v += c.minorStep) {
                int j = 1;
                for (int i = 1; i <= m.curve.S; ++i)
                    if (std::fabs(v - m.arc.At(i) * factor) <= std::fabs(v - m.arc.At(j) * factor))
                        j = i;
                CAPTURE(v);
                const double readout = ToUnits(m.arc.At(j), factor);
                const double halfStep = 0.5 *
                    std::fmax(m.arc.At(j) - m.arc.At(j - 1),
                              j < m.curve.S ? m.arc.At(j + 1) - m.arc.At(j) : 0.0);
                CHECK(std::fabs(readout - v / 100.0) <= ToUnits(halfStep, factor) * (1 + 1e-9));
                if (c.tenthExact)
                    CHECK(Shown(readout) == Shown(v / 100.0));
                ++graduations;
            }
            CHECK(graduations > 2);
        }
    }
}

TEST_CASE("the nearest sample is the one a full scan finds")
{
    // A tight zigzag of 255 handles: its loops cross and boxes of samples overlap everywhere.
    std::vector<int> xs, ys;
    for (int i = 0; i < 255; ++i) {
        xs.push_back(100 + 4 * i);
        ys.push_back(i % 2 ? 340 : 300);
    }
    Measured m(xs, ys);
    const double* px = m.curve.xs.data();
    const double* py = m.curve.ys.data();
    auto fullScan = [&](double x, double y) {
        int best = 0;
        double bestDistance = DBL_MAX;
        for (int i = 0; i <= m.curve.S; ++i) {
            const double d = (px[i] - x) * (px[i] - x) + (py[i] - y) * (py[i] - y);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };

    std::mt19937 random(11);
    std::uniform_real_distribution<double> across(0.0, 1300.0), down(200.0, 440.0);
    for (int q = 0; q < 2000; ++q) {
        const double x = std::floor(across(random));
        const double y = std::floor(down(random));
        CAPTURE(x);
        CAPTURE(y);
        REQUIRE(m.arc.Nearest(px, py, x, y) == fullScan(x, y));
    }
    // On a sample, beyond either end, and far off the curve.
    for (int j : {0, 1, 63, 64, 65, m.curve.S / 2, m.curve.S - 1, m.curve.S})
        CHECK(m.arc.Nearest(px, py, px[j], py[j]) == fullScan(px[j], py[j]));
    CHECK(m.arc.Nearest(px, py, -1e6, 320) == 0);
    CHECK(m.arc.Nearest(px, py, 1e6, 320) == m.curve.S);
    CHECK(m.arc.Nearest(px, py, 600, 1e7) == fullScan(600, 1e7));

    // Equally near samples: the first of them. Seen from 1e12 pixels off a straight ruler every
    // squared distance rounds to the same double.
    Measured line({0, 100}, {0, 0});
    CHECK(line.arc.Nearest(line.curve.xs.data(), line.curve.ys.data(), 50.0, 1e12) == 0);
    CArcLength none;
    CHECK(none.Nearest(px, py, 0, 0) == -1);
    CHECK(none.Total() == 0.0);
}

TEST_CASE("no calibration gives factor 0, never a division by zero")
{
    struct Case {
        int unit;
        double length;
        double factor;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {100, 200.0, 50.0}, {100, 100.0, 100.0}, {0, 100.0, 0.0},
        {-5, 100.0, 0.0},   {100, 0.0, 0.0},     {100, -3.0, 0.0},
        {100, nan, 0.0},    {100, inf, 0.0},     {INT_MAX, 1e-300, 0.0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.unit);
        CAPTURE(c.length);
        CHECK(CalibrationFactor(c.unit, c.length) == c.factor);
    }
}

TEST_CASE("the read-out has one decimal")
{
    CHECK(Shown(214.6) == L"214.6");
    CHECK(Shown(0.0) == L"0.0");
    CHECK(Shown(87.26) == L"87.3");
    CHECK(Shown(399.99999999) == L"400.0");
    CHECK(Shown(2.0e9) == L"2000000000.0");
    wchar_t small[4] = L"xyz";
    FormatReadout(12345.6, small, 4, L".");
    CHECK(small[3] == L'\0');
}

// The separator is the user's, whatever its length; digits are never grouped; a number with no
// decimals has no separator; one that the separator makes too long for the room is left out.
TEST_CASE("the read-out writes the decimal separator it is given")
{
    struct Case {
        double value;
        double factor;  // 0: pixels with one decimal
        const wchar_t* decimal;
        int cap;
        const wchar_t* text;
    };
    const Case cases[] = {
        {214.6, 0.0, L".", 64, L"214.6"},
        {214.6, 0.0, L",", 64, L"214,6"},
        {1234567.25, 0.0, L",", 64, L"1234567,2"},  // round half to even, and no grouping
        {-3.25, 0.0, L",", 64, L"-3,2"},
        {87.26, 0.0, L"\x066B", 64, L"87\x066B" L"3"},  // an Arabic decimal separator
        {87.26, 0.0, L" , ", 64, L"87 , 3"},             // the most a locale may give
        {87.26, 0.0, L"", 64, L"87.3"},                  // none known: a point
        {87.26, 0.0, nullptr, 64, L"87.3"},
        {400.0, 50.0, L",", 64, L"200,0"},    // a tenth resolved: one decimal
        {5585.3, 100.0, L",", 64, L"5585"},   // whole units: no separator
        {12.3, 0.0, L",", 5, L"12,3"},        // exactly the room: four characters and the end
        {12.3, 0.0, L" , ", 5, L""},          // the separator makes it six: nothing
    };
    for (const Case& c : cases) {
        CAPTURE(c.value);
        CAPTURE(c.cap);
        wchar_t text[64];
        FormatLength(c.value, c.factor, text, c.cap, c.decimal);
        CHECK(std::wstring(text) == c.text);
        if (c.factor == 0.0) {
            FormatReadout(c.value, text, c.cap, c.decimal);
            CHECK(std::wstring(text) == c.text);
        }
    }
}

// A digit is shown only while its step is worth a fifth of a pixel or more, and whole units are
// always shown: a tenth up to half a unit per pixel (factor 50), whole units above.
TEST_CASE("the read-out shows only the decimals that the calibration resolves")
{
    struct Case {
        int unit;
        double length;
        int decimals;
    };
    const Case cases[] = {
        {50, 1000.0, 1},  // a pixel is worth 0.05 units
        {100, 400.0, 1},  {100, 200.0, 1},  // exactly half a unit: a tenth is a fifth of a pixel
        {200, 400.0, 1},  {100, 199.0, 0},  {51, 100.0, 0},
        {100, 100.0, 0},  // a unit per pixel
        {200, 12.0, 0},   // 16.7 units per pixel: whole units, never fewer
        {200, 0.5, 0},    {0, 200.0, 1},    // no calibration: the read-out counts pixels
        {-5, 200.0, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.unit);
        CAPTURE(c.length);
        const double factor = CalibrationFactor(c.unit, c.length);
        CHECK(ReadoutDecimals(factor) == c.decimals);
        if (factor > 0.0 && c.decimals == 1)
            CHECK(10.0 / factor >= 0.2);  // a tenth of a unit, in pixels
    }
    const double inf = std::numeric_limits<double>::infinity();
    CHECK(ReadoutDecimals(inf) == 1);
    CHECK(ReadoutDecimals(std::numeric_limits<double>::quiet_NaN()) == 1);
}

// Lengths under a calibration in a length unit, with and without the unit, in either separator;
// the count and no calibration as FormatLength writes them.
TEST_CASE("lengths formatted under a calibration, with their unit")
{
    const Calibration km = Calibrate(0, 2.0, LengthUnit::km, LengthUnit::km, 200.0);
    const Calibration count = Calibrate(100, 0.0, LengthUnit::count, LengthUnit::km, 200.0);
    const Calibration none = Calibrate(0, 0.0, LengthUnit::km, LengthUnit::km, 200.0);
    const struct {
        double pixels;
        const Calibration* calibration;
        bool withUnit;
        const wchar_t* decimal;
        const wchar_t* expected;
    } rows[] = {
        {485.0, &km, true, L".", L"4.85 km"},   {485.0, &km, false, L".", L"4.85"},
        {485.0, &km, true, L",", L"4,85 km"},   {0.0, &km, true, L".", L"0.00 km"},
        {429.2, &count, true, L".", L"214.6"},  {400.0, &none, true, L".", L"400.0"},
    };
    for (const auto& row : rows) {
        wchar_t text[kReadoutNumberLength];
        FormatCalibrated(row.pixels, *row.calibration, row.withUnit, text, kReadoutNumberLength,
                         row.decimal);
        CHECK(std::wstring(text) == row.expected);
    }
    // No room for the unit: nothing rather than a number without it.
    wchar_t small[6];
    FormatCalibrated(485.0, km, true, small, 6, L".");
    CHECK(std::wstring(small).empty());

    wchar_t text[kReadoutNumberLength];
    FormatInUnit(2.5, LengthUnit::km, text, kReadoutNumberLength, L",");
    CHECK(std::wstring(text) == L"2,5 km");
    FormatInUnit(250.0, LengthUnit::nmi, text, kReadoutNumberLength, L".");
    CHECK(std::wstring(text) == L"250 nmi");
    FormatInUnit(150.0, LengthUnit::count, text, kReadoutNumberLength, L".");
    CHECK(std::wstring(text) == L"150");
}
