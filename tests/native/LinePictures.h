// Generated pictures for the fit to the line: roads of known centre line drawn at any width,
// with or without anti-aliasing, on flat, noisy or textured ground, with crossing lines, labels
// and gaps; the exact length along a road and a point's distance from it.
#pragma once
#include "geometry/ArcLength.h"
#include "geometry/LineFit.h"

#include "SampledCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <unordered_map>
#include <vector>

namespace pictures {

constexpr double kPi = 3.141592653589793;

inline std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

// A centre line as dense points (a twentieth of a pixel apart) with the walked length at each.
struct Road {
    std::vector<double> x, y, s;

    double Length() const
    {
        return s.back();
    }
    int Size() const
    {
        return static_cast<int>(x.size());
    }

    // The point `along` pixels from the start, interpolated.
    void At(double along, double* px, double* py) const
    {
        const auto it = std::lower_bound(s.begin(), s.end(), along);
        std::size_t i = static_cast<std::size_t>(it - s.begin());
        if (i == 0) {
            *px = x[0];
            *py = y[0];
            return;
        }
        if (i >= s.size()) {
            *px = x.back();
            *py = y.back();
            return;
        }
        const double f = (along - s[i - 1]) / (s[i] - s[i - 1]);
        *px = x[i - 1] + (x[i] - x[i - 1]) * f;
        *py = y[i - 1] + (y[i] - y[i - 1]) * f;
    }

    // Unit tangent at `along`.
    void Tangent(double along, double* tx, double* ty) const
    {
        double ax, ay, bx, by;
        At(along - 0.5, &ax, &ay);
        At(along + 0.5, &bx, &by);
        const double d = std::hypot(bx - ax, by - ay);
        *tx = (bx - ax) / d;
        *ty = (by - ay) / d;
    }

    // The walked length of the road's point nearest to (px, py), among those whose length lies
    // in [from, to]; *distance is how far it is.
    double Foot(double px, double py, double* distance = nullptr, double from = -1e300,
                double to = 1e300) const
    {
        double best = 1e300;
        std::size_t bi = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (s[i] < from || s[i] > to)
                continue;
            const double d = (x[i] - px) * (x[i] - px) + (y[i] - py) * (y[i] - py);
            if (d < best) {
                best = d;
                bi = i;
            }
        }
        // Refines on the neighbouring segments.
        double foot = s[bi];
        double bestD = std::sqrt(best);
        for (std::size_t j = bi > 0 ? bi - 1 : 0; j < bi + 1 && j + 1 < x.size(); ++j) {
            const double vx = x[j + 1] - x[j], vy = y[j + 1] - y[j];
            const double vv = vx * vx + vy * vy;
            double f = ((px - x[j]) * vx + (py - y[j]) * vy) / vv;
            f = std::max(0.0, std::min(1.0, f));
            const double d = std::hypot(x[j] + vx * f - px, y[j] + vy * f - py);
            if (d < bestD) {
                bestD = d;
                foot = s[j] + (s[j + 1] - s[j]) * f;
            }
        }
        if (distance)
            *distance = bestD;
        return foot;
    }
};

// Distances to a road through a grid of its points, for points near it.
class RoadIndex {
public:
    explicit RoadIndex(const Road& road) : road_(road)
    {
        for (int i = 0; i < road.Size(); ++i)
            cells_[Key(Cell(road.x[At(i)]), Cell(road.y[At(i)]))].push_back(i);
    }

    // Distance from (px, py) to the road's dense points, or kFar when none lies within a cell.
    double Distance(double px, double py) const
    {
        const long long cx = Cell(px), cy = Cell(py);
        double best = kFar * kFar;
        for (long long y = cy - 1; y <= cy + 1; ++y)
            for (long long x = cx - 1; x <= cx + 1; ++x) {
                const auto it = cells_.find(Key(x, y));
                if (it == cells_.end())
                    continue;
                for (int i : it->second) {
                    const double dx = road_.x[At(i)] - px, dy = road_.y[At(i)] - py;
                    best = std::min(best, dx * dx + dy * dy);
                }
            }
        return std::sqrt(best);
    }

