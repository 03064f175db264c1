// The picture a fit reads: colour arithmetic and sampling.
#include "geometry/LinePicture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

Rgb operator+(const Rgb& a, const Rgb& b)
{
    return Rgb{a.r + b.r, a.g + b.g, a.b + b.b};
}
// Channels may come out negative and are not clamped: the colour axes of the trace are built from
// such differences.
Rgb operator-(const Rgb& a, const Rgb& b)
{
    return Rgb{a.r - b.r, a.g - b.g, a.b - b.b};
}
Rgb operator*(const Rgb& a, double s)
{
    return Rgb{a.r * s, a.g * s, a.b * s};
}
double Dot(const Rgb& a, const Rgb& b)
{
    return a.r * b.r + a.g * b.g + a.b * b.b;
}
double ColourDistance(const Rgb& a, const Rgb& b)
{
    const Rgb d = a - b;
    return std::sqrt(Dot(d, d));
}

// PixelAt relies on this without checking: at a width of 0 its clamp could yield column -1.
bool ValidImage(const ImageView& image)
{
    return image.pixels && image.width > 0 && image.height > 0 && image.stride >= image.width;
}

bool InsidePicture(const ImageView& image, long long x, long long y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

Rgb PixelAt(const ImageView& image, int x, int y)
{
    x = x < 0 ? 0 : x >= image.width ? image.width - 1 : x;
    y = y < 0 ? 0 : y >= image.height ? image.height - 1 : y;
    // The index is multiplied as size_t so a large picture cannot overflow int; the clamps must
    // come first, as a negative value would wrap to a huge one.
    const std::uint32_t v =
        image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride) +
                     static_cast<std::size_t>(x)];
    return Rgb{static_cast<double>((v >> 16) & 0xFFu), static_cast<double>((v >> 8) & 0xFFu),
               static_cast<double>(v & 0xFFu)};
}

Rgb Sample(const ImageView& image, double x, double y)
{
    // Limits the values before the casts to int, which are undefined out of range. One pixel of
    // margin changes no colour, since both neighbours are then the same edge pixel.
    x = std::min(std::max(x, -1.0), static_cast<double>(image.width));
    y = std::min(std::max(y, -1.0), static_cast<double>(image.height));
    // Floor keeps the weights in 0 to 1 left of the border: -0.25 gives column -1 and weight 0.75,
    // where truncation would give 0 and -0.25.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const double ax = x - fx;
    const double ay = y - fy;
    const Rgb top = PixelAt(image, x0, y0) * (1 - ax) + PixelAt(image, x0 + 1, y0) * ax;
    const Rgb bottom = PixelAt(image, x0, y0 + 1) * (1 - ax) + PixelAt(image, x0 + 1, y0 + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

void CrossColours(const ImageView& image, double x, double y, double dx, double dy, double half,
                  int taps, double spacing, std::vector<Rgb>& out)
{
    // The count is odd, so sample count / 2 lies at t = 0, as the run finders assume; a half of 6
    // gives 25 samples.
    const int count = 2 * static_cast<int>(std::lround(half / kSectionStep)) + 1;
    out.resize(static_cast<std::size_t>(count));
    const double nx = -dy;
    const double ny = dx;
    const int centre = count / 2;
    for (int i = 0; i < count; ++i) {
        const double t = (i - centre) * kSectionStep;
        Rgb sum;
        for (int k = 0; k < taps; ++k) {
            // Centred on the section, so the mean does not shift along the line: 3 taps at 0.75
            // lie at -0.75, 0 and 0.75.
            const double s = (k - (taps - 1) / 2.0) * spacing;
            sum = sum + Sample(image, x + t * nx + s * dx, y + t * ny + s * dy);
        }
        out[static_cast<std::size_t>(i)] = sum * (1.0 / taps);
    }
}
