// Layout and drawing: window placement and shape, the too-short case, the retry with double
// room, its failure, painting, and how numbers are turned and anchored.
#include <doctest.h>

#include <climits>
#include <string>
#include <vector>

#include "TestRuler.h"
#include "geometry/Outline.h"

namespace {

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

RECT WindowRegionBox(HWND hwnd)
{
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    RECT box = {};
    if (GetWindowRgn(hwnd, scratch) != ERROR)
        GetRgnBox(scratch, &box);
    DeleteObject(scratch);
    return box;
}

// Everything that a layout that changes nothing must leave as it was.
struct Snapshot {
    explicit Snapshot(const RulerFixture& f)
        : rect(f.WindowRect()), bitmap(f.ruler.bitmap), region(f.ruler.region),
          origin(f.ruler.screenOrigin), originX(f.ruler.originX), originY(f.ruler.originY)
    {
        for (int i = 0; i < f.ruler.count && i < 8; ++i) {
            x[i] = f.ruler.xs.data[i];
            y[i] = f.ruler.ys.data[i];
        }
    }
    void CheckSame(const RulerFixture& f) const
    {
        const RECT now = f.WindowRect();
        CHECK(EqualRect(&now, &rect));
        CHECK(f.ruler.bitmap == bitmap);
        CHECK(f.ruler.region == region);
        CHECK(f.ruler.screenOrigin.x == origin.x);
        CHECK(f.ruler.screenOrigin.y == origin.y);
        CHECK(f.ruler.originX == originX);
        CHECK(f.ruler.originY == originY);
        for (int i = 0; i < f.ruler.count && i < 8; ++i) {
            CHECK(f.ruler.xs.data[i] == x[i]);
            CHECK(f.ruler.ys.data[i] == y[i]);
        }
    }
    RECT rect;
    HBITMAP bitmap;
    HRGN region;
    POINT origin;
    int originX, originY;
    int x[8] = {}, y[8] = {};
};

// Checks the relations that every successful layout leaves behind: the window stands where
// the origins say, holds its region's box (a drag may leave room around it; otherwise the two
// are one), and the image covers the window.
void CheckLaidOut(const RulerFixture& f)
{
    const RECT r = f.WindowRect();
    CHECK(r.left == f.ruler.screenOrigin.x - f.ruler.originX);
    CHECK(r.top == f.ruler.screenOrigin.y - f.ruler.originY);
    const RECT box = WindowRegionBox(f.window.hwnd);
    CHECK(box.left >= 0);
    CHECK(box.top >= 0);
    CHECK(box.right <= r.right - r.left);
    CHECK(box.bottom <= r.bottom - r.top);
    CHECK(f.ruler.loose == (box.left != 0 || box.top != 0 || box.right != r.right - r.left ||
                            box.bottom != r.bottom - r.top));
    if (!f.ruler.dragging)
        CHECK_FALSE(f.ruler.loose);
    const SIZE image = BitmapSize(f.ruler.bitmap);
    CHECK(image.cx >= r.right - r.left);
    CHECK(image.cy >= r.bottom - r.top);
    for (int i = 0; i < f.ruler.count; ++i) {
        CHECK(f.ruler.handles.data[i].x == f.ruler.xs.data[i]);
        CHECK(f.ruler.handles.data[i].y == f.ruler.ys.data[i]);
    }
}

}  // namespace

TEST_CASE("Rebuild places the window on the outline's box and shapes it to the band")
{
    for (bool reversed : {false, true}) {
        CAPTURE(reversed);
        RulerFixture f({{200, 300}, {400, 300}});
        f.ruler.reversed = reversed;
        f.ruler.Initialize(f.window.hwnd);
        CHECK(f.ruler.screenOrigin.x == 200);
        CHECK(f.ruler.screenOrigin.y == 300);
        CheckLaidOut(f);
        const RECT r = f.WindowRect();
        CHECK(r.right - r.left == 228);  // 14 beyond each end
        CHECK(r.bottom - r.top == 20);

        // Heading right, a plain band lies above the edge, a reversed one below it.
        const int band = reversed ? 10 : -10;
        CHECK(f.InRegion(POINT{100, band}));
        CHECK_FALSE(f.InRegion(POINT{100, -band}));
        CHECK(f.InRegion(POINT{-12, band}));  // the cap before handle 0
        CHECK_FALSE(f.InRegion(POINT{-16, band}));
        CHECK_FALSE(f.InRegion(POINT{100, 3 * band}));
    }
}