    static constexpr double kFar = 1e6;

private:
    static long long Cell(double v)
    {
        return static_cast<long long>(std::floor(v / 4.0));
    }
    static long long Key(long long x, long long y)
    {
        return x * 1000003LL + y;
    }
    const Road& road_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

// A road along a parametric curve c(u), u in [0, 1].
inline Road MakeRoad(const std::function<void(double, double*, double*)>& c)
{
    Road r;
    double px, py;
    c(0, &px, &py);
    r.x.push_back(px);
    r.y.push_back(py);
    r.s.push_back(0);
    // Fine steps in u first, then points a twentieth of a pixel apart along the polyline.
    const int fine = 200000;
    std::vector<double> fx, fy, fs;
    fx.push_back(px);
    fy.push_back(py);
    fs.push_back(0);
    for (int i = 1; i <= fine; ++i) {
        double x, y;
        c(static_cast<double>(i) / fine, &x, &y);
        fs.push_back(fs.back() + std::hypot(x - fx.back(), y - fy.back()));
        fx.push_back(x);
        fy.push_back(y);
    }
    Road fineRoad{fx, fy, fs};
    const double total = fs.back();
    const int n = static_cast<int>(total * 20);
    for (int i = 1; i <= n; ++i) {
        double x, y;
        fineRoad.At(total * i / n, &x, &y);
        r.x.push_back(x);
        r.y.push_back(y);
    }
    r.s.clear();
    r.s.push_back(0);
    for (std::size_t i = 1; i < r.x.size(); ++i)
        r.s.push_back(r.s.back() + std::hypot(r.x[i] - r.x[i - 1], r.y[i] - r.y[i - 1]));
    return r;
}

inline Road Straight(double x0, double y0, double x1, double y1)
{
    return MakeRoad([=](double u, double* x, double* y) {
        *x = x0 + (x1 - x0) * u;
        *y = y0 + (y1 - y0) * u;
    });
}

struct Rgb8 {
    int r, g, b;
};

inline std::uint32_t Pack(double r, double g, double b)
{
    auto c = [](double v) {
        return static_cast<std::uint32_t>(std::max(0.0, std::min(255.0, std::round(v))));
    };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

enum class Ground { kFlat, kNoisy, kTextured };

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    Picture(int w, int h, Rgb8 ground, Ground kind, unsigned seed) : width(w), height(h)
    {
        pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> noise(-28.0, 28.0);
        // The texture: smooth patches of other colours, as on a map's shaded ground.
        const double f1 = 0.021, f2 = 0.013, f3 = 0.034;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double r = ground.r, g = ground.g, b = ground.b;
                if (kind == Ground::kNoisy) {
                    r += noise(random);
                    g += noise(random);
                    b += noise(random);
                } else if (kind == Ground::kTextured) {
                    const double a = std::sin(x * f1 + 0.7) * std::cos(y * f2 - 0.3);
                    const double c = std::sin(x * f3 * 0.6 + y * f3);
                    r += 30 * a;
                    g += 24 * c;
                    b += -26 * a + 10 * c;
                    r += noise(random) * 0.4;
                    g += noise(random) * 0.4;
                    b += noise(random) * 0.4;
                }
                pixels[At(y * w + x)] = Pack(r, g, b);
            }
    }

    ImageView View() const
    {
        ImageView v;
        v.pixels = pixels.data();
        v.width = width;
        v.height = height;
        v.stride = width;
        return v;
    }

