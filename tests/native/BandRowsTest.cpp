// The band's rows: the winding fill of outline polygons, checked pixel by pixel against a
// direct test of each pixel's point, and the banded form that a region's data needs.
#include "geometry/BandRows.h"
#include "geometry/Outline.h"
#include "SampledCurve.h"

#include <doctest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Polygon {
    std::vector<POINT> v;
};

struct Edge {
    POINT top, bottom;
    int sign;  // +1 heading down, -1 heading up
};

// The edges that cover row py: upper end in, lower end out; horizontal ones cover none.
std::vector<Edge> EdgesOfRow(const std::vector<POINT>& v, int py)
{
    std::vector<Edge> edges;
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        const POINT a = v[i];
        const POINT b = v[(i + 1) % n];
        if (a.y == b.y)
            continue;
        const Edge e = a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1};
        if (py >= e.top.y && py < e.bottom.y)
            edges.push_back(e);
    }
    return edges;
}

// Winding number of the point (px, py): the edges of its row that cross it at or left of px.
int Winding(const std::vector<Edge>& edges, int px, int py)
{
    int w = 0;
    for (const Edge& e : edges) {
        const long long dx = static_cast<long long>(e.bottom.x) - e.top.x;
        const long long dy = static_cast<long long>(e.bottom.y) - e.top.y;
        // x(py) <= px, exactly: top.x + (py - top.y) dx / dy <= px.
        if ((static_cast<long long>(px) - e.top.x) * dy >=
            (static_cast<long long>(py) - e.top.y) * dx)
            w += e.sign;
    }
    return w;
}

// Every pixel of the polygon's box and a margin of 2 around it: inside by the rectangles
// exactly when its winding number is not 0.
void CheckPixels(const CBandRows& rows, const std::vector<POINT>& v)
{
    int minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (const POINT& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int left = minX - 2, top = minY - 2;
    const int width = maxX - minX + 5, height = maxY - minY + 5;
    std::vector<int> covered(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int i = 0; i < rows.rectCount; ++i) {
        const RowRect& r = rows.rects.data[i];
        REQUIRE(r.left >= left);
        REQUIRE(r.right <= left + width);
        REQUIRE(r.top >= top);
        REQUIRE(r.bottom <= top + height);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ++covered[static_cast<size_t>(y - top) * static_cast<size_t>(width) +
                          static_cast<size_t>(x - left)];
    }
    int wrong = 0;
    RowRect box = {0, 0, 0, 0};
    bool any = false;
    for (int y = top; y < top + height; ++y) {
        const std::vector<Edge> edges = EdgesOfRow(v, y);
        for (int x = left; x < left + width; ++x) {
            const int c = covered[static_cast<size_t>(y - top) * static_cast<size_t>(width) +
                                  static_cast<size_t>(x - left)];
            const bool inside = Winding(edges, x, y) != 0;
            if (c != (inside ? 1 : 0) && ++wrong <= 5) {
                CAPTURE(x);
                CAPTURE(y);
                CHECK(c == (inside ? 1 : 0));
            }
            if (inside) {
                box = any ? RowRect{std::min(box.left, x), std::min(box.top, y),
                                    std::max(box.right, x + 1), std::max(box.bottom, y + 1)}
                          : RowRect{x, y, x + 1, y + 1};
                any = true;
            }
        }
    }
    CHECK(wrong == 0);
    CHECK(rows.box.left == box.left);
    CHECK(rows.box.top == box.top);
    CHECK(rows.box.right == box.right);
    CHECK(rows.box.bottom == box.bottom);
}

// The y-x banded form: bands from top to bottom without overlap, every rectangle of a band
// with the band's top and bottom, left to right with a gap between neighbours, and no two
// bands that touch with the same spans.
void CheckBanded(const CBandRows& rows)
{
    int bandBegin = 0;
    int previousBegin = -1, previousEnd = -1;
    while (bandBegin < rows.rectCount) {
        const RowRect& first = rows.rects.data[bandBegin];
        int bandEnd = bandBegin;
        while (bandEnd < rows.rectCount && rows.rects.data[bandEnd].top == first.top)
            ++bandEnd;
        for (int i = bandBegin; i < bandEnd; ++i) {
            const RowRect& r = rows.rects.data[i];
            CHECK(r.bottom == first.bottom);
            CHECK(r.left < r.right);
            CHECK(r.top < r.bottom);
            if (i > bandBegin)
                CHECK(rows.rects.data[i - 1].right < r.left);
        }
        if (previousBegin >= 0) {
            const RowRect& above = rows.rects.data[previousBegin];
            CHECK(above.bottom <= first.top);
            bool same =
                above.bottom == first.top && previousEnd - previousBegin == bandEnd - bandBegin;
            for (int i = 0; same && i < bandEnd - bandBegin; ++i)
                same = rows.rects.data[previousBegin + i].left ==
                        rows.rects.data[bandBegin + i].left &&
                    rows.rects.data[previousBegin + i].right ==
                        rows.rects.data[bandBegin + i].right;
            CHECK_FALSE(same);
        }
        previousBegin = bandBegin;
        previousEnd = bandEnd;
        bandBegin = bandEnd;
    }
}

std::vector<POINT> OutlineOf(const Curve& c, bool reversed)
{
    CArray<POINT> buffer;
    int count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 1);
    if (count == kOutlineOverflow)
        count = OutlinePolygon(buffer, c.xs.data(), c.ys.data(), c.S, reversed, 2);
    return std::vector<POINT>(buffer.data, buffer.data + count);
}