TEST_CASE("a curved ruler keeps its layout relations and puts the edge through every handle")
{
    RulerFixture f({{300, 400}, {400, 330}, {520, 420}, {640, 360}});
    f.ruler.Initialize(f.window.hwnd);
    CheckLaidOut(f);
    CHECK(f.ScreenOf(2).x == 520);
    CHECK(f.ScreenOf(2).y == 420);
    // A plain band lies on the left of the direction of travel: above a curve heading right.
    for (int i = 0; i < 4; ++i) {
        const POINT h = f.ruler.handles.data[i];
        CHECK(f.InRegion(POINT{h.x, h.y - 6}));
        CHECK_FALSE(f.InRegion(POINT{h.x, h.y + 6}));
    }
}

namespace {

// The window region on the screen, as screen-coordinate rectangles.
std::vector<RECT> ScreenRegion(const RulerFixture& f)
{
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    std::vector<RECT> rects;
    if (GetWindowRgn(f.window.hwnd, shape) != ERROR) {
        const RECT w = f.WindowRect();
        OffsetRgn(shape, w.left, w.top);
        std::vector<char> data(GetRegionData(shape, 0, nullptr));
        RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
        if (!data.empty() && GetRegionData(shape, static_cast<DWORD>(data.size()), rgn)) {
            const RECT* r = reinterpret_cast<const RECT*>(rgn->Buffer);
            rects.assign(r, r + rgn->rdh.nCount);
        }
    }
    DeleteObject(shape);
    return rects;
}

bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!EqualRect(&a[i], &b[i]))
            return false;
    return true;
}

}  // namespace

// During a drag the window keeps room around the band, so that small steps neither move nor
// size it nor make a new image; the region on the screen and the handles are a fresh layout's,
// and the drag's end leaves the window on the band's box.
TEST_CASE("a drag keeps the window and its image through small steps and tightens at its end")
{
    RulerFixture f({{300, 400}, {420, 360}, {560, 420}});
    f.ruler.Initialize(f.window.hwnd);
    ShowWindow(f.window.hwnd, SW_SHOWNOACTIVATE);
    const POINT grab = f.ClientOf(f.ruler.handles.data[2]);
    f.ruler.BeginDrag(grab, f.window.hwnd);
    REQUIRE(f.ruler.dragIndex == 2);
    // Pointer steps in screen coordinates from the handle: out, round and back.
    const POINT screenGrab = f.ScreenOf(2);
    const POINT path[] = {{1, 0}, {2, 1}, {4, 3}, {9, 9}, {20, 12}, {30, -20}, {-25, -30},
                          {-40, 10}, {200, 150}, {201, 150}, {0, 0}};
    RECT frame = {};
    HBITMAP image = nullptr;
    int moves = 0, sized = 0, images = 0;
    for (const POINT& d : path) {
        CAPTURE(d.x);
        CAPTURE(d.y);
        POINT client = {screenGrab.x + d.x, screenGrab.y + d.y};
        ScreenToClient(f.window.hwnd, &client);
        REQUIRE(f.ruler.DragTo(client, f.window.hwnd));
        CHECK(f.ScreenOf(2) == POINT{screenGrab.x + d.x, screenGrab.y + d.y});
        CheckLaidOut(f);
        const RECT now = f.WindowRect();
        if (frame.right > frame.left) {
            moves += now.left != frame.left || now.top != frame.top;
            sized += now.right - now.left != frame.right - frame.left ||
                now.bottom - now.top != frame.bottom - frame.top;
            images += f.ruler.bitmap != image;
        }
        frame = now;
        image = f.ruler.bitmap;

        // A fresh ruler of the same handles, laid out outside a drag, shows the same region.
        RulerFixture fresh({f.ScreenOf(0), f.ScreenOf(1), f.ScreenOf(2)});
        fresh.ruler.Initialize(fresh.window.hwnd);
        CHECK(SameRects(ScreenRegion(f), ScreenRegion(fresh)));
        CHECK_FALSE(fresh.ruler.loose);
    }
    // The first step gives the room; only the long step and the way back need new room.
    CHECK(f.ruler.loose);
    CHECK(moves <= 3);
    CHECK(sized <= 3);
    CHECK(images <= 2);
    const std::vector<RECT> shape = ScreenRegion(f);
    ReleaseCapture();
    CHECK_FALSE(f.ruler.EndDrag(f.window.hwnd));
    CHECK_FALSE(f.ruler.loose);
    CheckLaidOut(f);
    CHECK(SameRects(ScreenRegion(f), shape));
    CHECK(f.ScreenOf(2) == screenGrab);
}

