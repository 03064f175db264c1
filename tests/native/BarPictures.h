// Generated pictures of scale bars for the reference scale's fit: the common styles (a solid bar,
// blocks in one or two rows, a line with end ticks, a line with subdivision ticks) at several
// lengths and scalings, labelled above or below or not at all, drawn with or without
// anti-aliasing and degraded as scanned paper is (blur, noise, block-wise compression), each
// with its true ends as a map reader takes them.
#pragma once
#include "geometry/BarFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace barpictures {

constexpr double kPi = 3.141592653589793;

enum class Style { kSolid, kBlocks, kBlocks2, kEndTicks, kSubTicks };
enum class Labels { kNone, kAbove, kBelow };

inline const char* Name(Style style)
{
    switch (style) {
    case Style::kSolid:
        return "solid bar";
    case Style::kBlocks:
        return "blocks, one row";
    case Style::kBlocks2:
        return "blocks, two rows";
    case Style::kEndTicks:
        return "line, end ticks";
    case Style::kSubTicks:
        return "line, subdivided";
    }
    return "";
}

inline BarStyle Expected(Style style)
{
    switch (style) {
    case Style::kSolid:
        return kBarSolid;
    case Style::kBlocks:
    case Style::kBlocks2:
        return kBarBlocks;
    default:
        return kBarTicked;
    }
}

// How the picture was spoilt after drawing, as a scanner spoils printed paper.
struct Wear {
    double blur = 0;   // Gaussian sigma, pixels
    double noise = 0;  // sigma of the noise on each channel, 0 to 255
    int quality = 0;   // block-wise compression quality, 0 for none
};

struct Rgb8 {
    std::uint8_t r, g, b;
};

// A rectangle in the bar's own frame: u along from the bar's first end, v across (down on the
// screen for a bar that runs to the right).
struct Box {
    double u0, u1, v0, v1;
    int colour;  // index into the picture's palette
};

// A scale bar drawn on a picture, with its true ends.
struct BarPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    double endX[2] = {}, endY[2] = {};  // the true ends on the bar's axis, image coordinates
    double length = 0;

    ImageView View() const
    {
        ImageView v;
        v.pixels = pixels.data();
        v.width = width;
        v.height = height;
        v.stride = width;
        return v;
    }
};

// What a picture shows.
struct Scene {
    Style style = Style::kSolid;
    double length = 200;     // between the true ends, pixels
    double scaling = 1;      // 1, 1.5 or 2: the monitor's scaling the map was drawn for
    double angle = 0;        // degrees, the bar turned from the picture's rows
    Labels labels = Labels::kNone;
    bool antiAliased = true;
    Wear wear;
    double x = 40.3, y = 0;  // the first end; y 0 puts the bar in the picture's middle
    bool coverEnd = false;   // a haloed label laid over the last end
    double overrun = 0;      // a ticked line runs on this far past its last tick
    unsigned seed = 1;
};

// Letters of a 5 x 7 cell font: '0', '1', '2', 'k', 'm'.
inline const char* Glyph(char c)
{
    switch (c) {
    case '0':
        return ".###.#...##..###.#.###..##...#.###.";
    case '1':
        return "..#...##....#....#....#....#...###.";
    case '2':
        return ".###.#...#....#..##..#....#....#####";
    case 'k':
        return "#....#....#..#.#.#..##...#.#..#..#.";
    case 'm':
        return "..........##.#.#.#.##.#.##.#.##...#";
    }
    return "";
}

// Boxes of a text centred on u at the given top v, cells `cell` pixels.
inline void Text(std::vector<Box>& boxes, const char* text, double u, double top, double cell,
                 int colour)
{
    const int n = static_cast<int>(std::char_traits<char>::length(text));
    const double advance = 6 * cell;
    double left = u - (n * advance - cell) / 2;
    for (int k = 0; k < n; ++k, left += advance) {
        const char* g = Glyph(text[k]);
        if (!*g)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g[row * 5 + col] == '#')
                    boxes.push_back(Box{left + col * cell, left + (col + 1) * cell,
                                        top + row * cell, top + (row + 1) * cell, colour});
    }
}

