// Fit to the line: the screen under the rulers taken without them, the line under a ruler's
// handles traced, and the new row of handles laid out as one step to undo; a failure is told in
// the read-out's tooltip and changes nothing.
#include "view/Ruler.h"

#include <vector>

#include "geometry/BarFit.h"
#include "geometry/LineFit.h"
#include "resources/resource.h"

namespace {

// How long the text of a failed fit stays beside the pointer.
constexpr UINT kFitTipMilliseconds = 4000;

UINT FailureText(int status)
{
    switch (status) {
    case kFitLost:
        return IDS_FIT_LOST;
    case kFitTooShort:
        return IDS_FIT_SHORT;
    default:
        return IDS_FIT_NO_LINE;
    }
}

// The scale's failures name what was wrong with the bar.
UINT BarFailureText(int status)
{
    switch (status) {
    case kBarEndCovered:
        return IDS_FIT_BAR_COVERED;
    case kBarEndTwofold:
        return IDS_FIT_BAR_TWOFOLD;
    case kBarOneTick:
        return IDS_FIT_BAR_ONE_TICK;
    case kBarEndRagged:
        return IDS_FIT_BAR_RAGGED;
    case kFitLost:
        return IDS_FIT_BAR_FAR;
    case kFitNoLine:
        return IDS_FIT_BAR_NONE;
    default:
        return FailureText(status);
    }
}

}  // namespace

int CRuler::FitToPicture(HWND window, const CScreenPicture& picture, bool bar)
{
    if (count < 2 || !picture.Pixels())
        return kFitBadInput;
    ImageView image;
    image.pixels = picture.Pixels();
    image.width = picture.Width();
    image.height = picture.Height();
    image.stride = picture.Width();
    Normalize(window);
    std::vector<POINT> screen(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        screen[static_cast<size_t>(i)] = POINT{xs.data[i] + screenOrigin.x, ys.data[i] + screenOrigin.y};

    if (bar) {
        const BarFitResult fit =
            FitBarToLine(image, picture.Origin(), screen.front(), screen.back());
        if (fit.status != kFitOk)
            return fit.doubt != kBarNoDoubt ? static_cast<int>(fit.doubt) : static_cast<int>(fit.status);
        // A lock stays only while the bar runs along its axis.
        const bool keepsLock = (lock == 1 && fit.ends[0].y == fit.ends[1].y) ||
            (lock == 2 && fit.ends[0].x == fit.ends[1].x);
        const int oldLock = lock;
        lock = keepsLock ? lock : 0;
        if (!ReplaceHandles(window, fit.ends, 2)) {
            lock = oldLock;
            return kFitTooShort;
        }
        return kFitOk;
    }
    // Consecutive handles farther apart than the grab radius, so that each can be taken.
    const FitResult fit = FitCurveToLine(image, picture.Origin(), screen.data(), count,
                                         sizes.handleRadius + 1);
    if (fit.status != kFitOk)
        return fit.status;
    if (!ReplaceHandles(window, fit.handles.data(), static_cast<int>(fit.handles.size())))
        return kFitTooShort;
    return kFitOk;
}

bool CRuler::FitToScreen(HWND window, const HWND* own, int ownCount, bool bar)
{
    readout.Hide();
    CScreenPicture picture;
    int status = kFitBadInput;
    if (picture.Take(window, own, ownCount))
        Step(window, [&] { status = FitToPicture(window, picture, bar); });
    if (status == kFitOk)
        return true;
    wchar_t text[64];
    FormatReadoutString(window, bar ? BarFailureText(status) : FailureText(status), text, 64, nullptr);
    ShowTip(window, text);
    fitTipShown = true;
    SetTimer(window, IDT_FIT_TIP, kFitTipMilliseconds, nullptr);
    return false;
}

void CRuler::EndFitTip(HWND window)
{
    KillTimer(window, IDT_FIT_TIP);
    if (fitTipShown)
        readout.Hide();
    fitTipShown = false;
}
