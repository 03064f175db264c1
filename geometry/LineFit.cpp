// Fit to the line: handles chosen along a traced centre line for the program's own curve.
#include "geometry/LineFit.h"

#include "geometry/NaturalSpline.h"
#include "geometry/LineTrace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kPi = 3.141592653589793;
// The widest line looked for under the curve ruler: a road with its casings at 200 %.
constexpr int kMaxLineWidth = 20;
// How much farther than its handles a span may stray where the grid keeps them off the line.
constexpr double kGridSlack = 0.1;

std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

// The program's curve through a row of integer handles, sampled one sample at a time exactly as
// a layout samples it: the same sample count, the same parameters and moments, and for each
// sample the solver's own evaluation, which gives the bits of the layout's samples.
class RowCurve {
public:
    void Solve(const std::vector<int>& xs, const std::vector<int>& ys)
    {
        xs_ = xs.data();
        ys_ = ys.data();
        n_ = static_cast<int>(xs.size());
        S_ = SampleCount(n_, xs_, ys_);
        step_ = S_ > 0 ? 1.0 / S_ : 0.0;
        if (n_ > 2 && S_ > 0) {
            core_.pointCount = n_;
            core_.params.SetSize(n_);
            core_.momentsX.SetSize(n_);
            core_.momentsY.SetSize(n_);
            core_.Parameterize(xs_, ys_);
        }
    }

    int Samples() const
    {
        return S_;
    }

    void Point(int i, double* x, double* y) const
    {
        if (n_ > 2) {
            const double t = i * step_;
            *x = core_.Evaluate(core_.momentsX.data, xs_, t);
            *y = core_.Evaluate(core_.momentsY.data, ys_, t);
        } else if (i == 0) {
            *x = xs_[0];
            *y = ys_[0];
        } else {
            const double dx = (static_cast<double>(xs_[1]) - static_cast<double>(xs_[0])) / S_;
            const double dy = (static_cast<double>(ys_[1]) - static_cast<double>(ys_[0])) / S_;
            *x = dx * i + xs_[0];
            *y = dy * i + ys_[0];
        }
    }

    // The samples of span k: those whose parameter lies in (t_k, t_(k+1)], and sample 0 with
    // span 0, as the solver assigns them.
    void Span(int k, int* first, int* last) const
    {
        const double t0 = Param(k);
        const double t1 = Param(k + 1);
        int a = k == 0 ? 0 : std::max(0, static_cast<int>(t0 * S_) - 1);
        if (k > 0) {
            while (a <= S_ && a * step_ <= t0)
                ++a;
            while (a > 1 && (a - 1) * step_ > t0)
                --a;
        }
        int b = k + 2 == n_ ? S_ : std::min(S_, static_cast<int>(t1 * S_) + 1);
        if (k + 2 < n_) {
            while (b >= 0 && b * step_ > t1)
                --b;
            while (b < S_ && (b + 1) * step_ <= t1)
                ++b;
        }
        *first = a;
        *last = b;
    }

private:
    double Param(int k) const
    {
        if (n_ > 2)
            return core_.params.data[k];
        return k == 0 ? 0.0 : 1.0;
    }

    CNaturalSpline core_;
    const int* xs_ = nullptr;
    const int* ys_ = nullptr;
    int n_ = 0;
    int S_ = 0;
    double step_ = 0;
};

// A traced centre line with its walked length and unit tangent at every point.
struct Path {
    std::vector<double> x, y, s, tx, ty;
    std::vector<double> bend;  // signed curvature: turn of the tangent per pixel

    int Size() const
    {
        return static_cast<int>(x.size());
    }

