// The magnifier's window, its surfaces and one frame: the screen's pixels around the handle
// copied, enlarged into the window's picture with a grid and a crosshair, and shown.
#include "view/Magnifier.h"

#include <cwchar>
#include <iterator>

namespace {

constexpr wchar_t kClassName[] = L"OrvaneMagnifier";

// Its window: a layered, click-through tool window kept in front, never activated.
constexpr DWORD kExStyle =
    WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST;

LRESULT CALLBACK MagnifierProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A 32-bit top-down image of width x height selected into a new memory DC.
bool MakeImage(int width, int height, HDC* dc, HBITMAP* bitmap, HGDIOBJ* old, uint32_t** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    *dc = CreateCompatibleDC(nullptr);
    *bitmap = *dc ? CreateDIBSection(*dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0) : nullptr;
    if (!*bitmap || !pixels)
        return false;
    *old = SelectObject(*dc, *bitmap);
    *bits = static_cast<uint32_t*>(pixels);
    return true;
}

void FreeImage(HDC* dc, HBITMAP* bitmap, HGDIOBJ* old, uint32_t** bits)
{
    if (*dc && *old)
        SelectObject(*dc, *old);
    if (*bitmap)
        DeleteObject(*bitmap);
    if (*dc)
        DeleteDC(*dc);
    *dc = nullptr;
    *bitmap = nullptr;
    *old = nullptr;
    *bits = nullptr;
}

// A grid line: the pixel a quarter of the way towards mid-grey, faint on black and on white.
inline uint32_t Faint(uint32_t p)
{
    return ((p & 0xFCFCFCu) >> 2) * 3u + 0x202020u;
}

// The crosshair: black over light pixels and white over dark ones, so that it shows on any.
inline uint32_t Contrast(uint32_t p)
{
    const uint32_t r = (p >> 16) & 0xFFu;
    const uint32_t g = (p >> 8) & 0xFFu;
    const uint32_t b = p & 0xFFu;
    return r * 299u + g * 587u + b * 114u >= 128000u ? 0x000000u : 0xFFFFFFu;
}

}  // namespace

CMagnifier::~CMagnifier()
{
    Destroy();
}

void CMagnifier::Destroy()
{
    if (window && IsWindow(window))
        DestroyWindow(window);
    window = nullptr;
    shown = false;
    FreeSurfaces();
}

bool CMagnifier::MakeWindow(HINSTANCE instance)
{
    if (window && IsWindow(window))
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MagnifierProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc))
            return false;
    }
    window = CreateWindowExW(kExStyle, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             instance, nullptr);
    if (!window)
        return false;
    // Windows 10 2004 and later leave the window out of every capture of the screen, its own
    // included; elsewhere the call fails and the placement alone keeps it out of its source.
    SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE);
    return true;
}

bool CMagnifier::MakeSurfaces(int forDpi)
{
    if (viewDc && dpi == forDpi)
        return true;
    FreeSurfaces();
    side = MagnifierSide(forDpi);
    // The widest source is that of the smallest zoom.
    sourceSide = MagnifierGridFor(side, kMagnifierZooms[0]).source;
    if (!MakeImage(side, side, &viewDc, &viewBitmap, &viewOld, &viewBits) ||
        !MakeImage(sourceSide, sourceSide, &sourceDc, &sourceBitmap, &sourceOld, &sourceBits)) {
        FreeSurfaces();
        return false;
    }
    LOGFONTW face = {};
    face.lfHeight = -ScaleToDpi(12, forDpi);
    face.lfWeight = FW_BOLD;
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    std::wcscpy(face.lfFaceName, L"Tahoma");
    font = CreateFontIndirectW(&face);
    if (font)
        fontOld = SelectObject(viewDc, font);
    dpi = forDpi;
    return true;
}

void CMagnifier::FreeSurfaces()
{
    if (viewDc && fontOld)
        SelectObject(viewDc, fontOld);
    fontOld = nullptr;
    if (font)
        DeleteObject(font);
    font = nullptr;
    FreeImage(&viewDc, &viewBitmap, &viewOld, &viewBits);
    FreeImage(&sourceDc, &sourceBitmap, &sourceOld, &sourceBits);
    dpi = 0;
}

