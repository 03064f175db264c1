// Real windows for the ruler tests: a frameless popup that shows a ruler, an owner window that
// records the commands posted to it, and readers for graduations and the numbers drawn.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "view/ViewBase.h"

constexpr COLORREF kBack = RGB(255, 255, 204);
constexpr COLORREF kCircle = RGB(0, 160, 255);
constexpr COLORREF kEdge = RGB(0, 0, 128);
constexpr COLORREF kMark = RGB(200, 0, 0);

// Gives a ruler test colours and the handles (screen positions, as the settings file leaves them).
void SetUpRuler(CViewBase& ruler, std::initializer_list<POINT> handles);
POINT ScreenOf(const CViewBase& ruler, int handle);

// A shown, frameless popup whose paint blits the ruler's image.
struct RulerWindow {
    explicit RulerWindow(CViewBase* ruler);
    ~RulerWindow();
    RulerWindow(const RulerWindow&) = delete;
    RulerWindow& operator=(const RulerWindow&) = delete;
    HWND hwnd;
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
    int escapement;   // of the font the text was drawn with, tenths of a degree
    UINT alignment;
};
std::vector<DrawnNumber> DrawnNumbers(CViewBase& ruler);

// Runs the messages pending on this thread.
void PumpMessages();

inline bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
