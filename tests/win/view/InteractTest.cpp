// Mouse and keyboard: hit testing, the cursor, arrow-key steps, drags with and without an axis
// lock, and the add, delete, flip and reverse commands.
#include <doctest.h>

#include <climits>
#include <cstring>

#include "TestRuler.h"
#include "resources/resource.h"

namespace {

// Screen coordinates, the same space that ScreenPoint gives, so the two can be compared directly.
POINT Cursor()
{
    POINT p;
    GetCursorPos(&p);
    return p;
}

// A two-handle ruler 200 pixels long heading right from (300, 400), laid out.
struct StraightRuler : RulerFixture {
    // The constructor takes screen positions. After Initialize handle 0 is the model's origin, so
    // the tests below speak of handle 1 as (200, 0), and the band lies above the edge at negative
    // y.
    StraightRuler() : RulerFixture({{300, 400}, {500, 400}})
    {
        ruler.Initialize(window.hwnd);
    }
};

void CheckHandlesSame(const CRuler& a, const int* x, const int* y)
{
    for (int i = 0; i < a.count; ++i) {
        CHECK(a.xs.data[i] == x[i]);
        CHECK(a.ys.data[i] == y[i]);
    }
}

}  // namespace

// No window and no layout are needed: count and handles are filled by hand, since HitTest looks at
// that table.
TEST_CASE("HitTest takes the first handle within radius 10, rim included")
{
    CTestRuler ruler;
    ruler.count = 3;
    ruler.handles.SetSize(3);
    ruler.handles.data[0] = POINT{0, 0};
    ruler.handles.data[1] = POINT{5, 0};
    // A handle in the far corner of the int range. From y = 0 the difference to INT_MIN is
    // 2147483648, one more than an int holds, so the subtraction needs a wider type as much as the
    // squares do.
    ruler.handles.data[2] = POINT{INT_MAX, INT_MIN};
    struct Case {
        int x, y, want;
    };
    // In the corner, 6 across and 8 down give 36 + 64 = 100, a hit, while 6 and 9 give 117, a
    // miss. The point (3, 0) is nearer to handle 1 (2 pixels) than to handle 0 (3 pixels), yet
    // index 0 is wanted: the search stops at the first match and does not look for the nearest.
    const Case cases[] = {
        {10, 0, 0},      // distance squared 100
        {-6, -8, 0},     // 100
        {-10, 1, -1},    // 101
        {-7, -8, -1},    // 113
        {15, 0, 1},      // only handle 1 within reach
        {3, 0, 0},       // both: the lower index wins
        {65536, 0, -1},  // its square wraps to 0 in 32 bits
        {-65536, 65536, -1},
        {INT_MIN, INT_MAX, -1},
        {INT_MAX - 6, INT_MIN + 8, 2},
        {INT_MAX - 6, INT_MIN + 9, -1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        CHECK(ruler.HitTest(c.x, c.y) == c.want);
    }
}

TEST_CASE("UpdateCursor shows the hand over a handle only")
{
    StraightRuler f;
    REQUIRE(f.ruler.handCursor != nullptr);
    // With no cursor set beforehand, finding the hand afterwards proves that UpdateCursor set it.
    SetCursor(nullptr);
    // (200, -5) is 5 pixels from handle 1, and true says that the cursor was taken care of. (100,
    // -5) is some 100 pixels from both handles, so false leaves the choice to the caller.
    CHECK(f.ruler.UpdateCursor(f.ClientOf(POINT{200, -5})));
    CHECK(GetCursor() == f.ruler.handCursor);
    CHECK_FALSE(f.ruler.UpdateCursor(f.ClientOf(POINT{100, -5})));
    // Without a cursor of its own the window's class cursor stays.
    const HCURSOR own = f.ruler.handCursor;
    f.ruler.handCursor = nullptr;
    CHECK_FALSE(f.ruler.UpdateCursor(f.ClientOf(POINT{200, -5})));
    // Put back so that the ruler still holds the cursor it loaded when the fixture ends.
    f.ruler.handCursor = own;
}

TEST_CASE("the hand cursor is the target drawn for the ruler's DPI, and follows it")
{
    struct Shape {
        int size, hotspot;
        bool alive;
    };
    // Also tells whether a cursor still exists, as GetIconInfo fails on a destroyed one. The width
    // stands for the size because the mask of a monochrome cursor is twice as high as the image,
    // holding its two masks one above the other.
    const auto shape = [](HCURSOR cursor) {
        ICONINFO info = {};
        if (!GetIconInfo(cursor, &info))
            return Shape{0, 0, false};
        BITMAP mask = {};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        // GetIconInfo hands out copies of the bitmaps that the caller must delete. A monochrome
        // cursor has no colour bitmap, hence the test for null.
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        CHECK(info.xHotspot == info.yHotspot);
        return Shape{mask.bmWidth, static_cast<int>(info.xHotspot), true};
    };
    StraightRuler f;
    const int home = f.ruler.sizes.dpi;
    const HCURSOR first = f.ruler.handCursor;
    CHECK(shape(first).size == CursorSizeFor(home));
    // The hot spot is the middle of the target, which measures 15 pixels at 96 DPI: at 192 DPI it
    // is 30 pixels wide and the hot spot is at 15.
    CHECK(shape(first).hotspot == ScaleToDpi(15, home) / 2);

    // At 200 %: the 64-pixel image with its 30-pixel target, in place of the one shown.
    const int other = home == 192 ? 96 : 192;
    // Makes the old cursor the one on show, so the load has to put the new one in its place before
    // destroying the old; a cursor in use must not be destroyed.
    SetCursor(first);
    f.ruler.UseDpi(other);
    f.ruler.LoadHandCursor(f.window.hwnd);
    const HCURSOR second = f.ruler.handCursor;
    CHECK(shape(second).size == CursorSizeFor(other));
    CHECK(shape(second).hotspot == ScaleToDpi(15, other) / 2);
    CHECK(GetCursor() == second);
    CHECK_FALSE(shape(first).alive);
    // Asked again at the same size, it stays.
    f.ruler.LoadHandCursor(f.window.hwnd);
    CHECK(f.ruler.handCursor == second);

    // Back at the home monitor's DPI with the layout that follows it.
    CHECK(f.ruler.FollowHomeDpi(f.window.hwnd));
    CHECK(shape(f.ruler.handCursor).size == CursorSizeFor(home));
    CHECK_FALSE(shape(second).alive);
    // A DPI that shares its image keeps the cursor.
    const HCURSOR third = f.ruler.handCursor;
    f.ruler.UseDpi(home + 1);
    f.ruler.LoadHandCursor(f.window.hwnd);
    CHECK(f.ruler.handCursor == third);
}

TEST_CASE("every DPI the rulers take a cursor image for has an image of exactly that size")
{
    // A size the program lacks would be stretched from another by the load: blurred.
    HINSTANCE module = GetModuleHandleW(nullptr);
    // A cursor is stored as a group, which is a directory of sizes, and one RT_CURSOR resource for
    // each image. The directory is needed first to learn the image's id.
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(IDC_HANDLE_CURSOR), RT_GROUP_CURSOR);
    REQUIRE(info != nullptr);
    const auto group = static_cast<BYTE*>(LockResource(LoadResource(module, info)));
    for (const int dpi : kCursorDpis) {
        CAPTURE(dpi);
        const int size = CursorSizeFor(dpi);
        // The lookup returns the closest image when the exact size is missing, so finding an id
        // proves nothing yet; the width in the image's own header decides. FALSE asks for a cursor
        // and not an icon.
        const int id = LookupIconIdFromDirectoryEx(group, FALSE, size, size, LR_MONOCHROME);
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), RT_CURSOR);
        REQUIRE(image != nullptr);
        // The hot spot's two words, then the image's header.
        BITMAPINFOHEADER header;
        // The four bytes skipped are the two 16-bit hot spot coordinates that a cursor image has
        // before its header. The header is copied out, so its alignment in the resource does not
        // matter.
        std::memcpy(&header, static_cast<const BYTE*>(LockResource(LoadResource(module, image))) + 4,
                    sizeof header);
        CHECK(header.biWidth == size);
    }
}

