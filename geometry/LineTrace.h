// Line tracing in a picture: the thin line found near a point, and its centre line followed
// from one such point through the next ones, in image coordinates.
#pragma once
#include "geometry/LineFit.h"

#include <vector>

// The line found near a point.
struct LineAnchor {
    double x = 0, y = 0;    // on the centre line
    double dx = 1, dy = 0;  // unit direction along the line (either sense)
    Rgb line;               // the line's colour
    Rgb back;               // what lies beside it
    double width = 0;       // coverage across the line, in pixels; a cased road's whole width
    // A road drawn as a fill between two casings: `line` is the casings' colour, `fill` the
    // colour between them, `back` the ground beyond, `casing` the width of each casing.
    bool cased = false;
    Rgb fill;
    double casing = 0;
    // The point the line was looked for from (a handle), and whether nothing was found there:
    // a handle in a gap of a dashed line, which the trace passes on its way across the gap.
    double hx = 0, hy = 0;
    bool blind = false;
};

// Looks for a line of 1 to maxWidth pixels whose pixels come within `radius` of (x, y); false
// when nothing there stands out from what lies beside it on both sides.
bool FindLine(const ImageView& image, double x, double y, double radius, int maxWidth,
              LineAnchor& anchor);

// Every way a line runs through the point, best first: the line found by FindLine, and at a
// junction or a crossing the other lines through it, each as its own anchor.
bool FindLineWays(const ImageView& image, double x, double y, double radius, int maxWidth,
                  std::vector<LineAnchor>& ways);

// As FindLine, and then tells a road drawn as a fill between two casings (up to maxWidth in
// all) from a single stroke: the centre of such a road is the middle between its casings.
bool FindRoad(const ImageView& image, double x, double y, double radius, int maxWidth,
              LineAnchor& anchor);
// As FindLineWays, each way told as FindRoad tells it.
bool FindRoadWays(const ImageView& image, double x, double y, double radius, int maxWidth,
                  std::vector<LineAnchor>& ways);

// Where the anchor's line crosses the cross-section through (x, y) across the unit direction
// (dx, dy): its offset along the normal (the direction turned a quarter clockwise on the screen)
// and its width; false when no run of about the line's width lies within `reach` of (x, y).
bool CentreAcross(const ImageView& image, const LineAnchor& anchor, double x, double y,
                  double dx, double dy, double reach, double* offset, double* width);

// Share of the anchor's line colour in the picture at (x, y), 0 to 1.
double LineShare(const ImageView& image, const LineAnchor& anchor, double x, double y);

enum TraceStatus {
    kTraceOk,
    kTraceLost,     // the line stops (or stays hidden too long) before the next anchor
    kTraceTooFar,   // the walk ran out of steps before it came to the next anchor
};

// A traced centre line, points about a pixel apart, and where it passes each anchor.
struct TracedLine {
    std::vector<double> xs, ys;
    std::vector<int> passes;  // per anchor, the index of the point nearest to it
    double lostX = 0, lostY = 0;  // on a failure: where the walk that came farthest lost the line
};

// Follows the line of anchors[0] from it through anchors[1..count-1] in order and ends at the
// foot of the last. The way it leaves the first anchor is the one that reaches the second
// sooner, both senses of anchors[0] and of each of `otherWays` (the other lines through the
// first handle) tried side by side. On a failure, *failed is the anchor that could not be
// reached.
TraceStatus TraceThrough(const ImageView& image, const LineAnchor* anchors, int count,
                         TracedLine& out, int* failed,
                         const std::vector<LineAnchor>& otherWays = {});

// Smooths a traced centre line with a local quadratic fit over a few pixels on each side, which
// evens out the staircase of a line drawn without anti-aliasing but keeps the curvature of bends.
void SmoothLine(std::vector<double>& xs, std::vector<double>& ys);