void CheckScan(CBandRows& rows, const std::vector<POINT>& v)
{
    REQUIRE(rows.Scan(v.data(), static_cast<int>(v.size())));
    CheckPixels(rows, v);
    CheckBanded(rows);
}

}  // namespace

TEST_CASE("a straight band is one rectangle from 14 before the start to 14 past the end")
{
    const Curve c = SampleHandles({0, 100}, {0, 0});
    CBandRows rows;
    for (bool reversed : {false, true}) {
        CAPTURE(reversed);
        const std::vector<POINT> v = OutlineOf(c, reversed);
        REQUIRE(rows.Scan(v.data(), static_cast<int>(v.size())));
        REQUIRE(rows.rectCount == 1);
        const RowRect r = rows.rects.data[0];
        CHECK(r.left == -14);
        CHECK(r.right == 114);
        CHECK(r.top == (reversed ? 0 : -20));
        CHECK(r.bottom == (reversed ? 20 : 0));
    }
}

TEST_CASE("the rows of ruler outlines hold exactly the pixels inside by the winding rule")
{
    struct Case {
        const char* name;
        std::vector<int> xs, ys;
    };
    std::vector<Case> cases = {
        {"heading down", {0, 0}, {0, 100}},
        {"diagonal", {0, 70}, {0, 90}},
        {"bent", {100, 200, 300, 400}, {100, 150, 100, 180}},
        {"a loop that crosses itself", {100, 300, 300, 100, 200}, {100, 100, 250, 250, 50}},
        {"a hairpin whose band overlaps itself", {100, 300, 100}, {100, 110, 120}},
    };
    // The layout benchmark's 10-handle serpentine and a tight zigzag like the 255-handle one.
    Case serpentine{"10-handle serpentine", {}, {}};
    Case zigzag{"zigzag 4 pixels apart", {}, {}};
    for (int i = 0; i < 10; ++i) {
        serpentine.xs.push_back(i % 2 ? 540 : 100);
        serpentine.ys.push_back(60 + 100 * i);
    }
    for (int i = 0; i < 60; ++i) {
        zigzag.xs.push_back(100 + 4 * i);
        zigzag.ys.push_back(i % 2 ? 340 : 300);
    }
    cases.push_back(serpentine);
    cases.push_back(zigzag);

    CBandRows rows;
    for (const Case& k : cases) {
        CAPTURE(k.name);
        const Curve c = SampleHandles(k.xs, k.ys);
        for (bool reversed : {false, true}) {
            CAPTURE(reversed);
            CheckScan(rows, OutlineOf(c, reversed));
        }
    }
}

