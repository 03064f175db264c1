// Both rulers laid out at another monitor DPI on real windows, and moved back to the test
// display's DPI: the band, graduations, numbers, font and handles at the scaled sizes, the
// lengths in screen pixels, and the handles where they were on the screen.
#include <doctest.h>

#include <string>

#include "Fixture.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"

namespace {

RECT RegionBox(HWND window)
{
    RECT box = {0, 0, 0, 0};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region && GetWindowRgn(window, region) != ERROR)
        GetRgnBox(region, &box);
    if (region)
        DeleteObject(region);
    return box;
}

// How many pixels of the colour the last layout's image has on model row y from x0 to x1.
int PixelsOnRow(CRuler& ruler, int y, int x0, int x1, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 400, 200);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(target, canvas);
    ruler.Paint(target);
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += GetPixel(target, x + ruler.originX, y + ruler.originY) == colour ? 1 : 0;
    SelectObject(target, previous);
    DeleteObject(canvas);
    DeleteDC(target);
    return n;
}

int FontHeight(const CRuler& ruler)
{
    LOGFONTW logFont = {};
    return ruler.font && GetObjectW(ruler.font, sizeof logFont, &logFont) ? logFont.lfHeight : 0;
}

}  // namespace

TEST_CASE("the curve ruler at a monitor DPI: band, graduations, numbers, font and handles")
{
    CScale reference;
    reference.unit = 100;
    reference.length = 100.0;
    for (const int dpi : {96, 120, 144, 192, 288}) {
        CAPTURE(dpi);
        const RulerSizes s = SizesAt(dpi);
        CCurveRuler ruler(reference);
        SetUpRuler(ruler, {{300, 400}, {400, 400}});
        RulerWindow window(&ruler);
        ruler.UpdateSteps();
        ruler.Initialize(window.hwnd);
        ruler.UseDpi(dpi);
        REQUIRE_FALSE(ruler.Rebuild(window.hwnd));

        // The band above the curve, its caps beyond the ends, in a window of its box.
        const RECT box = RegionBox(window.hwnd);
        CHECK(box.right - box.left == 100 + 2 * s.capLength);
        CHECK(box.bottom - box.top == s.bandWidth);
        RECT rect;
        GetWindowRect(window.hwnd, &rect);
        CHECK(rect.right - rect.left >= box.right);
        CHECK(rect.bottom - rect.top >= box.bottom);
        CHECK(ScreenOf(ruler, 0) == POINT{300, 400});
        CHECK(ScreenOf(ruler, 1) == POINT{400, 400});

        // 100 units to 100 pixels: a graduation every 5 pixels up to 120 DPI, 10 up to 192,
        // 20 at 288, so that the numbers keep as far apart as their font is large.
        const int spacing = dpi <= 120 ? 5 : dpi <= 192 ? 10 : 20;
        CHECK(ruler.minorStep == 100 * spacing);
        const std::vector<Mark> marks = MarksOf(ruler);
        REQUIRE(static_cast<int>(marks.size()) == 100 / spacing + 1);
        for (int k = 0; k <= 100 / spacing; ++k) {
            CAPTURE(k);
            const int value = 100 * spacing * k;
            const int length = value % ruler.majorStep == 0 ? s.longMark
                : value % ruler.midStep == 0                ? s.midMark
                                                            : s.shortMark;
            CHECK(marks[k].edge == POINT{spacing * k, 0});
            CHECK(marks[k].inner == POINT{spacing * k, -length});
        }
        const std::vector<DrawnNumber> numbers = DrawnNumbers(ruler);
        const int apart = ruler.majorStep / 100;
        REQUIRE(static_cast<int>(numbers.size()) == 100 / apart + 1);
        for (int i = 0; i < static_cast<int>(numbers.size()); ++i)
            CHECK(numbers[i].at == POINT{apart * i, -s.bandWidth});
        CHECK(FontHeight(ruler) == -s.fontHeight);
        // A graduation in the middle, as wide as the lines are at this DPI.
        const int middle = 50 / spacing * spacing;
        CHECK(PixelsOnRow(ruler, -2, middle - 3, middle + 3, kMark) == s.lineWidth);

        // A handle is hit within its radius, not beyond.
        CHECK(ruler.HitTest(s.handleRadius, 0) == 0);
        CHECK(ruler.HitTest(0, -s.handleRadius) == 0);
        CHECK(ruler.HitTest(s.handleRadius + 1, 0) == -1);
        CHECK(ruler.HitTest(100 - s.handleRadius, 0) == 1);

        // Lengths stay screen pixels.
        CHECK(ruler.arc.Total() == doctest::Approx(100.0).epsilon(1e-9));
    }
}

