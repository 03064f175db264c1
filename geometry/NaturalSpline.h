// Curve solver: natural cubic pieces through the handles over a chord-length parameter.
#pragma once
#include "geometry/Array.h"

class CNaturalSpline {
public:
    CNaturalSpline() = default;
    ~CNaturalSpline();

    // Writes S + 1 samples of the curve through the n handles into outX[0..S], outY[0..S].
    // Two handles give a straight segment and leave the solver untouched.
    void Compute(int n, int S, double* outX, double* outY, const int* xs, const int* ys);

    // pointCount and the arrays describe the last curve solved with three or more handles;
    // spans and pivots are work vectors of Solve.
    int pointCount = 0;
    CArray<double> params;
    CArray<double> momentsX;
    CArray<double> momentsY;
    CArray<double> spans;
    CArray<double> pivots;

    // Chord-length parameters of the pointCount handles, then the moments of x and y.
    void Parameterize(const int* xs, const int* ys);
    // Moments (one sixth of the second derivatives) of one coordinate, natural ends.
    void Solve(const int* values, double* moments);
    // One coordinate at parameter t, its interval found by bisection. Compute gives the
    // same bits for every sample while finding the intervals by a forward walk.
    double Evaluate(const double* moments, const int* values, double t) const;
};

// Sample intervals for a ruler: five per pixel of handle polyline, 0 below 10 pixels.
int SampleCount(int count, const int* xs, const int* ys);
