// A small ruler with one graduation at each end and one label, on a frameless popup of a test
// class, for exercising the shared ruler operations on real windows.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "view/ViewBase.h"

class CTestRuler : public CViewBase {
public:
    void DrawNumbers(HDC dc) override;
    void ReserveMarks(int samples, int factor) override;
    void MakeMarks(int samples) override;
    int GetMenuIndex() override { return 1; }

    // Raise the overflow signal from MakeMarks on these attempts (bit 0: factor 1, bit 1: factor 2).
    int overflowOn = 0;
    std::vector<int> factors;   // factor of every ReserveMarks call, in order
};

// A shown, frameless popup whose paint blits the ruler's image; destroyed with the object.
struct TestWindow {
    explicit TestWindow(CViewBase* ruler, bool topmost = false);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND hwnd;
};

// Colours that tell band, handles and graduations apart on a screenshot and in pixel reads.
constexpr COLORREF kBack = RGB(255, 255, 204);
constexpr COLORREF kCircle = RGB(0, 160, 255);
constexpr COLORREF kEdge = RGB(0, 0, 128);
constexpr COLORREF kMark = RGB(200, 0, 0);

// A test ruler with the given handles (screen positions, as the settings file leaves them) and
// its window; call ruler.Initialize(window.hwnd) for the first layout.
struct RulerFixture {
    explicit RulerFixture(std::initializer_list<POINT> points, bool topmost = false);
    void SetHandles(std::initializer_list<POINT> points);
    POINT ScreenOf(int handle) const;          // handle position on the screen
    POINT ClientOf(POINT model) const;         // model point in client coordinates
    POINT ScreenPoint(POINT model) const;      // model point on the screen
    bool InRegion(POINT model) const;          // model point inside the window region
    RECT WindowRect() const;

    CTestRuler ruler;
    TestWindow window;
};

// Low word of the last WM_COMMAND that a test window received; 0 for none.
extern int g_lastCommand;

// Runs pending messages of this thread.
void PumpMessages();
