// The reference scale's fit on generated pictures of scale bars.
#include "geometry/BarFit.h"

#include "BarPictures.h"
#include "LinePictures.h"

#include <doctest.h>

#include <cmath>
#include <string>

using namespace pictures;

// The reference scale on a map's scale bar: the ends of the bar, to half a pixel of its length.
TEST_CASE("the scale's ends go to the ends of the bar under them")
{
    struct Bar {
        double x0, y0, x1, y1;
    };
    const Bar bars[] = {{100.3, 200.0, 402.7, 200.0},    // horizontal, ends between pixels
                        {300.0, 80.6, 300.0, 311.2},     // vertical
                        {120.2, 400.4, 380.9, 250.1},    // rising at 30 degrees
                        {200.5, 120.5, 320.25, 330.75}};  // steep
    const double offsets[][2] = {{-2, 3}, {2, -3}, {1, 2}, {-1, -2}};  // along, across
    int variant = 0;
    for (const Bar& bar : bars)
        for (double thickness : {2.0, 5.0, 10.0})
            for (bool antiAliased : {false, true}) {
                ++variant;
                const double exact = std::hypot(bar.x1 - bar.x0, bar.y1 - bar.y0);
                CAPTURE(exact);
                CAPTURE(thickness);
                CAPTURE(antiAliased);
                const Look& look = kLooks[variant % 2];
                Picture picture(640, 640, look.ground, variant % 3 ? Ground::kNoisy : Ground::kFlat,
                                static_cast<unsigned>(variant));
                picture.Bar(bar.x0, bar.y0, bar.x1, bar.y1, thickness, look.line, antiAliased);
                const double ux = (bar.x1 - bar.x0) / exact, uy = (bar.y1 - bar.y0) / exact;
                const double* a = offsets[variant % 4];
                const double* b = offsets[(variant + 1) % 4];
                const POINT first{
                    static_cast<int>(std::lround(bar.x0 + ux * a[0] - uy * a[1])) + kOffset.x,
                    static_cast<int>(std::lround(bar.y0 + uy * a[0] + ux * a[1])) + kOffset.y};
                const POINT last{
                    static_cast<int>(std::lround(bar.x1 + ux * b[0] - uy * b[1])) + kOffset.x,
                    static_cast<int>(std::lround(bar.y1 + uy * b[0] + ux * b[1])) + kOffset.y};
                const BarFitResult fit = FitBarToLine(picture.View(), kOffset, first, last);
                REQUIRE(fit.status == kFitOk);
                // A pixel drawn without anti-aliasing is on or off as a whole, so its bar's ends
                // are known to the pixel whose centre the end passes.
                const double known = antiAliased ? 0.5 : 1.0;
                CHECK(std::fabs(fit.length - exact) <= known);
                const double handles = std::hypot(static_cast<double>(fit.ends[1].x - fit.ends[0].x),
                                                  static_cast<double>(fit.ends[1].y - fit.ends[0].y));
                CHECK(std::fabs(handles - fit.length) <= 0.5);
                CHECK(std::fabs(handles - exact) <= known);
                // A bar along a pixel row or column keeps a locked scale straight.
                if (bar.y0 == bar.y1)
                    CHECK(fit.ends[0].y == fit.ends[1].y);
                if (bar.x0 == bar.x1)
                    CHECK(fit.ends[0].x == fit.ends[1].x);
                CHECK(std::hypot(fit.endX[0] - kOffset.x - bar.x0, fit.endY[0] - kOffset.y - bar.y0) <= 1.0);
                CHECK(std::hypot(fit.endX[1] - kOffset.x - bar.x1, fit.endY[1] - kOffset.y - bar.y1) <= 1.0);
            }

    SUBCASE("no bar under the scale")
    {
        Picture picture(640, 640, kLooks[0].ground, Ground::kNoisy, 9);
        const BarFitResult fit = FitBarToLine(picture.View(), kOffset, POINT{100 + kOffset.x, 100 + kOffset.y},
                                              POINT{400 + kOffset.x, 120 + kOffset.y});
        CHECK(fit.status == kFitNoLine);
    }
}

