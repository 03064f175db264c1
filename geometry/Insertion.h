// Where a handle inserted on a ruler's curve goes: between the two handles around the curve's
// point nearest to a click, on the pixel that changes the curve least.
#pragma once
#include "geometry/Sizes.h"

// The most handles a ruler has.
constexpr int kHandleLimit = 255;
// A new handle lies farther than this from both neighbours, outside their hit circles (at
// 100 %; `gap` gives it at another DPI).
constexpr int kInsertGap = kBaseSizes.handleGap;

struct Insertion {
    int index;         // the new handle's index; the handles from there on move up one
    int x;             // its position, model coordinates
    int y;
    double deviation;  // how far the new curve lies from the old one at most, pixels
};

// The curve through the `count` handles is sampled as samples + 1 points in sampleXs/Ys, and
// sample `nearest` is the one nearest to the click. Steps:
// 1. The new handle goes between the two handles whose parameter interval holds that sample.
// 2. Its first place is the sample rounded to a pixel; it must lie farther than kInsertGap from
//    both neighbours, and the ruler must have fewer than kHandleLimit handles, or there is no
//    insertion (false).
// 3. When the curve through the new row of handles lies farther than half a pixel from the old
//    one somewhere (but not so far that a pixel or two could help), the pixels around are
//    tried, step by step towards less change, within two pixels of the first place and never
//    nearer the neighbours than step 2 allows.
// The new curve differs from the old because the chord-length parameters around the new handle
// change: by less than a pixel where the curve between the two neighbours bends gently, by tens
// of pixels in a wide bend that two handles far apart carry.
// How far one curve lies from the other is measured both ways, each sample of one against the
// polyline of the other near the sample it matched last, so the measure costs one pass where
// the curves stay close.
bool FindInsertion(int count, const int* xs, const int* ys, const double* sampleXs,
                   const double* sampleYs, int samples, int nearest, Insertion* result,
                   int gap = kInsertGap);
// Steps 1 and 2 alone, for a menu that only asks whether there is an insertion: the index and the
// first place, deviation left at -1.
bool FirstInsertion(int count, const int* xs, const int* ys, const double* sampleXs,
                    const double* sampleYs, int samples, int nearest, Insertion* result,
                    int gap = kInsertGap);

// The sample halfway along the curve, by the length along the samples, between handle `handle`
// and the next one (the one before, for the last handle): where an insertion at a handle, rather
// than at a click, goes. -1 for a handle that is not there.
int HalfwaySample(int count, const int* xs, const int* ys, const double* sampleXs,
                  const double* sampleYs, int samples, int handle);

// The larger of the two one-sided distances between two sampled curves that run the same way
// from the same start, each sample against the other's polyline near its last match.
double CurveDeviation(const double* ax, const double* ay, int aSamples, const double* bx,
                      const double* by, int bSamples);
