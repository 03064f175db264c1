// Line tracing: cross-sections of the picture, the line near a point, and the walk along it.
#include "geometry/LineTrace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kPi = 3.141592653589793;

// A sample belongs to a line's run above this share of the line's colour.
constexpr double kRunLevel = 0.35;
// How far off the colour axis between background and line a colour may lie (as a share of the
// axis) and still count as partly line: other colours crossing the line do not.
constexpr double kOffAxis = 0.45;
// Least colour distance between a line and what lies beside it.
constexpr double kMinContrast = 28.0;
// The walk's step along the line, in pixels.
constexpr double kWalkStep = 1.0;
// A line measured wider than this share of its mean width has something close beside it; where
// the walk loses the line it goes back at most this many points, to before that began.
constexpr double kOwnWidth = 1.15;
constexpr int kLongestRetreat = 24;
// A stretch measured between two gaps shorter than this (a dash) gives no way of its own.
constexpr int kShortStretch = 16;
// The longest stretch over which the walk guesses its way where the line does not show (a gap
// of a dashed line, a crossing, a label), beyond twice the line's width.
constexpr double kLongestGap = 160.0;
// How far the line may have drifted from the guessed way, per pixel guessed, and at most beyond
// the first few pixels: a bend that changes under a long label.
constexpr double kDriftPerPixel = 0.12;
constexpr double kDriftShort = 4.0;
constexpr double kDriftLong = 0.03;
// Over a gap the walk keeps turning as the line did before it, the turn kept from step to step
// by this share (a bend goes on under a label); a turn that came from the loss itself (the round
// end of a stroke) fades quickly.
constexpr double kKeptTurn = 0.99;
constexpr double kFadingTurn = 0.8;
// The stretch measured on either side of a gap that gives the directions for its bridge, left
// out the few points next to the gap, which what hides the line may pull aside.
constexpr int kBridgeBase = 8;
constexpr int kBridgeSkip = 3;
// A gap this short is bridged straight: a bend of a map's road strays less than a few tenths of a
// pixel from its chord there.
constexpr double kStraightGap = 24.0;
// The longest gap of bare ground (a dashed line's) the walk crosses; a longer one is where the
// line ends, while a longer stretch covered by something else (a label, a crossing) is bridged.
constexpr double kLongestBareGap = 60.0;
// A guessed point shows bare ground when its colour lies this close to the ground, as a share of
// the line's contrast with it.
constexpr double kBareShare = 0.3;
// A walk passes a handle with no line under it (in a gap) when it comes this close to it.
constexpr double kBlindReach = 4.0;
// Steps a walk may take from one handle to the next: four times round the picture, and more.
constexpr int kLegSteps = 2000;
// The line under a handle is looked for across sixteen directions: 11 degrees apart, so that a
// nine-pixel mean along the nearest one still lies on a line of one pixel.
constexpr int kFindDirections = 16;
// The sides that a line must stand out from, beside its rims: a little over a pixel each.
constexpr double kFindSide = 1.25;
// Strokes up to this width may have other lines close beside them; a wider one is told from the
// ground between two lines by what lies beyond its sides.
constexpr int kNarrowStroke = 4;
// Other ways through a handle (a junction) are tried when their ridge scores this share of the
// best one.
constexpr double kOtherWayScore = 0.5;
// At most this many ways through a handle, at least this far apart in direction (radians).
constexpr int kMostWays = 3;
constexpr double kDistinctWay = 0.5;
// A candidate line loses this share of its contrast for each pixel it lies beyond the handle, so
// that of two equal lines the nearer one wins.
constexpr double kFindDistancePenalty = 0.08;

// A fill counts as a colour of its own, not the ground's, when it lies this far from the ground.
constexpr double kFillContrast = 15.0;
// The widest single stroke looked for under a handle; wider roads are a fill between casings.
constexpr int kWidestStroke = 12;
// A handle this close to a stroke's edge lies on that stroke, as a hand lays it.
constexpr double kOnStroke = 2.5;
// The casings of a road lie this close to the spacing found at the handle (and at least a pixel).
constexpr double kCasingSpacingSlack = 0.08;
// A colour this far along the axis from the fill to the casing, and farther, is something darker
// than the casing (a label's ink), not the casing.
constexpr double kBeyondCasing = 1.4;
// The widest casing looked for on each side of a road's fill: 2 pixels at 200 %, and blur.
constexpr double kWidestCasing = 4.0;

// Share of the line's colour in a colour, on the axis from the background to the line; colours
// well off that axis count as nothing.
struct ColourAxis {
    Rgb back;
    Rgb span;
    double span2 = 0;

    ColourAxis(const Rgb& background, const Rgb& line)
        : back(background), span(line - background), span2(Dot(span, span))
    {
    }
    double Projection(const Rgb& c) const
    {
        return span2 > 0 ? Dot(c - back, span) / span2 : 0.0;
    }
    double Share(const Rgb& c) const
    {
        if (!(span2 > 0))
            return 0.0;
        const Rgb v = c - back;
        const double p = Dot(v, span) / span2;
        const double off = std::max(0.0, Dot(v, v) - p * p * span2);
        const double q = off / (kOffAxis * kOffAxis * span2);
        if (q >= 1.0 || p <= 0.0)
            return 0.0;
        return std::min(p, 1.0) * (1.0 - q);
    }
};

// One line's run across a cross-section.
struct Run {
    double offset = 0;  // centroid, along the normal
    double width = 0;   // summed share, in pixels
    double peak = 0;
};

struct SectionScratch {
    std::vector<Rgb> colours;
    std::vector<double> shares;
    std::vector<int> outer;
    std::vector<Run> runs;
};

// The runs of the line's colour across a cross-section. The background is taken afresh from the
// outer samples (the less line-like half of them), so that a background that changes along the
// way changes the axis with it. False when the line's colour no longer stands out there.
bool FindRuns(const std::vector<Rgb>& colours, const Rgb& line, const Rgb& back, double width,
              SectionScratch& s)
{
    const int count = static_cast<int>(colours.size());
    const int centre = count / 2;
    const ColourAxis reference(back, line);
    s.outer.clear();
    const double inner = width / 2 + 2.0;
    for (int i = 0; i < count; ++i)
        if (std::fabs((i - centre) * kSectionStep) >= inner)
            s.outer.push_back(i);
    if (s.outer.size() < 4)
        return false;
    std::sort(s.outer.begin(), s.outer.end(), [&](int a, int b) {
        return reference.Projection(colours[static_cast<std::size_t>(a)]) <
            reference.Projection(colours[static_cast<std::size_t>(b)]);
    });
    const std::size_t half = s.outer.size() / 2;
    Rgb local;
    for (std::size_t k = 0; k < half; ++k)
        local = local + colours[static_cast<std::size_t>(s.outer[k])];
    local = local * (1.0 / static_cast<double>(half));
    if (ColourDistance(line, local) < 0.4 * ColourDistance(line, back) ||
        ColourDistance(line, local) < kMinContrast * 0.6)
        return false;

    const ColourAxis axis(local, line);
    s.shares.resize(colours.size());
    for (int i = 0; i < count; ++i)
        s.shares[static_cast<std::size_t>(i)] = axis.Share(colours[static_cast<std::size_t>(i)]);

    // Each run reaches two samples (a pixel) beyond its core on either side, to take in the
    // anti-aliased rims, but never into the next run's core.
    s.runs.clear();
    int i = 0;
    int previousEnd = -1;
    while (i < count) {
        if (s.shares[static_cast<std::size_t>(i)] <= kRunLevel) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < count && s.shares[static_cast<std::size_t>(last + 1)] > kRunLevel)
            ++last;
        int next = last + 1;
        while (next < count && s.shares[static_cast<std::size_t>(next)] <= kRunLevel)
            ++next;
        const int from = std::max(i - 2, previousEnd + 1);
        const int to = std::min(last + 2, next - 1);
        Run run;
        double sum = 0;
        double moment = 0;
        for (int k = from; k <= to; ++k) {
            const double share = s.shares[static_cast<std::size_t>(k)];
            sum += share;
            moment += share * (k - centre) * kSectionStep;
            run.peak = std::max(run.peak, share);
        }
        run.offset = sum > 0 ? moment / sum : 0;
        run.width = sum * kSectionStep;
        s.runs.push_back(run);
        previousEnd = to;
        i = last + 1;
    }
    return true;
}

