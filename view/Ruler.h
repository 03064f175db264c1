// The ruler model shared by the curve ruler and the reference scale: handles, samples,
// graduation buffers, drag state and the drawing resources of its shaped window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "geometry/ArcLength.h"
#include "geometry/Insertion.h"
#include "geometry/NaturalSpline.h"
#include "geometry/Array.h"
#include "geometry/Placement.h"
#include "geometry/Sizes.h"
#include "geometry/UndoHistory.h"
#include "view/BandRegion.h"
#include "view/LabelCache.h"
#include "view/LostMark.h"
#include "view/Readout.h"
#include "view/ScreenPicture.h"

// How a number label at a given angle (degrees, any value) is drawn: the escapement and
// orientation of its font in tenths of a degree, and its text alignment. Labels at 90 to 269
// degrees are turned a half turn so that they read upright.
struct NumberPose {
    int escapement;
    UINT alignment;
};
NumberPose PoseForAngle(int angle);

// The pointer's position now, in this window's client coordinates (read when it is needed,
// not taken from the message that asked).
POINT CursorInClient(HWND window);

// The monitors a ruler in this window may be placed on, the primary first: their work areas,
// or the whole monitors when the window is kept in front (it may then cover the taskbar).
Desktop PlacementDesktop(HWND window);
// The same for a window kept in front or not: with topmost false, every monitor's whole
// rectangle, work area and DPI as the system describes them now.
Desktop MonitorDesktop(bool topmost);

// Pens of `width` pixels: the handles' outline inside the circle, the graduations with flat
// ends, so that neither reaches farther than at one pixel. At width 1 the plain pen of old.
HPEN HandleEdgePen(COLORREF color, int width);
HPEN MarkPen(COLORREF color, int width);

// The system DPI (the screen's LOGPIXELSX), 96 when it cannot be read.
int SystemDpi();
// The DPI of each monitor: its own where the system tells it (Windows 8.1 and later), else the
// system DPI. The system's function is looked up once, for the life of this object.
class CMonitorDpi {
public:
    CMonitorDpi();
    ~CMonitorDpi();
    int Of(HMONITOR monitor) const;

    CMonitorDpi(const CMonitorDpi&) = delete;
    CMonitorDpi& operator=(const CMonitorDpi&) = delete;

private:
    HMODULE library = nullptr;
    void* function = nullptr;
    int systemDpi;
};

// Coordinates: model (handle 0 at the origin after every layout), window = model +
// (originX, originY), screen = model + screenOrigin. The window handle is never stored:
// every operation that needs it receives it.
class CRuler {
public:
    CRuler();
    virtual ~CRuler();

    // Implemented by each ruler.
    virtual void DrawNumbers(HDC dc) = 0;
    virtual void ReserveMarks(int samples, int factor) = 0;
    // False when the buffers that ReserveMarks sized ran out: the layout is made again with
    // a larger factor.
    virtual bool MakeMarks(int samples) = 0;
    virtual int GetMenuIndex() = 0;
    // After UseDpi changed the DPI, before the layout at the new sizes.
    virtual void SizesChanged() { }
    // What a ruler keeps in its undo states beyond the handles, the side and the lock.
    virtual void KeepInState(RulerState&) const { }
    virtual void TakeFromState(const RulerState&) { }

    // Model
    void Normalize(HWND window);
    // Brings the handles onto the monitors by PlaceHandles; screenOrigin must be current.
    void ClampToWorkArea(HWND window);

