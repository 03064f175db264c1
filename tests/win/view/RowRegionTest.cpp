// The band region made from the outline's rows against the platform's own polygon region of
// the same outline: the same pixels on ruler outlines, tight zigzags and random polygons.
#include <doctest.h>

#include <random>
#include <vector>

#include "SampledCurve.h"
#include "geometry/Array.h"
#include "geometry/BandRows.h"
#include "geometry/Outline.h"
#include "support/TestWindow.h"
#include "view/BandRegion.h"
#include "view/RowRegion.h"

namespace {

// A region handle that is deleted with the test.
struct Owned {
    explicit Owned(HRGN h = nullptr) : handle(h) { }
    ~Owned()
    {
        if (handle)
            DeleteObject(handle);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    HRGN handle;
};

// True when both regions hold the same pixels: their difference either way is empty.
bool SamePixels(HRGN a, HRGN b)
{
    Owned difference(CreateRectRgn(0, 0, 0, 0));
    return CombineRgn(difference.handle, a, b, RGN_XOR) == NULLREGION;
}

std::vector<POINT> OutlineOf(const Curve& c, bool reversed)
{
    CArray<POINT> buffer;
    int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 1);
    if (count == kOutlineOverflow)
        count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 2);
    return std::vector<POINT>(buffer.data, buffer.data + count);
}

HRGN RowsRegion(CBandRows& rows, const std::vector<POINT>& v, int dx = 0, int dy = 0)
{
    REQUIRE(rows.Scan(v.data(), static_cast<int>(v.size())));
    return RegionOfRows(rows, dx, dy);
}

// Whether a shaped window takes the region (a copy; the window frees it).
bool WindowTakes(HWND window, HRGN region)
{
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    if (SetWindowRgn(window, copy, FALSE))
        return true;
    DeleteObject(copy);
    return false;
}

}  // namespace

TEST_CASE("the region from the rows is the polygon region of every ruler outline")
{
    struct Case {
        const char* name;
        std::vector<int> xs, ys;
    };
    std::vector<Case> cases = {
        {"default ruler", {64, 164, 264}, {96, 96, 96}},
        {"heading down", {300, 300}, {100, 400}},
        {"bent", {100, 200, 300, 400}, {100, 150, 100, 180}},
        {"a loop that crosses itself", {100, 300, 300, 100, 200}, {100, 100, 250, 250, 50}},
        {"a hairpin whose band overlaps itself", {100, 300, 100}, {100, 110, 120}},
    };
    Case serpentine{"10-handle serpentine", {}, {}};
    for (int i = 0; i < 10; ++i) {
        serpentine.xs.push_back(i % 2 ? 540 : 100);
        serpentine.ys.push_back(60 + 100 * i);
    }
    Case tight{"40 handles 8 pixels apart", {}, {}};
    for (int i = 0; i < 40; ++i) {
        tight.xs.push_back(200 + 8 * i);
        tight.ys.push_back(300 + (i % 2) * 10);
    }
    Case zigzag{"255-handle zigzag", {}, {}};
    for (int i = 0; i < 255; ++i) {
        zigzag.xs.push_back(100 + 4 * i);
        zigzag.ys.push_back(i % 2 ? 340 : 300);
    }
    cases.push_back(serpentine);
    cases.push_back(tight);
    cases.push_back(zigzag);

    TestWindow window(nullptr);
    REQUIRE(window.hwnd != nullptr);
    CBandRows rows;
    int refused = 0;
    for (const Case& k : cases) {
        CAPTURE(k.name);
        const Curve c = SampleHandles(k.xs, k.ys);
        for (bool reversed : {false, true}) {
            CAPTURE(reversed);
            const std::vector<POINT> v = OutlineOf(c, reversed);
            Owned polygon(CreatePolygonRgn(v.data(), static_cast<int>(v.size()), WINDING));
            Owned ours(RowsRegion(rows, v));
            REQUIRE(polygon.handle != nullptr);
            REQUIRE(ours.handle != nullptr);
            CHECK(SamePixels(polygon.handle, ours.handle));
            RECT a, b;
            GetRgnBox(polygon.handle, &a);
            GetRgnBox(ours.handle, &b);
            CHECK(EqualRect(&a, &b));
            // Moved as the layout moves it into window coordinates.
            Owned moved(RowsRegion(rows, v, -a.left, -a.top));
            OffsetRgn(polygon.handle, -a.left, -a.top);
            CHECK(SamePixels(polygon.handle, moved.handle));

            // The window takes ours every time, also where it refuses the polygon's own.
            CHECK(WindowTakes(window.hwnd, ours.handle));
            refused += !WindowTakes(window.hwnd, polygon.handle);

            // And so does BuildOutline.
            Owned built;
            BuildOutline(c.xs.data(), c.ys.data(), reversed, &built.handle, c.S, 2);
            REQUIRE(built.handle != nullptr);
            CHECK(SamePixels(built.handle, ours.handle));
        }
    }
    // The fixtures hold curves whose polygon region this platform refuses for a window.
    WARN(refused > 0);
}

TEST_CASE("random polygons with crossings fill as the platform's winding polygon region")
{
    std::mt19937 random(2026);
    CBandRows rows;
    for (int trial = 0; trial < 400; ++trial) {
        CAPTURE(trial);
        const int n = 3 + static_cast<int>(random() % 40);
        const int range = 1 + static_cast<int>(random() % 300);
        std::vector<POINT> v;
        for (int i = 0; i < n; ++i)
            v.push_back(POINT{static_cast<LONG>(random() % (2 * range + 1)) - range,
                              static_cast<LONG>(random() % (2 * range + 1)) - range});
        Owned polygon(CreatePolygonRgn(v.data(), n, WINDING));
        Owned ours(RowsRegion(rows, v));
        REQUIRE(polygon.handle != nullptr);
        REQUIRE(ours.handle != nullptr);
        CHECK(SamePixels(polygon.handle, ours.handle));
    }
}

namespace {

// Fills the GDI handle table but for `slack` free slots; frees it again when it goes.
struct Squeeze {
    explicit Squeeze(int slack)
    {
        for (HRGN r; (r = CreateRectRgn(0, 0, 1, 1)) != nullptr;)
            held.push_back(r);
        for (int i = 0; i < slack && !held.empty(); ++i) {
            DeleteObject(held.back());
            held.pop_back();
        }
    }
    ~Squeeze()
    {
        for (HRGN r : held)
            DeleteObject(r);
    }
    std::vector<HRGN> held;
};

}  // namespace

TEST_CASE("a region the platform cannot finish is null and leaves no handle behind")
{
    std::vector<int> xs, ys;
    for (int i = 0; i < 10; ++i) {
        xs.push_back(i % 2 ? 540 : 100);
        ys.push_back(60 + 100 * i);
    }
    const std::vector<POINT> v = OutlineOf(SampleHandles(xs, ys), false);
    CBandRows rows;
    REQUIRE(rows.Scan(v.data(), static_cast<int>(v.size())));
    REQUIRE(rows.rectCount > 16 * 8);  // joining its blocks needs several handles at once
    Squeeze squeeze(3);
    REQUIRE(squeeze.held.size() > 1000);
    for (int i = 0; i < 50; ++i)
        CHECK(RegionOfRows(rows, 0, 0) == nullptr);
    // The three free slots are still free.
    HRGN spare[3];
    for (HRGN& r : spare) {
        r = CreateRectRgn(0, 0, 1, 1);
        CHECK(r != nullptr);
    }
    for (HRGN r : spare)
        DeleteObject(r);
}