// The run nearest to the middle of the cross-section, or null.
const Run* NearestRun(const SectionScratch& s)
{
    const Run* best = nullptr;
    for (const Run& run : s.runs)
        if (!best || std::fabs(run.offset) < std::fabs(best->offset))
            best = &run;
    return best;
}

// Share of a road's casing colour in a colour: on the axis from the fill or from the ground to
// the casing, whichever the colour lies nearer to, so that the fill's own colour never counts
// as part casing.
double CasingShare(const LineAnchor& a, const Rgb& c)
{
    const ColourAxis fromFill(a.fill, a.line);
    const ColourAxis fromGround(a.back, a.line);
    auto residual = [&](const ColourAxis& axis) {
        const Rgb v = c - axis.back;
        const double p = axis.Projection(c);
        return Dot(v, v) - p * p * axis.span2;
    };
    const ColourAxis& axis = residual(fromFill) <= residual(fromGround) ? fromFill : fromGround;
    // Far beyond the casing's own colour (the ink of a label) is not the casing.
    if (axis.Projection(c) > kBeyondCasing)
        return 0.0;
    return axis.Share(c);
}

// The runs of casing colour across a cross-section sampled at kSectionStep, centred on the
// middle sample: centroid offsets and widths.
void CasingRuns(const LineAnchor& a, const std::vector<Rgb>& colours, SectionScratch& s)
{
    const int count = static_cast<int>(colours.size());
    const int centre = count / 2;
    s.shares.resize(colours.size());
    for (int i = 0; i < count; ++i)
        s.shares[static_cast<std::size_t>(i)] = CasingShare(a, colours[static_cast<std::size_t>(i)]);
    s.runs.clear();
    int i = 0;
    while (i < count) {
        if (s.shares[static_cast<std::size_t>(i)] <= 0.5) {
            ++i;
            continue;
        }
        int from = i, to = i;
        while (to + 1 < count && s.shares[static_cast<std::size_t>(to + 1)] > 0.5)
            ++to;
        // The rims down to a fifth of the casing's colour.
        while (from > 0 && s.shares[static_cast<std::size_t>(from - 1)] > 0.2 &&
               s.shares[static_cast<std::size_t>(from - 1)] < s.shares[static_cast<std::size_t>(from)])
            --from;
        while (to + 1 < count && s.shares[static_cast<std::size_t>(to + 1)] > 0.2 &&
               s.shares[static_cast<std::size_t>(to + 1)] < s.shares[static_cast<std::size_t>(to)])
            ++to;
        // The rim of something darker than the casing (a letter's stroke) is no casing.
        bool rim = false;
        const ColourAxis axis(a.fill, a.line);
        for (int k : {from - 2, from - 1, to + 1, to + 2})
            if (k >= 0 && k < count && axis.Projection(colours[static_cast<std::size_t>(k)]) > kBeyondCasing)
                rim = true;
        if (rim) {
            i = to + 1;
            continue;
        }
        Run run;
        double sum = 0, moment = 0;
        for (int k = from; k <= to; ++k) {
            const double share = s.shares[static_cast<std::size_t>(k)];
            sum += share;
            moment += share * (k - centre) * kSectionStep;
            run.peak = std::max(run.peak, share);
        }
        run.offset = sum > 0 ? moment / sum : 0;
        run.width = sum * kSectionStep;
        s.runs.push_back(run);
        i = to + 1;
    }
}

// Whether the colours between two offsets of a section (a third, half and two thirds of the way)
// are the road's fill rather than its casing.
bool FillBetween(const LineAnchor& a, const std::vector<Rgb>& colours, double from, double to)
{
    const int centre = static_cast<int>(colours.size()) / 2;
    for (const double f : {0.3, 0.5, 0.7}) {
        const int i = centre + static_cast<int>(std::lround((from + (to - from) * f) / kSectionStep));
        if (i < 0 || i >= static_cast<int>(colours.size()))
            return false;
        const Rgb& c = colours[static_cast<std::size_t>(i)];
        if (!(ColourDistance(c, a.fill) < ColourDistance(c, a.line)))
            return false;
    }
    return true;
}

// Where a cased road crosses the section: the middle between its two casings, spaced as at the
// handle; or, with one casing hidden, the other one where the walk expects it.
bool MeasureCased(const ImageView& image, const LineAnchor& a, double x, double y, double dx,
                  double dy, double reach, SectionScratch& s, double* offset, double* width)
{
    const double spacing = a.width - a.casing;
    const double half = a.width / 2 + reach + 3.0;
    CrossColours(image, x, y, dx, dy, half, 3, 0.75, s.colours);
    CasingRuns(a, s.colours, s);
    // The reach is the walk's, made for a stroke of the road's whole width: the middle between
    // the casings is a point, and may stray only by the drift it allows.
    const double middleReach = std::max(1.0, reach - a.width / 2 + 0.5);
    const double slack = std::max(0.6, kCasingSpacingSlack * spacing);
    const double casingSlack = 0.8 + 0.4 * a.casing;
    double best = 1e300;
    for (std::size_t i = 0; i < s.runs.size(); ++i) {
        const Run& p = s.runs[i];
        if (std::fabs(p.width - a.casing) > casingSlack)
            continue;
        for (std::size_t j = i + 1; j < s.runs.size(); ++j) {
            const Run& q = s.runs[j];
            if (std::fabs(q.width - a.casing) > casingSlack ||
                std::fabs(q.offset - p.offset - spacing) > slack)
                continue;
            const double middle = (p.offset + q.offset) / 2;
            if (std::fabs(middle) <= middleReach && std::fabs(middle) < std::fabs(best) &&
                FillBetween(a, s.colours, p.offset, q.offset))
                best = middle;
        }
    }
    if (best > 1e299)
        return false;
    *offset = best;
    *width = a.width;
    return true;
}