    void Measure()
    {
        const int n = Size();
        s.assign(x.size(), 0.0);
        tx.assign(x.size(), 1.0);
        ty.assign(x.size(), 0.0);
        for (int i = 1; i < n; ++i)
            s[At(i)] = s[At(i - 1)] + std::hypot(x[At(i)] - x[At(i - 1)], y[At(i)] - y[At(i - 1)]);
        // The chord over four points either way; at the ends, eight points on the one side.
        for (int i = 0; i < n; ++i) {
            const int a = std::max(0, std::min(i - 4, n - 9));
            const int b = std::min(n - 1, std::max(i + 4, 8));
            const double dx = x[At(b)] - x[At(a)];
            const double dy = y[At(b)] - y[At(a)];
            const double d = std::hypot(dx, dy);
            if (d > 0) {
                tx[At(i)] = dx / d;
                ty[At(i)] = dy / d;
            }
        }
        bend.assign(x.size(), 0.0);
        for (int i = 0; i < n; ++i) {
            const int a = std::max(0, i - 3);
            const int b = std::min(n - 1, i + 3);
            const double ds = s[At(b)] - s[At(a)];
            if (ds > 0)
                bend[At(i)] = std::atan2(tx[At(a)] * ty[At(b)] - ty[At(a)] * tx[At(b)],
                                         tx[At(a)] * tx[At(b)] + ty[At(a)] * ty[At(b)]) /
                    ds;
        }
    }
};

// Squared distance from (px, py) to the segment a-b, or to its line beyond a or beyond b.
double SegmentDistance2(double px, double py, double ax, double ay, double bx, double by,
                        bool beforeA, bool beyondB)
{
    const double vx = bx - ax;
    const double vy = by - ay;
    const double vv = vx * vx + vy * vy;
    double f = vv > 0 ? ((px - ax) * vx + (py - ay) * vy) / vv : 0.0;
    if (!beforeA)
        f = std::max(0.0, f);
    if (!beyondB)
        f = std::min(1.0, f);
    const double dx = ax + vx * f - px;
    const double dy = ay + vy * f - py;
    return dx * dx + dy * dy;
}

// Distance from (px, py) to the polyline xs/ys[lo..hi] near *j: the walk moves *j forward while
// a later segment is at least as close, looking two segments ahead. Points along a curve that
// follows the polyline come in order, so *j only moves forward. A point far from the polyline
// may stop at a local minimum and then gets a distance above its true one, never below. With
// openStart (openEnd) the first (last) segment runs on beyond the polyline's end.
double NearDistance2(const double* xs, const double* ys, int lo, int hi, double px, double py,
                     int* j, bool openStart, bool openEnd)
{
    if (hi <= lo)
        return (xs[lo] - px) * (xs[lo] - px) + (ys[lo] - py) * (ys[lo] - py);
    auto segment = [&](int k) {
        return SegmentDistance2(px, py, xs[k], ys[k], xs[k + 1], ys[k + 1], openStart && k == lo,
                                openEnd && k + 1 == hi);
    };
    int k = std::max(lo, std::min(*j, hi - 1));
    double d = segment(k);
    for (;;) {
        if (k + 1 < hi) {
            const double d1 = segment(k + 1);
            if (d1 <= d) {
                d = d1;
                ++k;
                continue;
            }
        }
        if (k + 2 < hi) {
            const double d2 = segment(k + 2);
            if (d2 < d) {
                d = d2;
                k += 2;
                continue;
            }
        }
        break;
    }
    *j = k;
    return d;
}

// A row of handles: each on the path at index at[k], rounded to the pixel xs/ys[k].
struct Row {
    std::vector<int> at, xs, ys;
    std::vector<double> across;  // each handle's distance from the line at its path point

    int Size() const
    {
        return static_cast<int>(at.size());
    }
    void Insert(int k, int index, POINT p, const Path& path)
    {
        const double vx = p.x - path.x[At(index)];
        const double vy = p.y - path.y[At(index)];
        at.insert(at.begin() + k, index);
        xs.insert(xs.begin() + k, p.x);
        ys.insert(ys.begin() + k, p.y);
        across.insert(across.begin() + k,
                      std::fabs(vy * path.tx[At(index)] - vx * path.ty[At(index)]));
    }
};

