// The reference scale's fit: the picture around the handles read as shares of the bar's ink, the
// bar's direction found where its ink lines up best, the rows across it that belong to the bar,
// and each end: the face where the ink stops, or the centre of the tick a line ends in.
#include "geometry/BarFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The bar fit's tuning, in one place.
// The widest bar looked for: the thickest scale bars maps draw (two rows of blocks at 200 %).
constexpr int kMaxBarWidth = 20;
// The bar must run the handles' way within this angle, so that a crossing line is not taken.
constexpr double kMaxBarTurnDegrees = 15.0;
// Each end must lie within this distance of its handle along the bar: a hand lays it that close.
constexpr double kEndReach = 2 * kFitSearchRadius;
// The new integer handles lie within this distance of the ends found.
constexpr double kHandleReach = 1.5;
// A bar this close to a pixel row or column (about 0.3 degree) gets its handles on one, so that a
// locked scale stays locked.
constexpr double kAxisAligned = 0.005;
// Rounds of the direction: the first from the ink's lining up, each further one from the edges.
constexpr int kDirectionRounds = 3;
// How far across the handles' line the picture is read: the bar, its ticks, what lies beside.
constexpr double kRegionAcross = 28.0;
// How far beyond each handle along the bar the picture is read: the reach and room to see past.
constexpr double kRegionBeyond = kEndReach + 8.0;
// The picture is read every half pixel along and across the bar: fine enough for a 1-px line.
constexpr double kStep = 0.5;
// Finer steps where an end's position is read off.
constexpr double kFineStep = 0.125;
// Least colour distance between the bar and the paper, as for a line.
constexpr double kMinContrast = 28.0;
// The share of the ink the darkest pixels of the bar are taken to hold: the bar's own colour.
constexpr double kInkPercentile = 0.99;
// A sample counts as ink above this share of the bar's colour.
constexpr double kInkLevel = 0.5;
// A column shows some of the bar above this share: the 1-px frame of a row of blocks, blurred by
// a scan, keeps about half of the ink of the filled blocks.
constexpr double kCoverLevel = 0.3;
// A row along the bar belongs to it where this share of it between the ends is ink: a row of
// blocks leaves half of each row empty, labels far less than that.
constexpr double kBodyRowShare = 0.3;
// A row inked nearly all along is a rail (a line, a bar, the frame of a row of blocks), which
// labels never are; the bar is looked for among rows with rails first.
constexpr double kRailShare = 0.85;
// The bar's rows together must show ink in this share of the columns between the ends.
constexpr double kBodyCover = 0.9;
// A bar's rows inked this fully are a solid bar; less (the empty blocks) is a row of blocks.
constexpr double kSolidShare = 0.8;
// The bar stops where no ink shows over this length along it, so that specks do not end it.
constexpr double kEndGap = 2.0;
// Rows whose ink inside the end falls short of this share of the best row's are left out of the
// face: a row half on the bar's edge ends where the pixel grid puts it.
constexpr double kFaceRowContrast = 0.6;
// Lines up to this thick end where their ink summed across them falls to half, over their rows
// and this far beside them: a slanting line on whole pixels ends in a different pixel each row.
constexpr double kThinLine = 3.0;
constexpr double kThinMargin = 1.5;
// A row whose ink just inside the face rises above this multiple of its level ends in a frame.
constexpr double kFrameRise = 1.2;
// The rows' ends that agree this closely mark one end face.
constexpr double kEndSpread = 0.75;
// That share of the rows with an end of their own must agree, else the end is not one face.
constexpr double kEndAgreement = 0.6;
// Past an end this much paper shows at the bar's height, else something lies over the end.
constexpr double kClearAlong = 4.0;
// ... where no more ink than this shows: the strokes of a label, blurred by a scan, keep less
// than half of the bar's ink.
constexpr double kClearLevel = 0.3;
// ... starting this far past the end, beyond the anti-aliased rim.
constexpr double kClearFrom = 1.5;
// ... and this far on either side of the bar.
constexpr double kClearAcross = 1.0;
// Beside the bar's last pixels, from this far past its outer rows to this far, nothing but its
// end tick may show: labels beside the bar keep a few pixels off, one over the end does not.
constexpr double kSideFrom = 1.0;
constexpr double kSideTo = 2.5;
constexpr double kSideAlong = 6.0;
// Ticks are looked for on lines up to this thick; thicker bars are measured at their faces.
constexpr double kMaxTickedLine = 5.0;
// The widest tick: a 2-px tick at 200 % with its rims.
constexpr double kMaxTickWidth = 6.0;
// A tick stands out at least this far from the line.
constexpr double kMinTickHeight = 2.0;
// Ticks are looked for this many rows (of kStep) past the first row outside the line, clear of
// the rims that blur and compression leave along the line.
constexpr int kTickStrip = 2;
// A tick's share of ink above what the same row shows along the line (its blur or texture).
constexpr double kTickLevel = 0.3;
// The line may run on past the edge of its end tick by this much (as a pen stroke does).
constexpr double kTickOverrun = 2.5;
// Ticks are looked for this far in from the line's end, to see a line running on past its last.
constexpr double kTickLookBack = 40.0;
// Two ticks, one on each side of the line, this close along are one tick across it.
constexpr double kTickAcrossMatch = 2.0;