// Where a line of the anchor's colours crosses the section through (x, y) across (dx, dy);
// false when no run of about the line's width lies within reach of the middle.
bool MeasureCentre(const ImageView& image, const LineAnchor& a, double x, double y, double dx,
                   double dy, double reach, SectionScratch& s, double* offset, double* width)
{
    if (a.cased)
        return MeasureCased(image, a, x, y, dx, dy, reach, s, offset, width);
    const double half = std::max(6.0, a.width / 2 + reach + 3.0);
    CrossColours(image, x, y, dx, dy, half, 3, 0.75, s.colours);
    if (!FindRuns(s.colours, a.line, a.back, a.width, s))
        return false;
    const Run* run = NearestRun(s);
    if (!run || std::fabs(run->offset) > reach)
        return false;
    if (run->width < 0.6 * a.width - 0.2 || run->width > 1.3 * a.width + 1.0)
        return false;
    *offset = run->offset;
    *width = run->width;
    return true;
}

// Angle from direction a to direction b, in (-pi, pi].
double TurnBetween(double ax, double ay, double bx, double by)
{
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// One walk along a line from an anchor, one step at a time. Points that the walk had to guess
// (where something covered the line) are replaced by a straight piece once the line shows again.
class Walker {
public:
    Walker(const ImageView& image, const LineAnchor& anchor, double sense)
        : image_(image), anchor_(anchor), dx_(anchor.dx * sense), dy_(anchor.dy * sense)
    {
        xs.push_back(anchor.x);
        ys.push_back(anchor.y);
        PushWidth(anchor.width);
        Refill();
    }

    // A new allowance of steps, once the walk has passed a handle: a long line is walked handle
    // by handle.
    void Refill()
    {
        budget_ = 4 * (image_.width + image_.height) + kLegSteps;
    }

    // Whether the walk ran out of steps rather than losing the line.
    bool OutOfSteps() const
    {
        return budget_ < 0;
    }

    std::vector<double> xs, ys;
    bool lost = false;

    // Advances by one step; false once the walk has lost the line (or run out of steps).
    bool Step()
    {
        if (lost)
            return false;
        if (--budget_ < 0) {
            Lose();
            return false;
        }
        const double turn = omega_ * kWalkStep;
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        const double pdx = dx_ * c - dy_ * s;
        const double pdy = dx_ * s + dy_ * c;
        const double qx = xs.back() + pdx * kWalkStep;
        const double qy = ys.back() + pdy * kWalkStep;
        // Beyond the picture's edge the edge pixels repeat: no line goes on there.
        if (qx < 0 || qy < 0 || qx > image_.width - 1 || qy > image_.height - 1) {
            Lose();
            return false;
        }

        // Over a gap the line may have drifted from the predicted way by a little.
        const double reach = anchor_.width / 2 +
            std::min(1.0 + kDriftPerPixel * covered_, kDriftShort + kDriftLong * covered_);
        double offset = 0;
        double width = 0;
        bool seen = skip_ == 0 &&
            MeasureCentre(image_, anchor_, qx, qy, pdx, pdy, reach, scratch_, &offset, &width);
        // A stroke found again where something covered it (not across bare ground) must be this
        // line alone, once the walk has a stretch of it to compare with: past a crossing at a
        // shallow angle the other line still lies near, and the two measure as one wider line.
        const bool strict = covered_ > 0 && !anchor_.cased && bare_ == 0 && widths_.size() >= 16;
        if (seen && strict && OtherRunWithin(offset, reach))
            seen = false;
        // A line found again after a gap must run the way the walk does: three pixels on, it
        // lies within 25 degrees of that way. Another line that the walk runs into does not.
        if (seen && covered_ > 0) {
            double ahead = 0, aheadWidth = 0;
            seen = MeasureCentre(image_, anchor_, qx - pdy * offset + 3 * pdx,
                                 qy + pdx * offset + 3 * pdy, pdx, pdy, 1.4, scratch_, &ahead,
                                 &aheadWidth);
            // Where another line still runs close beside it, the two measure as one wide line
            // whose centre lies between them: the walk goes on guessing until the line has its
            // own width again, here and six pixels on.
            if (seen && strict) {
                const double own = OwnWidth();
                double further = 0, furtherWidth = 0;
                seen = width <= own && aheadWidth <= own &&
                    MeasureCentre(image_, anchor_, qx - pdy * offset + 6 * pdx,
                                  qy + pdx * offset + 6 * pdy, pdx, pdy, 1.8, scratch_, &further,
                                  &furtherWidth) &&
                    furtherWidth <= own;
            }
        }
        if (!seen) {
            const bool retreated = covered_ == 0 && skip_ == 0 && Retreat();
            if (retreated)
                return true;
            // Without a stretch to look back on, the turn at the moment of loss may come from
            // the loss itself (the round end of a line): it fades quickly.
            if (covered_ == 0 && skip_ == 0)
                fading_ = true;
            skip_ = std::max(0, skip_ - 1);
            covered_ += kWalkStep;
            bare_ = Bare(qx, qy) ? bare_ + kWalkStep : 0.0;
            xs.push_back(qx);
            ys.push_back(qy);
            PushWidth(bare_ > 0 ? kBareGuess : kGuess);
            dx_ = pdx;
            dy_ = pdy;
            omega_ *= fading_ ? kFadingTurn : kKeptTurn;
            if (covered_ > kLongestGap + 2.0 * anchor_.width ||
                bare_ > kLongestBareGap + 2.0 * anchor_.width)
                Lose();
            return !lost;
        }

        const double cx = qx - pdy * offset;
        const double cy = qy + pdx * offset;
        if (covered_ > 0) {
            Bridge(cx, cy);
            if (covered_ > kStraightGap && lastGood_ >= kBridgeBase + kBridgeSkip) {
                gapFrom_ = lastGood_;
                gapTo_ = static_cast<int>(xs.size());
            }
        }
        xs.push_back(cx);
        ys.push_back(cy);
        PushWidth(width);
        lastGood_ = static_cast<int>(xs.size()) - 1;
        covered_ = 0;
        bare_ = 0;
        fading_ = false;
        if (gapTo_ > 0 && lastGood_ - gapTo_ >= kBridgeBase + kBridgeSkip)
            Curve();

        // The tangent from the chord over the last few pixels, turned on by half the chord's
        // length at the current rate of turning.
        const int back = std::max(0, lastGood_ - 4);
        const double chx = cx - xs[static_cast<std::size_t>(back)];
        const double chy = cy - ys[static_cast<std::size_t>(back)];
        const double chord = std::hypot(chx, chy);
        if (chord > 0.5) {
            const double ux = chx / chord;
            const double uy = chy / chord;
            if (haveChord_) {
                const double rate = TurnBetween(chordX_, chordY_, ux, uy) / kWalkStep;
                omega_ = std::max(-0.4, std::min(0.4, 0.6 * omega_ + 0.4 * rate));
            }
            chordX_ = ux;
            chordY_ = uy;
            haveChord_ = true;
            const double ahead = omega_ * chord / 2;
            const double ca = std::cos(ahead);
            const double sa = std::sin(ahead);
            dx_ = ux * ca - uy * sa;
            dy_ = ux * sa + uy * ca;
        }
        return true;
    }

    // Whether the last point was measured on the line and the gap before it, if any, bridged.
    bool OnLine() const
    {
        return covered_ == 0 && gapTo_ == 0 && !lost;
    }

    // Whether the walk has come round to where it started (a closed line without the anchor).
    bool BackAtStart() const
    {
        return xs.size() > 30 && std::hypot(xs.back() - xs[0], ys.back() - ys[0]) < 1.0;
    }

private:
    // The widest the line measures alone: a little over its mean width so far.
    double OwnWidth() const
    {
        const double mean = measured_ > 0 ? widthSum_ / measured_ : 0.0;
        return kOwnWidth * std::max(anchor_.width, mean) + 0.3;
    }

    void PushWidth(double width)
    {
        widths_.push_back(width);
        if (width > 0) {
            widthSum_ += width;
            ++measured_;
        }
    }

    void DropWidths(std::size_t size)
    {
        while (widths_.size() > size) {
            if (widths_.back() > 0) {
                widthSum_ -= widths_.back();
                --measured_;
            }
            widths_.pop_back();
        }
    }

    // Whether the last cross-section holds, besides the run at `offset`, another run of the
    // line's own width within reach of the guessed way: past a crossing at a shallow angle both
    // lines lie near it, and the walk cannot tell yet which is its own.
    bool OtherRunWithin(double offset, double reach) const
    {
        const double own = OwnWidth();
        for (const Run& run : scratch_.runs)
            if (std::fabs(run.offset) <= reach && std::fabs(run.offset - offset) > 1.0 &&
                run.width >= 0.6 * anchor_.width - 0.2 && run.width <= own)
                return true;
        return false;
    }

    // Where the line is lost, the last few points measured may already lean towards what covers
    // it: goes back a few points, to go on from there with the direction and the rate of turning
    // of the stretch behind, from the two halves of a chord over 16 points, and guesses the next
    // few points without measuring them. False when the walk is too short to look back on.
    bool Retreat()
    {
        int end = lastGood_ - 3 - static_cast<int>(anchor_.width);
        if (end < 8)
            return false;
        // A line that another one meets at a shallow angle widens as the other comes near, and
        // its centre leans towards it well before the two merge: back to where the line had its
        // own width.
        const double own = OwnWidth();
        for (int k = 0; k < kLongestRetreat && end > 8 &&
             widths_[static_cast<std::size_t>(end)] > own;
             ++k)
            --end;
        // A stretch measured since the last gap of bare ground that is too short to give a way of
        // its own (a dash) is left out too: the way then comes from the bridge over that gap.
        int measured = 0;
        while (end - measured > 0 && widths_[static_cast<std::size_t>(end - measured)] > 0)
            ++measured;
        if (end - measured > 8 && measured + (lastGood_ - end) < kShortStretch &&
            widths_[static_cast<std::size_t>(end - measured)] == kBareGuess)
            end -= measured;
        const int back = lastGood_ - end;
        const int start = std::max(0, end - 16);
        const int mid = (start + end) / 2;
        const auto at = [](int k) { return static_cast<std::size_t>(k); };
        const double ax = xs[at(mid)] - xs[at(start)], ay = ys[at(mid)] - ys[at(start)];
        const double bx = xs[at(end)] - xs[at(mid)], by = ys[at(end)] - ys[at(mid)];
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (!(la > 0.5 && lb > 0.5))
            return false;
        const double rate = TurnBetween(ax, ay, bx, by) / ((la + lb) / 2);
        const double ahead = rate * lb / 2;
        dx_ = (bx * std::cos(ahead) - by * std::sin(ahead)) / lb;
        dy_ = (bx * std::sin(ahead) + by * std::cos(ahead)) / lb;
        omega_ = std::max(-0.3, std::min(0.3, rate));
        xs.resize(at(end) + 1);
        ys.resize(at(end) + 1);
        DropWidths(at(end) + 1);
        lastGood_ = end;
        skip_ = back;
        return true;
    }

    // Replaces the guessed points since the last measured one by a straight piece to (x, y).
    void Bridge(double x, double y)
    {
        const std::size_t from = static_cast<std::size_t>(lastGood_);
        const std::size_t end = xs.size();
        const double x0 = xs[from];
        const double y0 = ys[from];
        const double steps = static_cast<double>(end - from);
        for (std::size_t j = from + 1; j < end; ++j) {
            const double f = static_cast<double>(j - from) / steps;
            xs[j] = x0 + (x - x0) * f;
            ys[j] = y0 + (y - y0) * f;
        }
    }

    // Replaces the straight piece over the last gap by a cubic that leaves and meets the line
    // in the directions measured on either side, as the line bends under what hides it.
    void Curve()
    {
        const auto at = [](int k) { return static_cast<std::size_t>(k); };
        const int a = gapFrom_, b = gapTo_;
        gapFrom_ = gapTo_ = 0;
        if (b - a < 3)
            return;
        const int a0 = a - kBridgeSkip, b0 = b + kBridgeSkip;
        double t0x = xs[at(a0)] - xs[at(a0 - kBridgeBase)], t0y = ys[at(a0)] - ys[at(a0 - kBridgeBase)];
        double t1x = xs[at(b0 + kBridgeBase)] - xs[at(b0)], t1y = ys[at(b0 + kBridgeBase)] - ys[at(b0)];
        const double l0 = std::hypot(t0x, t0y), l1 = std::hypot(t1x, t1y);
        const double chord = std::hypot(xs[at(b)] - xs[at(a)], ys[at(b)] - ys[at(a)]);
        if (!(l0 > 0 && l1 > 0 && chord > 0))
            return;
        t0x *= chord / l0;
        t0y *= chord / l0;
        t1x *= chord / l1;
        t1y *= chord / l1;
        const double x0 = xs[at(a)], y0 = ys[at(a)], x1 = xs[at(b)], y1 = ys[at(b)];
        for (int j = a + 1; j < b; ++j) {
            const double u = static_cast<double>(j - a) / (b - a);
            const double h00 = (1 + 2 * u) * (1 - u) * (1 - u), h10 = u * (1 - u) * (1 - u);
            const double h01 = u * u * (3 - 2 * u), h11 = u * u * (u - 1);
            xs[at(j)] = h00 * x0 + h10 * t0x + h01 * x1 + h11 * t1x;
            ys[at(j)] = h00 * y0 + h10 * t0y + h01 * y1 + h11 * t1y;
        }
    }

    // Whether the picture shows bare ground at (x, y): the mean over a pixel either way across
    // lies near the ground's colour.
    bool Bare(double x, double y) const
    {
        const Rgb c = (Sample(image_, x - dy_, y + dx_) + Sample(image_, x, y) +
                       Sample(image_, x + dy_, y - dx_)) * (1.0 / 3);
        // A road's middle shows its fill, or what lies on it, until the road ends.
        if (anchor_.cased)
            return ColourDistance(c, anchor_.back) < ColourDistance(c, anchor_.fill) &&
                ColourDistance(c, anchor_.back) < kMinContrast;
        return ColourDistance(c, anchor_.back) <
            std::max(kMinContrast / 2, kBareShare * ColourDistance(anchor_.line, anchor_.back));
    }

    void Lose()
    {
        lost = true;
        xs.resize(static_cast<std::size_t>(lastGood_) + 1);
        ys.resize(static_cast<std::size_t>(lastGood_) + 1);
        DropWidths(static_cast<std::size_t>(lastGood_) + 1);
    }

    const ImageView& image_;
    LineAnchor anchor_;
    double dx_, dy_;
    double omega_ = 0;
    double chordX_ = 0, chordY_ = 0;
    bool haveChord_ = false;
    double covered_ = 0;
    double bare_ = 0;  // bare ground guessed over, in a row
    int lastGood_ = 0;
    int skip_ = 0;  // steps still to guess without measuring, after a retreat
    bool fading_ = false;  // the turn of this gap fades, for want of a stretch behind
    int budget_ = 0;
    int gapFrom_ = 0, gapTo_ = 0;  // the last gap bridged, until its far side is measured
    // Per point, the width measured there, or where the point was guessed, kGuess or (over
    // bare ground) kBareGuess.
    static constexpr double kGuess = -1.0;
    static constexpr double kBareGuess = -2.0;
    std::vector<double> widths_;
    double widthSum_ = 0;         // over the points measured
    int measured_ = 0;
    SectionScratch scratch_;
};

// Watches a walk pass an anchor: the walk's point nearest to it once the walk has come within
// reach and left again (or ended).
class PassWatch {
public:
    PassWatch(const LineAnchor& target, std::size_t from)
        : x_(target.hx), y_(target.hy),
          reach_(target.blind ? kBlindReach
                              : std::hypot(target.hx - target.x, target.hy - target.y) + 1.0 +
                      0.25 * target.width),
          from_(from)
    {
    }

    // Looks at the walk's newest points; true once the anchor is passed.
    bool Look(const Walker& walk)
    {
        // A walk that went back has dropped its last points, and maybe the nearest one.
        if (from_ > walk.xs.size())
            from_ = walk.xs.size();
        if (index_ >= walk.xs.size())
            best_ = 1e300;
        for (; from_ < walk.xs.size(); ++from_) {
            const double d = std::hypot(walk.xs[from_] - x_, walk.ys[from_] - y_);
            if (d < best_) {
                best_ = d;
                index_ = from_;
            }
        }
        if (best_ > reach_)
            return false;
        const double last = std::hypot(walk.xs.back() - x_, walk.ys.back() - y_);
        return last > best_ + 2.0 || walk.lost;
    }
    bool Reached() const
    {
        return best_ <= reach_;
    }
    std::size_t Index() const
    {
        return index_;
    }

private:
    double x_, y_, reach_;
    std::size_t from_;
    double best_ = 1e300;
    std::size_t index_ = 0;
};

// Foot of (x, y) on the segment a-b, as the fraction along it.
double FootFraction(double ax, double ay, double bx, double by, double x, double y)
{
    const double vx = bx - ax;
    const double vy = by - ay;
    const double vv = vx * vx + vy * vy;
    if (!(vv > 0))
        return 0;
    return std::max(0.0, std::min(1.0, ((x - ax) * vx + (y - ay) * vy) / vv));
}

}  // namespace

