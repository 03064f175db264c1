// Mouse and keyboard handling shared by both rulers: hit testing, the hand cursor, arrow-key
// steps, dragging a handle or the whole window, the context menu and its commands.
#include "view/Ruler.h"

#include <cmath>

#include "geometry/HandleSelection.h"
#include "resources/Language.h"
#include "resources/resource.h"

namespace {

// Draws what is pending now. A layout has painted the window itself, once, so nothing
// is invalidated here.
void Repaint(HWND window)
{
    UpdateWindow(window);
}

// Where the handle at model point `model` may lie at the end of a drag or a step: where it is,
// or the nearest point that a monitor shows when none shows its centre; a locked pair keeps to
// its row or column.
POINT ShownPlace(HWND window, POINT model, POINT screenOrigin, int lock)
{
    const POINT screen = {model.x + screenOrigin.x, model.y + screenOrigin.y};
    const POINT shown = NearestShownPoint(PlacementDesktop(window), screen, lock);
    return POINT{shown.x - screenOrigin.x, shown.y - screenOrigin.y};
}

// A quarter of a step of the pointer in whole pixels, rounded down, the quarter pixels left
// over carried in remainder (0 to 3) to the next step, so that four steps of one pixel move
// the handle exactly one.
LONG SlowStep(LONG step, LONG& remainder)
{
    const long long quarters = static_cast<long long>(remainder) + step;
    const long long whole = quarters >= 0 ? quarters / 4 : -((3 - quarters) / 4);
    remainder = static_cast<LONG>(quarters - 4 * whole);
    return static_cast<LONG>(whole);
}

}  // namespace

