// The main window: class, creation, message and command tables, menu rules, About box.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>

#include "geometry/ArcLength.h"
#include "resources/resource.h"
#include "settings/Settings.h"
#include "shell/App.h"

namespace {

// The pointer now, in screen coordinates; messages' own coordinates are never used.
POINT CursorOnScreen()
{
    POINT point;
    GetCursorPos(&point);
    return point;
}

POINT CursorInClient(HWND hwnd)
{
    POINT point = CursorOnScreen();
    ScreenToClient(hwnd, &point);
    return point;
}

void HideAll(HWND hwnd)
{
    ShowWindow(g_hScaleWnd, SW_HIDE);
    ShowWindow(hwnd, SW_HIDE);
    g_ruler.ModifyIcon(hwnd, 1);
}

void ShowScale(HWND hwnd)
{
    g_ruler.showScale = true;
    if (IsWindowVisible(hwnd)) {
        ShowWindow(g_hScaleWnd, SW_SHOWNORMAL);
        InvalidateRect(g_hScaleWnd, nullptr, FALSE);
    }
}

void HideScale()
{
    g_ruler.showScale = false;
    ShowWindow(g_hScaleWnd, SW_HIDE);
}

void RunAbout(HWND hwnd)
{
    g_aboutOpen = true;
    DialogBoxParamW(g_hInst, MAKEINTRESOURCEW(IDD_ABOUT), hwnd, AboutDlgProc, 0);
    g_aboutOpen = false;
}

void Refresh(HWND hwnd)
{
    g_ruler.UpdateSteps();
    g_ruler.Rebuild(hwnd);
    UpdateWindow(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// While a handle of the reference scale is dragged, its read-out shows the new calibration and
// what it makes of the curve ruler's length.
void ShowScaleDragReadout()
{
    if (!g_scale.dragging || g_scale.dragIndex < 0 || !IsWindow(g_hScaleWnd) ||
        GetCapture() != g_hScaleWnd)
        return;
    wchar_t text[128];
    if (g_ruler.scaleFactor > 0.0) {
        wchar_t number[16];
        wchar_t pixels[64];
        wchar_t total[64];
        std::swprintf(number, 16, L"%d", g_scale.unit);
        FormatReadout(g_scale.length, pixels, 64);
        FormatReadout(ToUnits(g_ruler.arc.Total(), g_ruler.scaleFactor), total, 64);
        FormatReadoutString(g_hScaleWnd, IDS_READOUT_SCALE_DRAG, text, 128, number, pixels, total);
    } else {
        g_scale.ReadoutText(g_hScaleWnd, text, 128);
    }
    g_scale.readout.Show(g_hScaleWnd, text);
}

// A drag lays the ruler out, and a handle's drag shows the total; without a button the pointer
// asks for the hover read-out, and a read-out already shown follows it.
void OnMouseMove(HWND hwnd, WPARAM buttons)
{
    if (buttons & MK_LBUTTON) {
        if (g_ruler.DragTo(CursorInClient(hwnd), hwnd) && g_ruler.dragIndex >= 0)
            g_ruler.ShowReadout(hwnd, false);
        return;
    }
    CReadoutTip::ArmHover(hwnd);
    if (g_ruler.readout.IsShown() && ReadoutAllowed(buttons))
        g_ruler.ShowReadout(hwnd, true);
}

void OnLeftButtonDown(HWND hwnd)
{
    // A drag, of a handle or of the whole ruler, is one step; a press ends a row of arrow keys.
    g_ruler.history.EndRow();
    g_ruler.BeginChange(hwnd);
    g_ruler.BeginDrag(CursorInClient(hwnd), hwnd);
    if (g_ruler.dragIndex >= 0)
        g_ruler.ShowReadout(hwnd, false);
    else
        g_ruler.readout.Hide();
}

// Logging off or shutting down does not destroy the main window, so the settings that are
// otherwise written on destruction are written here. Writing them again on a later
// destruction stores the same values.
void SaveAtSessionEnd(HWND hwnd)
{
    if (IsWindow(g_hScaleWnd))
        g_scale.Normalize(g_hScaleWnd);
    g_ruler.Normalize(hwnd);
    g_ruler.ReadWriteSettings(hwnd, false);
}

// The main window's commands; false for a number it does not act on.
bool RunCommand(HWND hwnd, WORD id)
{
    switch (id) {
    case ID_ABOUT:
        RunAbout(hwnd);
        return true;
    case ID_EXIT:
        DestroyWindow(hwnd);
        return true;
    case ID_SETTINGS:
        g_ruler.RunSettingsDialog(hwnd);
        return true;
    case ID_ADD_HANDLE:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.AddHandle(hwnd); });
        return true;
    case ID_INSERT_HANDLE:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.InsertHandle(hwnd); });
        return true;
    case ID_DELETE_HANDLE:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.DeleteHandle(hwnd); });
        return true;
    case ID_FLIP:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.Flip(hwnd); });
        return true;
    case ID_REVERSE_MARKS:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.ReverseMarks(hwnd); });
        return true;
    case ID_UNDO:
        g_ruler.Undo(hwnd);
        return true;
    case ID_REDO:
        g_ruler.Redo(hwnd);
        return true;
    case ID_HIDE:
        HideAll(hwnd);
        return true;
    case ID_SHOW:
        g_ruler.ShowAll(hwnd);
        return true;
    case ID_HIDE_SCALE:
        HideScale();
        return true;
    case ID_SHOW_SCALE:
        ShowScale(hwnd);
        return true;
    case ID_REFRESH:
        Refresh(hwnd);
        ShowScaleDragReadout();
        return true;
    case ID_COPY:
        g_ruler.CopyLength(hwnd);
        return true;
    default:
        return false;  // ID_HORIZONTAL and ID_VERTICAL belong to the scale window
    }
}