    // Layout and drawing
    void Initialize(HWND window);
    bool Rebuild(HWND window);  // true: handles too close together, nothing changed
    // The window side of a layout with its new region (which it takes over); false always.
    bool ShowLayout(HWND window, HRGN newRegion);
    // The same for a layered window: its picture, shown with its place and size in one step.
    bool ShowPicture(HWND window);
    // Where the window stands for a band filling the box: the box, or during a drag a frame
    // with room around it; roomy tells whether it is larger than the box.
    ScreenRect WindowFrame(HWND window, int left, int top, int right, int bottom,
                           bool& roomy) const;
    // After a layout that ended before moving the window.
    void KeepWindowOrigin(HWND window);
    void Paint(HDC dc);
    // The handles, the selection, the graduations and the numbers; in a smooth layered
    // picture the handles and graduations anti-aliased straight into its pixels.
    void DrawBody(HDC dc);
    void DrawNumber(int angle, HDC dc, int x, int y, int value);
    void DrawNumber(int angle, HDC dc, int x, int y, const wchar_t* text);

    // Mouse and keyboard
    int HitTest(int x, int y) const;
    bool UpdateCursor(POINT point);
    bool Nudge(HWND window, int dx, int dy);
    void BeginDrag(POINT point, HWND window);
    // False: no drag of this window under way. A slow drag (Ctrl held) moves the handle a
    // quarter of the pointer's way, whole pixels at a time, the rest kept for the next step.
    bool DragTo(POINT point, HWND window, bool slow = false);
    // Ends a drag. Given the window, a dragged handle whose centre no monitor shows comes to
    // the nearest point that one does; true when it moved.
    bool EndDrag(HWND window = nullptr);
    // Brings handle i back to the nearest point that a monitor shows; true when it moved.
    bool BringBack(HWND window, int i);
    // The menu's commands act on the handle under the point, or on handle `handle` when given
    // (0 to count - 1).
    // atSelection: the menu was opened from the keyboard at the selected handle `handle`.
    void ShowContextMenu(POINT screenPoint, HWND window, int handle = -1, bool atSelection = false);
    void Refresh(HWND window);
    // Whether a handle can be added beyond the end under the last right click: the command is
    // offered only then.
    bool CanAddHandle(HWND window) const;
    void AddHandle(HWND window);
    // Puts a handle at index at (0 to count); the layout is the caller's.
    void SpliceHandle(int at, POINT point);
    void DeleteHandle(HWND window);
    void Flip(HWND window);
    void ReverseMarks(HWND window);
    bool SideValue() const;  // which side of a locked pair the band lies on

    // The keyboard's handle (view/Selection.cpp). Whether the pointer lies on the band or on a
    // handle: the keys then act on what is under it, as they always did.
    bool PointerOver(HWND window) const;
    // Whether the arrow and Delete keys act on the selected handle: there is one, and the
    // pointer is away from the ruler.
    bool KeysOnSelection(HWND window) const;
    // Where the read-out measures to and stands beside, on the screen: the selected handle's
    // centre with the keys on the selection, else the pointer.
    POINT ReadoutPoint(HWND window) const;
    // Selects handle index (-1: none) and lays the ruler out again when that changes the mark.
    void Select(HWND window, int index);
    // Tab and Shift+Tab: the next or the previous handle, round the row.
    void SelectNext(HWND window, bool forward);
    // Shift+F10 and the Menu key: the context menu at the pointer when it is over the ruler,
    // else at the selected handle, or at handle 0 without a selection.
    void ShowKeyboardMenu(HWND window);
    // The mark of the selected handle, drawn over the handles.
    void DrawSelection(HDC dc) const;
    // One arrow-key step of handle index, as Nudge steps the handle under the pointer but
    // without moving the pointer; true when it was laid out, with the step it took (a lock or
    // the edge of the monitors may shorten it) in `taken`.
    bool StepHandle(HWND window, int index, int dx, int dy, POINT* taken = nullptr);

    // After the monitors or their work areas changed: the placement rule again, and a layout.
    void PlaceAgain(HWND window);

    // DPI (view/Dpi.cpp). The sizes at this DPI and the numbers' font at their height; the
    // layout is the caller's.
    void UseDpi(int dpi);
    // The DPI of the home monitor of the handles, origin their screen offset.
    int HomeDpiAt(HWND window, POINT origin) const;
    // When the handles' home monitor has another DPI than the sizes (after a drag, or when the
    // system says the window's DPI changed), the ruler is laid out again at that DPI, the
    // handles staying where they are on the screen. True when the sizes changed.
    bool FollowHomeDpi(HWND window);
    // The handle cursor for the sizes' DPI, loaded again only when its size changes.
    void LoadHandCursor(HWND window);

