// What the screen shows after a run of layouts (the ruler grown, shrunk, moved and flipped)
// against what a fresh layout of the final state shows, pixel for pixel, over a patterned
// window beneath the band, so that anything the moves leave behind would show; for the shaped
// and the layered window. The layered window against the shaped one, its smooth edge, its
// opacity and where the pointer reaches it.
#include <doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Fixture.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"
#include "view/BandPicture.h"

namespace {

// The area of the screen that the ruler crosses during the test, with the pattern beneath.
const RECT kArea = {120, 160, 900, 700};

// Diagonal stripes 5 pixels wide in two colours that no ruler part uses.
COLORREF PatternAt(int x, int y)
{
    return ((x + y) / 5) % 2 ? RGB(40, 120, 40) : RGB(230, 230, 250);
}

LRESULT CALLBACK PatternProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        POINT origin = {0, 0};
        ClientToScreen(hwnd, &origin);
        for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y)
            for (int x = ps.rcPaint.left; x < ps.rcPaint.right; ++x)
                SetPixelV(dc, x, y, PatternAt(x + origin.x, y + origin.y));
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    if (message == WM_LBUTTONDOWN) {
        g_lastPress = hwnd;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A window of the pattern over the area, kept in front of other programs' windows, below the
// rulers that are made after it.
struct PatternWindow {
    PatternWindow()
    {
        RegisterTestClass(L"OrvanePatternTest", PatternProc);
        hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"OrvanePatternTest", L"",
                               WS_POPUP, kArea.left, kArea.top, kArea.right - kArea.left,
                               kArea.bottom - kArea.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        REQUIRE(hwnd);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd);
    }
    ~PatternWindow()
    {
        DestroyWindow(hwnd);
    }
    HWND hwnd;
};

// Lets the windows paint and the display catch up.
void Settle()
{
    for (int i = 0; i < 8; ++i) {
        PumpMessages();
        Sleep(40);
    }
    PumpMessages();
}

// The pixels of the area as the screen shows them.
std::vector<COLORREF> Capture()
{
    const int width = kArea.right - kArea.left;
    const int height = kArea.bottom - kArea.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP image = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<COLORREF> pixels;
    if (memory && image) {
        HGDIOBJ previous = SelectObject(memory, image);
        BitBlt(memory, 0, 0, width, height, screen, kArea.left, kArea.top, SRCCOPY);
        GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(bits);
        pixels.assign(p, p + static_cast<size_t>(width) * static_cast<size_t>(height));
        SelectObject(memory, previous);
    }
    if (image)
        DeleteObject(image);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A pixel of a 32-bit image (blue in the low byte) as a colour.
COLORREF ColorOf(COLORREF pixel)
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// How a ruler's window shows the band.
struct Look {
    bool layered = false;
    bool smooth = true;
    int opacity = 100;
};

// A curve ruler with the test colours on its own window, kept in front.
struct ScreenRuler {
    explicit ScreenRuler(const CScale& scale, const std::vector<POINT>& points, bool reversed,
                         Look look = Look{})
        : ruler(scale), window(&ruler, true)
    {
        REQUIRE(window.hwnd);
        ruler.layered = look.layered;
        ruler.smooth = look.smooth;
        ruler.opacity = look.opacity;
        ruler.backColor = kBack;
        ruler.circleColor = kCircle;
        ruler.edgeColor = kEdge;
        ruler.markColor = kMark;
        SetHandles(ruler, points.data(), static_cast<int>(points.size()));
        ruler.reversed = reversed;
        ruler.UpdateSteps();
        ruler.Initialize(window.hwnd);
    }
    ~ScreenRuler()
    {
        window.Host(nullptr);
    }
    std::vector<POINT> ScreenHandles() const
    {
        std::vector<POINT> points;
        for (int i = 0; i < ruler.count; ++i)
            points.push_back(ScreenOf(ruler, i));
        return points;
    }
    CCurveRuler ruler;
    TestWindow window;
};

}  // namespace

