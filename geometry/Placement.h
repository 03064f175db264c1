// Where a ruler's handles may lie on a desktop of one or more monitors: the rule that brings
// handles that no monitor shows back onto one, keeping the ruler's shape where it fits.
#pragma once
#include "geometry/Point.h"

// A rectangle in screen pixels, right and bottom excluded, like the platform's RECT.
struct ScreenRect {
    int left;
    int top;
    int right;
    int bottom;
};

// One monitor: its whole rectangle, and the part of it where a ruler may lie (the work area,
// or the whole monitor for a ruler kept in front of the taskbar).
struct MonitorArea {
    ScreenRect bounds;
    ScreenRect area;
};

// Every monitor the ruler can be placed on; the first is the primary monitor. A system with
// more monitors than this places rulers on the first kMaxMonitors only.
constexpr int kMaxMonitors = 16;
struct Desktop {
    MonitorArea monitors[kMaxMonitors];
    int count = 0;
};

// Handles keep this far from the edges of the placement area, so that they can be grabbed.
constexpr int kPlacementInset = 16;

// The monitor that shows a ruler (its handles in model coordinates, origin their screen
// offset): the one that shows the largest part of the handles' box grown by the inset, or,
// when no monitor shows any of it, the nearest one; ties go to the earlier monitor. -1 for a
// desktop without monitors or a ruler without handles.
int HomeMonitor(const Desktop& desktop, POINT origin, const int* xs, const int* ys, int count);

// Shifts the handles as a whole so that they fit into area (screen coordinates, inset by
// kPlacementInset on every side), then clamps each into it. Across the box, the shift first
// brings the right (bottom) edge in and then the left (top) edge, so that left and top win
// when the handles do not fit.
void FitHandles(ScreenRect area, POINT origin, int* xs, int* ys, int count);

// The placement rule for a ruler whose handles are given in model coordinates, origin being
// their screen offset:
// 1. A ruler whose every handle lies in place, at least kPlacementInset pixels inside the
//    areas of the monitors taken together, does not move: one laid across the shared edge of
//    two monitors stays across it.
// 2. Otherwise the handles are fitted (FitHandles) into the box of the areas of the monitors
//    that show the ruler; that is kept when it leaves every handle in place.
// 3. Otherwise they are fitted into the area of the home monitor (HomeMonitor), so that a
//    ruler whose monitor is gone comes back whole onto the nearest one.
// With one monitor, steps 2 and 3 both fit into its area, so the rule is FitHandles there.
void PlaceHandles(const Desktop& desktop, POINT origin, int* xs, int* ys, int count);
