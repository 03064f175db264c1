// Placement of handles on desktops of one or more monitors.
#include "geometry/Placement.h"

#include <doctest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

MonitorArea Plain(ScreenRect r)
{
    return {r, r};
}

Desktop Make(std::initializer_list<MonitorArea> monitors)
{
    Desktop d;
    for (const MonitorArea& m : monitors)
        d.monitors[d.count++] = m;
    return d;
}

// A 1920 x 1080 primary monitor with a 40-pixel taskbar at the bottom.
const MonitorArea kPrimary = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};

struct Layout {
    const char* name;
    Desktop desktop;
};

const Layout kSideBySide = {"two side by side",
                            Make({kPrimary, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}}})};
const Layout kLeft = {"one to the left", Make({kPrimary, Plain({-1280, 0, 0, 1024})})};
const Layout kAbove = {"one above", Make({kPrimary, Plain({0, -900, 1600, 0})})};
// A smaller second monitor whose taskbar stands on its left side.
const Layout kSideTaskbar = {"taskbar on the side",
                             Make({kPrimary, {{1920, 0, 3200, 1024}, {1984, 0, 3200, 1024}}})};
const Layout kPrimaryOnly = {"the second monitor removed", Make({kPrimary})};
const Layout kSmall = {"one 800 x 600 monitor", Make({Plain({0, 0, 800, 600})})};

struct Case {
    const char* name;
    const Layout* layout;
    POINT origin;
    std::vector<POINT> handles;  // model coordinates before
    std::vector<POINT> want;     // and after
};

void Check(const Case& c)
{
    CAPTURE(c.layout->name);
    CAPTURE(c.name);
    std::vector<int> xs, ys;
    for (const POINT& p : c.handles) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    PlaceHandles(c.layout->desktop, c.origin, xs.data(), ys.data(), static_cast<int>(xs.size()));
    for (std::size_t i = 0; i < c.want.size(); ++i) {
        CAPTURE(i);
        CHECK(xs[i] == c.want[i].x);
        CHECK(ys[i] == c.want[i].y);
    }
}

}  // namespace

TEST_CASE("a ruler that every handle of lies on some monitor stays where it was laid")
{
    const Case cases[] = {
        {"on the second monitor", &kSideBySide, {0, 0}, {{2500, 300}, {2800, 500}}, {}},
        {"left of the primary, at negative x", &kLeft, {0, 0}, {{-1000, 200}, {-600, 400}}, {}},
        {"above the primary, at negative y", &kAbove, {0, 0}, {{300, -500}, {700, -400}}, {}},
        {"across the shared edge", &kSideBySide, {0, 0}, {{1800, 500}, {2100, 520}}, {}},
        {"handles right at the shared edge", &kSideBySide, {0, 0}, {{1910, 500}, {1930, 600}}, {}},
        {"across the edge to the monitor above", &kAbove, {0, 0}, {{400, -20}, {420, 30}}, {}},
        {"given in model coordinates", &kLeft, {-1000, 200}, {{0, 0}, {400, 200}}, {}},
    };
    for (Case c : cases) {
        c.want = c.handles;
        Check(c);
    }
}