// Once as layouts outside a drag, ending with a flip, and once during a drag, where the window
// keeps room around the band and small steps only reshape it.
TEST_CASE("after layouts that grow, shrink, move and flip the ruler the screen is a fresh layout's")
{
    CScale scale;
    scale.unit = 100;
    scale.length = 100.0;
    PatternWindow pattern;
    Settle();
    const std::vector<COLORREF> bare = Capture();
    REQUIRE(!bare.empty());
    // The screen shows the pattern: the capture reads what is there.
    const int width = kArea.right - kArea.left;
    int patterned = 0;
    for (size_t i = 0; i < bare.size(); ++i)
        patterned += ColorOf(bare[i]) ==
            PatternAt(static_cast<int>(i) % width + kArea.left,
                      static_cast<int>(i) / width + kArea.top);
    REQUIRE(patterned == static_cast<int>(bare.size()));

    for (bool layered : {false, true})
    for (bool drag : {false, true}) {
        CAPTURE(layered);
        CAPTURE(drag);
        Look look;
        look.layered = layered;
        std::vector<COLORREF> after;
        std::vector<POINT> final;
        bool reversed = false;
        {
            ScreenRuler r(scale, {{300, 400}, {450, 360}, {600, 400}}, false, look);
            Settle();
            CRuler& ruler = r.ruler;
            const HWND hwnd = r.window.hwnd;
            ruler.dragging = drag;
            struct Step {
                const char* what;
                int handle, dx, dy;  // a handle moved by (dx, dy); handle -1 moves them all
            };
            const Step steps[] = {
                {"grow: the last handle far out and down", 2, 220, 180},
                {"nudge: the last handle a few pixels out", 2, 4, 3},
                {"nudge: the last handle a few pixels back and down", 2, -6, 5},
                {"shrink: the last handle back in, above the others", 2, -330, -230},
                {"move: the whole curve left and down", -1, -60, 70},
                {"reshape: the middle handle up", 1, 30, -90},
                {"nudge: the middle handle a few pixels down", 1, 2, 6},
            };
            for (const Step& s : steps) {
                CAPTURE(s.what);
                for (int i = 0; i < ruler.count; ++i) {
                    if (s.handle == -1 || s.handle == i) {
                        ruler.xs.data[i] += s.dx;
                        ruler.ys.data[i] += s.dy;
                    }
                }
                CHECK_FALSE(ruler.Rebuild(hwnd));
                Settle();
            }
            if (drag) {
                CHECK(ruler.loose);
            } else {
                ruler.Flip(hwnd);
                Settle();
            }
            after = Capture();
            final = r.ScreenHandles();
            reversed = ruler.reversed;
            CHECK(reversed == !drag);
            ruler.dragging = false;
        }
        Settle();
        // With the ruler gone, the pattern is back everywhere it was.
        CHECK(Capture() == bare);

        ScreenRuler fresh(scale, final, reversed, look);
        Settle();
        const std::vector<COLORREF> expected = Capture();
        REQUIRE(expected.size() == after.size());
        int differing = 0;
        int band = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != after[i] && ++differing <= 5) {
                CAPTURE(static_cast<int>(i) % width + kArea.left);
                CAPTURE(static_cast<int>(i) / width + kArea.top);
                CHECK(expected[i] == after[i]);
            }
            band += ColorOf(expected[i]) == kBack;
        }
        CHECK(differing == 0);
        // The capture holds the band and the pattern, not a blank screen.
        CHECK(band > 1000);
        CHECK(expected != bare);
    }
}

