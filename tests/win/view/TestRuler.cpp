// The test ruler and its window.
#include "TestRuler.h"

#include "geometry/Numeric.h"
#include "geometry/Outline.h"

void CTestRuler::DrawNumbers(HDC dc)
{
    for (int i = 0; i < numberCount; ++i)
        DrawNumber(numberAngles.data[i], dc, numberPoints.data[i].x, numberPoints.data[i].y, 100);
}

void CTestRuler::ReserveMarks(int, int factor)
{
    factors.push_back(factor);
    markPoints.SetSize(4);
    markCounts.SetSize(2);
    numberPoints.SetSize(1);
    numberAngles.SetSize(1);
    markCount = 0;
    numberCount = 0;
}

void CTestRuler::MakeMarks(int samples)
{
    if (overflowOn & (factors.back() == 1 ? 1 : 2))
        throw kOverflowSignal;
    const double* x = sampleXs.data;
    const double* y = sampleYs.data;
    const int n = samples;
    markPoints.data[0] = POINT{Round(x[0]), Round(y[0])};
    NormalPoint(&markPoints.data[1], reversed, -9, x[0], y[0], x[1], y[1]);
    markPoints.data[2] = POINT{Round(x[n]), Round(y[n])};
    NormalPoint(&markPoints.data[3], reversed, 9, x[n], y[n], x[n - 1], y[n - 1]);
    markCounts.data[0] = 2;
    markCounts.data[1] = 2;
    markCount = 2;
    const int m = n / 2;
    const double angle = NormalPoint(&numberPoints.data[0], reversed, 17, x[m + 1], y[m + 1], x[m], y[m]);
    numberAngles.data[0] = Round(angle * 180.0 / kPi + 450.0);
    numberCount = 1;
}

namespace {

const wchar_t kClass[] = L"OrvaneViewTest";

}  // namespace

int g_lastCommand = 0;

namespace {

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto* ruler = reinterpret_cast<CViewBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            ruler->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        g_lastCommand = LOWORD(wParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterTestClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    registered = true;
}

}  // namespace

TestWindow::TestWindow(CViewBase* ruler, bool topmost)
{
    RegisterTestClass();
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0), kClass, L"", WS_POPUP,
                           0, 0, 20, 20, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ruler));
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

TestWindow::~TestWindow()
{
    DestroyWindow(hwnd);
    PumpMessages();
}

RulerFixture::RulerFixture(std::initializer_list<POINT> points, bool topmost)
    : window(&ruler, topmost)
{
    ruler.backColor = kBack;
    ruler.circleColor = kCircle;
    ruler.edgeColor = kEdge;
    ruler.markColor = kMark;
    SetHandles(points);
}

void RulerFixture::SetHandles(std::initializer_list<POINT> points)
{
    ruler.count = static_cast<int>(points.size());
    ruler.xs.SetSize(ruler.count);
    ruler.ys.SetSize(ruler.count);
    ruler.handles.SetSize(ruler.count);
    int i = 0;
    for (const POINT& p : points) {
        ruler.xs.data[i] = p.x;
        ruler.ys.data[i] = p.y;
        ruler.handles.data[i] = POINT{0, 0};
        ++i;
    }
}

POINT RulerFixture::ScreenOf(int handle) const
{
    return ScreenPoint(POINT{ruler.xs.data[handle], ruler.ys.data[handle]});
}

POINT RulerFixture::ClientOf(POINT model) const
{
    return POINT{model.x + ruler.originX, model.y + ruler.originY};
}

POINT RulerFixture::ScreenPoint(POINT model) const
{
    return POINT{model.x + ruler.screenOrigin.x, model.y + ruler.screenOrigin.y};
}

bool RulerFixture::InRegion(POINT model) const
{
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    const POINT c = ClientOf(model);
    const bool inside = GetWindowRgn(window.hwnd, scratch) != ERROR && PtInRegion(scratch, c.x, c.y);
    DeleteObject(scratch);
    return inside;
}

RECT RulerFixture::WindowRect() const
{
    RECT r;
    GetWindowRect(window.hwnd, &r);
    return r;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
