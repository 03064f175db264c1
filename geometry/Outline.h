// Band outline: the strip along the sampled curve, and the point constructions off it.
#pragma once
#include "geometry/Array.h"
#include "geometry/Point.h"
#include "geometry/Sizes.h"

// What OutlinePolygon returns when its buffer runs out: the caller lays out again with more room.
constexpr int kOutlineOverflow = -1;

// Point at signed distance a along the normal of the segment (x0,y0)->(x1,y1), rounded;
// returns the normal's angle in radians (a further half turn when reversed).
double NormalPoint(POINT* result, bool reversed, int a, double x0, double y0, double x1, double y1);

// (x0,y0) + n N - b T, n = a (or -a when reversed): off the normal and back along the tangent.
void CapPoint(int a, POINT* result, bool reversed, int b, double x0, double y0, double x1,
              double y1);

// Builds the outline polygon of samples xs/ys[0..S] into vertices (sized here from S and
// factor) and returns the vertex count, or kOutlineOverflow when the buffer fills. The band is
// bandWidth wide and reaches capLength beyond the end samples.
int OutlinePolygon(CArray<POINT>& vertices, const double* xs, const double* ys, int S,
                   bool reversed, int factor, int bandWidth = kBaseSizes.bandWidth,
                   int capLength = kBaseSizes.capLength);