// Arrow keys nudge, Insert and Delete insert and delete at the pointer, Esc ends the program;
// false for any other key.
bool RunKey(HWND hwnd, WPARAM key)
{
    switch (key) {
    case VK_ESCAPE:
        DestroyWindow(hwnd);
        return true;
    case VK_LEFT:
        g_ruler.NudgeStep(hwnd, -1, 0);
        return true;
    case VK_UP:
        g_ruler.NudgeStep(hwnd, 0, -1);
        return true;
    case VK_RIGHT:
        g_ruler.NudgeStep(hwnd, 1, 0);
        return true;
    case VK_DOWN:
        g_ruler.NudgeStep(hwnd, 0, 1);
        return true;
    case VK_INSERT:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.InsertAtPointer(hwnd); });
        return true;
    case VK_DELETE:
        g_ruler.Step(hwnd, [hwnd] { g_ruler.DeleteAtPointer(hwnd); });
        return true;
    default:
        return false;
    }
}

void PaintWindow(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    g_ruler.Paint(dc);
    EndPaint(hwnd, &ps);
}

}  // namespace

bool ReadoutAllowed(WPARAM buttons)
{
    return !g_aboutOpen && g_option == nullptr && !MenuOpen() &&
        (buttons & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0;
}

StartShow StartShowFor(int nCmdShow)
{
    switch (nCmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return {true, SW_HIDE};
    case SW_SHOWMAXIMIZED:
        // The window's size always comes from the ruler's layout.
        return {false, SW_SHOWNORMAL};
    default:
        return {false, nCmdShow};
    }
}

void RegisterMainClass(HINSTANCE hInstance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = 0;  // no double-click messages
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_ORVANE));
    wc.hIconSm = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_ORVANE_SMALL));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = g_windowClass;
    RegisterClassExW(&wc);
}

bool CreateMainWindow(HINSTANCE hInstance, int nCmdShow)
{
    g_hInst = hInstance;
    // The creation handler gives the window its real place, size and shape.
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, g_windowClass, g_title, WS_POPUP, CW_USEDEFAULT,
                                0, CW_USEDEFAULT, 0, nullptr, nullptr, hInstance, nullptr);
    if (hwnd == nullptr)
        return false;
    const StartShow start = StartShowFor(nCmdShow);
    if (start.hidden) {
        PostMessageW(hwnd, WM_COMMAND, ID_HIDE, 0);
        return true;
    }
    ShowWindow(hwnd, start.command);
    UpdateWindow(hwnd);
    return true;
}

void CCurveRuler::OnCreate(HWND hwnd)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    ReadWriteSettings(hwnd, true);
    AddIcon(hwnd);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    g_hScaleWnd = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_SCALE), hwnd, ScaleDlgProc, 0);
    if (g_hScaleWnd != nullptr) {
        if (showScale) {
            ShowWindow(g_hScaleWnd, SW_SHOW);
            UpdateWindow(g_hScaleWnd);
        } else {
            ShowWindow(g_hScaleWnd, SW_HIDE);
        }
    }
    // Needs the unit read above and the length the scale window's layout measured.
    UpdateSteps();
    Initialize(hwnd);
}