// The pixel for an inner handle at path point i: the pixel nearest to the line within two
// pixels along it.
POINT SnapHandle(const Path& path, int i)
{
    const double cx = path.x[At(i)];
    const double cy = path.y[At(i)];
    const double tx = path.tx[At(i)];
    const double ty = path.ty[At(i)];
    const int rx = static_cast<int>(std::lround(cx));
    const int ry = static_cast<int>(std::lround(cy));
    POINT best{rx, ry};
    double bestCost = 1e300;
    for (int oy = -2; oy <= 2; ++oy) {
        for (int ox = -2; ox <= 2; ++ox) {
            const double vx = rx + ox - cx;
            const double vy = ry + oy - cy;
            const double along = std::fabs(vx * tx + vy * ty);
            const double across = std::fabs(vy * tx - vx * ty);
            const double cost = across + (along > 2.0 ? 10 : 0.02 * along);
            if (cost < bestCost) {
                bestCost = cost;
                best = POINT{rx + ox, ry + oy};
            }
        }
    }
    return best;
}

// The pixels for the two end handles: each within half a pixel of the line and a pixel and a
// half along it from its end. Of those, the pair that keeps both within a quarter pixel of the
// line where it can (the end spans' deviation starts there), and then keeps the stretch's length
// (the grid moves one end as far as the other, the same way), then nearest to the ends.
void SnapEnds(const Path& path, POINT* first, POINT* last)
{
    struct Candidate {
        POINT p;
        double along;
        double across;
    };
    auto candidates = [&](int i, std::vector<Candidate>& out) {
        const double cx = path.x[At(i)];
        const double cy = path.y[At(i)];
        const double tx = path.tx[At(i)];
        const double ty = path.ty[At(i)];
        const int rx = static_cast<int>(std::lround(cx));
        const int ry = static_cast<int>(std::lround(cy));
        Candidate nearest{POINT{rx, ry}, 0.0, 1e300};
        for (int oy = -2; oy <= 2; ++oy)
            for (int ox = -2; ox <= 2; ++ox) {
                const double vx = rx + ox - cx;
                const double vy = ry + oy - cy;
                const Candidate c{POINT{rx + ox, ry + oy}, vx * tx + vy * ty,
                                  std::fabs(vy * tx - vx * ty)};
                if (c.across <= 0.5 && std::fabs(c.along) <= 1.5)
                    out.push_back(c);
                if (c.across + 0.1 * std::fabs(c.along) <
                    nearest.across + 0.1 * std::fabs(nearest.along))
                    nearest = c;
            }
        if (out.empty())
            out.push_back(nearest);
    };
    std::vector<Candidate> a, b;
    candidates(0, a);
    candidates(path.Size() - 1, b);
    double bestCost = 1e300;
    for (const Candidate& p : a)
        for (const Candidate& q : b) {
            const double cost = 4 * (std::max(0.0, p.across - 0.25) +
                                     std::max(0.0, q.across - 0.25)) +
                std::fabs(q.along - p.along) + 0.1 * (std::fabs(p.along) + std::fabs(q.along));
            if (cost < bestCost) {
                bestCost = cost;
                *first = p.p;
                *last = q.p;
            }
        }
}

// How far a span of the curve lies from the path, and by how much it makes the length differ.
struct SpanFit {
    double distance = 0;  // largest distance between the two, both ways
    double lengthShift = 0;  // first-order length of the curve less the path's: -sum of bend x
                             // offset (outwards positive) x step, so a curve that cuts a bend on
                             // the inside counts short even within the distance
};

// Measures how far the curve's spans lie from the path.
class Deviations {
public:
    explicit Deviations(const Path& path) : path_(path) { }