    void Blend(int x, int y, Rgb8 c, double cover)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || cover <= 0)
            return;
        std::uint32_t& p = pixels[At(y * width + x)];
        const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        cover = std::min(cover, 1.0);
        p = Pack(r + (c.r - r) * cover, g + (c.g - g) * cover, b + (c.b - b) * cover);
    }

    // Draws the road `width` pixels wide, leaving out the stretches in `gaps` (pairs of walked
    // lengths). Anti-aliased: each pixel takes the share of it that the band covers (a linear
    // ramp across the pixel at the band's edge); otherwise a pixel is on when its centre lies
    // within the band.
    void Draw(const Road& road, double lineWidth, Rgb8 colour, bool antiAliased,
              const std::vector<std::pair<double, double>>& gaps = {})
    {
        const double half = lineWidth / 2;
        const int reach = static_cast<int>(std::ceil(half + 1.5));
        std::vector<float> distance(pixels.size(), 1e9f);
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int i = 0; i < road.Size(); ++i) {
            bool skip = false;
            for (const auto& g : gaps)
                skip = skip || (road.s[At(i)] >= g.first && road.s[At(i)] <= g.second);
            if (skip)
                continue;
            const double px = road.x[At(i)], py = road.y[At(i)];
            const int cx = static_cast<int>(std::lround(px)), cy = static_cast<int>(std::lround(py));
            for (int y = cy - reach; y <= cy + reach; ++y)
                for (int x = cx - reach; x <= cx + reach; ++x) {
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    const float d = static_cast<float>(std::hypot(x - px, y - py));
                    float& here = distance[At(y * width + x)];
                    if (d < here) {
                        here = d;
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                        x1 = std::max(x1, x);
                        y1 = std::max(y1, y);
                    }
                }
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double d = distance[At(y * width + x)];
                const double cover = antiAliased ? std::max(0.0, std::min(1.0, half + 0.5 - d))
                                                 : (d <= half ? 1.0 : 0.0);
                Blend(x, y, colour, cover);
            }
    }

    // A straight bar from (x0, y0) to (x1, y1) with flat ends, `width` thick. Anti-aliased: the
    // product of linear ramps across and along; otherwise a pixel is on when its centre lies on it.
    void Bar(double x0, double y0, double x1, double y1, double thickness, Rgb8 colour,
             bool antiAliased)
    {
        const double length = std::hypot(x1 - x0, y1 - y0);
        const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const int reach = static_cast<int>(length / 2 + thickness + 3);
        for (int y = static_cast<int>(my) - reach; y <= static_cast<int>(my) + reach; ++y)
            for (int x = static_cast<int>(mx) - reach; x <= static_cast<int>(mx) + reach; ++x) {
                const double along = std::fabs((x - mx) * ux + (y - my) * uy);
                const double across = std::fabs((y - my) * ux - (x - mx) * uy);
                double cover;
                if (antiAliased)
                    cover = std::max(0.0, std::min(1.0, thickness / 2 + 0.5 - across)) *
                        std::max(0.0, std::min(1.0, length / 2 + 0.5 - along));
                else
                    cover = across <= thickness / 2 && along <= length / 2 ? 1.0 : 0.0;
                Blend(x, y, colour, cover);
            }
    }

    // A label: a row of letter-like strokes, `height` pixels high, starting at (x, y).
    void Label(double x, double y, int letters, int size, Rgb8 colour, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> shape(0, 3);
        const int w = size * 2 / 3;
        for (int k = 0; k < letters; ++k) {
            const int left = static_cast<int>(x) + k * (w + 2);
            const int top = static_cast<int>(y);
            const int kind = shape(random);
            for (int yy = 0; yy < size; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    const bool stem = xx < 2 || (kind == 1 && xx >= w - 2);
                    const bool bar = yy < 2 || (kind >= 2 && std::abs(yy - size / 2) < 1) ||
                        (kind == 3 && yy >= size - 2);
                    if (stem || bar)
                        Blend(left + xx, top + yy, colour, 1.0);
                }
        }
    }
};

// The roads of the tests and the benchmark, how the user lays handles on them, and what a fit
// gave measured against the true road.

enum class Shape { kStraight, kGentle, kHairpin, kSpiral, kLoop };

inline const char* Name(Shape shape)
{
    switch (shape) {
    case Shape::kStraight:
        return "straight";
    case Shape::kGentle:
        return "gentle";
    case Shape::kHairpin:
        return "hairpin";
    case Shape::kSpiral:
        return "spiral";
    case Shape::kLoop:
        return "near-closed loop";
    }
    return "";
}

// The roads, in a 640 x 640 picture.
inline Road MakeShape(Shape shape)
{
    switch (shape) {
    case Shape::kStraight:
        return Straight(60.3, 90.6, 580.2, 540.7);
    case Shape::kGentle:
        return MakeRoad([](double u, double* x, double* y) {
            *x = 40.2 + 560 * u;
            *y = 320.4 + 70 * std::sin(2 * kPi * 1.2 * u);
        });
    case Shape::kHairpin:
        // Up one leg, over a half circle of radius 30, down the other.
        return MakeRoad([](double u, double* x, double* y) {
            const double leg = 300, arc = kPi * 30, total = 2 * leg + arc;
            const double s = u * total;
            if (s < leg) {
                *x = 270.4;
                *y = 560.3 - s;
            } else if (s < leg + arc) {
                const double a = kPi - (s - leg) / 30;
                *x = 300.4 + 30 * std::cos(a);
                *y = 260.3 - 30 * std::sin(a);
            } else {
                *x = 330.4;
                *y = 260.3 + (s - leg - arc);
            }
        });
    case Shape::kSpiral:
        return MakeRoad([](double u, double* x, double* y) {
            const double a = kPi * (0.5 + 4 * u);
            const double r = 40 + 22 * a / (2 * kPi);
            *x = 320.2 + r * std::cos(a);
            *y = 320.7 + r * std::sin(a);
        });
    case Shape::kLoop:
        return MakeRoad([](double u, double* x, double* y) {
            const double a = (8 + 344 * u) * kPi / 180;
            *x = 320.3 + 170 * std::cos(a);
            *y = 320.6 + 170 * std::sin(a);
        });
    }
    return Road{};
}