    // Editing beyond the add and delete commands, and undo (view/Edit.cpp).
    // The handles where the screen shows them, the band's side and the lock.
    RulerState State(HWND window);
    // Back to a state that State gave, kept on the placement area, laid out once.
    void Restore(HWND window, const RulerState& state);
    // A change of the handles, the side or the lock begins, and ends as one step to undo; `row`
    // names what an arrow-key step moved, so that the steps of one row undo together.
    void BeginChange(HWND window);
    void EndChange(HWND window, int row = kNoRow);
    template <class Change> void Step(HWND window, Change change)
    {
        BeginChange(window);
        change();
        EndChange(window);
    }
    bool Undo(HWND window);  // false: nothing to undo
    bool Redo(HWND window);
    // An arrow-key step of the handle under the pointer, or of the whole window, as a step of
    // the row of what it moves; Nudge's result. With the keys on the selection
    // (KeysOnSelection), a step of the selected handle instead, in that handle's row.
    bool NudgeStep(HWND window, int dx, int dy);
    // Whether the pointer, in client coordinates, lies on the band (inside the window region,
    // or for a layered window among the rows of the band's outline).
    bool OnBand(HWND window, POINT client) const;
    // A layered window's answer to WM_NCHITTEST at a screen point: the client where the band
    // is, transparent elsewhere, so that the pointer reaches the window beneath there.
    LRESULT HitTestWindow(HWND window, POINT screen) const;
    // A handle inserted on the curve at the point nearest to a screen point on the band and off
    // every handle; false, with nothing changed, where there is none. `search` also measures
    // the change and looks for the pixel that changes the curve least.
    bool InsertionAt(HWND window, POINT screen, bool search, Insertion* insertion) const;
    bool InsertHandleAt(HWND window, POINT screen);
    // A handle inserted on the curve halfway along it from handle `handle` to the next one (to
    // the one before, for the last), by the same rule as at a click; the new handle is
    // selected. False, with nothing changed, where there is no room.
    bool InsertionBeside(int handle, bool search, Insertion* insertion) const;
    bool InsertHandleBeside(HWND window, int handle);
    // The menu's insertion, at the last right click, or beside the selected handle that a menu
    // opened from the keyboard stands at.
    bool CanInsertAtMenu(HWND window) const;
    bool InsertHandle(HWND window);
    // The Insert and Delete keys: insert where the pointer is on the band, delete the handle
    // under it, as the menu commands do (with the keys on the selection: insert beside the
    // selected handle, delete it); the selection goes to a neighbour.
    bool InsertAtPointer(HWND window);
    bool DeleteAtPointer(HWND window);
    // Replaces every handle by a new row in screen coordinates and lays the ruler out once,
    // on the side the band had; the lock goes. False, with nothing changed, for a row that
    // cannot be laid out.
    bool ReplaceHandles(HWND window, const POINT* screen, int n);
    // Fit to the line (view/Fit.cpp). The handles laid on the line that the picture shows under
    // them: the curve ruler's traced from the first through each to the last (bar false), the
    // scale's two on the ends of the straight bar under its end handles (bar true). The
    // line-fit status: kFitOk, or why nothing changed (for the scale also a BarDoubt).
    int FitToPicture(HWND window, const CScreenPicture& picture, bool bar);
    // Takes the picture without the program's windows in `own` and fits, as one step to undo;
    // a failure is told near the pointer for a few seconds. True when the handles changed.
    bool FitToScreen(HWND window, const HWND* own, int ownCount, bool bar);
    // The failure's text goes when its time is up; until then the read-out keeps away.
    void EndFitTip(HWND window);

