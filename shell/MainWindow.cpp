// The main window: class, creation, message and command tables, menu rules, settings, About box.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>

#include "geometry/ArcLength.h"
#include "resources/Language.h"
#include "resources/resource.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"

namespace {

// Room for the title and for the window class's name.
constexpr int kNameLength = 100;

// The pointer now, in screen coordinates; messages' own coordinates are never used.
POINT CursorOnScreen()
{
    POINT point;
    GetCursorPos(&point);
    return point;
}

HINSTANCE WindowModule(HWND hwnd)
{
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
}

// The scale comes without the keyboard, which stays with the ruler that has it.
void ShowScale(CMainWindow& program, HWND hwnd)
{
    program.ruler.showScale = true;
    if (IsWindowVisible(hwnd)) {
        ShowWindow(program.scaleWindow, SW_SHOWNA);
        InvalidateRect(program.scaleWindow, nullptr, FALSE);
    }
}

// The scale at the start comes after the curve ruler, which takes the keyboard: a window
// manager then gives the keyboard to the curve ruler and lets the scale keep out of it.
void ShowScaleAtStart(CMainWindow& program)
{
    if (program.scaleWindow == nullptr || !program.ruler.showScale)
        return;
    ShowWindow(program.scaleWindow, SW_SHOWNA);
    UpdateWindow(program.scaleWindow);
}

void HideScale(CMainWindow& program)
{
    program.ruler.showScale = false;
    ShowWindow(program.scaleWindow, SW_HIDE);
}

void RunAbout(CMainWindow& program, HWND hwnd)
{
    program.aboutOpen = true;
    UiDialogBox(WindowModule(hwnd), IDD_ABOUT, hwnd, AboutDlgProc, 0);
    program.aboutOpen = false;
}

// F1 at either ruler, or in one of the program's dialogs, which hand it on to the main window:
// the guide, else the About box. In an open menu F1 does nothing (Wine asks twice for one key
// there), and no About box goes over a modal window of the program.
void RunHelp(CMainWindow& program, HWND hwnd)
{
    if (MenuOpen() || OpenGuide(hwnd))
        return;
    if (!program.aboutOpen && IsWindowEnabled(hwnd))
        RunAbout(program, hwnd);
}

// A read-out that shows goes on showing, with the lengths of the handles as they are now.
void FollowReadout(const CMainWindow& program, CCurveRuler& ruler, HWND hwnd)
{
    if (ruler.readout.IsShown() && !ruler.fitTipShown && program.ReadoutAllowed(0))
        ruler.ShowReadout(hwnd, true);
}

void Refresh(CCurveRuler& ruler, HWND hwnd)
{
    ruler.UpdateSteps();
    ruler.Rebuild(hwnd);
    UpdateWindow(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// While a handle of the reference scale is dragged, its read-out shows the new calibration and
// what it makes of the curve ruler's length.
void ShowScaleDragReadout(CMainWindow& program)
{
    CScale& scale = program.scale;
    const HWND window = program.scaleWindow;
    if (!scale.dragging || scale.dragIndex < 0 || !IsWindow(window) || GetCapture() != window)
        return;
    wchar_t text[kReadoutTextLength];
    if (program.ruler.scaleFactor > 0.0) {
        wchar_t number[kReadoutNumberLength];
        wchar_t pixels[kReadoutNumberLength];
        wchar_t total[kReadoutNumberLength];
        scale.StandsFor(number, kReadoutNumberLength);
        FormatReadout(scale.length, pixels, kReadoutNumberLength, scale.decimal);
        FormatCalibrated(program.ruler.arc.Total(), program.ruler.calibration, true, total,
                         kReadoutNumberLength, program.ruler.decimal);
        FormatReadoutString(window, IDS_READOUT_SCALE_DRAG, text, kReadoutTextLength, number, pixels,
                            total);
    } else {
        scale.ReadoutText(window, text, kReadoutTextLength);
    }
    scale.ShowTip(window, text);
}

// A drag lays the ruler out, and a handle's drag shows the total; without a button the pointer
// asks for the hover read-out, and a read-out already shown follows it.
void OnMouseMove(CMainWindow& program, CCurveRuler& ruler, HWND hwnd, WPARAM buttons)
{
    if (buttons & MK_LBUTTON) {
        if (ruler.DragTo(CursorInClient(hwnd), hwnd, (buttons & MK_CONTROL) != 0) &&
            ruler.dragIndex >= 0) {
            ruler.ShowReadout(hwnd, false);
            MagnifyDrag(program, hwnd, ruler);
        }
        return;
    }
    CReadoutTip::ArmHover(hwnd);
    if (ruler.readout.IsShown() && !ruler.fitTipShown && program.ReadoutAllowed(buttons))
        ruler.ShowReadout(hwnd, true);
}

void OnLeftButtonDown(CMainWindow& program, CCurveRuler& ruler, HWND hwnd)
{
    // A drag, of a handle or of the whole ruler, is one step; a press ends a row of arrow keys.
    ruler.history.EndRow();
    ruler.BeginChange(hwnd);
    EndMagnifier(program);
    program.magnifierDismissed = false;
    ruler.BeginDrag(CursorInClient(hwnd), hwnd);
    if (ruler.dragIndex >= 0) {
        ruler.ShowReadout(hwnd, false);
        MagnifyDrag(program, hwnd, ruler);
    } else {
        ruler.readout.Hide();
    }
}

// How often, and how far apart, a curve ruler shown from hiding is looked at for the keyboard.
constexpr int kKeyboardChecks = 5;
constexpr UINT kKeyboardCheckPeriod = 150;

// Wine's display driver sends no WM_DISPLAYCHANGE when an output is switched off or on, so the
// monitors are also looked at every two seconds (timer IDT_DISPLAY_WATCH); on Windows the
// message comes first.
constexpr UINT kDisplayWatchPeriod = 2000;

bool SameDesktop(const Desktop& a, const Desktop& b)
{
    if (a.count != b.count)
        return false;
    for (int m = 0; m < a.count && m < kMaxMonitors; ++m)
        if (std::memcmp(&a.monitors[m], &b.monitors[m], sizeof a.monitors[m]) != 0)
            return false;
    return true;
}

// What a save that failed leaves to tell: a message box at an exit by the user, a line to the
// debugger where nobody may answer (the end of the Windows session, a window destroyed from
// elsewhere).
void TellSaveFailure(HWND hwnd, const wchar_t* path, const SaveResult& result, bool interactive)
{
    if (result)
        return;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    const std::wstring text = SaveFailureText(instance, path, result);
    if (!interactive) {
        OutputDebugStringW((text + L"\n").c_str());
        return;
    }
    wchar_t title[100] = L"";
    LoadUiString(instance, IDS_TITLE, title, static_cast<int>(std::size(title)));
    MessageBoxW(hwnd, text.c_str(), title, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

// The running total takes the measured length, or is emptied, as one step to undo; the read-out
// then shows it.
void ChangeTotal(CMainWindow& program, HWND hwnd, bool add)
{
    CCurveRuler& ruler = program.ruler;
    if (add ? !ruler.CanAddToTotal() : ruler.route.pieces <= 0)
        return;
    ruler.Step(hwnd, [&ruler, add] {
        if (add)
            ruler.AddToTotal();
        else
            ruler.ClearTotal();
    });
    if (!ruler.fitTipShown && program.ReadoutAllowed(0))
        ruler.ShowReadout(hwnd, true);
}

// The main window's commands; false for a number it does not act on.
bool RunCommand(CMainWindow& program, HWND hwnd, WORD id)
{
    CCurveRuler& ruler = program.ruler;
    switch (id) {
    case ID_ABOUT:
        RunAbout(program, hwnd);
        return true;
    case ID_EXIT:
        program.Exit(hwnd);
        return true;
    case ID_SETTINGS:
        program.RunSettingsDialog(hwnd);
        return true;
    case ID_ADD_HANDLE:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.AddHandle(hwnd); });
        return true;
    case ID_INSERT_HANDLE:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.InsertHandle(hwnd); });
        return true;
    case ID_DELETE_HANDLE:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.DeleteHandle(hwnd); });
        return true;
    case ID_FLIP:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.Flip(hwnd); });
        return true;
    case ID_REVERSE_MARKS:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.ReverseMarks(hwnd); });
        return true;
    case ID_FIT_LINE: {
        const HWND own[2] = {hwnd, program.scaleWindow};
        ruler.FitToScreen(hwnd, own, 2, false);
        return true;
    }
    case ID_UNDO:
        if (ruler.Undo(hwnd))
            FollowReadout(program, ruler, hwnd);
        return true;
    case ID_REDO:
        if (ruler.Redo(hwnd))
            FollowReadout(program, ruler, hwnd);
        return true;
    case ID_HIDE:
        program.HideAll(hwnd);
        return true;
    case ID_SHOW:
        program.ShowAll(hwnd);
        return true;
    case ID_HIDE_SCALE:
        HideScale(program);
        return true;
    case ID_SHOW_SCALE:
        ShowScale(program, hwnd);
        return true;
    case ID_REFRESH:
        // The scale changed, and with it the curve ruler's lengths.
        Refresh(ruler, hwnd);
        FollowReadout(program, ruler, hwnd);
        ShowScaleDragReadout(program);
        return true;
    case ID_COPY:
        ruler.CopyLength(hwnd);
        return true;
    case ID_COPY_WITH_UNIT:
        ruler.CopyLength(hwnd, true);
        return true;
    case ID_ADD_TO_TOTAL:
        ChangeTotal(program, hwnd, true);
        return true;
    case ID_CLEAR_TOTAL:
        ChangeTotal(program, hwnd, false);
        return true;
    default:
        return false;  // ID_HORIZONTAL and ID_VERTICAL belong to the scale window
    }
}

