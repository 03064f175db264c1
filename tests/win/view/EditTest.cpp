// Editing on real windows: a handle inserted on the band keeps the curve where it was, the Insert
// and Delete keys, a new row of handles, and undo and redo of drags, nudges and commands.
#include <doctest.h>

#include <string>
#include <vector>

#include "TestRuler.h"
#include "geometry/Insertion.h"

namespace {

std::vector<POINT> ScreenHandles(const RulerFixture& f)
{
    std::vector<POINT> out;
    for (int i = 0; i < f.ruler.count; ++i)
        out.push_back(f.ScreenOf(i));
    return out;
}

bool Same(const std::vector<POINT>& a, const std::vector<POINT>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// The curve's samples on the screen, for comparing curves of two layouts.
struct ScreenCurve {
    std::vector<double> xs, ys;
    int S = 0;
};

ScreenCurve CurveOf(const RulerFixture& f)
{
    ScreenCurve c;
    c.S = f.ruler.arc.Samples();
    for (int j = 0; j <= c.S; ++j) {
        c.xs.push_back(f.ruler.sampleXs.data[j] + f.ruler.screenOrigin.x);
        c.ys.push_back(f.ruler.sampleYs.data[j] + f.ruler.screenOrigin.y);
    }
    return c;
}

double Moved(const ScreenCurve& a, const ScreenCurve& b)
{
    return CurveDeviation(a.xs.data(), a.ys.data(), a.S, b.xs.data(), b.ys.data(), b.S);
}

// A gentle curve of three handles: the band lies above it (smaller y) as it runs right.
struct GentleArc : RulerFixture {
    GentleArc() : RulerFixture({{200, 300}, {400, 340}, {600, 300}})
    {
        ruler.Initialize(window.hwnd);
    }
};

// A band point a few pixels off the curve at sample j, on the band's side.
POINT OnBandAt(const RulerFixture& f, int j)
{
    return f.ScreenPoint(POINT{static_cast<int>(f.ruler.sampleXs.data[j] + 0.5),
                               static_cast<int>(f.ruler.sampleYs.data[j] + 0.5) - 6});
}

}  // namespace

TEST_CASE("a handle inserted on the band goes between its neighbours and keeps the curve")
{
    GentleArc f;
    const ScreenCurve before = CurveOf(f);
    const std::vector<POINT> old = ScreenHandles(f);
    const int S = f.ruler.arc.Samples();

    SUBCASE("from the menu, at the right click")
    {
        f.ruler.menuIndex = -1;
        f.ruler.menuPoint = OnBandAt(f, S * 3 / 4);
        CHECK(f.ruler.CanInsertAtMenu(f.window.hwnd));
        f.ruler.Step(f.window.hwnd, [&] { CHECK(f.ruler.InsertHandle(f.window.hwnd)); });
        REQUIRE(f.ruler.count == 4);
        const std::vector<POINT> now = ScreenHandles(f);
        CHECK(now[0] == old[0]);
        CHECK(now[1] == old[1]);
        CHECK(now[3] == old[2]);
        CHECK(now[2].x > old[1].x);
        CHECK(now[2].x < old[2].x);
        CHECK(Moved(before, CurveOf(f)) <= 1.0);

        // Undo brings back the three handles exactly, redo the four.
        CHECK(f.ruler.Undo(f.window.hwnd));
        CHECK(Same(ScreenHandles(f), old));
        CHECK(Moved(before, CurveOf(f)) == 0.0);
        CHECK(f.ruler.Redo(f.window.hwnd));
        CHECK(Same(ScreenHandles(f), now));
        CHECK_FALSE(f.ruler.Redo(f.window.hwnd));
    }
    SUBCASE("with the Insert key, at the pointer")
    {
        const POINT p = OnBandAt(f, S / 3);
        SetCursorPos(p.x, p.y);
        CHECK(f.ruler.InsertAtPointer(f.window.hwnd));
        REQUIRE(f.ruler.count == 4);
        CHECK(ScreenHandles(f)[3] == old[2]);
        CHECK(Moved(before, CurveOf(f)) <= 1.0);
    }
    SUBCASE("not on a handle, off the band, next to a handle or beyond the handle limit")
    {
        f.ruler.menuIndex = -1;
        const POINT onHandle = f.ScreenPoint(POINT{f.ruler.xs.data[1], f.ruler.ys.data[1] - 4});
        const POINT offBand = f.ScreenPoint(POINT{f.ruler.xs.data[1], f.ruler.ys.data[1] + 12});
        const POINT nextToHandle = OnBandAt(f, 30);  // some 6 pixels of curve from handle 0
        for (POINT p : {onHandle, offBand, nextToHandle}) {
            f.ruler.menuPoint = p;
            CHECK_FALSE(f.ruler.CanInsertAtMenu(f.window.hwnd));
            CHECK_FALSE(f.ruler.InsertHandle(f.window.hwnd));
            SetCursorPos(p.x, p.y);
            CHECK_FALSE(f.ruler.InsertAtPointer(f.window.hwnd));
        }
        // A right click on a handle offers no insertion, even with a band point noted.
        f.ruler.menuPoint = OnBandAt(f, S / 3);
        f.ruler.menuIndex = 1;
        CHECK_FALSE(f.ruler.CanInsertAtMenu(f.window.hwnd));
        CHECK(f.ruler.count == 3);
        CHECK(Same(ScreenHandles(f), old));
    }
}

TEST_CASE("no insertion on a ruler of the most handles")
{
    std::vector<POINT> row;
    for (int i = 0; i < kHandleLimit; ++i)
        row.push_back(POINT{40 + 3 * i, 300 + (i % 2) * 2});
    RulerFixture f({{0, 0}, {1, 1}});
    SetHandles(f.ruler, row.data(), kHandleLimit);
    f.ruler.Initialize(f.window.hwnd);
    f.ruler.menuIndex = -1;
    f.ruler.menuPoint = OnBandAt(f, f.ruler.arc.Samples() / 2);
    CHECK_FALSE(f.ruler.CanInsertAtMenu(f.window.hwnd));
    CHECK_FALSE(f.ruler.InsertHandle(f.window.hwnd));
    CHECK(f.ruler.count == kHandleLimit);
}

TEST_CASE("the Delete key deletes the handle under the pointer, as the menu does")
{
    GentleArc f;
    const std::vector<POINT> old = ScreenHandles(f);
    const POINT onBand = OnBandAt(f, f.ruler.arc.Samples() / 4);
    SetCursorPos(onBand.x, onBand.y);
    CHECK_FALSE(f.ruler.DeleteAtPointer(f.window.hwnd));
    const POINT below = f.ScreenPoint(POINT{f.ruler.xs.data[1], f.ruler.ys.data[1] + 5});
    SetCursorPos(below.x, below.y);  // within the handle's reach, but off the band
    CHECK_FALSE(f.ruler.DeleteAtPointer(f.window.hwnd));
    const POINT onHandle = f.ScreenPoint(POINT{f.ruler.xs.data[1], f.ruler.ys.data[1] - 4});
    SetCursorPos(onHandle.x, onHandle.y);
    f.ruler.Step(f.window.hwnd, [&] { CHECK(f.ruler.DeleteAtPointer(f.window.hwnd)); });
    REQUIRE(f.ruler.count == 2);
    CHECK(ScreenHandles(f)[1] == old[2]);
    // Two handles always stay.
    const POINT last = f.ScreenOf(1);
    SetCursorPos(last.x, last.y - 4);
    CHECK_FALSE(f.ruler.DeleteAtPointer(f.window.hwnd));
    CHECK(f.ruler.Undo(f.window.hwnd));
    CHECK(Same(ScreenHandles(f), old));
}

TEST_CASE("undo: a drag is one step, nudges in a row are one, and the whole window counts")
{
    GentleArc f;
    const HWND w = f.window.hwnd;
    const std::vector<POINT> start = ScreenHandles(f);

    // A handle dragged through three moves.
    const POINT grab = f.ScreenPoint(POINT{f.ruler.xs.data[2], f.ruler.ys.data[2] - 3});
    SetCursorPos(grab.x, grab.y);
    f.ruler.BeginChange(w);
    f.ruler.BeginDrag(f.ClientOf(POINT{f.ruler.xs.data[2], f.ruler.ys.data[2] - 3}), w);
    for (int k = 1; k <= 3; ++k)
        f.ruler.DragTo(f.ClientOf(POINT{f.ruler.xs.data[2] + 10, f.ruler.ys.data[2] - 3}), w);
    ReleaseCapture();
    f.ruler.EndDrag();
    f.ruler.EndChange(w);
    const std::vector<POINT> dragged = ScreenHandles(f);
    CHECK(dragged[2].x == start[2].x + 30);

    // Four arrow-key steps of handle 1.
    POINT p = f.ScreenPoint(POINT{f.ruler.xs.data[1], f.ruler.ys.data[1] - 4});
    SetCursorPos(p.x, p.y);
    for (int k = 0; k < 4; ++k)
        CHECK(f.ruler.NudgeStep(w, 0, -1));
    const std::vector<POINT> nudged = ScreenHandles(f);
    CHECK(nudged[1].y == start[1].y - 4);

    // Two arrow-key steps of the whole window, away from every handle.
    p = OnBandAt(f, f.ruler.arc.Samples() / 4);
    SetCursorPos(p.x, p.y);
    CHECK_FALSE(f.ruler.NudgeStep(w, 1, 0));
    CHECK_FALSE(f.ruler.NudgeStep(w, 1, 0));
    const std::vector<POINT> moved = ScreenHandles(f);
    CHECK(moved[0].x == start[0].x + 2);

    // A flip as a command.
    f.ruler.Step(w, [&] { f.ruler.Flip(w); });
    CHECK(f.ruler.reversed);

    CHECK(f.ruler.history.UndoSteps() == 4);
    CHECK(f.ruler.Undo(w));
    CHECK_FALSE(f.ruler.reversed);
    CHECK(Same(ScreenHandles(f), moved));
    CHECK(f.ruler.Undo(w));
    CHECK(Same(ScreenHandles(f), nudged));
    CHECK(f.ruler.Undo(w));
    CHECK(Same(ScreenHandles(f), dragged));
    CHECK(f.ruler.Undo(w));
    CHECK(Same(ScreenHandles(f), start));
    CHECK_FALSE(f.ruler.Undo(w));
    // The window stands where the model says: a handle's screen point is inside its circle.
    CHECK(f.InRegion(POINT{f.ruler.xs.data[1], f.ruler.ys.data[1] - 4}));

    for (int k = 0; k < 4; ++k)
        CHECK(f.ruler.Redo(w));
    CHECK(Same(ScreenHandles(f), moved));
    CHECK(f.ruler.reversed);

    // A press that moves nothing is no step.
    f.ruler.BeginChange(w);
    f.ruler.EndChange(w);
    CHECK(f.ruler.history.UndoSteps() == 4);
    CHECK_FALSE(f.ruler.history.CanRedo());
}

TEST_CASE("a new row of handles replaces the old one in one layout, or nothing changes")
{
    GentleArc f;
    const HWND w = f.window.hwnd;
    const std::vector<POINT> old = ScreenHandles(f);
    const POINT row[] = {{210, 310}, {300, 330}, {420, 345}, {590, 305}};
    f.ruler.Step(w, [&] { CHECK(f.ruler.ReplaceHandles(w, row, 4)); });
    CHECK(Same(ScreenHandles(f), std::vector<POINT>(row, row + 4)));
    CHECK_FALSE(f.ruler.reversed);
    CHECK(f.InRegion(POINT{f.ruler.xs.data[2], f.ruler.ys.data[2] - 4}));

    // Two points 3 pixels apart cannot be laid out: the four handles stay, hit tests too.
    const POINT tooShort[] = {{100, 100}, {103, 100}};
    CHECK_FALSE(f.ruler.ReplaceHandles(w, tooShort, 2));
    CHECK(Same(ScreenHandles(f), std::vector<POINT>(row, row + 4)));
    CHECK(f.ruler.HitTest(f.ruler.xs.data[3], f.ruler.ys.data[3]) == 3);

    CHECK(f.ruler.Undo(w));
    CHECK(Same(ScreenHandles(f), old));
}

TEST_CASE("a fit with no line under the ruler changes nothing and says so for a while")
{
    GentleArc f;
    const HWND w = f.window.hwnd;
    const std::vector<POINT> old = ScreenHandles(f);
    const POINT p = OnBandAt(f, f.ruler.arc.Samples() / 3);
    SetCursorPos(p.x, p.y);
    const HWND own[1] = {w};
    CHECK_FALSE(f.ruler.FitToScreen(w, own, 1, false));
    CHECK(Same(ScreenHandles(f), old));
    CHECK_FALSE(f.ruler.history.CanUndo());
    REQUIRE(f.ruler.readout.IsShown());
    CHECK(std::wstring(f.ruler.readout.current) == L"線が見つかりません");
    CHECK(f.ruler.fitTipShown);
    // Its time up, the text goes; a read-out shown since, after the pointer left, stays.
    f.ruler.EndFitTip(w);
    CHECK_FALSE(f.ruler.readout.IsShown());
    CHECK_FALSE(f.ruler.fitTipShown);
    f.ruler.readout.Show(w, L"1.0 / 全長 2.0");
    f.ruler.EndFitTip(w);
    CHECK(f.ruler.readout.IsShown());
    f.ruler.readout.Destroy();
}

namespace {

// The colour of the ruler's image at a model point, as the last layout drew it.
COLORREF ImageAt(const RulerFixture& f, POINT model)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, f.ruler.bitmap);
    const POINT p = f.ClientOf(model);
    const COLORREF colour = GetPixel(dc, p.x, p.y);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return colour;
}

