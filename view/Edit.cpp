// Editing a ruler beyond the add and delete commands: a handle inserted anywhere on the curve,
// the Insert and Delete keys, a new row of handles at once, and undo and redo of every change.
#include "view/Ruler.h"

#include <vector>

#include "geometry/HandleSelection.h"

namespace {

// The row of arrow-key steps that move the whole window rather than a handle.
constexpr int kWindowRow = -2;

void Repaint(HWND window)
{
    // Painting already due is done at once; the whole client area is then marked again, without
    // erasing, for the next paint message.
    UpdateWindow(window);
    InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

// Normalize first: it reads where the window stands, so a whole-window move counts too.
RulerState CRuler::State(HWND window)
{
    Normalize(window);
    RulerState state;
    state.xs.resize(static_cast<size_t>(count));
    state.ys.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Kept in screen coordinates, so a state does not depend on where the origin lies later: a
        // handle at 64 with the origin at 300 is stored as 364, and restoring it with the origin
        // at 250 gives 114, the same place on the screen.
        state.xs[static_cast<size_t>(i)] = xs.data[i] + screenOrigin.x;
        state.ys[static_cast<size_t>(i)] = ys.data[i] + screenOrigin.y;
    }
    state.reversed = reversed;
    state.lock = lock;
    KeepInState(state);
    return state;
}

void CRuler::Restore(HWND window, const RulerState& state)
{
    const int n = static_cast<int>(state.xs.size());
    // Refused before anything is touched: a ruler needs two handles, and the loop below reads both
    // lists up to n.
    if (n < 2 || state.ys.size() != state.xs.size())
        return;
    // Brings screenOrigin up to date, since the stored screen positions are made relative to it
    // below.
    Normalize(window);
    xs.SetSize(n);
    ys.SetSize(n);
    for (int i = 0; i < n; ++i) {
        xs.data[i] = state.xs[static_cast<size_t>(i)] - screenOrigin.x;
        ys.data[i] = state.ys[static_cast<size_t>(i)] - screenOrigin.y;
    }
    count = n;
    handles.SetSize(n);
    selected = SelectedInRow(selected, n);
    reversed = state.reversed;
    lock = state.lock;
    TakeFromState(state);
    // The monitors may have changed since the state was taken.
    ClampToWorkArea(window);
    Rebuild(window);
    Repaint(window);
}

// Opens a change by keeping the state before it. EndChange must follow on every path, because Undo
// and Redo refuse while a change is open; a second call before that replaces the kept start.
void CRuler::BeginChange(HWND window)
{
    changeStart = State(window);
    changeOpen = true;
}

// Without an open change this does nothing, so a stray call commits nothing. The row is the index
// of the handle that was stepped, or kWindowRow for the whole window.
void CRuler::EndChange(HWND window, int row)
{
    if (!changeOpen)
        return;
    changeOpen = false;
    history.Commit(changeStart, State(window), row);
}

bool CRuler::Undo(HWND window)
{
    RulerState restored;
    // The open change is tested first, so during one neither the history nor the handles'
    // coordinates, which State normalises, are touched.
    if (changeOpen || !history.Undo(State(window), &restored))
        return false;
    Restore(window, restored);
    return true;
}

bool CRuler::Redo(HWND window)
{
    RulerState restored;
    if (changeOpen || !history.Redo(State(window), &restored))
        return false;
    Restore(window, restored);
    return true;
}

bool CRuler::NudgeStep(HWND window, int dx, int dy)
{
    if (KeysOnSelection(window)) {
        const int index = selected;
        BeginChange(window);
        const bool moved = StepHandle(window, index, dx, dy);
        if (moved)
            Repaint(window);
        // Closed even when the handle did not move; otherwise the change would stay open and block
        // undo.
        EndChange(window, index);
        return moved;
    }
    const POINT client = CursorInClient(window);
    // Looked up before Nudge runs, as the step can move the handle away from the pointer.
    const int index = HitTest(client.x - originX, client.y - originY);
    BeginChange(window);
    const bool moved = Nudge(window, dx, dy);
    EndChange(window, index < 0 ? kWindowRow : index);
    return moved;
}

// Tells whether a client point lies on the band. A layered window is tested against the rows of
// the last scan, other windows against their window region.
bool CRuler::OnBand(HWND window, POINT client) const
{
    if (layered) {
        if (!outline.scanned)
            return false;
        // The rows are in the handles' own coordinates, so the origin is taken off first.
        const int x = client.x - originX;
        const int y = client.y - originY;
        const CBandRows& rows = outline.rows;
        for (int i = 0; i < rows.rectCount; ++i) {
            const RowRect& r = rows.rects.data[i];
            // The early exit relies on the rectangles being ordered by top: once one starts below
            // the point, the later ones do too.
            if (r.top > y)
                break;
            // Right and bottom edges are exclusive: a rectangle from 10 to 20 holds 10 to 19.
            if (y < r.bottom && x >= r.left && x < r.right)
                return true;
        }
        return false;
    }
    bool inside = false;
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It answers
    // in window coordinates, so using the client point as it is takes the client area to start at
    // the window's corner.
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    if (scratch) {
        inside = GetWindowRgn(window, scratch) != ERROR && PtInRegion(scratch, client.x, client.y);
        DeleteObject(scratch);
    }
    return inside;
}

LRESULT CRuler::HitTestWindow(HWND window, POINT screen) const
{
    ScreenToClient(window, &screen);
    // HTTRANSPARENT makes the system offer the point to the windows of the same thread beneath
    // this one.
    return OnBand(window, screen) ? HTCLIENT : HTTRANSPARENT;
}

// The samples and handles of the last layout describe the curve that the window shows.
bool CRuler::InsertionAt(HWND window, POINT screen, bool search, Insertion* insertion) const
{
    const int samples = arc.Samples();
    if (samples <= 0 || !sampleXs.data || count >= kHandleLimit)
        return false;
    POINT client = screen;
    ScreenToClient(window, &client);
    if (!OnBand(window, client))
        return false;
    const int x = client.x - originX;
    const int y = client.y - originY;
    // A point on an existing handle belongs to that handle, so nothing is inserted there.
    if (HitTest(x, y) >= 0)
        return false;
    const int nearest = arc.Nearest(sampleXs.data, sampleYs.data, x, y);
    if (nearest < 0)
        return false;
    return search ? FindInsertion(count, xs.data, ys.data, sampleXs.data, sampleYs.data, samples,
                                  nearest, insertion, sizes.handleGap)
                  : FirstInsertion(count, xs.data, ys.data, sampleXs.data, sampleYs.data, samples,
                                   nearest, insertion, sizes.handleGap);
}

bool CRuler::InsertHandleAt(HWND window, POINT screen)
{
    Insertion insertion{};
    if (!InsertionAt(window, screen, true, &insertion))
        return false;
    // The insertion is in the handles' own coordinates, as InsertionAt took the origin off the
    // pointer, so it goes into the row unchanged.
    SpliceHandle(insertion.index, POINT{insertion.x, insertion.y});
    lock = 0;
    Rebuild(window);
    Repaint(window);
    return true;
}

bool CRuler::InsertionBeside(int handle, bool search, Insertion* insertion) const
{
    const int samples = arc.Samples();
    if (samples <= 0 || !sampleXs.data || count >= kHandleLimit)
        return false;
    // The sample found here takes the place of the one nearest the pointer in InsertionAt; from
    // there both choose the insertion the same way.
    const int halfway =
        HalfwaySample(count, xs.data, ys.data, sampleXs.data, sampleYs.data, samples, handle);
    if (halfway < 0)
        return false;
    return search ? FindInsertion(count, xs.data, ys.data, sampleXs.data, sampleYs.data, samples,
                                  halfway, insertion, sizes.handleGap)
                  : FirstInsertion(count, xs.data, ys.data, sampleXs.data, sampleYs.data, samples,
                                   halfway, insertion, sizes.handleGap);
}

bool CRuler::InsertHandleBeside(HWND window, int handle)
{
    Insertion insertion{};
    if (!InsertionBeside(handle, true, &insertion))
        return false;
    SpliceHandle(insertion.index, POINT{insertion.x, insertion.y});
    // With the keys on the selection, the next Insert or Delete then acts on the new handle.
    selected = insertion.index;
    lock = 0;
    Rebuild(window);
    Repaint(window);
    return true;
}

// Takes the same branches as InsertHandle, so the answer concerns the place the command would use:
// beside the menu's handle when the menu belongs to the selection, otherwise the menu's point,
// provided no handle was there.
bool CRuler::CanInsertAtMenu(HWND window) const
{
    Insertion insertion{};
    if (menuAtSelection)
        return InsertionBeside(menuIndex, false, &insertion);
    return menuIndex < 0 && InsertionAt(window, menuPoint, false, &insertion);
}

bool CRuler::InsertHandle(HWND window)
{
    if (menuAtSelection)
        return InsertHandleBeside(window, menuIndex);
    return menuIndex < 0 && InsertHandleAt(window, menuPoint);
}

bool CRuler::InsertAtPointer(HWND window)
{
    if (KeysOnSelection(window))
        return InsertHandleBeside(window, selected);
    POINT pointer;
    GetCursorPos(&pointer);
    return InsertHandleAt(window, pointer);
}

bool CRuler::DeleteAtPointer(HWND window)
{
    if (KeysOnSelection(window)) {
        if (count <= 2)
            return false;
        // DeleteHandle takes its target from menuIndex, so the index is put there first, as if
        // chosen from the menu.
        menuIndex = selected;
        DeleteHandle(window);
        return true;
    }
    const POINT client = CursorInClient(window);
    // Tested before the handles, so a point off the band deletes nothing even where HitTest would
    // find a handle.
    if (!OnBand(window, client))
        return false;
    const int index = HitTest(client.x - originX, client.y - originY);
    if (index < 0 || count <= 2)
        return false;
    menuIndex = index;
    DeleteHandle(window);
    return true;
}

// Swaps the whole row for n handles given in screen coordinates. False means fewer than two were
// given or Rebuild refused the row; the old handles and selection are then in place.
bool CRuler::ReplaceHandles(HWND window, const POINT* screen, int n)
{
    if (n < 2)
        return false;
    // Must come before the copies below: they are then relative to the current screenOrigin and
    // can go back with a zero offset.
    Normalize(window);
    const std::vector<int> oldXs(xs.data, xs.data + count);
    const std::vector<int> oldYs(ys.data, ys.data + count);
    const int oldCount = count;
    // Serves both directions: the new row comes in screen coordinates, so with the origin at 300 a
    // handle at 500 becomes 200; the old row is already relative.
    auto put = [&](int k, const int* x, const int* y, POINT offset) {
        xs.SetSize(k);
        ys.SetSize(k);
        for (int i = 0; i < k; ++i) {
            xs.data[i] = x[i] - offset.x;
            ys.data[i] = y[i] - offset.y;
        }
        count = k;
        handles.SetSize(k);
    };
    std::vector<int> newXs(static_cast<size_t>(n));
    std::vector<int> newYs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        newXs[static_cast<size_t>(i)] = screen[i].x;
        newYs[static_cast<size_t>(i)] = screen[i].y;
    }
    const int oldSelected = selected;
    put(n, newXs.data(), newYs.data(), screenOrigin);
    selected = SelectedInRow(selected, n);
    // True from Rebuild means that the layout was not made, so this branch is the rollback.
    if (Rebuild(window)) {
        selected = oldSelected;
        // Rebuild changed nothing, not even the origin: the old row goes back as it was, and
        // with it the centres that the last layout drew.
        put(oldCount, oldXs.data(), oldYs.data(), POINT{0, 0});
        for (int i = 0; i < count; ++i)
            handles.data[i] = POINT{xs.data[i], ys.data[i]};
        return false;
    }
    Repaint(window);
    return true;
}