TEST_CASE("stray handles come back onto the monitors, keeping the ruler's shape where it fits")
{
    const Case cases[] = {
        {"across the edge, one handle below both: shifted up, still across",
         &kSideBySide,
         {0, 0},
         {{1800, 500}, {2100, 1200}},
         {{1800, 324}, {2100, 1024}}},
        {"on the second monitor, past its right edge",
         &kSideBySide,
         {0, 0},
         {{3500, 300}, {3900, 300}},
         {{3424, 300}, {3824, 300}}},
        {"left of everything: onto the left monitor, not the primary",
         &kLeft,
         {0, 0},
         {{-1500, 200}, {-1200, 300}},
         {{-1264, 200}, {-964, 300}}},
        {"over the side taskbar: whole onto the monitor that shows most of it",
         &kSideTaskbar,
         {0, 0},
         {{1800, 500}, {1950, 500}, {2500, 500}},
         {{2000, 500}, {2150, 500}, {2700, 500}}},
        {"the monitor above gone: down onto the primary",
         &kPrimaryOnly,
         {0, 0},
         {{300, -500}, {700, -400}},
         {{300, 16}, {700, 116}}},
        {"the second monitor gone: onto the nearest, whole",
         &kPrimaryOnly,
         {0, 0},
         {{2500, 300}, {2800, 500}},
         {{1604, 300}, {1904, 500}}},
        {"gone, and wider than the primary: left wins, the rest clamps",
         &kPrimaryOnly,
         {0, 0},
         {{2000, 300}, {3000, 300}, {4500, 300}},
         {{16, 300}, {1016, 300}, {1904, 300}}},
        {"far beyond the second monitor: onto it, the nearest",
         &kSideBySide,
         {0, 0},
         {{5000, 300}, {5200, 300}},
         {{3624, 300}, {3824, 300}}},
        {"32-bit extremes on two monitors: spread over both, left and top win",
         &kSideBySide,
         {0, 0},
         {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}},
         {{16, 1024}, {3824, 16}}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_CASE("with one monitor, handles are shifted into the inset area and then clamped")
{
    const Case cases[] = {
        {"shifted left by the overhang",
         &kSmall,
         {0, 0},
         {{700, 300}, {900, 300}},
         {{584, 300}, {784, 300}}},
        {"wider than the area: left wins, the rest clamps",
         &kSmall,
         {0, 0},
         {{-100, 300}, {1000, 300}},
         {{16, 300}, {784, 300}}},
        {"taller than the area: top wins",
         &kSmall,
         {0, 0},
         {{300, -50}, {300, 2000}},
         {{300, 16}, {300, 584}}},
        {"the area is taken in model coordinates",
         &kSmall,
         {100, 50},
         {{0, 0}, {700, 0}},
         {{-16, 0}, {684, 0}}},
        {"handles at both ends of the 32-bit range",
         &kSmall,
         {0, 0},
         {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}},
         {{16, 584}, {784, 16}}},
        {"far off-screen handles keep their shape",
         &kSmall,
         {0, 0},
         {{INT_MAX - 100, INT_MIN}, {INT_MAX, INT_MIN + 50}},
         {{684, 16}, {784, 66}}},
        {"a handle 15 pixels from the edge moves in by one",
         &kSmall,
         {0, 0},
         {{15, 300}, {400, 300}},
         {{16, 300}, {401, 300}}},
    };
    for (const Case& c : cases)
        Check(c);
}

// With one monitor the rule must be exactly the plain shift-then-clamp into its area, whatever
// the handles and the area (including areas narrower than the two insets).
TEST_CASE("with one monitor the rule is the plain fit into its area")
{
    const ScreenRect areas[] = {
        {0, 0, 800, 600}, {0, 0, 1920, 1040}, {-1280, -200, 0, 824}, {100, 100, 120, 900}};
    uint32_t seed = 12345;
    auto next = [&seed](int span) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(span)) - span / 2;
    };
    for (const ScreenRect& area : areas) {
        Desktop d;
        d.monitors[0] = {{area.left, area.top, area.right + 50, area.bottom + 40}, area};
        d.count = 1;
        for (int trial = 0; trial < 500; ++trial) {
            const int count = 2 + trial % 4;
            const POINT origin = {next(400), next(400)};
            int xs[5], ys[5], wantX[5], wantY[5];
            for (int i = 0; i < count; ++i) {
                wantX[i] = xs[i] = next(trial % 2 ? 4000 : 1200);
                wantY[i] = ys[i] = next(trial % 2 ? 4000 : 1200);
            }
            FitHandles(area, origin, wantX, wantY, count);
            PlaceHandles(d, origin, xs, ys, count);
            CAPTURE(trial);
            for (int i = 0; i < count; ++i) {
                CHECK(xs[i] == wantX[i]);
                CHECK(ys[i] == wantY[i]);
            }
        }
    }
}

TEST_CASE("the home monitor shows most of the ruler, or is the nearest to it")
{
    const int xs[] = {1800, 2600};
    const int ys[] = {500, 500};
    CHECK(HomeMonitor(kSideBySide.desktop, {0, 0}, xs, ys, 2) == 1);
    CHECK(HomeMonitor(kSideBySide.desktop, {-1000, 0}, xs, ys, 2) == 0);
    CHECK(HomeMonitor(kLeft.desktop, {-5000, 0}, xs, ys, 2) == 1);  // on none: nearest
    CHECK(HomeMonitor(kPrimaryOnly.desktop, {5000, 5000}, xs, ys, 2) == 0);

    const int vx[] = {1920, 1920};
    const int vy[] = {100, 400};
    CHECK(HomeMonitor(kSideBySide.desktop, {0, 0}, vx, vy, 2) == 0);  // astride: the earlier
    CHECK(HomeMonitor(Desktop{}, {0, 0}, vx, vy, 2) == -1);
}