void CCurveRuler::OnDestroy(HWND hwnd)
{
    // The scale window normalises the scale while it is destroyed.
    if (IsWindow(g_hScaleWnd))
        DestroyWindow(g_hScaleWnd);
    g_hScaleWnd = nullptr;
    Normalize(hwnd);
    DeleteIcon(hwnd);
    // Reads the topmost flag from the window, so it runs while the window still exists.
    ReadWriteSettings(hwnd, false);
}

void CCurveRuler::OnInitMenuPopup(HMENU hmenu, HWND hwnd)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (g_option != nullptr)
        EnableMenuItem(hmenu, ID_SETTINGS, MF_BYCOMMAND | MF_GRAYED);
    // Handles are added only at an end; deleting needs a handle and leaves at least two.
    if (menuIndex != 0 && menuIndex != count - 1)
        EnableMenuItem(hmenu, ID_ADD_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (menuIndex < 0 || menuIndex >= count || count <= 2)
        EnableMenuItem(hmenu, ID_DELETE_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    // A handle goes in where the band was clicked, off every handle, while there is room.
    if (!CanInsertAtMenu(hwnd))
        EnableMenuItem(hmenu, ID_INSERT_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    // Of show and hide only the one that changes the current state is offered.
    if (IsWindowVisible(hwnd)) {
        RemoveMenu(hmenu, ID_SHOW, MF_BYCOMMAND);
    } else {
        EnableMenuItem(hmenu, ID_FLIP, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(hmenu, ID_FIT_LINE, MF_BYCOMMAND | MF_GRAYED);
        RemoveMenu(hmenu, ID_HIDE, MF_BYCOMMAND);
    }
    if (g_aboutOpen)
        EnableMenuItem(hmenu, ID_ABOUT, MF_BYCOMMAND | MF_GRAYED);
}

void CCurveRuler::ShowAll(HWND hwnd)
{
    if (showScale) {
        ShowWindow(g_hScaleWnd, SW_SHOWNORMAL);
        InvalidateRect(g_hScaleWnd, nullptr, FALSE);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    InvalidateRect(hwnd, nullptr, FALSE);
    ModifyIcon(hwnd, 0);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shell's taskbar was re-created: the icon must be added again, as it was.
    if (g_taskbarCreatedMsg != 0 && message == g_taskbarCreatedMsg)
        g_ruler.ReAddIcon(hwnd);

    switch (message) {
    case WM_CREATE:
        g_ruler.OnCreate(hwnd);
        return 0;
    case WM_DESTROY:
        g_ruler.readout.Destroy();
        g_ruler.OnDestroy(hwnd);
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            SaveAtSessionEnd(hwnd);
        return 0;
    case WM_PAINT:
        PaintWindow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the layout image covers the whole window
    case WM_SETCURSOR:
        if (!g_aboutOpen && g_option == nullptr && g_ruler.UpdateCursor(CursorInClient(hwnd)))
            return 0;
        break;
    case WM_KEYDOWN:
        if (RunKey(hwnd, wParam))
            return 0;
        break;
    case WM_COMMAND:
        if (RunCommand(hwnd, LOWORD(wParam)))
            return 0;
        break;
    case WM_INITMENUPOPUP:
        g_ruler.OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), hwnd);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(hwnd, wParam);
        return 0;
    case WM_MOUSEHOVER:
        if (ReadoutAllowed(wParam))
            g_ruler.ShowReadout(hwnd, true);
        return 0;
    case WM_MOUSELEAVE:
        if (!g_ruler.dragging)
            g_ruler.readout.Hide();
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(hwnd);
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        g_ruler.EndDrag();
        g_ruler.EndChange(hwnd);
        g_ruler.readout.Hide();
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            g_ruler.EndDrag();
            g_ruler.EndChange(hwnd);
            g_ruler.readout.Hide();
        }
        return 0;
    case WM_RBUTTONDOWN:
        g_ruler.readout.Hide();
        g_ruler.ShowContextMenu(CursorOnScreen(), hwnd);
        return 0;
    case WM_TRAYNOTIFY:
        return OnTrayNotify(hwnd, wParam, lParam);
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(hDlg, id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}