std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

// A frame along the bar: a point at s = 0, t = 0 and the unit direction u of growing s; t grows
// along the normal (u turned a quarter clockwise on the screen).
struct Frame {
    double ox = 0, oy = 0, ux = 1, uy = 0;

    double X(double s, double t) const
    {
        return ox + ux * s - uy * t;
    }
    double Y(double s, double t) const
    {
        return oy + uy * s + ux * t;
    }
    double Along(double x, double y) const
    {
        return (x - ox) * ux + (y - oy) * uy;
    }
    double Across(double x, double y) const
    {
        return -(x - ox) * uy + (y - oy) * ux;
    }
};

// The picture around the bar as shares of the bar's ink (0 on the paper, 1 in the bar's colour).
class InkMap {
public:
    // Reads the pixels in the box [x0, x1] x [y0, y1] (clipped to the picture); the paper is the
    // commonest colour there, the ink the darkest among those that `core` accepts. False when the
    // ink does not stand out from the paper.
    template <class Core>
    bool Read(const ImageView& image, double x0, double y0, double x1, double y1, Core core)
    {
        left_ = std::max(0, static_cast<int>(std::floor(x0)));
        top_ = std::max(0, static_cast<int>(std::floor(y0)));
        const int right = std::min(image.width - 1, static_cast<int>(std::ceil(x1)));
        const int bottom = std::min(image.height - 1, static_cast<int>(std::ceil(y1)));
        width_ = right - left_ + 1;
        height_ = bottom - top_ + 1;
        if (width_ < 2 || height_ < 2)
            return false;
        std::vector<Rgb> colours(At(width_) * At(height_));
        std::vector<double> r, g, b;
        r.reserve(colours.size());
        g.reserve(colours.size());
        b.reserve(colours.size());
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const Rgb c = PixelAt(image, left_ + x, top_ + y);
                colours[At(y * width_ + x)] = c;
                r.push_back(c.r);
                g.push_back(c.g);
                b.push_back(c.b);
            }
        const Rgb paper{Median(r), Median(g), Median(b)};

        std::vector<double> distances;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (core(static_cast<double>(left_ + x), static_cast<double>(top_ + y)))
                    distances.push_back(ColourDistance(colours[At(y * width_ + x)], paper));
        if (distances.size() < 8)
            return false;
        const std::size_t k = static_cast<std::size_t>(kInkPercentile * static_cast<double>(distances.size() - 1));
        std::nth_element(distances.begin(), distances.begin() + static_cast<long>(k), distances.end());
        const double dark = distances[k];
        if (dark < kMinContrast)
            return false;
        Rgb sum;
        int count = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const Rgb& c = colours[At(y * width_ + x)];
                if (ColourDistance(c, paper) >= 0.85 * dark &&
                    core(static_cast<double>(left_ + x), static_cast<double>(top_ + y))) {
                    sum = sum + c;
                    ++count;
                }
            }
        const Rgb ink = sum * (1.0 / count);
        const Rgb span = ink - paper;
        const double span2 = Dot(span, span);
        if (!(span2 > kMinContrast * kMinContrast))
            return false;
        shares_.resize(colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i)
            shares_[i] = std::min(1.0, std::max(0.0, Dot(colours[i] - paper, span) / span2));
        return true;
    }

    // The share at pixel (x, y) of the picture; 0 outside what was read.
    double Pixel(int x, int y) const
    {
        x -= left_;
        y -= top_;
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0.0;
        return shares_[At(y * width_ + x)];
    }

    // The share at a sub-pixel position, bilinear between pixel centres.
    double At(double x, double y) const
    {
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const int x0 = static_cast<int>(fx);
        const int y0 = static_cast<int>(fy);
        const double ax = x - fx;
        const double ay = y - fy;
        const double top = Pixel(x0, y0) * (1 - ax) + Pixel(x0 + 1, y0) * ax;
        const double bottom = Pixel(x0, y0 + 1) * (1 - ax) + Pixel(x0 + 1, y0 + 1) * ax;
        return top * (1 - ay) + bottom * ay;
    }

    int Left() const
    {
        return left_;
    }
    int Top() const
    {
        return top_;
    }
    int Width() const
    {
        return width_;
    }
    int Height() const
    {
        return height_;
    }

private:
    static double Median(std::vector<double>& v)
    {
        const std::size_t k = v.size() / 2;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
        return v[k];
    }

    static std::size_t At(int i)
    {
        return static_cast<std::size_t>(i);
    }

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::vector<double> shares_;
};

