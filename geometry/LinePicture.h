// The picture a fit reads: a view of 32-bit pixels, colours as vectors, and sampling between
// pixel centres and across a line.
#pragma once
#include <cstdint>
#include <vector>

// A picture of the screen, as the caller captured it.
struct ImageView {
    const std::uint32_t* pixels = nullptr;  // 0x00RRGGBB, row-major, top row first
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels from one row to the next, at least width
};

// A colour as a vector of its three channels, 0 to 255 each.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb operator+(const Rgb& a, const Rgb& b);
Rgb operator-(const Rgb& a, const Rgb& b);
Rgb operator*(const Rgb& a, double s);
double Dot(const Rgb& a, const Rgb& b);
double ColourDistance(const Rgb& a, const Rgb& b);

// Cross-sections are sampled every half pixel: fine enough for the rims of a 1-pixel line.
constexpr double kSectionStep = 0.5;

// Whether the view has pixels and a sane size.
bool ValidImage(const ImageView& image);
// Whether pixel (x, y) lies in the picture.
bool InsidePicture(const ImageView& image, long long x, long long y);

// The colour of pixel (x, y); beyond the border the edge pixels repeat.
Rgb PixelAt(const ImageView& image, int x, int y);

// The colour at a sub-pixel position, bilinear between pixel centres.
Rgb Sample(const ImageView& image, double x, double y);

// Colours across a line: at (x, y) + t n for t = -half..half in steps of kSectionStep, n the
// normal of the unit direction (dx, dy) (turned a quarter clockwise on the screen), each the mean
// of `taps` samples spaced `spacing` apart along (dx, dy).
void CrossColours(const ImageView& image, double x, double y, double dx, double dy, double half,
                  int taps, double spacing, std::vector<Rgb>& out);
