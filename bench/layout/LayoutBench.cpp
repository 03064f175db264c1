// Times the layouts of a drag on a real window and counts the array reallocations they cause:
// a default curve ruler, a 10-handle curve about 4,000 pixels long and a 255-handle zigzag; and
// the read-out of one mouse move on each: its text, and its text shown in the tooltip.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "geometry/NaturalSpline.h"
#include "geometry/Numeric.h"
#include "geometry/Outline.h"
#include "view/RowRegion.h"
#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"
#include "support/RulerSetUp.h"
#include "support/TestWindow.h"
#include "bench/Timing.h"

namespace {

using bench::Now;
using bench::Median;

// The reference scale that the curve rulers read their calibration from.
CScale reference;

// The blocks of every growable array that the ruler and its curve solver keep between layouts.
using Blocks = std::array<const void*, 18>;
Blocks BlocksOf(const CCurveRuler& r)
{
    return Blocks{
        r.xs.data,         r.ys.data,           r.handles.data,       r.markPoints.data,
        r.markCounts.data, r.numberPoints.data, r.numberAngles.data,  r.sampleXs.data,
        r.sampleYs.data,   r.spline.params.data,  r.spline.momentsX.data, r.spline.momentsY.data,
        r.spline.spans.data, r.spline.pivots.data,  r.arc.lengths.data,   r.arc.boxes.data,
        r.outline.vertices.data, r.outline.rows.rects.data};
}
int Changed(const Blocks& a, const Blocks& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

struct Scenario {
    const char* name;
    std::vector<POINT> handles;
    int steps;  // layouts timed in the steady drag
};

struct DragResult {
    std::vector<double> times;
    int reallocations = 0;
    int layouts = 0;
    int failed = 0;  // layouts that did not hand the window a new region
};

// One mouse move of a drag of handle `index` by (dx, dy), as the window procedure hands it to
// DragTo: the pointer position in client coordinates, the grab offset 0.
void DragStep(CCurveRuler& ruler, HWND hwnd, int index, int dx, int dy)
{
    const POINT point = {ruler.xs.data[index] + ruler.originX + dx,
                         ruler.ys.data[index] + ruler.originY + dy};
    ruler.DragTo(point, hwnd);
}

DragResult Drag(CCurveRuler& ruler, HWND hwnd, int index, int steps, const POINT* pattern,
                int patternLength)
{
    DragResult result;
    Blocks before = BlocksOf(ruler);
    for (int s = 0; s < steps; ++s) {
        const POINT step = pattern[s % patternLength];
        const HRGN region = ruler.region;
        const double start = Now();
        DragStep(ruler, hwnd, index, step.x, step.y);
        result.times.push_back(Now() - start);
        result.failed += ruler.region == region;
        PumpMessages();
        const Blocks after = BlocksOf(ruler);
        result.reallocations += Changed(before, after);
        before = after;
        ++result.layouts;
    }
    return result;
}

// The parts of the current layout run on their own, to show where its time goes: the model
// (curve, graduations, outline polygon, its rows), the region made from the rows, the
// platform's own polygon region for comparison, and the numbers.
struct PhaseTimes {
    std::vector<double> curve, lengths, marks, polygon, rows, region, polygonRegion, numbers;
    std::vector<double> image, shape, paint;
};

void Phases(CCurveRuler& ruler, HWND hwnd, PhaseTimes& times)
{
    const int samples = SampleCount(ruler.count, ruler.xs.data, ruler.ys.data);
    double t = Now();
    ruler.spline.Compute(ruler.count, samples, ruler.sampleXs.data, ruler.sampleYs.data,
                       ruler.xs.data, ruler.ys.data);
    times.curve.push_back(Now() - t);

    t = Now();
    ruler.arc.Measure(ruler.sampleXs.data, ruler.sampleYs.data, samples);
    times.lengths.push_back(Now() - t);

    t = Now();
    ruler.ReserveMarks(samples, 1);
    if (!ruler.MakeMarks(samples)) {
        ruler.ReserveMarks(samples, 2);
        ruler.MakeMarks(samples);
    }
    times.marks.push_back(Now() - t);

    CArray<POINT> vertices;
    int count = 0;
    t = Now();
    count = OutlinePolygon(vertices, ruler.sampleXs.data, ruler.sampleYs.data, samples,
                           ruler.reversed, 1);
    if (count == kOutlineOverflow)
        count = OutlinePolygon(vertices, ruler.sampleXs.data, ruler.sampleYs.data, samples,
                               ruler.reversed, 2);
    times.polygon.push_back(Now() - t);
    t = Now();
    ruler.outline.rows.Scan(vertices.data, count);
    times.rows.push_back(Now() - t);
    t = Now();
    HRGN region = RegionOfRows(ruler.outline.rows, 0, 0);
    times.region.push_back(Now() - t);
    if (region)
        DeleteObject(region);
    t = Now();
    region = CreatePolygonRgn(vertices.data, count, WINDING);
    times.polygonRegion.push_back(Now() - t);
    if (region)
        DeleteObject(region);

    // The numbers drawn as a layout draws them: on an image of the window's size, placed as the
    // layout places it.
    RECT frame;
    GetClientRect(hwnd, &frame);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP image = CreateCompatibleBitmap(screen, frame.right, frame.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(memory, image);
    SetViewportOrgEx(memory, ruler.originX, ruler.originY, nullptr);
    t = Now();
    ruler.DrawNumbers(memory);
    times.numbers.push_back(Now() - t);

    // The whole image as a layout draws it (its numbers from the cache), then the window's side:
    // the shape given again and the one paint.
    SetViewportOrgEx(memory, 0, 0, nullptr);
    t = Now();
    HBRUSH back = CreateSolidBrush(ruler.backColor);
    FillRect(memory, &frame, back);
    DeleteObject(back);
    SetViewportOrgEx(memory, ruler.originX, ruler.originY, nullptr);
    ruler.DrawBody(memory);
    times.image.push_back(Now() - t);
    SelectObject(memory, previous);
    DeleteObject(image);
    DeleteDC(memory);

    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    if (shape && ruler.outline.shown)
        CombineRgn(shape, ruler.outline.shown, nullptr, RGN_COPY);
    t = Now();
    if (shape && !SetWindowRgn(hwnd, shape, FALSE))
        DeleteObject(shape);
    times.shape.push_back(Now() - t);
    t = Now();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
    times.paint.push_back(Now() - t);
}

void Run(const Scenario& scenario, TestWindow& window)
{
    const HWND hwnd = window.hwnd;
    CCurveRuler ruler(reference);
    window.Host(&ruler);
    ruler.backColor = RGB(255, 255, 255);
    ruler.circleColor = RGB(255, 255, 0);
    ruler.edgeColor = RGB(0, 0, 0);
    ruler.markColor = RGB(0, 0, 0);
    SetHandles(ruler, scenario.handles.data(), static_cast<int>(scenario.handles.size()));
    ruler.UpdateSteps();
    ruler.Initialize(hwnd);
    PumpMessages();

    // The grab of a handle at its centre, as BeginDrag leaves it.
    const int index = ruler.count - 1;
    ruler.dragIndex = index;
    ruler.dragOffset = POINT{0, 0};
    ruler.dragging = true;
    SetCapture(hwnd);
    // A steady drag: small steps round a two-pixel square, so the counts go up and down a little.
    const POINT square[] = {{1, 0}, {1, 0}, {0, 1}, {0, 1}, {-1, 0}, {-1, 0}, {0, -1}, {0, -1}};
    Drag(ruler, hwnd, index, 16, square, 8);  // settles the buffers
    const DragResult steady = Drag(ruler, hwnd, index, scenario.steps, square, 8);

    const int samples = SampleCount(ruler.count, ruler.xs.data, ruler.ys.data);
    PhaseTimes phases;
    for (int i = 0; i < 15; ++i)
        Phases(ruler, hwnd, phases);
    ruler.Rebuild(hwnd);
    PumpMessages();

    // One mouse move's read-out with the pointer on the curve, on the first sample from a third of
    // the way along that lies on the screen: the nearest sample and the text, then the same text
    // handed to the tooltip as well.
    POINT onCurve = {0, 0};
    for (int j = samples / 3; j <= samples; ++j) {
        onCurve = POINT{Round(ruler.sampleXs.data[j]) + ruler.screenOrigin.x,
                        Round(ruler.sampleYs.data[j]) + ruler.screenOrigin.y};
        if (onCurve.x >= 0 && onCurve.x < GetSystemMetrics(SM_CXSCREEN) && onCurve.y >= 0 &&
            onCurve.y < GetSystemMetrics(SM_CYSCREEN))
            break;
    }
    SetCursorPos(onCurve.x, onCurve.y);
    std::vector<double> searchTimes, textTimes, tipTimes;
    wchar_t text[128];
    volatile double pixels = 0;
    for (int i = 0; i < 200; ++i) {
        double t = Now();
        pixels = ruler.PixelsAtPointer(hwnd);
        searchTimes.push_back(Now() - t);
        t = Now();
        ruler.ReadoutText(hwnd, true, text, 128);
        textTimes.push_back(Now() - t);
        t = Now();
        ruler.ShowReadout(hwnd, true);
        tipTimes.push_back(Now() - t);
    }
    ruler.readout.Hide();
    PumpMessages();

    // A drag that keeps lengthening the ruler: each layout needs more room than any before it.
    const POINT outward[] = {{1, 0}};
    const DragResult growing = Drag(ruler, hwnd, index, 40, outward, 1);

    const double median = Median(steady.times);
    const double model = Median(phases.curve) + Median(phases.lengths) + Median(phases.marks) +
        Median(phases.polygon) + Median(phases.rows);
    std::printf("%s: %d handles, %d samples, %d graduations, %d numbers\n", scenario.name,
                ruler.count, samples, ruler.markCount, ruler.numberCount);
    std::printf(
        "  steady drag, %d layouts (%d failed): median %.3f ms per layout, %.1f ns per sample\n",
        steady.layouts, steady.failed, median * 1e3, median * 1e9 / samples);
    std::printf("    model %.3f ms (%.1f ns per sample): curve %.3f, read-out lengths %.3f, "
                "graduations %.3f, outline polygon %.3f, its rows %.3f (%d rectangles)\n",
                model * 1e3, model * 1e9 / samples, Median(phases.curve) * 1e3,
                Median(phases.lengths) * 1e3, Median(phases.marks) * 1e3,
                Median(phases.polygon) * 1e3, Median(phases.rows) * 1e3, ruler.outline.rows.rectCount);
    std::printf("    platform: region from the rows %.3f ms (its polygon region would take %.3f), "
                "numbers %.3f ms, the rest (image, window) %.3f ms\n",
                Median(phases.region) * 1e3, Median(phases.polygonRegion) * 1e3,
                Median(phases.numbers) * 1e3,
                (median - model - Median(phases.region) - Median(phases.numbers)) * 1e3);
    // The image includes its numbers; shape and paint are the window's calls alone.
    std::printf("    the whole image %.3f ms (numbers included), the window's shape %.3f ms, its "
                "paint %.3f ms\n",
                Median(phases.image) * 1e3, Median(phases.shape) * 1e3,
                Median(phases.paint) * 1e3);
    std::printf("    array reallocations: %d; labels: %lld from the cache, %lld drawn into it, "
                "%lld drawn directly\n",
                steady.reallocations, ruler.labels.hits, ruler.labels.misses,
                ruler.labels.declined);
    char shown[256];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, shown, 256, nullptr, nullptr);
    // Each figure includes the one before it: the text finds the sample, the tooltip the text.
    std::printf(
        "  read-out per mouse move: nearest sample %.3f us, with its text %.3f us (\"%s\"), "
        "with the tooltip %.3f us\n",
        Median(searchTimes) * 1e6, Median(textTimes) * 1e6, shown, Median(tipTimes) * 1e6);
    (void)pixels;
    std::printf(
        "  lengthening drag, %d layouts (%d failed): median %.3f ms per layout, %d reallocations\n",
        growing.layouts, growing.failed, Median(growing.times) * 1e3, growing.reallocations);
    std::fflush(stdout);
    window.Host(nullptr);
}

}  // namespace

int main()
{
    TestWindow window(nullptr);
    if (!window.hwnd)
        return 1;

    // The default calibration: a reference scale of 100 pixels standing for 100 units.
    reference.unit = 100;
    reference.length = 100.0;

    std::vector<Scenario> scenarios;
    // The first start's curve ruler.
    scenarios.push_back(Scenario{"default curve ruler", {{64, 96}, {164, 96}, {264, 96}}, 400});
    // Ten handles zigzagging 440 pixels across and 100 down: about 4,000 pixels of curve.
    Scenario serpentine{"10-handle curve", {}, 200};
    for (int i = 0; i < 10; ++i)
        serpentine.handles.push_back(POINT{i % 2 ? 540 : 100, 60 + 100 * i});
    scenarios.push_back(serpentine);
    // The most handles the settings file keeps, in a tight zigzag 4 pixels apart and 40 high.
    Scenario zigzag{"255-handle zigzag", {}, 100};
    for (int i = 0; i < 255; ++i)
        zigzag.handles.push_back(POINT{100 + 4 * i, i % 2 ? 340 : 300});
    scenarios.push_back(zigzag);

    for (const Scenario& scenario : scenarios)
        Run(scenario, window);
    return 0;
}