bool CentreAcross(const ImageView& image, const LineAnchor& anchor, double x, double y,
                  double dx, double dy, double reach, double* offset, double* width)
{
    SectionScratch scratch;
    return MeasureCentre(image, anchor, x, y, dx, dy, reach, scratch, offset, width);
}

double LineShare(const ImageView& image, const LineAnchor& anchor, double x, double y)
{
    return ColourAxis(anchor.back, anchor.line).Share(Sample(image, x, y));
}

namespace {

// The best ridge found across one direction.
struct Ridge {
    double score = 0, theta = 0, centre = 0, width = 0;
    Rgb line, back;
};

// The best ridge across each of kFindDirections directions through (x, y).
void Ridges(const ImageView& image, double x, double y, double radius, int maxWidth,
            std::vector<Ridge>& ridges)
{
    // Every direction in sixteen steps: the cross-section through the point, each sample the mean
    // along the direction over nine pixels, and in it the best ridge: a stretch of one colour
    // whose sides on both hands differ from it, nearest to the point among equals.
    const double half = radius + maxWidth / 2.0 + kFindSide + 6.0;
    std::vector<Rgb> colours;
    ridges.assign(kFindDirections, Ridge{});
    for (int o = 0; o < kFindDirections; ++o) {
        Ridge& best = ridges[static_cast<std::size_t>(o)];
        const double theta = o * kPi / kFindDirections;
        const double dx = std::cos(theta);
        const double dy = std::sin(theta);
        CrossColours(image, x, y, dx, dy, half, 9, 1.0, colours);
        const int count = static_cast<int>(colours.size());
        const int centre = count / 2;
        auto mean = [&](double from, double to, Rgb* out) {
            const int a = std::max(0, static_cast<int>(std::ceil(from / kSectionStep)) + centre);
            const int b = std::min(count - 1, static_cast<int>(std::floor(to / kSectionStep)) + centre);
            if (b < a)
                return false;
            Rgb sum;
            for (int i = a; i <= b; ++i)
                sum = sum + colours[static_cast<std::size_t>(i)];
            *out = sum * (1.0 / (b - a + 1));
            return true;
        };
        for (int w = 1; w <= maxWidth; ++w) {
            const double hw = w / 2.0;
            const double reachCentre = radius + hw;
            for (double c = -reachCentre; c <= reachCentre; c += kSectionStep) {
                Rgb inside, left, right;
                if (!mean(c - std::max(0.0, hw - 0.5), c + std::max(0.0, hw - 0.5), &inside) ||
                    !mean(c - hw - 0.75 - kFindSide, c - hw - 0.75, &left) ||
                    !mean(c + hw + 0.75, c + hw + 0.75 + kFindSide, &right))
                    continue;
                // A wide stretch of ground between two lines is no line: beyond its sides its
                // own colour comes back.
                if (w > kNarrowStroke) {
                    Rgb farLeft, farRight;
                    const double beyond = hw + 0.75 + kFindSide + 1.0;
                    if (mean(c - beyond - 2.0, c - beyond, &farLeft) &&
                        mean(c + beyond, c + beyond + 2.0, &farRight) &&
                        std::min(ColourDistance(farLeft, inside), ColourDistance(farRight, inside)) <
                            0.5 * std::min(ColourDistance(left, inside), ColourDistance(right, inside)))
                        continue;
                }
                const double contrast =
                    std::min(ColourDistance(inside, left), ColourDistance(inside, right)) -
                    0.5 * ColourDistance(left, right);
                const double gap = std::max(0.0, std::fabs(c) - hw);
                const double score = contrast * (1.0 - kFindDistancePenalty * gap);
                if (score > best.score) {
                    best.score = score;
                    best.theta = theta;
                    best.centre = c;
                    best.width = w;
                    best.back = (left + right) * 0.5;
                    // The line's colour is its most distinct sample, which for a thin
                    // anti-aliased line is nearer its true colour than the mean.
                    double distinct = -1;
                    for (double t = c - hw + 0.5; t <= c + hw - 0.5 + 1e-9; t += kSectionStep) {
                        const int i = static_cast<int>(std::lround(t / kSectionStep)) + centre;
                        if (i < 0 || i >= count)
                            continue;
                        const double d = ColourDistance(colours[static_cast<std::size_t>(i)], best.back);
                        if (d > distinct) {
                            distinct = d;
                            best.line = colours[static_cast<std::size_t>(i)];
                        }
                    }
                    if (distinct < 0)
                        best.line = inside;
                }
            }
        }
    }
}

// The anchor for a ridge found through (x, y): the line nearest to the point where the ridge
// holds two, its direction refined from the centres a little either way, and its centre and
// width across it; false when the line does not go on along that direction (a short stroke seen
// end on, such as a dash across its length).
bool AnchorFromRidge(const ImageView& image, double x, double y, double half, const Ridge& ridge,
                     LineAnchor& anchor)
{
    const double bestCentre = ridge.centre;

    anchor = LineAnchor{};
    anchor.dx = std::cos(ridge.theta);
    anchor.dy = std::sin(ridge.theta);
    anchor.x = x - anchor.dy * bestCentre;
    anchor.y = y + anchor.dx * bestCentre;
    anchor.line = ridge.line;
    anchor.back = ridge.back;
    anchor.width = ridge.width;

    // Two lines close together can pass for one wide line: the runs across it tell them apart,
    // and the one nearest to the point is the line.
    SectionScratch scratch;
    CrossColours(image, anchor.x, anchor.y, anchor.dx, anchor.dy, half, 9, 1.0, scratch.colours);
    if (FindRuns(scratch.colours, anchor.line, anchor.back, anchor.width, scratch)) {
        const double point = -bestCentre;  // where (x, y) lies across the line
        const Run* nearest = nullptr;
        for (const Run& run : scratch.runs)
            if (run.peak > 0.5 &&
                (!nearest || std::fabs(run.offset - point) < std::fabs(nearest->offset - point)))
                nearest = &run;
        if (nearest && nearest->width < 0.75 * anchor.width) {
            anchor.x -= anchor.dy * nearest->offset;
            anchor.y += anchor.dx * nearest->offset;
            anchor.width = std::max(1.0, nearest->width);
        }
    }

    // Refines the direction from the centres measured a few pixels either way (on one side only
    // at the end of a stroke), then the centre and the width across the refined direction.
    for (int round = 0; round < 3; ++round) {
        const double reach = anchor.width / 2 + 1.5;
        const double ax = anchor.x, ay = anchor.y, dx = anchor.dx, dy = anchor.dy;
        double n = 0, sumS = 0, sumO = 0, sumSS = 0, sumSO = 0;
        for (const double along : {-3.0, -1.5, 0.0, 1.5, 3.0}) {
            double o = 0, w = 0;
            if (!MeasureCentre(image, anchor, ax + along * dx, ay + along * dy, dx, dy, reach,
                               scratch, &o, &w))
                continue;
            n += 1;
            sumS += along;
            sumO += o;
            sumSS += along * along;
            sumSO += along * o;
        }
        const double det = n * sumSS - sumS * sumS;
        if (n >= 2 && det > 1e-9) {
            const double slope = (n * sumSO - sumS * sumO) / det;
            const double v = std::hypot(1.0, slope);
            anchor.dx = (dx - dy * slope) / v;
            anchor.dy = (dy + dx * slope) / v;
        }
        double oc = 0, wc = 0;
        if (!MeasureCentre(image, anchor, ax, ay, anchor.dx, anchor.dy, reach, scratch, &oc, &wc))
            break;
        anchor.x = ax - anchor.dy * oc;
        anchor.y = ay + anchor.dx * oc;
        anchor.width = wc;
    }
    // The line must go on along its direction, here or a dash further on.
    for (const double along : {3.0, 6.0, -3.0, -6.0}) {
        double o = 0, w = 0;
        if (MeasureCentre(image, anchor, anchor.x + along * anchor.dx, anchor.y + along * anchor.dy,
                          anchor.dx, anchor.dy, anchor.width / 2 + 1.5, scratch, &o, &w))
            return true;
    }
    return false;
}

}  // namespace

