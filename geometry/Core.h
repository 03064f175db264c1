// Curve solver: natural cubic pieces through the handles over a chord-length parameter.
#pragma once
#include "geometry/MyArray.h"

class CCore {
public:
    CCore() = default;
    virtual ~CCore();

    // Writes S + 1 samples of the curve through the n handles into outX[0..S], outY[0..S].
    // Two handles give a straight segment and leave the solver untouched.
    void Compute(int n, int S, double* outX, double* outY, const int* xs, const int* ys);

    int pointCount = 0;
    CMyArray<double> params;
    CMyArray<double> momentsX;
    CMyArray<double> momentsY;
    CMyArray<double> spans;
    CMyArray<double> pivots;

    void Parameterize(const int* xs, const int* ys);
    void Solve(const int* values, double* moments);
    double Evaluate(const double* moments, const int* values, double t) const;
};

// Sample intervals for a ruler: five per pixel of handle polyline, 0 below 10 pixels.
int SampleCount(int count, const int* xs, const int* ys);
