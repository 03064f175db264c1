// The magnifier's place beside a handle on one and two monitors, its zoom steps and grid.
#include "geometry/MagnifierPlace.h"

#include <doctest.h>

#include <initializer_list>

namespace {

Desktop Make(std::initializer_list<ScreenRect> bounds)
{
    Desktop d;
    for (const ScreenRect& r : bounds)
        d.monitors[d.count++] = MonitorArea{r, r};
    return d;
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom;
}

bool Overlaps(const ScreenRect& a, const ScreenRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

constexpr int kSize = 168;
constexpr int kOffset = 40;

}  // namespace

TEST_CASE("the magnifier stands up and to the right, and flips at the monitor's edges")
{
    const ScreenRect primary = {0, 0, 1920, 1080};
    // A second monitor left of the primary and higher, wholly in negative coordinates.
    const ScreenRect second = {-1280, -300, 0, 724};
    const Desktop desktop = Make({primary, second});
    struct Case {
        const char* name;
        POINT point;
        ScreenRect expected;
        ScreenRect monitor;
    };
    const Case cases[] = {
        {"middle", {960, 540}, {1000, 332, 1168, 500}, primary},
        {"right edge: to the left", {1900, 540}, {1692, 332, 1860, 500}, primary},
        {"left edge: stays right", {3, 540}, {43, 332, 211, 500}, primary},
        {"top edge: below", {960, 20}, {1000, 60, 1168, 228}, primary},
        {"bottom edge: stays above", {960, 1079}, {1000, 871, 1168, 1039}, primary},
        {"top right corner: left and below", {1919, 0}, {1711, 40, 1879, 208}, primary},
        {"top left corner: right and below", {0, 0}, {40, 40, 208, 208}, primary},
        {"bottom right corner: left, above", {1919, 1079}, {1711, 871, 1879, 1039}, primary},
        {"bottom left corner: right, above", {0, 1079}, {40, 871, 208, 1039}, primary},
        // Just where the place up and to the right stops fitting.
        {"right edge, last fit", {1712, 540}, {1752, 332, 1920, 500}, primary},
        {"right edge, first flip", {1713, 540}, {1505, 332, 1673, 500}, primary},
        {"top edge, last fit", {960, 208}, {1000, 0, 1168, 168}, primary},
        {"top edge, first flip", {960, 207}, {1000, 247, 1168, 415}, primary},
        {"second monitor, middle", {-640, 200}, {-600, -8, -432, 160}, second},
        // The shared edge: the primary's right side would reach into the primary; the
        // second monitor's own edge flips it.
        {"second monitor at the shared edge", {-1, 0}, {-209, -208, -41, -40}, second},
        {"second monitor, top left corner", {-1280, -300}, {-1240, -260, -1072, -92}, second},
        {"point in no monitor: the nearest", {-100, 800}, {-308, 556, -140, 724}, second},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        const ScreenRect r = PlaceMagnifier(desktop, c.point, kSize, kOffset);
        CHECK(r.left == c.expected.left);
        CHECK(r.top == c.expected.top);
        CHECK(r.right == c.expected.right);
        CHECK(r.bottom == c.expected.bottom);
        CHECK(Inside(r, c.monitor));
        const ScreenRect handle = {c.point.x - kOffset + 1, c.point.y - kOffset + 1,
                                   c.point.x + kOffset, c.point.y + kOffset};
        CHECK_FALSE(Overlaps(r, handle));
    }
}

TEST_CASE("a magnifier larger than its monitor lies against the left and top edges")
{
    const ScreenRect tiny = {100, 50, 250, 150};
    const ScreenRect r = PlaceMagnifier(Make({tiny}), POINT{200, 100}, kSize, kOffset);
    CHECK(r.left == 100);
    CHECK(r.top == 50);
    CHECK(r.right - r.left == kSize);
    // No monitor at all: the plain place, whatever the point.
    const ScreenRect none = PlaceMagnifier(Desktop{}, POINT{-5, 7}, kSize, kOffset);
    CHECK(none.left == 35);
    CHECK(none.bottom == -33);
}

TEST_CASE("the magnifier shows an odd square of pixels centred on the handle's pixel")
{
    for (int dpi : {96, 120, 144, 192, 288}) {
        const int side = MagnifierSide(dpi);
        for (int zoom : kMagnifierZooms) {
            CAPTURE(dpi);
            CAPTURE(zoom);
            const MagnifierGrid g = MagnifierGridFor(side, zoom);
            CHECK(g.source % 2 == 1);
            CHECK(g.shift <= 0);
            CHECK(g.source * zoom + 2 * g.shift == side);
            CHECK(-g.shift < zoom);  // no whole pixel is cut off on either side
            // The middle pixel's square has its centre on the window's.
            const int middle = g.shift + (g.source / 2) * zoom;
            CHECK(2 * middle + zoom == side);
            // The source stays inside the offset, so the magnifier never shows itself.
            CHECK(g.source / 2 < MagnifierOffset(dpi));
        }
    }
    const MagnifierGrid eight = MagnifierGridFor(MagnifierSide(96), 8);
    CHECK(eight.source == 21);
    CHECK(eight.shift == 0);
}

TEST_CASE("zoom factors: stored values checked, the wheel's steps stop at the ends")
{
    CHECK(ValidMagnifierZoom(4) == 4);
    CHECK(ValidMagnifierZoom(16) == 16);
    for (int bad : {0, -8, 2, 5, 32, 2147483647})
        CHECK(ValidMagnifierZoom(bad) == kDefaultMagnifierZoom);
    CHECK(SteppedMagnifierZoom(8, 1) == 16);
    CHECK(SteppedMagnifierZoom(16, 3) == 16);
    CHECK(SteppedMagnifierZoom(8, -1) == 4);
    CHECK(SteppedMagnifierZoom(4, -1) == 4);
    CHECK(SteppedMagnifierZoom(8, 0) == 8);
}