    // The fit of span k of the curve to the path between the span's handles: the largest
    // distance both ways (every sample to the path, every path point to the samples) and the
    // shift of the length.
    SpanFit Span(const RowCurve& curve, const Row& row, int k)
    {
        int first = 0, last = 0;
        curve.Span(k, &first, &last);
        // Both sides reach a little into the neighbouring spans, since an inner handle may lie
        // up to two pixels along the line from the path point it stands for.
        const int a = std::max(0, first - 15);
        const int b = std::min(curve.Samples(), last + 15);
        sx_.resize(At(b - a + 1));
        sy_.resize(At(b - a + 1));
        for (int i = a; i <= b; ++i)
            curve.Point(i, &sx_[At(i - a)], &sy_[At(i - a)]);

        const int n = path_.Size();
        const int lo = std::max(0, row.at[At(k)] - 4);
        const int hi = std::min(n - 1, row.at[At(k + 1)] + 4);
        double most = 0;
        int j = lo;
        // The path's own ends run on along the line, so that an end handle that the pixel grid
        // puts a little before or beyond the end counts only by its distance from the line.
        for (int i = first; i <= last; ++i)
            most = std::max(most, NearDistance2(path_.x.data(), path_.y.data(), lo, hi,
                                                sx_[At(i - a)], sy_[At(i - a)], &j, lo == 0,
                                                hi == n - 1));
        int m = 0;
        double shift = 0;
        const int p0 = row.at[At(k)];
        const int p1 = row.at[At(k + 1)];
        for (int p = p0; p <= p1; ++p) {
            const double px = path_.x[At(p)];
            const double py = path_.y[At(p)];
            most = std::max(most, NearDistance2(sx_.data(), sy_.data(), 0, b - a, px, py, &m,
                                                a == 0, b == curve.Samples()));
            // The signed offset of the curve across the path here, from the foot on the nearest
            // segment, and this point's share of the span's length.
            const int q = std::min(m, b - a - 1);
            if (q < 0)
                continue;
            const double vx = sx_[At(q + 1)] - sx_[At(q)];
            const double vy = sy_[At(q + 1)] - sy_[At(q)];
            const double vv = vx * vx + vy * vy;
            const double f = vv > 0 ? ((px - sx_[At(q)]) * vx + (py - sy_[At(q)]) * vy) / vv : 0;
            const double fx = sx_[At(q)] + vx * f - px;
            const double fy = sy_[At(q)] + vy * f - py;
            const double offset = -fx * path_.ty[At(p)] + fy * path_.tx[At(p)];
            const double step = (path_.s[At(std::min(p + 1, p1))] -
                                 path_.s[At(std::max(p - 1, p0))]) / 2;
            shift -= path_.bend[At(p)] * offset * step;
        }
        SpanFit fit;
        fit.distance = std::sqrt(most);
        fit.lengthShift = shift;
        return fit;
    }

private:
    const Path& path_;
    std::vector<double> sx_, sy_;
};

// Chooses the row of handles along the path. Handles stand at equal steps of a density that
// grows with the line's curvature, smoothed along the line, so that neighbouring spans differ
// little in length: next to a short span a long one turns the rounding of a handle to the pixel
// into a wide swing. The fewest handles whose curve keeps within the tolerance are found by
// trying growing counts and then halving the interval; a span that still strays gets a handle at
// its middle. Each try costs one solve of the row and one look along the whole path, and there
// are a few dozen tries at most, so the whole is linear in the path's length.
class HandleChooser {
public:
    HandleChooser(const Path& path, int spacing)
        : path_(path), spacing_(spacing), deviations_(path)
    {
        MakeDensity();
        SnapEnds(path_, &first_, &last_);
    }

