// The rulers' sizes at a monitor's DPI, and the geometry laid out with them.
#include "geometry/Insertion.h"
#include "geometry/Outline.h"
#include "geometry/Placement.h"
#include "geometry/Sizes.h"
#include "SampledCurve.h"

#include <doctest.h>

#include <vector>

namespace {

// Samples a fifth of a pixel apart along y = 0 from x = 0 to x = 100, as a layout gives them.
Curve Straight100()
{
    // Both ends are included, so this holds 501 points for S = 500. Sample j lies at x = j / 5:
    // sample 60 at 12, sample 500 at exactly 100.
    Curve c;
    c.S = 500;
    for (int j = 0; j <= c.S; ++j) {
        c.xs.push_back(j / 5.0);
        c.ys.push_back(0);
    }
    return c;
}

}  // namespace

TEST_CASE("every size scales by the DPI over 96, rounded as MulDiv rounds")
{
    struct Row {
        int dpi;
        int band, cap, radius, font, longMark, midMark, shortMark, scaleMark, scaleNumber;
        int inset, added, gap, tipX, tipY, tipGap, reach, behind, line, slack;
    };
    // At 144 the factor is 1.5, so odd base sizes land on a half and go up: 7 gives 10.5 and
    // becomes 11, 9 gives 13.5 and becomes 14, 17 gives 25.5 and becomes 26.
    const Row rows[] = {
        {96, 20, 14, 10, 14, 7, 6, 4, 9, 17, 16, 40, 10, 16, 20, 6, 64, 2, 1, 48},
        // 125 %: the halves (17.5, 12.5, 7.5, 2.5) go up, 8.75 to 9, 11.25, 21.25 and 1.25 down.
        {120, 25, 18, 13, 18, 9, 8, 5, 11, 21, 20, 50, 13, 20, 25, 8, 80, 3, 1, 60},
        {144, 30, 21, 15, 21, 11, 9, 6, 14, 26, 24, 60, 15, 24, 30, 9, 96, 3, 2, 72},
        {192, 40, 28, 20, 28, 14, 12, 8, 18, 34, 32, 80, 20, 32, 40, 12, 128, 4, 2, 96},
        {288, 60, 42, 30, 42, 21, 18, 12, 27, 51, 48, 120, 30, 48, 60, 18, 192, 6, 3, 144},
    };
    for (const Row& r : rows) {
        CAPTURE(r.dpi);
        const RulerSizes s = SizesAt(r.dpi);
        // Compared with want by position, so both lists must name the sizes in the same order. A
        // new size has to go into Row, the table and both lists at the same place.
        const int got[] = {s.dpi,         s.bandWidth,   s.capLength,  s.handleRadius, s.fontHeight,
                           s.longMark,    s.midMark,     s.shortMark,  s.scaleMark,    s.scaleNumber,
                           s.placementInset, s.addedStep, s.handleGap, s.tipOffsetX,   s.tipOffsetY,
                           s.tipGap,      s.tipReach,    s.tipBehind,  s.lineWidth,   s.frameSlack};
        const int want[] = {r.dpi,       r.band,  r.cap,   r.radius, r.font,  r.longMark,
                            r.midMark,   r.shortMark, r.scaleMark, r.scaleNumber, r.inset,
                            r.added,     r.gap,   r.tipX,  r.tipY,   r.tipGap, r.reach, r.behind,
                            r.line,      r.slack};
        // This catches a size missing from one list, but not two sizes swapped in one of them;
        // such a swap shows up only as failed checks at the captured index.
        static_assert(sizeof got == sizeof want, "one expected value per size");
        for (size_t i = 0; i < sizeof got / sizeof got[0]; ++i) {
            CAPTURE(i);
            CHECK(got[i] == want[i]);
        }
    }
    // The sizes before any DPI is known are those at 96.
    CHECK(kBaseSizes.bandWidth == 20);
    CHECK(kPlacementInset == 16);
}