bool FindLineWays(const ImageView& image, double x, double y, double radius, int maxWidth,
                  std::vector<LineAnchor>& ways)
{
    ways.clear();
    std::vector<Ridge> ridges;
    Ridges(image, x, y, radius, maxWidth, ridges);
    const double half = radius + maxWidth / 2.0 + kFindSide + 6.0;
    std::vector<const Ridge*> order;
    for (const Ridge& r : ridges)
        if (r.score >= kMinContrast)
            order.push_back(&r);
    std::sort(order.begin(), order.end(),
              [](const Ridge* a, const Ridge* b) { return a->score > b->score; });
    for (const Ridge* r : order) {
        if (!ways.empty() && r->score < kOtherWayScore * order.front()->score)
            break;
        if (static_cast<int>(ways.size()) >= kMostWays)
            break;
        LineAnchor a;
        if (!AnchorFromRidge(image, x, y, half, *r, a))
            continue;
        a.hx = x;
        a.hy = y;
        bool distinct = true;
        for (const LineAnchor& w : ways)
            distinct = distinct && std::fabs(w.dx * a.dx + w.dy * a.dy) < std::cos(kDistinctWay);
        if (distinct)
            ways.push_back(a);
    }
    return !ways.empty();
}

bool FindLine(const ImageView& image, double x, double y, double radius, int maxWidth,
              LineAnchor& anchor)
{
    std::vector<LineAnchor> ways;
    if (!FindLineWays(image, x, y, radius, maxWidth, ways))
        return false;
    anchor = ways.front();
    return true;
}