// Arrow keys nudge (10 pixels with Shift), Insert and Delete insert and delete at the pointer (or
// beside and at the selected handle), Tab selects a handle, F6 and Ctrl+Tab go to the reference
// scale, Esc ends the program; false for any other key.
bool RunKey(CMainWindow& program, HWND hwnd, WPARAM key)
{
    CCurveRuler& ruler = program.ruler;
    const int step = GetKeyState(VK_SHIFT) < 0 ? kBigStep : 1;
    ruler.steppedIndex = -1;
    switch (key) {
    case VK_ESCAPE:
        // During a drag Esc first takes the magnifier away.
        if (!DismissMagnifier(program, ruler))
            program.Exit(hwnd);
        return true;
    case VK_TAB:
        if (GetKeyState(VK_CONTROL) < 0) {
            GiveKeyboardTo(program.scaleWindow);
            return true;
        }
        ruler.SelectNext(hwnd, GetKeyState(VK_SHIFT) >= 0);
        break;
    case VK_F6:
        GiveKeyboardTo(program.scaleWindow);
        return true;
    case VK_LEFT:
        ruler.NudgeStep(hwnd, -step, 0);
        MagnifyStep(program, hwnd, ruler);
        break;
    case VK_UP:
        ruler.NudgeStep(hwnd, 0, -step);
        MagnifyStep(program, hwnd, ruler);
        break;
    case VK_RIGHT:
        ruler.NudgeStep(hwnd, step, 0);
        MagnifyStep(program, hwnd, ruler);
        break;
    case VK_DOWN:
        ruler.NudgeStep(hwnd, 0, step);
        MagnifyStep(program, hwnd, ruler);
        break;
    case VK_INSERT:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.InsertAtPointer(hwnd); });
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        ChangeTotal(program, hwnd, true);
        return true;
    case VK_DELETE:
        ruler.Step(hwnd, [&ruler, hwnd] { ruler.DeleteAtPointer(hwnd); });
        break;
    default:
        return false;
    }
    // A key that acted on the selected handle shows the read-out beside it: the length to it
    // and the total.
    if (ruler.KeysOnSelection(hwnd) && !ruler.fitTipShown && program.ReadoutAllowed(0))
        ruler.ShowReadout(hwnd, true);
    return true;
}

