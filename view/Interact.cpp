// Mouse and keyboard handling shared by both rulers: hit testing, the hand cursor, arrow-key
// steps, dragging a handle or the whole window, the context menu and its commands.
#include "view/Ruler.h"

#include "geometry/Outline.h"
#include "resources/resource.h"

namespace {

// Draws what is pending now, then has the whole window blitted again without erasing.
void Repaint(HWND window)
{
    UpdateWindow(window);
    InvalidateRect(window, nullptr, FALSE);
}

// A model point that no monitor shows well enough to grab it, moved by the placement rule onto
// the nearest point where one does.
POINT KeptInside(POINT model, const Desktop& desktop, POINT screenOrigin)
{
    int x = static_cast<int>(model.x);
    int y = static_cast<int>(model.y);
    PlaceHandles(desktop, screenOrigin, &x, &y, 1);
    return POINT{x, y};
}

}  // namespace

// The differences are taken in 64 bits and anything farther than 10 on one axis is skipped
// before squaring: a 32-bit square of a distance such as 65536 wraps to 0 and would hit.
int CRuler::HitTest(int x, int y) const
{
    for (int i = 0; i < count; ++i) {
        const long long dx = static_cast<long long>(x) - handles.data[i].x;
        const long long dy = static_cast<long long>(y) - handles.data[i].y;
        if (dx < -10 || dx > 10 || dy < -10 || dy > 10)
            continue;
        if (dx * dx + dy * dy <= 100)
            return i;
    }
    return -1;
}

bool CRuler::UpdateCursor(POINT point)
{
    if (HitTest(point.x - originX, point.y - originY) < 0 || !handCursor)
        return false;
    SetCursor(handCursor);
    return true;
}

bool CRuler::Nudge(HWND window, int dx, int dy)
{
    POINT cursor;
    GetCursorPos(&cursor);
    POINT client = cursor;
    ScreenToClient(window, &client);
    const int index = HitTest(client.x - originX, client.y - originY);

    if (index < 0) {
        RECT rect;
        GetWindowRect(window, &rect);
        MoveWindow(window, rect.left + dx, rect.top + dy, rect.right - rect.left,
                   rect.bottom - rect.top, TRUE);
        return false;
    }

    // The half of a handle outside the band is not part of the window.
    bool inside = false;
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    if (scratch) {
        inside = GetWindowRgn(window, scratch) != ERROR && PtInRegion(scratch, client.x, client.y);
        DeleteObject(scratch);
    }
    if (!inside)
        return false;

    const int savedX = xs.data[index];
    const int savedY = ys.data[index];
    if (count == 2) {
        if (lock == 2)
            dx = 0;
        else if (lock == 1)
            dy = 0;
    }
    xs.data[index] += dx;
    ys.data[index] += dy;
    if (Rebuild(window)) {
        xs.data[index] = savedX;
        ys.data[index] = savedY;
        return false;
    }
    SetCursorPos(cursor.x + dx, cursor.y + dy);
    Repaint(window);
    return true;
}

void CRuler::BeginDrag(POINT point, HWND window)
{
    dragIndex = HitTest(point.x - originX, point.y - originY);
    if (dragIndex < 0) {
        POINT cursor;
        GetCursorPos(&cursor);
        RECT rect;
        GetWindowRect(window, &rect);
        dragOffset = POINT{cursor.x - rect.left, cursor.y - rect.top};
    } else {
        const POINT centre = handles.data[dragIndex];
        dragOffset = POINT{point.x - originX - centre.x, point.y - originY - centre.y};
        if (count == 2 && (lock == 1 || lock == 2))
            dragSide = SideValue();
    }
    dragging = true;
    SetCapture(window);
}

// A move with the button down is only a drag step while this window holds the capture of a drag
// that BeginDrag started: a press that the window never saw as one (the second click of a double
// click, a press elsewhere) leaves dragIndex and dragOffset of an earlier drag behind.
bool CRuler::DragTo(POINT point, HWND window)
{
    if (!dragging || GetCapture() != window)
        return false;
    if (dragIndex < 0) {
        POINT cursor;
        GetCursorPos(&cursor);
        SetWindowPos(window, nullptr, cursor.x - dragOffset.x, cursor.y - dragOffset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
        return true;
    }

    const int i = dragIndex;
    const int savedX = xs.data[i];
    const int savedY = ys.data[i];
    const bool savedReversed = reversed;
    xs.data[i] = point.x - originX - dragOffset.x;
    ys.data[i] = point.y - originY - dragOffset.y;
    if (count == 2 && (lock == 1 || lock == 2)) {
        const int other = 1 - i;
        if (lock == 1)
            ys.data[i] = ys.data[other];
        else
            xs.data[i] = xs.data[other];
        // Passing the other handle along the locked axis turns the direction of the scale
        // round; flipping the band side with it keeps the band where the drag found it.
        if (SideValue() != dragSide)
            reversed = !reversed;
    }
    if (Rebuild(window)) {
        xs.data[i] = savedX;
        ys.data[i] = savedY;
        reversed = savedReversed;
    }
    Repaint(window);
    return true;
}

void CRuler::EndDrag()
{
    dragging = false;
    dragIndex = -1;
}

void CRuler::ShowContextMenu(POINT screenPoint, HWND window)
{
    // Set before the menu opens, so that the menu-enabling code sees it.
    POINT client = screenPoint;
    ScreenToClient(window, &client);
    menuIndex = HitTest(client.x - originX, client.y - originY);

    HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)),
                           MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, GetMenuIndex());
    if (popup)
        TrackPopupMenu(popup, TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, window, nullptr);
    DestroyMenu(menu);
}