TEST_CASE("polygons with crossings, spikes, repeated and horizontal edges fill by winding")
{
    const std::vector<std::vector<POINT>> fixed = {
        // A five-pointed star: the centre has winding 2.
        {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {20, 90}},
        // A figure eight: the two loops wind in opposite senses.
        {{0, 0}, {40, 40}, {0, 40}, {40, 0}},
        // Two squares side by side sharing an edge, walked as one polygon: one span per row.
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}},
        // A spike of no area out of a square, and repeated vertices.
        {{0, 0}, {10, 0}, {10, 5}, {30, 5}, {10, 5}, {10, 5}, {10, 10}, {0, 10}},
        // The same square twice round: winding 2 inside.
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
        // Edges of every slope through negative coordinates.
        {{-7, -3}, {5, -20}, {6, 9}, {-30, 4}, {-2, 1}},
    };
    CBandRows rows;
    for (size_t i = 0; i < fixed.size(); ++i) {
        CAPTURE(i);
        CheckScan(rows, fixed[i]);
    }

    std::mt19937 random(20);
    for (int trial = 0; trial < 300; ++trial) {
        CAPTURE(trial);
        const int n = 3 + static_cast<int>(random() % 12);
        const int range = 1 + static_cast<int>(random() % 40);
        std::vector<POINT> v;
        for (int i = 0; i < n; ++i)
            v.push_back(POINT{static_cast<int>(random() % (2 * range + 1)) - range,
                              static_cast<int>(random() % (2 * range + 1)) - range});
        CheckScan(rows, v);
    }
}

TEST_CASE("degenerate and oversized polygons")
{
    CBandRows rows;
    const POINT line[] = {{0, 0}, {50, 0}, {20, 0}};
    CHECK(rows.Scan(line, 3));
    CHECK(rows.rectCount == 0);
    const POINT one[] = {{5, 5}};
    CHECK(rows.Scan(one, 1));
    CHECK(rows.rectCount == 0);
    CHECK(rows.box.right == 0);
    // A sliver of no width covers no pixel.
    const POINT sliver[] = {{3, 0}, {3, 40}};
    CHECK(rows.Scan(sliver, 2));
    CHECK(rows.rectCount == 0);

    // More crossings than any window shows: refused, and the previous result is gone.
    const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    REQUIRE(rows.Scan(square, 4));
    REQUIRE(rows.rectCount == 1);
    const POINT tall[] = {{0, 0}, {1, 1 << 27}, {2, 0}};
    CHECK_FALSE(rows.Scan(tall, 3));
    CHECK(rows.rectCount == 0);
}

TEST_CASE("a drag's scans reuse the buffers")
{
    const Curve c = SampleHandles({100, 200, 300, 400}, {100, 150, 100, 180});
    const Curve d = SampleHandles({100, 200, 300, 401}, {100, 150, 100, 181});
    CBandRows rows;
    const std::vector<POINT> first = OutlineOf(c, false);
    const std::vector<POINT> second = OutlineOf(d, false);
    // Once the larger of the two has been scanned, neither needs a new block.
    REQUIRE(rows.Scan(first.data(), static_cast<int>(first.size())));
    REQUIRE(rows.Scan(second.data(), static_cast<int>(second.size())));
    const RowRect* block = rows.rects.data;
    for (int i = 0; i < 10; ++i) {
        const std::vector<POINT>& v = i % 2 ? first : second;
        REQUIRE(rows.Scan(v.data(), static_cast<int>(v.size())));
        CHECK(rows.rects.data == block);
    }
    CheckPixels(rows, first);
}
