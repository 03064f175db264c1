// A drag driven from outside: a curve ruler of 3, 10, 60 or 255 handles, or of 10 in a steep
// zigzag, in a window that handles the mouse as the main window does, logging when each
// layout ends and each paint finishes. tools/drag-bench.py moves the X pointer and reads the
// log.
//
//   orvane_drag_bench.exe HANDLES [DPI [WINDOW]]      HANDLES: 3, 10, 60, 255 or zigzag
//
// With a DPI (0: none) the ruler is laid out at that DPI, as on a monitor of that scaling.
// WINDOW is `shaped` (a window region and a paint from the image, the default), `layered` (a
// picture with per-pixel alpha shown in one call), or `floor`: the layered ruler's first
// picture shown again at every move with nothing else done, the platform's part of a frame,
// with the handle reported where the pointer has taken it. A layered window paints in the call
// that shows the layout, so its "paint" follows its "layout" at once.
// It prints "ready X Y DX DY": a point of the window on the last handle, where the driver
// presses, and its offset from the handle's centre; then it takes the press, the moves and the
// release that the driver sends, and ends 60 s after it started if no release comes. After the release it prints one line
// per event, "layout T X Y" and "paint T X Y": T is the performance counter (under Wine the
// host's raw monotonic clock in 100 ns units), X Y the screen position of the dragged handle
// in the layout that ended or the image that was painted; then "moves N", the mouse moves the
// window procedure received, and "end".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"
#include "support/RulerSetUp.h"
#include "support/TestWindow.h"

