// A gallery of map styles drawn with exact centre lines: web-map roads of fill and casing at
// several scalings, topographic lines, scanned paper, crossings, labels with halos, dashes,
// junctions and free ends, each with the two end handles that a hand lays near the ends.
#pragma once
#include "LinePictures.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace pictures {

// How a line is drawn: a single stroke, or a fill between two casings.
struct LineStyle {
    Rgb8 casing;         // the outer colour (the stroke's colour for a single stroke)
    Rgb8 fill;           // the inner colour
    double total = 3;    // the whole width, casings included
    double inner = 0;    // the fill's width; 0 for a single stroke
};

inline void DrawStyled(Picture& picture, const Road& road, const LineStyle& style,
                       const std::vector<std::pair<double, double>>& gaps = {})
{
    picture.Draw(road, style.total, style.casing, true, gaps);
    if (style.inner > 0)
        picture.Draw(road, style.inner, style.fill, true, gaps);
}

// The gaps of a dashed line of `on` pixels drawn and `off` left out, starting with a dash.
inline std::vector<std::pair<double, double>> Dashes(const Road& road, double on, double off)
{
    std::vector<std::pair<double, double>> gaps;
    for (double s = on; s < road.Length(); s += on + off)
        gaps.push_back({s, s + off});
    return gaps;
}

// A box blur over a 3 x 3 neighbourhood, as a scan at low resolution smears a print.
inline void Blur(Picture& picture)
{
    const std::vector<std::uint32_t> source = picture.pixels;
    const int w = picture.width, h = picture.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = std::min(w - 1, std::max(0, x + dx));
                    const int yy = std::min(h - 1, std::max(0, y + dy));
                    const std::uint32_t p = source[At(yy * w + xx)];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            picture.pixels[At(y * w + x)] = Pack(r / 9, g / 9, b / 9);
        }
}

// A block-transform compression as a JPEG file of that quality makes it: each 8 x 8 block of
// the luma and of the two chroma planes (taken at full resolution) through a cosine transform,
// quantized with the usual tables scaled to the quality, and back.
inline void Compress(Picture& picture, int quality)
{
    static const int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,
                                  58, 60, 55, 14, 13,  16,  24,  40,  57, 69, 56, 14, 17,
                                  22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103,
                                  77, 24, 35, 55, 64,  81,  104, 113, 92, 49, 64, 78,  87,
                                  103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99,
                                    99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99,
                                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                    99, 99, 99, 99};
    const double scale = quality < 50 ? 5000.0 / quality : 200.0 - 2.0 * quality;
    double basis[8][8];
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            basis[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * kPi / 16);
    const int w = picture.width, h = picture.height;
    std::vector<double> planes[3];
    for (auto& p : planes)
        p.assign(At(w * h), 0.0);
    for (int i = 0; i < w * h; ++i) {
        const std::uint32_t v = picture.pixels[At(i)];
        const double r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        planes[0][At(i)] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
        planes[1][At(i)] = -0.168736 * r - 0.331264 * g + 0.5 * b;
        planes[2][At(i)] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
    for (int c = 0; c < 3; ++c) {
        const int* table = c == 0 ? kLuma : kChroma;
        for (int by = 0; by + 8 <= h; by += 8)
            for (int bx = 0; bx + 8 <= w; bx += 8) {
                double block[8][8], coef[8][8];
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        block[y][x] = planes[c][At((by + y) * w + bx + x)];
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        double sum = 0;
                        for (int y = 0; y < 8; ++y)
                            for (int x = 0; x < 8; ++x)
                                sum += basis[v][y] * basis[u][x] * block[y][x];
                        const double q = std::max(1.0, std::floor((table[v * 8 + u] * scale + 50) / 100));
                        coef[v][u] = std::round(sum / q) * q;
                    }
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        double sum = 0;
                        for (int v = 0; v < 8; ++v)
                            for (int u = 0; u < 8; ++u)
                                sum += basis[v][y] * basis[u][x] * coef[v][u];
                        planes[c][At((by + y) * w + bx + x)] = sum;
                    }
            }
    }
    for (int i = 0; i < w * h; ++i) {
        const double yy = planes[0][At(i)] + 128, cb = planes[1][At(i)], cr = planes[2][At(i)];
        picture.pixels[At(i)] =
            Pack(yy + 1.402 * cr, yy - 0.344136 * cb - 0.714136 * cr, yy + 1.772 * cb);
    }
}

