// The curve ruler: steps from the calibration, graduations and numbers along the curve.
#include <doctest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "Fixture.h"
#include "geometry/Numeric.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"

namespace {

// The reference scale that every ruler of these tests reads its calibration from.
CScale reference;

void Calibrate(int unit, double length)
{
    reference.unit = unit;
    reference.length = length;
}

// The angle reduced into 0..359, as the numbers are drawn.
int Reduced(int angle)
{
    return ((angle % 360) + 360) % 360;
}

// Records the factor of every buffer reservation, to see the retry after an overflow.
class CountingRuler : public CCurveRuler {
public:
    CountingRuler() : CCurveRuler(reference) { }
    void ReserveMarks(int samples, int factor) override
    {
        factors.push_back(factor);
        capacities.push_back(markCounts.size);
        CCurveRuler::ReserveMarks(samples, factor);
        capacities.back() = markCounts.size;
    }
    std::vector<int> factors;
    std::vector<int> capacities;
};

}  // namespace

TEST_CASE("default calibration on a straight 100-pixel curve")
{
    Calibrate(100, 100.0);
    CCurveRuler ruler(reference);
    SetUpRuler(ruler, {{300, 400}, {400, 400}});
    RulerWindow window(&ruler);
    ruler.UpdateSteps();
    CHECK(ruler.scaleFactor == 100.0);
    CHECK(ruler.majorStep == 5000);
    CHECK(ruler.midStep == 1000);
    CHECK(ruler.minorStep == 500);
    ruler.Initialize(window.hwnd);

    // The band lies above a curve that runs to the right; graduations point up into it.
    const std::vector<Mark> marks = MarksOf(ruler);
    REQUIRE(marks.size() == 21);
    CHECK(marks[0].edge == POINT{0, 0});
    CHECK(marks[0].inner == POINT{0, -7});
    for (int k = 1; k <= 20; ++k) {
        CAPTURE(k);
        const int x = 5 * k;
        const int length = x % 50 == 0 ? 7 : x % 10 == 0 ? 6 : 4;
        CHECK(marks[k].edge == POINT{x, 0});
        CHECK(marks[k].inner == POINT{x, -length});
    }
    // The graduation at 100 pixels sits on the last sample.
    CHECK(ruler.sampleXs.data[500] == 100.0);

    REQUIRE(ruler.numberCount == 3);
    const std::vector<DrawnNumber> numbers = DrawnNumbers(ruler);
    REQUIRE(numbers.size() == 3);
    const wchar_t* texts[] = {L"0", L"50", L"100"};
    for (int i = 0; i < 3; ++i) {
        CAPTURE(i);
        CHECK(ruler.numberPoints.data[i] == POINT{50 * i, -20});
        CHECK(Reduced(ruler.numberAngles.data[i]) == 0);
        CHECK(numbers[i].text == texts[i]);
        CHECK(numbers[i].at == POINT{50 * i, -20});
        // Along the curve, top-aligned: the text hangs from the far side toward the edge.
        CHECK(numbers[i].escapement == 0);
        CHECK(numbers[i].alignment == (TA_CENTER | TA_TOP));
    }
}