// Every source pixel as a zoom x zoom square, the squares beyond the edges cut off; from
// kMagnifierGridZoom up the first row and column of each square are the grid's.
void CMagnifier::Magnify(const MagnifierGrid& grid)
{
    const bool lines = zoom >= kMagnifierGridZoom;
    for (int y = 0; y < side; ++y) {
        const int sy = (y - grid.shift) / zoom;
        const bool rowLine = lines && (y - grid.shift) % zoom == 0;
        const uint32_t* in = sourceBits + sy * sourceSide;
        uint32_t* out = viewBits + y * side;
        int x = 0;
        int sx = 0;
        int within = -grid.shift;  // where x = 0 falls in its square
        while (x < side) {
            const uint32_t p = in[sx] & 0xFFFFFFu;
            const uint32_t line = lines ? Faint(p) : p;
            for (; within < zoom && x < side; ++within, ++x)
                out[x] = rowLine || within == 0 ? line : p;
            within = 0;
            ++sx;
        }
    }
}

// Lines through the middle of the handle's square from the edges up to that square, which
// stays as it is.
void CMagnifier::DrawCrosshair(const MagnifierGrid& grid)
{
    const int width = ScaleToDpi(1, dpi);
    const int square = grid.shift + (grid.source / 2) * zoom;  // the handle's square starts here
    const int line = square + (zoom - width) / 2;
    for (int y = 0; y < side; ++y) {
        uint32_t* row = viewBits + y * side;
        if (y >= square && y < square + zoom)
            continue;
        for (int x = line; x < line + width; ++x)
            row[x] = Contrast(row[x]);
    }
    for (int y = line; y < line + width; ++y) {
        uint32_t* row = viewBits + y * side;
        for (int x = 0; x < side; ++x)
            if (x < square || x >= square + zoom)
                row[x] = Contrast(row[x]);
    }
}

// A dark frame round the picture and the zoom ("8×") on a white box in the lower right corner.
void CMagnifier::DrawFrameAndZoom()
{
    const int width = ScaleToDpi(1, dpi);
    for (int y = 0; y < side; ++y) {
        uint32_t* row = viewBits + y * side;
        const bool edge = y < width || y >= side - width;
        for (int x = 0; x < side; ++x)
            if (edge || x < width || x >= side - width)
                row[x] = 0x404040u;
    }
    wchar_t text[8];
    std::swprintf(text, std::size(text), L"%d\u00D7", zoom);
    const int length = static_cast<int>(std::wcslen(text));
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(viewDc, text, length, &extent);
    const int pad = ScaleToDpi(3, dpi);
    const RECT box = {side - width - extent.cx - 2 * pad, side - width - extent.cy - pad,
                      side - width, side - width};
    SetBkColor(viewDc, RGB(255, 255, 255));
    SetTextColor(viewDc, RGB(0, 0, 0));
    ExtTextOutW(viewDc, box.left + pad, box.top + pad / 2, ETO_OPAQUE, &box, text,
                static_cast<UINT>(length), nullptr);
}

bool CMagnifier::Show(HINSTANCE instance, const Desktop& desktop, POINT point, int forDpi)
{
    if (!MakeWindow(instance) || !MakeSurfaces(forDpi))
        return false;
    const MagnifierGrid grid = MagnifierGridFor(side, zoom);
    const int half = grid.source / 2;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    // CAPTUREBLT takes layered windows too, the rulers' bands among them; the magnifier
    // itself lies outside the copied square (its offset is larger than half the square).
    BitBlt(sourceDc, 0, 0, grid.source, grid.source, screen, point.x - half, point.y - half,
           SRCCOPY | CAPTUREBLT);
    GdiFlush();
    DrawPicture();
    const ScreenRect place = PlaceMagnifier(desktop, point, side, MagnifierOffset(forDpi));
    POINT position = {place.left, place.top};
    SIZE size = {side, side};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, 0};
    UpdateLayeredWindow(window, screen, &position, &size, viewDc, &origin, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
    if (!shown) {
        SetWindowPos(window, HWND_TOPMOST, place.left, place.top, side, side,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
        shown = true;
    }
    return true;
}

void CMagnifier::DrawPicture()
{
    if (!viewBits)
        return;
    const MagnifierGrid grid = MagnifierGridFor(side, zoom);
    Magnify(grid);
    DrawCrosshair(grid);
    DrawFrameAndZoom();
    GdiFlush();
    // Opaque everywhere: Wine shows the alpha bytes of a layered window's picture even when
    // the blend does not ask for them, and the drawing above leaves them 0.
    for (int i = 0, n = side * side; i < n; ++i)
        viewBits[i] |= 0xFF000000u;
}

void CMagnifier::Hide()
{
    if (shown && window)
        ShowWindow(window, SW_HIDE);
    shown = false;
}