// Nudge returns true when the step went to a handle and a layout followed, even if a lock or the
// screen's edge left nothing of the step. It returns false when the window moved, when nothing was
// hit, or when the step was undone.
TEST_CASE("Nudge steps the handle under the pointer, or the whole window")
{
    StraightRuler f;
    const int x[] = {0, 200}, y[] = {0, 0};

    SUBCASE("on a handle inside the band: the handle and the pointer move")
    {
        // Four pixels above the centre is both within the handle's reach of 10 and on the band,
        // and a step of a handle needs both.
        const POINT start = f.ScreenPoint(POINT{200, -4});
        SetCursorPos(start.x, start.y);
        CHECK(f.ruler.Nudge(f.window.hwnd, 0, 1));
        CHECK(f.ScreenOf(1).x == 500);
        CHECK(f.ScreenOf(1).y == 401);
        // The pointer goes along with the handle, so that repeated key presses keep hitting the
        // same one.
        CHECK(Cursor().x == start.x);
        CHECK(Cursor().y == start.y + 1);
        // The hit-test table must follow the layout, or the next step would look for the handle at
        // its old place.
        CHECK(f.ruler.handles.data[1].y == 1);
    }
    SUBCASE("stepping handle 0 keeps the other handle on the screen")
    {
        const POINT start = f.ScreenPoint(POINT{2, -4});
        SetCursorPos(start.x, start.y);
        // Handle 0 is the model's origin, so its step moves the origin from 300 to 299 and xs[0]
        // stays 0. Handle 1 has to become 201 in the model to stay at 299 + 201 = 500 on the
        // screen.
        CHECK(f.ruler.Nudge(f.window.hwnd, -1, 0));
        CHECK(f.ScreenOf(0).x == 299);
        CHECK(f.ScreenOf(1).x == 500);
        CHECK(f.ruler.xs.data[0] == 0);
    }
    SUBCASE("off every handle: the window moves, the model stays")
    {
        const RECT before = f.WindowRect();
        const POINT start = f.ScreenPoint(POINT{100, -10});
        SetCursorPos(start.x, start.y);
        CHECK_FALSE(f.ruler.Nudge(f.window.hwnd, -1, 0));
        const RECT after = f.WindowRect();
        CHECK(after.left == before.left - 1);
        CHECK(after.top == before.top);
        CHECK(after.right - after.left == before.right - before.left);
        // The model is relative to handle 0, so moving the window must leave it untouched.
        CheckHandlesSame(f.ruler, x, y);
        CHECK(Cursor().x == start.x);
    }
    SUBCASE("on a handle but outside the band: nothing moves")
    {
        const RECT before = f.WindowRect();
        // Five pixels below handle 1 is within its reach, so HitTest alone would find it, but the
        // point lies across the edge from the band. The pointer is then not on the ruler, and
        // neither handle nor window may move.
        const POINT start = f.ScreenPoint(POINT{200, 5});
        SetCursorPos(start.x, start.y);
        CHECK_FALSE(f.ruler.Nudge(f.window.hwnd, 1, 0));
        const RECT after = f.WindowRect();
        CHECK(EqualRect(&before, &after));
        CheckHandlesSame(f.ruler, x, y);
        CHECK(Cursor().x == start.x);
    }
    SUBCASE("a horizontal lock reduces an up step to nothing, which still lays out")
    {
        // Lock 1 holds the pair in one row, so the step (0, -1) becomes (0, 0). The result is
        // still true because a handle was hit and laid out, and the pointer moves by the reduced
        // step, that is not at all.
        f.ruler.lock = 1;
        const POINT start = f.ScreenPoint(POINT{200, -4});
        SetCursorPos(start.x, start.y);
        CHECK(f.ruler.Nudge(f.window.hwnd, 0, -1));
        CheckHandlesSame(f.ruler, x, y);
        CHECK(Cursor().y == start.y);
    }
}