    Row Choose(double* deviation)
    {
        const double length = path_.s.back();
        const int most = std::max(1, std::min(kMaxFitHandles - 1,
                                              static_cast<int>(length / spacing_)));
        static const int kTries[] = {1,  2,  3,  4,  5,  6,  8,   10,  12,  16,  20, 25,
                                     32, 40, 50, 64, 80, 100, 128, 160, 200, 254};
        int failed = 0;
        int fitted = -1;
        for (int m : kTries) {
            m = std::min(m, most);
            if (Try(m)) {
                fitted = m;
                break;
            }
            failed = m;
            if (m == most)
                break;
        }
        if (fitted > 0) {
            int lo = failed, hi = fitted;
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                if (Try(mid))
                    hi = mid;
                else
                    lo = mid;
            }
            bool fits = false;
            *deviation = Refine(best_, 1000, &fits);
            return best_;
        }
        // Nothing keeps within the tolerance everywhere (a trace that wavers by more than the
        // grid leaves room for): the smallest row that comes within a tenth of a pixel of
        // the closest one, among those that keep the length if any does.
        // Rows that keep the length come first.
        bool anyKeeps = false;
        for (const Tried& tried : tried_)
            anyKeeps = anyKeeps || tried.keepsLength;
        double closest = 1e300;
        for (const Tried& tried : tried_)
            if (tried.keepsLength || !anyKeeps)
                closest = std::min(closest, tried.deviation);
        const Tried* chosen = nullptr;
        for (const Tried& tried : tried_)
            if ((tried.keepsLength || !anyKeeps) && tried.deviation <= closest + 0.1 &&
                (!chosen || tried.row.Size() < chosen->row.Size()))
                chosen = &tried;
        *deviation = chosen->deviation;
        return chosen->row;
    }