namespace {
void TellCasing(const ImageView& image, double x, double y, double radius, int maxWidth,
                LineAnchor& anchor);
}  // namespace

bool FindRoadWays(const ImageView& image, double x, double y, double radius, int maxWidth,
                  std::vector<LineAnchor>& ways)
{
    if (!FindLineWays(image, x, y, radius, std::min(maxWidth, kWidestStroke), ways))
        return false;
    for (LineAnchor& way : ways)
        TellCasing(image, x, y, radius, maxWidth, way);
    return true;
}

bool FindRoad(const ImageView& image, double x, double y, double radius, int maxWidth,
              LineAnchor& anchor)
{
    std::vector<LineAnchor> ways;
    if (!FindRoadWays(image, x, y, radius, maxWidth, ways))
        return false;
    anchor = ways.front();
    return true;
}

namespace {

// Where the line found through (x, y) is one casing or the fill of a road drawn as a fill
// between two casings, makes the anchor that road's.
void TellCasing(const ImageView& image, double x, double y, double radius, int maxWidth,
                LineAnchor& anchor)
{
    // The section across the line, a mean over nine pixels along it, through its centre.
    const double half = maxWidth + radius + 4.0;
    std::vector<Rgb> colours;
    CrossColours(image, anchor.x, anchor.y, anchor.dx, anchor.dy, half, 9, 1.0, colours);
    const int count = static_cast<int>(colours.size());
    const int centre = count / 2;
    auto at = [&](double t) {
        const int i = std::max(0, std::min(count - 1, centre + static_cast<int>(std::lround(t / kSectionStep))));
        return colours[static_cast<std::size_t>(i)];
    };
    // The handle's place across the line.
    const double handle = (x - anchor.x) * -anchor.dy + (y - anchor.y) * anchor.dx;

    // Two readings of what was found: the fill of a road, with a casing on either hand; or one
    // casing, with the fill on one hand and the ground on the other. Each gives the three
    // colours; the casings' runs across the section then say whether a road is there.
    struct Reading {
        Rgb casing, fill, ground;
    };
    std::vector<Reading> readings;
    const double hw = anchor.width / 2;
    {
        // Each side's casing: the colour there that differs most from both the fill and the
        // ground beyond.
        Rgb sides[2];
        for (int side = 0; side < 2; ++side) {
            const double sense = side ? 1.0 : -1.0;
            const Rgb beyond = at(sense * (hw + kWidestCasing + 2.5));
            double most = -1;
            for (double t = hw; t <= hw + kWidestCasing / 2 + 1.0; t += kSectionStep) {
                const Rgb c = at(sense * t);
                const double d = std::min(ColourDistance(c, anchor.line), ColourDistance(c, beyond));
                if (d > most) {
                    most = d;
                    sides[side] = c;
                }
            }
        }
        const Rgb casing = (sides[0] + sides[1]) * 0.5;
        const Rgb ground = (at(-(hw + kWidestCasing + 2.5)) + at(hw + kWidestCasing + 2.5)) * 0.5;
        if (ColourDistance(sides[0], sides[1]) < 30 && ColourDistance(casing, anchor.line) >= kMinContrast)
            readings.push_back(Reading{casing, anchor.line, ground});
    }
    // A fill that lies part way between the ground and the casing in colour (yellow between
    // cream and brown) joins the casings into one wide run of the casing's colour: the fill is
    // then what its middle shows.
    readings.push_back(Reading{anchor.line, at(0.0),
                               (at(-(hw + kWidestCasing + 2.5)) + at(hw + kWidestCasing + 2.5)) * 0.5});
    if (anchor.width <= kWidestCasing) {
        const Rgb left = at(-(hw + 1.5)), right = at(hw + 1.5);
        readings.push_back(Reading{anchor.line, left, right});
        readings.push_back(Reading{anchor.line, right, left});
    }

    SectionScratch scratch;
    double bestMiddle = 1e300;
    LineAnchor road = anchor;
    for (const Reading& r : readings) {
        if (ColourDistance(r.casing, r.ground) < kMinContrast || ColourDistance(r.casing, r.fill) < kMinContrast)
            continue;
        LineAnchor a = anchor;
        a.line = r.casing;
        a.fill = r.fill;
        a.back = r.ground;
        a.cased = true;
        CasingRuns(a, colours, scratch);
        // Mean colours over stretches, so that a noisy ground does not pass for a fill.
        auto meanOver = [&](double from, double to) {
            Rgb sum;
            int taken = 0;
            for (double t = from; t <= to + 1e-9; t += kSectionStep) {
                sum = sum + at(t);
                ++taken;
            }
            return taken ? sum * (1.0 / taken) : at(from);
        };
        for (std::size_t i = 0; i < scratch.runs.size(); ++i)
            for (std::size_t j = i + 1; j < scratch.runs.size(); ++j) {
                const Run& p = scratch.runs[i];
                const Run& q = scratch.runs[j];
                const double casingWidth = (p.width + q.width) / 2;
                const double total = q.offset - p.offset + casingWidth;
                if (total > maxWidth + 0.5 || q.offset - p.offset < casingWidth + 1.5 ||
                    p.width > kWidestCasing || q.width > kWidestCasing ||
                    std::fabs(p.width - q.width) > 0.5 + 0.3 * casingWidth ||
                    !FillBetween(a, colours, p.offset, q.offset))
                    continue;
                const double inner = (q.offset - p.offset - casingWidth) / 2;
                const Rgb fill = meanOver((p.offset + q.offset) / 2 - inner / 2,
                                          (p.offset + q.offset) / 2 + inner / 2);
                const Rgb ground = (meanOver(p.offset - casingWidth / 2 - 3.5, p.offset - casingWidth / 2 - 1.5) +
                                    meanOver(q.offset + casingWidth / 2 + 1.5, q.offset + casingWidth / 2 + 3.5)) * 0.5;
                // A fill of its own differs from the ground other than by a share of the
                // casing's colour (which is all a gap between two thin lines shows).
                const ColourAxis mix(ground, r.casing);
                const double share = mix.Projection(fill);
                const Rgb rest = fill - ground - mix.span * share;
                const bool ownFill = std::sqrt(Dot(rest, rest)) >= kFillContrast ||
                    share * std::sqrt(mix.span2) <= -kFillContrast;
                // The handle must lie on the road; where the colour between the two is the
                // ground's, they are one road only with the handle between them, off both.
                const double margin = ownFill ? radius : -(casingWidth / 2 + kOnStroke);
                if (handle < p.offset - casingWidth / 2 - margin ||
                    handle > q.offset + casingWidth / 2 + margin)
                    continue;
                const double middle = (p.offset + q.offset) / 2;
                if (std::fabs(middle - handle) >= std::fabs(bestMiddle - handle))
                    continue;
                bestMiddle = middle;
                road = a;
                road.x = anchor.x - anchor.dy * middle;
                road.y = anchor.y + anchor.dx * middle;
                road.width = total;
                road.casing = casingWidth;
            }
    }
    if (bestMiddle > 1e299)
        return;
    // The middle measured again across the refined way, as the walk measures it.
    double offset = 0, width = 0;
    if (MeasureCentre(image, road, road.x, road.y, road.dx, road.dy, 1.5, scratch, &offset, &width)) {
        road.x -= road.dy * offset;
        road.y += road.dx * offset;
    }
    anchor = road;
}

}  // namespace

