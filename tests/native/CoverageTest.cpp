// The outline's pixel coverage: against an area found pixel by pixel by another route, and
// against the band's rows wherever no edge passes through a pixel.
#include "geometry/BandRows.h"
#include "geometry/Coverage.h"
#include "geometry/Outline.h"
#include "SampledCurve.h"

#include <doctest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Segment {
    double x0, y0, x1, y1;  // y0 < y1
    int winding;
};

// The polygon's edges, upper end first; the horizontal ones only when asked for (they wind
// nothing, but pass through pixels).
std::vector<Segment> Segments(const std::vector<POINT>& v, bool horizontal)
{
    std::vector<Segment> s;
    for (size_t i = 0; i < v.size(); ++i) {
        const POINT a = v[i];
        const POINT b = v[(i + 1) % v.size()];
        if (a.y == b.y) {
            if (horizontal)
                s.push_back({double(std::min(a.x, b.x)), double(a.y), double(std::max(a.x, b.x)),
                             double(a.y), 0});
            continue;
        }
        if (a.y < b.y)
            s.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
        else
            s.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    return s;
}

double XAt(const Segment& s, double y)
{
    return s.x0 + (s.x1 - s.x0) * (y - s.y0) / (s.y1 - s.y0);
}

// Whether the segment meets the closed square of pixel (px, py): clipped to the square's rows,
// the x range it keeps there overlaps the square's columns.
bool Meets(const Segment& s, int px, int py)
{
    if (s.y0 == s.y1)
        return s.y0 >= py && s.y0 <= py + 1 && s.x1 >= px && s.x0 <= px + 1;
    const double top = std::max(s.y0, double(py));
    const double bottom = std::min(s.y1, py + 1.0);
    if (top > bottom)
        return false;
    const double a = XAt(s, top);
    const double b = XAt(s, bottom);
    return std::max(a, b) >= px && std::min(a, b) <= px + 1;
}

// The area of the pixel's square inside by the winding rule. The square is cut into slabs at
// every height where an edge ends, leaves or enters the square's columns, or two edges cross
// within them; in each slab the covered width is linear in y, so its value halfway down times
// the slab's height is the slab's area.
double ExactArea(const std::vector<Segment>& row, int px, int py)
{
    const double left = px, right = px + 1.0, top = py, bottom = py + 1.0;
    std::vector<double> cuts = {top, bottom};
    std::vector<const Segment*> near;
    for (const Segment& s : row) {
        for (double y : {s.y0, s.y1})
            if (y > top && y < bottom)
                cuts.push_back(y);
        if (s.x1 != s.x0)
            for (double x : {left, right}) {
                const double y = s.y0 + (x - s.x0) * (s.y1 - s.y0) / (s.x1 - s.x0);
                if (y > top && y < bottom && y > s.y0 && y < s.y1)
                    cuts.push_back(y);
            }
        if (Meets(s, px, py))
            near.push_back(&s);
    }
    for (size_t i = 0; i < near.size(); ++i)
        for (size_t j = i + 1; j < near.size(); ++j) {
            const Segment& a = *near[i];
            const Segment& b = *near[j];
            // x_a(y) - x_b(y) is linear in y: its zero.
            const double y0 = std::max({a.y0, b.y0, top});
            const double y1 = std::min({a.y1, b.y1, bottom});
            if (y0 >= y1)
                continue;
            const double d0 = XAt(a, y0) - XAt(b, y0);
            const double d1 = XAt(a, y1) - XAt(b, y1);
            if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0))
                cuts.push_back(y0 + (y1 - y0) * d0 / (d0 - d1));
        }
    std::sort(cuts.begin(), cuts.end());
    double area = 0;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double h = cuts[k + 1] - cuts[k];
        if (h <= 0)
            continue;
        const double y = (cuts[k] + cuts[k + 1]) / 2;
        std::vector<std::pair<double, int>> crossings;
        for (const Segment& s : row)
            if (s.y0 < y && s.y1 > y)
                crossings.push_back({XAt(s, y), s.winding});
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        double covered = 0;
        double from = left;
        for (const auto& c : crossings) {
            const double x = std::min(std::max(c.first, left), right);
            if (winding != 0)
                covered += x - from;
            from = x;
            winding += c.second;
        }
        if (winding != 0)
            covered += right - from;
        area += covered * h;
    }
    return area;
}