private:
    // Curvature along the path, smoothed three times over 17 points, and the density
    // (curvature + 1/2000)^(3/4) summed along the path.
    void MakeDensity()
    {
        const int n = path_.Size();
        std::vector<double> bend(At(n), 0.0);
        for (int i = 0; i < n; ++i) {
            const int a = std::max(0, i - 3);
            const int b = std::min(n - 1, i + 3);
            const double ds = path_.s[At(b)] - path_.s[At(a)];
            if (ds <= 0)
                continue;
            const double turn = std::atan2(
                path_.tx[At(a)] * path_.ty[At(b)] - path_.ty[At(a)] * path_.tx[At(b)],
                path_.tx[At(a)] * path_.tx[At(b)] + path_.ty[At(a)] * path_.ty[At(b)]);
            bend[At(i)] = std::fabs(turn) / ds;
        }
        std::vector<double> sums(At(n + 1));
        for (int pass = 0; pass < 3; ++pass) {
            sums[0] = 0;
            for (int i = 0; i < n; ++i)
                sums[At(i + 1)] = sums[At(i)] + bend[At(i)];
            for (int i = 0; i < n; ++i) {
                const int a = std::max(0, i - 8);
                const int b = std::min(n - 1, i + 8);
                bend[At(i)] = (sums[At(b + 1)] - sums[At(a)]) / (b - a + 1);
            }
        }
        density_.assign(At(n), 0.0);
        for (int i = 1; i < n; ++i) {
            const double r0 = std::pow(bend[At(i - 1)] + 1.0 / 2000, 0.75);
            const double r1 = std::pow(bend[At(i)] + 1.0 / 2000, 0.75);
            density_[At(i)] =
                density_[At(i - 1)] + (r0 + r1) / 2 * (path_.s[At(i)] - path_.s[At(i - 1)]);
        }
    }

    // Whether two handles lie at least the spacing apart.
    bool Apart(POINT a, POINT b) const
    {
        const double dx = static_cast<double>(a.x) - b.x;
        const double dy = static_cast<double>(a.y) - b.y;
        return dx * dx + dy * dy >= static_cast<double>(spacing_) * spacing_;
    }

    bool Spaced(int a, int b) const
    {
        return path_.s[At(b)] - path_.s[At(a)] >= spacing_;
    }

    // The ends and m - 1 handles between them at equal steps of the density, none closer to
    // its neighbours than the spacing allows.
    Row Spread(int m) const
    {
        const int n = path_.Size();
        Row row;
        row.Insert(0, 0, first_, path_);
        const double total = density_.back();
        const auto begin = density_.begin();
        for (int j = 1; j < m; ++j) {
            const int i = static_cast<int>(
                std::lower_bound(begin, density_.end(), total * j / m) - begin);
            if (i <= 0 || i >= n - 1 || !Spaced(row.at.back(), i) || !Spaced(i, n - 1))
                continue;
            const POINT p = SnapHandle(path_, i);
            if (Apart(POINT{row.xs.back(), row.ys.back()}, p) && Apart(p, last_))
                row.Insert(row.Size(), i, p, path_);
        }
        row.Insert(row.Size(), n - 1, last_, path_);
        return row;
    }

    // Spreads m spans and mends them; true when they keep within the tolerance, and the row is
    // kept when it is the smallest so far.
    bool Try(int m)
    {
        Row row = Spread(m);
        bool fits = false;
        bool keepsLength = false;
        const double deviation = Refine(row, 2, &fits, &keepsLength);
        if (!fits) {
            tried_.push_back(Tried{row, deviation, keepsLength});
            return false;
        }
        if (best_.Size() == 0 || row.Size() < best_.Size())
            best_ = row;
        return true;
    }

    // A handle for a span that strays: at its middle, -1 when the span is too short.
    int SplitPoint(const Row& row, int k) const
    {
        const int a = row.at[At(k)];
        const int b = row.at[At(k + 1)];
        if (!(path_.s[At(b)] - path_.s[At(a)] >= 2 * spacing_))
            return -1;
        const auto begin = path_.s.begin();
        const int i = static_cast<int>(
            std::lower_bound(begin, path_.s.end(), (path_.s[At(a)] + path_.s[At(b)]) / 2) - begin);
        return i > a && i < b && Spaced(a, i) && Spaced(i, b) ? i : -1;
    }

    // How far span k may stray: the tolerance, or a tenth of a pixel more than its handles lie
    // from the line where the pixel grid has no pixel nearer (a line between two pixel rows).
    double Tolerance(const Row& row, int k) const
    {
        return std::max(kFitTolerance,
                        std::max(row.across[At(k)], row.across[At(k + 1)]) + kGridSlack);
    }

    // What the fit may make the length differ by, to first order: a third of what it may be
    // off in all (0.1 % of the length or a pixel).
    double LengthAllowance() const
    {
        return std::max(0.001 * path_.s.back(), 1.0) / 3;
    }

    // Adds a handle to every span that strays too far, and when the spans together shift the
    // length by more than the allowance, to those that shift it the most that way, for up to
    // `rounds` rounds, while the row has room; returns the largest distance left, and in *fits
    // whether the row now keeps within the tolerance and keeps the length.
    double Refine(Row& row, int rounds, bool* fits, bool* keepsLength = nullptr)
    {
        for (int round = 0;; ++round) {
            curve_.Solve(row.xs, row.ys);
            splits_.clear();
            fits_.resize(At(row.Size() - 1));
            double most = 0;
            double shift = 0;
            bool close = true;
            for (int k = 0; k + 1 < row.Size(); ++k) {
                fits_[At(k)] = deviations_.Span(curve_, row, k);
                most = std::max(most, fits_[At(k)].distance);
                close = close && fits_[At(k)].distance <= Tolerance(row, k);
                shift += fits_[At(k)].lengthShift;
            }
            const double allowance = LengthAllowance();
            const bool kept = std::fabs(shift) <= allowance;
            const double total = path_.s.back();
            for (int k = 0; k + 1 < row.Size(); ++k) {
                const SpanFit& fit = fits_[At(k)];
                const double span = path_.s[At(row.at[At(k + 1)])] - path_.s[At(row.at[At(k)])];
                const bool shifts = !kept && fit.lengthShift * shift > 0 &&
                    std::fabs(fit.lengthShift) > allowance * span / total;
                if (fit.distance > Tolerance(row, k) || shifts) {
                    const int i = SplitPoint(row, k);
                    if (i >= 0)
                        splits_.push_back(Split{k, i, fit.distance});
                }
            }
            const bool done = close && kept;
            if (keepsLength)
                *keepsLength = kept;
            if (done || splits_.empty() || round >= rounds || row.Size() >= kMaxFitHandles) {
                *fits = done;
                return most;
            }
            // The worst spans first when the row cannot take them all.
            const std::size_t room = At(kMaxFitHandles - row.Size());
            if (splits_.size() > room) {
                std::sort(splits_.begin(), splits_.end(),
                          [](const Split& p, const Split& q) { return p.deviation > q.deviation; });
                splits_.resize(room);
                std::sort(splits_.begin(), splits_.end(),
                          [](const Split& p, const Split& q) { return p.span < q.span; });
            }
            int inserted = 0;
            for (std::size_t s = splits_.size(); s-- > 0;) {
                const Split& split = splits_[s];
                const POINT p = SnapHandle(path_, split.index);
                const int k = split.span;
                if (Apart(POINT{row.xs[At(k)], row.ys[At(k)]}, p) &&
                    Apart(p, POINT{row.xs[At(k + 1)], row.ys[At(k + 1)]})) {
                    row.Insert(k + 1, split.index, p, path_);
                    ++inserted;
                }
            }
            if (inserted == 0) {
                *fits = false;
                return most;
            }
        }
    }

    struct Split {
        int span;
        int index;
        double deviation;
    };

    const Path& path_;
    int spacing_;  // the least distance between consecutive handles
    Deviations deviations_;
    RowCurve curve_;
    std::vector<double> density_;
    POINT first_{}, last_{};
    Row best_;
    std::vector<Split> splits_;
    std::vector<SpanFit> fits_;
    struct Tried {
        Row row;
        double deviation;
        bool keepsLength;
    };
    std::vector<Tried> tried_;  // the rows that did not fit, for when none does
};

}  // namespace