// A handle may be laid right at the screen's edge, but its centre not past it: a drag that
// leaves it there, or a step that would take it there, keeps it on the last pixel a monitor
// shows; a handle still on the screen stays where the drag left it.
TEST_CASE("a handle whose centre no monitor shows comes back at the end of a drag or a step")
{
    StraightRuler f;
    const ScreenRect screen = PlacementDesktop(f.window.hwnd).monitors[0].bounds;
    // The target is where the handle's centre should land, in screen coordinates, not where the
    // pointer goes.
    auto dragHandle1To = [&](POINT target, int lock) {
        f.ruler.lock = lock;
        f.ruler.BeginDrag(f.ClientOf(POINT{200, -3}), f.window.hwnd);
        // The grab offset is (0, -3): the handle lands 3 pixels below the pointer.
        POINT client = {target.x, target.y - 3};
        ScreenToClient(f.window.hwnd, &client);
        f.ruler.DragTo(client, f.window.hwnd);
        ReleaseCapture();
        // The window is passed because a handle that is brought back has to be laid out again.
        f.ruler.EndDrag(f.window.hwnd);
        CHECK(f.ruler.dragIndex == -1);
        CHECK_FALSE(f.ruler.dragging);
    };

    SUBCASE("past the right edge: onto the last column")
    {
        // The bounds' right side is exclusive, so the last column shown is right - 1. Only x is
        // out of range, and y must stay at 430.
        dragHandle1To(POINT{screen.right + 40, 430}, 0);
        CHECK(f.ScreenOf(1) == POINT{screen.right - 1, 430});
        CHECK(f.ScreenOf(0) == POINT{300, 400});  // only that handle
        // Bringing the handle back must also update the hit-test table, or the handle could not be
        // grabbed where it now stands.
        CHECK(f.ruler.handles.data[1].x == f.ruler.xs.data[1]);
    }
    SUBCASE("below the bottom, locked horizontal: along its row, so it stays so")
    {
        // Both coordinates are past the screen, but the lock has already put the handle at y =
        // 400. Only x is left to correct, and the pair stays level.
        dragHandle1To(POINT{screen.right + 40, screen.bottom + 40}, 1);
        CHECK(f.ScreenOf(1) == POINT{screen.right - 1, 400});
    }
    SUBCASE("at the edge but on the screen: stays, without the placement's inset")
    {
        dragHandle1To(POINT{screen.right - 3, 430}, 0);
        CHECK(f.ScreenOf(1) == POINT{screen.right - 3, 430});
    }
    SUBCASE("a step past the edge is no step")
    {
        dragHandle1To(POINT{screen.right - 1, 430}, 0);
        // Two pixels left of the centre leaves the pointer room on the screen, so an unchanged x
        // shows that the step came to nothing and not that the pointer itself ran into the edge.
        const POINT start = f.ScreenPoint(POINT{f.ruler.xs.data[1] - 2, f.ruler.ys.data[1] - 4});
        SetCursorPos(start.x, start.y);
        // True although the handle stays at right - 1: a handle was hit, so the key is not passed
        // on to the whole window.
        CHECK(f.ruler.Nudge(f.window.hwnd, 1, 0));
        CHECK(f.ScreenOf(1) == POINT{screen.right - 1, 430});
        CHECK(Cursor().x == start.x);
        CHECK(f.ruler.Nudge(f.window.hwnd, -1, 0));
        CHECK(f.ScreenOf(1) == POINT{screen.right - 2, 430});
    }
    SUBCASE("the end of a drag of the whole window moves no handle")
    {
        // The state of a whole-window drag, set by hand. The index -1 names no handle, so EndDrag
        // must not use it to look one up.
        f.ruler.dragging = true;
        f.ruler.dragIndex = -1;
        f.ruler.EndDrag(f.window.hwnd);
        CHECK(f.ScreenOf(1) == POINT{500, 400});
    }
}

