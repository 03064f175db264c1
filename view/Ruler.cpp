// The ruler model: construction, destruction and the two operations that move the handles as a
// whole (re-basing on handle 0 and bringing them back into the placement area).
#include "view/Ruler.h"

CRuler::CRuler()
    : sizes(kBaseSizes), backColor(0), circleColor(0), edgeColor(0), markColor(0), count(0), reversed(false),
      markCount(0), numberCount(0), dragIndex(-1), dragging(false), loose(false), menuIndex(-1), dragOffset{0, 0},
      originX(0), originY(0), screenOrigin{0, 0}, bitmap(nullptr), region(nullptr),
      handCursor(nullptr), font(nullptr), lock(0), dragSide(false), menuPoint{0, 0}, changeOpen(false), fitTipShown(false),
      lostKnown(false), lostAt{0, 0},
      selected(-1), decimal{L'.', L'\0'}
{
    // The handle centres start as a zero-length block, not as an empty array.
    CArray<POINT> none;
    none.SetSize(0);
    handles.CopyFrom(none);
}

// The region belongs to the window: the image, the font and the cursor are ours.
CRuler::~CRuler()
{
    if (handCursor)
        DestroyCursor(handCursor);
    if (bitmap)
        DeleteObject(bitmap);
    if (font)
        DeleteObject(font);
}

POINT CursorInClient(HWND window)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    return point;
}

// A minimised window stands wherever the platform parks minimised windows, which says nothing
// about where the ruler lies: the last screen origin taken from the window stays then.
void CRuler::Normalize(HWND window)
{
    if (!IsIconic(window)) {
        POINT origin = {originX, originY};
        ClientToScreen(window, &origin);
        screenOrigin = origin;
    }
    if (!xs.data)
        return;
    const int dx = xs.data[0];
    const int dy = ys.data[0];
    for (int i = 0; i < count; ++i) {
        xs.data[i] -= dx;
        ys.data[i] -= dy;
    }
    screenOrigin.x += dx;
    screenOrigin.y += dy;
}

namespace {

// The primary monitor, read through the calls that have always described it: on Windows they
// give its rcMonitor and rcWork, and a desktop of one monitor places rulers exactly as before
// (Wine changes only SPI_GETWORKAREA, not rcWork, when the work area is set).
MonitorArea PrimaryMonitor(bool topmost, const CMonitorDpi& dpi)
{
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const bool screenKnown = screen.right != 0 && screen.bottom != 0;
    RECT area = screen;
    if (topmost) {
        if (!screenKnown)
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    } else {
        RECT work;
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
            area = work;
    }
    const RECT bounds = screenKnown ? screen : area;
    return {{bounds.left, bounds.top, bounds.right, bounds.bottom},
            {area.left, area.top, area.right, area.bottom},
            dpi.Of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY))};
}

struct MonitorList {
    Desktop* desktop;
    bool topmost;
    const CMonitorDpi* dpi;
};

// Adds every monitor but the primary, which PlacementDesktop put first.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param)
{
    MonitorList& list = *reinterpret_cast<MonitorList*>(param);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY))
        return TRUE;
    if (list.desktop->count >= kMaxMonitors)
        return FALSE;
    // As for the primary: the whole monitor when kept in front, else the work area, each
    // standing in for the other when it is empty.
    const RECT& m = info.rcMonitor;
    const bool whole = list.topmost ? !IsRectEmpty(&m) : IsRectEmpty(&info.rcWork);
    const RECT& area = whole ? m : info.rcWork;
    list.desktop->monitors[list.desktop->count++] = {
        {m.left, m.top, m.right, m.bottom}, {area.left, area.top, area.right, area.bottom},
        list.dpi->Of(monitor)};
    return TRUE;
}

}  // namespace

Desktop PlacementDesktop(HWND window)
{
    return MonitorDesktop((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
}

Desktop MonitorDesktop(bool topmost)
{
    const CMonitorDpi dpi;
    Desktop desktop;
    desktop.monitors[0] = PrimaryMonitor(topmost, dpi);
    desktop.count = 1;
    MonitorList list = {&desktop, topmost, &dpi};
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
    return desktop;
}

void CRuler::ClampToWorkArea(HWND window)
{
    Desktop desktop = PlacementDesktop(window);
    desktop.inset = sizes.placementInset;
    PlaceHandles(desktop, screenOrigin, xs.data, ys.data, count);
}