// The room is as wide to the eye at any scaling: 48 pixels at 96 DPI, 96 at 192.
TEST_CASE("the room around the band during a drag scales with the DPI")
{
    for (const int dpi : {96, 192}) {
        CAPTURE(dpi);
        RulerFixture f({{300, 400}, {420, 360}, {560, 420}});
        f.ruler.Initialize(f.window.hwnd);
        f.ruler.UseDpi(dpi);
        f.ruler.Rebuild(f.window.hwnd);
        f.ruler.BeginDrag(f.ClientOf(f.ruler.handles.data[2]), f.window.hwnd);
        REQUIRE(f.ruler.dragIndex == 2);
        POINT client = {f.ScreenOf(2).x + 5, f.ScreenOf(2).y + 5};
        ScreenToClient(f.window.hwnd, &client);
        REQUIRE(f.ruler.DragTo(client, f.window.hwnd));
        const RECT box = WindowRegionBox(f.window.hwnd);
        const RECT r = f.WindowRect();
        const int slack = dpi / 2;
        CHECK(box.left == slack);
        CHECK(box.top == slack);
        CHECK(r.right - r.left - box.right == slack);
        CHECK(r.bottom - r.top - box.bottom == slack);
        ReleaseCapture();
        f.ruler.EndDrag(f.window.hwnd);
    }
}

TEST_CASE("handles closer than 10 pixels change nothing; Initialize then spreads them to 10")
{
    RulerFixture f({{300, 300}, {500, 300}});
    f.ruler.Initialize(f.window.hwnd);
    f.ruler.xs.data[1] = f.ruler.xs.data[0] + 8;
    const Snapshot before(f);
    CHECK(f.ruler.Rebuild(f.window.hwnd));
    before.CheckSame(f);
    CHECK(f.ruler.xs.data[1] == 8);
    CHECK(f.ruler.factors.size() == 1);  // no graduations were made for the short ruler

    RulerFixture g({{300, 300}, {305, 306}});
    g.ruler.Initialize(g.window.hwnd);
    CHECK(g.ruler.xs.data[1] == 10);
    CHECK(g.ruler.ys.data[1] == 0);
    CHECK(g.ScreenOf(0).x == 300);
    CHECK(g.ScreenOf(0).y == 300);
    CheckLaidOut(g);
}