// Every style of the gallery, from handles laid on the ends, a few pixels inside and a few
// outside: the style told, each end within half a pixel of the true one along the bar, and the
// new handles as far apart as the ends found.
TEST_CASE("every style of scale bar is measured as a map reader measures it")
{
    using namespace barpictures;
    const double laid[][3] = {{0, 1, -1}, {-3, -2, 2}, {3, 2, 1}, {-5, 0, -2}, {4, -1, 0}};
    for (Style style : {Style::kSolid, Style::kBlocks, Style::kBlocks2, Style::kEndTicks, Style::kSubTicks}) {
        int variant = 0;
        for (const Scene& scene : Gallery(style, true)) {
            const BarPicture picture = Painter::Paint(scene);
            const double* lay = laid[variant++ % 5];
            POINT first, last;
            LayHandles(picture, lay[0], lay[1], lay[2], &first, &last);
            CAPTURE(std::string(Name(style)));
            CAPTURE(scene.scaling);
            CAPTURE(scene.length);
            CAPTURE(scene.angle);
            CAPTURE(static_cast<int>(scene.labels));
            CAPTURE(scene.wear.blur);
            CAPTURE(scene.wear.quality);
            CAPTURE(scene.antiAliased);
            CAPTURE(lay[0]);
            const BarFitResult fit = FitBarToLine(picture.View(), kOffset, ToScreen({first})[0], ToScreen({last})[0]);
            CAPTURE(fit.doubt);
            REQUIRE(fit.status == kFitOk);
            CHECK(fit.style == Expected(style));
            const EndErrors e = Errors(picture, fit, kOffset);
            CHECK(std::fabs(e.first) <= 0.5);
            CHECK(std::fabs(e.last) <= 0.5);
            const double handles = std::hypot(static_cast<double>(fit.ends[1].x - fit.ends[0].x),
                                              static_cast<double>(fit.ends[1].y - fit.ends[0].y));
            CHECK(std::fabs(handles - fit.length) <= 0.5);
        }
    }
}

// Where a label with a halo lies over an end, the end is not where the ink stops: the fit
// refuses and says so, whether the handle lies on the true end or on the visible one.
TEST_CASE("a bar whose end is hidden under a label is refused")
{
    using namespace barpictures;
    for (Style style : {Style::kSolid, Style::kBlocks, Style::kEndTicks, Style::kSubTicks})
        for (double scaling : {1.0, 2.0})
            for (double along : {0.0, -9.0}) {
                Scene scene;
                scene.style = style;
                scene.scaling = scaling;
                scene.length = 180 * scaling;
                scene.coverEnd = true;
                const BarPicture picture = Painter::Paint(scene);
                POINT first, last;
                LayHandles(picture, 0, 1, -1, &first, &last);
                last.x += static_cast<int>(along * scaling);
                CAPTURE(std::string(Name(style)));
                CAPTURE(scaling);
                CAPTURE(along);
                const BarFitResult fit = FitBarToLine(picture.View(), kOffset, ToScreen({first})[0], ToScreen({last})[0]);
                CHECK(fit.status == kFitLost);
                CHECK(fit.handle == 1);
            }
}

// A line that runs on past its last tick could end at either: the fit refuses and says why, with
// the handle at the tick or at the line's end.
TEST_CASE("a ticked line that runs on past its last tick is refused")
{
    using namespace barpictures;
    for (Style style : {Style::kEndTicks, Style::kSubTicks})
        for (double scaling : {1.0, 2.0})
            for (double overrun : {6.0, 20.0})
                for (bool atLineEnd : {false, true}) {
                    Scene scene;
                    scene.style = style;
                    scene.scaling = scaling;
                    scene.length = 200 * scaling;
                    scene.overrun = overrun * scaling;
                    const BarPicture picture = Painter::Paint(scene);
                    POINT first, last;
                    LayHandles(picture, 0, 1, -1, &first, &last);
                    if (atLineEnd)
                        last.x += static_cast<int>(std::lround(scene.overrun));
                    CAPTURE(std::string(Name(style)));
                    CAPTURE(scaling);
                    CAPTURE(overrun);
                    CAPTURE(atLineEnd);
                    const BarFitResult fit = FitBarToLine(picture.View(), kOffset, ToScreen({first})[0], ToScreen({last})[0]);
                    CHECK(fit.status == kFitLost);
                    CHECK(fit.handle == 1);
                }
}