// Every pixel of the polygon's coverage box and a margin of 2: the alpha is the exact area to
// the nearest 255th (one step allowed for the rounding of the area near a half); and where no
// edge meets the square, 255 exactly on the rows' pixels and 0 exactly off them.
void CheckCoverage(CCoverage& coverage, CBandRows& rows, const std::vector<POINT>& v)
{
    PixelBox box = CoverageBox(v.data(), int(v.size()));
    box = PixelBox{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
    const int width = box.right - box.left, height = box.bottom - box.top;
    std::vector<uint8_t> alpha(size_t(width) * size_t(height), 77);
    REQUIRE(coverage.Cover(v.data(), int(v.size()), box, alpha.data(), width));
    REQUIRE(rows.Scan(v.data(), int(v.size())));
    std::vector<uint8_t> hard(alpha.size(), 77);
    CoverRows(rows, box, hard.data(), width);

    const std::vector<Segment> all = Segments(v, false);
    const std::vector<Segment> level = Segments(v, true);
    int wrong = 0;
    for (int py = box.top; py < box.bottom; ++py) {
        std::vector<Segment> row, flat;
        for (const Segment& s : all)
            if (s.y0 <= py + 1 && s.y1 >= py)
                row.push_back(s);
        for (const Segment& s : level)
            if (s.y0 == s.y1 && (s.y0 == py || s.y0 == py + 1))
                flat.push_back(s);
        for (int px = box.left; px < box.right; ++px) {
            const size_t at = size_t(py - box.top) * size_t(width) + size_t(px - box.left);
            const int a = alpha[at];
            const auto meets = [&](const Segment& s) { return Meets(s, px, py); };
            const bool met = std::any_of(row.begin(), row.end(), meets) ||
                std::any_of(flat.begin(), flat.end(), meets);
            const double exact = met ? ExactArea(row, px, py) : (hard[at] ? 1.0 : 0.0);
            const bool ok = std::fabs(a - exact * 255) <= 0.5 + 1e-6 ||
                (std::fabs(a - exact * 255) <= 1 && std::fabs(std::fmod(exact * 255, 1) - 0.5) < 1e-3);
            const bool hardOk = met || a == hard[at];
            if ((!ok || !hardOk) && ++wrong <= 5) {
                CAPTURE(px);
                CAPTURE(py);
                CAPTURE(exact * 255);
                CAPTURE(int(hard[at]));
                CHECK(a == int(std::lround(exact * 255)));
                CHECK(hardOk);
            }
        }
    }
    CHECK(wrong == 0);
}

std::vector<POINT> OutlineOf(const Curve& c, bool reversed)
{
    CArray<POINT> buffer;
    int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 1);
    if (count == kOutlineOverflow)
        count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 2);
    return std::vector<POINT>(buffer.data, buffer.data + count);
}

}  // namespace

TEST_CASE("the coverage of ruler outlines is the exact area, and the rows where no edge passes")
{
    struct Case {
        const char* name;
        std::vector<int> xs, ys;
    };
    std::vector<Case> cases = {
        {"straight", {0, 100}, {0, 0}},
        {"diagonal", {0, 70}, {0, 90}},
        {"bent", {100, 200, 300, 400}, {100, 150, 100, 180}},
        {"a loop that crosses itself", {100, 300, 300, 100, 200}, {100, 100, 250, 250, 50}},
        {"a hairpin whose band overlaps itself", {100, 300, 100}, {100, 110, 120}},
        {"a tight bend", {100, 160, 104}, {100, 130, 160}},
    };
    Case serpentine{"6-handle serpentine", {}, {}};
    Case zigzag{"zigzag 4 pixels apart", {}, {}};
    Case steep{"steep 10-handle zigzag", {}, {}};
    for (int i = 0; i < 6; ++i) {
        serpentine.xs.push_back(i % 2 ? 340 : 100);
        serpentine.ys.push_back(60 + 60 * i);
    }
    for (int i = 0; i < 40; ++i) {
        zigzag.xs.push_back(100 + 4 * i);
        zigzag.ys.push_back(i % 2 ? 340 : 300);
    }
    for (int i = 0; i < 10; ++i) {
        steep.xs.push_back(100 + 24 * i);
        steep.ys.push_back(i % 2 ? 500 : 100);
    }
    cases.push_back(serpentine);
    cases.push_back(zigzag);
    cases.push_back(steep);

    CCoverage coverage;
    CBandRows rows;
    for (const Case& k : cases) {
        CAPTURE(k.name);
        const Curve c = SampleHandles(k.xs, k.ys);
        for (bool reversed : {false, true}) {
            CAPTURE(reversed);
            CheckCoverage(coverage, rows, OutlineOf(c, reversed));
        }
    }
}

TEST_CASE("polygons that cross themselves within a pixel are covered by the winding rule")
{
    const std::vector<std::vector<POINT>> fixed = {
        // A five-pointed star: the centre has winding 2, and is covered once.
        {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {20, 90}},
        // A figure eight: the two loops wind in opposite senses.
        {{0, 0}, {40, 40}, {0, 40}, {40, 0}},
        // The same square twice round.
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
        // A spike of no area out of a square, and repeated vertices.
        {{0, 0}, {10, 0}, {10, 5}, {30, 5}, {10, 5}, {10, 5}, {10, 10}, {0, 10}},
        // A thin sliver, narrower than a pixel all along.
        {{0, 0}, {50, 3}, {0, 1}},
    };
    CCoverage coverage;
    CBandRows rows;
    for (size_t i = 0; i < fixed.size(); ++i) {
        CAPTURE(i);
        CheckCoverage(coverage, rows, fixed[i]);
    }
    std::mt19937 random(32);
    for (int trial = 0; trial < 200; ++trial) {
        CAPTURE(trial);
        const int n = 3 + int(random() % 10);
        const int range = 1 + int(random() % 12);
        std::vector<POINT> v;
        for (int i = 0; i < n; ++i)
            v.push_back(POINT{int(random() % (2 * range + 1)) - range,
                              int(random() % (2 * range + 1)) - range});
        CheckCoverage(coverage, rows, v);
    }
}

TEST_CASE("a box that does not hold the polygon is refused; an empty polygon covers nothing")
{
    const std::vector<POINT> square = {{0, 0}, {11, 0}, {11, 10}, {0, 10}};
    CCoverage coverage;
    std::vector<uint8_t> alpha(100, 9);
    CHECK_FALSE(coverage.Cover(square.data(), 4, PixelBox{0, 0, 10, 10}, alpha.data(), 10));
    CHECK(alpha[0] == 9);
    CHECK(coverage.Cover(square.data(), 0, PixelBox{0, 0, 10, 10}, alpha.data(), 10));
    CHECK(std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 0; }));
}
