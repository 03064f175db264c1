// The reference-scale window: what its messages do to g_app.scale and post to the main window.
#include <doctest.h>

#include <cmath>
#include <string>

#include "Fixture.h"
#include "shell/MainWindow.h"
#include "settings/SettingsDraft.h"

namespace {

// The program's state whose scale the window drives, as wWinMain has it.
CMainWindow g_app;

// g_app.scale with the given handles in dialog 107, owned by a window that records its commands.
struct ScaleWindow {
    // Takes the handles as screen positions: the model origin and the screen origin are zeroed
    // first, so {300, 300} means that pixel. Creating the window lays the scale out again, after
    // which handle 0 is model (0, 0) and screenOrigin is where it stands on the screen.
    explicit ScaleWindow(std::initializer_list<POINT> handles, int lock = 0)
    {
        SetUpRuler(g_app.scale, handles);
        // g_app is shared by all the cases here, so each field an earlier case may have changed is
        // set anew. In lock, 0 is free, 1 horizontal and 2 vertical; -1 in either index means no
        // handle.
        g_app.scale.lock = lock;
        g_app.scale.reversed = false;
        g_app.scale.unit = 100;
        g_app.scale.dragIndex = -1;
        g_app.scale.menuIndex = -1;
        g_app.scale.originX = g_app.scale.originY = 0;
        g_app.scale.screenOrigin = POINT{0, 0};
        // A font may be left from an earlier window. The pointer is nulled with the deletion,
        // since g_app lives on and would otherwise keep a dead handle.
        if (g_app.scale.font) {
            DeleteObject(g_app.scale.font);
            g_app.scale.font = nullptr;
        }
        // The last argument reaches ScaleDlgProc with WM_INITDIALOG, which is sent before this
        // call returns, so g_app.scale must be fully set up by now.
        hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCALE),
                                  owner.hwnd, ScaleDlgProc, reinterpret_cast<LPARAM>(&g_app));
        REQUIRE(hwnd);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        // Paints now rather than when the queue runs empty, so that a case can read pixels from
        // the screen at once.
        UpdateWindow(hwnd);
        PumpMessages();
        // Whatever was posted during creation is dropped: each case starts with an empty record
        // and can compare it exactly.
        owner.commands.clear();
    }
    ~ScaleWindow()
    {
        // One case destroys the window itself to look at what that does to the model, so it may
        // already be gone here.
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        // The owner is a member and outlives this body, so messages still queued for it are
        // delivered while its window exists.
        PumpMessages();
    }
    ScaleWindow(const ScaleWindow&) = delete;
    ScaleWindow& operator=(const ScaleWindow&) = delete;

    // A model point on the screen, and the cursor put there.
    static POINT Screen(POINT model)
    {
        return POINT{model.x + g_app.scale.screenOrigin.x, model.y + g_app.scale.screenOrigin.y};
    }
    static void PointAt(POINT model)
    {
        // The cursor really has to move: the tests send mouse messages with an lParam of 0, and
        // key messages carry no position, so the window can learn the place only from the cursor.
        const POINT p = Screen(model);
        SetCursorPos(p.x, p.y);
    }
    INT_PTR Command(WORD id, WORD high = 0)
    {
        // Called directly and not through SendMessage, because the dialog manager would not hand
        // back the procedure's own TRUE or FALSE. Pumping then brings posted commands to the
        // owner's record, so callers can check it right away.
        const INT_PTR result = ScaleDlgProc(hwnd, WM_COMMAND, MAKEWPARAM(id, high), 0);
        PumpMessages();
        return result;
    }
    RECT Rect() const
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }

    // Must stay declared before hwnd and be a member: it is built before the constructor body
    // needs an owner for the dialog, and destroyed after the destructor body has closed that
    // dialog.
    OwnerWindow owner;
    HWND hwnd = nullptr;
};