// The turn (radians, positive towards the normal) of the handles' direction that lines the
// inked pixels up best: the one whose histogram across has the most energy, the sharpest
// projection of the bar's edges and rails.
double BestTurn(const InkMap& ink, const Frame& handles, double fromS, double toS, double across,
                double maxTurn)
{
    struct Dot {
        double s, t, w;
    };
    std::vector<Dot> dots;
    for (int y = 0; y < ink.Height(); ++y)
        for (int x = 0; x < ink.Width(); ++x) {
            const int px = ink.Left() + x;
            const int py = ink.Top() + y;
            const double w = ink.Pixel(px, py);
            if (w < 0.25)
                continue;
            const double s = handles.Along(px, py);
            const double t = handles.Across(px, py);
            if (s >= fromS && s <= toS && std::fabs(t) <= across)
                dots.push_back(Dot{s, t, w});
        }
    if (dots.size() < 4)
        return 0.0;
    const double half = std::max(std::fabs(fromS), std::fabs(toS));
    const double step = std::max(0.25 * kStep / std::max(half, 1.0), 1e-4);
    const int turns = std::min(600, static_cast<int>(std::ceil(maxTurn / step)));
    constexpr double kBin = 0.5;
    const double reach = across + half * std::sin(maxTurn) + 2;
    const int bins = static_cast<int>(2 * reach / kBin) + 2;
    std::vector<double> histogram(At(bins));
    std::vector<double> energy(At(2 * turns + 1));
    for (int k = -turns; k <= turns; ++k) {
        const double a = k * step;
        const double c = std::cos(a), sn = std::sin(a);
        std::fill(histogram.begin(), histogram.end(), 0.0);
        for (const Dot& d : dots) {
            // Across the turned direction: the point's t in the frame turned by a.
            const double t = d.t * c - d.s * sn;
            // A tent a pixel either way, so that the pixel grid's own rows do not line up into
            // peaks at the angles where they run along the bar.
            const double at = (t + reach) / kBin;
            const int bin = static_cast<int>(std::floor(at));
            if (bin < 2 || bin + 3 >= bins)
                continue;
            for (int b = bin - 2; b <= bin + 3; ++b)
                histogram[At(b)] += d.w * std::max(0.0, 1.0 - std::fabs(at - b) * kBin);
        }
        double e = 0;
        for (double h : histogram)
            e += h * h;
        energy[At(k + turns)] = e;
    }
    int best = 0;
    for (int k = 1; k < 2 * turns + 1; ++k)
        if (energy[At(k)] > energy[At(best)])
            best = k;
    double offset = 0;
    if (best > 0 && best < 2 * turns) {
        const double l = energy[At(best - 1)], m = energy[At(best)], r = energy[At(best + 1)];
        const double den = l - 2 * m + r;
        if (den < 0)
            offset = std::max(-0.5, std::min(0.5, 0.5 * (l - r) / den));
    }
    return (best - turns + offset) * step;
}

// The picture in the bar's frame every kStep: rows across (t from -kRegionAcross), columns along
// (s from `from`).
struct Grid {
    int columns = 0, rows = 0;
    double from = 0;
    std::vector<double> v;

    double S(int i) const
    {
        return from + i * kStep;
    }
    static double T(int j)
    {
        return -kRegionAcross + j * kStep;
    }
    int Column(double s) const
    {
        return static_cast<int>(std::lround((s - from) / kStep));
    }
    double operator()(int i, int j) const
    {
        return v[At(j * columns + i)];
    }
};

// The bar's rows across: [lo, hi] of the grid, its axis across and its kind.
struct Body {
    int lo = 0, hi = -1;
    double axis = 0;
    double thickness = 0;
    bool solid = true;
};