TEST_CASE("Nudge undoes a step that brings two handles closer than 10 pixels")
{
    // Ten pixels is the least distance for two handles, so a step of one to the left is already
    // too far.
    RulerFixture f({{300, 400}, {310, 400}});
    f.ruler.Initialize(f.window.hwnd);
    // From here handle 0 is out of reach, as 10² + 4² = 116 is more than 100; otherwise the lower
    // index would win and the wrong handle would be stepped.
    const POINT start = f.ScreenPoint(POINT{10, -4});
    SetCursorPos(start.x, start.y);
    // The step to 9 fails to lay out and is taken back, so handle 1 is at 10 again and the pointer
    // has not moved. The step to 11 is then free to go through.
    CHECK_FALSE(f.ruler.Nudge(f.window.hwnd, -1, 0));
    CHECK(f.ruler.xs.data[1] == 10);
    CHECK(Cursor().x == start.x);
    CHECK(f.ruler.Nudge(f.window.hwnd, 1, 0));
    CHECK(f.ruler.xs.data[1] == 11);
}

TEST_CASE("dragging a handle")
{
    StraightRuler f;

    SUBCASE(
        "of a horizontally locked pair past the other keeps it on the line and the band in place")
    {
        f.ruler.lock = 1;
        CHECK(f.InRegion(POINT{100, -10}));
        f.ruler.BeginDrag(f.ClientOf(POINT{198, -3}), f.window.hwnd);
        CHECK(f.ruler.dragIndex == 1);
        // The grab offset is the pointer minus the handle, (198, -3) - (200, 0). DragTo subtracts
        // it from each pointer position, so the handle does not jump to the pointer when it is
        // grabbed off centre.
        CHECK(f.ruler.dragOffset.x == -2);
        CHECK(f.ruler.dragOffset.y == -3);
        CHECK(GetCapture() == f.window.hwnd);
        CHECK_FALSE(f.ruler.dragSide);
        // Less the offset this is (-100, 33), and the lock takes y back to 0, which gives 300 -
        // 100 = 200 on the screen. The pair now runs left, which would turn the band below the
        // edge, so reversed changes to keep it above.
        f.ruler.DragTo(f.ClientOf(POINT{-102, 30}), f.window.hwnd);
        CHECK(f.ruler.reversed);
        CHECK(f.ScreenOf(1).x == 200);
        CHECK(f.ScreenOf(1).y == 400);
        CHECK(f.ScreenOf(0).x == 300);
        CHECK(f.InRegion(POINT{-50, -10}));  // the band is still above the edge
        CHECK_FALSE(f.InRegion(POINT{-50, 10}));
        f.ruler.DragTo(f.ClientOf(POINT{48, 0}), f.window.hwnd);  // back to the right of handle 0
        CHECK_FALSE(f.ruler.reversed);
        CHECK(f.ScreenOf(1).x == 350);
        CHECK(f.InRegion(POINT{25, -10}));
        ReleaseCapture();
    }
    SUBCASE("of a vertically locked pair keeps its x")
    {
        f.ruler.lock = 2;
        f.ruler.BeginDrag(f.ClientOf(POINT{200, -3}), f.window.hwnd);
        // The pointer less the offset is (150, 100). Lock 2 puts handle 1 in handle 0's column, so
        // x becomes 300 on the screen and only y follows the pointer, to 400 + 100.
        f.ruler.DragTo(f.ClientOf(POINT{150, 97}), f.window.hwnd);
        CHECK(f.ScreenOf(1).x == 300);
        CHECK(f.ScreenOf(1).y == 500);
        CHECK_FALSE(f.ruler.reversed);  // the side value cannot change while the x are equal
        ReleaseCapture();
    }
    SUBCASE("onto its neighbour stops where the last layout left it")
    {
        f.ruler.BeginDrag(f.ClientOf(POINT{200, -3}), f.window.hwnd);
        f.ruler.DragTo(f.ClientOf(POINT{30, 17}), f.window.hwnd);
        CHECK(f.ScreenOf(1).x == 330);
        CHECK(f.ScreenOf(1).y == 420);
        // The handle would land at (4, 0), too close to be laid out, so both the model and the
        // hit-test table go back to the last layout that worked.
        f.ruler.DragTo(f.ClientOf(POINT{4, -3}), f.window.hwnd);  // 4 pixels from handle 0
        CHECK(f.ScreenOf(1).x == 330);
        CHECK(f.ScreenOf(1).y == 420);
        CHECK(f.ruler.handles.data[1].x == f.ruler.xs.data[1]);
        CHECK(f.ruler.handles.data[1].y == f.ruler.ys.data[1]);
        ReleaseCapture();
    }
    SUBCASE("off every handle moves the whole window with the pointer")
    {
        const RECT before = f.WindowRect();
        const POINT grab = f.ScreenPoint(POINT{100, -10});
        SetCursorPos(grab.x, grab.y);
        POINT client = grab;
        ScreenToClient(f.window.hwnd, &client);
        f.ruler.BeginDrag(client, f.window.hwnd);
        CHECK(f.ruler.dragIndex == -1);
        SetCursorPos(grab.x + 40, grab.y + 25);
        // The client point is deliberately unrelated to the move: the window travels with the
        // pointer and client coordinates shift with it, so a whole-window drag goes by the
        // cursor's screen position.
        f.ruler.DragTo(POINT{0, 0}, f.window.hwnd);
        const RECT after = f.WindowRect();
        CHECK(after.left == before.left + 40);
        CHECK(after.top == before.top + 25);
        CHECK(f.ruler.xs.data[1] == 200);
        ReleaseCapture();
    }
    SUBCASE("is no drag without the capture of a drag that BeginDrag started")
    {
        // What an earlier drag of the whole window leaves behind, and the pointer elsewhere.
        const RECT before = f.WindowRect();
        const POINT grab = f.ScreenPoint(POINT{100, -10});
        SetCursorPos(grab.x, grab.y);
        POINT client = grab;
        ScreenToClient(f.window.hwnd, &client);
        f.ruler.BeginDrag(client, f.window.hwnd);
        ReleaseCapture();  // the window lost the capture, and nothing said so
        SetCursorPos(grab.x + 40, grab.y + 25);
        // The drag was begun and not ended, but without the capture DragTo must refuse, or the
        // window would jump after a pointer whose button may long be up.
        CHECK_FALSE(f.ruler.DragTo(client, f.window.hwnd));
        f.ruler.EndDrag();
        CHECK(f.ruler.dragIndex == -1);
        SetCapture(f.window.hwnd);  // the capture, but of no drag begun
        // The other half of the condition: the capture is there, but EndDrag has cleared the drag,
        // so this move belongs to something else.
        CHECK_FALSE(f.ruler.DragTo(client, f.window.hwnd));
        // A stale handle index is no drag either.
        f.ruler.dragIndex = 1;
        CHECK_FALSE(f.ruler.DragTo(f.ClientOf(POINT{150, 97}), f.window.hwnd));
        ReleaseCapture();
        const RECT after = f.WindowRect();
        CHECK(EqualRect(&after, &before));
        CHECK(f.ScreenOf(1) == POINT{500, 400});
    }
}