// Reads back where the cursor really is, since the system may keep it within the screen. Drags are
// measured from this point and not from the one asked for.
POINT CursorPos()
{
    POINT p;
    GetCursorPos(&p);
    return p;
}

using Commands = std::vector<WORD>;

}  // namespace

TEST_CASE("the scale window straightens a stored lock, lays the scale out and paints it")
{
    // The handles are 60 across and 80 down apart, so 100 long, with their middle at (280, 290).
    // Straightening keeps both length and middle: the ends come to 280 - 50 and 280 + 50 at height
    // 290.
    ScaleWindow w({{250, 250}, {310, 330}}, 1);
    CHECK(GetParent(w.hwnd) == w.owner.hwnd);
    CHECK(ScreenOf(g_app.scale, 0) == POINT{230, 290});
    CHECK(ScreenOf(g_app.scale, 1) == POINT{330, 290});
    CHECK(g_app.scale.length == doctest::Approx(100.0));
    // The tool window style keeps the scale out of the taskbar and the Alt+Tab list.
    CHECK((GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0);
    // Named for tools and screen readers, with no caption that would show the name.
    wchar_t title[64] = L"";
    GetWindowTextW(w.hwnd, title, 64);
    CHECK(std::wstring(title) == L"Orvane - 基準");
    CHECK((GetWindowLongW(w.hwnd, GWL_STYLE) & WS_CAPTION) == 0);

    // The band, above the edge, shows the scale's background; the screen beside it does not
    // belong to the window.
    HDC screen = GetDC(nullptr);
    // Model y grows downwards, so -15 lies above the edge. The same distance below it, checked
    // further on, must fall through to another window.
    const POINT band = ScaleWindow::Screen(POINT{30, -15});
    CHECK(GetPixel(screen, band.x, band.y) == kBack);
    ReleaseDC(nullptr, screen);
    CHECK(WindowFromPoint(band) == w.hwnd);
    CHECK(WindowFromPoint(ScaleWindow::Screen(POINT{30, 15})) != w.hwnd);
    // TRUE tells the dialog manager that erasing is dealt with, so it does not fill the background
    // itself.
    CHECK(ScaleDlgProc(w.hwnd, WM_ERASEBKGND, 0, 0) == TRUE);
}

TEST_CASE("every drag step posts ID_REFRESH, for a handle and for the whole window")
{
    ScaleWindow w({{300, 300}, {400, 300}});
    SUBCASE("a handle")
    {
        // Handle 1 is at model (100, 0); the grab is 4 pixels above it, on the band.
        ScaleWindow::PointAt(POINT{100, -4});
        const POINT start = CursorPos();
        SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        CHECK(g_app.scale.dragIndex == 1);
        CHECK(GetCapture() == w.hwnd);

        SetCursorPos(start.x + 15, start.y);
        SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, 0);
        PumpMessages();
        CHECK(w.owner.commands == Commands{ID_REFRESH});
        // The handle moves by the cursor's way, 400 + 15, and does not jump to the cursor: its y
        // stays 300 although the grab was at 296.
        CHECK(ScreenOf(g_app.scale, 1) == POINT{415, 300});
        CHECK(g_app.scale.length == doctest::Approx(115.0));

        // Moves without the button do nothing.
        w.owner.commands.clear();
        SetCursorPos(start.x + 30, start.y);
        // No release has been sent yet, so only the missing MK_LBUTTON in wParam tells the window
        // to ignore this move.
        SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, 0);
        PumpMessages();
        CHECK(w.owner.commands.empty());
        CHECK(ScreenOf(g_app.scale, 1) == POINT{415, 300});

        SendMessageW(w.hwnd, WM_LBUTTONUP, 0, 0);
        CHECK(g_app.scale.dragIndex == -1);
        CHECK(GetCapture() != w.hwnd);
    }
    SUBCASE("the whole window")
    {
        // Halfway between the handles at 0 and 100, so the press takes hold of the body and
        // dragIndex stays -1.
        ScaleWindow::PointAt(POINT{50, -10});
        const POINT start = CursorPos();
        const RECT before = w.Rect();
        SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        CHECK(g_app.scale.dragIndex == -1);
        SetCursorPos(start.x + 20, start.y + 10);
        SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, 0);
        PumpMessages();
        // Moving the whole window by mouse posts a refresh too, unlike moving it with the arrow
        // keys.
        CHECK(w.owner.commands == Commands{ID_REFRESH});
        const RECT after = w.Rect();
        CHECK(after.left == before.left + 20);
        CHECK(after.top == before.top + 10);
        SendMessageW(w.hwnd, WM_LBUTTONUP, 0, 0);
    }
}