// A handle laid by hand `along` the road and `across` pixels off it.
inline POINT LayHandle(const Road& road, double along, double across)
{
    double x, y, tx, ty;
    road.At(along, &x, &y);
    road.Tangent(along, &tx, &ty);
    return POINT{static_cast<int>(std::lround(x - ty * across)),
                 static_cast<int>(std::lround(y + tx * across))};
}

// Where the user lays the handles: the ends 12 pixels inside the road's ends, and for the loop,
// which bends back on itself, one more halfway.
inline std::vector<POINT> LayEnds(const Road& road, Shape shape, int variant)
{
    const double off[] = {-3, 2, 3, -1, 0, -2, 1, 3};
    const double a = off[variant % 8], b = off[(variant + 3) % 8];
    std::vector<POINT> laid = {LayHandle(road, 12, a)};
    if (shape == Shape::kLoop)
        laid.push_back(LayHandle(road, road.Length() / 2, b));
    laid.push_back(LayHandle(road, road.Length() - 12, b));
    return laid;
}

// The screen position of the picture's top-left pixel in these tests.
const POINT kOffset{-1200, 35};

inline std::vector<POINT> ToScreen(std::vector<POINT> points)
{
    for (POINT& p : points) {
        p.x += kOffset.x;
        p.y += kOffset.y;
    }
    return points;
}

// What a fit gave, measured against the true road.
struct Measured {
    FitResult fit;
    double total = 0;     // the ruler's length through the new handles, as the program measures
    double exact = 0;     // the road's length between the feet of the new end handles
    double endShift = 0;  // the larger distance along the road between a new end and its laid one
    double handleOff = 0; // the largest distance of a new handle from the road's centre line
    double curveOff = 0;  // the largest distance of the new curve from the road's centre line
};

inline Measured FitAndMeasure(const Picture& picture, const Road& road, const std::vector<POINT>& laid,
                              int spacing = kFitMinSpacing)
{
    Measured m;
    const std::vector<POINT> screen = ToScreen(laid);
    m.fit = FitCurveToLine(picture.View(), kOffset, screen.data(), static_cast<int>(screen.size()),
                           spacing);
    if (m.fit.status != kFitOk)
        return m;

    std::vector<int> xs, ys;
    for (const POINT& p : m.fit.handles) {
        xs.push_back(p.x - kOffset.x);
        ys.push_back(p.y - kOffset.y);
    }
    const Curve curve = SampleHandles(xs, ys);
    CArcLength arc;
    arc.Measure(curve.xs.data(), curve.ys.data(), curve.S);
    m.total = arc.Total();

    const double laidFrom = road.Foot(laid.front().x, laid.front().y);
    const double laidTo = road.Foot(laid.back().x, laid.back().y);
    const double from = road.Foot(xs.front(), ys.front(), nullptr, laidFrom - 20, laidFrom + 20);
    const double to = road.Foot(xs.back(), ys.back(), nullptr, laidTo - 20, laidTo + 20);
    m.exact = std::fabs(to - from);
    m.endShift = std::max(std::fabs(from - laidFrom), std::fabs(to - laidTo));

    const RoadIndex index(road);
    for (std::size_t k = 0; k < xs.size(); ++k)
        m.handleOff = std::max(m.handleOff, index.Distance(xs[k], ys[k]));
    for (std::size_t i = 0; i < curve.xs.size(); ++i)
        m.curveOff = std::max(m.curveOff, index.Distance(curve.xs[i], curve.ys[i]));
    return m;
}

// The figure the fit must reach: 0.1 % or a pixel, whichever is larger.
inline double LengthTolerance(double exact)
{
    return std::max(0.001 * exact, 1.0);
}

struct Look {
    Rgb8 ground, line;
    const char* name;
};
const Look kLooks[] = {{{238, 234, 222}, {35, 38, 46}, "dark on light"},
                       {{38, 46, 58}, {250, 236, 190}, "light on dark"}};

}  // namespace pictures