TEST_CASE("AddHandle puts a handle 40 pixels beyond the end under the last right click")
{
    struct Case {
        const char* name;
        POINT a, b;
        int menuIndex;
        int wantCount;
        int newIndex;
        POINT want;
    };
    // The new handle continues the line through the end and its neighbour. For the slanted end the
    // step is (30, 40), 50 pixels long, so 40 pixels more add (24, 32) to (130, 140) and give
    // (154, 172).
    const Case cases[] = {
        {"before handle 0", {100, 100}, {100, 200}, 0, 3, 0, {100, 60}},
        {"after the last handle", {100, 100}, {200, 100}, 1, 3, 2, {240, 100}},
        {"after a slanted end", {100, 100}, {130, 140}, 1, 3, 2, {154, 172}},
        {"on no handle", {100, 100}, {200, 100}, -1, 2, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        RulerFixture f({c.a, c.b});
        f.ruler.Initialize(f.window.hwnd);
        // A lock holds for a pair only, so it is set here to see that a third handle clears it.
        f.ruler.lock = 1;
        f.ruler.menuIndex = c.menuIndex;
        f.ruler.AddHandle(f.window.hwnd);
        REQUIRE(f.ruler.count == c.wantCount);
        if (c.newIndex < 0)
            continue;
        CHECK(f.ruler.lock == 0);
        CHECK(f.ScreenOf(c.newIndex).x == c.want.x);
        CHECK(f.ScreenOf(c.newIndex).y == c.want.y);
        // A handle put before handle 0 moves the old ones up by one, so the point a is then found
        // at index 1.
        const int old = c.newIndex == 0 ? 1 : 0;
        CHECK(f.ScreenOf(old).x == c.a.x);
        CHECK(f.ScreenOf(old).y == c.a.y);
        CHECK(f.ruler.xs.size == 3);
        CHECK(f.ruler.handles.size >= 3);
    }

    // An end at the border of the placement area: the new handle turns along the border, where
    // the pointer can still grab it, and never lands on the end.
    RulerFixture edge({{0, 0}, {0, 0}});
    const ScreenRect work = PlacementDesktop(edge.window.hwnd).monitors[0].area;
    // The area in which handles are placed: the work area less the inset on each side.
    const RECT area = {work.left + kPlacementInset, work.top + kPlacementInset,
                       work.right - kPlacementInset, work.bottom - kPlacementInset};
    // Past a border the coordinate is held at the border and the other one makes up the 40 pixels.
    // In the first case x can gain only 10, so y must gain √(40² - 10²) ≈ 38.7, rounded up to 39.
    const struct {
        const char* name;
        POINT a, b;
        int menuIndex;
        POINT want;
    } edges[] = {
        {"past the right border: turned down, as far as it needs",
         {area.right - 30, 300},
         {area.right - 10, 300},
         1,
         {area.right, 339}},
        {"past the top border: turned right, as far as it needs",
         {200, area.top + 10},
         {200, area.top + 50},
         0,
         {239, area.top}},
        {"past a corner: turned back along the bottom",
         {area.right - 20, area.bottom - 20},
         {area.right, area.bottom},
         1,
         {area.right - 40, area.bottom}},
    };
    for (const auto& c : edges) {
        CAPTURE(c.name);
        edge.SetHandles({c.a, c.b});
        // SetHandles gives screen positions, but the round before left the origin at its own
        // handle 0. Without the reset that origin would be added to the new points.
        edge.ruler.originX = edge.ruler.originY = 0;
        edge.ruler.screenOrigin = POINT{0, 0};
        edge.ruler.Initialize(edge.window.hwnd);
        edge.ruler.menuIndex = c.menuIndex;
        CHECK(edge.ruler.CanAddHandle(edge.window.hwnd));
        edge.ruler.AddHandle(edge.window.hwnd);
        REQUIRE(edge.ruler.count == 3);
        CHECK(edge.ScreenOf(c.menuIndex == 0 ? 0 : 2) == c.want);
    }

    // An end in the screen's corner, pointing out of it: no place lies clear of it, and the
    // command is not offered.
    edge.SetHandles({{0, 0}, {30, 30}});
    edge.ruler.originX = edge.ruler.originY = 0;
    edge.ruler.screenOrigin = POINT{0, 0};
    edge.ruler.Initialize(edge.window.hwnd);
    // The model is relative to handle 0, so its screen position is subtracted from the wanted
    // place of the end, 10 pixels inside the work area's corner.
    const POINT corner = {work.right - 10 - edge.ScreenOf(0).x, work.bottom - 10 - edge.ScreenOf(0).y};
    edge.ruler.xs.data[1] = corner.x;
    edge.ruler.ys.data[1] = corner.y;
    edge.ruler.xs.data[0] = corner.x - 30;
    edge.ruler.ys.data[0] = corner.y - 30;
    // The positions were written straight into xs and ys, so the ruler has to be laid out before
    // CanAddHandle is asked about them.
    REQUIRE_FALSE(edge.ruler.Rebuild(edge.window.hwnd));
    edge.ruler.menuIndex = 1;
    CHECK_FALSE(edge.ruler.CanAddHandle(edge.window.hwnd));
    edge.ruler.AddHandle(edge.window.hwnd);
    CHECK(edge.ruler.count == 2);
    // The other end points up and to the left, back into the screen, so there is room for a handle
    // and the command is offered.
    edge.ruler.menuIndex = 0;
    CHECK(edge.ruler.CanAddHandle(edge.window.hwnd));
    edge.ruler.menuIndex = -1;
    CHECK_FALSE(edge.ruler.CanAddHandle(edge.window.hwnd));

    RulerFixture middle({{100, 100}, {200, 100}, {300, 150}});
    middle.ruler.Initialize(middle.window.hwnd);
    // Handle 1 of three is not an end, so there is no line to continue and AddHandle must leave
    // the row alone.
    middle.ruler.menuIndex = 1;
    middle.ruler.AddHandle(middle.window.hwnd);
    CHECK(middle.ruler.count == 3);
}

TEST_CASE("DeleteHandle removes the handle under the last right click, never below two")
{
    SUBCASE("refused on two handles")
    {
        StraightRuler f;
        f.ruler.menuIndex = 1;
        f.ruler.DeleteHandle(f.window.hwnd);
        CHECK(f.ruler.count == 2);
        CHECK(f.ruler.xs.data[1] == 200);
    }
    SUBCASE("the middle one of three")
    {
        RulerFixture f({{100, 100}, {200, 160}, {300, 100}});
        f.ruler.Initialize(f.window.hwnd);
        // Set only to see that the deletion clears it, although two handles remain and a lock
        // would be possible again.
        f.ruler.lock = 2;
        f.ruler.menuIndex = 1;
        f.ruler.DeleteHandle(f.window.hwnd);
        CHECK(f.ruler.count == 2);
        CHECK(f.ruler.lock == 0);
        CHECK(f.ScreenOf(1).x == 300);
        CHECK(f.ScreenOf(1).y == 100);
    }
    SUBCASE("on no handle")
    {
        RulerFixture f({{100, 100}, {200, 160}, {300, 100}});
        f.ruler.Initialize(f.window.hwnd);
        f.ruler.menuIndex = -1;
        f.ruler.DeleteHandle(f.window.hwnd);
        CHECK(f.ruler.count == 3);
    }
    SUBCASE("leaving two handles too close puts handle 1 ten pixels right of handle 0")
    {
        // Handles 0 and 2 are 5 pixels apart (4 across, 3 down), which is no trouble while handle
        // 1 lies between them in the row. Deleting it makes them neighbours closer than 10 pixels,
        // so the remaining handle 1 is put at (10, 0).
        RulerFixture f({{100, 100}, {300, 100}, {104, 103}});
        f.ruler.Initialize(f.window.hwnd);
        f.ruler.menuIndex = 1;
        f.ruler.DeleteHandle(f.window.hwnd);
        REQUIRE(f.ruler.count == 2);
        CHECK(f.ruler.xs.data[1] == 10);
        CHECK(f.ruler.ys.data[1] == 0);
        CHECK(f.ScreenOf(0).x == 100);
        CHECK(f.ruler.handles.data[1].x == 10);
    }
}

TEST_CASE("Flip moves the band across the edge; Flip or ReverseMarks twice give the ruler back")
{
    RulerFixture f({{300, 400}, {420, 330}, {560, 420}});
    f.ruler.Initialize(f.window.hwnd);
    const int x[] = {0, 120, 260}, y[] = {0, -70, 20};
    const POINT origin = f.ruler.screenOrigin;
    const RECT rect = f.WindowRect();

    f.ruler.Flip(f.window.hwnd);
    CHECK(f.ruler.reversed);
    CHECK(f.InRegion(POINT{0, 10}));
    CHECK_FALSE(f.InRegion(POINT{0, -10}));
    f.ruler.Flip(f.window.hwnd);
    CHECK_FALSE(f.ruler.reversed);
    CHECK(f.InRegion(POINT{0, -10}));
    CheckHandlesSame(f.ruler, x, y);
    RECT now = f.WindowRect();
    CHECK(EqualRect(&now, &rect));

    // Reading the row from its other end would put the band on the other side of the edge, so
    // reversed changes along with the order and the band stays where it was.
    f.ruler.ReverseMarks(f.window.hwnd);
    CHECK(f.ruler.reversed);
    CHECK(f.ScreenOf(0).x == 560);
    CHECK(f.ScreenOf(2).x == 300);
    // The model now starts at (560, 420), so the old handle 0 is at (-260, -20) and this point is
    // 10 pixels above it.
    CHECK(f.InRegion(POINT{-260, -30}));  // the band stays above old handle 0, now last
    f.ruler.ReverseMarks(f.window.hwnd);
    CHECK_FALSE(f.ruler.reversed);
    CheckHandlesSame(f.ruler, x, y);
    CHECK(f.ruler.screenOrigin.x == origin.x);
    CHECK(f.ruler.screenOrigin.y == origin.y);
    now = f.WindowRect();
    CHECK(EqualRect(&now, &rect));
}

namespace {

// What the open popup showed, read from inside its modal loop.
struct PopupSeen {
    bool open = false;
    RECT rect = {};
    UINT thirdItem = 0;
};
// A global because a timer callback gets no argument of the test's own. The tests reset it before
// each popup they look at, or an earlier one could pass for the new.
PopupSeen g_popup;

// Runs inside the menu's modal loop: notes the popup, then picks "水平(&O)" by its mnemonic.
void CALLBACK PickFromPopup(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer would otherwise repeat every 100 ms and go on after the popup has closed.
    KillTimer(nullptr, timer);
    // The window class that Windows uses for popup menus.
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup) {
        // With no popup found there is nothing to pick from, and ending the menu keeps the caller
        // from waiting in its modal loop.
        EndMenu();
        return;
    }
    g_popup.open = true;
    GetWindowRect(popup, &g_popup.rect);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    g_popup.thirdItem = GetMenuItemID(menu, 2);
    // Posted and not sent, so the callback returns first and the menu's own loop handles the key.
    PostMessageW(popup, WM_CHAR, L'o', 0);
}

}  // namespace