// The dialog class has CS_DBLCLKS: the second press of a double click arrives as a double click.
TEST_CASE("a double click drags like a press; a move with the button down but no drag does nothing")
{
    ScaleWindow w({{300, 300}, {400, 300}});
    const struct {
        const char* name;
        POINT grab;
        // The dragIndex expected after the double click; -1 stands for a drag of the whole window.
        int index;
    } grabs[] = {{"a handle", {100, -4}, 1}, {"the body", {50, -10}, -1}};
    for (const auto& c : grabs) {
        CAPTURE(c.name);
        const RECT before = w.Rect();
        ScaleWindow::PointAt(c.grab);
        const POINT start = CursorPos();
        // The order Windows sends for a double click. The first press is released before the
        // second arrives, so the drag and capture checked below come from WM_LBUTTONDBLCLK alone.
        SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(w.hwnd, WM_LBUTTONUP, 0, 0);
        SendMessageW(w.hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
        CHECK(g_app.scale.dragIndex == c.index);
        CHECK(GetCapture() == w.hwnd);
        SetCursorPos(start.x + 15, start.y);
        SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, 0);
        PumpMessages();
        // One entry for the whole sequence: the presses and the release post nothing, only the
        // move does.
        CHECK(w.owner.commands == Commands{ID_REFRESH});
        const RECT after = w.Rect();
        if (c.index < 0) {
            CHECK(after.left == before.left + 15);
        } else {
            // The band stays where it lay (the window may keep room around it during a drag).
            CHECK(ScreenOf(g_app.scale, 0) == POINT{300, 300});
            CHECK(ScreenOf(g_app.scale, 1) == POINT{415, 300});
        }
        SendMessageW(w.hwnd, WM_LBUTTONUP, 0, 0);
        CHECK(GetCapture() != w.hwnd);
        // The next turn goes on with the same window, its scale now 115 long, and needs an empty
        // record for its exact comparison.
        w.owner.commands.clear();
    }

    // The button held down over the window after a press it never saw as one: the state of the
    // drag before stays unused.
    const RECT before = w.Rect();
    const POINT handle = ScreenOf(g_app.scale, 1);
    SetCursorPos(before.left + 40, before.top + 30);
    // The button flag is set as in a real drag, but no press has come since the last release, so
    // neither the window nor the handle may move.
    SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, 0);
    PumpMessages();
    CHECK(w.owner.commands.empty());
    const RECT after = w.Rect();
    CHECK(EqualRect(&after, &before));
    CHECK(ScreenOf(g_app.scale, 1) == handle);
}