// The palette: paper, ink, the labels' halo.
const Rgb8 kPalette[] = {{244, 240, 228}, {28, 28, 30}, {255, 255, 255}};

class Painter {
public:
    // Draws the scene: every box in order, each subsample of a pixel taking the colour of the
    // last box over it (8 x 8 subsamples, or the pixel's centre alone without anti-aliasing).
    static BarPicture Paint(const Scene& scene)
    {
        const double k = scene.scaling;
        std::vector<Box> boxes;
        double axisV = 0;  // the bar's axis across, in the bar's frame
        double top = 0, bottom = 0;  // the extent across of the bar and its ticks
        const double L = scene.length;
        const double lineWidth = 1.0 * k;
        const double tickWidth = 1.0 * k;
        const double tick = 6.0 * k;
        switch (scene.style) {
        case Style::kSolid: {
            const double h = 4 * k;
            boxes.push_back(Box{0, L, -h / 2, h / 2, 1});
            top = -h / 2;
            bottom = h / 2;
            break;
        }
        case Style::kBlocks:
        case Style::kBlocks2: {
            const bool two = scene.style == Style::kBlocks2;
            const double h = (two ? 8 : 5) * k;
            const double frame = 1.0 * k;
            const int blocks = 4 + static_cast<int>(scene.seed % 2);  // ending empty or filled
            boxes.push_back(Box{0, L, -h / 2, h / 2, 1});
            for (int b = 0; b < blocks; ++b) {
                const double u0 = std::max(frame, L * b / blocks);
                const double u1 = std::min(L - frame, L * (b + 1) / blocks);
                if (two) {
                    if (b % 2)
                        boxes.push_back(Box{u0, u1, -h / 2 + frame, 0, 0});
                    else
                        boxes.push_back(Box{u0, u1, 0, h / 2 - frame, 0});
                } else if (b % 2) {
                    boxes.push_back(Box{u0, u1, -h / 2 + frame, h / 2 - frame, 0});
                }
            }
            top = -h / 2;
            bottom = h / 2;
            break;
        }
        case Style::kEndTicks:
        case Style::kSubTicks: {
            boxes.push_back(Box{-tickWidth / 2, L + tickWidth / 2 + scene.overrun, -lineWidth / 2,
                                lineWidth / 2, 1});
            const int parts = scene.style == Style::kSubTicks ? 3 + static_cast<int>(scene.seed % 2) : 1;
            for (int p = 0; p <= parts; ++p) {
                const double u = L * p / parts;
                const double t = p == 0 || p == parts ? tick : 0.6 * tick;
                // Ticks up, or across the line, as styles draw them.
                const double below = scene.seed % 3 == 0 ? t / 2 : lineWidth / 2;
                boxes.push_back(Box{u - tickWidth / 2, u + tickWidth / 2, -t, below, 1});
            }
            top = -tick;
            bottom = lineWidth / 2;
            break;
        }
        }
        // Labels at the divisions: "0", "1", ..., "2 km" at the last.
        if (scene.labels != Labels::kNone) {
            const double cell = 1.0 * k;
            const double gap = 3 * k;
            const double v = scene.labels == Labels::kAbove ? top - gap - 7 * cell : bottom + gap;
            const char* names[] = {"0", "1", "2km"};
            for (int p = 0; p <= 2; ++p)
                Text(boxes, names[p], L * p / 2 + (p == 2 ? 6 * cell : 0), v, cell, 1);
        }
        if (scene.coverEnd) {
            // A label centred on the last end, on a white halo two cells wider than its letters,
            // which hides the bar's end.
            const double cell = 1.0 * k;
            boxes.push_back(Box{L - 7.5 * cell, L + 7.5 * cell, -5.5 * cell, 5.5 * cell, 2});
            Text(boxes, "km", L, -3.5 * cell, cell, 1);
        }

        BarPicture picture;
        const double margin = 40 * k;
        const double c = std::cos(scene.angle * kPi / 180), s = std::sin(scene.angle * kPi / 180);
        picture.width = static_cast<int>(std::ceil(scene.x + L * c + margin));
        picture.height = static_cast<int>(std::ceil(2 * margin + L * std::fabs(s)));
        const double ox = scene.x;
        const double oy = scene.y != 0 ? scene.y : margin + (s < 0 ? -L * s : 0) + 0.37;
        // Image point of (u, v); and (u, v) of an image point.
        auto toU = [&](double x, double y) { return (x - ox) * c + (y - oy) * s; };
        auto toV = [&](double x, double y) { return -(x - ox) * s + (y - oy) * c; };
        picture.endX[0] = ox - s * axisV;
        picture.endY[0] = oy + c * axisV;
        picture.endX[1] = ox + c * L - s * axisV;
        picture.endY[1] = oy + s * L + c * axisV;
        picture.length = L;

        const int sub = scene.antiAliased ? 8 : 1;
        const int W = picture.width * sub, H = picture.height * sub;
        std::vector<std::uint8_t> index(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
        for (const Box& b : boxes) {
            // The box's bounding box in subsamples.
            double xa = 1e300, ya = 1e300, xb = -1e300, yb = -1e300;
            for (double u : {b.u0, b.u1})
                for (double v : {b.v0, b.v1}) {
                    const double x = ox + c * u - s * v, y = oy + s * u + c * v;
                    xa = std::min(xa, x);
                    xb = std::max(xb, x);
                    ya = std::min(ya, y);
                    yb = std::max(yb, y);
                }
            const int i0 = std::max(0, static_cast<int>(std::floor((xa + 0.5) * sub)) - 1);
            const int i1 = std::min(W - 1, static_cast<int>(std::ceil((xb + 0.5) * sub)) + 1);
            const int j0 = std::max(0, static_cast<int>(std::floor((ya + 0.5) * sub)) - 1);
            const int j1 = std::min(H - 1, static_cast<int>(std::ceil((yb + 0.5) * sub)) + 1);
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    // A subsample's position: pixel centres are the integers.
                    const double x = (i + 0.5) / sub - 0.5, y = (j + 0.5) / sub - 0.5;
                    const double u = toU(x, y), v = toV(x, y);
                    if (u >= b.u0 && u < b.u1 && v >= b.v0 && v < b.v1)
                        index[static_cast<std::size_t>(j) * static_cast<std::size_t>(W) +
                              static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b.colour);
                }
        }
        std::vector<double> rgb(static_cast<std::size_t>(picture.width) *
                                static_cast<std::size_t>(picture.height) * 3);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                double r = 0, g = 0, bl = 0;
                for (int j = 0; j < sub; ++j)
                    for (int i = 0; i < sub; ++i) {
                        const Rgb8& p = kPalette[index[static_cast<std::size_t>(y * sub + j) *
                                                           static_cast<std::size_t>(W) +
                                                       static_cast<std::size_t>(x * sub + i)]];
                        r += p.r;
                        g += p.g;
                        bl += p.b;
                    }
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                        static_cast<std::size_t>(x)) * 3;
                const double n = sub * sub;
                rgb[at] = r / n;
                rgb[at + 1] = g / n;
                rgb[at + 2] = bl / n;
            }
        Spoil(rgb, picture.width, picture.height, scene.wear, scene.seed);
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            auto channel = [&](double v) {
                return static_cast<std::uint32_t>(std::lround(std::min(255.0, std::max(0.0, v))));
            };
            picture.pixels[i] = channel(rgb[3 * i]) << 16 | channel(rgb[3 * i + 1]) << 8 | channel(rgb[3 * i + 2]);
        }
        return picture;
    }

