// Times the magnifier's frames on the screen: at 100 %, 150 % and 200 % and at each zoom, the
// whole frame (the copy of the screen's pixels, the picture and its showing) and the picture
// alone, the program's own work; and counts the heap blocks that the frames allocate.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "view/Magnifier.h"
#include "view/Ruler.h"
#include "bench/Timing.h"

namespace {

using bench::Now;
using bench::Median;
using bench::Percentile90;

long long g_allocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

int main()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const Desktop desktop = MonitorDesktop(false);
    constexpr int kFrames = 400;
    std::printf("magnifier frames, %d a case: median and 90th percentile in ms\n", kFrames);
    for (int dpi : {96, 144, 192}) {
        for (int zoom : kMagnifierZooms) {
            CMagnifier magnifier;
            magnifier.SetZoom(zoom);
            std::vector<double> whole;
            std::vector<double> own;
            whole.reserve(kFrames);
            own.reserve(kFrames);
            // A first frame makes the window and the surfaces; the rest are a drag's.
            magnifier.Show(instance, desktop, POINT{300, 300}, dpi);
            const long long before = g_allocations;
            for (int k = 0; k < kFrames; ++k) {
                const POINT point = {300 + k % 200, 300 + (k / 2) % 100};
                const double t0 = Now();
                magnifier.Show(instance, desktop, point, dpi);
                const double t1 = Now();
                magnifier.DrawPicture();
                const double t2 = Now();
                whole.push_back((t1 - t0) * 1e3);
                own.push_back((t2 - t1) * 1e3);
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
            }
            const long long allocated = g_allocations - before;
            std::printf("  %3d DPI (side %3d), %2dx: whole frame %.3f / %.3f ms, the picture "
                        "alone %.3f / %.3f ms; heap blocks allocated %lld\n",
                        dpi, MagnifierSide(dpi), zoom, Median(whole), Percentile90(whole),
                        Median(own), Percentile90(own), allocated);
            std::fflush(stdout);
        }
    }
    return 0;
}
