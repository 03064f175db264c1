// The ruler tests' windows: the shared test window, which must be made, an owner window that
// records the commands posted to it, and readers for graduations and the numbers drawn.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include <doctest.h>

#include "support/RulerSetUp.h"
#include "support/TestWindow.h"
#include "view/ViewBase.h"

POINT ScreenOf(const CViewBase& ruler, int handle);  // handle position on the screen

// A test window that fails the test when it cannot be made.
struct RulerWindow : TestWindow {
    explicit RulerWindow(CViewBase* ruler) : TestWindow(ruler)
    {
        REQUIRE(hwnd);
    }
};

// A hidden top-level window that keeps the low word of every WM_COMMAND that reaches it.
struct OwnerWindow {
    OwnerWindow();
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND hwnd;
    std::vector<WORD> commands;
};

// One graduation: the point on the measuring edge and the inner end.
struct Mark {
    POINT edge;
    POINT inner;
};
std::vector<Mark> MarksOf(const CViewBase& ruler);

// What DrawNumbers put on a device context, read back from an enhanced metafile.
struct DrawnNumber {
    std::wstring text;
    POINT at;
    int escapement;  // of the font the text was drawn with, tenths of a degree
    UINT alignment;
};
std::vector<DrawnNumber> DrawnNumbers(CViewBase& ruler);

inline bool operator==(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}