TEST_CASE("arrow keys step a handle and post ID_REFRESH, or move the window and post nothing")
{
    SUBCASE("over a handle")
    {
        ScaleWindow w({{300, 300}, {400, 300}});
        ScaleWindow::PointAt(POINT{0, -4});
        const POINT cursor = CursorPos();
        CHECK(ScaleDlgProc(w.hwnd, WM_KEYDOWN, VK_RIGHT, 0) == TRUE);
        PumpMessages();
        CHECK(w.owner.commands == Commands{ID_REFRESH});
        CHECK(ScreenOf(g_app.scale, 0) == POINT{301, 300});
        // The cursor goes along by the same pixel, so it stays over the handle and the next key
        // press finds it again.
        CHECK(CursorPos() == POINT{cursor.x + 1, cursor.y});
        // Handle 0 stepped towards handle 1, from 300 to 301, so one pixel of the 100 is lost.
        CHECK(g_app.scale.length == doctest::Approx(99.0));
    }
    SUBCASE("over a handle of a horizontally locked scale the up step is taken away")
    {
        ScaleWindow w({{300, 300}, {400, 300}}, 1);
        ScaleWindow::PointAt(POINT{100, -4});
        CHECK(ScaleDlgProc(w.hwnd, WM_KEYDOWN, VK_UP, 0) == TRUE);
        PumpMessages();
        // The refresh is posted even though the lock left the handle where it was.
        CHECK(w.owner.commands == Commands{ID_REFRESH});
        CHECK(ScreenOf(g_app.scale, 1) == POINT{400, 300});
    }
    SUBCASE("elsewhere on the scale")
    {
        ScaleWindow w({{300, 300}, {400, 300}});
        ScaleWindow::PointAt(POINT{50, -10});
        const RECT before = w.Rect();
        CHECK(ScaleDlgProc(w.hwnd, WM_KEYDOWN, VK_DOWN, 0) == TRUE);
        PumpMessages();
        CHECK(w.owner.commands.empty());
        const RECT after = w.Rect();
        CHECK(after.top == before.top + 1);
        CHECK(after.left == before.left);
        // Only the window moved: handle 1 keeps its model place, 100 to the right of handle 0 and
        // level with it.
        CHECK(g_app.scale.xs.data[1] == 100);
        CHECK(g_app.scale.ys.data[1] == 0);

        // Destroying the window brings the model up to the window's new place.
        DestroyWindow(w.hwnd);
        CHECK(g_app.scale.screenOrigin.x == 300);
        CHECK(g_app.scale.screenOrigin.y == 301);
    }
    SUBCASE("other keys are left to the dialog")
    {
        ScaleWindow w({{300, 300}, {400, 300}});
        // FALSE leaves the key to the dialog's default handling.
        CHECK(ScaleDlgProc(w.hwnd, WM_KEYDOWN, 'A', 0) == FALSE);
        CHECK(ScaleDlgProc(w.hwnd, WM_KEYDOWN, VK_ESCAPE, 0) == FALSE);
    }
}

TEST_CASE("the hand cursor shows over a scale handle only")
{
    ScaleWindow w({{300, 300}, {400, 300}});
    // As the system builds it: the hit-test code in the low word, the mouse message that caused it
    // in the high word.
    const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    ScaleWindow::PointAt(POINT{100, -4});
    CHECK(ScaleDlgProc(w.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd), hit) == TRUE);
    CHECK(GetCursor() == g_app.scale.handCursor);
    ScaleWindow::PointAt(POINT{50, -10});
    // FALSE lets the default handling choose the cursor off the handles.
    CHECK(ScaleDlgProc(w.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd), hit) == FALSE);
}