TEST_CASE("a layout that runs out of room is redone once with double room")
{
    SUBCASE("the graduations overflow the first reservation")
    {
        RulerFixture f({{200, 200}, {400, 260}});
        f.ruler.overflowOn = 1;
        f.ruler.Initialize(f.window.hwnd);
        CHECK(f.ruler.factors == std::vector<int>{1, 2});
        CHECK(f.ruler.markCount == 2);
        CHECK(f.ruler.numberCount == 1);
        REQUIRE(f.ruler.region != nullptr);
        CheckLaidOut(f);
    }
    SUBCASE("a tight zigzag overflows the outline's first buffer")
    {
        RulerFixture f({{200, 300}});
        f.ruler.count = 40;
        f.ruler.xs.SetSize(40);
        f.ruler.ys.SetSize(40);
        f.ruler.handles.SetSize(40);
        for (int i = 0; i < 40; ++i) {
            f.ruler.xs.data[i] = 200 + 8 * i;
            f.ruler.ys.data[i] = 300 + (i % 2) * 10;
        }
        f.ruler.Initialize(f.window.hwnd);
        CHECK(f.ruler.factors == std::vector<int>{1, 2});
        REQUIRE(f.ruler.region != nullptr);
        CheckLaidOut(f);
        // The band reaches every handle, the last ones too.
        for (int i = 0; i < 40; ++i) {
            CAPTURE(i);
            const POINT h = f.ruler.handles.data[i];
            bool touched = false;
            for (int dy = -9; dy <= 9 && !touched; ++dy)
                for (int dx = -9; dx <= 9 && !touched; ++dx)
                    touched = f.InRegion(POINT{h.x + dx, h.y + dy});
            CHECK(touched);
        }
    }
    SUBCASE("an overflow on the retry keeps the last layout and answers false")
    {
        RulerFixture f({{200, 200}, {400, 200}});
        f.ruler.Initialize(f.window.hwnd);
        const Snapshot before(f);
        f.ruler.overflowOn = 3;
        f.ruler.factors.clear();
        CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
        CHECK(f.ruler.factors == std::vector<int>{1, 2});
        before.CheckSame(f);
        CHECK(f.InRegion(POINT{100, -10}));
    }
    SUBCASE("a failed retry after handle 0 moved leaves every handle where the model has it")
    {
        RulerFixture f({{200, 200}, {400, 200}});
        f.ruler.Initialize(f.window.hwnd);
        f.ruler.xs.data[0] += 5;
        f.ruler.ys.data[0] += 5;
        f.ruler.overflowOn = 3;
        CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
        f.ruler.overflowOn = 0;
        CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
        CHECK(f.ScreenOf(0) == POINT{205, 205});
        CHECK(f.ScreenOf(1) == POINT{400, 200});
        CheckLaidOut(f);
    }
}

TEST_CASE("Paint blits the image of the last layout and nothing before it")
{
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 300, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(target, canvas);
    RECT all = {0, 0, 300, 40};
    FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    RulerFixture f({{200, 300}, {400, 300}});
    f.ruler.Paint(target);
    CHECK(GetPixel(target, 120, 5) == RGB(0, 0, 0));

    f.ruler.Initialize(f.window.hwnd);
    f.ruler.Paint(target);
    const POINT band = f.ClientOf(POINT{120, -4});
    CHECK(GetPixel(target, band.x, band.y) == kBack);
    const POINT handle = f.ClientOf(POINT{4, -3});
    CHECK(GetPixel(target, handle.x, handle.y) == kCircle);
    const POINT tick =
        f.ClientOf(POINT{0, -12});  // the start graduation runs 9 pixels into the band
    const POINT tickEnd = f.ClientOf(POINT{200, -8});
    CHECK(GetPixel(target, tick.x, tick.y) == kBack);
    CHECK(GetPixel(target, tickEnd.x, tickEnd.y) == kMark);

    SelectObject(target, previous);
    DeleteObject(canvas);
    DeleteDC(target);
}