private:
    static void Spoil(std::vector<double>& rgb, int w, int h, const Wear& wear, unsigned seed)
    {
        if (wear.blur > 0)
            Blur(rgb, w, h, wear.blur);
        if (wear.noise > 0) {
            std::mt19937 random(seed * 7919u + 13u);
            std::normal_distribution<double> noise(0.0, wear.noise);
            for (double& v : rgb)
                v += noise(random);
        }
        if (wear.quality > 0)
            Compress(rgb, w, h, wear.quality);
    }

    static void Blur(std::vector<double>& rgb, int w, int h, double sigma)
    {
        const int r = static_cast<int>(std::ceil(3 * sigma));
        std::vector<double> kernel(static_cast<std::size_t>(2 * r + 1));
        double sum = 0;
        for (int k = -r; k <= r; ++k)
            sum += kernel[static_cast<std::size_t>(k + r)] = std::exp(-k * k / (2 * sigma * sigma));
        for (double& k : kernel)
            k /= sum;
        std::vector<double> out(rgb.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        double v = 0;
                        for (int k = -r; k <= r; ++k) {
                            const int xx = pass == 0 ? std::min(w - 1, std::max(0, x + k)) : x;
                            const int yy = pass == 1 ? std::min(h - 1, std::max(0, y + k)) : y;
                            v += kernel[static_cast<std::size_t>(k + r)] *
                                rgb[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(xx)) * 3 + static_cast<std::size_t>(ch)];
                        }
                        out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                             static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(ch)] = v;
                    }
            rgb.swap(out);
        }
    }

    // Block-wise compression as photographs are stored: the picture in luma and two chroma
    // planes, each 8 x 8 block's cosine transform quantised with the usual tables scaled to the
    // quality, and transformed back.
    static void Compress(std::vector<double>& rgb, int w, int h, int quality)
    {
        static const int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
        static const int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                        24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
        const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        double cosines[8][8];
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                cosines[x][u] = std::cos((2 * x + 1) * u * kPi / 16) * (u == 0 ? std::sqrt(0.125) : 0.5);
        std::vector<double> plane[3];
        for (auto& p : plane)
            p.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t i = 0; i < plane[0].size(); ++i) {
            const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            plane[0][i] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
            plane[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b;
            plane[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b;
        }
        for (int p = 0; p < 3; ++p) {
            const int* table = p == 0 ? kLuma : kChroma;
            for (int by = 0; by < h; by += 8)
                for (int bx = 0; bx < w; bx += 8) {
                    double block[8][8], coef[8][8];
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            block[y][x] = plane[p][static_cast<std::size_t>(std::min(h - 1, by + y)) *
                                                       static_cast<std::size_t>(w) +
                                                   static_cast<std::size_t>(std::min(w - 1, bx + x))];
                    for (int v = 0; v < 8; ++v)
                        for (int u = 0; u < 8; ++u) {
                            double sum = 0;
                            for (int y = 0; y < 8; ++y)
                                for (int x = 0; x < 8; ++x)
                                    sum += block[y][x] * cosines[x][u] * cosines[y][v];
                            const double q = std::max(1, (table[v * 8 + u] * scale + 50) / 100);
                            coef[v][u] = std::round(sum / q) * q;
                        }
                    for (int y = 0; y < 8 && by + y < h; ++y)
                        for (int x = 0; x < 8 && bx + x < w; ++x) {
                            double sum = 0;
                            for (int v = 0; v < 8; ++v)
                                for (int u = 0; u < 8; ++u)
                                    sum += coef[v][u] * cosines[x][u] * cosines[y][v];
                            plane[p][static_cast<std::size_t>(by + y) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(bx + x)] = sum;
                        }
                }
        }
        for (std::size_t i = 0; i < plane[0].size(); ++i) {
            const double Y = plane[0][i] + 128, cb = plane[1][i], cr = plane[2][i];
            rgb[3 * i] = Y + 1.402 * cr;
            rgb[3 * i + 1] = Y - 0.344136 * cb - 0.714136 * cr;
            rgb[3 * i + 2] = Y + 1.772 * cb;
        }
    }
};