// Wine's monitors all have the system DPI: the scale is laid out at another first, and the
// message then brings it back to its home monitor's.
TEST_CASE("a DPI change lays the scale out at its home monitor's DPI where it lies, not where "
          "the system suggests")
{
    ScaleWindow w({{300, 300}, {400, 300}});
    const int home = g_app.scale.sizes.dpi;
    // Any value that differs from home will do, so that the return to home shows: 96 if home is
    // 192, otherwise 192.
    const int other = home == 192 ? 96 : 192;
    g_app.scale.UseDpi(other);
    g_app.scale.Rebuild(w.hwnd);
    PumpMessages();
    // Drops what the change of layout may have posted, so that the last check sees only the effect
    // of the message.
    w.owner.commands.clear();
    // Far from the scale and of another size, so that following the suggestion would show in the
    // checks of place and size.
    RECT suggested = {0, 0, 60, 60};
    // wParam names the other DPI, yet home is expected afterwards: the value has to come from the
    // monitor, not from the message.
    CHECK(ScaleDlgProc(w.hwnd, WM_DPICHANGED, MAKEWPARAM(other, other),
                       reinterpret_cast<LPARAM>(&suggested)) == TRUE);
    PumpMessages();
    CHECK(g_app.scale.sizes.dpi == home);
    CHECK(ScreenOf(g_app.scale, 0) == POINT{300, 300});
    CHECK(ScreenOf(g_app.scale, 1) == POINT{400, 300});
    const RECT r = w.Rect();
    CHECK(r.bottom - r.top == SizesAt(home).bandWidth);
    // The window begins one cap length to the left of handle 0, which is at 300.
    CHECK(r.left == 300 - SizesAt(home).capLength);
    // The length in pixels is what it was: nothing for the curve ruler to follow.
    CHECK(g_app.scale.length == doctest::Approx(100.0));
    CHECK(w.owner.commands.empty());
}

TEST_CASE("the scale window's commands")
{
    SUBCASE("the menu's requests go to the main window")
    {
        struct Row {
            WORD command;
            Commands posted;
            INT_PTR result;
        };
        // Posting and result are independent: settings is passed on but returns FALSE, while a
        // refresh sent to this window returns TRUE and posts nothing. Hide and show go out under
        // commands of their own for the scale.
        const Row rows[] = {
            {ID_SETTINGS, {ID_SETTINGS}, FALSE},
            {ID_HIDE, {ID_HIDE_SCALE}, TRUE},
            {ID_SHOW, {ID_SHOW_SCALE}, TRUE},
            {ID_REFRESH, {}, TRUE},
            {ID_ABOUT, {}, FALSE},
            {ID_EXIT, {}, FALSE},
            {ID_REVERSE_MARKS, {}, FALSE},
        };
        ScaleWindow w({{300, 300}, {400, 300}});
        for (const Row& row : rows) {
            CAPTURE(row.command);
            w.owner.commands.clear();
            // A high word of 1 is how Windows marks a command from an accelerator; the other cases
            // use 0, as a menu does.
            CHECK(w.Command(row.command, 1) == row.result);
            CHECK(w.owner.commands == row.posted);
        }
        CHECK(g_app.scale.count == 2);
        CHECK(ScreenOf(g_app.scale, 1) == POINT{400, 300});
    }
    SUBCASE("flipping moves the band and posts nothing")
    {
        ScaleWindow w({{300, 300}, {400, 300}});
        CHECK(w.Command(ID_FLIP) == TRUE);
        CHECK(g_app.scale.reversed);
        CHECK(w.owner.commands.empty());
        // Before the flip the band lay above the edge, at negative y; now a point 10 below it
        // belongs to the window.
        CHECK(WindowFromPoint(ScaleWindow::Screen(POINT{50, 10})) == w.hwnd);
    }
    SUBCASE("the locks straighten and post ID_REFRESH")
    {
        ScaleWindow w({{200, 300}, {260, 380}});
        CHECK(w.Command(ID_HORIZONTAL) == TRUE);
        CHECK(g_app.scale.lock == 1);
        CHECK(ScreenOf(g_app.scale, 0).y == ScreenOf(g_app.scale, 1).y);
        // Given while the horizontal lock holds: the new lock replaces the old one, so the handles
        // go from a common y to a common x.
        CHECK(w.Command(ID_VERTICAL) == TRUE);
        CHECK(g_app.scale.lock == 2);
        CHECK(ScreenOf(g_app.scale, 0).x == ScreenOf(g_app.scale, 1).x);
        CHECK(w.owner.commands == Commands{ID_REFRESH, ID_REFRESH});
    }
    SUBCASE("adding and deleting a handle post ID_REFRESH")
    {
        ScaleWindow w({{300, 300}, {400, 300}}, 1);
        g_app.scale.menuIndex = 1;
        CHECK(w.Command(ID_ADD_HANDLE) == TRUE);
        CHECK(g_app.scale.count == 3);
        // A lock holds for two handles only, so the third one releases it.
        CHECK(g_app.scale.lock == 0);
        // The new handle goes 40 pixels beyond the end it was added at, along the line: 400 + 40.
        CHECK(ScreenOf(g_app.scale, 2) == POINT{440, 300});
        // Now the middle one of 300, 400 and 440. With it gone, the handle at 440 moves down to
        // index 1.
        g_app.scale.menuIndex = 1;
        CHECK(w.Command(ID_DELETE_HANDLE) == TRUE);
        CHECK(g_app.scale.count == 2);
        CHECK(ScreenOf(g_app.scale, 1) == POINT{440, 300});
        CHECK(w.owner.commands == Commands{ID_REFRESH, ID_REFRESH});
    }
    SUBCASE("each command is a step that undo takes back, and undo and redo post ID_REFRESH")
    {
        ScaleWindow w({{300, 300}, {400, 300}}, 1);
        // The history is part of the shared g_app. Emptied here, it holds just the two steps made
        // below, so the third undo finds nothing.
        g_app.scale.history.Clear();
        g_app.scale.menuIndex = 1;
        CHECK(w.Command(ID_ADD_HANDLE) == TRUE);
        CHECK(w.Command(ID_FLIP) == TRUE);
        CHECK(g_app.scale.reversed);
        w.owner.commands.clear();
        CHECK(w.Command(ID_UNDO) == TRUE);
        CHECK_FALSE(g_app.scale.reversed);
        // Undo takes the latest step first: the flip above, then the added handle, together with
        // the lock that adding had released.
        CHECK(w.Command(ID_UNDO) == TRUE);
        CHECK(g_app.scale.count == 2);
        CHECK(g_app.scale.lock == 1);
        CHECK(ScreenOf(g_app.scale, 1) == POINT{400, 300});
        CHECK(w.Command(ID_UNDO) == TRUE);  // nothing left: nothing posted
        // Brings back the step undone last, the added handle; the flip stays undone. With the two
        // undos that had something to do, this makes three refreshes.
        CHECK(w.Command(ID_REDO) == TRUE);
        CHECK(g_app.scale.count == 3);
        CHECK(w.owner.commands == Commands{ID_REFRESH, ID_REFRESH, ID_REFRESH});
    }
}