// The differences are taken in 64 bits and anything farther than the radius on one axis is
// skipped before squaring: a 32-bit square of a distance such as 65536 wraps to 0 and would hit.
int CRuler::HitTest(int x, int y) const
{
    const long long r = sizes.handleRadius;
    for (int i = 0; i < count; ++i) {
        const long long dx = static_cast<long long>(x) - handles.data[i].x;
        const long long dy = static_cast<long long>(y) - handles.data[i].y;
        if (dx < -r || dx > r || dy < -r || dy > r)
            continue;
        if (dx * dx + dy * dy <= r * r)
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
    if (!OnBand(window, client))
        return false;

    POINT taken;
    if (!StepHandle(window, index, dx, dy, &taken))
        return false;
    SetCursorPos(cursor.x + taken.x, cursor.y + taken.y);
    Repaint(window);
    return true;
}

bool CRuler::StepHandle(HWND window, int index, int dx, int dy, POINT* taken)
{
    if (index < 0 || index >= count)
        return false;
    const int savedX = xs.data[index];
    const int savedY = ys.data[index];
    const int locked = count == 2 ? lock : 0;
    if (locked == 2)
        dx = 0;
    else if (locked == 1)
        dy = 0;
    // A step off every monitor is no step: the handle stays where a monitor shows it.
    const POINT stepped =
        ShownPlace(window, POINT{savedX + dx, savedY + dy}, OriginOnScreen(window), locked);
    dx = stepped.x - savedX;
    dy = stepped.y - savedY;
    xs.data[index] += dx;
    ys.data[index] += dy;
    if (Rebuild(window)) {
        xs.data[index] = savedX;
        ys.data[index] = savedY;
        return false;
    }
    if (taken)
        *taken = POINT{dx, dy};
    steppedIndex = index;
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
    dragPointer = point;
    ClientToScreen(window, &dragPointer);
    slowRemainder = POINT{0, 0};
    SetCapture(window);
}

// A move with the button down is only a drag step while this window holds the capture of a drag
// that BeginDrag started: a press that the window never saw as one (the second click of a double
// click, a press elsewhere) leaves dragIndex and dragOffset of an earlier drag behind.
bool CRuler::DragTo(POINT point, HWND window, bool slow)
{
    if (!dragging || GetCapture() != window)
        return false;
    POINT pointer = point;
    ClientToScreen(window, &pointer);
    if (slow && dragIndex >= 0) {
        // The grab offset takes what the handle does not move of the pointer's step.
        const LONG dx = pointer.x - dragPointer.x;
        const LONG dy = pointer.y - dragPointer.y;
        dragOffset.x += dx - SlowStep(dx, slowRemainder.x);
        dragOffset.y += dy - SlowStep(dy, slowRemainder.y);
    }
    dragPointer = pointer;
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

// The end of any drag may have brought the ruler onto a monitor of another DPI.
bool CRuler::EndDrag(HWND window)
{
    const int i = dragIndex;
    const bool wasDragging = dragging;
    const bool handleDrag = dragging && i >= 0 && i < count;
    dragging = false;
    dragIndex = -1;
    if (!window)
        return false;
    const bool moved = handleDrag && BringBack(window, i);
    // The room the drag kept around the band goes: the window is the band's box again.
    if (loose) {
        Rebuild(window);
        Repaint(window);
    }
    if (wasDragging)
        FollowHomeDpi(window);
    return moved;
}

bool CRuler::BringBack(HWND window, int i)
{
    const POINT shown = ShownPlace(window, POINT{xs.data[i], ys.data[i]}, OriginOnScreen(window),
                                   count == 2 ? lock : 0);
    if (shown.x == xs.data[i] && shown.y == ys.data[i])
        return false;
    const POINT saved = {xs.data[i], ys.data[i]};
    xs.data[i] = shown.x;
    ys.data[i] = shown.y;
    const bool tooClose = Rebuild(window);
    if (tooClose) {
        xs.data[i] = saved.x;
        ys.data[i] = saved.y;
    }
    Repaint(window);
    return !tooClose;
}

void CRuler::ShowContextMenu(POINT screenPoint, HWND window, int handle, bool atSelection)
{
    // Set before the menu opens, so that the menu-enabling code sees it.
    POINT client = screenPoint;
    ScreenToClient(window, &client);
    const bool named = handle >= 0 && handle < count;
    menuIndex = named ? handle : HitTest(client.x - originX, client.y - originY);
    menuAtSelection = named && atSelection;
    menuPoint = screenPoint;

    HMENU menu = LoadUiMenu(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)),
                            IDR_CONTEXT_MENU);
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

bool CRuler::CanAddHandle(HWND window) const
{
    POINT added;
    return AddedPlace(window, &added);
}

// The place of a handle added beyond the end under the last right click (model coordinates).
bool CRuler::AddedPlace(HWND window, POINT* added) const
{
    if (count < 2 || (menuIndex != 0 && menuIndex != count - 1))
        return false;
    const int end = menuIndex;
    const int neighbour = end == 0 ? 1 : end - 1;
    Desktop desktop = PlacementDesktop(window);
    desktop.inset = sizes.placementInset;
    return AddedHandlePlace(desktop, OriginOnScreen(window), POINT{xs.data[end], ys.data[end]},
                            POINT{xs.data[neighbour], ys.data[neighbour]}, added,
                            sizes.addedStep, sizes.handleGap);
}

// Puts a handle at index at (0 to count), the handles from there on moving up by one.
void CRuler::SpliceHandle(int at, POINT point)
{
    CArray<int> newXs;
    CArray<int> newYs;
    newXs.SetSize(count + 1);
    newYs.SetSize(count + 1);
    for (int i = 0, j = 0; i <= count; ++i) {
        if (i == at) {
            newXs.data[i] = point.x;
            newYs.data[i] = point.y;
        } else {
            newXs.data[i] = xs.data[j];
            newYs.data[i] = ys.data[j];
            ++j;
        }
    }
    ++count;
    xs.CopyFrom(newXs);
    ys.CopyFrom(newYs);
    handles.SetSize(count);
    selected = SelectedAfterInsert(selected, at);
}

// A new handle goes 40 pixels beyond the end handle under the last right click, on the line
// from its neighbour through it, or, at the edge of the monitors, where AddedHandlePlace finds
// room for it; nothing is added when there is none.
void CRuler::AddHandle(HWND window)
{
    Refresh(window);
    POINT added;
    if (!AddedPlace(window, &added))
        return;

    SpliceHandle(menuIndex == 0 ? 0 : count, added);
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
    selected = SelectedAfterDelete(selected, menuIndex, count);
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
    selected = SelectedAfterReverse(selected, count);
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

// Where the model origin lies on the screen now: screenOrigin as the next layout will find it,
// after the whole window was moved too.
POINT CRuler::OriginOnScreen(HWND window) const
{
    POINT origin = {originX, originY};
    ClientToScreen(window, &origin);
    return origin;
}

void CRuler::PlaceAgain(HWND window)
{
    Normalize(window);
    UseDpi(HomeDpiAt(window, screenOrigin));
    LoadHandCursor(window);
    ClampToWorkArea(window);
    Refresh(window);
}

// The band lies on the side of the curve that the outline gives it: left of the direction of
// travel on the screen (y downwards), or right of it when reversed.
void CRuler::ShowTip(HWND window, const wchar_t* text)
{
    const POINT pointer = ReadoutPoint(window);
    POINT client = pointer;
    ScreenToClient(window, &client);
    const int j =
        arc.Nearest(sampleXs.data, sampleYs.data, client.x - originX, client.y - originY);
    const int S = arc.Samples();
    if (j < 0 || S < 1) {
        readout.Show(window, text, nullptr, &sizes, &pointer);
        return;
    }
    const int a = j > 0 ? j - 1 : 0;
    const int b = j < S ? j + 1 : S;
    const double dx = sampleXs.data[b] - sampleXs.data[a];
    const double dy = sampleYs.data[b] - sampleYs.data[a];
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0)) {
        readout.Show(window, text, nullptr, &sizes, &pointer);
        return;
    }
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const double side = reversed ? -1.0 : 1.0;
    const TipBand band = {sampleXs.data[j] + originX + origin.x,
                          sampleYs.data[j] + originY + origin.y, side * dy / length,
                          -side * dx / length};
    readout.Show(window, text, &band, &sizes, &pointer);
}

double CRuler::PixelsAtPointer(HWND window) const
{
    POINT pointer = ReadoutPoint(window);
    ScreenToClient(window, &pointer);
    const int j =
        arc.Nearest(sampleXs.data, sampleYs.data, pointer.x - originX, pointer.y - originY);
    return j < 0 ? -1.0 : arc.At(j);
}