TEST_CASE("ShowContextMenu notes the handle under the click and opens the ruler's submenu there")
{
    StraightRuler f;
    // Fails at once if the menu resource is not in the test program, before a menu is tried.
    REQUIRE(FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_CONTEXT_MENU), RT_MENU));
    g_popup = PopupSeen{};
    g_lastCommand = 0;
    const POINT click = f.ScreenPoint(POINT{197, -4});
    // Started first because ShowContextMenu does not return until the menu closes; the menu's
    // modal loop dispatches the timer meanwhile.
    SetTimer(nullptr, 0, 100, PickFromPopup);
    f.ruler.ShowContextMenu(click, f.window.hwnd);
    // The chosen command may still be in the queue when the menu returns, and g_lastCommand is set
    // only once it is delivered.
    PumpMessages();
    CHECK(f.ruler.menuIndex == 1);
    CHECK(g_popup.open);
    CHECK(g_popup.rect.left == click.x);
    CHECK(g_popup.rect.top == click.y);
    CHECK(g_popup.thirdItem == ID_HORIZONTAL);  // submenu 1, as GetMenuIndex says
    CHECK(g_lastCommand == ID_HORIZONTAL);

    // Off every handle; the menu is closed again by the same timer.
    SetTimer(nullptr, 0, 100, PickFromPopup);
    f.ruler.ShowContextMenu(f.ScreenPoint(POINT{100, -4}), f.window.hwnd);
    PumpMessages();
    CHECK(f.ruler.menuIndex == -1);
}

