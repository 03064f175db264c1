// The band region that BuildOutline makes, checked through GDI's own region queries.
#include <doctest.h>

#include "geometry/NaturalSpline.h"
#include "geometry/Array.h"
#include "geometry/Outline.h"
#include "view/BandRegion.h"
#include "SampledCurve.h"

#include <new>
#include <vector>

namespace {

// A region handle that is deleted with the test.
class CRegion {
public:
    CRegion() = default;
    ~CRegion()
    {
        if (handle)
            DeleteObject(handle);
    }
    // A copy would delete the same region a second time.
    CRegion(const CRegion&) = delete;
    CRegion& operator=(const CRegion&) = delete;
    HRGN handle = nullptr;
};

RECT Box(HRGN region)
{
    RECT box = {};
    // An empty region is not an error: it gives NULLREGION and a box of zeros, so the callers
    // compare the sides themselves.
    CHECK(GetRgnBox(region, &box) != ERROR);
    return box;
}

bool Inside(HRGN region, int x, int y)
{
    // GDI counts a region's left and top sides as inside and its right and bottom sides as
    // outside, so a box with right 114 ends with pixel 113.
    return PtInRegion(region, x, y) != FALSE;
}

}  // namespace

TEST_CASE("the band region of the two-handle ruler")
{
    const Curve c = SampleHandles({0, 100}, {0, 0});
    REQUIRE(c.S == 500);

    SUBCASE("band above the edge, from 14 before the start to 14 past the end")
    {
        CRegion region;
        BuildOutline(c.xs.data(), c.ys.data(), false, &region.handle, c.S, 1);
        REQUIRE(region.handle != nullptr);
        const RECT box = Box(region.handle);
        CHECK(box.left == -14);
        CHECK(box.top == -20);
        CHECK(box.right == 114);
        CHECK(box.bottom == 0);

        CHECK(Inside(region.handle, 50, -10));
        // This corner and the next point are the band's first and last pixels; the four points
        // after them lie just outside, one on each side.
        CHECK(Inside(region.handle, -14, -20));
        CHECK(Inside(region.handle, 113, -1));
        CHECK_FALSE(Inside(region.handle, 50, 0));
        CHECK_FALSE(Inside(region.handle, 50, -21));
        CHECK_FALSE(Inside(region.handle, -15, -10));
        CHECK_FALSE(Inside(region.handle, 114, -10));
    }
    SUBCASE("reversed: the band below the edge")
    {
        CRegion region;
        BuildOutline(c.xs.data(), c.ys.data(), true, &region.handle, c.S, 1);
        REQUIRE(region.handle != nullptr);
        const RECT box = Box(region.handle);
        CHECK(box.left == -14);
        // The edge row y = 0 now belongs to the band, which covers rows 0 to 19; unreversed it
        // covered -20 to -1.
        CHECK(box.top == 0);
        CHECK(box.right == 114);
        CHECK(box.bottom == 20);
        CHECK(Inside(region.handle, 50, 10));
        CHECK_FALSE(Inside(region.handle, 50, -1));
        CHECK_FALSE(Inside(region.handle, 50, 20));
    }
}

TEST_CASE("a bent ruler's region holds the band beside the curve and nothing beyond the edge")
{
    const Curve c = SampleHandles({100, 200, 300, 400}, {100, 150, 100, 180});
    for (bool reversed : {false, true}) {
        CAPTURE(reversed);
        CRegion region;
        BuildOutline(c.xs.data(), c.ys.data(), reversed, &region.handle, c.S, 1);
        REQUIRE(region.handle != nullptr);
        // Staying 25 samples away from both ends keeps j + 1 in range and the probes off the
        // band's ends. The step of 37 spreads them along the bends.
        for (int j = 25; j < c.S - 25; j += 37) {
            CAPTURE(j);
            const double x0 = c.xs[static_cast<size_t>(j)];
            const double y0 = c.ys[static_cast<size_t>(j)];
            const double x1 = c.xs[static_cast<size_t>(j + 1)];
            const double y1 = c.ys[static_cast<size_t>(j + 1)];
            // Towards the next sample a negative distance reaches into the band.
            POINT p;
            // The band is 20 deep, so -10 lies in its middle, 4 is just beyond the edge and -24 is
            // 4 past the far side. The margins leave room for rounding to whole pixels.
            NormalPoint(&p, reversed, -10, x0, y0, x1, y1);
            CHECK(Inside(region.handle, p.x, p.y));
            NormalPoint(&p, reversed, 4, x0, y0, x1, y1);
            CHECK_FALSE(Inside(region.handle, p.x, p.y));
            NormalPoint(&p, reversed, -24, x0, y0, x1, y1);
            CHECK_FALSE(Inside(region.handle, p.x, p.y));
        }
    }
}

TEST_CASE("an overflowing outline leaves the caller's region as it was")
{
    // Samples 1 pixel apart: 2S + 5 vertices reach capacity - 1 for S = 91 with factor 1.
    Curve c;
    c.S = 91;
    for (int j = 0; j <= c.S; ++j) {
        c.xs.push_back(j);
        c.ys.push_back(0);
    }
    CRegion previous;
    previous.handle = CreateRectRgn(1, 2, 3, 4);
    REQUIRE(previous.handle != nullptr);
    // A second variable goes to BuildOutline, so a replaced handle would show up in the comparison
    // while previous still owns the original.
    HRGN region = previous.handle;

    CHECK_FALSE(BuildOutline(c.xs.data(), c.ys.data(), false, &region, c.S, 1));
    CHECK(region == previous.handle);
    const RECT box = Box(region);
    // The same handle could still have been given another shape, so the box is checked too.
    CHECK(box.left == 1);
    CHECK(box.bottom == 4);

    // The retry with factor 2 fits.
    CRegion retried;
    CHECK(BuildOutline(c.xs.data(), c.ys.data(), false, &retried.handle, c.S, 2));
    REQUIRE(retried.handle != nullptr);
    // 91 is not a multiple of 2, yet the outline still reaches the last sample: 91 plus the 14
    // past the end gives 105.
    CHECK(Box(retried.handle).right == 91 + 14);
}

TEST_CASE("a block whose byte count exceeds 32 bits fails instead of wrapping")
{
    // 0x40000001 ints are 4 bytes past 4 GiB: a 32-bit byte count would wrap to 4.
    CArray<int> a;
    CHECK_THROWS_AS(a.SetSize(0x40000001), std::bad_alloc);
    CHECK(a.data == nullptr);
    // A failed SetSize leaves no block and a size of -1, and the same array then accepts a normal
    // size.
    CHECK(a.size == -1);
    CHECK(a.SetSize(4) != nullptr);
}
