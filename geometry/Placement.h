// Where a ruler's handles may lie on a desktop of one or more monitors: the rule that brings
// handles that no monitor shows back onto one, keeping the ruler's shape where it fits.
#pragma once
#include "geometry/Point.h"
#include "geometry/Sizes.h"

// A rectangle in screen pixels, right and bottom excluded, like the platform's RECT.
struct ScreenRect {
    int left;
    int top;
    int right;
    int bottom;
};

// One monitor: its whole rectangle, the part of it where a ruler may lie (the work area, or
// the whole monitor for a ruler kept in front of the taskbar), and its DPI.
struct MonitorArea {
    ScreenRect bounds;
    ScreenRect area;
    int dpi = kBaseDpi;
};

// Every monitor the ruler can be placed on; the first is the primary monitor. A system with
// more monitors than this places rulers on the first kMaxMonitors only.
constexpr int kMaxMonitors = 16;
// Handles keep this far from the edges of the placement area, so that they can be grabbed
// (at 100 %; a desktop gives the inset of the ruler placed on it).
constexpr int kPlacementInset = kBaseSizes.placementInset;
struct Desktop {
    MonitorArea monitors[kMaxMonitors];
    int count = 0;
    int inset = kPlacementInset;
};

// The monitor that shows a ruler (its handles in model coordinates, origin their screen
// offset): the one that shows the largest part of the handles' box grown by the inset, or,
// when no monitor shows any of it, the nearest one; ties go to the earlier monitor. -1 for a
// desktop without monitors or a ruler without handles.
int HomeMonitor(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count);
// The DPI of that monitor, kBaseDpi when there is none: the DPI the ruler is drawn at.
int HomeDpi(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count);

// Shifts the handles as a whole so that they fit into area (screen coordinates, inset by
// `inset` on every side), then clamps each into it. Across the box, the shift first
// brings the right (bottom) edge in and then the left (top) edge, so that left and top win
// when the handles do not fit.
void FitHandles(ScreenRect area, POINT origin, int* xs, int* ys, int count,
                int inset = kPlacementInset);

// Whether a handle at this screen point lies in place: the square of the desktop's inset
// around it lies on the areas of the monitors taken together.
bool HandleInPlace(const Desktop& desktop, POINT point);

// The smallest whole shift of the handles (model coordinates, origin their screen offset) that
// puts every one of them in place on the desktop: the shortest, and among shifts of one length
// the one that moves least down, then least right. False when no shift does.
bool SmallestShift(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count,
                   long long* shiftX, long long* shiftY);

// The placement rule for a ruler whose handles are given in model coordinates, origin being
// their screen offset:
// 1. A ruler whose every handle lies in place, at least the inset inside the
//    areas of the monitors taken together, does not move: one laid across the shared edge of
//    two monitors stays across it.
// 2. Otherwise the ruler is moved as a whole by the smallest shift that puts every handle in
//    place (SmallestShift), keeping its shape: a handle in a corner that no monitor shows
//    moves the ruler only as far as that handle needs, and a ruler off the top of two
//    monitors comes straight down across both.
// 3. When no shift does, the handles are fitted (FitHandles) into the box of the areas of the
//    monitors that show the ruler; that is kept when it leaves every handle in place.
// 4. Otherwise they are fitted into the area of the home monitor (HomeMonitor), so that a
//    ruler whose monitor is gone comes back onto the nearest one.
// With one monitor, steps 2 to 4 all come to FitHandles into its area.
void PlaceHandles(const Desktop& desktop, POINT origin, int* xs, int* ys, int count);

// The point nearest to this screen point that a monitor shows (on a monitor's whole rectangle,
// taskbar included): the point itself when one shows it; ties go to the earlier monitor. With
// keep 1 only points on the point's row count, with keep 2 only those on its column (a locked
// pair stays straight). The point stays as it is when no monitor shows one of them.
POINT NearestShownPoint(const Desktop& desktop, POINT point, int keep = 0);

// Handles added at an end lie this far beyond it (at 100 %).
constexpr int kAddedHandleStep = kBaseSizes.addedStep;

// Where a handle added beyond the end handle `end` (its neighbour `neighbour`, both in model
// coordinates, origin their screen offset) goes, in model coordinates:
// 1. kAddedHandleStep beyond the end on the line from its neighbour through it, rounded (when
//    the two coincide, that far left of the end), when that lies in place;
// 2. otherwise as far from the end, turned from that line by 15, 30, ... up to 135 degrees,
//    each turn tried clockwise (on the screen) first: along the edge the end lies at;
// 3. otherwise the in-place point nearest to the place of step 1, when it lies farther than
//    kAddedHandleGap from the end.
// False when none of them does: the end lies where no new handle can be laid beside it.
// `step` and `gap` stand for the two distances at another DPI.
constexpr int kAddedHandleGap = kBaseSizes.handleGap;
bool AddedHandlePlace(const Desktop& desktop, POINT origin, POINT end, POINT neighbour,
                      POINT* added, int step = kAddedHandleStep, int gap = kAddedHandleGap);

// Where the read-out tooltip, width x height pixels, goes for a pointer on a ruler, as its
// top-left corner on the screen. The band lies beside the measuring edge point (edgeX, edgeY)
// nearest the pointer, in the direction of the unit normal (bandX, bandY). The tooltip is
// whole on the monitor (when it fits there; else its left and top edges win) and off the band
// near the pointer and the pointer itself, tried in this order: below and right of the
// pointer; on the side of the measuring edge away from the band, centred on the normal through
// the pointer's edge point; above and right of the pointer; below and left; above and left.
// When none of these is clear, the first, kept on the monitor. The offsets and the band's
// extent are those of `sizes`.
POINT ReadoutTipPlace(ScreenRect monitor, int width, int height, POINT pointer, double edgeX,
                      double edgeY, double bandX, double bandY,
                      const RulerSizes& sizes = kBaseSizes);