    // Read-out: pixels along the measuring edge from handle 0 to the sample nearest the
    // pointer (ReadoutPoint), by the lengths of the last layout; -1 before the first layout.
    double PixelsAtPointer(HWND window) const;
    bool AddedPlace(HWND window, POINT* added) const;
    POINT OriginOnScreen(HWND window) const;
    // Shows text in this ruler's read-out tooltip beside the pointer (ReadoutPoint), off the band.
    void ShowTip(HWND window, const wchar_t* text);

    RulerSizes sizes;  // of the drawing and handling, at the home monitor's DPI
    COLORREF backColor;
    COLORREF circleColor;
    COLORREF edgeColor;
    COLORREF markColor;
    CNaturalSpline spline;
    int count;
    CArray<int> xs;
    CArray<int> ys;
    CArray<POINT> handles;
    bool reversed;
    CArray<POINT> markPoints;
    CArray<DWORD> markCounts;
    int markCount;
    CArray<POINT> numberPoints;
    CArray<int> numberAngles;
    int numberCount;
    CArray<double> sampleXs;
    CArray<double> sampleYs;
    int dragIndex;
    bool dragging;  // from BeginDrag until EndDrag
    bool loose;     // the window has room around the band's box, as a drag leaves it
    int menuIndex;
    POINT dragOffset;
    POINT dragPointer = {0, 0};    // the pointer on the screen at the drag's last step
    POINT slowRemainder = {0, 0};  // what a slow drag has not yet moved, in quarter pixels
    int steppedIndex = -1;         // the handle that the last arrow-key step moved
    int originX;
    int originY;
    POINT screenOrigin;
    HBITMAP bitmap;
    HRGN region;
    // A layered window (WS_EX_LAYERED from Initialize on) shows a picture with per-pixel alpha
    // instead of a region and a paint; `bitmap` is then a 32-bpp top-down DIB section whose
    // bits are `picturePixels`, `imageStride` pixels a row.
    bool layered = false;
    bool smooth = true;  // the outline's alpha anti-aliased rather than the rows' hard edge
    int opacity = 100;   // the band's background, in percent; the rest stays opaque
    std::uint32_t* picturePixels = nullptr;
    int imageStride = 0;
    int imageHeightNow = 0;
    CArray<std::uint8_t> alpha;  // the outline's alpha of the last picture, a row per window row
    // The picture's pixels in window coordinates while a smooth layered layout draws them.
    struct SmoothTarget {
        std::uint32_t* pixels = nullptr;
        int stride = 0;
        int width = 0;
        int height = 0;
    };
    SmoothTarget smoothTarget;
    void DrawSmoothHandles(const SmoothTarget& target) const;
    void DrawSmoothMarks(const SmoothTarget& target) const;
    BandScratch outline;  // the outline polygon and its rows, kept between layouts
    HCURSOR handCursor;   // this ruler's own, or null while none could be loaded
    int handCursorSize = 0;  // its width and height
    HFONT font;
    CLabelCache labels;  // the number labels drawn before, kept for the next layouts
    int lock;  // 0 none, 1 horizontal, 2 vertical (two-handle reference scale only)
    bool dragSide;
    CArcLength arc;       // cumulative lengths of the samples, laid out with them
    CReadoutTip readout;  // the tooltip of this ruler's window
    POINT menuPoint;      // screen point of the last right click
    bool menuAtSelection = false;  // the last menu stands at the selected handle, from the keys
    CUndoHistory history;
    RulerState changeStart;  // the state the change under way began from
    bool changeOpen;
    bool fitTipShown;  // the read-out's tooltip tells of a failed fit
    CLostMark lostMark;  // where the failed fit lost the line, while its text is shown
    bool lostKnown;      // the last failed fit said where (lostAt, screen coordinates)
    POINT lostAt;
    int selected;      // the handle that Tab selected for the keys, -1 for none
    // The decimal separator of the read-out and the copy: the user's, as the program last read
    // it from the locale.
    wchar_t decimal[kDecimalLength];

    CRuler(const CRuler&) = delete;
    CRuler& operator=(const CRuler&) = delete;
};
