// Placement of handles on desktops of one or more monitors.
#include "geometry/Placement.h"

#include <doctest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A monitor without a taskbar: its work area is its whole screen. Where the two differ, as in
// kPrimary, the whole screen comes first.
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
// A shorter monitor right of the primary: below it lies a corner of the desktop that no monitor
// shows.
const Layout kLShaped = {"L-shaped",
                         Make({Plain({0, 0, 1280, 1024}), Plain({1280, 0, 2304, 600})})};
const Layout kThree = {"three side by side", Make({Plain({0, 0, 1280, 1024}),
                                                  Plain({-1280, 0, 0, 1024}),
                                                  Plain({1280, 0, 2560, 1024})})};
// Two side by side and a narrower one above the primary.
const Layout kThreeAbove = {
    "three, one above",
    Make({kPrimary, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}}, Plain({0, -900, 1600, 0})})};

// Handles go in and come back relative to origin, so a screen position is origin plus handle.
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
    // Runs over want, so a case with an empty want checks nothing; the test that leaves want out
    // of its table fills it from handles before calling.
    for (std::size_t i = 0; i < c.want.size(); ++i) {
        CAPTURE(i);
        CHECK(xs[i] == c.want[i].x);
        CHECK(ys[i] == c.want[i].y);
    }
}

}  // namespace

TEST_CASE("a ruler that every handle of lies on some monitor stays where it was laid")
{
    // In place means that the square reaching 16 pixels from a handle to each side is covered by
    // the monitors taken together. Handles at x = 1910 and 1930 stay although the edge at 1920 is
    // 10 pixels away, because the neighbouring monitor covers the rest of their squares.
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
    // The primary's work area ends at 1040, so y can be at most 1024 and the handle at 1200 pulls
    // its ruler up by 176. With the side taskbar, x = 1950 is in neither work area: left to 1904
    // is 46 pixels, right to 1984 + 16 = 2000 is 50, so left wins. The ruler from 2000 to 4500
    // shifts by 16 - 2000 = -1984, and its last handle, then at 2516, is clamped to 1904.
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
        {"over the side taskbar: the shorter way, left onto the primary's edge",
         &kSideTaskbar,
         {0, 0},
         {{1800, 500}, {1950, 500}, {2500, 500}},
         {{1754, 500}, {1904, 500}, {2454, 500}}},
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

TEST_CASE("a ruler that a shift puts in place moves by the smallest shift, keeping its shape")
{
    // In the first row the handle at (1300, 650) decides: left to 1280 - 16 = 1264 is 36 pixels,
    // up to 600 - 16 = 584 is 66. Fitting the whole ruler onto the left monitor would take 1450 -
    // 1264 = 186. In the row past the upper monitor's right edge, 116 left beats 416 down.
    const Case cases[] = {
        {"a handle in the corner no monitor shows: 36 pixels left, not 186",
         &kLShaped,
         {0, 0},
         {{1150, 500}, {1300, 650}, {1450, 500}},
         {{1114, 500}, {1264, 650}, {1414, 500}}},
        {"wider than either monitor, dipping into the corner: up, not squeezed",
         &kLShaped,
         {0, 0},
         {{200, 300}, {1500, 700}, {2200, 300}},
         {{200, 184}, {1500, 584}, {2200, 184}}},
        {"off the top across two monitors: straight down",
         &kSideBySide,
         {0, 0},
         {{1800, -100}, {2100, -80}},
         {{1800, 16}, {2100, 36}}},
        {"three monitors wide, off the top: straight down, not squeezed into one",
         &kThree,
         {0, 0},
         {{-1000, -300}, {1000, -250}, {2400, -300}},
         {{-1000, 16}, {1000, 66}, {2400, 16}}},
        {"three monitors wide, given in model coordinates",
         &kThree,
         {-1000, -300},
         {{0, 0}, {2000, 50}, {3400, 0}},
         {{0, 316}, {2000, 366}, {3400, 316}}},
        {"on the monitor above, past its right edge: left, not down onto the primary",
         &kThreeAbove,
         {0, 0},
         {{1500, -400}, {1700, -400}},
         {{1384, -400}, {1584, -400}}},
        {"across the corner of the monitor above: the short way down, still across",
         &kThreeAbove,
         {0, 0},
         {{1500, -20}, {1700, -10}},
         {{1500, 6}, {1700, 16}}},
    };
    for (const Case& c : cases)
        Check(c);

    // The shift itself, and none for a ruler that no shift puts in place.
    const int xs[] = {1150, 1300, 1450};
    const int ys[] = {500, 650, 500};
    long long dx = 0, dy = 0;
    REQUIRE(SmallestShift(kLShaped.desktop, {0, 0}, xs, ys, 3, &dx, &dy));
    CHECK(dx == -36);
    CHECK(dy == 0);
    const int wide[] = {0, 2000};
    const int level[] = {300, 300};
    // Handles 2000 apart can't both be in place within 800 pixels, whatever the shift. A desktop
    // of no monitors gives false as well.
    CHECK_FALSE(SmallestShift(kSmall.desktop, {0, 0}, wide, level, 2, &dx, &dy));
    CHECK_FALSE(SmallestShift(Desktop{}, {0, 0}, xs, ys, 3, &dx, &dy));
}

namespace {

// Whether each pixel lies on a monitor's area, and whether the square of the inset around each
// pixel does, on a small world: an independent picture of "in place".
struct PixelWorld {
    // Large enough for the random monitors below, whose left and top are at most 200 and whose
    // sides are at most 160 long.
    static constexpr int kSize = 360;
    std::vector<int> sum;  // covered pixels above and left of each corner
    // Builds a summed-area table, so that counting the covered pixels of a rectangle takes four
    // look-ups however large it is. Row 0 and column 0 stay zero, which lets the first pixels use
    // the same formula as the others.
    explicit PixelWorld(const Desktop& d) : sum((kSize + 1) * (kSize + 1), 0)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                bool on = false;
                for (int m = 0; m < d.count; ++m) {
                    const ScreenRect& a = d.monitors[m].area;
                    // Half-open, so monitors that touch share no pixel; a pixel under two
                    // overlapping monitors still counts once.
                    on = on || (a.left <= x && x < a.right && a.top <= y && y < a.bottom);
                }
                // The entries above and to the left both include the part above-left, so that is
                // subtracted once. Scanning row by row has these three entries ready.
                sum[At(x + 1, y + 1)] =
                    (on ? 1 : 0) + sum[At(x, y + 1)] + sum[At(x + 1, y)] - sum[At(x, y)];
            }
    }
    static int At(int x, int y)
    {
        return y * (kSize + 1) + x;
    }
    bool InPlace(long long x, long long y) const
    {
        const long long k = kPlacementInset;
        // Keeps the indices below inside the table. The monitors lie within the world, so a square
        // reaching outside it can't be covered anyway. x + k may equal kSize, since the table has
        // one more corner than pixels along each axis.
        if (x - k < 0 || y - k < 0 || x + k > kSize || y + k > kSize)
            return false;
        const int l = static_cast<int>(x - k), t = static_cast<int>(y - k);
        const int r = static_cast<int>(x + k), b = static_cast<int>(y + k);
        return sum[At(r, b)] - sum[At(l, b)] - sum[At(r, t)] + sum[At(l, t)] == 4 * k * k;
    }
};

}  // namespace

