// The reference scale's fit: the ends of the straight scale bar under the scale's two handles in
// a picture of the screen, measured as a map reader measures each common style of bar. The
// picture, its frames and the failures are those of the curve's fit (geometry/LineFit.h), and
// so is its contract.
#pragma once
#include "geometry/LineFit.h"
#include "geometry/LinePicture.h"

// The kinds of scale bar the fit tells apart.
enum BarStyle {
    kBarUnknown = 0,
    kBarSolid,   // one filled bar or plain line: measured from end face to end face
    kBarBlocks,  // alternating filled and empty blocks, in one or two rows: their outer ends
    kBarTicked,  // a line with a tick at each end, maybe more between: the end ticks' centres
};

// Why a bar fit refused although it found a bar: the picture allows more than one answer.
// The values lie apart from every FitStatus, so that one number can carry either.
enum BarDoubt {
    kBarNoDoubt = 0,
    kBarEndCovered = 100,  // something lies over an end (a label): where the bar stops is hidden
    kBarEndTwofold,        // the line runs on past its last tick: the tick or the line's end
    kBarOneTick,           // one end has a tick and the other none
    kBarEndRagged,         // the bar's rows stop at different places: no one end face
};

struct BarFitResult {
    FitStatus status = kFitBadInput;
    int handle = -1;           // 0 or 1 for a failure about one end, -1 for none
    BarDoubt doubt = kBarNoDoubt;  // with status kFitLost: why the bar's ends are not sure
    BarStyle style = kBarUnknown;  // the bar's kind, once one was found
    POINT ends[2] = {};        // new end handles in screen coordinates, first and last
    double length = 0.0;       // the bar's length between its ends as measured, sub-pixel
    double endX[2] = {}, endY[2] = {};  // the bar's end points on its axis, screen coordinates
};

// Finds the straight bar or line (up to 20 pixels thick, in any colour that stands out from what
// lies around it) that runs the handles' way (within 15 degrees) and passes within
// kFitSearchRadius of the line between them, tells its style and returns its ends: a solid bar's
// and a plain line's end faces (where its ink falls to half, so that the length counts its whole
// drawn extent), the outer ends of the first and last of a row of blocks, the centres of the end
// ticks of a line with ticks; labels above or below the bar are left aside. Also returns the two
// integer handles within a pixel and a half of the ends whose distance comes closest to the
// length between them (on one pixel row or column when the bar runs along one, within 0.3
// degree, so that a locked scale can stay locked). Each end must lie within twice
// kFitSearchRadius of its handle along the bar (else kFitLost for that handle, without a doubt).
// Where the picture allows more than one end (something lies over it, a line runs on past its
// last tick) the fit refuses with kFitLost and the doubt. The first end stays the one near
// `first`. A bar drawn without anti-aliasing shows its ends only to the pixel.
BarFitResult FitBarToLine(const ImageView& image, POINT imageOffset, POINT first, POINT last);