POINT CursorNow()
{
    POINT p;
    GetCursorPos(&p);
    return p;
}

}  // namespace

TEST_CASE("with the pointer away, the keys act on the handle that Tab selected")
{
    GentleArc f;
    const HWND w = f.window.hwnd;
    const std::vector<POINT> start = ScreenHandles(f);
    // Inside each handle's circle, on the band (the image holds only the band's box), beside
    // an end's graduation.
    auto fill = [&f](int i) {
        return ImageAt(f, POINT{f.ruler.xs.data[i] + 2, f.ruler.ys.data[i] - 1});
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    REQUIRE(highlight != kCircle);
    const POINT away = {start[2].x + 150, start[2].y + 150};
    SetCursorPos(away.x, away.y);

    f.ruler.SelectNext(w, true);
    f.ruler.SelectNext(w, true);
    REQUIRE(f.ruler.selected == 1);
    CHECK(fill(1) == highlight);
    CHECK(fill(0) == kCircle);
    CHECK(fill(2) == kCircle);

    // Three steps of the selected handle, one step to undo; the pointer stays where it is.
    for (int k = 0; k < 3; ++k)
        CHECK(f.ruler.NudgeStep(w, 0, -1));
    CHECK(CursorNow() == away);
    CHECK(ScreenHandles(f)[1] == POINT{start[1].x, start[1].y - 3});
    CHECK(f.ruler.history.UndoSteps() == 1);

    // Over the band the keys act on what lies under the pointer, as they always did: here the
    // whole window steps, and Delete finds no handle.
    const POINT onBand = OnBandAt(f, f.ruler.arc.Samples() / 4);
    SetCursorPos(onBand.x, onBand.y);
    CHECK_FALSE(f.ruler.NudgeStep(w, 1, 0));
    CHECK(ScreenHandles(f)[0].x == start[0].x + 1);
    CHECK_FALSE(f.ruler.DeleteAtPointer(w));
    CHECK(f.ruler.count == 3);

    // Away again: Delete takes the selected handle, and the selection its neighbour, which took
    // its number; two handles always stay.
    SetCursorPos(away.x, away.y);
    f.ruler.Step(w, [&] { CHECK(f.ruler.DeleteAtPointer(w)); });
    REQUIRE(f.ruler.count == 2);
    CHECK(f.ruler.selected == 1);
    CHECK(ScreenHandles(f)[1] == POINT{start[2].x + 1, start[2].y});
    CHECK(fill(1) == highlight);
    CHECK_FALSE(f.ruler.DeleteAtPointer(w));

    // Undo brings the handle back; the selection still names a handle, and goes with Select(-1).
    CHECK(f.ruler.Undo(w));
    CHECK(f.ruler.count == 3);
    CHECK(f.ruler.selected == 1);
    f.ruler.Select(w, -1);
    CHECK(fill(1) == kCircle);
    // Without a selection the keys away from the ruler step the whole window, as before.
    CHECK_FALSE(f.ruler.NudgeStep(w, 0, 1));
    CHECK(f.ruler.count == 3);
}

TEST_CASE("the selection follows its handle when handles are added, inserted or turned round")
{
    GentleArc f;
    const HWND w = f.window.hwnd;
    f.ruler.Select(w, 1);
    const POINT selected = f.ScreenOf(1);
    // A handle added before handle 0.
    f.ruler.menuIndex = 0;
    f.ruler.AddHandle(w);
    REQUIRE(f.ruler.count == 4);
    CHECK(f.ScreenOf(f.ruler.selected) == selected);
    // A handle inserted on the band before it.
    REQUIRE(f.ruler.InsertHandleAt(w, OnBandAt(f, f.ruler.arc.Samples() / 5)));
    REQUIRE(f.ruler.count == 5);
    CHECK(f.ScreenOf(f.ruler.selected) == selected);
    // The row turned end for end.
    f.ruler.ReverseMarks(w);
    CHECK(f.ScreenOf(f.ruler.selected) == selected);
}
