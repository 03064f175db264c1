// The test window class, its windows and the message pump.
#include "TestWindow.h"

// Shared by all windows of the test class, whose procedure only overwrites it, so a value lasts
// from one test window to the next.
int g_lastCommand = 0;
HWND g_lastPress = nullptr;

namespace {

const wchar_t kClass[] = L"OrvaneRulerTest";

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        // BeginPaint validates the update region even with no ruler hosted; otherwise PumpMessages
        // would be handed the same WM_PAINT forever.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto* ruler = reinterpret_cast<CRuler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            ruler->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST: {
        const auto* ruler = reinterpret_cast<CRuler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The screen coordinates are signed 16-bit halves: left of the primary monitor, 0xFFF6
        // must become -10, not 65526.
        if (ruler && ruler->layered)
            return ruler->HitTestWindow(hwnd, POINT{static_cast<short>(LOWORD(lParam)),
                                                    static_cast<short>(HIWORD(lParam))});
        break;
    }
    case WM_LBUTTONDOWN:
        g_lastPress = hwnd;
        return 0;
    case WM_COMMAND:
        g_lastCommand = LOWORD(wParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterTestClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

TestWindow::TestWindow(CRuler* ruler, bool topmost)
{
    // The static's initialiser registers the class once, when the first TestWindow is built.
    static const bool registered = (RegisterTestClass(kClass, TestWndProc), true);
    (void)registered;
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0), kClass, L"", WS_POPUP,
                           0, 0, 20, 20, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return;
    // Hosted before the window is shown, so that its first paint finds the ruler; messages sent
    // during creation still find null.
    Host(ruler);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

TestWindow::~TestWindow()
{
    if (hwnd)
        DestroyWindow(hwnd);
    // Handles what the destruction left waiting for this thread's other windows, such as paints of
    // areas it uncovered.
    PumpMessages();
}

void TestWindow::Host(CRuler* ruler)
{
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ruler));
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