TEST_CASE("graduations stay as many times 2.86 to 7.14 pixels apart as the DPI is 96")
{
    CScale reference;
    CCurveRuler ruler(reference);
    for (const int dpi : {96, 120, 144, 192, 288}) {
        CAPTURE(dpi);
        ruler.UseDpi(dpi);
        const double k = dpi / 96.0;
        for (int unit = 50; unit <= 200; unit += 15) {
            for (double length = 10.0; length < 3000.0; length = length * 1.05 + 0.37) {
                reference.unit = unit;
                reference.length = length;
                ruler.UpdateSteps();
                const double spacing = ruler.minorStep / ruler.scaleFactor;
                if (ruler.scaleFactor * k > 2.8) {
                    CHECK(spacing >= k * 20.0 / 7.0 - 1e-9);
                    CHECK(spacing < k * 50.0 / 7.0 + 1e-9);
                }
            }
        }
    }
}

TEST_CASE("the reference scale at a monitor DPI: its graduations, its number and its length")
{
    for (const int dpi : {96, 144, 192}) {
        CAPTURE(dpi);
        const RulerSizes s = SizesAt(dpi);
        CScale scale;
        SetUpRuler(scale, {{100, 300}, {300, 300}});
        RulerWindow window(&scale);
        scale.Initialize(window.hwnd);
        scale.UseDpi(dpi);
        REQUIRE_FALSE(scale.Rebuild(window.hwnd));
        const std::vector<Mark> marks = MarksOf(scale);
        REQUIRE(marks.size() == 2);
        CHECK(marks[0].inner == POINT{0, -s.scaleMark});
        CHECK(marks[1].inner == POINT{200, -s.scaleMark});
        CHECK(scale.numberPoints.data[0] == POINT{100, -s.scaleNumber});
        CHECK(scale.length == doctest::Approx(200.0).epsilon(1e-12));
        CHECK(RegionBox(window.hwnd).bottom - RegionBox(window.hwnd).top == s.bandWidth);
    }
}

// Wine gives every monitor the system DPI, so the move between monitors of different DPI is
// a ruler laid out at another DPI that then follows its home monitor, the test display's.
TEST_CASE("a ruler that comes to a monitor of another DPI is laid out anew where it lies")
{
    CScale reference;
    CCurveRuler ruler(reference);
    SetUpRuler(ruler, {{300, 400}, {420, 460}, {560, 400}});
    RulerWindow window(&ruler);
    ruler.Initialize(window.hwnd);
    const int home = ruler.sizes.dpi;
    REQUIRE(home == SizesAt(ruler.HomeDpiAt(window.hwnd, ruler.OriginOnScreen(window.hwnd))).dpi);
    const int other = home == 192 ? 96 : 192;
    // What a ruler laid out at the home DPI from the start looks like.
    const RECT fresh = RegionBox(window.hwnd);

    struct Case {
        const char* name;
        bool windowDrag;
    };
    for (const Case c : {Case{"after a layout", false}, Case{"during a whole-window drag", true}}) {
        const std::string name = c.name;
        CAPTURE(name);
        ruler.UseDpi(other);
        ruler.Rebuild(window.hwnd);
        RECT before;
        GetWindowRect(window.hwnd, &before);
        const POINT grab = {before.left + 40, before.top + 5};
        if (c.windowDrag) {
            ruler.dragging = true;
            ruler.dragIndex = -1;
            ruler.dragOffset = POINT{grab.x - before.left, grab.y - before.top};
        }
        CHECK(ruler.FollowHomeDpi(window.hwnd));
        CHECK(ruler.sizes.dpi == home);
        CHECK(ScreenOf(ruler, 0) == POINT{300, 400});
        CHECK(ScreenOf(ruler, 1) == POINT{420, 460});
        CHECK(ScreenOf(ruler, 2) == POINT{560, 400});
        const RECT box = RegionBox(window.hwnd);
        CHECK(box.right - box.left == fresh.right - fresh.left);
        CHECK(box.bottom - box.top == fresh.bottom - fresh.top);
        CHECK(FontHeight(ruler) == -SizesAt(home).fontHeight);
        if (c.windowDrag) {
            // The next step of the drag puts the window's corner where the pointer, less the
            // offset, is: the handles must not jump.
            RECT after;
            GetWindowRect(window.hwnd, &after);
            CHECK(grab.x - ruler.dragOffset.x == after.left);
            CHECK(grab.y - ruler.dragOffset.y == after.top);
            ruler.dragging = false;
        }
        // Nothing more to follow.
        CHECK_FALSE(ruler.FollowHomeDpi(window.hwnd));
    }
}
