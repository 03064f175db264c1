// The reference-scale window: a frameless modeless dialog that hands its input to g_scale and
// tells the main window, by posted commands, when the calibration may have changed.
#include <windows.h>

#include "resources/resource.h"
#include "rulers/Scale.h"
#include "shell/App.h"

namespace {

// The owner (the main window) is what GetParent returns for this owned popup.
void PostToMain(HWND hwnd, WORD command)
{
    PostMessageW(GetParent(hwnd), WM_COMMAND, command, 0);
}

// The cursor position now, in this window's client coordinates; the coordinates that a mouse
// message carries are not used.
POINT CursorInClient(HWND hwnd)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    return point;
}

INT_PTR OnCommand(HWND hwnd, WORD command)
{
    switch (command) {
    case ID_SETTINGS:
        PostToMain(hwnd, ID_SETTINGS);
        return FALSE;
    case ID_ADD_HANDLE:
        g_scale.Step(hwnd, [hwnd] { g_scale.AddHandle(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_INSERT_HANDLE:
        g_scale.Step(hwnd, [hwnd] { g_scale.InsertHandle(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_DELETE_HANDLE:
        g_scale.Step(hwnd, [hwnd] { g_scale.DeleteHandle(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_HORIZONTAL:
        g_scale.Step(hwnd, [hwnd] { g_scale.ToggleHorizontalLock(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_VERTICAL:
        g_scale.Step(hwnd, [hwnd] { g_scale.ToggleVerticalLock(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_FLIP:
        // The band changes sides; the length stays, so the curve ruler needs nothing.
        g_scale.Step(hwnd, [hwnd] { g_scale.Flip(hwnd); });
        return TRUE;
    case ID_UNDO:
        if (g_scale.Undo(hwnd))
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_REDO:
        if (g_scale.Redo(hwnd))
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_HIDE:
        PostToMain(hwnd, ID_HIDE_SCALE);
        return TRUE;
    case ID_SHOW:
        PostToMain(hwnd, ID_SHOW_SCALE);
        return TRUE;
    case ID_REFRESH:
        g_scale.Refresh(hwnd);
        return TRUE;
    case ID_COPY:
        g_scale.CopyLength(hwnd);
        return TRUE;
    }
    return FALSE;
}

// Arrow keys step a handle under the pointer, or the whole window; only a handle step can change
// the scale's length. Insert and Delete insert and delete at the pointer.
INT_PTR OnKeyDown(HWND hwnd, WPARAM key)
{
    int dx = 0;
    int dy = 0;
    bool changed = false;
    switch (key) {
    case VK_INSERT:
        g_scale.Step(hwnd, [hwnd, &changed] { changed = g_scale.InsertAtPointer(hwnd); });
        if (changed)
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case VK_DELETE:
        g_scale.Step(hwnd, [hwnd, &changed] { changed = g_scale.DeleteAtPointer(hwnd); });
        if (changed)
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case VK_LEFT:
        dx = -1;
        break;
    case VK_UP:
        dy = -1;
        break;
    case VK_RIGHT:
        dx = 1;
        break;
    case VK_DOWN:
        dy = 1;
        break;
    default:
        return FALSE;
    }
    if (g_scale.NudgeStep(hwnd, dx, dy))
        PostToMain(hwnd, ID_REFRESH);
    return TRUE;
}

// Every drag step may have changed the length, even one that moved the whole window; the main
// window answers the refresh with the drag's read-out. Without a button the pointer asks for the
// hover read-out, and a read-out already shown follows it.
void OnMouseMove(HWND hwnd, WPARAM buttons)
{
    if (buttons & MK_LBUTTON) {
        if (g_scale.DragTo(CursorInClient(hwnd), hwnd))
            PostToMain(hwnd, ID_REFRESH);
        return;
    }
    CReadoutTip::ArmHover(hwnd);
    if (g_scale.readout.IsShown() && ReadoutAllowed(buttons))
        g_scale.ShowReadout(hwnd);
}

}  // namespace

INT_PTR CALLBACK ScaleDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_scale.StraightenLocked();
        g_scale.Initialize(hwnd);
        return TRUE;
    case WM_DESTROY:
        g_scale.readout.Destroy();
        // The main window saves the handles after this window is gone, in screen terms.
        g_scale.Normalize(hwnd);
        return TRUE;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        g_scale.Paint(dc);
        EndPaint(hwnd, &ps);
        return FALSE;
    }
    case WM_SETCURSOR:
        return g_scale.UpdateCursor(CursorInClient(hwnd)) ? TRUE : FALSE;
    case WM_KEYDOWN:
        return OnKeyDown(hwnd, wParam);
    case WM_COMMAND:
        return OnCommand(hwnd, LOWORD(wParam));
    case WM_INITMENUPOPUP:
        ScaleInitMenuPopup(reinterpret_cast<HMENU>(wParam), hwnd);
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(hwnd, wParam);
        return TRUE;
    case WM_MOUSEHOVER:
        if (ReadoutAllowed(wParam))
            g_scale.ShowReadout(hwnd);
        return TRUE;
    case WM_MOUSELEAVE:
        if (!g_scale.dragging)
            g_scale.readout.Hide();
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the dialog class has CS_DBLCLKS: a second press comes as this
        g_scale.readout.Hide();
        // A drag is one step; a press ends a row of arrow keys.
        g_scale.history.EndRow();
        g_scale.BeginChange(hwnd);
        g_scale.BeginDrag(CursorInClient(hwnd), hwnd);
        return TRUE;
    case WM_LBUTTONUP:
        ReleaseCapture();
        g_scale.EndDrag();
        g_scale.EndChange(hwnd);
        g_scale.readout.Hide();
        return TRUE;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            g_scale.EndDrag();
            g_scale.EndChange(hwnd);
            g_scale.readout.Hide();
        }
        return TRUE;
    case WM_RBUTTONDOWN: {
        g_scale.readout.Hide();
        POINT point;
        GetCursorPos(&point);
        g_scale.ShowContextMenu(point, hwnd);
        return TRUE;
    }
    }
    return FALSE;
}

// Menus come as a fresh copy each time, so these rules only grey, check and remove.
void ScaleInitMenuPopup(HMENU menu, HWND hwnd)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (g_option)
        EnableMenuItem(menu, ID_SETTINGS, MF_BYCOMMAND | MF_GRAYED);
    // Handles are added only at an end, and deleting leaves at least two.
    const int index = g_scale.menuIndex;
    const int count = g_scale.count;
    if (index != 0 && index != count - 1)
        EnableMenuItem(menu, ID_ADD_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (index < 0 || index >= count || count <= 2)
        EnableMenuItem(menu, ID_DELETE_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (!g_scale.CanInsertAtMenu(hwnd))
        EnableMenuItem(menu, ID_INSERT_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (count != 2) {
        EnableMenuItem(menu, ID_HORIZONTAL, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, ID_VERTICAL, MF_BYCOMMAND | MF_GRAYED);
    }
    const UINT locked = g_scale.lock == 1 ? ID_HORIZONTAL : g_scale.lock == 2 ? ID_VERTICAL : 0;
    if (locked) {
        // The check is added to whatever state the item has, so a greyed item stays greyed.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        if (GetMenuItemInfoW(menu, locked, FALSE, &info)) {
            info.fState |= MFS_CHECKED;
            SetMenuItemInfoW(menu, locked, FALSE, &info);
        }
    }
    // Of "show" and "hide" only the one that changes the current state is offered.
    if (IsWindowVisible(hwnd)) {
        RemoveMenu(menu, ID_SHOW, MF_BYCOMMAND);
    } else {
        EnableMenuItem(menu, ID_FLIP, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, ID_FIT_LINE, MF_BYCOMMAND | MF_GRAYED);
        RemoveMenu(menu, ID_HIDE, MF_BYCOMMAND);
    }
    DrawMenuBar(hwnd);
}