TEST_CASE("the scale's menu is prepared for the scale as it is")
{
    // GreyedChecked is a state of its own because an item can show its tick while it cannot be
    // chosen, as a stored lock does with three handles.
    enum Expect { Enabled, Greyed, Checked, GreyedChecked, Missing };
    struct Row {
        const char* name;
        int count;
        int menuIndex;
        int lock;
        bool visible;
        bool settingsOpen;
        Expect settings, horizontal, vertical, add, remove, flip, show, hide;
        // The defaults let a row end at hide when the click is on handle 0 of a visible scale:
        // nothing can be inserted there, but a line can be fitted.
        Expect insert = Greyed, fit = Enabled;
        POINT click = {0, 0};  // model point of the right click
    };
    // Handle 0 of the laid-out scale stands at (300, 300); its band lies above the curve.
    const POINT band = {150, -6};
    const Row rows[] = {
        {"middle handle of three", 3, 1, 0, true, false, Enabled, Greyed, Greyed, Greyed, Enabled,
         Enabled, Missing, Enabled, Greyed, Enabled, {200, -4}},
        {"end handle of three", 3, 2, 0, true, false, Enabled, Greyed, Greyed, Enabled, Enabled,
         Enabled, Missing, Enabled},
        {"off every handle, outside the band", 3, -1, 0, true, false, Enabled, Greyed, Greyed,
         Greyed, Greyed, Enabled, Missing, Enabled, Greyed, Enabled, {150, 8}},
        {"on the band, off every handle", 3, -1, 0, true, false, Enabled, Greyed, Greyed, Greyed,
         Greyed, Enabled, Missing, Enabled, Enabled, Enabled, band},
        {"two handles locked vertically", 2, 0, 2, true, false, Enabled, Enabled, Checked, Enabled,
         Greyed, Enabled, Missing, Enabled},
        {"hidden, locked horizontally", 2, -1, 1, false, false, Enabled, Checked, Enabled, Greyed,
         Greyed, Greyed, Enabled, Missing, Greyed, Greyed},
        {"settings dialog open", 2, 1, 0, true, true, Greyed, Enabled, Enabled, Enabled, Greyed,
         Enabled, Missing, Enabled},
        {"three handles with a stored lock", 3, 0, 1, true, false, Enabled, GreyedChecked, Greyed,
         Enabled, Enabled, Enabled, Missing, Enabled},
    };
    auto state = [](HMENU menu, UINT id) {
        const UINT flags = GetMenuState(menu, id, MF_BYCOMMAND);
        // Must come before the flag tests: -1 has all bits set and would pass for greyed and
        // checked.
        if (flags == static_cast<UINT>(-1))
            return Missing;
        const bool grey = (flags & MF_GRAYED) != 0;
        const bool checked = (flags & MF_CHECKED) != 0;
        return grey && checked ? GreyedChecked : grey ? Greyed : checked ? Checked : Enabled;
    };

    // Built with the largest count any row needs. Rows with two handles only lower count below, so
    // the first two serve and the arrays stay filled.
    ScaleWindow w({{300, 300}, {400, 300}, {500, 300}});
    CSettingsDraft option;
    for (const Row& row : rows) {
        CAPTURE(row.name);
        g_app.scale.count = row.count;
        g_app.scale.menuIndex = row.menuIndex;
        g_app.scale.lock = row.lock;
        // Brings the row's model point to the screen by adding handle 0's place, so {150, -6}
        // becomes (450, 294).
        g_app.scale.menuPoint = POINT{row.click.x + 300, row.click.y + 300};
        ShowWindow(w.hwnd, row.visible ? SW_SHOWNOACTIVATE : SW_HIDE);
        // A draft that is not null is what marks the settings dialog as open.
        g_app.draft = row.settingsOpen ? &option : nullptr;

        // Loaded anew for each row, because preparing the menu removes an item and greys others,
        // which would carry over to the next row.
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
        REQUIRE(menu);
        HMENU popup = GetSubMenu(menu, MENU_SCALE);
        REQUIRE(popup);
        CHECK(ScaleDlgProc(w.hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0) == TRUE);
        CHECK(state(popup, ID_SETTINGS) == row.settings);
        CHECK(state(popup, ID_HORIZONTAL) == row.horizontal);
        CHECK(state(popup, ID_VERTICAL) == row.vertical);
        CHECK(state(popup, ID_ADD_HANDLE) == row.add);
        CHECK(state(popup, ID_DELETE_HANDLE) == row.remove);
        CHECK(state(popup, ID_FLIP) == row.flip);
        CHECK(state(popup, ID_SHOW) == row.show);
        CHECK(state(popup, ID_HIDE) == row.hide);
        CHECK(state(popup, ID_INSERT_HANDLE) == row.insert);
        CHECK(state(popup, ID_FIT_LINE) == row.fit);
        // The same for each row, since exactly one of show and hide is taken out whatever the
        // visibility.
        CHECK(GetMenuItemCount(popup) == 12);
        DestroyMenu(menu);
    }
    // option is destroyed before w, and closing w still runs ScaleDlgProc on g_app, so the pointer
    // is cleared and count matches the three handles again.
    g_app.draft = nullptr;
    g_app.scale.count = 3;
}