namespace {

// A bent ruler and one with a bend tighter than its band, which overlaps itself.
const std::vector<std::vector<POINT>> kLayeredCurves = {
    {{300, 400}, {450, 300}, {600, 420}, {700, 250}},
    {{300, 300}, {560, 330}, {310, 360}},
};

// The pixels whose colours differ (the capture's fourth byte says nothing of what is seen).
int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += ColorOf(a[i]) != ColorOf(b[i]);
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// The outline's alpha of the ruler's last picture at a screen point, -1 outside its window.
int AlphaAt(const ScreenRuler& r, int x, int y)
{
    RECT rect;
    GetWindowRect(r.window.hwnd, &rect);
    if (x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom)
        return -1;
    const int width = rect.right - rect.left;
    return r.ruler.alpha.data[(y - rect.top) * width + (x - rect.left)];
}

// Whether a screen point lies within a pixel and a half of a handle circle's edge (the outline's
// two sides) or of a graduation: where the smooth handles and graduations may differ from the
// platform's.
bool NearDrawnEdge(const CRuler& ruler, int x, int y)
{
    const double outer = ruler.sizes.handleRadius + 0.5;
    const double inner = outer - ruler.sizes.lineWidth;
    for (int i = 0; i < ruler.count; ++i) {
        const POINT c = ScreenOf(ruler, i);
        const double d = std::hypot(double(x - c.x), double(y - c.y));
        if (std::fabs(d - outer) <= 1.5 || std::fabs(d - inner) <= 1.5)
            return true;
    }
    int first = 0;
    for (int m = 0; m < ruler.markCount; ++m) {
        const int n = static_cast<int>(ruler.markCounts.data[m]);
        for (int k = first; k + 1 < first + n; ++k) {
            const double x0 = ruler.markPoints.data[k].x + ruler.screenOrigin.x;
            const double y0 = ruler.markPoints.data[k].y + ruler.screenOrigin.y;
            const double x1 = ruler.markPoints.data[k + 1].x + ruler.screenOrigin.x;
            const double y1 = ruler.markPoints.data[k + 1].y + ruler.screenOrigin.y;
            const double dx = x1 - x0, dy = y1 - y0;
            const double t = std::max(0.0, std::min(1.0, ((x - x0) * dx + (y - y0) * dy) /
                                                             std::max(1e-9, dx * dx + dy * dy)));
            if (std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= ruler.sizes.lineWidth / 2.0 + 1.5)
                return true;
        }
        first += n;
    }
    return false;
}

std::uint32_t Channel(COLORREF c, int shift)
{
    return (c >> shift) & 0xFF;
}

}  // namespace

TEST_CASE("a layered ruler shows the shaped band pixel for pixel without smoothing, and differs "
          "only where its outline covers part of a pixel or along its handles and graduations "
          "with it")
{
    CScale scale;
    scale.unit = 100;
    scale.length = 100.0;
    PatternWindow pattern;
    Settle();
    const int width = kArea.right - kArea.left;
    for (const std::vector<POINT>& points : kLayeredCurves) {
        for (bool reversed : {false, true}) {
            CAPTURE(points.size());
            CAPTURE(reversed);
            std::vector<COLORREF> shaped, hard, smooth;
            {
                ScreenRuler r(scale, points, reversed);
                Settle();
                shaped = Capture();
            }
            {
                Look look;
                look.layered = true;
                look.smooth = false;
                ScreenRuler r(scale, points, reversed, look);
                Settle();
                hard = Capture();
            }
            CHECK(Differing(shaped, hard) == 0);

            Look look;
            look.layered = true;
            ScreenRuler r(scale, points, reversed, look);
            Settle();
            smooth = Capture();
            REQUIRE(smooth.size() == shaped.size());
            int edge = 0, drawn = 0, wrong = 0;
            for (size_t i = 0; i < smooth.size(); ++i) {
                if (ColorOf(smooth[i]) == ColorOf(shaped[i]))
                    continue;
                const int x = static_cast<int>(i) % width + kArea.left;
                const int y = static_cast<int>(i) / width + kArea.top;
                const int a = AlphaAt(r, x, y);
                if (a > 0 && a < 255) {
                    ++edge;
                } else if (a == 255 && NearDrawnEdge(r.ruler, x, y)) {
                    ++drawn;
                } else if (++wrong <= 5) {
                    CAPTURE(x);
                    CAPTURE(y);
                    CAPTURE(a);
                    CHECK(NearDrawnEdge(r.ruler, x, y));
                }
            }
            CHECK(wrong == 0);
            // The smooth edge runs all along the outline, and the handles and graduations are
            // smoothed too.
            CHECK(edge > 50);
            CHECK(drawn > 50);
        }
    }
}