void PaintWindow(CCurveRuler& ruler, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    ruler.Paint(dc);
    EndPaint(hwnd, &ps);
}

}  // namespace

CMainWindow::CMainWindow()
    : ruler(scale), taskbarCreated(RegisterWindowMessageW(L"TaskbarCreated"))
{
}

CMainWindow* CMainWindow::Of(HWND hwnd)
{
    return reinterpret_cast<CMainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool CMainWindow::ReadoutAllowed(WPARAM buttons) const
{
    return !aboutOpen && draft == nullptr && !MenuOpen() &&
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
    wchar_t className[kNameLength];
    LoadUiString(hInstance, IDS_WINDOW_CLASS, className, static_cast<int>(std::size(className)));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = 0;  // no double-click messages
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_ORVANE));
    // LoadIconW picks the large icon's image for the system's size but would stretch the small
    // icon's to that size too.
    wc.hIconSm = static_cast<HICON>(LoadImageW(hInstance, MAKEINTRESOURCEW(IDI_ORVANE_SMALL),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

bool CreateMainWindow(HINSTANCE hInstance, int nCmdShow, CMainWindow* program)
{
    wchar_t title[kNameLength];
    wchar_t className[kNameLength];
    LoadUiString(hInstance, IDS_TITLE, title, static_cast<int>(std::size(title)));
    LoadUiString(hInstance, IDS_WINDOW_CLASS, className, static_cast<int>(std::size(className)));
    // The creation handler gives the window its real place, size and shape.
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, className, title, WS_POPUP, CW_USEDEFAULT, 0,
                                CW_USEDEFAULT, 0, nullptr, nullptr, hInstance, program);
    if (hwnd == nullptr)
        return false;
    const StartShow start = StartShowFor(nCmdShow);
    if (start.hidden) {
        ShowScaleAtStart(*program);
        PostMessageW(hwnd, WM_COMMAND, ID_HIDE, 0);
        return true;
    }
    ShowWindow(hwnd, start.command);
    UpdateWindow(hwnd);
    ShowScaleAtStart(*program);
    return true;
}

void CMainWindow::OnCreate(HWND hwnd)
{
    saved = false;
    exiting = false;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    wchar_t path[kIniPathLength];
    GetIniPath(path);
    LoadSettings(hwnd, path);
    ReadNumberFormat();
    tray.AddIcon(hwnd);
    scaleWindow = CreateUiDialog(WindowModule(hwnd), IDD_SCALE, hwnd, ScaleDlgProc,
                                 reinterpret_cast<LPARAM>(this));
    // Shown after the curve ruler (ShowScaleAtStart).
    if (scaleWindow != nullptr)
        ShowWindow(scaleWindow, SW_HIDE);
    // Needs the unit read above and the length the scale window's layout measured.
    ruler.UpdateSteps();
    ruler.Initialize(hwnd);
}

SaveResult CMainWindow::SaveNow(HWND hwnd)
{
    if (IsWindow(scaleWindow))
        scale.Normalize(scaleWindow);
    ruler.Normalize(hwnd);
    wchar_t path[kIniPathLength];
    GetIniPath(path);
    // Reads the topmost flag from the window, so it runs while the window still exists.
    const SaveResult result = SaveSettings(hwnd, path);
    saveFailed = !result;
    return result;
}

void CMainWindow::Exit(HWND hwnd)
{
    // A second exit while the first one's message box is up would save and ask again.
    if (exiting)
        return;
    exiting = true;
    // The save comes first: hiding and destroying windows and removing the icon can each wait
    // (two seconds apiece under Wine without a window manager), and a kill or a log-off in
    // that time would lose the run's changes.
    const SaveResult result = SaveNow(hwnd);
    saved = true;
    if (!result) {
        wchar_t path[kIniPathLength];
        GetIniPath(path);
        TellSaveFailure(hwnd, path, result, true);
    }
    DestroyWindow(hwnd);
}

void CMainWindow::OnDestroy(HWND hwnd)
{
    // A destruction that did not come through Exit saves here, before the teardown.
    if (!saved) {
        const SaveResult result = SaveNow(hwnd);
        wchar_t path[kIniPathLength];
        GetIniPath(path);
        TellSaveFailure(hwnd, path, result, false);
    }
    // The scale window normalises the scale while it is destroyed.
    if (IsWindow(scaleWindow))
        DestroyWindow(scaleWindow);
    scaleWindow = nullptr;
    tray.DeleteIcon(hwnd);
}

void CMainWindow::ReadNumberFormat()
{
    ReadUserDecimal(ruler.decimal);
    std::wcscpy(scale.decimal, ruler.decimal);
}

void GiveKeyboardTo(HWND window)
{
    if (!IsWindow(window) || !IsWindowVisible(window) || !IsWindowEnabled(window))
        return;
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
}

bool IsKeyboardMenu(LPARAM lParam)
{
    return GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1;
}

bool IsSpaceKeyMenu(WPARAM wParam, LPARAM lParam)
{
    return (wParam & 0xFFF0) == SC_KEYMENU && lParam == L' ';
}

void CMainWindow::OnInitMenuPopup(HMENU hmenu, HWND hwnd)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (draft != nullptr)
        EnableMenuItem(hmenu, ID_SETTINGS, MF_BYCOMMAND | MF_GRAYED);
    // A handle is added only at an end, where it has room; deleting needs a handle and leaves
    // at least two.
    const int index = ruler.menuIndex;
    const int count = ruler.count;
    if (!ruler.CanAddHandle(hwnd))
        EnableMenuItem(hmenu, ID_ADD_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    if (index < 0 || index >= count || count <= 2)
        EnableMenuItem(hmenu, ID_DELETE_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    // A handle goes in where the band was clicked, off every handle, while there is room.
    if (!ruler.CanInsertAtMenu(hwnd))
        EnableMenuItem(hmenu, ID_INSERT_HANDLE, MF_BYCOMMAND | MF_GRAYED);
    // Of show and hide only the one that changes the current state is offered.
    if (IsWindowVisible(hwnd)) {
        RemoveMenu(hmenu, ID_SHOW, MF_BYCOMMAND);
    } else {
        EnableMenuItem(hmenu, ID_FLIP, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(hmenu, ID_FIT_LINE, MF_BYCOMMAND | MF_GRAYED);
        RemoveMenu(hmenu, ID_HIDE, MF_BYCOMMAND);
    }
    if (aboutOpen)
        EnableMenuItem(hmenu, ID_ABOUT, MF_BYCOMMAND | MF_GRAYED);
    if (!ruler.CanAddToTotal())
        EnableMenuItem(hmenu, ID_ADD_TO_TOTAL, MF_BYCOMMAND | MF_GRAYED);
    if (ruler.route.pieces <= 0)
        EnableMenuItem(hmenu, ID_CLEAR_TOTAL, MF_BYCOMMAND | MF_GRAYED);
}

void CMainWindow::WatchDisplays(HWND hwnd)
{
    knownDesktop = MonitorDesktop(false);
    SetTimer(hwnd, IDT_DISPLAY_WATCH, kDisplayWatchPeriod, nullptr);
}

// The look every two seconds acts only when the monitors or their work areas differ from
// those the rulers were last placed on (whatever the topmost setting, which changes the
// placement area but moves nothing), and not during a drag, whose end places its handle.
void CMainWindow::CheckDisplays(HWND hwnd)
{
    if (ruler.dragging || scale.dragging || SameDesktop(MonitorDesktop(false), knownDesktop))
        return;
    PlaceRulersAgain(hwnd);
}

void CMainWindow::PlaceRulersAgain(HWND hwnd)
{
    knownDesktop = MonitorDesktop(false);
    if (IsWindow(scaleWindow))
        scale.PlaceAgain(scaleWindow);
    ruler.PlaceAgain(hwnd);
    Refresh(ruler, hwnd);
}

// The curve ruler shown without activation and then given the keyboard, and only then the scale,
// so that a window manager's offer of the keyboard to the scale finds it with the curve ruler.
// Let go first, so that taking it is a change of the focus: under Wine only such a change moves
// the X keyboard focus, which a hidden ruler lost.
void CMainWindow::ShowAll(HWND hwnd)
{
    ShowWindow(hwnd, SW_SHOWNA);
    InvalidateRect(hwnd, nullptr, FALSE);
    SetFocus(nullptr);
    GiveKeyboardTo(hwnd);
    if (ruler.showScale) {
        ShowWindow(scaleWindow, SW_SHOWNA);
        InvalidateRect(scaleWindow, nullptr, FALSE);
    }
    tray.ModifyIcon(hwnd, 0);
    // Under Wine the keyboard can go elsewhere while the windows come back: for a moment after,
    // it is given again while the curve ruler does not have it.
    keyboardChecks = kKeyboardChecks;
    SetTimer(hwnd, IDT_KEYBOARD_BACK, kKeyboardCheckPeriod, nullptr);
}

void CMainWindow::CheckKeyboard(HWND hwnd)
{
    if (--keyboardChecks <= 0)
        KillTimer(hwnd, IDT_KEYBOARD_BACK);
    // None of the program's windows is active, or a window manager gave the keyboard to the
    // scale: it went elsewhere as they came back.
    const HWND active = GetActiveWindow();
    if (!IsWindowVisible(hwnd) || (active != nullptr && active != scaleWindow))
        return;
    SetFocus(nullptr);
    GiveKeyboardTo(hwnd);
}

void CMainWindow::HideAll(HWND hwnd)
{
    ShowWindow(scaleWindow, SW_HIDE);
    ShowWindow(hwnd, SW_HIDE);
    tray.ModifyIcon(hwnd, 1);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The program object comes with the creation and stays in the window's user data; the
    // few messages before it go to the default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    CMainWindow* program = CMainWindow::Of(hwnd);
    if (program == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return program->HandleMessage(hwnd, message, wParam, lParam);
}

LRESULT CMainWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shell's taskbar was re-created: the icon must be added again, as it was.
    if (taskbarCreated != 0 && message == taskbarCreated)
        tray.ReAddIcon(hwnd);

    switch (message) {
    case WM_CREATE:
        OnCreate(hwnd);
        WatchDisplays(hwnd);
        return 0;
    case WM_CLOSE:
        Exit(hwnd);
        return 0;
    case WM_DESTROY:
        OnDestroy(hwnd);
        ruler.readout.Destroy();
        EndMagnifier(*this);
        magnifier.Destroy();
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Logging off or shutting down does not destroy the main window: the settings are
        // written here, and nobody may be there to answer a message box.
        if (wParam) {
            wchar_t path[kIniPathLength];
            GetIniPath(path);
            TellSaveFailure(hwnd, path, SaveNow(hwnd), false);
        }
        return 0;
    case WM_PAINT:
        PaintWindow(ruler, hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the layout image covers the whole window
    case WM_SETCURSOR:
        if (!aboutOpen && draft == nullptr && ruler.UpdateCursor(CursorInClient(hwnd)))
            return 0;
        break;
    case WM_KEYDOWN:
        if (RunKey(*this, hwnd, wParam))
            return 0;
        break;
    case WM_CONTEXTMENU:
        // Shift+F10 or the Menu key; a right click has opened its menu at the press already.
        if (IsKeyboardMenu(lParam)) {
            ruler.readout.Hide();
            ruler.ShowKeyboardMenu(hwnd);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Alt+Space; Alt alone, Alt with a letter and Alt+F4 go on to the default handling.
        if (IsSpaceKeyMenu(wParam, lParam)) {
            ruler.readout.Hide();
            ruler.ShowKeyboardMenu(hwnd);
            return 0;
        }
        break;
    case WM_HELP:
        RunHelp(*this, hwnd);
        return TRUE;
    case WM_KILLFOCUS:
        // The mark shows the keyboard's handle only while the ruler has the keyboard.
        if (exiting)
            ruler.selected = -1;
        else
            ruler.Select(hwnd, -1);
        break;
    case WM_COMMAND:
        if (RunCommand(*this, hwnd, LOWORD(wParam)))
            return 0;
        break;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), hwnd);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(*this, ruler, hwnd, wParam);
        return 0;
    case WM_MOUSEHOVER:
        if (ReadoutAllowed(wParam) && !ruler.fitTipShown)
            ruler.ShowReadout(hwnd, true);
        return 0;
    case WM_MOUSELEAVE:
        // With a handle selected the read-out goes back beside it rather than away.
        if (ruler.dragging)
            return 0;
        if (ruler.readout.IsShown() && !ruler.fitTipShown && ruler.KeysOnSelection(hwnd) &&
            ReadoutAllowed(0))
            ruler.ShowReadout(hwnd, true);
        else
            ruler.readout.Hide();
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(*this, ruler, hwnd);
        return 0;
    case WM_MOUSEWHEEL:
        if (ZoomMagnifier(*this, hwnd, ruler, wParam))
            return 0;
        break;
    case WM_LBUTTONUP:
        EndMagnifier(*this);
        ReleaseCapture();
        ruler.EndDrag(hwnd);
        ruler.EndChange(hwnd);
        ruler.readout.Hide();
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            if (ruler.dragging)
                EndMagnifier(*this);
            ruler.EndDrag(hwnd);
            ruler.EndChange(hwnd);
            ruler.readout.Hide();
        }
        return 0;
    case WM_TIMER:
        if (wParam == IDT_FIT_TIP) {
            ruler.EndFitTip(hwnd);
            return 0;
        }
        if (wParam == IDT_DISPLAY_WATCH) {
            CheckDisplays(hwnd);
            return 0;
        }
        if (wParam == IDT_KEYBOARD_BACK) {
            CheckKeyboard(hwnd);
            return 0;
        }
        if (wParam == IDT_MAGNIFIER) {
            OnMagnifierTimer(*this, hwnd, ruler);
            return 0;
        }
        break;
    case WM_RBUTTONDOWN:
        ruler.readout.Hide();
        ruler.ShowContextMenu(CursorOnScreen(), hwnd);
        return 0;
    case WM_TRAYNOTIFY:
        return OnTrayNotify(*this, hwnd, wParam, lParam);
    case WM_DISPLAYCHANGE:
        PlaceRulersAgain(hwnd);
        tray.FollowDpi(hwnd, TrayDpi());
        break;
    case WM_DPICHANGED:
        // The band's window follows its handles: the rectangle the system suggests is not used.
        ruler.FollowHomeDpi(hwnd);
        tray.FollowDpi(hwnd, TrayDpi());
        return 0;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA)
            PlaceRulersAgain(hwnd);
        if (lParam && std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0)
            ReadNumberFormat();
        break;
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
