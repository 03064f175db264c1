// Times the editing commands on real windows: the screen picture that a fit takes (how long the
// rulers are away from the screen, and the whole capture), and the insertion of a handle (the
// menu's check and the command's search) with how far it moves the curve; on a default curve
// ruler, a 10-handle curve about 4,000 pixels long and a 255-handle zigzag.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "geometry/Insertion.h"
#include "geometry/NaturalSpline.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"
#include "support/RulerSetUp.h"
#include "support/TestWindow.h"
#include "view/ScreenPicture.h"
#include "bench/Timing.h"

namespace {

using bench::Now;
using bench::Median;

CScale reference;

struct Scenario {
    const char* name;
    std::vector<POINT> handles;
};

void Run(const Scenario& scenario, TestWindow& window)
{
    const HWND hwnd = window.hwnd;
    CCurveRuler ruler(reference);
    window.Host(&ruler);
    SetUpRuler(ruler, {});
    SetHandles(ruler, scenario.handles.data(), static_cast<int>(scenario.handles.size()));
    ruler.UpdateSteps();
    ruler.Initialize(hwnd);
    PumpMessages();
    const int samples = ruler.arc.Samples();

    // The picture of the monitors under the ruler, ten times.
    std::vector<double> takes, away;
    int width = 0, height = 0;
    for (int i = 0; i < 10; ++i) {
        CScreenPicture picture;
        const HWND own[1] = {hwnd};
        const double t = Now();
        if (!picture.Take(hwnd, own, 1))
            continue;
        takes.push_back(Now() - t);
        away.push_back(picture.AwayMilliseconds());
        width = picture.Width();
        height = picture.Height();
        PumpMessages();
    }

    // Insertion at the samples a fifth of the way apart along the curve.
    std::vector<double> checks, searches, moved;
    for (int k = 1; k < 5; ++k) {
        const int j = samples * k / 5;
        Insertion insertion{};
        double t = Now();
        const bool possible = FirstInsertion(ruler.count, ruler.xs.data, ruler.ys.data,
                                             ruler.sampleXs.data, ruler.sampleYs.data, samples, j,
                                             &insertion);
        checks.push_back(Now() - t);
        if (!possible)
            continue;
        t = Now();
        FindInsertion(ruler.count, ruler.xs.data, ruler.ys.data, ruler.sampleXs.data,
                      ruler.sampleYs.data, samples, j, &insertion);
        searches.push_back(Now() - t);
        moved.push_back(insertion.deviation);
    }

    std::printf("%s: %d handles, %d samples\n", scenario.name, ruler.count, samples);
    std::printf("  screen picture %dx%d: median %.1f ms in all, the ruler away %.0f ms (%.0f to "
                "%.0f)\n",
                width, height, Median(takes) * 1e3, Median(away),
                away.empty() ? 0.0 : *std::min_element(away.begin(), away.end()),
                away.empty() ? 0.0 : *std::max_element(away.begin(), away.end()));
    std::printf("  insertion: menu check %.3f ms, command %.3f ms (median of %zu); the curve moved "
                "by at most %.2f px (median %.2f)\n",
                Median(checks) * 1e3, Median(searches) * 1e3, searches.size(),
                moved.empty() ? 0.0 : *std::max_element(moved.begin(), moved.end()), Median(moved));
    std::fflush(stdout);
    window.Host(nullptr);
}

}  // namespace

int main()
{
    TestWindow window(nullptr);
    if (!window.hwnd)
        return 1;
    reference.unit = 100;
    reference.length = 100.0;

    std::vector<Scenario> scenarios;
    scenarios.push_back(Scenario{"default curve ruler", {{64, 96}, {164, 96}, {264, 96}}});
    Scenario serpentine{"10-handle curve", {}};
    for (int i = 0; i < 10; ++i)
        serpentine.handles.push_back(POINT{i % 2 ? 540 : 100, 60 + 100 * i});
    scenarios.push_back(serpentine);
    Scenario zigzag{"255-handle zigzag", {}};
    for (int i = 0; i < 255; ++i)
        zigzag.handles.push_back(POINT{40 + 4 * i, i % 2 ? 340 : 300});
    scenarios.push_back(zigzag);
    for (const Scenario& s : scenarios)
        Run(s, window);
    return 0;
}
