// Rounding and angle conventions shared by every computation that ends in a pixel.
#pragma once
#include <cmath>
#include <cstdint>

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// Saturating conversion of an integral double; out-of-range values never reach a pixel,
// but the conversion must not be undefined for them either.
inline int ToInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(v);
}

// floor(v * (1 + 5 * 2^-52) + 0.5): halves of either sign go away from zero, and a value a
// hair below a positive half counts as the half. The multiplication comes first.
inline int Round(double v)
{
    return ToInt32(std::floor(v * 1.000000000000001 + 0.5));
}

// Drops the fraction (towards zero). Used only for the sample count.
inline int Truncate(double v)
{
    return ToInt32(std::trunc(v));
}
