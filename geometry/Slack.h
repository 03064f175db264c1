// The room a ruler's window keeps around the band's box while a drag goes on, so that most
// steps of a drag reshape the window without moving or sizing it, and the image's size, which
// grows in steps.
#pragma once
#include "geometry/Placement.h"

// The image's sides are whole multiples of this.
constexpr int kImageStep = 128;

// The window for a band whose box (screen coordinates) is `box`, given the window `frame` it
// has now: the frame itself while it holds the box and is at most 4 slack wider and higher
// than the box, else the box grown by `slack` on every side (a ruler's is its sizes'
// frameSlack). A slack of 0 gives the box.
ScreenRect FrameAround(const ScreenRect& frame, const ScreenRect& box, int slack);

// The side of an image that must cover `need` pixels and has `have` now: `have` while it covers
// `need` and is no more than one step beyond the step that covers it, else `need` rounded up
// to a whole step. Sides of 0 or below need no image and keep what there is.
int ImageSide(int have, int need);
