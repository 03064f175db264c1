// The ruler tests' windows: the shared test window, which must be made, an owner window that
// records the commands posted to it, and readers for graduations and the numbers drawn.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include <doctest.h>

#include "support/RulerSetUp.h"
#include "support/TestWindow.h"
#include "view/Ruler.h"

POINT ScreenOf(const CRuler& ruler, int handle);  // handle position on the screen

// A test window that fails the test when it cannot be made.
struct RulerWindow : TestWindow {
    explicit RulerWindow(CRuler* ruler) : TestWindow(ruler)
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
std::vector<Mark> MarksOf(const CRuler& ruler);

// What DrawNumbers put on a device context, read back from an enhanced metafile.
struct DrawnNumber {
    std::wstring text;
    POINT at;
    int escapement;  // of the font the text was drawn with, tenths of a degree
    UINT alignment;
};
std::vector<DrawnNumber> DrawnNumbers(CRuler& ruler);

inline bool operator==(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}