TEST_CASE("scaling rounds halves away from zero, exactly, and keeps to the DPI range")
{
    struct Case {
        int value, dpi, expected;
    };
    // 1 at 144 is exactly 1.5 and goes to 2, while 1 at 143 is about 1.49 and stays 1; negative
    // values mirror this. The two ends of int must come back unchanged at 96, though their product
    // with the DPI does not fit 32 bits. The lowest int is written as a subtraction because its
    // digits alone do not fit an int.
    const Case cases[] = {
        {7, 120, 9},     {-7, 120, -9},   {14, 120, 18},   {-14, 120, -18},  {1, 144, 2},
        {-1, 144, -2},   {1, 143, 1},     {5, 96, 5},      {0, 288, 0},      {3, 97, 3},
        {2147483647, 96, 2147483647},     {-2147483647 - 1, 96, -2147483647 - 1},
        {1000000, 959, 9989583},
    };
    for (const Case& c : cases) {
        CAPTURE(c.value);
        CAPTURE(c.dpi);
        CHECK(ScaleToDpi(c.value, c.dpi) == c.expected);
    }
    // A DPI outside the range is brought to its nearer end before scaling, so zero and negative
    // values still give usable sizes: the band is 10 at the low end, half of its 20 at 96, and 200
    // at the high end.
    CHECK(SizesAt(0).dpi == kLeastDpi);
    CHECK(SizesAt(-96).bandWidth == 10);
    CHECK(SizesAt(100000).dpi == kMostDpi);
    CHECK(SizesAt(100000).bandWidth == 200);
}

TEST_CASE("the handle cursor's image: the drawn DPI nearest the ruler's, and its size")
{
    struct Case {
        int dpi, drawn, size;
    };
    // The size follows the drawn DPI, not the one asked for: 109 picks 120 and so 32 * 120 / 96 =
    // 40. The ties are 108, which is 12 from both 96 and 120, and 180, 12 from both 168 and 192,
    // and 264, 24 from both 240 and 288.
    const Case cases[] = {
        {96, 96, 32},   {120, 120, 40},  {144, 144, 48},  {192, 192, 64},  {288, 288, 96},
        {384, 384, 128},
        // Between two: the nearer, the lower when both are as near; beyond the list, its end.
        {107, 96, 32},  {108, 96, 32},   {109, 120, 40},  {180, 168, 56},  {181, 192, 64},
        {264, 240, 80}, {265, 288, 96},  {48, 96, 32},    {0, 96, 32},     {960, 384, 128},
    };
    for (const Case& c : cases) {
        CAPTURE(c.dpi);
        CHECK(CursorDpiFor(c.dpi) == c.drawn);
        CHECK(CursorSizeFor(c.dpi) == c.size);
    }
}

TEST_CASE("the band outline at a DPI: its width and caps, on either side")
{
    const Curve c = Straight100();
    for (const int dpi : {96, 120, 144, 192, 288}) {
        const RulerSizes s = SizesAt(dpi);
        for (const bool reversed : {false, true}) {
            CAPTURE(dpi);
            CAPTURE(reversed);
            CArray<POINT> buffer;
            const int n = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 1,
                                         s.bandWidth, s.capLength);
            // The curve runs to the right with y growing downwards, so the far side lies above it
            // at negative y, and below it when reversed.
            const int far = reversed ? s.bandWidth : -s.bandWidth;
            // As many vertices as at 96: only the far side and the caps move.
            REQUIRE(n == 206);
            const POINT* v = buffer.data;
            CHECK((v[0].x == -s.capLength && v[0].y == far));
            CHECK((v[1].x == -s.capLength && v[1].y == 0));
            CHECK((v[102].x == 100 && v[102].y == 0));
            CHECK((v[103].x == 100 + s.capLength && v[103].y == 0));
            CHECK((v[104].x == 100 + s.capLength && v[104].y == far));
            // The far side runs back from x = 100 at vertex 105 to x = 0 at vertex 205, which
            // closes the polygon towards vertex 0.
            for (int i = 105; i < n; ++i) {
                CAPTURE(i);
                CHECK((v[i].x == 100 - (i - 105) && v[i].y == far));
            }
        }
    }
}