TEST_CASE("number labels are turned upright and hang from their anchor")
{
    struct Case {
        int angle, escapement;
        UINT alignment;
    };
    const Case cases[] = {
        {0, 0, TA_CENTER | TA_TOP},
        {45, -450, TA_CENTER | TA_TOP},
        {89, -890, TA_CENTER | TA_TOP},
        {90, -2700, TA_CENTER | TA_BOTTOM},
        {180, -3600, TA_CENTER | TA_BOTTOM},
        {269, -4490, TA_CENTER | TA_BOTTOM},
        {270, -2700, TA_CENTER | TA_TOP},
        {359, -3590, TA_CENTER | TA_TOP},
        {360, 0, TA_CENTER | TA_TOP},
        {450, -2700, TA_CENTER | TA_BOTTOM},
        {-1, -3590, TA_CENTER | TA_TOP},
        {-90, -2700, TA_CENTER | TA_TOP},
        {-360, 0, TA_CENTER | TA_TOP},
        {-361, -3590, TA_CENTER | TA_TOP},
        {INT_MAX, -3070, TA_CENTER | TA_BOTTOM},
        {INT_MIN, -4120, TA_CENTER | TA_BOTTOM},
    };
    for (const Case& c : cases) {
        CAPTURE(c.angle);
        const NumberPose pose = PoseForAngle(c.angle);
        CHECK(pose.escapement == c.escapement);
        CHECK(pose.alignment == c.alignment);
    }
    CHECK((TA_CENTER | TA_TOP) == 6);
    CHECK((TA_CENTER | TA_BOTTOM) == 14);
}

namespace {

// Draws one label into a white 200x200 image at its centre and returns the box of its ink.
RECT InkOf(CRuler& ruler, int angle)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP image = CreateCompatibleBitmap(screen, 200, 200);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, image);
    RECT all = {0, 0, 200, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ruler.DrawNumber(angle, dc, 100, 100, 888);
    RECT ink = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                ink.left = x < ink.left ? x : ink.left;
                ink.top = y < ink.top ? y : ink.top;
                ink.right = x + 1 > ink.right ? x + 1 : ink.right;
                ink.bottom = y + 1 > ink.bottom ? y + 1 : ink.bottom;
            }
    SelectObject(dc, previous);
    DeleteObject(image);
    DeleteDC(dc);
    return ink;
}

}  // namespace

TEST_CASE("DrawNumber draws on the side of its anchor that faces the edge, and restores the DC")
{
    RulerFixture f({{200, 300}, {400, 300}});
    f.ruler.Initialize(f.window.hwnd);
    REQUIRE(f.ruler.font != nullptr);
    LOGFONTW base = {};
    GetObjectW(f.ruler.font, sizeof base, &base);
    CHECK(std::wstring(base.lfFaceName) == L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");
    CHECK(base.lfHeight == -14);
    CHECK(base.lfOutPrecision == OUT_TT_ONLY_PRECIS);

    // Upright text hangs below its anchor at 0 and stands above it when turned at 180; at 270
    // its top faces left, at 90 (turned) its bottom faces right.
    const RECT at0 = InkOf(f.ruler, 0);
    CHECK(at0.top >= 99);
    CHECK(at0.left < 100);
    CHECK(at0.right > 100);
    CHECK(at0.right - at0.left > at0.bottom - at0.top);
    const RECT at180 = InkOf(f.ruler, 180);
    CHECK(at180.bottom <= 101);
    CHECK(at180.right - at180.left > at180.bottom - at180.top);
    const RECT at270 = InkOf(f.ruler, 270);
    CHECK(at270.left >= 99);
    CHECK(at270.bottom - at270.top > at270.right - at270.left);
    const RECT at90 = InkOf(f.ruler, 90);
    CHECK(at90.right <= 101);
    CHECK(at90.bottom - at90.top > at90.right - at90.left);

    // The DC comes back as it was.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ fontBefore = GetCurrentObject(dc, OBJ_FONT);
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RGB(1, 2, 3));
    f.ruler.DrawNumber(123, dc, 50, 50, 7);
    CHECK(GetCurrentObject(dc, OBJ_FONT) == fontBefore);
    CHECK(GetTextAlign(dc) == (TA_RIGHT | TA_BASELINE));
    CHECK(GetBkMode(dc) == OPAQUE);
    CHECK(GetTextColor(dc) == RGB(1, 2, 3));
    DeleteDC(dc);
}