// Slight noise of a scan: each channel moved by up to `amplitude`.
inline void AddNoise(Picture& picture, double amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-amplitude, amplitude);
    for (std::uint32_t& p : picture.pixels)
        p = Pack(((p >> 16) & 0xFF) + noise(random), ((p >> 8) & 0xFF) + noise(random),
                 (p & 0xFF) + noise(random));
}

// A label along a road near-horizontal at `along`: letter strokes `length` pixels long across
// the line, with a halo of the ground's colour `halo` pixels wide around each stroke (0: none).
inline void HaloLabel(Picture& picture, const Road& road, double along, double length, int halo,
                      Rgb8 haloColour, Rgb8 ink)
{
    double x, y;
    road.At(along, &x, &y);
    const int size = 11;
    const int letters = std::max(1, static_cast<int>(length / (size * 2 / 3 + 2)));
    const double left = x - length / 2, top = y - size / 2.0;
    for (int dy = -halo; dy <= halo; ++dy)
        for (int dx = -halo; dx <= halo; ++dx)
            if (halo > 0)
                picture.Label(left + dx, top + dy, letters, size, haloColour, 5);
    picture.Label(left, top, letters, size, ink, 5);
}

// One picture of the gallery: the road to be measured, the handles laid on it, and whether the
// fit must refuse (where the picture does not let it know the answer).
struct GalleryCase {
    std::string style;
    std::string name;
    Picture picture;
    Road road;
    std::vector<POINT> laid;
    bool refuse = false;
};

const Rgb8 kMapGround{242, 239, 233};
const Rgb8 kPaper{250, 246, 232};

// The schemes of web-map roads: fill and casing.
struct RoadScheme {
    const char* name;
    Rgb8 fill, casing;
};
const RoadScheme kRoadSchemes[] = {{"white", {255, 255, 255}, {178, 170, 160}},
                                   {"yellow", {247, 222, 125}, {200, 158, 80}},
                                   {"orange", {243, 166, 96}, {186, 104, 54}},
                                   {"green", {166, 212, 136}, {96, 146, 84}}};

// The gentle road most cases measure: about 520 pixels across a 640 x 480 picture.
inline Road GentleRoad(double phase = 0)
{
    return MakeRoad([phase](double u, double* x, double* y) {
        *x = 60.3 + 520 * u;
        *y = 240.4 + 60 * std::sin(2 * kPi * (0.9 * u + phase));
    });
}

// The two end handles laid `inset` pixels inside the ends and 1 to 2 pixels off the line.
inline std::vector<POINT> LayTwo(const Road& road, int variant, double inset = 12)
{
    const double off[] = {1, -2, 2, -1, -1.5, 1.5};
    return {LayHandle(road, inset, off[variant % 6]),
            LayHandle(road, road.Length() - inset, off[(variant + 2) % 6])};
}

