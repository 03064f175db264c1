// Length along a sampled curve: the cumulative length of its samples, the sample nearest to a
// point, and a length in the calibrated unit.
#pragma once
#include "geometry/Array.h"

// Samples per box of the nearest-sample search. Consecutive samples lie about 0.2 pixels apart,
// so a box spans some 13 pixels of curve: tight enough to prune, few enough to scan them all.
constexpr int kSamplesPerBox = 64;

// Laid out once per layout from the ruler's samples; answers length questions between layouts
// without allocating. The sample arrays stay the caller's: every query is handed the same ones
// that the last Measure saw.
class CArcLength {
public:
    CArcLength() = default;
    ~CArcLength();
    CArcLength(const CArcLength&) = delete;
    CArcLength& operator=(const CArcLength&) = delete;

    // lengths[j] = distance walked along samples xs/ys[0..j], summed in the order and with the
    // operations that place the graduations, so that a graduation's sample carries exactly the
    // length it was placed by; lengths[S] is the total. Also boxes the samples for Nearest.
    void Measure(const double* xs, const double* ys, int S);

    // Sample intervals of the last Measure, -1 before the first.
    int Samples() const
    {
        return samples;
    }
    double Total() const
    {
        return samples < 0 ? 0.0 : lengths.data[samples];
    }
    double At(int j) const
    {
        return lengths.data[j];
    }

    // Index of the sample nearest to (x, y): smallest squared distance, the lowest index among
    // equals; -1 before the first Measure. A box is scanned only when its own distance could beat
    // the best sample so far, and that bound is never above a real distance, so the answer is
    // the one a scan of every sample gives.
    int Nearest(const double* xs, const double* ys, double x, double y) const;

    CArray<double> lengths;
    CArray<double> boxes;  // per box of kSamplesPerBox samples: min x, min y, max x, max y

private:
    int samples = -1;
    int boxCount = 0;
};

// Hundredths of a unit per pixel for a reference scale of `length` pixels standing for `unit`
// units; 0 when that is no calibration (unit 0 or below, a length that is not positive, or a
// quotient that is not finite).
double CalibrationFactor(int unit, double length);

// How many decimals a length in the unit of calibration `factor` (hundredths of a unit per
// pixel) shows: only digits whose step is worth at least a fifth of a pixel, and never fewer
// than whole units, with one decimal at most. So a tenth while a pixel is worth at most half a
// unit (factor 50 or below), whole units above; and 1 for a factor that is no calibration,
// whose read-out counts pixels.
int ReadoutDecimals(double factor);

// A length of `pixels` in the unit of calibration `factor` (hundredths of a unit per pixel).
inline double ToUnits(double pixels, double factor)
{
    return pixels * factor / 100.0;
}
