// The test ruler and its fixture.
#include "TestRuler.h"

#include "geometry/Numeric.h"
#include "geometry/Outline.h"

// Gives the ruler a minimal set of marks and one label, and converts model points by adding the
// ruler's current origins. ReserveMarks must run before MakeMarks, which reads the last recorded
// factor and writes at fixed indexes.
void CTestRuler::DrawNumbers(HDC dc)
{
    for (int i = 0; i < numberCount; ++i)
        DrawNumber(numberAngles.data[i], dc, numberPoints.data[i].x, numberPoints.data[i].y, 100);
}

void CTestRuler::ReserveMarks(int, int factor)
{
    factors.push_back(factor);
    markPoints.SetSize(4);
    markCounts.SetSize(2);
    numberPoints.SetSize(1);
    numberAngles.SetSize(1);
    markCount = 0;
    numberCount = 0;
}

bool CTestRuler::MakeMarks(int samples)
{
    // Factor 1 tests bit 0 and other factors bit 1, so overflowOn = 1 fails at factor 1 and passes
    // at factor 2.
    if (overflowOn & (factors.back() == 1 ? 1 : 2))
        return false;
    const double* x = sampleXs.data;
    const double* y = sampleYs.data;
    // Points run from 0 to n inclusive, and n must be at least 1.
    const int n = samples;
    markPoints.data[0] = POINT{Round(x[0]), Round(y[0])};
    NormalPoint(&markPoints.data[1], reversed, -9, x[0], y[0], x[1], y[1]);
    markPoints.data[2] = POINT{Round(x[n]), Round(y[n])};
    // The neighbour here lies backwards along the curve, so the distance changes sign too.
    NormalPoint(&markPoints.data[3], reversed, 9, x[n], y[n], x[n - 1], y[n - 1]);
    markCounts.data[0] = 2;
    markCounts.data[1] = 2;
    markCount = 2;
    const int m = n / 2;
    const double angle =
        NormalPoint(&numberPoints.data[0], reversed, 17, x[m + 1], y[m + 1], x[m], y[m]);
    // An angle of 0 gives 450, a quarter turn plus a full one.
    numberAngles.data[0] = Round(angle * 180.0 / kPi + 450.0);
    numberCount = 1;
    return true;
}

// The ruler is declared before the window, so it exists first and outlives it.
RulerFixture::RulerFixture(std::initializer_list<POINT> points, bool topmost)
    : window(&ruler, topmost)
{
    SetUpRuler(ruler, points);
}

void RulerFixture::SetHandles(std::initializer_list<POINT> points)
{
    ::SetHandles(ruler, points);
}

POINT RulerFixture::ScreenOf(int handle) const
{
    return ScreenPoint(POINT{ruler.xs.data[handle], ruler.ys.data[handle]});
}

POINT RulerFixture::ClientOf(POINT model) const
{
    return POINT{model.x + ruler.originX, model.y + ruler.originY};
}

POINT RulerFixture::ScreenPoint(POINT model) const
{
    return POINT{model.x + ruler.screenOrigin.x, model.y + ruler.screenOrigin.y};
}

bool RulerFixture::InRegion(POINT model) const
{
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    const POINT c = ClientOf(model);
    // A window without a region yields ERROR, hence false.
    const bool inside =
        GetWindowRgn(window.hwnd, scratch) != ERROR && PtInRegion(scratch, c.x, c.y);
    DeleteObject(scratch);
    return inside;
}

RECT RulerFixture::WindowRect() const
{
    RECT r;
    GetWindowRect(window.hwnd, &r);
    return r;
}
