// The reference-scale window: a frameless modeless dialog that hands its input to the program's
// scale and tells the main window, by posted commands, when the calibration may have changed.
#include <windows.h>

#include "resources/Language.h"
#include "resources/resource.h"
#include "rulers/Scale.h"
#include "shell/MainWindow.h"

namespace {

// The owner (the main window) is what GetParent returns for this owned popup.
void PostToMain(HWND hwnd, WORD command)
{
    PostMessageW(GetParent(hwnd), WM_COMMAND, command, 0);
}

// A read-out that shows goes on showing, with the length as it is now.
void FollowReadout(const CMainWindow& program, CScale& scale, HWND hwnd)
{
    if (scale.readout.IsShown() && !scale.fitTipShown && program.ReadoutAllowed(0))
        scale.ShowReadout(hwnd);
}

INT_PTR OnCommand(CMainWindow& program, HWND hwnd, WORD command)
{
    CScale& scale = program.scale;
    switch (command) {
    case ID_SETTINGS:
        PostToMain(hwnd, ID_SETTINGS);
        return FALSE;
    case ID_ADD_HANDLE:
        scale.Step(hwnd, [&scale, hwnd] { scale.AddHandle(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_INSERT_HANDLE:
        scale.Step(hwnd, [&scale, hwnd] { scale.InsertHandle(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_DELETE_HANDLE:
        scale.Step(hwnd, [&scale, hwnd] { scale.DeleteHandle(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_HORIZONTAL:
        scale.Step(hwnd, [&scale, hwnd] { scale.ToggleHorizontalLock(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_VERTICAL:
        scale.Step(hwnd, [&scale, hwnd] { scale.ToggleVerticalLock(hwnd); });
        PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case ID_FLIP:
        // The band changes sides; the length stays, so the curve ruler needs nothing.
        scale.Step(hwnd, [&scale, hwnd] { scale.Flip(hwnd); });
        return TRUE;
    case ID_FIT_LINE: {
        // The scale's ends on the bar under it; the curve ruler follows the new calibration.
        const HWND own[2] = {hwnd, GetParent(hwnd)};
        if (scale.FitToScreen(hwnd, own, 2, true))
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    }
    case ID_UNDO:
        if (scale.Undo(hwnd)) {
            FollowReadout(program, scale, hwnd);
            PostToMain(hwnd, ID_REFRESH);
        }
        return TRUE;
    case ID_REDO:
        if (scale.Redo(hwnd)) {
            FollowReadout(program, scale, hwnd);
            PostToMain(hwnd, ID_REFRESH);
        }
        return TRUE;
    case ID_HIDE:
        PostToMain(hwnd, ID_HIDE_SCALE);
        return TRUE;
    case ID_SHOW:
        PostToMain(hwnd, ID_SHOW_SCALE);
        return TRUE;
    case ID_REFRESH:
        scale.Refresh(hwnd);
        return TRUE;
    case ID_COPY:
        scale.CopyLength(hwnd);
        return TRUE;
    }
    return FALSE;
}

// Arrow keys step a handle under the pointer (or the selected handle), or the whole window; only
// a handle step can change the scale's length. Insert and Delete insert and delete at the
// pointer (or at the selected handle). Tab selects a handle; F6 and Ctrl+Tab go to the curve
// ruler.
INT_PTR OnKeyDown(CMainWindow& program, CScale& scale, HWND hwnd, WPARAM key)
{
    int dx = 0;
    int dy = 0;
    bool changed = false;
    const int step = GetKeyState(VK_SHIFT) < 0 ? kBigStep : 1;
    switch (key) {
    case VK_ESCAPE:
        // During a drag Esc takes the magnifier away; otherwise it is the dialog's.
        return DismissMagnifier(program, scale) ? TRUE : FALSE;
    case VK_TAB:
        if (GetKeyState(VK_CONTROL) < 0)
            GiveKeyboardTo(GetParent(hwnd));
        else
            scale.SelectNext(hwnd, GetKeyState(VK_SHIFT) >= 0);
        return TRUE;
    case VK_F6:
        GiveKeyboardTo(GetParent(hwnd));
        return TRUE;
    case VK_INSERT:
        scale.Step(hwnd, [&scale, hwnd, &changed] { changed = scale.InsertAtPointer(hwnd); });
        if (changed)
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case VK_DELETE:
        scale.Step(hwnd, [&scale, hwnd, &changed] { changed = scale.DeleteAtPointer(hwnd); });
        if (changed)
            PostToMain(hwnd, ID_REFRESH);
        return TRUE;
    case VK_LEFT:
        dx = -step;
        break;
    case VK_UP:
        dy = -step;
        break;
    case VK_RIGHT:
        dx = step;
        break;
    case VK_DOWN:
        dy = step;
        break;
    default:
        return FALSE;
    }
    scale.steppedIndex = -1;
    if (scale.NudgeStep(hwnd, dx, dy))
        PostToMain(hwnd, ID_REFRESH);
    MagnifyStep(program, hwnd, scale);
    return TRUE;
}

// Every drag step may have changed the length, even one that moved the whole window; the main
// window answers the refresh with the drag's read-out. Without a button the pointer asks for the
// hover read-out, and a read-out already shown follows it.
void OnMouseMove(CMainWindow& program, CScale& scale, HWND hwnd, WPARAM buttons)
{
    if (buttons & MK_LBUTTON) {
        if (scale.DragTo(CursorInClient(hwnd), hwnd, (buttons & MK_CONTROL) != 0)) {
            PostToMain(hwnd, ID_REFRESH);
            if (scale.dragIndex >= 0)
                MagnifyDrag(program, hwnd, scale);
        }
        return;
    }
    CReadoutTip::ArmHover(hwnd);
    if (scale.readout.IsShown() && !scale.fitTipShown && program.ReadoutAllowed(buttons))
        scale.ShowReadout(hwnd);
}

// The window shows no caption, but tools and screen readers name it by its title.
void SetScaleTitle(HWND hwnd)
{
    wchar_t title[64];
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    if (LoadUiString(module, IDS_SCALE_TITLE, title, 64) > 0)
        SetWindowTextW(hwnd, title);
}

}  // namespace

INT_PTR CALLBACK ScaleDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The program comes with the dialog's creation and stays in its dialog data.
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    auto* program = reinterpret_cast<CMainWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (program == nullptr)
        return FALSE;
    CScale& scale = program->scale;
    switch (message) {
    case WM_INITDIALOG:
        SetScaleTitle(hwnd);
        scale.StraightenLocked();
        scale.Initialize(hwnd);
        return TRUE;
    case WM_DESTROY:
        scale.readout.Destroy();
        // In screen terms for a save that comes after this window is gone; the exit saves
        // before, normalising the scale itself.
        scale.Normalize(hwnd);
        return TRUE;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        scale.Paint(dc);
        EndPaint(hwnd, &ps);
        return FALSE;
    }
    case WM_SETCURSOR:
        return scale.UpdateCursor(CursorInClient(hwnd)) ? TRUE : FALSE;
    case WM_MOUSEACTIVATE:
        // The window has no menu bar, so no click lands on one: Wine asks this way when a
        // window manager offers the window the keyboard (as it does to a window that has just
        // been shown). While the curve ruler has the keyboard, the scale turns it down and the
        // keyboard stays there.
        if (LOWORD(lParam) != HTMENU || GetForegroundWindow() != GetParent(hwnd))
            return FALSE;
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, MA_NOACTIVATE);
        return TRUE;
    case WM_KEYDOWN:
        if (!OnKeyDown(*program, scale, hwnd, wParam))
            return FALSE;
        // A key that acted on the selected handle shows the read-out beside it.
        if (wParam != VK_F6 && scale.KeysOnSelection(hwnd) &&
            !scale.fitTipShown && program->ReadoutAllowed(0))
            scale.ShowReadout(hwnd);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(*program, hwnd, LOWORD(wParam));
    case WM_CONTEXTMENU:
        // Shift+F10 or the Menu key; a right click has opened its menu at the press already.
        if (!IsKeyboardMenu(lParam))
            return FALSE;
        scale.readout.Hide();
        scale.ShowKeyboardMenu(hwnd);
        return TRUE;
    case WM_SYSCOMMAND:
        // Alt+Space; the rest goes on to the dialog's default handling. F1 comes as WM_HELP,
        // which that handling passes on to the main window.
        if (!IsSpaceKeyMenu(wParam, lParam))
            return FALSE;
        scale.readout.Hide();
        scale.ShowKeyboardMenu(hwnd);
        return TRUE;
    case WM_KILLFOCUS:
        // The mark shows the keyboard's handle only while the scale has the keyboard.
        scale.Select(hwnd, -1);
        return FALSE;
    case WM_INITMENUPOPUP:
        ScaleInitMenuPopup(*program, reinterpret_cast<HMENU>(wParam), hwnd);
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(*program, scale, hwnd, wParam);
        return TRUE;
    case WM_MOUSEHOVER:
        if (program->ReadoutAllowed(wParam) && !scale.fitTipShown)
            scale.ShowReadout(hwnd);
        return TRUE;
    case WM_MOUSELEAVE:
        // With a handle selected the read-out goes back beside it rather than away.
        if (scale.dragging)
            return TRUE;
        if (scale.readout.IsShown() && !scale.fitTipShown && scale.KeysOnSelection(hwnd) &&
            program->ReadoutAllowed(0))
            scale.ShowReadout(hwnd);
        else
            scale.readout.Hide();
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the dialog class has CS_DBLCLKS: a second press comes as this
        scale.readout.Hide();
        // A drag is one step; a press ends a row of arrow keys.
        scale.history.EndRow();
        scale.BeginChange(hwnd);
        EndMagnifier(*program);
        program->magnifierDismissed = false;
        scale.BeginDrag(CursorInClient(hwnd), hwnd);
        MagnifyDrag(*program, hwnd, scale);
        return TRUE;
    case WM_MOUSEWHEEL:
        return ZoomMagnifier(*program, hwnd, scale, wParam) ? TRUE : FALSE;
    case WM_LBUTTONUP:
        EndMagnifier(*program);
        ReleaseCapture();
        scale.EndDrag(hwnd);
        scale.EndChange(hwnd);
        scale.readout.Hide();
        return TRUE;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            if (scale.dragging)
                EndMagnifier(*program);
            // A handle brought back from where no monitor shows it changes the length.
            if (scale.EndDrag(hwnd))
                PostToMain(hwnd, ID_REFRESH);
            scale.EndChange(hwnd);
            scale.readout.Hide();
        }
        return TRUE;
    case WM_DPICHANGED:
        // Handled here, so that the dialog manager neither moves nor sizes the window: the
        // band's window follows its handles. The length in pixels stays what it was.
        scale.FollowHomeDpi(hwnd);
        return TRUE;
    case WM_TIMER:
        if (wParam == IDT_MAGNIFIER) {
            OnMagnifierTimer(*program, hwnd, scale);
            return TRUE;
        }
        if (wParam != IDT_FIT_TIP)
            return FALSE;
        scale.EndFitTip(hwnd);
        return TRUE;
    case WM_RBUTTONDOWN: {
        scale.readout.Hide();
        POINT point;
        GetCursorPos(&point);
        scale.ShowContextMenu(point, hwnd);
        return TRUE;
    }
    }
    return FALSE;
}

// Menus come as a fresh copy each time, so these rules only grey, check and remove.
void ScaleInitMenuPopup(const CMainWindow& program, HMENU menu, HWND hwnd)
{
    const CScale& scale = program.scale;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (program.draft)
        EnableMenuItem(menu, ID_SETTINGS, MF_BYCOMMAND | MF_GRAYED);
    // A handle is added only at an end, where it has room, and deleting leaves at least two.
    const int index = scale.menuIndex;
    const int count = scale.count;
    if (!scale.CanAddHandle(hwnd))
        EnableMenuItem(menu, ID_ADD_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (index < 0 || index >= count || count <= 2)
        EnableMenuItem(menu, ID_DELETE_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (!scale.CanInsertAtMenu(hwnd))
        EnableMenuItem(menu, ID_INSERT_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (count != 2) {
        EnableMenuItem(menu, ID_HORIZONTAL, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, ID_VERTICAL, MF_BYCOMMAND | MF_GRAYED);
    }
    const UINT locked = scale.lock == 1 ? ID_HORIZONTAL : scale.lock == 2 ? ID_VERTICAL : 0;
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