TEST_CASE("graduation steps from unit and length")
{
    struct Row {
        int unit;
        double length;
        int major, mid, minor;
    };
    // Upper ends of the rows are inclusive. The factors 7, 14 and 28 themselves cannot come out of
    // unit / length * 100 in doubles; 70, 140 and 280 reach the same comparisons one decade up.
    const double justUnder10 = std::nextafter(10.0, 0.0);
    const Row rows[] = {
        {100, 100.0, 5000, 1000, 500},            // the default calibration
        {50, 1000.0, 500, 100, 20},               // 5
        {200, 10.0, 100000, 50000, 10000},        // 2000
        {100, 3571.428571428572, 100, 50, 10},    // exactly 2.8
        {100, 3571.4285714285716, 500, 100, 20},  // just above 2.8
        {7, 10.0, 5000, 1000, 200},               // exactly 70
        {7, justUnder10, 5000, 1000, 500},        // just above 70
        {14, 10.0, 5000, 1000, 500},              // exactly 140
        {14, justUnder10, 10000, 5000, 1000},     // just above 140
        {28, 10.0, 10000, 5000, 1000},            // exactly 280
        {28, justUnder10, 50000, 10000, 2000},    // just above 280
        {140, 10.0, 50000, 10000, 5000},          // exactly 1400
        {280, 10.0, 100000, 50000, 10000},        // exactly 2800
        {50, 2000.0, 100, 50, 10},                // 2.5, the smallest dialog unit on a long scale
    };
    for (const Row& row : rows) {
        CAPTURE(row.unit);
        CAPTURE(row.length);
        Calibrate(row.unit, row.length);
        CCurveRuler ruler(reference);
        ruler.UpdateSteps();
        CHECK(ruler.scaleFactor == row.unit / row.length * 100.0);
        CHECK(ruler.majorStep == row.major);
        CHECK(ruler.midStep == row.mid);
        CHECK(ruler.minorStep == row.minor);
    }
    CHECK(7 / justUnder10 * 100.0 > 70.0);
}

TEST_CASE("graduations stay 2.86 to 7.14 pixels apart over the dialog's units")
{
    CCurveRuler ruler(reference);
    for (int unit = 50; unit <= 200; unit += 7) {
        for (double length = 10.0; length < 3000.0; length = length * 1.013 + 0.37) {
            Calibrate(unit, length);
            ruler.UpdateSteps();
            const double spacing = ruler.minorStep / ruler.scaleFactor;
            if (ruler.scaleFactor > 2.8) {
                CHECK(spacing >= 20.0 / 7.0 - 1e-9);
                CHECK(spacing < 50.0 / 7.0 + 1e-9);
            }
            CHECK(ruler.midStep % ruler.minorStep == 0);
            CHECK(ruler.majorStep % ruler.midStep == 0);
            CHECK(ruler.majorStep % 100 == 0);
        }
    }
}