namespace {

// Whether (x, y) lies inside a road wider than the fit follows: a band of one colour, wider
// than kMaxLineWidth and at most kWidestBand, edged on both sides by another colour that runs
// on along the band, beyond which lies no more of the band's colour (as it would between two
// thin lines on the ground, or in the gap of a dashed line).
bool InWideBand(const ImageView& image, double x, double y)
{
    constexpr double kWidestBand = 64;
    constexpr double kEdgeContrast = 28;
    constexpr double kSameColour = 10;
    Rgb band;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            band = band + Sample(image, x + dx, y + dy);
    band = band * (1.0 / 9);
    auto differs = [&](double px, double py) {
        return ColourDistance(Sample(image, px, py), band) > kEdgeContrast;
    };
    // The distance from (px, py) along (ux, uy) to the band's edge, where two samples in a row
    // differ from it; and whether the band's colour comes back within 8 pixels beyond it.
    auto edge = [&](double px, double py, double ux, double uy, bool* comesBack) {
        for (double t = 1; t <= kWidestBand; t += 1)
            if (differs(px + ux * t, py + uy * t) && differs(px + ux * (t + 1), py + uy * (t + 1))) {
                *comesBack = false;
                for (double b = t + 2; b <= t + 8; b += 1)
                    *comesBack = *comesBack ||
                        ColourDistance(Sample(image, px + ux * b, py + uy * b), band) < kSameColour;
                return t;
            }
        return -1.0;
    };
    const double pi = 3.141592653589793;
    for (int o = 0; o < 16; ++o) {
        const double ux = std::cos(o * pi / 16), uy = std::sin(o * pi / 16);
        double first = -1;
        bool isBand = true;
        for (const double along : {-8.0, 0.0, 8.0}) {
            const double px = x - uy * along, py = y + ux * along;
            bool backA = false, backB = false;
            const double a = edge(px, py, ux, uy, &backA);
            const double b = edge(px, py, -ux, -uy, &backB);
            const double width = a + b - 1;
            if (a < 0 || b < 0 || backA || backB || width <= kMaxLineWidth ||
                width > kWidestBand || (first >= 0 && std::fabs(width - first) > 3)) {
                isBand = false;
                break;
            }
            if (first < 0)
                first = width;
        }
        if (isBand)
            return true;
    }
    return false;
}

}  // namespace

