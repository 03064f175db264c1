// The program: one main window that owns both rulers, the notification icon and the
// reference-scale window, and runs the start, the end, the menus and the settings work.
#pragma once
#include <windows.h>

#include "resources/Language.h"
#include "resources/resource.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"
#include "settings/Settings.h"
#include "view/Magnifier.h"
#include "view/TrayNotify.h"

class CSettingsDraft;

// The state of the running program, reached from the main window through its user data
// (GWLP_USERDATA), and from the scale window through its dialog data (DWLP_USER). It must
// outlive both windows. Nothing else of the program is kept in globals.
class CMainWindow {
public:
    CMainWindow();
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    // The object of a main window; null before its WM_NCCREATE stored it.
    static CMainWindow* Of(HWND hwnd);

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Start: reads the settings, adds the icon, makes the scale window, lays the ruler out.
    void OnCreate(HWND hwnd);
    // The user's exit (Esc, the exit command, a close request): the settings saved first, a
    // failed save told in a message box, then the window destroyed. Once only.
    void Exit(HWND hwnd);
    // Both rulers normalised and the settings written to the file beside the program.
    SaveResult SaveNow(HWND hwnd);
    // End: writes the settings unless the exit did (a failure then goes to the debugger),
    // destroys the scale window and removes the icon.
    void OnDestroy(HWND hwnd);
    void OnInitMenuPopup(HMENU hmenu, HWND hwnd);
    // The user's decimal separator into both rulers: at the start and when the user's locale
    // settings change.
    void ReadNumberFormat();
    void ShowAll(HWND hwnd);
    void HideAll(HWND hwnd);
    // After ShowAll: the keyboard to the curve ruler again while nobody has it.
    void CheckKeyboard(HWND hwnd);
    // A monitor came or went, or a work area changed: both rulers are placed again as at the
    // start, so that neither is left where no monitor shows it, and the curve ruler follows
    // the scale's calibration.
    void PlaceRulersAgain(HWND hwnd);
    // From the start on, the monitors are looked at now and then, for platforms that do not
    // say when they change; CheckDisplays places the rulers again when they did.
    void WatchDisplays(HWND hwnd);
    void CheckDisplays(HWND hwnd);
    // The notification-area menu at a point on the screen.
    void ShowTrayMenu(HWND hwnd, POINT point);
    void RunSettingsDialog(HWND hwnd);
    // After a new calibration: the running total converted into its unit, or cleared if the
    // user so chooses where it cannot be.
    void KeepTotalThrough(HWND hwnd);

    // The file at path into both rulers, the custom colours, hwnd's topmost style and the
    // interface language of the process (SetUiLanguage); an empty path gives every default.
    void LoadSettings(HWND hwnd, const wchar_t* path);
    // Both rulers, the custom colours and hwnd's topmost style into the file at path; what
    // kept them from it, if anything (an empty path among them).
    SaveResult SaveSettings(HWND hwnd, const wchar_t* path) const;
    // What would be written now.
    SettingsRecord CurrentSettings(HWND hwnd) const;

    // Whether a ruler window may show its hover read-out: the pointer rests with no button
    // down (buttons as a mouse message carries them), and no menu, About box or settings
    // dialog is open.
    bool ReadoutAllowed(WPARAM buttons) const;

    CScale scale;
    CCurveRuler ruler;  // reads scale's calibration, so it is made after it
    CTrayNotify tray;
    CMagnifier magnifier;
    bool showMagnifier = true;        // the setting: the magnifier shows during drags
    bool magnifierDismissed = false;  // Esc took it away for the rest of this drag
    HWND magnifierTimer = nullptr;    // the window whose timer takes it away after a step
    int wheelRest = 0;                // the wheel's turn towards the next zoom step
    HWND scaleWindow = nullptr;
    bool aboutOpen = false;
    CSettingsDraft* draft = nullptr;  // while the settings dialog runs
    COLORREF customColors[kCustomColorCount] = {};
    bool saveFailed = false;  // the last save of the settings did not reach the file
    bool saved = false;       // the settings were written since the exit began
    bool exiting = false;     // Exit has begun
    int keyboardChecks = 0;   // looks left at whether the keyboard came to the shown curve ruler
    Desktop knownDesktop;     // the monitors the rulers were last placed on
    // The language the settings file asks for, kept for the save: only the file sets it.
    LanguageSetting language = LanguageSetting::system;
    // The shell's message that its taskbar was re-created, which asks for the icon again.
    const UINT taskbarCreated;
};

