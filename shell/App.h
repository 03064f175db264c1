// Program-wide objects and the main window's entry points; command numbers live in resource.h.
#pragma once
#include <windows.h>

#include "resources/resource.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"

class CSettingsDraft;
class CColorDialog;

extern HINSTANCE g_hInst;
extern wchar_t g_title[100];
extern wchar_t g_windowClass[100];
extern CScale g_scale;
extern CCurveRuler g_ruler;
extern HWND g_hScaleWnd;
extern bool g_aboutOpen;
extern CSettingsDraft* g_option;
extern CColorDialog* g_colorDialog;
extern COLORREF g_custColors[16];
extern UINT g_taskbarCreatedMsg;

// How the main window first appears for the start's show command: a minimised start stays
// hidden with only its icon; otherwise ShowWindow gets command (maximised becomes normal).
struct StartShow {
    bool hidden;
    int command;
};
StartShow StartShowFor(int nCmdShow);

void RegisterMainClass(HINSTANCE hInstance);
bool CreateMainWindow(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a ruler window may show its hover read-out: the pointer rests with no button down
// (buttons as a mouse message carries them), and no menu, About box or settings dialog is open.
bool ReadoutAllowed(WPARAM buttons);
INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The icon's callback (WM_TRAYNOTIFY) at the main window, dispatched on the mouse message in
// lParam: press brings the program forward, double click toggles shown and hidden, right
// button up opens the menu; anything else goes to DefWindowProcW.
LRESULT OnTrayNotify(HWND hwnd, WPARAM wParam, LPARAM lParam);

// Dialog procedure of the reference-scale window, and its menu preparation.
INT_PTR CALLBACK ScaleDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ScaleInitMenuPopup(HMENU menu, HWND hwnd);
