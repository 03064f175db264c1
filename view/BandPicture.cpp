// The layered window's picture made premultiplied, row by row.
#include "view/BandPicture.h"

namespace {

// v * a / 255 rounded, for v and a within 0..255.
inline std::uint32_t Scale(std::uint32_t v, std::uint32_t a)
{
    // Adding 128 rounds to nearest, and adding t >> 8 makes the shift by 8 divide by 255 rather
    // than 256: 255 * 255 gives 65153, then 65407 >> 8 = 255, so full cover leaves a channel
    // unchanged.
    const std::uint32_t t = v * a + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void ComposeBand(std::uint32_t* pixels, int stride, const std::uint8_t* alpha, int width,
                 int height, std::uint32_t back, int opacity)
{
    const std::uint32_t see = static_cast<std::uint32_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<long long>(y) * stride;
        const std::uint8_t* a = alpha + static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = row[x] & 0xFFFFFF;
            std::uint32_t cover = a[x];
            // Compared before anything is multiplied, and only the cover is scaled here, so the
            // colour is premultiplied by the combined alpha: cover 128 at opacity 128 becomes 64.
            if (colour == back)
                cover = Scale(cover, see);
            if (cover == 255) {
                row[x] = colour | 0xFF000000u;
            } else if (cover == 0) {
                row[x] = 0;
            } else {
                row[x] = (cover << 24) | (Scale(colour >> 16, cover) << 16) |
                    (Scale((colour >> 8) & 0xFF, cover) << 8) | Scale(colour & 0xFF, cover);
            }
        }
    }
}

int OpacityAlpha(int percent)
{
    const int p = percent < 1 ? 1 : percent > 100 ? 100 : percent;
    // Adding 50 rounds to nearest: 50 gives 128, and the lowest, 1, gives 3 rather than 0.
    return (p * 255 + 50) / 100;
}