double MedianOf(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    const std::size_t k = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// A tick at one end of a line.
struct Tick {
    bool found = false;
    double centre = 0;   // along the bar
    double outer = 0;    // its edge towards the end, along the bar
    double width = 0;
};

class BarReader {
public:
    BarReader(const InkMap& ink, const Frame& frame, const Grid& grid, const Body& body)
        : ink_(ink), frame_(frame), grid_(grid), body_(body)
    {
    }

    double Value(double s, double t) const
    {
        return ink_.At(frame_.X(s, t), frame_.Y(s, t));
    }

    // Where the bar's rows stop showing ink, walking from column `start` in the given sense;
    // false when the walk leaves the grid first.
    bool Extent(int start, int sense, double* end) const
    {
        int last = start;
        int misses = 0;
        const int gap = static_cast<int>(std::lround(kEndGap / kStep));
        for (int i = start; i >= 0 && i < grid_.columns; i += sense) {
            double cover = 0;
            for (int j = body_.lo; j <= body_.hi; ++j)
                cover = std::max(cover, grid_(i, j));
            if (cover >= kCoverLevel) {
                last = i;
                misses = 0;
            } else if (++misses >= gap) {
                *end = grid_.S(last);
                return true;
            }
        }
        return false;
    }

    // The end face near `coarse`: each row's fall from the ink inside to the paper outside to
    // halfway, agreed among the rows. False when the rows do not agree on one face.
    bool Face(double coarse, int sense, double* face) const
    {
        struct RowEnd {
            double contrast, inside, outside;
            int j;
        };
        if (body_.thickness <= kThinLine)
            return ThinFace(coarse, sense, face);
        std::vector<RowEnd> rows;
        double most = 0;
        for (int j = body_.lo; j <= body_.hi; ++j) {
            double inside = 0, outside = 0;
            int ni = 0, no = 0;
            for (double d = 1.0; d <= 3.5; d += kStep, ++ni)
                inside += Value(coarse - sense * d, Grid::T(j));
            for (double d = 1.5; d <= 3.0; d += kStep, ++no)
                outside += Value(coarse + sense * d, Grid::T(j));
            inside /= ni;
            outside /= no;
            rows.push_back(RowEnd{inside - outside, inside, outside, j});
            most = std::max(most, inside - outside);
        }
        // Each row falls to half of what it shows at the face itself: where a frame closes the
        // row (the end of an empty block) the ink there stands above the row's own. Blurred, a
        // thin frame falls to its half past the face; the rows that run on evenly say better,
        // where they agree with all the rows together.
        std::vector<double> crossings, even;
        for (const RowEnd& row : rows) {
            if (row.contrast < std::max(0.25, kFaceRowContrast * most))
                continue;
            double peak = row.inside;
            for (double d = -2.0; d <= 0.0; d += kFineStep)
                peak = std::max(peak, Value(coarse + sense * d, Grid::T(row.j)));
            const double level = (peak + row.outside) / 2;
            double previous = Value(coarse - sense * 3.0, Grid::T(row.j));
            for (double d = -3.0 + kFineStep; d <= 3.0; d += kFineStep) {
                const double value = Value(coarse + sense * d, Grid::T(row.j));
                if (value < level && previous >= level) {
                    const double f = (previous - level) / (previous - value);
                    crossings.push_back(coarse + sense * (d - kFineStep + kFineStep * f));
                    if (peak - row.outside <= kFrameRise * row.contrast)
                        even.push_back(crossings.back());
                    break;
                }
                previous = value;
            }
        }
        if (!Agreed(crossings, face))
            return false;
        double evenFace = 0;
        if (!even.empty() && Agreed(even, &evenFace) && std::fabs(evenFace - *face) <= kEndSpread)
            *face = evenFace;
        return true;
    }

    // The end face of a thin line: where its ink summed across the line falls to halfway
    // between the line's and the paper's, which neither the slant nor the pixel grid moves.
    bool ThinFace(double coarse, int sense, double* face) const
    {
        const double t0 = Grid::T(body_.lo) - kThinMargin, t1 = Grid::T(body_.hi) + kThinMargin;
        auto across = [&](double s) {
            double sum = 0;
            for (double t = t0; t <= t1 + 1e-9; t += kStep)
                sum += Value(s, t);
            return sum;
        };
        double inside = 0, outside = 0;
        int ni = 0, no = 0;
        for (double d = 1.0; d <= 3.5; d += kStep, ++ni)
            inside += across(coarse - sense * d);
        for (double d = 1.5; d <= 3.0; d += kStep, ++no)
            outside += across(coarse + sense * d);
        inside /= ni;
        outside /= no;
        if (!(inside - outside > 0.5))
            return false;
        const double level = (inside + outside) / 2;
        double previous = across(coarse - sense * 3.0);
        for (double d = -3.0 + kFineStep; d <= 3.0; d += kFineStep) {
            const double value = across(coarse + sense * d);
            if (value < level && previous >= level) {
                const double f = (previous - level) / (previous - value);
                *face = coarse + sense * (d - kFineStep + kFineStep * f);
                return true;
            }
            previous = value;
        }
        return false;
    }

    // The mean of the crossings that agree with their median, when enough of them do.
    static bool Agreed(const std::vector<double>& crossings, double* face)
    {
        if (crossings.empty())
            return false;
        const double median = MedianOf(crossings);
        double sum = 0;
        int agree = 0;
        for (double c : crossings)
            if (std::fabs(c - median) <= kEndSpread) {
                sum += c;
                ++agree;
            }
        if (agree < kEndAgreement * static_cast<double>(crossings.size()))
            return false;
        *face = sum / agree;
        return true;
    }

    // Whether paper shows past an end at the bar's height: nothing lies over the end.
    bool Clear(double end, int sense) const
    {
        const double t0 = Grid::T(body_.lo) - kClearAcross;
        const double t1 = Grid::T(body_.hi) + kClearAcross;
        for (double d = kClearFrom; d <= kClearFrom + kClearAlong; d += kStep)
            for (double t = t0; t <= t1; t += kStep) {
                const double s = end + sense * d;
                const double v =
                    (Value(s, t - kStep) + Value(s, t) + Value(s, t + kStep)) / 3;
                if (v >= kClearLevel)
                    return false;
            }
        return true;
    }

    // Whether the rows just beside the bar keep clear along its last few pixels, but for the
    // end tick: a label lying over the end shows there, above and below the bar.
    bool SidesClear(double outer, int sense, const Tick& tick, int fromColumn, int toColumn) const
    {
        for (int side = -1; side <= 1; side += 2) {
            const double edge = side < 0 ? Grid::T(body_.lo) : Grid::T(body_.hi);
            for (double dt = kSideFrom; dt <= kSideTo + 1e-9; dt += kStep) {
                const double t = edge + side * dt;
                const int j = static_cast<int>(std::lround((t + kRegionAcross) / kStep));
                if (j < 0 || j >= grid_.rows)
                    continue;
                std::vector<double> row;
                for (int i = fromColumn; i <= toColumn; i += 2)
                    row.push_back(grid_(i, j));
                const double base = MedianOf(row);
                for (double d = 0; d <= kSideAlong; d += kStep) {
                    const double s = outer - sense * d;
                    if (tick.found && std::fabs(s - tick.centre) <= tick.width / 2 + 1.0)
                        continue;
                    if (Value(s, t) - base >= kInkLevel)
                        return false;
                }
            }
        }
        return true;
    }

    // The tick nearest to the line's end `end` on one side of it (side -1 above, +1 below), in
    // the columns from just past the end to kTickLookBack in (no farther than `limit` in).
    Tick SideTick(double end, int sense, int side, double limit) const
    {
        Tick tick;
        const int first = side < 0 ? body_.lo - 1 : body_.hi + 1;  // the first row outside
        if (first + (kTickStrip + 1) * side < 0 || first + (kTickStrip + 1) * side >= grid_.rows)
            return tick;
        const double lookBack = std::min(kTickLookBack, limit);
        std::vector<double> ds, q;
        for (double d = -1.0; d <= lookBack; d += kStep) {
            const int i = grid_.Column(end - sense * d);
            if (i < 0 || i >= grid_.columns)
                continue;
            ds.push_back(d);
            q.push_back(std::max(grid_(i, first + kTickStrip * side), grid_(i, first + (kTickStrip + 1) * side)));
        }
        if (q.size() < 8)
            return tick;
        const double base = MedianOf(q);
        // The run nearest to the end that stands out from what the rows show along the line.
        std::size_t k = 0;
        while (k < q.size()) {
            if (q[k] - base < kTickLevel) {
                ++k;
                continue;
            }
            std::size_t e = k;
            while (e + 1 < q.size() && q[e + 1] - base >= kTickLevel)
                ++e;
            const double width = static_cast<double>(e - k + 1) * kStep;
            if (width <= kMaxTickWidth && Measure(end, sense, side, first, ds[k], ds[e], &tick))
                return tick;
            k = e + 1;
        }
        return tick;
    }

private:
    // The tick whose run across the first rows outside the line lies between d0 and d1 in from
    // the end: its height, then its centre as the centroid of its ink.
    bool Measure(double end, int sense, int side, int first, double d0, double d1,
                 Tick* tick) const
    {
        const double sa = end - sense * (d0 - 1.5);
        const double sb = end - sense * (d1 + 1.5);
        const double lo = std::min(sa, sb), hi = std::max(sa, sb);
        // Each row's own level along the line, beside the tick.
        auto rowBase = [&](int j) {
            std::vector<double> v;
            for (double d = -1.0; d <= kTickLookBack; d += 2 * kStep) {
                const int i = grid_.Column(end - sense * d);
                if (i >= 0 && i < grid_.columns)
                    v.push_back(grid_(i, j));
            }
            return MedianOf(v);
        };
        int height = 0;
        std::vector<double> bases;
        for (int j = first; j >= 0 && j < grid_.rows; j += side) {
            const double base = rowBase(j);
            double peak = 0;
            for (double s = lo; s <= hi; s += kStep)
                peak = std::max(peak, Value(s, Grid::T(j)));
            // The rows along the line's rims count as the tick's foot.
            if (peak - base < kTickLevel && height >= kTickStrip)
                break;
            bases.push_back(base);
            ++height;
        }
        if (height * kStep < kMinTickHeight)
            return false;
        double sum = 0, moment = 0;
        for (int r = 0; r + 1 < height || (height == 1 && r == 0); ++r) {
            const int j = first + side * r;
            for (double s = lo; s <= hi + 1e-9; s += kFineStep) {
                const double w = std::max(0.0, Value(s, Grid::T(j)) - bases[At(r)] - 0.05);
                sum += w;
                moment += w * s;
            }
        }
        if (!(sum > 0))
            return false;
        tick->found = true;
        tick->centre = moment / sum;
        tick->width = (d1 - d0) * 1.0 + kStep;
        tick->outer = end - sense * d0;
        return true;
    }

    const InkMap& ink_;
    const Frame& frame_;
    const Grid& grid_;
    const Body& body_;
};

// Chooses the bar's rows across among the runs of rows that show ink along most of the stretch
// between the ends; false when none passes near the handles' line.
bool FindBody(const Grid& grid, int fromColumn, int toColumn, Body* body)
{
    std::vector<double> share(At(grid.rows), 0.0);
    const int n = toColumn - fromColumn + 1;
    for (int j = 0; j < grid.rows; ++j) {
        int inked = 0;
        for (int i = fromColumn; i <= toColumn; ++i)
            inked += grid(i, j) >= kInkLevel ? 1 : 0;
        share[At(j)] = static_cast<double>(inked) / n;
    }
    struct Run {
        int lo, hi;
        double weight;
        bool rail;
    };
    std::vector<Run> runs;
    for (int j = 0; j < grid.rows;) {
        if (share[At(j)] < kBodyRowShare) {
            ++j;
            continue;
        }
        Run run{j, j, 0.0, false};
        while (run.hi + 1 < grid.rows && share[At(run.hi + 1)] >= kBodyRowShare)
            ++run.hi;
        for (int k = run.lo; k <= run.hi; ++k) {
            run.weight += share[At(k)];
            run.rail = run.rail || share[At(k)] >= kRailShare;
        }
        j = run.hi + 1;
        if (Grid::T(run.lo) - kFitSearchRadius <= 0 && Grid::T(run.hi) + kFitSearchRadius >= 0)
            runs.push_back(run);
    }
    const Run* best = nullptr;
    for (const Run& run : runs)
        if (!best || (run.rail && !best->rail) ||
            (run.rail == best->rail && run.weight > best->weight))
            best = &run;
    if (!best)
        return false;
    body->lo = best->lo;
    body->hi = best->hi;
    body->thickness = (best->hi - best->lo + 1) * kStep;
    if (body->thickness > kMaxBarWidth + 1)
        return false;
    double weight = 0, moment = 0, inner = 0;
    int innerRows = 0;
    for (int j = best->lo; j <= best->hi; ++j) {
        weight += share[At(j)];
        moment += share[At(j)] * Grid::T(j);
        // The rows inside the bar's edges tell a solid bar from a row of blocks.
        if (j - best->lo >= 3 && best->hi - j >= 3) {
            inner += share[At(j)];
            ++innerRows;
        }
    }
    body->axis = moment / weight;
    body->solid = innerRows == 0 || inner / innerRows >= kSolidShare;
    // Together the rows must cover the stretch: a bar, not a dashed line or a row of letters.
    int covered = 0;
    for (int i = fromColumn; i <= toColumn; ++i) {
        double cover = 0;
        for (int j = body->lo; j <= body->hi; ++j)
            cover = std::max(cover, grid(i, j));
        covered += cover >= kCoverLevel ? 1 : 0;
    }
    return covered >= kBodyCover * n;
}

// The turn that makes the bar's edges run along the frame: the middle between the bar's outer
// edges, where its ink rises to half from either side, fitted by a line along the stretch
// between the ends, leaving out the columns where a tick or a speck moves an edge.
double EdgeTurn(const InkMap& ink, const Frame& frame, const Body& body, double fromS, double toS)
{
    auto value = [&](double s, double t) { return ink.At(frame.X(s, t), frame.Y(s, t)); };
    const double top = Grid::T(body.lo) - 1.5, bottom = Grid::T(body.hi) + 1.5;
    std::vector<double> ss, ms;
    for (double s = fromS; s <= toS; s += 1.0) {
        double edges[2];
        bool found[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            const double start = side == 0 ? top : bottom;
            const double sense = side == 0 ? 1.0 : -1.0;
            double previous = value(s, start);
            if (previous >= kInkLevel)
                continue;
            for (double d = kFineStep; d <= bottom - top; d += kFineStep) {
                const double v = value(s, start + sense * d);
                if (v >= kInkLevel) {
                    const double f = (kInkLevel - previous) / (v - previous);
                    edges[side] = start + sense * (d - kFineStep + kFineStep * f);
                    found[side] = true;
                    break;
                }
                previous = v;
            }
        }
        if (found[0] && found[1]) {
            ss.push_back(s);
            ms.push_back((edges[0] + edges[1]) / 2);
        }
    }
    double slope = 0, offset = 0;
    std::vector<bool> keep(ss.size(), true);
    for (int round = 0; round < 3; ++round) {
        double n = 0, sumS = 0, sumM = 0, sumSS = 0, sumSM = 0;
        for (std::size_t i = 0; i < ss.size(); ++i)
            if (keep[i]) {
                n += 1;
                sumS += ss[i];
                sumM += ms[i];
                sumSS += ss[i] * ss[i];
                sumSM += ss[i] * ms[i];
            }
        const double det = n * sumSS - sumS * sumS;
        if (n < 8 || !(det > 0))
            return 0.0;
        slope = (n * sumSM - sumS * sumM) / det;
        offset = (sumM - slope * sumS) / n;
        for (std::size_t i = 0; i < ss.size(); ++i)
            keep[i] = std::fabs(ms[i] - (offset + slope * ss[i])) <= 0.75;
    }
    return std::atan(slope);
}

}  // namespace

