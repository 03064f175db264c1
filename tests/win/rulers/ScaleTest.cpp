// The reference scale: its marks and measured length, and the straightening of a locked pair.
#include <doctest.h>

#include <climits>
#include <cmath>

#include "Fixture.h"
#include "geometry/Numeric.h"
#include "rulers/Scale.h"

namespace {

// A two- or more-handle scale in its own window, laid out once.
struct ScaleFixture {
    explicit ScaleFixture(std::initializer_list<POINT> handles) : window(&scale)
    {
        // The handles have to be in place before Initialize, which lays the scale out from them.
        SetUpRuler(scale, handles);
        scale.Initialize(window.hwnd);
    }
    POINT Screen(int handle) const
    {
        return ScreenOf(scale, handle);
    }

    // Declared before window, which takes its address: the scale is built first and destroyed
    // last.
    CScale scale;
    RulerWindow window;
};

}  // namespace

TEST_CASE("the scale marks both ends, puts its unit past the middle and measures its length")
{
    ScaleFixture f({{300, 300}, {400, 300}});
    CScale& scale = f.scale;
    CHECK(scale.length == doctest::Approx(100.0).epsilon(1e-12));

    // The mark points count from the first handle: (300, 300) on the screen is (0, 0) here, and
    // the second handle is (100, 0).
    const std::vector<Mark> marks = MarksOf(scale);
    REQUIRE(marks.size() == 2);
    CHECK(marks[0].edge == POINT{0, 0});
    CHECK(marks[0].inner == POINT{0, -9});
    CHECK(marks[1].edge == POINT{100, 0});
    CHECK(marks[1].inner == POINT{100, -9});

    // 500 samples: the anchor stands over sample 251 (x 50.2), 17 pixels into the band.
    REQUIRE(scale.numberCount == 1);
    CHECK(scale.numberPoints.data[0] == POINT{50, -17});
    // C++ keeps the sign of a remainder, so 360 is added before the second one: -90 would read
    // 270, and a whole turn either way reads 0.
    CHECK(((scale.numberAngles.data[0] % 360) + 360) % 360 == 0);

    // No Rebuild follows the new unit, so the text has to come from the field at drawing time, at
    // the anchor already laid out.
    scale.unit = 150;
    const std::vector<DrawnNumber> numbers = DrawnNumbers(scale);
    REQUIRE(numbers.size() == 1);
    CHECK(numbers[0].text == L"150");
    CHECK(numbers[0].at == POINT{50, -17});
}

TEST_CASE("the scale's length follows its curve and its fixed buffers are kept")
{
    ScaleFixture f({{300, 300}, {400, 380}, {500, 300}});
    const double measured = f.scale.length;
    // The two chords from handle to handle, about 256.1 pixels together. A curve through the same
    // three points is longer, but must stay below 281.7.
    double polyline = 2 * std::sqrt(100.0 * 100.0 + 80.0 * 80.0);
    CHECK(measured > polyline);
    CHECK(measured < polyline * 1.1);

    POINT* points = f.scale.markPoints.data;
    // The last handle goes 3 pixels right, so a layout that was not redone would show as an
    // unchanged length.
    f.scale.xs.data[2] += 3;
    REQUIRE_FALSE(f.scale.Rebuild(f.window.hwnd));
    CHECK(f.scale.markPoints.data == points);
    CHECK(f.scale.length != measured);
    CHECK(f.scale.GetMenuIndex() == 1);
}