FitResult FitCurveToLine(const ImageView& image, POINT imageOffset, const POINT* handles,
                         int count, int spacing)
{
    FitResult result;
    if (!ValidImage(image) || !handles || count < 2 || count > kMaxFitHandles)
        return result;

    // The line under each handle. A handle with none is passed on the way across a gap (of a
    // dashed line); the trace starts from an end handle that has one.
    std::vector<LineAnchor> anchors(At(count));
    std::vector<LineAnchor> ways, firstWays;
    for (int k = 0; k < count; ++k) {
        const long long x = static_cast<long long>(handles[k].x) - imageOffset.x;
        const long long y = static_cast<long long>(handles[k].y) - imageOffset.y;
        if (!InsidePicture(image, x, y)) {
            result.status = kFitOffPicture;
            result.handle = k;
            return result;
        }
        LineAnchor& anchor = anchors[At(k)];
        if (FindRoadWays(image, static_cast<double>(x), static_cast<double>(y),
                         kFitSearchRadius, kMaxLineWidth, ways)) {
            anchor = ways.front();
            if (k == 0)
                firstWays.assign(ways.begin() + 1, ways.end());
            if (k == count - 1 && anchors[0].blind)
                firstWays.assign(ways.begin() + 1, ways.end());
        } else if (InWideBand(image, static_cast<double>(x), static_cast<double>(y))) {
            result.status = kFitTooWide;
            result.handle = k;
            return result;
        } else {
            anchor.x = anchor.hx = static_cast<double>(x);
            anchor.y = anchor.hy = static_cast<double>(y);
            anchor.blind = true;
        }
    }
    const bool reversed = anchors.front().blind;
    if (reversed)
        std::reverse(anchors.begin(), anchors.end());
    if (anchors.front().blind) {
        result.status = kFitNoLine;
        result.handle = 0;
        return result;
    }

    TracedLine line;
    int failed = -1;
    const TraceStatus traced =
        TraceThrough(image, anchors.data(), count, line, &failed, firstWays);
    if (traced != kTraceOk) {
        const int handle = reversed ? count - 1 - failed : failed;
        // A handle in a gap that the line never comes back from has no line under it.
        result.status = anchors[At(failed)].blind ? kFitNoLine
            : traced == kTraceTooFar              ? kFitTooFar
                                                  : kFitLost;
        result.handle = handle;
        result.lostKnown = true;
        result.lostAt = POINT{static_cast<int>(std::lround(line.lostX)) + imageOffset.x,
                              static_cast<int>(std::lround(line.lostY)) + imageOffset.y};
        return result;
    }
    if (reversed) {
        std::reverse(line.xs.begin(), line.xs.end());
        std::reverse(line.ys.begin(), line.ys.end());
    }
    SmoothLine(line.xs, line.ys);

    Path path;
    path.x = std::move(line.xs);
    path.y = std::move(line.ys);
    path.Measure();
    if (path.Size() < 9 || path.s.back() < kFitMinSpacing + 3) {
        result.status = kFitTooShort;
        return result;
    }

    HandleChooser chooser(path, std::max(spacing, kFitMinSpacing));
    double deviation = 0;
    const Row row = chooser.Choose(&deviation);
    const double ends = std::hypot(static_cast<double>(row.xs.back() - row.xs.front()),
                                   static_cast<double>(row.ys.back() - row.ys.front()));
    if (ends < kFitMinSpacing && row.Size() == 2) {
        result.status = kFitTooShort;
        return result;
    }
    result.status = kFitOk;
    result.deviation = deviation;
    result.tracedLength = path.s.back();
    result.lineWidth = anchors[0].width;
    for (int k = 0; k < row.Size(); ++k)
        result.handles.push_back(
            POINT{row.xs[At(k)] + imageOffset.x, row.ys[At(k)] + imageOffset.y});
    return result;
}
