// The ruler model: construction, re-basing on handle 0 and bringing handles into the work area.
#include <doctest.h>

#include <climits>

#include "TestRuler.h"

// The ruler is built without a window and Initialize is not called, so these are the values the
// constructor alone leaves. -1 stands for no handle in dragIndex and menuIndex, because 0 is the
// index of a real handle.
TEST_CASE("a new ruler has no handles, no drag and no drawing resources")
{
    CTestRuler ruler;
    CHECK(ruler.count == 0);
    CHECK(ruler.dragIndex == -1);
    CHECK_FALSE(ruler.dragging);
    CHECK(ruler.menuIndex == -1);
    CHECK(ruler.xs.data == nullptr);
    CHECK(ruler.xs.size == -1);
    CHECK(ruler.handles.data != nullptr);  // a zero-length block, not an empty array
    CHECK(ruler.handles.size == 0);
    CHECK(ruler.bitmap == nullptr);
    CHECK(ruler.region == nullptr);
    CHECK(ruler.font == nullptr);
    CHECK(ruler.handCursor == nullptr);
    CHECK(ruler.lock == 0);
    CHECK_FALSE(ruler.reversed);
}

TEST_CASE("Normalize moves the model origin to handle 0 and keeps every handle on the screen")
{
    // No layout has run yet, so the model's zero point lies on the window's corner. With the
    // window at (500, 200) and handle 0 at (120, 40), the origin becomes (620, 240). Handle 1
    // drops by the same (120, 40) to (180, 50) and still shows at (800, 290).
    RulerFixture f({{120, 40}, {300, 90}});
    MoveWindow(f.window.hwnd, 500, 200, 20, 20, FALSE);
    f.ruler.Normalize(f.window.hwnd);
    CHECK(f.ruler.xs.data[0] == 0);
    CHECK(f.ruler.ys.data[0] == 0);
    CHECK(f.ruler.xs.data[1] == 180);
    CHECK(f.ruler.ys.data[1] == 50);
    CHECK(f.ruler.screenOrigin.x == 620);
    CHECK(f.ruler.screenOrigin.y == 240);
    CHECK(f.ScreenOf(1).x == 800);
    CHECK(f.ScreenOf(1).y == 290);

    SUBCASE("after the whole window was dragged, only the screen origin follows")
    {
        // After a layout the window's corner is no longer handle 0 but lies originX and originY
        // away from it. Normalize has to count these in when it reads the window's position, or
        // handle 0 would jump by the width of the cap.
        f.ruler.Initialize(f.window.hwnd);
        const POINT before = f.ruler.screenOrigin;
        const RECT r = f.WindowRect();
        MoveWindow(f.window.hwnd, r.left + 30, r.top - 10, r.right - r.left, r.bottom - r.top,
                   FALSE);
        f.ruler.Normalize(f.window.hwnd);
        CHECK(f.ruler.screenOrigin.x == before.x + 30);
        CHECK(f.ruler.screenOrigin.y == before.y - 10);
        CHECK(f.ruler.xs.data[1] == 180);
        CHECK(f.ruler.ys.data[1] == 50);
    }
}

TEST_CASE("a minimised window, parked wherever the platform puts it, moves no handle")
{
    // Windows commonly parks a minimised window far off the screen, near (-32000, -32000). If
    // Normalize took the origin from that position, the handles would go with it.
    RulerFixture f({{300, 300}, {500, 350}});
    f.ruler.Initialize(f.window.hwnd);
    REQUIRE(f.ScreenOf(0) == POINT{300, 300});
    ShowWindow(f.window.hwnd, SW_MINIMIZE);
    REQUIRE(IsIconic(f.window.hwnd));
    f.ruler.Normalize(f.window.hwnd);
    CHECK(f.ScreenOf(0) == POINT{300, 300});
    // False does not prove that a layout was made: Rebuild answers true for handles that are too
    // close, and false both for a finished layout and for a failed one. The screen positions are
    // what count here.
    CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
    CHECK(f.ScreenOf(1) == POINT{500, 350});
    ShowWindow(f.window.hwnd, SW_RESTORE);
    // With the window restored, its position is read again. This would show a shift if the calls
    // made while it was minimised had moved the window or changed its origins.
    f.ruler.Normalize(f.window.hwnd);
    CHECK(f.ScreenOf(0) == POINT{300, 300});
    CHECK(f.ScreenOf(1) == POINT{500, 350});
}

namespace {

// Sets the work area for one test and puts the old one back.
struct WorkArea {
    explicit WorkArea(RECT area)
    {
        // The old area must be read before the new one is set. The setting belongs to the whole
        // desktop, not to this process, so the destructor has to put it back; it also runs when a
        // REQUIRE throws.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0);
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0);
    }
    ~WorkArea()
    {
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
    }
    RECT saved;
};

}  // namespace

