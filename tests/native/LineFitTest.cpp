// Fit to the line on generated pictures: roads of every shape, width and drawing, obstacles on
// the way, the failures, and the reference scale's bar.
#include "geometry/LineFit.h"

#include "LinePictures.h"

#include <doctest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pictures;

// Most handles each road may need.
int HandleBound(Shape shape)
{
    switch (shape) {
    case Shape::kStraight:
        return 2;
    case Shape::kGentle:
        return 12;
    case Shape::kHairpin:
        return 12;
    case Shape::kSpiral:
        return 30;
    case Shape::kLoop:
        return 20;
    }
    return 0;
}

}  // namespace

TEST_CASE("the fit follows every road at every width, drawn and grounded every way")
{
    const Shape shapes[] = {Shape::kStraight, Shape::kGentle, Shape::kHairpin, Shape::kSpiral,
                            Shape::kLoop};
    const Ground grounds[] = {Ground::kFlat, Ground::kNoisy, Ground::kTextured};
    int variant = 0;
    for (Shape shape : shapes) {
        const Road road = MakeShape(shape);
        for (int width = 1; width <= 8; ++width)
            for (bool antiAliased : {false, true})
                for (const Look& look : kLooks)
                    for (Ground ground : grounds) {
                        ++variant;
                        CAPTURE(std::string(Name(shape)));
                        CAPTURE(width);
                        CAPTURE(antiAliased);
                        CAPTURE(std::string(look.name));
                        CAPTURE(static_cast<int>(ground));
                        Picture picture(640, 640, look.ground, ground,
                                        static_cast<unsigned>(variant));
                        picture.Draw(road, width, look.line, antiAliased);
                        const Measured m =
                            FitAndMeasure(picture, road, LayEnds(road, shape, variant));
                        REQUIRE(m.fit.status == kFitOk);
                        CAPTURE(m.total);
                        CAPTURE(m.exact);
                        CHECK(std::fabs(m.total - m.exact) <= LengthTolerance(m.exact));
                        CHECK(m.endShift <= 1.0);
                        CHECK(m.handleOff <= 0.75);
                        CHECK(m.curveOff <= 0.9);
                        CHECK(m.fit.deviation <= kFitTolerance);
                        CHECK(static_cast<int>(m.fit.handles.size()) <= HandleBound(shape));
                    }
    }
}