BarFitResult FitBarToLine(const ImageView& image, POINT imageOffset, POINT first, POINT last)
{
    BarFitResult result;
    if (!ValidImage(image))
        return result;
    const POINT ends[2] = {first, last};
    double hx[2], hy[2];
    for (int k = 0; k < 2; ++k) {
        const long long x = static_cast<long long>(ends[k].x) - imageOffset.x;
        const long long y = static_cast<long long>(ends[k].y) - imageOffset.y;
        if (!InsidePicture(image, x, y)) {
            result.status = kFitOffPicture;
            result.handle = k;
            return result;
        }
        hx[k] = static_cast<double>(x);
        hy[k] = static_cast<double>(y);
    }
    const double length = std::hypot(hx[1] - hx[0], hy[1] - hy[0]);
    if (length < 2 * kFitMinSpacing) {
        result.status = kFitTooShort;
        return result;
    }

    // The handles' frame, centred between them.
    Frame handles{(hx[0] + hx[1]) / 2, (hy[0] + hy[1]) / 2, (hx[1] - hx[0]) / length,
                  (hy[1] - hy[0]) / length};
    const double foot = length / 2;
    const double maxTurn = std::min(kMaxBarTurnDegrees * kPi / 180,
                                    std::atan2(2.0 * (kMaxBarWidth / 2 + kFitSearchRadius), length));
    const double nearBand = kMaxBarWidth / 2.0 + kFitSearchRadius + 1;
    double centralFrom = -foot + kEndReach, centralTo = foot - kEndReach;
    if (centralTo - centralFrom < 8) {
        centralFrom = -4;
        centralTo = 4;
    }

    // The picture around the handles, wide enough for the bar turned as far as it may be.
    const double along = foot + kRegionBeyond;
    const double across = kRegionAcross + along * std::sin(maxTurn) + 2;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int cs = -1; cs <= 1; cs += 2)
        for (int ct = -1; ct <= 1; ct += 2) {
            const double x = handles.X(cs * (along + 2), ct * across);
            const double y = handles.Y(cs * (along + 2), ct * across);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    InkMap ink;
    if (!ink.Read(image, x0, y0, x1, y1, [&](double x, double y) {
            const double s = handles.Along(x, y);
            return s >= centralFrom && s <= centralTo && std::fabs(handles.Across(x, y)) <= nearBand;
        })) {
        result.status = kFitNoLine;
        return result;
    }

    // The bar's direction, and the picture read in its frame: first where the ink lines up
    // best, then where the bar's edges run along the frame.
    double turn = BestTurn(ink, handles, centralFrom, centralTo, nearBand, maxTurn);
    Frame frame;
    double feet[2];
    Grid grid;
    Body body;
    int fromColumn = 0, toColumn = 0;
    for (int round = 0; round < kDirectionRounds; ++round) {
        frame = handles;
        frame.ux = handles.ux * std::cos(turn) - handles.uy * std::sin(turn);
        frame.uy = handles.uy * std::cos(turn) + handles.ux * std::sin(turn);
        feet[0] = frame.Along(hx[0], hy[0]);
        feet[1] = frame.Along(hx[1], hy[1]);
        grid.from = feet[0] - kRegionBeyond;
        grid.columns = static_cast<int>((feet[1] + kRegionBeyond - grid.from) / kStep) + 1;
        grid.rows = static_cast<int>(2 * kRegionAcross / kStep) + 1;
        grid.v.resize(At(grid.columns) * At(grid.rows));
        for (int j = 0; j < grid.rows; ++j)
            for (int i = 0; i < grid.columns; ++i)
                grid.v[At(j * grid.columns + i)] =
                    ink.At(frame.X(grid.S(i), Grid::T(j)), frame.Y(grid.S(i), Grid::T(j)));
        fromColumn = std::max(0, grid.Column(std::max(feet[0] + kEndReach, centralFrom)));
        toColumn = std::min(grid.columns - 1, grid.Column(std::min(feet[1] - kEndReach, centralTo)));
        if (toColumn - fromColumn < 8 || !FindBody(grid, fromColumn, toColumn, &body)) {
            result.status = kFitNoLine;
            return result;
        }
        if (round + 1 < kDirectionRounds)
            turn += EdgeTurn(ink, frame, body, grid.S(fromColumn), grid.S(toColumn));
    }
    BarReader reader(ink, frame, grid, body);

    // Each end: where the rows stop, then the face there, or the end tick of a line.
    double face[2];
    Tick ticks[2];
    const int starts[2] = {fromColumn, toColumn};
    for (int k = 0; k < 2; ++k) {
        const int sense = k == 0 ? -1 : 1;
        double coarse = 0;
        if (!reader.Extent(starts[k], sense, &coarse)) {
            result.status = kFitLost;
            result.handle = k;
            return result;
        }
        if (!reader.Face(coarse, sense, &face[k])) {
            result.status = kFitLost;
            result.doubt = kBarEndRagged;
            result.handle = k;
            return result;
        }
        if (body.thickness <= kMaxTickedLine) {
            const double limit = std::fabs(face[k] - (feet[0] + feet[1]) / 2);
            Tick sides[2] = {reader.SideTick(face[k], sense, -1, limit),
                             reader.SideTick(face[k], sense, 1, limit)};
            if (sides[0].found && sides[1].found &&
                std::fabs(sides[0].centre - sides[1].centre) <= kTickAcrossMatch) {
                ticks[k] = sides[0];
                ticks[k].centre = (sides[0].centre + sides[1].centre) / 2;
            } else if (sides[0].found || sides[1].found) {
                // The one nearer to the end.
                const int b = !sides[0].found ? 1 :
                    !sides[1].found ? 0 :
                    sense * (sides[1].centre - sides[0].centre) > 0 ? 1 : 0;
                ticks[k] = sides[b];
            }
        }
    }
    const bool ticked = ticks[0].found && ticks[1].found;
    if (ticks[0].found != ticks[1].found) {
        result.status = kFitLost;
        result.doubt = kBarOneTick;
        result.handle = ticks[0].found ? 1 : 0;
        return result;
    }
    double endAlong[2];
    for (int k = 0; k < 2; ++k) {
        const int sense = k == 0 ? -1 : 1;
        double outer = face[k];
        if (ticked) {
            // The line may run a stroke's width past its end tick, no more.
            if (sense * (face[k] - ticks[k].centre) > ticks[k].width / 2 + kTickOverrun) {
                result.status = kFitLost;
                result.doubt = kBarEndTwofold;
                result.handle = k;
                return result;
            }
            endAlong[k] = ticks[k].centre;
            outer = sense > 0 ? std::max(face[k], ticks[k].centre + ticks[k].width / 2)
                              : std::min(face[k], ticks[k].centre - ticks[k].width / 2);
        } else {
            endAlong[k] = face[k];
        }
        if (!reader.Clear(outer, sense) ||
            !reader.SidesClear(outer, sense, ticks[k], fromColumn, toColumn)) {
            result.status = kFitLost;
            result.doubt = kBarEndCovered;
            result.handle = k;
            return result;
        }
    }
    for (int k = 0; k < 2; ++k)
        if (std::fabs(feet[k] - endAlong[k]) > kEndReach) {
            result.status = kFitLost;
            result.handle = k;
            return result;
        }
    result.style = ticked ? kBarTicked : body.solid ? kBarSolid : kBarBlocks;
    result.length = endAlong[1] - endAlong[0];
    for (int k = 0; k < 2; ++k) {
        result.endX[k] = frame.X(endAlong[k], body.axis);
        result.endY[k] = frame.Y(endAlong[k], body.axis);
    }
    const double axisX = frame.X(0, body.axis), axisY = frame.Y(0, body.axis);

    // Integer handles within a pixel and a half of the ends whose distance comes closest to the
    // length, then nearest to the axis, then to the ends; a bar along a pixel row or column gets both on one row
    // or column, so that a locked scale stays locked.
    const bool row = std::fabs(frame.uy) < kAxisAligned;
    const bool column = std::fabs(frame.ux) < kAxisAligned;
    double bestCost = 1e300;
    for (int ay = -2; ay <= 2; ++ay)
        for (int ax = -2; ax <= 2; ++ax)
            for (int by = -2; by <= 2; ++by)
                for (int bx = -2; bx <= 2; ++bx) {
                    const int xa = static_cast<int>(std::lround(result.endX[0])) + ax;
                    const int ya = static_cast<int>(std::lround(result.endY[0])) + ay;
                    const int xb = static_cast<int>(std::lround(result.endX[1])) + bx;
                    const int yb = static_cast<int>(std::lround(result.endY[1])) + by;
                    const double e0 = std::hypot(xa - result.endX[0], ya - result.endY[0]);
                    const double e1 = std::hypot(xb - result.endX[1], yb - result.endY[1]);
                    if (e0 > kHandleReach || e1 > kHandleReach || (row && ya != yb) ||
                        (column && xa != xb))
                        continue;
                    const double a0 = (ya - axisY) * frame.ux - (xa - axisX) * frame.uy;
                    const double a1 = (yb - axisY) * frame.ux - (xb - axisX) * frame.uy;
                    const double d = std::hypot(static_cast<double>(xb - xa),
                                                static_cast<double>(yb - ya));
                    const double cost = std::fabs(d - result.length) +
                        0.01 * (std::fabs(a0) + std::fabs(a1)) + 0.001 * (e0 + e1);
                    if (cost < bestCost) {
                        bestCost = cost;
                        result.ends[0] = POINT{xa, ya};
                        result.ends[1] = POINT{xb, yb};
                    }
                }
    for (int k = 0; k < 2; ++k) {
        result.ends[k].x += imageOffset.x;
        result.ends[k].y += imageOffset.y;
        result.endX[k] += imageOffset.x;
        result.endY[k] += imageOffset.y;
    }
    result.status = kFitOk;
    return result;
}
