// The window's room around the band's box during a drag and the image's size in steps.
#include "geometry/Slack.h"

#include <climits>

namespace {

bool Holds(const ScreenRect& outer, const ScreenRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
        outer.bottom >= inner.bottom;
}

// Widths and heights summed in 64 bits: the boxes come from screen coordinates of any size.
long long Side(int low, int high)
{
    return static_cast<long long>(high) - low;
}

int Clamped(long long v)
{
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

ScreenRect FrameAround(const ScreenRect& frame, const ScreenRect& box, int slack)
{
    if (slack <= 0)
        return box;
    const long long most = 4LL * slack;
    if (Holds(frame, box) && Side(frame.left, frame.right) - Side(box.left, box.right) <= most &&
        Side(frame.top, frame.bottom) - Side(box.top, box.bottom) <= most)
        return frame;
    return ScreenRect{Clamped(static_cast<long long>(box.left) - slack),
                      Clamped(static_cast<long long>(box.top) - slack),
                      Clamped(static_cast<long long>(box.right) + slack),
                      Clamped(static_cast<long long>(box.bottom) + slack)};
}

int ImageSide(int have, int need)
{
    if (need <= 0)
        return have;
    const long long covering =
        (static_cast<long long>(need) + kImageStep - 1) / kImageStep * kImageStep;
    if (have >= need && have <= covering + kImageStep)
        return have;
    return covering > INT_MAX ? need : static_cast<int>(covering);
}