// The handles as a hand lays them: `along` pixels past each end (negative: inside the bar) and
// `across` off the axis.
inline void LayHandles(const BarPicture& p, double along, double across0, double across1,
                       POINT* first, POINT* last)
{
    const double ux = (p.endX[1] - p.endX[0]) / p.length, uy = (p.endY[1] - p.endY[0]) / p.length;
    *first = POINT{static_cast<int>(std::lround(p.endX[0] - ux * along - uy * across0)),
                   static_cast<int>(std::lround(p.endY[0] - uy * along + ux * across0))};
    *last = POINT{static_cast<int>(std::lround(p.endX[1] + ux * along - uy * across1)),
                  static_cast<int>(std::lround(p.endY[1] + uy * along + ux * across1))};
}

// A fit's error at each end along the bar: how far the end found lies from the true one, in
// the bar's direction (positive past the true end).
struct EndErrors {
    double first = 0, last = 0;
};

inline EndErrors Errors(const BarPicture& p, const BarFitResult& fit, POINT offset)
{
    const double ux = (p.endX[1] - p.endX[0]) / p.length, uy = (p.endY[1] - p.endY[0]) / p.length;
    return EndErrors{-((fit.endX[0] - offset.x - p.endX[0]) * ux + (fit.endY[0] - offset.y - p.endY[0]) * uy),
                     (fit.endX[1] - offset.x - p.endX[1]) * ux + (fit.endY[1] - offset.y - p.endY[1]) * uy};
}

