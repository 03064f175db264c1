// A small ruler with one graduation at each end and one label, on a shared test window, for
// exercising the shared ruler operations on real windows.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "support/RulerSetUp.h"
#include "support/TestWindow.h"
#include "view/Ruler.h"

class CTestRuler : public CRuler {
public:
    void DrawNumbers(HDC dc) override;
    void ReserveMarks(int samples, int factor) override;
    bool MakeMarks(int samples) override;
    int GetMenuIndex() override
    {
        return 1;
    }

    // Report full buffers from MakeMarks on these attempts (bit 0: factor 1, bit 1: factor 2).
    int overflowOn = 0;
    std::vector<int> factors;  // factor of every ReserveMarks call, in order
};

// A test ruler with the given handles (screen positions, as the settings file leaves them) and
// its window; call ruler.Initialize(window.hwnd) for the first layout.
struct RulerFixture {
    explicit RulerFixture(std::initializer_list<POINT> points, bool topmost = false);
    void SetHandles(std::initializer_list<POINT> points);
    POINT ScreenOf(int handle) const;      // handle position on the screen
    POINT ClientOf(POINT model) const;     // model point in client coordinates
    POINT ScreenPoint(POINT model) const;  // model point on the screen
    bool InRegion(POINT model) const;      // model point inside the window region
    RECT WindowRect() const;

    CTestRuler ruler;
    TestWindow window;
};

inline bool operator==(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}
