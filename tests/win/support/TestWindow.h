// Real windows for the Windows tests and the layout benchmark: a frameless popup that shows a
// ruler, the registration of test window classes and the message pump.
#pragma once
#include <windows.h>

#include "view/Ruler.h"

// Registers a window class of this module with an arrow cursor; a second registration of the
// same name fails harmlessly.
void RegisterTestClass(const wchar_t* name, WNDPROC procedure);

// A shown, frameless popup whose paint blits the hosted ruler's image, and which a layered
// ruler's hit test answers for; destroyed with the object. hwnd is null when the window could not be made.
struct TestWindow {
    explicit TestWindow(CRuler* ruler, bool topmost = false);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    // Paints `ruler` from now on (nullptr: paints nothing).
    void Host(CRuler* ruler);
    HWND hwnd;
};

// Low word of the last WM_COMMAND that a test window received; 0 for none.
extern int g_lastCommand;
// The test window that the last left button press reached; null for none.
extern HWND g_lastPress;

// Runs the messages pending on this thread.
void PumpMessages();