TEST_CASE("ClampToWorkArea shifts the handles into the inset area, then clamps them")
{
    WorkArea area(RECT{0, 0, 800, 600});
    // The area is read back because the system may refuse or adjust it, and the expected values
    // below hold for exactly 800 x 600.
    RECT check;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &check, 0);
    REQUIRE(check.right == 800);
    REQUIRE(check.bottom == 600);
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    REQUIRE(screenH > 700);

    struct Case {
        const char* name;
        bool topmost;
        POINT origin;
        POINT a, b;          // handles before
        POINT wantA, wantB;  // after
    };
    // Handles must stay 16 pixels inside the area, here x 16 to 784 and y 16 to 584. In the first
    // case 900 overhangs by 116, so both handles move left and 700 becomes 584. In the second,
    // -100 moves up by 116 to 16, and 1000 becomes 1116 and is clamped to 784. An origin of (100,
    // 50) makes the right limit 784 - 100 = 684. The full 32-bit range is wider than an int can
    // hold, so spans and shifts need wider arithmetic.
    const Case cases[] = {
        {"shifted left by the overhang",
         false,
         {0, 0},
         {700, 300},
         {900, 300},
         {584, 300},
         {784, 300}},
        {"wider than the area: left wins, the rest clamps",
         false,
         {0, 0},
         {-100, 300},
         {1000, 300},
         {16, 300},
         {784, 300}},
        {"taller than the area: top wins",
         false,
         {0, 0},
         {300, -50},
         {300, 2000},
         {300, 16},
         {300, 584}},
        {"a topmost window may cover the taskbar",
         true,
         {0, 0},
         {300, 300},
         {300, 1000},
         {300, 300},
         {300, 1000}},
        {"the same handles on a plain window",
         false,
         {0, 0},
         {300, 300},
         {300, 1000},
         {300, 16},
         {300, 584}},
        {"the area is taken in model coordinates",
         false,
         {100, 50},
         {0, 0},
         {700, 0},
         {-16, 0},
         {684, 0}},
        {"handles at both ends of the 32-bit range",
         false,
         {0, 0},
         {INT_MIN, INT_MAX},
         {INT_MAX, INT_MIN},
         {16, 584},
         {784, 16}},
        {"far off-screen handles keep their shape",
         false,
         {0, 0},
         {INT_MAX - 100, INT_MIN},
         {INT_MAX, INT_MIN + 50},
         {684, 16},
         {784, 66}},
        {"topmost: far off-screen handles land on the screen",
         true,
         {0, 0},
         {INT_MAX, INT_MAX},
         {INT_MIN, INT_MAX},
         {screenW - 16, screenH - 16},
         {16, screenH - 16}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        RulerFixture f({c.a, c.b}, c.topmost);
        // The origin is set by hand and no layout runs, so the results are the clamping's alone,
        // in model coordinates.
        f.ruler.screenOrigin = c.origin;
        f.ruler.ClampToWorkArea(f.window.hwnd);
        CHECK(f.ruler.xs.data[0] == c.wantA.x);
        CHECK(f.ruler.ys.data[0] == c.wantA.y);
        CHECK(f.ruler.xs.data[1] == c.wantB.x);
        CHECK(f.ruler.ys.data[1] == c.wantB.y);
    }
}

TEST_CASE("the placement desktop lists every monitor, the primary first as the system describes it")
{
    // A work area smaller than the screen tells the two expectations apart: a topmost window gets
    // the whole monitor, a plain one the work area.
    WorkArea area(RECT{0, 0, 800, 600});
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    for (bool topmost : {false, true}) {
        CAPTURE(topmost);
        RulerFixture f({{100, 100}, {200, 100}}, topmost);
        const Desktop desktop = PlacementDesktop(f.window.hwnd);
        CHECK(desktop.count == GetSystemMetrics(SM_CMONITORS));
        const MonitorArea& primary = desktop.monitors[0];
        CHECK(primary.bounds.right == screenW);
        CHECK(primary.bounds.bottom == screenH);
        CHECK(primary.area.right == (topmost ? screenW : 800));
        CHECK(primary.area.bottom == (topmost ? screenH : 600));
    }
}

TEST_CASE("handles far off the screen, as a hand-edited file can give, are laid out on the screen")
{
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RulerFixture f({{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {INT_MAX - 5, INT_MIN}});
    f.ruler.Initialize(f.window.hwnd);
    for (int i = 0; i < 3; ++i) {
        CAPTURE(i);
        const POINT p = f.ScreenOf(i);
        CHECK(p.x >= work.left + 16);
        CHECK(p.x <= work.right - 16);
        CHECK(p.y >= work.top + 16);
        CHECK(p.y <= work.bottom - 16);
    }
    // The handles span more than the area, so left and top win and the rest clamps. Handle 0
    // therefore has an exact place, at the left and bottom limits.
    CHECK(f.ScreenOf(0).x == work.left + 16);
    CHECK(f.ScreenOf(0).y == work.bottom - 16);
    CHECK(f.ruler.region != nullptr);
    const RECT r = f.WindowRect();
    CHECK(r.left == f.ruler.screenOrigin.x - f.ruler.originX);
}

// What the main window does when a monitor goes or a work area shrinks while the program runs.
TEST_CASE("PlaceAgain brings a laid-out ruler back whole into a smaller work area")
{
    RulerFixture f({{900, 650}, {1000, 700}});
    f.ruler.Initialize(f.window.hwnd);
    // This holds only if the work area at the start reaches at least 1016 x 716; otherwise
    // Initialize would already have moved the handles.
    REQUIRE(f.ScreenOf(1) == POINT{1000, 700});
    {
        // The overhang is 1000 - 784 = 216 across and 700 - 584 = 116 down, so both handles shift
        // by that much and keep their distance. The block ends the small area before the second
        // PlaceAgain, which must not take the ruler back to its first place.
        WorkArea area(RECT{0, 0, 800, 600});
        f.ruler.PlaceAgain(f.window.hwnd);
        CHECK(f.ScreenOf(0) == POINT{684, 534});
        CHECK(f.ScreenOf(1) == POINT{784, 584});
        CHECK(f.ruler.handles.data[1].x == f.ruler.xs.data[1]);  // laid out anew
        const RECT place = f.WindowRect();
        CHECK(place.right - place.left > 100);
        CHECK(place.right < 800 + 20);  // the window went with the handles
    }
    // Where it lies in place, placing it again changes nothing.
    f.ruler.PlaceAgain(f.window.hwnd);
    CHECK(f.ScreenOf(1) == POINT{784, 584});
}
