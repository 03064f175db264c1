// The mark of a failed fit: a red ring with a white rim in a shaped, click-through window that
// never takes the keyboard.
#include "view/LostMark.h"

#include "geometry/Sizes.h"

namespace {

const wchar_t kClassName[] = L"OrvaneLostMark";
// The ring's outer radius and its width at 96 DPI: wide enough to be seen at a glance on a
// map, open enough to show the spot inside it.
constexpr int kRadius = 11;
constexpr int kRing = 5;

HRGN Ring(int side, int ring)
{
    HRGN outer = CreateEllipticRgn(0, 0, side, side);
    HRGN inner = CreateEllipticRgn(ring, ring, side - ring, side - ring);
    if (outer && inner)
        CombineRgn(outer, outer, inner, RGN_DIFF);
    if (inner)
        DeleteObject(inner);
    return outer;
}

LRESULT CALLBACK MarkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
        FillRect(dc, &r, white);
        // The red ring a pixel inside the white one on either side.
        const int side = static_cast<int>(r.right);
        const int ring = static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA));
        HRGN outer = CreateEllipticRgn(1, 1, side - 1, side - 1);
        HRGN inner = CreateEllipticRgn(ring - 1, ring - 1, side - ring + 1, side - ring + 1);
        if (outer && inner && CombineRgn(outer, outer, inner, RGN_DIFF) != ERROR)
            FillRgn(dc, outer, red);
        if (outer)
            DeleteObject(outer);
        if (inner)
            DeleteObject(inner);
        DeleteObject(red);
        DeleteObject(white);
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

CLostMark::~CLostMark()
{
    Hide();
}

bool CLostMark::Show(HINSTANCE instance, POINT centre, int dpi)
{
    Hide();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MarkProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc))
            return false;
    }
    const int radius = ScaleToDpi(kRadius, dpi);
    const int ring = ScaleToDpi(kRing, dpi);
    const int side = 2 * radius + 1;
    window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT,
                             kClassName, L"", WS_POPUP, centre.x - radius, centre.y - radius,
                             side, side, nullptr, nullptr, instance, nullptr);
    if (!window)
        return false;
    SetWindowLongPtrW(window, GWLP_USERDATA, ring);
    HRGN region = Ring(side, ring);
    if (region && !SetWindowRgn(window, region, FALSE))
        DeleteObject(region);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    return true;
}

void CLostMark::Hide()
{
    if (window && IsWindow(window))
        DestroyWindow(window);
    window = nullptr;
}
