// The picture of a layered ruler window: the band's colours as drawn, made premultiplied by
// the outline's alpha and the band's opacity.
#pragma once
#include <cstdint>

// Each pixel of a 32-bpp picture (0x00RRGGBB as drawn, `stride` pixels a row) gets its alpha
// and is premultiplied by it: the outline's alpha[y * width + x] times, for a pixel of the
// band's background colour `back` (0x00RRGGBB), opacity / 255; every other colour (handles,
// graduations, numbers) keeps the outline's alpha alone.
void ComposeBand(std::uint32_t* pixels, int stride, const std::uint8_t* alpha, int width,
                 int height, std::uint32_t back, int opacity);

// The band's opacity in percent as a 0-255 alpha: 100 % is 255; values outside 1 to 100 are
// taken as the nearer end.
int OpacityAlpha(int percent);

// A COLORREF (0x00BBGGRR) as a 32-bpp DIB pixel (0x00RRGGBB).
constexpr std::uint32_t DibColor(std::uint32_t colorref)
{
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}
