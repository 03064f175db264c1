// The ruler model: construction, destruction and the two operations that move the handles as a
// whole (re-basing on handle 0 and bringing them back into the placement area).
#include "view/ViewBase.h"

#include <climits>

CViewBase::CViewBase()
    : backColor(0), circleColor(0), edgeColor(0), markColor(0), count(0), reversed(false),
      markCount(0), numberCount(0), dragIndex(-1), dragging(false), menuIndex(-1), dragOffset{0, 0},
      originX(0), originY(0), screenOrigin{0, 0}, bitmap(nullptr), region(nullptr),
      handCursor(nullptr), font(nullptr), lock(0), dragSide(false)
{
    // The handle centres start as a zero-length block, not as an empty array.
    CMyArray<POINT> none;
    none.SetSize(0);
    handles.CopyFrom(none);
}

// The region belongs to the window and the cursor is shared: only the image and the font are ours.
CViewBase::~CViewBase()
{
    if (bitmap)
        DeleteObject(bitmap);
    if (font)
        DeleteObject(font);
}

// A minimised window stands wherever the platform parks minimised windows, which says nothing
// about where the ruler lies: the last screen origin taken from the window stays then.
void CViewBase::Normalize(HWND window)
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

constexpr int kPlacementInset = 16;

// Shift that brings [lo, hi] inside [first, last]; the first edge wins when it does not fit.
long long FitShift(long long lo, long long hi, long long first, long long last)
{
    long long shift = 0;
    if (hi > last)
        shift = last - hi;
    if (lo + shift < first)
        shift = first - lo;
    return shift;
}

long long ClampInto(long long v, long long first, long long last)
{
    if (v < first)
        v = first;
    if (v > last)
        v = last;
    return v;
}

int Saturate(long long v)
{
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

// Topmost windows may cover the taskbar, so they get the whole screen; others the work area.
// Handles stay 16 pixels inside, so that the pointer can always grab them.
RECT CViewBase::PlacementArea(HWND window) const
{
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const bool screenKnown = area.right != 0 && area.bottom != 0;
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        if (!screenKnown)
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    } else {
        RECT work;
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
            area = work;
    }
    InflateRect(&area, -kPlacementInset, -kPlacementInset);
    return area;
}

// Positions from a hand-edited settings file can lie anywhere in the 32-bit range, so the extent,
// the shifts and the shifted positions are all taken in 64 bits before they are clamped.
void CViewBase::ClampToWorkArea(HWND window)
{
    const RECT area = PlacementArea(window);
    const long long left = static_cast<long long>(area.left) - screenOrigin.x;
    const long long top = static_cast<long long>(area.top) - screenOrigin.y;
    const long long right = static_cast<long long>(area.right) - screenOrigin.x;
    const long long bottom = static_cast<long long>(area.bottom) - screenOrigin.y;

    if (count < 1)
        return;
    long long minX = xs.data[0], maxX = xs.data[0], minY = ys.data[0], maxY = ys.data[0];
    for (int i = 1; i < count; ++i) {
        if (xs.data[i] < minX)
            minX = xs.data[i];
        if (xs.data[i] > maxX)
            maxX = xs.data[i];
        if (ys.data[i] < minY)
            minY = ys.data[i];
        if (ys.data[i] > maxY)
            maxY = ys.data[i];
    }
    const long long dx = FitShift(minX, maxX, left, right);
    const long long dy = FitShift(minY, maxY, top, bottom);

    for (int i = 0; i < count; ++i) {
        xs.data[i] = Saturate(ClampInto(xs.data[i] + dx, left, right));
        ys.data[i] = Saturate(ClampInto(ys.data[i] + dy, top, bottom));
    }
}