namespace {

struct Event {
    bool paint;
    long long time;
    POINT handle;
};

CScale g_reference;
CCurveRuler* g_ruler = nullptr;
std::vector<Event> g_events;
int g_moves = 0;
enum class Window { kShaped, kLayered, kFloor } g_window = Window::kShaped;
long long g_work = 0;  // performance-counter ticks spent in the layouts (or shows) of the drag
int g_works = 0;
// The floor's picture and its size; the press's pointer, handle and window corner; the handle
// where the last move took it.
HDC g_floorDc = nullptr;
SIZE g_floorSize = {0, 0};
POINT g_pressCursor = {0, 0};
POINT g_pressHandle = {0, 0};
POINT g_pressPlace = {0, 0};
POINT g_floorHandle = {0, 0};

long long Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

POINT DraggedHandle()
{
    const int i = g_ruler->count - 1;
    return POINT{g_ruler->handles.data[i].x + g_ruler->screenOrigin.x,
                 g_ruler->handles.data[i].y + g_ruler->screenOrigin.y};
}

void Log(bool paint)
{
    const POINT handle = g_window == Window::kFloor ? g_floorHandle : DraggedHandle();
    if (g_events.size() < g_events.capacity())
        g_events.push_back(Event{paint, Now(), handle});
}

// The floor's step: the same picture, moved as far as the pointer since the press.
void ShowFloor(HWND hwnd)
{
    POINT cursor;
    GetCursorPos(&cursor);
    const int dx = cursor.x - g_pressCursor.x;
    const int dy = cursor.y - g_pressCursor.y;
    POINT place = {g_pressPlace.x + dx, g_pressPlace.y + dy};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const long long t0 = Now();
    UpdateLayeredWindow(hwnd, nullptr, &place, &g_floorSize, g_floorDc, &source, 0, &blend,
                        ULW_ALPHA);
    g_work += Now() - t0;
    ++g_works;
    g_floorHandle = POINT{g_pressHandle.x + dx, g_pressHandle.y + dy};
}

// The main window's handling of the left button, the moves and the paint, with the log added.
LRESULT CALLBACK DragWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        g_ruler->Paint(dc);
        EndPaint(hwnd, &ps);
        Log(true);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        PostQuitMessage(1);
        return 0;
    case WM_LBUTTONDOWN:
        if (g_window == Window::kFloor) {
            RECT rect;
            GetWindowRect(hwnd, &rect);
            GetCursorPos(&g_pressCursor);
            g_pressHandle = g_floorHandle = DraggedHandle();
            g_pressPlace = POINT{rect.left, rect.top};
            SetCapture(hwnd);
            return 0;
        }
        g_ruler->BeginDrag(CursorInClient(hwnd), hwnd);
        if (g_ruler->dragIndex >= 0)
            g_ruler->ShowReadout(hwnd, false);
        return 0;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON) {
            ++g_moves;
            if (g_window == Window::kFloor) {
                ShowFloor(hwnd);
                Log(false);
                Log(true);
                return 0;
            }
            const long long t0 = Now();
            const bool laid = g_ruler->DragTo(CursorInClient(hwnd), hwnd);
            g_work += Now() - t0;
            ++g_works;
            if (laid && g_ruler->dragIndex >= 0) {
                Log(false);
                if (g_window == Window::kLayered)
                    Log(true);
                g_ruler->ShowReadout(hwnd, false);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        if (g_window == Window::kFloor) {
            PostQuitMessage(0);
            return 0;
        }
        g_ruler->EndDrag();
        g_ruler->readout.Hide();
        PostQuitMessage(0);
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            g_ruler->EndDrag();
            g_ruler->readout.Hide();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string shape = argc > 1 ? argv[1] : "10";
    const int handles = shape == "zigzag" ? -10 : std::atoi(shape.c_str());
    const int dpi = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::string window = argc > 3 ? argv[3] : "shaped";
    if (window == "layered")
        g_window = Window::kLayered;
    else if (window == "floor")
        g_window = Window::kFloor;
    else if (window != "shaped") {
        std::printf("the window must be shaped, layered or floor\n");
        return 2;
    }
    std::vector<POINT> points;
    if (handles == 3) {
        // The first start's curve ruler.
        points = {{64, 96}, {164, 96}, {264, 96}};
    } else if (handles == 10) {
        // The layout benchmark's serpentine: about 4,000 pixels of curve.
        for (int i = 0; i < 10; ++i)
            points.push_back(POINT{i % 2 ? 540 : 100, 60 + 100 * i});
    } else if (handles == 60) {
        // A wave of 60 handles 18 pixels apart, 60 high: about 3,800 pixels of curve.
        for (int i = 0; i < 60; ++i)
            points.push_back(POINT{80 + 18 * i, 400 + 60 * (i % 2)});
    } else if (handles == 255) {
        // A zigzag of 255 handles 4 pixels apart, 40 high: about 10,000 pixels of curve.
        for (int i = 0; i < 255; ++i)
            points.push_back(POINT{100 + 4 * i, 400 + 40 * (i % 2)});
    } else if (handles == -10) {
        // A steep zigzag of 10 handles 60 pixels apart and 600 high: a band of thousands of
        // rectangles.
        for (int i = 0; i < 10; ++i)
            points.push_back(POINT{200 + 60 * i, i % 2 ? 700 : 100});
    } else {
        std::printf("handles must be 3, 10, 60, 255 or zigzag\n");
        return 2;
    }

    g_reference.unit = 100;
    g_reference.length = 100.0;
    CCurveRuler ruler(g_reference);
    g_ruler = &ruler;
    SetUpRuler(ruler, {{0, 0}, {100, 0}});
    SetHandles(ruler, points.data(), static_cast<int>(points.size()));
    ruler.UpdateSteps();
    ruler.layered = g_window != Window::kShaped;
    g_events.reserve(200000);

    const wchar_t kClass[] = L"OrvaneDragBench";
    RegisterTestClass(kClass, DragWndProc);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, 0, 0, 20, 20, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return 1;
    ruler.Initialize(hwnd);
    if (dpi > 0) {
        ruler.UseDpi(dpi);
        ruler.Rebuild(hwnd);
    }
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
    PumpMessages();
    g_events.clear();

    // The floor shows the layered ruler's picture as it stands now.
    if (g_window == Window::kFloor) {
        RECT rect;
        GetWindowRect(hwnd, &rect);
        g_floorSize = SIZE{rect.right - rect.left, rect.bottom - rect.top};
        g_floorDc = CreateCompatibleDC(nullptr);
        SelectObject(g_floorDc, ruler.bitmap);
    }

    // The centre of a handle lies on the measuring edge, which may be just outside the band:
    // the press goes to the nearest point of the handle on the band.
    const POINT centre = DraggedHandle();
    POINT grab = centre;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    for (int r = 0; r <= 8; ++r) {
        bool found = false;
        for (int dy = -r; dy <= r && !found; ++dy)
            for (int dx = -r; dx <= r && !found; ++dx)
                if (ruler.OnBand(hwnd, POINT{centre.x + dx - rect.left, centre.y + dy - rect.top})) {
                    grab = POINT{centre.x + dx, centre.y + dy};
                    found = true;
                }
        if (found)
            break;
    }
    std::printf("ready %ld %ld %ld %ld\n", static_cast<long>(grab.x), static_cast<long>(grab.y),
                static_cast<long>(grab.x - centre.x), static_cast<long>(grab.y - centre.y));
    std::fflush(stdout);
    SetTimer(hwnd, 1, 60000, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (const Event& e : g_events)
        std::printf("%s %lld %ld %ld\n", e.paint ? "paint" : "layout", e.time,
                    static_cast<long>(e.handle.x), static_cast<long>(e.handle.y));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::printf("work %d %.4f\n", g_works,
                g_works ? 1000.0 * static_cast<double>(g_work) / static_cast<double>(frequency.QuadPart) / g_works
                        : 0.0);
    std::printf("moves %d\nend\n", g_moves);
    std::fflush(stdout);
    DestroyWindow(hwnd);
    return 0;
}
