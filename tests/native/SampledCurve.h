// A ruler's curve as sample points, for the outline tests natively and on Windows.
#pragma once
#include <cstddef>
#include <vector>

#include "geometry/NaturalSpline.h"

// Samples 0..S of a curve, as the layout hands them to the outline.
struct Curve {
    std::vector<double> xs;
    std::vector<double> ys;
    int S = 0;
};

// The curve through these handles, sampled as a layout samples it.
inline Curve SampleHandles(std::vector<int> xs, std::vector<int> ys)
{
    const int n = static_cast<int>(xs.size());
    Curve c;
    c.S = SampleCount(n, xs.data(), ys.data());
    c.xs.resize(static_cast<size_t>(c.S) + 1);
    c.ys.resize(static_cast<size_t>(c.S) + 1);
    CNaturalSpline core;
    core.Compute(n, c.S, c.xs.data(), c.ys.data(), xs.data(), ys.data());
    return c;
}
