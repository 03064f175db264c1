// A ruler at its monitor's DPI: the monitors' DPI from the system, the sizes and the numbers'
// font at a DPI, and the layout again when the ruler's home monitor has another.
#include "view/Ruler.h"

#include <shellscalingapi.h>

#include <cstring>

#include "resources/resource.h"

namespace {

// Base font face of the numbers: "ＭＳ Ｐゴシック" (full-width M, S, space, full-width P, katakana).
const wchar_t kNumberFace[] = L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";

using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

}  // namespace

HPEN HandleEdgePen(COLORREF color, int width)
{
    return width <= 1 ? CreatePen(PS_SOLID, 1, color) : CreatePen(PS_INSIDEFRAME, width, color);
}

HPEN MarkPen(COLORREF color, int width)
{
    if (width <= 1)
        return CreatePen(PS_SOLID, 1, color);
    LOGBRUSH brush = {BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                        static_cast<DWORD>(width), &brush, 0, nullptr);
}

int SystemDpi()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return kBaseDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
}

CMonitorDpi::CMonitorDpi() : systemDpi(SystemDpi())
{
    // Windows 8.1 and later: Windows 7 has no such library, Windows 8 not the function.
    library = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library)
        function = reinterpret_cast<void*>(GetProcAddress(library, "GetDpiForMonitor"));
}

CMonitorDpi::~CMonitorDpi()
{
    if (library)
        FreeLibrary(library);
}

int CMonitorDpi::Of(HMONITOR monitor) const
{
    UINT x = 0;
    UINT y = 0;
    if (function && monitor &&
        SUCCEEDED(reinterpret_cast<DpiForMonitor>(function)(monitor, MDT_EFFECTIVE_DPI, &x, &y)) &&
        x > 0)
        return static_cast<int>(x);
    return systemDpi;
}

void CRuler::UseDpi(int dpi)
{
    const RulerSizes next = SizesAt(dpi);
    const bool changed = next.dpi != sizes.dpi;
    const bool newFont = !font || next.fontHeight != sizes.fontHeight;
    sizes = next;
    if (changed)
        SizesChanged();
    if (!newFont)
        return;
    LOGFONTW logFont = {};
    logFont.lfHeight = -sizes.fontHeight;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH;
    static_assert(sizeof kNumberFace <= sizeof logFont.lfFaceName, "face name too long");
    std::memcpy(logFont.lfFaceName, kNumberFace, sizeof kNumberFace);
    // A font that cannot be made leaves the one before (or none: the numbers are then not drawn).
    HFONT made = CreateFontIndirectW(&logFont);
    if (!made)
        return;
    if (font)
        DeleteObject(font);
    font = made;
}

// The cursor's image for the sizes' DPI, made for this ruler alone: the one before is destroyed,
// and where it showed, the new one shows instead. A cursor that cannot be made leaves the one
// before, or none (the window's class cursor then shows over the handles).
void CRuler::LoadHandCursor(HWND window)
{
    const int size = CursorSizeFor(sizes.dpi);
    if (handCursor && size == handCursorSize)
        return;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    HCURSOR made = static_cast<HCURSOR>(LoadImageW(module, MAKEINTRESOURCEW(IDC_HANDLE_CURSOR),
                                                   IMAGE_CURSOR, size, size, LR_DEFAULTCOLOR));
    if (!made)
        return;
    if (handCursor) {
        if (GetCursor() == handCursor)
            SetCursor(made);
        DestroyCursor(handCursor);
    }
    handCursor = made;
    handCursorSize = size;
}

int CRuler::HomeDpiAt(HWND window, POINT origin) const
{
    return HomeDpi(PlacementDesktop(window), origin, xs.data, ys.data, count);
}

// Where the handles lie on the screen now, before the next layout normalises them: the
// window's own origin, or the last one taken while the window is minimised.
bool CRuler::FollowHomeDpi(HWND window)
{
    if (!xs.data || count < 1)
        return false;
    const POINT origin = IsIconic(window) ? screenOrigin : OriginOnScreen(window);
    const int dpi = SizesAt(HomeDpiAt(window, origin)).dpi;
    if (dpi == sizes.dpi)
        return false;
    const int oldOriginX = originX;
    const int oldOriginY = originY;
    UseDpi(dpi);
    LoadHandCursor(window);
    Rebuild(window);
    // A whole-window drag holds the pointer's offset from the window's corner, which the new
    // band's box moves: kept on the same point of the ruler.
    if (dragging && dragIndex < 0) {
        dragOffset.x += originX - oldOriginX;
        dragOffset.y += originY - oldOriginY;
    }
    UpdateWindow(window);
    return true;
}