// Random desktops of two or three small monitors (overlapping, touching, with gaps, with work
// areas smaller than the monitors) against every shift tried pixel by pixel.
TEST_CASE("the smallest shift is the one a search of every shift finds")
{
    uint32_t seed = 99;
    auto next = [&seed](int lo, int hi) {
        // Spelled out here, so the trials don't depend on the standard library. The unsigned
        // product wraps, and the shift below drops the low 8 bits, which repeat with short periods
        // in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    int shifted = 0;
    for (int trial = 0; trial < 80; ++trial) {
        Desktop d;
        d.count = next(2, 3);
        for (int m = 0; m < d.count; ++m) {
            const int left = next(0, 200), top = next(0, 200);
            const ScreenRect bounds = {left, top, left + next(30, 160), top + next(30, 160)};
            ScreenRect area = bounds;
            // About one monitor in three loses up to 20 pixels of work area on the right. Widths
            // start at 30, so at least 10 remain.
            if (next(0, 2) == 0)
                area.right -= next(1, 20);
            d.monitors[m] = {bounds, area};
        }
        const PixelWorld world(d);
        const int count = next(1, 4);
        int xs[4], ys[4];
        for (int i = 0; i < count; ++i) {
            xs[i] = next(-40, 400);
            ys[i] = next(-40, 400);
        }
        CAPTURE(trial);

        bool found = false;
        long long bestX = 0, bestY = 0, bestLength = 0;
        // In-place positions lie from 16 to 344 and handles from -40 to 400, so no shift needs
        // more than 384 along an axis; 440 covers that.
        for (long long dy = -440; dy <= 440; ++dy)
            for (long long dx = -440; dx <= 440; ++dx) {
                const long long length = dx * dx + dy * dy;
                if (found && length > bestLength)
                    continue;
                bool all = true;
                for (int i = 0; i < count && all; ++i)
                    all = world.InPlace(xs[i] + dx, ys[i] + dy);
                // The strict comparison keeps the first of equally short shifts in scan order: the
                // smaller dy, then the smaller dx. SmallestShift is held to the same choice, so
                // where 5 pixels up and 5 pixels left would both do, up wins.
                if (all && (!found || length < bestLength)) {
                    found = true;
                    bestX = dx;
                    bestY = dy;
                    bestLength = length;
                }
            }
        long long dx = 0, dy = 0;
        REQUIRE(SmallestShift(d, {0, 0}, xs, ys, count, &dx, &dy) == found);
        if (found) {
            CHECK(dx == bestX);
            CHECK(dy == bestY);
            ++shifted;
        }
        for (int i = 0; i < count; ++i)
            CHECK(HandleInPlace(d, POINT{xs[i], ys[i]}) == world.InPlace(xs[i], ys[i]));
    }
    // Guards the test itself: with too few trials that have a solution, the comparisons of dx and
    // dy would hardly run.
    CHECK(shifted > 20);
}

TEST_CASE("with one monitor, handles are shifted into the inset area and then clamped")
{
    // In place here means x from 16 to 784 and y from 16 to 584. The ruler from -100 to 1000
    // shifts by 116 to 16 and 1116, and the latter is clamped to 784. With origin (100, 50) the
    // upper x limit becomes 784 - 100 = 684. The full-range rows involve differences up to 2^32 -
    // 1, more than an int holds.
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
    // The last area is 20 pixels wide, less than the two insets of 16 together, so its left and
    // right limits cross.
    const ScreenRect areas[] = {
        {0, 0, 800, 600}, {0, 0, 1920, 1040}, {-1280, -200, 0, 824}, {100, 100, 120, 900}};
    uint32_t seed = 12345;
    auto next = [&seed](int span) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(span)) - span / 2;
    };
    for (const ScreenRect& area : areas) {
        Desktop d;
        // The monitor is larger than its work area, so fitting into the whole monitor instead of
        // the area would show up as a difference.
        d.monitors[0] = {{area.left, area.top, area.right + 50, area.bottom + 40}, area};
        d.count = 1;
        for (int trial = 0; trial < 500; ++trial) {
            // 2 to 5 handles, 5 being the arrays' length. Odd trials draw from a range of 4000
            // pixels, wider than each of the areas, and even ones from 1200.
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
    // On screen the ruler runs from 1800 to 2600: 120 pixels on monitor 0 and 680 on monitor 1.
    // Origin -1000 puts it at 800 to 1600, wholly on monitor 0, and -5000 puts it left of both
    // monitors of kLeft, where index 1 is the nearer.
    const int xs[] = {1800, 2600};
    const int ys[] = {500, 500};
    CHECK(HomeMonitor(kSideBySide.desktop, {0, 0}, xs, ys, 2) == 1);
    CHECK(HomeMonitor(kSideBySide.desktop, {-1000, 0}, xs, ys, 2) == 0);
    CHECK(HomeMonitor(kLeft.desktop, {-5000, 0}, xs, ys, 2) == 1);  // on none: nearest
    CHECK(HomeMonitor(kPrimaryOnly.desktop, {5000, 5000}, xs, ys, 2) == 0);

    const int vx[] = {1920, 1920};
    const int vy[] = {100, 400};
    CHECK(HomeMonitor(kSideBySide.desktop, {0, 0}, vx, vy, 2) == 0);  // astride: the earlier
    // -1 means that there is no monitor, so a caller has to test the result before using it as an
    // index.
    CHECK(HomeMonitor(Desktop{}, {0, 0}, vx, vy, 2) == -1);
}

TEST_CASE("a point that no monitor shows goes to the nearest one that one does")
{
    struct Row {
        const char* name;
        const Layout* layout;
        POINT point, want;
    };
    // The limits here are the whole screens, not the work areas, and no inset applies: the point
    // over the taskbar stays at y = 1060. Right and bottom edges are exclusive, so the last row of
    // the shorter monitor is 599. From (1290, 900) the primary is 11 pixels to the left and the
    // shorter monitor 301 up.
    const Row rows[] = {
        {"on a monitor: stays", &kLShaped, {1500, 300}, {1500, 300}},
        {"in the corner no monitor shows: up onto the shorter one", &kLShaped, {1400, 620},
         {1400, 599}},
        {"in that corner, nearer the primary: left onto it", &kLShaped, {1290, 900},
         {1279, 900}},
        {"past the right edge, on the last pixel column", &kSmall, {805, 300}, {799, 300}},
        {"above and left of everything: the corner", &kSmall, {-20, -30}, {0, 0}},
        {"over the taskbar: a monitor shows it", &kSideBySide, {100, 1060}, {100, 1060}},
        {"beyond the monitor above: onto it", &kThreeAbove, {1700, -400}, {1599, -400}},
    };
    for (const Row& r : rows) {
        CAPTURE(r.layout->name);
        CAPTURE(r.name);
        const POINT got = NearestShownPoint(r.layout->desktop, r.point);
        CHECK(got.x == r.want.x);
        CHECK(got.y == r.want.y);
    }
    const POINT none = NearestShownPoint(Desktop{}, POINT{5, 6});
    CHECK((none.x == 5 && none.y == 6));

    // Along its row or its column only, for a pair locked straight.
    const struct {
        POINT point;
        // 1 keeps y and moves along the row, 2 keeps x and moves along the column; the calls above
        // leave the argument out and may move both ways. From (1400, 620) the free answer is 21
        // pixels up, but row 620 meets just the primary, 121 pixels to the left.
        int keep;
        POINT want;
    } kept[] = {
        {{1400, 620}, 1, {1279, 620}},  // the nearest lies above; along the row, the primary
        {{1400, 620}, 2, {1400, 599}},
        {{1290, 900}, 2, {1290, 599}},  // the nearest lies left; along the column, up
        {{2400, 1100}, 1, {2400, 1100}},  // no monitor on that row: stays
    };
    for (const auto& k : kept) {
        CAPTURE(k.keep);
        const POINT got = NearestShownPoint(kLShaped.desktop, k.point, k.keep);
        CHECK(got.x == k.want.x);
        CHECK(got.y == k.want.y);
    }
}

TEST_CASE("a handle added at an end lies in place and clear of the end, or nowhere")
{
    // One 800 x 600 monitor: in place means x 16..784, y 16..584.
    struct Row {
        const char* name;
        POINT end, neighbour;
        bool added;
        POINT want;
    };
    // From (770, 300) straight on gives x = 810, past 784. Turned by 75 degrees the handle goes 10
    // right and 39 down, to (780, 339); 60 degrees would still give 790. In the last two rows the
    // nearest place in is (784, 584): 15 pixels each way from (799, 599), but just 6 each way from
    // (790, 590), a squared distance of 72, which isn't clear of the end.
    const Row rows[] = {
        {"in the open: 40 pixels on", {400, 300}, {360, 300}, true, {440, 300}},
        {"the two on one point: to the left", {400, 300}, {400, 300}, true, {360, 300}},
        {"at the right edge: turned down, just as far as it needs", {770, 300}, {730, 300}, true,
         {780, 339}},
        {"past the inset at the right edge: turned further", {790, 300}, {750, 300}, true,
         {780, 339}},
        {"at the bottom edge, heading down: turned left along it", {400, 580}, {400, 540}, true,
         {360, 580}},
        {"in the bottom-right corner: turned back along the bottom edge", {780, 580}, {740, 540},
         true, {740, 580}},
        {"at the very corner: the nearest place in, clear of the end", {799, 599}, {770, 570},
         true, {784, 584}},
        {"just inside the corner, heading out: no place clear of it", {790, 590}, {760, 560},
         false, {0, 0}},
    };
    for (const Row& r : rows) {
        CAPTURE(r.name);
        POINT got = {-1, -1};
        REQUIRE(AddedHandlePlace(kSmall.desktop, {0, 0}, r.end, r.neighbour, &got) == r.added);
        if (!r.added)
            continue;
        CHECK(got.x == r.want.x);
        CHECK(got.y == r.want.y);
        CHECK(HandleInPlace(kSmall.desktop, got));
        const long long dx = got.x - r.end.x, dy = got.y - r.end.y;
        // Strict, so a place exactly the gap away counts as too near.
        CHECK(dx * dx + dy * dy > kAddedHandleGap * kAddedHandleGap);
    }
    // Model coordinates: the same end one monitor's width further on the screen.
    POINT got = {};
    // Origin -400 puts the end at 770 on screen, as in the third row, and the answer comes back in
    // model coordinates: 780 + 400 = 1180.
    REQUIRE(AddedHandlePlace(kSmall.desktop, {-400, 0}, {1170, 300}, {1130, 300}, &got));
    CHECK((got.x == 1180 && got.y == 339));
}

namespace {

// Whether any pixel of the tooltip lies on the band near the pointer: within 20 pixels of the
// edge on the band's side and 40 along it.
bool TipOnBand(POINT tip, int width, int height, double ex, double ey, double nx, double ny)
{
    for (int y = tip.y; y < tip.y + height; ++y)
        for (int x = tip.x; x < tip.x + width; ++x) {
            // 0.5 takes the pixel's centre. The dot product with (nx, ny) is the distance from the
            // edge, and the one with (-ny, nx), a quarter turn on, the distance along it. Both are
            // in pixels as long as the normal has length 1.
            const double across = (x + 0.5 - ex) * nx + (y + 0.5 - ey) * ny;
            const double along = (x + 0.5 - ex) * -ny + (y + 0.5 - ey) * nx;
            if (across >= 0.0 && across <= 20.0 && std::fabs(along) <= 40.0)
                return true;
        }
    return false;
}

}  // namespace

TEST_CASE("the read-out tooltip stays whole on the pointer's monitor and off the band")
{
    // Lies at negative x, so a placement that took 0 as the left limit would fail.
    const ScreenRect monitor = {-1280, 0, 0, 1024};
    const int width = 140, height = 22;
    const double d = std::sqrt(0.5);
    const struct {
        const char* name;
        double nx, ny;
    } bands[] = {{"band below the edge", 0, 1},   {"band above the edge", 0, -1},
                 {"band right of the edge", 1, 0}, {"band left of the edge", -1, 0},
                 {"band up and right", d, -d},    {"band down and left", -d, d}};
    const struct {
        const char* name;
        POINT pointer;
    } places[] = {{"in the middle", {-640, 500}},       {"at the bottom edge", {-640, 1018}},
                  {"at the top edge", {-640, 4}},        {"at the left edge", {-1276, 500}},
                  {"at the right edge", {-3, 500}},      {"bottom-right corner", {-4, 1016}},
                  {"bottom-left corner", {-1275, 1019}}, {"top-right corner", {-2, 3}},
                  {"top-left corner", {-1278, 2}}};
    for (const auto& b : bands)
        for (const auto& p : places) {
            const std::string band = b.name, place = p.name;
            CAPTURE(band);
            CAPTURE(place);
            // The pointer rests halfway across the band.
            const double ex = p.pointer.x - 10 * b.nx;
            const double ey = p.pointer.y - 10 * b.ny;
            const POINT tip = ReadoutTipPlace(monitor, width, height, p.pointer, ex, ey, b.nx, b.ny);
            CHECK(tip.x >= monitor.left);
            CHECK(tip.y >= monitor.top);
            CHECK(tip.x + width <= monitor.right);
            CHECK(tip.y + height <= monitor.bottom);
            CHECK_FALSE(TipOnBand(tip, width, height, ex, ey, b.nx, b.ny));
            CHECK_FALSE((tip.x <= p.pointer.x && p.pointer.x < tip.x + width &&
                         tip.y <= p.pointer.y && p.pointer.y < tip.y + height));
        }

    // Where it fits off the band, below and right of the pointer as ever.
    POINT tip = ReadoutTipPlace(monitor, width, height, {-640, 500}, -640, 490, 0, 1);
    // 16 right of the pointer and 20 below it. The band ends at y = 510, so a top at 520 is clear
    // of it.
    CHECK((tip.x == -624 && tip.y == 520));
    // At the bottom, a band below the edge: to the other side of the edge, over the pointer.
    tip = ReadoutTipPlace(monitor, width, height, {-640, 1010}, -640, 1000, 0, 1);
    // Below the pointer it would end at 1010 + 20 + 22 = 1052, past 1024. Here it ends at 972 + 22
    // = 994, 6 above the edge at 1000, and is centred on the pointer: -710 + 70 = -640.
    CHECK((tip.x == -710 && tip.y == 972));
    // At the bottom, a band above the edge: above the band, right of the pointer.
    tip = ReadoutTipPlace(monitor, width, height, {-640, 1010}, -640, 1020, 0, -1);
    // The band reaches from 1020 up to 1000; the tooltip ends at 968 + 22 = 990, 10 pixels clear
    // of it.
    CHECK((tip.x == -624 && tip.y == 968));
    // Larger than the monitor: its left and top edges win.
    tip = ReadoutTipPlace({0, 0, 100, 10}, width, height, {50, 5}, 50, 0, 0, 1);
    CHECK((tip.x == 0 && tip.y == 0));
}