// The scenes of the gallery for one style: every scaling, both lengths, the labels above, below
// or none, the wear of a clean screen, of scanned paper (blur and noise) and of compressed
// scans (blur and quality 50 to 70), straight and slightly turned, with anti-aliasing; and
// without it, as a screen draws a bar on whole pixels. `thin` keeps every third.
inline std::vector<Scene> Gallery(Style style, bool thin)
{
    std::vector<Scene> scenes;
    const Wear wears[] = {{0, 0, 0}, {0.7, 3, 0}, {0.6, 2, 50}, {0.9, 2, 70}, {0, 0, 60}};
    unsigned seed = 0;
    for (double scaling : {1.0, 1.5, 2.0})
        for (double length : {118.4, 263.7})
            for (const Wear& wear : wears)
                for (Labels labels : {Labels::kNone, Labels::kAbove, Labels::kBelow})
                    for (double angle : {0.0, 1.3}) {
                        ++seed;
                        if (thin && seed % 3)
                            continue;
                        Scene scene;
                        scene.style = style;
                        scene.scaling = scaling;
                        scene.length = length * scaling;
                        scene.wear = wear;
                        scene.labels = labels;
                        scene.angle = angle;
                        scene.x = 40.3 + 0.13 * (seed % 7);
                        scene.seed = seed;
                        scenes.push_back(scene);
                    }
    // On whole pixels: ends on pixel edges, ticks on pixel centres (or edges, when two wide).
    for (double scaling : {1.0, 2.0})
        for (int length : {121, 250})
            for (Labels labels : {Labels::kNone, Labels::kAbove}) {
                ++seed;
                Scene scene;
                scene.style = style;
                scene.scaling = scaling;
                scene.length = length * scaling;
                scene.labels = labels;
                scene.antiAliased = false;
                const bool ticks = style == Style::kEndTicks || style == Style::kSubTicks;
                scene.x = 41 + (ticks && scaling == 1.0 ? 0.0 : 0.5);
                scene.y = 60 + (ticks && scaling == 1.0 ? 0.0 : 0.5);
                scene.seed = seed;
                scenes.push_back(scene);
            }
    return scenes;
}

}  // namespace barpictures
