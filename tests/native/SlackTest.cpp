// The window's room around the band's box during a drag, and the image's sides in steps.
#include "geometry/Slack.h"

#include <doctest.h>

#include <climits>

namespace {

bool Same(const ScreenRect& a, const ScreenRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_CASE("the window keeps its frame while it holds the box with at most four slack to spare")
{
    const int s = 10;
    const ScreenRect frame = {100, 200, 400, 360};  // 300 x 160
    struct Case {
        const char* what;
        ScreenRect box;
        bool kept;
    };
    const Case cases[] = {
        {"the box in the middle", {110, 210, 390, 350}, true},
        {"the box on the frame's edges", {100, 200, 400, 360}, true},
        {"a pixel beyond the left", {99, 210, 390, 350}, false},
        {"a pixel beyond the bottom", {110, 210, 390, 361}, false},
        {"narrower by four slack", {120, 210, 380, 350}, true},
        {"narrower by four slack and a pixel", {120, 210, 379, 350}, false},
        {"lower by four slack and a pixel", {110, 200, 390, 319}, false},
        {"an empty box in the frame", {150, 250, 150, 250}, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const ScreenRect got = FrameAround(frame, c.box, s);
        const ScreenRect grown = {c.box.left - s, c.box.top - s, c.box.right + s, c.box.bottom + s};
        CHECK(Same(got, c.kept ? frame : grown));
    }
    // Without slack the window is the box; boxes at the ends of the coordinates do not wrap.
    CHECK(Same(FrameAround(frame, {110, 210, 390, 350}, 0), {110, 210, 390, 350}));
    const ScreenRect far = FrameAround(frame, {INT_MIN + 3, 0, INT_MAX - 3, 10}, s);
    CHECK(Same(far, {INT_MIN, -s, INT_MAX, 10 + s}));
}

TEST_CASE("the image's side grows and shrinks in whole steps")
{
    struct Case {
        int have, need, side;
    };
    const Case cases[] = {
        {0, 1, kImageStep},                       // the first image
        {0, kImageStep, kImageStep},              // a whole step exactly
        {kImageStep, kImageStep + 1, 2 * kImageStep},  // grows by a step
        {3 * kImageStep, 2 * kImageStep, 3 * kImageStep},  // one step to spare is kept
        {4 * kImageStep, 2 * kImageStep, 2 * kImageStep},  // two are not
        {3 * kImageStep + 5, 300, 3 * kImageStep + 5},     // a side of another size that covers
        {200, 0, 200},                            // nothing to cover
        {0, INT_MAX - 1, INT_MAX - 1},            // past the last whole step
    };
    for (const Case& c : cases) {
        CAPTURE(c.have);
        CAPTURE(c.need);
        CHECK(ImageSide(c.have, c.need) == c.side);
    }
}