TEST_CASE("a ruler moved onto a monitor of another DPI is placed and drawn at that DPI")
{
    // A 96-DPI monitor with a 144-DPI one to its right.
    Desktop d;
    d.monitors[0] = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96};
    d.monitors[1] = {{1920, 0, 3840, 2160}, {1920, 0, 3840, 2120}, 144};
    d.count = 2;
    const POINT origin = {0, 0};
    struct Case {
        const char* name;
        std::vector<int> xs, ys;
        int dpi;
    };
    // The ruler across the border from 1500 to 2000 has 420 of its 500 pixels on the first
    // monitor; the one from 1850 to 2400 has only 70 there. At (1800..1850, 1500) the first
    // monitor's bottom is 420 pixels away but the second's left edge only 70, so the second one
    // wins.
    const Case cases[] = {
        {"on the first", {100, 300}, {500, 500}, 96},
        {"on the second", {2100, 2400}, {500, 500}, 144},
        {"across, mostly on the first", {1500, 2000}, {500, 500}, 96},
        {"across, mostly on the second", {1850, 2400}, {500, 500}, 144},
        {"below the first, nearest the second", {1800, 1850}, {1500, 1500}, 144},
        {"below the first, nearest it", {100, 300}, {1500, 1500}, 96},
        {"off the left, nearest the first", {-900, -700}, {500, 500}, 96},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(HomeDpi(d, origin, c.xs.data(), c.ys.data(), static_cast<int>(c.xs.size())) ==
              c.dpi);
    }
    int none = 0;
    // With no monitor to choose from, the answer falls back to the base DPI.
    CHECK(HomeDpi(Desktop{}, origin, &none, &none, 1) == kBaseDpi);

    // The inset follows the ruler's DPI: a handle at the corner comes 24 pixels in at 144.
    for (const int dpi : {96, 144, 192}) {
        CAPTURE(dpi);
        Desktop one;
        one.monitors[0] = {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, dpi};
        one.count = 1;
        // PlaceHandles and HandleInPlace get no inset argument here, so the desktop has to carry
        // the scaled one before either is called.
        one.inset = SizesAt(dpi).placementInset;
        int xs[] = {2, 600};
        int ys[] = {1020, 500};
        PlaceHandles(one, origin, xs, ys, 2);
        const int inset = SizesAt(dpi).placementInset;
        // The first handle starts 2 pixels from the left edge and 4 from the bottom, inside the
        // inset on both axes. At 144 it moves to (24, 1000).
        CHECK(xs[0] == inset);
        CHECK(ys[0] == 1024 - inset);
        // The inset itself still counts as in place; one pixel nearer the edge does not.
        CHECK(HandleInPlace(one, POINT{inset, inset}));
        CHECK_FALSE(HandleInPlace(one, POINT{inset - 1, inset}));
        int fx[] = {0};
        int fy[] = {0};
        // FitHandles takes its rectangle and inset directly instead of a desktop, and must bring a
        // handle in the very corner to the same distance.
        FitHandles({0, 0, 1280, 1024}, origin, fx, fy, 1, inset);
        CHECK((fx[0] == inset && fy[0] == inset));
    }
}

TEST_CASE("handles added, inserted and the read-out placed at a DPI keep their distances")
{
    Desktop d;
    d.monitors[0] = {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 144};
    d.count = 1;
    const RulerSizes s = SizesAt(144);
    d.inset = s.placementInset;
    POINT added;
    // The new handle continues the line from (400, 500) through (500, 500) by the added step, 40 *
    // 1.5 = 60 pixels, hence x = 560. REQUIRE stops the test before an unset point is read.
    REQUIRE(AddedHandlePlace(d, POINT{0, 0}, POINT{500, 500}, POINT{400, 500}, &added,
                             s.addedStep, s.handleGap));
    CHECK((added.x == 560 && added.y == 500));

    // A click 12 pixels from a handle inserts at 96 DPI, where the gap is 10, not at 144 (15).
    const int hx[] = {0, 100};
    const int hy[] = {0, 0};
    const Curve c = SampleHandles({0, 100}, {0, 0});
    const int nearest = 60;  // x = 12
    Insertion insertion{};
    // Leaving out the last argument uses the default gap, which the 12 pixels satisfy; the same
    // click is refused below once the gap for 144 is passed.
    CHECK(FirstInsertion(2, hx, hy, c.xs.data(), c.ys.data(), c.S, nearest, &insertion));
    CHECK(insertion.x == 12);
    CHECK_FALSE(FirstInsertion(2, hx, hy, c.xs.data(), c.ys.data(), c.S, nearest, &insertion,
                               s.handleGap));

    // Below and right of the pointer by the offsets at 144, a band far above.
    const POINT tip = ReadoutTipPlace({0, 0, 1280, 1024}, 140, 22, {500, 500}, 500, 400, 0, -1, s);
    CHECK((tip.x == 524 && tip.y == 530));
}