// How the main window first appears for the start's show command: a minimised start stays
// hidden with only its icon; otherwise ShowWindow gets command (maximised becomes normal).
struct StartShow {
    bool hidden;
    int command;
};
StartShow StartShowFor(int nCmdShow);

// Shift with an arrow key steps this many pixels.
constexpr int kBigStep = 10;

// F6 and Ctrl+Tab: the keyboard goes to the other ruler's window, when that one is shown.
void GiveKeyboardTo(HWND window);
// The magnifier (shell/Magnify.cpp), while the setting shows it. At the handle that a drag of
// the ruler in `window` moves, after its layout; at the handle that an arrow-key step moved
// (the ruler's steppedIndex), for a moment.
void MagnifyDrag(CMainWindow& program, HWND window, const CRuler& ruler);
void MagnifyStep(CMainWindow& program, HWND window, const CRuler& ruler);
// The magnifier's timer: during a drag a new look at the screen while the pointer rests;
// after an arrow-key step the end of its moment.
void OnMagnifierTimer(CMainWindow& program, HWND window, const CRuler& ruler);
// The wheel during a handle's drag: the next zoom up or down, shown at once; false when no
// magnifier is shown for a drag.
bool ZoomMagnifier(CMainWindow& program, HWND window, const CRuler& ruler, WPARAM wParam);
// Esc during a drag: the magnifier goes for the rest of the drag; false when none was shown.
bool DismissMagnifier(CMainWindow& program, const CRuler& ruler);
// The drag ended, its button was released, the capture was lost, or a step's moment is over.
void EndMagnifier(CMainWindow& program);

// Whether a WM_CONTEXTMENU came from the keyboard (Shift+F10, the Menu key), which gives no
// point.
bool IsKeyboardMenu(LPARAM lParam);
// Whether a WM_SYSCOMMAND is Alt+Space's request for the window menu, which the rulers, having
// none, answer with their context menu.
bool IsSpaceKeyMenu(WPARAM wParam, LPARAM lParam);

// F1: opens GUIDE.txt beside the program with the shell; false when there is none or the shell
// could not open it.
bool OpenGuide(HWND owner);
// The guide's path beside the module at modulePath into path (size characters); false, and an
// empty path, when modulePath names no folder or the result would not fit.
bool ComposeGuidePath(const wchar_t* modulePath, wchar_t* path, int size);

// The interface language for the settings file's choice: the one it names, else the system's.
UiLanguage LanguageFor(LanguageSetting setting);

// The main window's class, named by the string IDS_WINDOW_CLASS of hInstance.
void RegisterMainClass(HINSTANCE hInstance);
// Makes the main window for program, which must outlive it, and shows it as nCmdShow asks.
bool CreateMainWindow(HINSTANCE hInstance, int nCmdShow, CMainWindow* program);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The icon's callback (WM_TRAYNOTIFY) at the main window, dispatched on the mouse message in
// lParam: press brings the program forward, double click toggles shown and hidden, right
// button up opens the menu; anything else goes to DefWindowProcW.
LRESULT OnTrayNotify(CMainWindow& program, HWND hwnd, WPARAM wParam, LPARAM lParam);

// Dialog procedure of the reference-scale window, made with the CMainWindow as its
// parameter, and its menu preparation.
INT_PTR CALLBACK ScaleDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ScaleInitMenuPopup(const CMainWindow& program, HMENU menu, HWND hwnd);