// A plain window beneath the ruler (not kept in front, so that the ruler, which is, lies above
// it in the window order as on the display) that notes the presses that reach it.
LRESULT CALLBACK CatcherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        g_lastPress = hwnd;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_CASE("the pointer goes through a layered ruler where its alpha is 0 and takes it on the band")
{
    CScale scale;
    scale.unit = 100;
    scale.length = 100.0;
    RegisterTestClass(L"OrvaneCatcherTest", CatcherProc);
    const HWND catcher = CreateWindowExW(WS_EX_TOOLWINDOW, L"OrvaneCatcherTest", L"", WS_POPUP,
                                         kArea.left, kArea.top, kArea.right - kArea.left,
                                         kArea.bottom - kArea.top, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    REQUIRE(catcher);
    ShowWindow(catcher, SW_SHOWNOACTIVATE);
    Look look;
    look.layered = true;
    ScreenRuler r(scale, kLayeredCurves[0], false, look);
    Settle();
    RECT rect;
    GetWindowRect(r.window.hwnd, &rect);
    // A point of the window that its picture leaves bare, and one on the band off the handles.
    POINT bare = {-1, -1}, band = {-1, -1};
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const int a = AlphaAt(r, x, y);
            const POINT client = {x - rect.left, y - rect.top};
            if (a == 0 && bare.x < 0 && x > rect.left + 30 && y > rect.top + 30)
                bare = POINT{x, y};
            if (a == 255 && band.x < 0 && r.ruler.HitTest(client.x - r.ruler.originX,
                                                          client.y - r.ruler.originY) < 0 &&
                r.ruler.OnBand(r.window.hwnd, client))
                band = POINT{x, y};
        }
    REQUIRE(bare.x >= 0);
    REQUIRE(band.x >= 0);
    CHECK(WindowFromPoint(bare) == catcher);
    CHECK(WindowFromPoint(band) == r.window.hwnd);

    // A press on the band reaches the ruler. (One where the picture is bare reaches the window
    // beneath on Windows and, under Wine, with the X server's pointer, which follows the shape
    // that Wine gives the X window from the alpha; SendInput's press does not pass that shape.)
    g_lastPress = nullptr;
    SetCursorPos(band.x, band.y);
    Settle();
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    REQUIRE(SendInput(2, press, sizeof(INPUT)) == 2);
    Settle();
    CHECK(g_lastPress == r.window.hwnd);
    DestroyWindow(catcher);
}

// Composed by the platform, a pixel shows the band's premultiplied colour over what lies
// beneath; a platform that composes nothing (Wine on an X server without a compositor) shows the
// premultiplied colour alone. Either is taken, but one for every pixel.
TEST_CASE("a layered band's opacity lets the pattern through its background; graduations stay")
{
    CScale scale;
    scale.unit = 100;
    scale.length = 100.0;
    PatternWindow pattern;
    Settle();
    const int width = kArea.right - kArea.left;
    std::vector<COLORREF> shaped, seen;
    {
        ScreenRuler r(scale, kLayeredCurves[0], false);
        Settle();
        shaped = Capture();
    }
    Look look;
    look.layered = true;
    look.smooth = false;
    look.opacity = 50;
    ScreenRuler r(scale, kLayeredCurves[0], false, look);
    Settle();
    seen = Capture();
    REQUIRE(seen.size() == shaped.size());
    const std::uint32_t a = static_cast<std::uint32_t>(OpacityAlpha(50));
    const auto scaled = [a](std::uint32_t v) { return (v * a + 127) / 255; };
    int background = 0, composed = 0, alone = 0, marks = 0, wrong = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        const COLORREF was = ColorOf(shaped[i]);
        const COLORREF now = ColorOf(seen[i]);
        if (was == kMark) {
            ++marks;
            wrong += now != kMark;
            continue;
        }
        if (was != kBack)
            continue;
        ++background;
        const COLORREF under = PatternAt(static_cast<int>(i) % width + kArea.left,
                                         static_cast<int>(i) / width + kArea.top);
        bool isComposed = true, isAlone = true;
        for (int shift : {0, 8, 16}) {
            const int premultiplied = static_cast<int>(scaled(Channel(kBack, shift)));
            const int over = premultiplied +
                static_cast<int>((Channel(under, shift) * (255 - a) + 127) / 255);
            const int shown = static_cast<int>(Channel(now, shift));
            isComposed = isComposed && shown >= over - 1 && shown <= over + 1;
            isAlone = isAlone && shown >= premultiplied - 1 && shown <= premultiplied + 1;
        }
        composed += isComposed;
        alone += isAlone;
    }
    CHECK(wrong == 0);
    CHECK(marks > 20);
    CHECK(background > 1000);
    CHECK((composed == background || alone == background));
}