namespace {

// Fills the GDI handle table but for a few free slots, so that anything that creates GDI
// objects without deleting them soon fails; frees the table again when it goes.
struct HandleSqueeze {
    explicit HandleSqueeze(int slack)
    {
        for (;;) {
            HRGN r = CreateRectRgn(0, 0, 1, 1);
            if (!r)
                break;
            held.push_back(r);
        }
        for (int i = 0; i < slack && !held.empty(); ++i) {
            DeleteObject(held.back());
            held.pop_back();
        }
    }
    ~HandleSqueeze()
    {
        for (HRGN r : held)
            DeleteObject(r);
    }
    std::vector<HRGN> held;
};

}  // namespace

TEST_CASE("layouts and labels delete every GDI object they create but the image and region")
{
    RulerFixture f({{200, 300}, {400, 300}});
    f.ruler.Initialize(f.window.hwnd);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 100, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, canvas);
    {
        HandleSqueeze squeeze(64);
        REQUIRE(squeeze.held.size() > 1000);
        for (int i = 0; i < 200; ++i)
            f.ruler.DrawNumber(i, dc, 50, 50, i);
        for (int i = 0; i < 100; ++i) {
            f.ruler.xs.data[1] = 200 + i % 7;
            CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
        }
        CheckLaidOut(f);
        // The last layout still got its pens, brushes and rotated font.
        RECT all = {0, 0, 100, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        f.ruler.DrawNumber(0, dc, 50, 50, 888);
        bool ink = false;
        for (int y = 45; y < 75 && !ink; ++y)
            for (int x = 25; x < 75 && !ink; ++x)
                ink = GetPixel(dc, x, y) != RGB(255, 255, 255);
        CHECK(ink);
    }
    f.ruler.Paint(dc);
    const POINT handle = f.ClientOf(POINT{4, -3});
    CHECK(GetPixel(dc, handle.x, handle.y) == kCircle);
    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteDC(dc);
}

TEST_CASE("a ruler too large for an image keeps its window and shape and paints nothing")
{
    RulerFixture f({{200, 300}, {400, 300}});
    f.ruler.Initialize(f.window.hwnd);
    const RECT rect = f.WindowRect();
    const RECT shape = WindowRegionBox(f.window.hwnd);

    // A box of some 24000 x 24000 pixels: an image of more than 2 GB cannot be made.
    f.ruler.xs.data[1] = 24000;
    f.ruler.ys.data[1] = 24000;
    CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
    CHECK(f.ruler.bitmap == nullptr);
    const RECT rectAfter = f.WindowRect();
    CHECK(EqualRect(&rectAfter, &rect));
    const RECT shapeAfter = WindowRegionBox(f.window.hwnd);
    CHECK(EqualRect(&shapeAfter, &shape));
    // The origin still describes the window as it stands: handle 0 is where it was on the
    // screen, and hit testing takes that screen point for its centre.
    CHECK(f.ScreenOf(0) == POINT{200, 300});
    POINT centre = {200, 300};
    ScreenToClient(f.window.hwnd, &centre);
    CHECK(POINT{centre.x - f.ruler.originX, centre.y - f.ruler.originY} == f.ruler.handles.data[0]);
    f.ruler.Normalize(f.window.hwnd);
    CHECK(f.ScreenOf(0) == POINT{200, 300});

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 50, 50);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, canvas);
    RECT all = {0, 0, 50, 50};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    f.ruler.Paint(dc);
    CHECK(GetPixel(dc, 20, 10) == RGB(0, 0, 0));

    // The next layout that fits brings everything back, where it was.
    f.ruler.xs.data[1] = 200;
    f.ruler.ys.data[1] = 0;
    CHECK_FALSE(f.ruler.Rebuild(f.window.hwnd));
    CheckLaidOut(f);
    CHECK(f.ScreenOf(0) == POINT{200, 300});
    CHECK(f.ScreenOf(1) == POINT{400, 300});
    const RECT rectBack = f.WindowRect();
    CHECK(EqualRect(&rectBack, &rect));
    f.ruler.Paint(dc);
    CHECK(GetPixel(dc, 20, 10) == kBack);
    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteDC(dc);
}