TEST_CASE("calibrations a hand-edited file can bring")
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SUBCASE("no usable factor gives the first row and a factor of 0")
    {
        struct Row {
            int unit;
            double length;
        };
        const Row rows[] = {{0, 100.0}, {-100, 100.0}, {INT_MIN, 10.0}, {100, 0.0},
                            {100, nan}, {100, -50.0},  {0, 0.0}};
        for (const Row& row : rows) {
            CAPTURE(row.unit);
            CAPTURE(row.length);
            Calibrate(row.unit, row.length);
            CCurveRuler ruler(reference);
            ruler.majorStep = ruler.midStep = ruler.minorStep = 7;
            ruler.UpdateSteps();
            CHECK(ruler.scaleFactor == 0.0);
            CHECK(ruler.majorStep == 100);
            CHECK(ruler.midStep == 50);
            CHECK(ruler.minorStep == 10);
        }
    }
    SUBCASE("units too large for the table keep the largest steps that fit in 32 bits")
    {
        struct Row {
            int unit;
            double length;
            int major, mid, minor;
        };
        const Row rows[] = {
            {200000, 10.0, 100000000, 50000000, 10000000},      // 2e6: still in the table
            {500000, 10.0, 500000000, 100000000, 20000000},     // 5e6
            {2000000, 10.0, 1000000000, 500000000, 100000000},  // 2e7: the last decade that fits
            {100000000, 10.0, 1000000000, 500000000, 100000000},
            {INT_MAX, 10.0, 1000000000, 500000000, 100000000},
            {INT_MAX, 1e-290, 1000000000, 500000000, 100000000},
        };
        for (const Row& row : rows) {
            CAPTURE(row.unit);
            Calibrate(row.unit, row.length);
            CCurveRuler ruler(reference);
            ruler.UpdateSteps();
            CHECK(ruler.scaleFactor == row.unit / row.length * 100.0);
            CHECK(ruler.majorStep == row.major);
            CHECK(ruler.midStep == row.mid);
            CHECK(ruler.minorStep == row.minor);
        }
    }
    SUBCASE("without a usable factor only the start graduation and \"0\" are drawn")
    {
        // A unit of 0 through UpdateSteps, and factors that it never leaves, set directly.
        const double factors[] = {0.0, nan, std::numeric_limits<double>::infinity()};
        for (const double factor : factors) {
            CAPTURE(factor);
            Calibrate(0, 100.0);
            CCurveRuler ruler(reference);
            SetUpRuler(ruler, {{300, 400}, {500, 450}});
            RulerWindow window(&ruler);
            ruler.UpdateSteps();
            REQUIRE(ruler.scaleFactor == 0.0);
            ruler.scaleFactor = factor;
            ruler.Initialize(window.hwnd);
            CHECK(ruler.region != nullptr);
            CHECK(ruler.markCount == 1);
            const std::vector<DrawnNumber> numbers = DrawnNumbers(ruler);
            REQUIRE(numbers.size() == 1);
            CHECK(numbers[0].text == L"0");
        }
    }
    SUBCASE("the largest unit stops graduating before the values leave 32 bits")
    {
        // 100000000 hundredths per graduation, each two samples apart: values 1e8 .. 2.1e9, and
        // the next one would pass 2^31.
        Calibrate(INT_MAX, 10.0);
        CCurveRuler ruler(reference);
        SetUpRuler(ruler, {{300, 400}, {700, 400}});
        RulerWindow window(&ruler);
        ruler.UpdateSteps();
        ruler.Initialize(window.hwnd);
        const std::vector<Mark> marks = MarksOf(ruler);
        REQUIRE(marks.size() == 22);
        for (int k = 1; k <= 21; ++k) {
            CAPTURE(k);
            CHECK(marks[k].edge.x == Round(ruler.sampleXs.data[2 * k - 1]));
        }
        const std::vector<DrawnNumber> numbers = DrawnNumbers(ruler);
        REQUIRE(numbers.size() == 3);
        CHECK(numbers[1].text == L"10000000");
        CHECK(numbers[2].text == L"20000000");
    }
    SUBCASE("the largest unit on a short curve still lays the ruler out")
    {
        // 17 pixels, 85 samples: a graduation on every sample until the values leave 32 bits,
        // more than even the doubled reservation for samples held at least 2.86 pixels apart.
        // Found by the hostile settings run: the ruler was left without image and region.
        Calibrate(INT_MAX, 10.0);
        CCurveRuler ruler(reference);
        SetUpRuler(ruler, {{300, 400}, {317, 400}});
        RulerWindow window(&ruler);
        ruler.UpdateSteps();
        ruler.Initialize(window.hwnd);
        CHECK(ruler.region != nullptr);
        CHECK(ruler.bitmap != nullptr);
        CHECK(MarksOf(ruler).size() == 22);
    }
}

// The same handles laid out twice, the second time with the band on the other side.
struct FlippedPair {
    explicit FlippedPair(std::initializer_list<POINT> handles)
    {
        SetUpRuler(plain, handles);
        SetUpRuler(flipped, handles);
        flipped.reversed = true;
        plain.UpdateSteps();
        flipped.UpdateSteps();
        plain.Initialize(plainWindow.hwnd);
        flipped.Initialize(flippedWindow.hwnd);
    }
    CCurveRuler plain{reference};
    CCurveRuler flipped{reference};
    RulerWindow plainWindow{&plain};
    RulerWindow flippedWindow{&flipped};
};

