// Curve solver: chord-length parameters, natural end moments and the sampled curve.
#include "geometry/NaturalSpline.h"

#include "geometry/Numeric.h"

#include <cmath>

namespace {

// a - b as a double. Exact for any two ints, so it equals the integer difference converted,
// without the integer subtraction's overflow for positions far apart.
inline double Difference(int a, int b)
{
    return static_cast<double>(a) - static_cast<double>(b);
}

// |a - b| in 64 bits: exact for any two ints.
inline unsigned long long Distance1D(int a, int b)
{
    const long long d = static_cast<long long>(a) - b;
    return static_cast<unsigned long long>(d < 0 ? -d : d);
}

// dx*dx + dy*dy as a double. The squares are formed in 64 bits, because positions edited into
// the settings file can lie so far apart that a 32-bit sum wraps; wherever the 32-bit form is
// exact the result is the same. Only a sum beyond 64 bits is added in double.
double SquaredDistance(int x0, int y0, int x1, int y1)
{
    const unsigned long long dx = Distance1D(x1, x0);
    const unsigned long long dy = Distance1D(y1, y0);
    const unsigned long long sum = dx * dx + dy * dy;
    if (sum >= dx * dx)
        return static_cast<double>(sum);
    return static_cast<double>(dx * dx) + static_cast<double>(dy * dy);
}

// Interval k of the bisection over the parameters: t_k < t <= t_(k+1), interval 0 for
// t <= t_0 and interval n-2 for t beyond t_(n-2).
inline int FindInterval(const double* params, int n, double t)
{
    int lo = 0;
    int hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (t > params[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo > 0 ? lo - 1 : 0;
}

// What the cubic of one coordinate on one interval needs besides u. Every field is formed
// exactly as the evaluation formula forms it, so evaluating from it gives the same bits.
struct Piece {
    double b;      // dv / h - (M_k + M_k + M_(k+1)) * h
    double dm;     // M_(k+1) - M_k
    double m3;     // M_k * 3
    double start;  // v_k
};

inline Piece MakePiece(const double* moments, const int* values, int k, double h)
{
    Piece piece;
    piece.m3 = moments[k] * 3;
    piece.start = static_cast<double>(values[k]);
    if (h == 0) {
        piece.b = 0;
        piece.dm = 0;
    } else {
        const double dv = Difference(values[k + 1], values[k]);
        piece.b = dv / h - (moments[k] + moments[k] + moments[k + 1]) * h;
        piece.dm = moments[k + 1] - moments[k];
    }
    return piece;
}

// The cubic v_k + B u + 3 M_k u^2 + (M_(k+1) - M_k) u^3 / h, or the quadratic form on an
// empty interval (h exactly 0).
inline double EvaluatePiece(const Piece& piece, double h, double u)
{
    if (h == 0)
        return piece.m3 * u * u + piece.start;
    const double c = (piece.dm * u) / h + piece.m3;
    return u * (piece.b + c * u) + piece.start;
}

}  // namespace

CNaturalSpline::~CNaturalSpline() = default;

void CNaturalSpline::Compute(int n, int S, double* outX, double* outY, const int* xs, const int* ys)
{
    if (n > 2) {
        pointCount = n;
        params.SetSize(n);
        momentsX.SetSize(n);
        momentsY.SetSize(n);
        Parameterize(xs, ys);

        // x and y share one parameter row, so one interval serves both. Neither the t = i * step
        // nor the parameters ever decrease, so "t > t_lo" holds for a prefix of the handles and
        // walking forward stops at the same first index with t <= t_lo as the bisection of
        // Evaluate does. The terms that do not depend on t are formed once per interval, by
        // the same operations, so every sample keeps its bits.
        const double* t = params.data;
        const double step = 1.0 / S;
        int lo = 0;
        int k = -1;
        double h = 0;
        Piece pieceX{};
        Piece pieceY{};
        for (int i = 0; i <= S; ++i) {
            const double ti = i * step;
            while (lo < n - 1 && ti > t[lo])
                ++lo;
            const int interval = lo > 0 ? lo - 1 : 0;
            if (interval != k) {
                k = interval;
                h = t[k + 1] - t[k];
                pieceX = MakePiece(momentsX.data, xs, k, h);
                pieceY = MakePiece(momentsY.data, ys, k, h);
            }
            const double u = ti - t[k];
            outX[i] = EvaluatePiece(pieceX, h, u);
            outY[i] = EvaluatePiece(pieceY, h, u);
        }
    } else if (n == 2) {
        outX[0] = xs[0];
        outY[0] = ys[0];
        const double dx = Difference(xs[1], xs[0]) / S;
        const double dy = Difference(ys[1], ys[0]) / S;
        for (int i = 1; i <= S; ++i) {
            outX[i] = dx * i + xs[0];
            outY[i] = dy * i + ys[0];
        }
    }
}

void CNaturalSpline::Parameterize(const int* xs, const int* ys)
{
    const int n = pointCount;
    double* t = params.data;
    t[0] = 0;
    for (int k = 1; k < n; ++k) {
        const double dx = Difference(xs[k], xs[k - 1]);
        const double dy = Difference(ys[k], ys[k - 1]);
        t[k] = t[k - 1] + std::sqrt(dx * dx + dy * dy);
    }
    // The divisor is read each time: it is the total length until the last step sets t_(n-1)
    // to exactly 1.
    for (int k = 1; k < n; ++k)
        t[k] = t[k] / t[n - 1];
    Solve(xs, momentsX.data);
    Solve(ys, momentsY.data);
}

// Tridiagonal elimination without pivoting for
//   h_(i-1) M_(i-1) + 2 (h_(i-1) + h_i) M_i + h_i M_(i+1) = s_i - s_(i-1),  M_0 = M_(n-1) = 0,
// with the diagonal taken as 2 (t_(i+1) - t_(i-1)). The right-hand sides r_i are kept in the
// moments until back substitution replaces them; pivots[k] holds s_(k-1) until the eliminated
// diagonal d_k takes its place.
void CNaturalSpline::Solve(const int* values, double* moments)
{
    const int n = pointCount;
    double* h = spans.SetSize(n);
    double* p = pivots.SetSize(n);
    const double* t = params.data;

    moments[0] = 0;
    moments[n - 1] = 0;
    for (int k = 0; k < n - 1; ++k) {
        h[k] = t[k + 1] - t[k];
        p[k + 1] = h[k] == 0 ? 0 : Difference(values[k + 1], values[k]) / h[k];
    }

    moments[1] = (p[2] - p[1]) - h[0] * moments[0];
    p[1] = 2 * (t[2] - t[0]);
    for (int i = 1; i <= n - 3; ++i) {
        const double m = p[i] == 0 ? 0 : h[i] / p[i];
        moments[i + 1] = (p[i + 2] - p[i + 1]) - m * moments[i];
        p[i + 1] = 2 * (t[i + 2] - t[i]) - m * h[i];
    }

    for (int k = n - 2; k >= 1; --k)
        moments[k] = p[k] == 0 ? 0 : (moments[k] - h[k] * moments[k + 1]) / p[k];
}

double CNaturalSpline::Evaluate(const double* moments, const int* values, double t) const
{
    const double* knots = params.data;
    const int k = FindInterval(knots, pointCount, t);
    const double h = knots[k + 1] - knots[k];
    const double u = t - knots[k];
    return EvaluatePiece(MakePiece(moments, values, k, h), h, u);
}

int SampleCount(int count, const int* xs, const int* ys)
{
    if (count <= 1)
        return 0;
    double length = 0;
    for (int k = 1; k < count; ++k)
        length += std::sqrt(SquaredDistance(xs[k - 1], ys[k - 1], xs[k], ys[k]));
    if (length >= 10.0)
        return Truncate(length * 5.0);
    return 0;
}