TEST_CASE("locking the scale straightens it")
{
    SUBCASE("horizontal, about the midpoint, with the measured length")
    {
        ScaleFixture f({{200, 300}, {260, 380}});
        // The handles are 60 and 80 apart, so 100 in length, about the midpoint (230, 340).
        // Setting exactly 100 keeps rounding in the measured length out of the expected ends, 230
        // - 50 and 230 + 50.
        f.scale.length = 100.0;
        f.scale.ToggleHorizontalLock(f.window.hwnd);
        CHECK(f.scale.lock == 1);
        CHECK_FALSE(f.scale.reversed);
        CHECK(f.Screen(0) == POINT{180, 340});
        CHECK(f.Screen(1) == POINT{280, 340});
        // Laid out again: the length now measures the straight scale.
        CHECK(f.scale.length == doctest::Approx(100.0));
    }
    SUBCASE("handles right to left swap and the band stays on its side")
    {
        // Swapping the handles turns the direction of the curve round, and with it the side of the
        // band, so reversed has to change as well.
        ScaleFixture f({{300, 300}, {200, 300}});
        f.scale.ToggleHorizontalLock(f.window.hwnd);
        CHECK(f.scale.lock == 1);
        CHECK(f.scale.reversed);
        CHECK(f.Screen(0) == POINT{200, 300});
        CHECK(f.Screen(1) == POINT{300, 300});
    }
    SUBCASE("vertical while horizontal turns it about the same midpoint, top to bottom")
    {
        ScaleFixture f({{200, 300}, {260, 380}});
        f.scale.length = 100.0;
        f.scale.ToggleHorizontalLock(f.window.hwnd);
        // The first toggle laid the scale out and measured it again, so the exact length is set
        // once more.
        f.scale.length = 100.0;
        f.scale.ToggleVerticalLock(f.window.hwnd);
        CHECK(f.scale.lock == 2);
        CHECK(f.Screen(0) == POINT{230, 290});
        CHECK(f.Screen(1) == POINT{230, 390});
    }
    SUBCASE("toggling the lock off leaves the straight scale where it is")
    {
        ScaleFixture f({{200, 300}, {260, 380}});
        f.scale.length = 100.0;
        f.scale.ToggleVerticalLock(f.window.hwnd);
        const POINT top = f.Screen(0);
        const POINT bottom = f.Screen(1);
        // The second toggle of the same lock clears it. The handles must stay as read above, not
        // return to the slanted pair.
        f.scale.length = 100.0;
        f.scale.ToggleVerticalLock(f.window.hwnd);
        CHECK(f.scale.lock == 0);
        CHECK(f.Screen(0) == top);
        CHECK(f.Screen(1) == bottom);
    }
    SUBCASE("a fractional length becomes whole pixels")
    {
        ScaleFixture f({{200, 300}, {260, 380}});
        f.scale.length = 100.4;
        f.scale.ToggleHorizontalLock(f.window.hwnd);
        CHECK(f.Screen(1).x - f.Screen(0).x == 100);
        CHECK(f.Screen(1).y == f.Screen(0).y);
    }
    SUBCASE("a scale of three handles is left alone")
    {
        ScaleFixture f({{200, 300}, {260, 380}, {330, 300}});
        const POINT before[] = {f.Screen(0), f.Screen(1), f.Screen(2)};
        f.scale.ToggleHorizontalLock(f.window.hwnd);
        f.scale.ToggleVerticalLock(f.window.hwnd);
        // Set past the toggles, so that StraightenLocked itself has to notice the third handle. It
        // leaves the lock as it stands.
        f.scale.lock = 1;
        f.scale.StraightenLocked();
        CHECK(f.scale.lock == 1);
        for (int i = 0; i < 3; ++i)
            CHECK(f.Screen(i) == before[i]);
    }
}

TEST_CASE("a stored lock is applied to the saved handles before the first layout")
{
    struct Row {
        int lock;
        POINT a, b;
    };
    // All rows start from (50, 50) and (110, 130), whose midpoint is (80, 90) and distance 100.
    // Lock 1 gives x 80 ± 50, lock 2 gives y 90 ± 50, and 0 measures without moving anything.
    const Row rows[] = {
        {1, {30, 90}, {130, 90}},
        {2, {80, 40}, {80, 140}},
        {0, {50, 50}, {110, 130}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.lock);
        CScale scale;
        SetUpRuler(scale, {{50, 50}, {110, 130}});
        scale.lock = row.lock;
        scale.StraightenLocked();
        CHECK(scale.length == 100.0);
        CHECK(scale.lock == row.lock);
        CHECK(POINT{scale.xs.data[0], scale.ys.data[0]} == row.a);
        CHECK(POINT{scale.xs.data[1], scale.ys.data[1]} == row.b);
    }
}

TEST_CASE("saved handles far apart do not wrap the straightening")
{
    SUBCASE("a distance whose square passes 2^31 is measured")
    {
        CScale scale;
        // 50000 squared is 2,500,000,000, past the 2,147,483,647 that a 32-bit int holds.
        SetUpRuler(scale, {{0, 0}, {50000, 0}});
        scale.StraightenLocked();
        CHECK(scale.length == 50000.0);
    }
    SUBCASE("handles near the 32-bit limits stay in range and come back onto the screen")
    {
        CScale scale;
        // Each axis spans 4,294,967,285, too much for an int even before squaring, and the slanted
        // distance is about 6.07e9.
        SetUpRuler(scale, {{INT_MIN + 5, INT_MAX - 5}, {INT_MAX - 5, INT_MIN + 5}});
        scale.lock = 1;
        scale.StraightenLocked();
        CHECK(scale.length > 6e9);
        CHECK(scale.ys.data[0] == scale.ys.data[1]);
        // The exact middle is -0.5, so rounding either way is accepted.
        CHECK(std::abs(scale.ys.data[0]) <= 1);

        RulerWindow window(&scale);
        scale.Initialize(window.hwnd);
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // No shift of the pair as a whole could fit such a length, so both ends have to be brought
        // inside the work area, 16 pixels clear of its edges.
        for (int i = 0; i < 2; ++i) {
            CAPTURE(i);
            const POINT p = ScreenOf(scale, i);
            CHECK(p.x >= work.left + 16);
            CHECK(p.x <= work.right - 16);
            CHECK(p.y >= work.top + 16);
            CHECK(p.y <= work.bottom - 16);
        }
        CHECK(scale.region != nullptr);
    }
}