// Calls `use` with every case of the gallery, one at a time.
template <typename Use>
void ForEachGalleryCase(Use use)
{
    int variant = 0;
    auto make = [&](const char* style, std::string name, const Road& road, Rgb8 ground,
                    Ground kind) {
        ++variant;
        GalleryCase c{style, std::move(name), Picture(640, 480, ground, kind,
                                                      static_cast<unsigned>(variant)),
                      road, LayTwo(road, variant)};
        return c;
    };

    // Web-map roads: four schemes, three widths, at 100, 150 and 200 %.
    const double widths[][2] = {{6, 4}, {8, 6}, {12, 9}};
    for (const RoadScheme& scheme : kRoadSchemes)
        for (const auto& w : widths)
            for (double scaling : {1.0, 1.5, 2.0}) {
                const LineStyle style{scheme.casing, scheme.fill, w[0] * scaling, w[1] * scaling};
                if (style.total > 20)
                    continue;
                GalleryCase c = make("web road", std::string(scheme.name) + " " +
                                         std::to_string(static_cast<int>(style.total)) + "/" +
                                         std::to_string(static_cast<int>(style.inner)),
                                     GentleRoad(0.1 * variant), kMapGround, Ground::kFlat);
                DrawStyled(c.picture, c.road, style);
                use(c);
            }

    // Topographic lines: a contour among its neighbours 9 pixels apart, a river, a path.
    for (int k = 0; k < 3; ++k) {
        GalleryCase c = make("topographic", "contour " + std::to_string(k), GentleRoad(0.2 * k),
                             kPaper, Ground::kTextured);
        for (int n = -3; n <= 3; ++n) {
            const Road contour = MakeRoad([k, n](double u, double* x, double* y) {
                *x = 40.3 + 560 * u;
                *y = 240.4 + 9 * n + 60 * std::sin(2 * kPi * (0.9 * (u * 560 - 20) / 520 + 0.2 * k));
            });
            if (n != 0)
                c.picture.Draw(contour, n % 5 == 0 ? 2 : 1, Rgb8{176, 120, 66}, true);
        }
        c.picture.Draw(c.road, 1.2, Rgb8{176, 120, 66}, true);
        use(c);
    }
    for (double width : {2.0, 3.0, 4.5}) {
        GalleryCase c = make("topographic", "river " + std::to_string(static_cast<int>(width)),
                             GentleRoad(0.35), kPaper, Ground::kTextured);
        c.picture.Draw(c.road, width, Rgb8{80, 140, 215}, true);
        use(c);
    }
    for (int k = 0; k < 2; ++k) {
        GalleryCase c = make("topographic", "path " + std::to_string(k), GentleRoad(0.6 + 0.1 * k),
                             kPaper, Ground::kTextured);
        c.picture.Draw(c.road, 1.5, Rgb8{40, 36, 34}, true, Dashes(c.road, 6, 4));
        use(c);
    }

    // Scanned paper: a road and a contour blurred, compressed at quality 50 to 70, with noise.
    for (int quality : {50, 60, 70})
        for (int k = 0; k < 2; ++k) {
            GalleryCase c = make("scanned", (k ? "contour q" : "road q") + std::to_string(quality),
                                 GentleRoad(0.15 * quality), kPaper, Ground::kFlat);
            if (k)
                c.picture.Draw(c.road, 1.5, Rgb8{150, 92, 50}, true);
            else
                DrawStyled(c.picture, c.road, LineStyle{{120, 110, 100}, {250, 200, 120}, 8, 5});
            Blur(c.picture);
            Compress(c.picture, quality);
            AddNoise(c.picture, 6, static_cast<unsigned>(quality));
            use(c);
        }

    // Crossings at 5 to 90 degrees by a line of the same style, at a third of the way.
    for (double angle : {5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0, 90.0})
        for (int cased = 0; cased < 2; ++cased) {
            const LineStyle style = cased ? LineStyle{{178, 170, 160}, {255, 255, 255}, 8, 6}
                                          : LineStyle{{60, 60, 70}, {60, 60, 70}, 3, 0};
            GalleryCase c = make("crossing", std::to_string(static_cast<int>(angle)) + (cased ? " deg cased" : " deg"),
                                 GentleRoad(0.05), kMapGround, Ground::kFlat);
            double x, y, tx, ty;
            const double at = c.road.Length() * 0.4;
            c.road.At(at, &x, &y);
            c.road.Tangent(at, &tx, &ty);
            const double a = angle * kPi / 180;
            const double dx = tx * std::cos(a) - ty * std::sin(a);
            const double dy = tx * std::sin(a) + ty * std::cos(a);
            const Road other = Straight(x - 300 * dx, y - 300 * dy, x + 300 * dx, y + 300 * dy);
            // Casings first, then fills, as a map draws its roads.
            c.picture.Draw(c.road, style.total, style.casing, true);
            c.picture.Draw(other, style.total, style.casing, true);
            if (style.inner > 0) {
                c.picture.Draw(c.road, style.inner, style.fill, true);
                c.picture.Draw(other, style.inner, style.fill, true);
            }
            use(c);
        }

    // Labels on the line, 40 to 150 pixels long, with and without a halo.
    for (double length : {40.0, 90.0, 150.0})
        for (int halo : {0, 2})
            for (int cased = 0; cased < 2; ++cased) {
                const Road road = MakeRoad([](double u, double* x, double* y) {
                    *x = 50.3 + 540 * u;
                    *y = 220.4 + 40 * u + 6 * std::sin(2 * kPi * u);
                });
                GalleryCase c = make("label", std::to_string(static_cast<int>(length)) + " px" +
                                         (halo ? " halo" : "") + (cased ? " cased" : ""),
                                     road, kMapGround, Ground::kFlat);
                const LineStyle style = cased ? LineStyle{{178, 170, 160}, {250, 250, 250}, 10, 7}
                                              : LineStyle{{70, 110, 190}, {70, 110, 190}, 3, 0};
                DrawStyled(c.picture, c.road, style);
                HaloLabel(c.picture, c.road, c.road.Length() / 2, length, halo, Rgb8{255, 255, 255},
                          Rgb8{50, 50, 60});
                use(c);
            }

    // Dashed and dotted lines; in the last ones an end handle falls in a gap.
    const double dashes[][2] = {{10, 40}, {20, 35}, {2, 4}, {10, 20}, {10, 30}, {6, 60}, {3, 3}};
    for (const auto& d : dashes) {
        GalleryCase c = make("dashes", std::to_string(static_cast<int>(d[0])) + "/" +
                                 std::to_string(static_cast<int>(d[1])),
                             GentleRoad(0.3), kMapGround, Ground::kFlat);
        c.picture.Draw(c.road, 2, Rgb8{60, 60, 70}, true, Dashes(c.road, d[0], d[1]));
        use(c);
    }
    for (double inset : {22.0, 35.0}) {
        GalleryCase c = make("dashes", "handle in a gap " + std::to_string(static_cast<int>(inset)),
                             GentleRoad(0.3), kMapGround, Ground::kFlat);
        c.picture.Draw(c.road, 2, Rgb8{60, 60, 70}, true, Dashes(c.road, 15, 25));
        c.laid = LayTwo(c.road, variant, inset);
        use(c);
    }

    // Junctions: the first handle on a T (the road goes on both ways, a side road leaves), on a
    // Y, on a crossing; the fit goes the way that reaches the last handle.
    for (int kind = 0; kind < 3; ++kind)
        for (int cased = 0; cased < 2; ++cased) {
            const char* names[] = {"T", "Y", "crossing"};
            const Road road = Straight(120.3, 300.6, 560.2, 180.4);
            GalleryCase c = make("junction", std::string(names[kind]) + (cased ? " cased" : ""),
                                 road, kMapGround, Ground::kFlat);
            const LineStyle style = cased ? LineStyle{{178, 170, 160}, {255, 255, 255}, 8, 6}
                                          : LineStyle{{60, 60, 70}, {60, 60, 70}, 3, 0};
            std::vector<Road> others;
            // The road before the first handle, so that the handle lies inside a line.
            others.push_back(Straight(40.1, 322.5, 120.3, 300.6));
            if (kind == 0)
                others.push_back(Straight(120.3, 300.6, 160.7, 460.2));
            else if (kind == 1)
                others.push_back(Straight(120.3, 300.6, 480.5, 380.2));
            else
                others.push_back(Straight(60.4, 120.2, 200.6, 470.8));
            for (const Road& r : others)
                c.picture.Draw(r, style.total, style.casing, true);
            c.picture.Draw(c.road, style.total, style.casing, true);
            if (style.inner > 0) {
                for (const Road& r : others)
                    c.picture.Draw(r, style.inner, style.fill, true);
                c.picture.Draw(c.road, style.inner, style.fill, true);
            }
            c.laid = {LayHandle(c.road, 0, 1), LayHandle(c.road, c.road.Length() - 12, -1)};
            use(c);
        }

    // Free ends: a line that starts or ends where a handle lies.
    for (double width : {3.0, 5.0})
        for (int end = 0; end < 2; ++end) {
            GalleryCase c = make("free end", std::to_string(static_cast<int>(width)) +
                                     (end ? " px, last handle" : " px, first handle"),
                                 GentleRoad(0.45), kMapGround, Ground::kFlat);
            c.picture.Draw(c.road, width, Rgb8{60, 60, 70}, true);
            c.laid = {LayHandle(c.road, end ? 12 : 0, 1),
                      LayHandle(c.road, end ? c.road.Length() : c.road.Length() - 12, -1)};
            use(c);
        }

    // Where the fit must refuse: a road that ends before the last handle.
    for (int cased = 0; cased < 2; ++cased) {
        GalleryCase c = make("refusal", cased ? "cased road ends early" : "road ends early",
                             GentleRoad(0.25), kMapGround, Ground::kFlat);
        const LineStyle style = cased ? LineStyle{{178, 170, 160}, {255, 255, 255}, 8, 6}
                                      : LineStyle{{60, 60, 70}, {60, 60, 70}, 3, 0};
        DrawStyled(c.picture, c.road, style, {{c.road.Length() * 0.6, c.road.Length() + 1}});
        c.refuse = true;
        use(c);
    }
}

}  // namespace pictures