TEST_CASE("a reversed ruler has its graduations and numbers on the other side, turned half a turn")
{
    Calibrate(100, 100.0);
    SUBCASE("straight")
    {
        FlippedPair pair({{300, 400}, {400, 400}});
        CCurveRuler& plain = pair.plain;
        CCurveRuler& flipped = pair.flipped;

        const std::vector<Mark> a = MarksOf(plain);
        const std::vector<Mark> b = MarksOf(flipped);
        REQUIRE(a.size() == b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            CAPTURE(i);
            CHECK(b[i].edge == a[i].edge);
            CHECK(b[i].inner == POINT{a[i].inner.x, -a[i].inner.y});
        }
        REQUIRE(flipped.numberCount == plain.numberCount);
        const std::vector<DrawnNumber> numbers = DrawnNumbers(flipped);
        REQUIRE(numbers.size() == 3);
        for (int i = 0; i < plain.numberCount; ++i) {
            CAPTURE(i);
            CHECK(flipped.numberPoints.data[i] == POINT{50 * i, 20});
            CHECK(Reduced(flipped.numberAngles.data[i] - plain.numberAngles.data[i]) == 180);
            // Turned upright again: drawn on the opposite baseline, bottom-aligned at the anchor.
            CHECK(numbers[i].escapement == -3600);
            CHECK(numbers[i].alignment == (TA_CENTER | TA_BOTTOM));
        }
    }
    SUBCASE("curved")
    {
        FlippedPair pair({{300, 400}, {450, 300}, {600, 420}, {700, 350}});
        CCurveRuler& plain = pair.plain;
        CCurveRuler& flipped = pair.flipped;

        const std::vector<Mark> a = MarksOf(plain);
        const std::vector<Mark> b = MarksOf(flipped);
        REQUIRE(a.size() > 60);
        REQUIRE(a.size() == b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            CAPTURE(i);
            // Mirrored through the point on the edge, to within the rounding of each end.
            CHECK(b[i].edge == a[i].edge);
            CHECK(std::abs(b[i].inner.x - (2 * a[i].edge.x - a[i].inner.x)) <= 1);
            CHECK(std::abs(b[i].inner.y - (2 * a[i].edge.y - a[i].inner.y)) <= 1);
        }
        REQUIRE(flipped.numberCount == plain.numberCount);
        for (int i = 0; i < plain.numberCount; ++i) {
            CAPTURE(i);
            const int turn = Reduced(flipped.numberAngles.data[i] - plain.numberAngles.data[i]);
            CHECK(std::abs(turn - 180) <= 1);
        }
    }
}

TEST_CASE("a tight zigzag overflows the first reservation and the retry lays out the whole ruler")
{
    // One graduation every 2.9 pixels (unit 69 on a 1000-pixel scale). The handles double back a
    // pixel at a time, so the curve is half as long again as the polyline its buffers are sized by.
    Calibrate(69, 1000.0);
    CountingRuler ruler;
    SetUpRuler(ruler,
               {{100, 100},
                {241, 319},
                {240, 310},
                {240, 311},
                {240, 310},
                {240, 311},
                {240, 300},
                {401, 600}});
    RulerWindow window(&ruler);
    ruler.UpdateSteps();
    REQUIRE(ruler.minorStep == 20);
    ruler.Initialize(window.hwnd);

    REQUIRE(ruler.factors.size() == 2);
    CHECK(ruler.factors[0] == 1);
    CHECK(ruler.factors[1] == 2);
    CHECK(ruler.markCount > ruler.capacities[0]);

    // Every graduation up to the end of the curve is there, the last one within a step of it.
    const int samples = SampleCount(ruler.count, ruler.xs.data, ruler.ys.data);
    double length = 0.0;
    for (int i = 1; i <= samples; ++i)
        length += std::hypot(ruler.sampleXs.data[i] - ruler.sampleXs.data[i - 1],
                             ruler.sampleYs.data[i] - ruler.sampleYs.data[i - 1]);
    const double last = (ruler.markCount - 1) * double(ruler.minorStep);
    CHECK(std::fabs(last - length * ruler.scaleFactor) <= ruler.minorStep);
    CHECK(ruler.numberCount == (ruler.markCount - 1) / 25 + 1);
    // The window took the new layout.
    CHECK(ruler.region != nullptr);
    RECT box;
    GetWindowRect(window.hwnd, &box);
    CHECK(box.right - box.left > 300);
}

TEST_CASE("the curve ruler's menu is submenu 0")
{
    CCurveRuler ruler(reference);
    CHECK(ruler.GetMenuIndex() == 0);
}