TraceStatus TraceThrough(const ImageView& image, const LineAnchor* anchors, int count,
                         TracedLine& out, int* failed, const std::vector<LineAnchor>& otherWays)
{
    out.xs.clear();
    out.ys.clear();
    out.passes.assign(static_cast<std::size_t>(count), 0);
    *failed = -1;

    // Both ways from the first anchor and from each other way through it, a step each in turn,
    // until one passes the second.
    std::vector<Walker> walkers;
    std::vector<PassWatch> watches;
    walkers.reserve(2 * (otherWays.size() + 1));
    for (std::size_t w = 0; w <= otherWays.size(); ++w)
        for (const double sense : {1.0, -1.0}) {
            walkers.emplace_back(image, w == 0 ? anchors[0] : otherWays[w - 1], sense);
            watches.emplace_back(anchors[1], 1);
        }
    Walker* walk = nullptr;
    PassWatch* watch = nullptr;
    auto fail = [&](const Walker& w, int anchor) {
        out.lostX = w.xs.back();
        out.lostY = w.ys.back();
        *failed = anchor;
        return w.OutOfSteps() ? kTraceTooFar : kTraceLost;
    };
    while (!walk) {
        bool any = false;
        for (std::size_t w = 0; w < walkers.size() && !walk; ++w) {
            const bool alive = walkers[w].Step() && !walkers[w].BackAtStart();
            if (watches[w].Look(walkers[w])) {
                walk = &walkers[w];
                watch = &watches[w];
            }
            if (!alive)
                walkers[w].lost = true;
            any = any || alive;
        }
        if (!walk && !any) {
            const Walker* farthest = &walkers.front();
            for (const Walker& w : walkers)
                if (w.xs.size() > farthest->xs.size())
                    farthest = &w;
            return fail(*farthest, 1);
        }
    }

    out.passes[1] = static_cast<int>(watch->Index());
    for (int k = 2; k < count; ++k) {
        walk->Refill();
        PassWatch next(anchors[k], watch->Index() + 1);
        for (;;) {
            const bool alive = walk->Step() && !walk->BackAtStart();
            if (next.Look(*walk))
                break;
            if (!alive)
                return fail(*walk, k);
        }
        out.passes[static_cast<std::size_t>(k)] = static_cast<int>(next.Index());
        *watch = next;
    }

    // Past a last handle that lies in a gap, the walk goes on until it has found the line again
    // and bridged the gap; a line that does not come back ends before that handle.
    const LineAnchor& last = anchors[count - 1];
    if (last.blind) {
        for (int k = 0; !walk->OnLine(); ++k)
            if (!walk->Step() || k > kLongestGap + 2 * kBridgeBase) {
                *failed = count - 1;
                out.lostX = walk->xs.back();
                out.lostY = walk->ys.back();
                return kTraceLost;
            }
    }

    // The line ends at the foot of the last handle on the walk, between the points around the
    // nearest one.
    std::size_t end = static_cast<std::size_t>(out.passes[static_cast<std::size_t>(count - 1)]);
    out.xs.assign(walk->xs.begin(), walk->xs.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    out.ys.assign(walk->ys.begin(), walk->ys.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    if (end + 1 < walk->xs.size()) {
        const double f = FootFraction(walk->xs[end], walk->ys[end], walk->xs[end + 1],
                                      walk->ys[end + 1], last.hx, last.hy);
        if (f > 0) {
            out.xs.push_back(walk->xs[end] + (walk->xs[end + 1] - walk->xs[end]) * f);
            out.ys.push_back(walk->ys[end] + (walk->ys[end + 1] - walk->ys[end]) * f);
            end += 1;
        }
    }
    if (end >= 1 && end + 1 == out.xs.size()) {
        const std::size_t a = end - 1;
        const double f =
            FootFraction(out.xs[a], out.ys[a], out.xs[end], out.ys[end], last.hx, last.hy);
        if (f < 1 && f > 0) {
            out.xs[end] = out.xs[a] + (out.xs[end] - out.xs[a]) * f;
            out.ys[end] = out.ys[a] + (out.ys[end] - out.ys[a]) * f;
        }
    }
    out.passes[static_cast<std::size_t>(count - 1)] = static_cast<int>(out.xs.size()) - 1;

    // The line starts at the foot of the first handle: where that lies before the point the
    // line was found at (a handle a little beyond the end of a dash), the start goes back to it
    // along the line's first direction.
    const LineAnchor& first = anchors[0];
    if (out.xs.size() >= 5) {
        const double vx = out.xs[4] - out.xs[0], vy = out.ys[4] - out.ys[0];
        const double v = std::hypot(vx, vy);
        const double along =
            v > 0 ? ((first.hx - out.xs[0]) * vx + (first.hy - out.ys[0]) * vy) / v : 0.0;
        if (along < -kWalkStep / 2) {
            const int steps = static_cast<int>(std::ceil(-along / kWalkStep));
            const double x0 = out.xs[0], y0 = out.ys[0];
            std::vector<double> headX, headY;
            for (int k = steps; k >= 1; --k) {
                headX.push_back(x0 + vx / v * along * k / steps);
                headY.push_back(y0 + vy / v * along * k / steps);
            }
            out.xs.insert(out.xs.begin(), headX.begin(), headX.end());
            out.ys.insert(out.ys.begin(), headY.begin(), headY.end());
            for (int& pass : out.passes)
                pass += steps;
            out.passes[0] = 0;
        }
    }
    return kTraceOk;
}

namespace {

// One point smoothed with the Savitzky-Golay weights of a quadratic over 2m + 1 points.
void SmoothPoint(const std::vector<double>& xs, const std::vector<double>& ys, int i, int m,
                 double* x, double* y)
{
    const double norm = (2.0 * m - 1) * (2.0 * m + 1) * (2.0 * m + 3);
    double sx = 0, sy = 0;
    for (int k = -m; k <= m; ++k) {
        const double w = 3.0 * (3.0 * m * m + 3.0 * m - 1 - 5.0 * k * k) / norm;
        sx += w * xs[static_cast<std::size_t>(i + k)];
        sy += w * ys[static_cast<std::size_t>(i + k)];
    }
    *x = sx;
    *y = sy;
}

}  // namespace

void SmoothLine(std::vector<double>& xs, std::vector<double>& ys)
{
    // A local quadratic keeps a bend of radius R to within a few hundredths of a pixel over up to
    // 0.9 R^(3/4) points on either side, so the window widens where the line runs straighter (and
    // the staircase of a line drawn without anti-aliasing is longer), up to 24 points. The radius
    // comes from a first pass over 6 points either way. The end points stay: they are measured.
    constexpr int kFirst = 6;
    constexpr int kWidest = 24;
    const int n = static_cast<int>(xs.size());
    std::vector<double> fx = xs, fy = ys;
    for (int i = 1; i + 1 < n; ++i) {
        const int m = std::min(kFirst, std::min(i, n - 1 - i));
        if (m >= 2)
            SmoothPoint(xs, ys, i, m, &fx[static_cast<std::size_t>(i)],
                        &fy[static_cast<std::size_t>(i)]);
    }
    std::vector<double> ox = xs, oy = ys;
    for (int i = 1; i + 1 < n; ++i) {
        const int a = std::max(0, i - 5);
        const int b = std::min(n - 1, i + 5);
        const auto at = [](int k) { return static_cast<std::size_t>(k); };
        // Curvature from the turn between the chords to either side of the point.
        const double ux = fx[at(i)] - fx[at(a)], uy = fy[at(i)] - fy[at(a)];
        const double vx = fx[at(b)] - fx[at(i)], vy = fy[at(b)] - fy[at(i)];
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        double widest = kWidest;
        if (lu > 0 && lv > 0) {
            const double turn = std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
            const double bend = turn / ((lu + lv) / 2);
            if (bend > 0)
                widest = std::min(widest, 0.9 * std::pow(1.0 / bend, 0.75));
        }
        const int m = std::min(static_cast<int>(widest), std::min(i, n - 1 - i));
        if (m >= 2)
            SmoothPoint(ox, oy, i, m, &xs[at(i)], &ys[at(i)]);
    }
}
