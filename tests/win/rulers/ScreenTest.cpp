// What the screen shows after a run of layouts (the ruler grown, shrunk, moved and flipped)
// against what a fresh layout of the final state shows, pixel for pixel, over a patterned
// window beneath the band, so that anything the moves leave behind would show.
#include <doctest.h>

#include <initializer_list>
#include <vector>

#include "Fixture.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"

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

// A curve ruler with the test colours on its own window, kept in front.
struct ScreenRuler {
    explicit ScreenRuler(const CScale& scale, const std::vector<POINT>& points, bool reversed)
        : ruler(scale), window(&ruler, true)
    {
        REQUIRE(window.hwnd);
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

    for (bool drag : {false, true}) {
        CAPTURE(drag);
        std::vector<COLORREF> after;
        std::vector<POINT> final;
        bool reversed = false;
        {
            ScreenRuler r(scale, {{300, 400}, {450, 360}, {600, 400}}, false);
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

        ScreenRuler fresh(scale, final, reversed);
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