TEST_CASE("the keyboard's menu opens over the pointer on the ruler, else at the keys' handle")
{
    StraightRuler f;
    const POINT away = {900, 700};
    const POINT overHandle = f.ScreenPoint(POINT{197, -4});
    struct Case {
        POINT pointer;
        int selected;
        POINT at;
        int index;
    };
    const Case cases[] = {
        {away, -1, f.ScreenOf(0), 0},  // no selection: the first handle
        {away, 1, f.ScreenOf(1), 1},
        {overHandle, 0, overHandle, 1},  // the pointer's handle, whatever is selected
    };
    for (const Case& c : cases) {
        CAPTURE(c.selected);
        CAPTURE(c.pointer.x);
        SetCursorPos(c.pointer.x, c.pointer.y);
        // The selection is set for each case, with -1 clearing it, so none is left over from the
        // case before.
        f.ruler.Select(f.window.hwnd, c.selected);
        g_popup = PopupSeen{};
        SetTimer(nullptr, 0, 100, PickFromPopup);
        f.ruler.ShowKeyboardMenu(f.window.hwnd);
        PumpMessages();
        CHECK(g_popup.open);
        CHECK(g_popup.rect.left == c.at.x);
        CHECK(g_popup.rect.top == c.at.y);
        CHECK(f.ruler.menuIndex == c.index);
    }

    // A selected handle within reach of a lower one's centre is still the one the menu acts on.
    RulerFixture close({{300, 400}, {306, 400}, {500, 400}});
    close.ruler.Initialize(close.window.hwnd);
    SetCursorPos(away.x, away.y);
    close.ruler.Select(close.window.hwnd, 1);
    SetTimer(nullptr, 0, 100, PickFromPopup);
    close.ruler.ShowKeyboardMenu(close.window.hwnd);
    PumpMessages();
    CHECK(close.ruler.menuIndex == 1);
}