void CRuler::Refresh(HWND window)
{
    Rebuild(window);
    Repaint(window);
}

// A new handle goes 40 pixels beyond the end handle under the last right click, on the line
// from its neighbour through it, or to the nearest point of the placement area when that would
// put it where the pointer cannot reach it.
void CRuler::AddHandle(HWND window)
{
    Refresh(window);
    if (menuIndex != 0 && menuIndex != count - 1)
        return;
    const Desktop desktop = PlacementDesktop(window);

    CArray<int> newXs;
    CArray<int> newYs;
    newXs.SetSize(count + 1);
    newYs.SetSize(count + 1);
    POINT added;
    if (menuIndex == 0) {
        CapPoint(0, &added, reversed, 40, xs.data[0], ys.data[0], xs.data[1], ys.data[1]);
        added = KeptInside(added, desktop, screenOrigin);
        newXs.data[0] = added.x;
        newYs.data[0] = added.y;
        for (int i = 0; i < count; ++i) {
            newXs.data[i + 1] = xs.data[i];
            newYs.data[i + 1] = ys.data[i];
        }
    } else {
        const int last = count - 1;
        CapPoint(0, &added, reversed, 40, xs.data[last], ys.data[last], xs.data[last - 1],
                 ys.data[last - 1]);
        added = KeptInside(added, desktop, screenOrigin);
        for (int i = 0; i < count; ++i) {
            newXs.data[i] = xs.data[i];
            newYs.data[i] = ys.data[i];
        }
        newXs.data[count] = added.x;
        newYs.data[count] = added.y;
    }
    ++count;
    xs.CopyFrom(newXs);
    ys.CopyFrom(newYs);
    handles.SetSize(count);
    lock = 0;

    Rebuild(window);
    InvalidateRect(window, nullptr, FALSE);
}

void CRuler::DeleteHandle(HWND window)
{
    Refresh(window);
    if (menuIndex < 0 || menuIndex >= count || count <= 2)
        return;

    CArray<int> newXs;
    CArray<int> newYs;
    newXs.SetSize(count - 1);
    newYs.SetSize(count - 1);
    for (int i = 0, j = 0; i < count; ++i) {
        if (i == menuIndex)
            continue;
        newXs.data[j] = xs.data[i];
        newYs.data[j] = ys.data[i];
        ++j;
    }
    --count;
    xs.CopyFrom(newXs);
    ys.CopyFrom(newYs);
    handles.SetSize(count);
    lock = 0;

    // What is left may be too short to lay out: put handle 1 just right of handle 0 then.
    if (Rebuild(window)) {
        ys.data[1] = ys.data[0];
        xs.data[1] = xs.data[0] + 10;
        Rebuild(window);
    }
    InvalidateRect(window, nullptr, FALSE);
}

void CRuler::Flip(HWND window)
{
    Refresh(window);
    reversed = !reversed;
    Refresh(window);
}

// Reversing the handles turns the direction of the curve, and toggling reversed keeps the band
// on its side: only the counting of the graduations changes ends.
void CRuler::ReverseMarks(HWND window)
{
    for (int i = 0, j = count - 1; i < j; ++i, --j) {
        const int x = xs.data[i];
        const int y = ys.data[i];
        xs.data[i] = xs.data[j];
        ys.data[i] = ys.data[j];
        xs.data[j] = x;
        ys.data[j] = y;
    }
    reversed = !reversed;
    Rebuild(window);
    Repaint(window);
}

// True when the band of a locked pair lies on the side that a reversed ruler running forwards
// along the locked axis (or a plain one running backwards) puts it.
bool CRuler::SideValue() const
{
    const int* v = lock == 1 ? xs.data : ys.data;
    return (v[1] > v[0] && reversed) || (v[1] < v[0] && !reversed);
}

double CRuler::PixelsAtPointer(HWND window) const
{
    POINT pointer;
    GetCursorPos(&pointer);
    ScreenToClient(window, &pointer);
    const int j =
        arc.Nearest(sampleXs.data, sampleYs.data, pointer.x - originX, pointer.y - originY);
    return j < 0 ? -1.0 : arc.At(j);
}
