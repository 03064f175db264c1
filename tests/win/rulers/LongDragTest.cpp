// A long drag on a real window: 10,000 layouts of the 10-handle curve, each followed by a frame
// of the magnifier at the dragged handle, with every GDI object that the layout, the paint and
// the magnifier create or delete counted, and every heap block. It fails when
// live objects or live blocks grow after the first 1,000 layouts, and prints the figures.
//
// GetGuiResources reads 0 under Wine, so the program counts for itself: the linker sends the
// import slots of the creating and deleting calls (-Wl,--wrap=__imp_Name on x86-64,
// _imp__Name@N on i686, see the CMake file) to the counting functions here, which call the
// real ones; GetObjectType tells whether a handle still names an object. The heap blocks are
// those of the replaced operator new and delete below.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "rulers/CurveRuler.h"
#include "rulers/Scale.h"
#include "view/Magnifier.h"
#include "support/RulerSetUp.h"
#include "support/TestWindow.h"

// ---------------------------------------------------------------------------------------------
// Heap blocks

namespace {
long long g_blocksLive = 0;
long long g_blocksMade = 0;
long long g_blocksPeak = 0;

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    ++g_blocksMade;
    if (++g_blocksLive > g_blocksPeak)
        g_blocksPeak = g_blocksLive;
    return block;
}

void Release(void* block) noexcept
{
    if (!block)
        return;
    --g_blocksLive;
    std::free(block);
}
}  // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}

// ---------------------------------------------------------------------------------------------
// GDI and user32 calls

namespace {

enum Kind { kFont, kPen, kBrush, kDC, kBitmap, kRegion, kKinds };
const char* const kKindNames[kKinds] = {"fonts",      "pens",    "brushes",
                                        "memory DCs", "bitmaps", "regions"};

struct Counts {
    long long made[kKinds] = {};
    long long deleted = 0;        // DeleteObject and DeleteDC calls that freed an object
    long long failedDeletes = 0;  // calls on a handle that named no object
    long long handedOver = 0;     // regions given to a window
    long long freedByWindow = 0;  // regions the window freed when it took the next one
    long long keptByWindow = 0;   // replaced regions that still existed afterwards
    long long screenDCs = 0;      // GetDC minus ReleaseDC
};
Counts g_counts;

// The objects made through the counted calls and not yet deleted or handed to a window, in a
// fixed table so that counting needs no heap. Handles are small in number at any moment.
constexpr int kTableSize = 4096;
HGDIOBJ g_live[kTableSize];
int g_liveCount = 0;
int g_livePeak = 0;
bool g_tableFull = false;

void Track(HGDIOBJ object, Kind kind)
{
    if (!object)
        return;
    ++g_counts.made[kind];
    if (g_liveCount == kTableSize) {
        g_tableFull = true;
        return;
    }
    g_live[g_liveCount++] = object;
    if (g_liveCount > g_livePeak)
        g_livePeak = g_liveCount;
}

void Untrack(HGDIOBJ object)
{
    for (int i = 0; i < g_liveCount; ++i) {
        if (g_live[i] == object) {
            g_live[i] = g_live[--g_liveCount];
            return;
        }
    }
}

// The objects of the table that really still exist.
int LiveObjects()
{
    int live = 0;
    for (int i = 0; i < g_liveCount; ++i)
        live += GetObjectType(g_live[i]) != 0;
    return live;
}

HRGN g_windowRegion = nullptr;  // the region the test window holds

}  // namespace

// The linker's names for the import slots: x86-64 has no leading underscore, i686 has one and
// decorates stdcall names with the argument bytes.
#if defined(_WIN64)
#define SLOT_NAME(prefix, name, bytes) prefix "__imp_" #name
#else
#define SLOT_NAME(prefix, name, bytes) "_" prefix "_imp__" #name "@" #bytes
#endif
#define COUNTED(name, bytes, counter)                                                              \
    extern "C" decltype(&::name) real_##name __asm__(SLOT_NAME("__real_", name, bytes));           \
    extern "C" {                                                                                   \
    decltype(&::name) wrap_##name __asm__(SLOT_NAME("__wrap_", name, bytes)) = counter;            \
    }

namespace {
HFONT WINAPI CountCreateFontIndirectW(const LOGFONTW*);
HPEN WINAPI CountCreatePen(int, int, COLORREF);
HBRUSH WINAPI CountCreateSolidBrush(COLORREF);
HDC WINAPI CountCreateCompatibleDC(HDC);
HBITMAP WINAPI CountCreateCompatibleBitmap(HDC, int, int);
HBITMAP WINAPI CountCreateDIBSection(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
HRGN WINAPI CountExtCreateRegion(const XFORM*, DWORD, const RGNDATA*);
HRGN WINAPI CountCreateRectRgn(int, int, int, int);
BOOL WINAPI CountDeleteObject(HGDIOBJ);
BOOL WINAPI CountDeleteDC(HDC);
int WINAPI CountSetWindowRgn(HWND, HRGN, BOOL);
HDC WINAPI CountGetDC(HWND);
int WINAPI CountReleaseDC(HWND, HDC);
}  // namespace

COUNTED(CreateFontIndirectW, 4, CountCreateFontIndirectW)
COUNTED(CreatePen, 12, CountCreatePen)
COUNTED(CreateSolidBrush, 4, CountCreateSolidBrush)
COUNTED(CreateCompatibleDC, 4, CountCreateCompatibleDC)
COUNTED(CreateCompatibleBitmap, 12, CountCreateCompatibleBitmap)
COUNTED(CreateDIBSection, 24, CountCreateDIBSection)
COUNTED(ExtCreateRegion, 12, CountExtCreateRegion)
COUNTED(CreateRectRgn, 16, CountCreateRectRgn)
COUNTED(DeleteObject, 4, CountDeleteObject)
COUNTED(DeleteDC, 4, CountDeleteDC)
COUNTED(SetWindowRgn, 12, CountSetWindowRgn)
COUNTED(GetDC, 4, CountGetDC)
COUNTED(ReleaseDC, 8, CountReleaseDC)

namespace {

template <class H> H Made(H object, Kind kind)
{
    Track(object, kind);
    return object;
}

HFONT WINAPI CountCreateFontIndirectW(const LOGFONTW* font)
{
    return Made(real_CreateFontIndirectW(font), kFont);
}
HPEN WINAPI CountCreatePen(int style, int width, COLORREF color)
{
    return Made(real_CreatePen(style, width, color), kPen);
}
HBRUSH WINAPI CountCreateSolidBrush(COLORREF color)
{
    return Made(real_CreateSolidBrush(color), kBrush);
}
HDC WINAPI CountCreateCompatibleDC(HDC dc)
{
    return Made(real_CreateCompatibleDC(dc), kDC);
}
HBITMAP WINAPI CountCreateCompatibleBitmap(HDC dc, int width, int height)
{
    return Made(real_CreateCompatibleBitmap(dc, width, height), kBitmap);
}
HBITMAP WINAPI CountCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset)
{
    return Made(real_CreateDIBSection(dc, info, usage, bits, section, offset), kBitmap);
}
HRGN WINAPI CountExtCreateRegion(const XFORM* transform, DWORD bytes, const RGNDATA* data)
{
    return Made(real_ExtCreateRegion(transform, bytes, data), kRegion);
}
HRGN WINAPI CountCreateRectRgn(int left, int top, int right, int bottom)
{
    return Made(real_CreateRectRgn(left, top, right, bottom), kRegion);
}

BOOL Deleted(HGDIOBJ object, BOOL ok)
{
    if (ok) {
        ++g_counts.deleted;
        Untrack(object);
    } else {
        ++g_counts.failedDeletes;
    }
    return ok;
}
BOOL WINAPI CountDeleteObject(HGDIOBJ object)
{
    return Deleted(object, real_DeleteObject(object));
}
BOOL WINAPI CountDeleteDC(HDC dc)
{
    return Deleted(dc, real_DeleteDC(dc));
}

// A region the window takes is the window's; the one it held before must be gone at once.
int WINAPI CountSetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    const int ok = real_SetWindowRgn(window, region, redraw);
    if (ok) {
        ++g_counts.handedOver;
        Untrack(region);
        if (g_windowRegion && g_windowRegion != region) {
            if (GetObjectType(g_windowRegion) == 0)
                ++g_counts.freedByWindow;
            else
                ++g_counts.keptByWindow;
        }
        g_windowRegion = region;
    }
    return ok;
}
HDC WINAPI CountGetDC(HWND window)
{
    HDC dc = real_GetDC(window);
    g_counts.screenDCs += dc != nullptr;
    return dc;
}
int WINAPI CountReleaseDC(HWND window, HDC dc)
{
    const int released = real_ReleaseDC(window, dc);
    g_counts.screenDCs -= released != 0;
    return released;
}

// ---------------------------------------------------------------------------------------------
// The drag

struct Checkpoint {
    int layouts;
    int liveObjects;
    int tracked;
    long long blocks;
    long long screenDCs;
};

Checkpoint Take(int layouts)
{
    return Checkpoint{layouts, LiveObjects(), g_liveCount, g_blocksLive, g_counts.screenDCs};
}

void Print(const Checkpoint& c)
{
    std::printf("  after %5d layouts: %d live GDI objects (%d tracked), %lld heap blocks, "
                "%lld screen DCs held\n",
                c.layouts, c.liveObjects, c.tracked, c.blocks, c.screenDCs);
}

}  // namespace

// With the argument `layered` the ruler's window is the layered one, which is given no region
// and shows each layout in one UpdateLayeredWindow call.
int main(int argc, char** argv)
{
    const bool layered = argc > 1 && std::strcmp(argv[1], "layered") == 0;
    TestWindow window(nullptr);
    if (!window.hwnd) {
        std::printf("no test window\n");
        return 1;
    }
    const HWND hwnd = window.hwnd;
    // The default calibration: a reference scale of 100 pixels standing for 100 units.
    CScale reference;
    reference.unit = 100;
    reference.length = 100.0;

    // Ten handles zigzagging 440 pixels across and 100 down: about 4,000 pixels of curve, the
    // layout benchmark's curve.
    CCurveRuler ruler(reference);
    window.Host(&ruler);
    POINT row[10];
    for (int i = 0; i < 10; ++i)
        row[i] = POINT{i % 2 ? 540 : 100, 60 + 100 * i};
    SetHandles(ruler, row, 10);
    ruler.backColor = kBack;
    ruler.circleColor = kCircle;
    ruler.edgeColor = kEdge;
    ruler.markColor = kMark;
    ruler.layered = layered;
    ruler.UpdateSteps();
    ruler.Initialize(hwnd);
    PumpMessages();

    // The last handle is dragged round a circle of 150 pixels, one lap per 1,000 layouts, so
    // the curve's length and its graduation and label counts rise and fall as a real drag's
    // do, and every lap ends where the first one did.
    // The press on the last handle's centre, as the window procedure hands it to BeginDrag:
    // it grabs the handle and takes the capture that every drag step asks for.
    const int last = ruler.count - 1;
    ruler.BeginDrag(POINT{ruler.handles.data[last].x + ruler.originX,
                          ruler.handles.data[last].y + ruler.originY},
                    hwnd);
    if (ruler.dragIndex != last) {
        std::printf("the press did not grab the last handle\n");
        return 1;
    }
    const POINT centre = {ruler.xs.data[last] + ruler.screenOrigin.x - 150,
                          ruler.ys.data[last] + ruler.screenOrigin.y};
    const int kLap = 1000;
    const int kLayouts = 10000;
    const double kPi = 3.14159265358979323846;
    // The magnifier beside the handle after every layout, its zoom stepped once a lap.
    CMagnifier magnifier;
    const Desktop desktop = MonitorDesktop(false);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    int frames = 0;
    int refused = 0;     // layouts that did not give the window a new region
    int recaptured = 0;  // steps that found the capture taken away
    Checkpoint first = {};
    Checkpoint end = {};
    std::printf("long drag of a 10-handle curve, %d layouts, %s window\n", kLayouts,
                layered ? "layered" : "shaped");
    for (int k = 1; k <= kLayouts; ++k) {
        const double angle = 2.0 * kPi * (k % kLap) / kLap;
        const POINT screen = {centre.x + static_cast<LONG>(std::lround(150.0 * std::cos(angle))),
                              centre.y + static_cast<LONG>(std::lround(150.0 * std::sin(angle)))};
        // The pointer in the window's client coordinates, as the window procedure passes it.
        POINT client = screen;
        ScreenToClient(hwnd, &client);
        // Other programs on the shared display can take the capture away, as a click elsewhere
        // would; the drag goes on as if the button were still held.
        if (GetCapture() != hwnd) {
            SetCapture(hwnd);
            ++recaptured;
        }
        const HRGN before = ruler.region;
        ruler.DragTo(client, hwnd);
        refused += ruler.region == before;
        if (k % kLap == 0)
            magnifier.SetZoom(kMagnifierZooms[(k / kLap) % 3]);
        const POINT origin = ruler.OriginOnScreen(hwnd);
        frames += magnifier.Show(instance, desktop,
                                 POINT{ruler.handles.data[last].x + origin.x,
                                       ruler.handles.data[last].y + origin.y},
                                 ruler.sizes.dpi);
        PumpMessages();
        if (k == kLap) {
            first = Take(k);
            Print(first);
        } else if (k % (2 * kLap) == 0 || k == kLayouts) {
            const Checkpoint now = Take(k);
            Print(now);
            if (k == kLayouts)
                end = now;
        }
    }
    window.Host(nullptr);
    magnifier.Hide();

    const Counts& c = g_counts;
    long long made = 0;
    std::printf("  objects made:");
    for (int kind = 0; kind < kKinds; ++kind) {
        std::printf(" %lld %s%s", c.made[kind], kKindNames[kind], kind + 1 < kKinds ? "," : "\n");
        made += c.made[kind];
    }
    std::printf("  %lld made, %lld deleted, %lld deletes of no object; peak %d tracked at once\n",
                made, c.deleted, c.failedDeletes, g_livePeak);
    std::printf("  regions given to the window %lld: %lld replaced ones freed by it, %lld kept\n",
                c.handedOver, c.freedByWindow, c.keptByWindow);
    std::printf("  heap blocks: %lld allocated, peak %lld live; layouts without a new region %d\n",
                g_blocksMade, g_blocksPeak, refused);
    std::printf("  capture taken back %d times; magnifier frames %d\n", recaptured, frames);
    std::printf("  labels: %lld from the cache, %lld drawn into it, %lld drawn directly\n",
                ruler.labels.hits, ruler.labels.misses, ruler.labels.declined);

    bool ok = true;
    auto expect = [&](bool condition, const char* what) {
        if (!condition) {
            std::printf("FAILED: %s\n", what);
            ok = false;
        }
    };
    // Zero would mean that the linker left a call unwrapped and nothing was counted. Pens,
    // brushes, memory DCs and regions are made for every layout; fonts only for labels that the
    // label cache has not drawn before, and images only when the window outgrows its image.
    // The layered window makes no region of its own (the magnifier may), no pens (its smooth
    // handles and graduations go straight into the picture's pixels), and its picture (a DIB
    // section) only when the window outgrows it.
    const auto spared = [layered](int kind) { return layered && (kind == kRegion || kind == kPen); };
    for (int kind = 0; kind < kKinds; ++kind)
        expect(c.made[kind] > 0 || spared(kind), "a kind of object never made");
    for (Kind kind : {kPen, kBrush, kDC, kRegion})
        expect(c.made[kind] >= kLayouts || spared(kind),
               "pens, brushes, memory DCs or regions made fewer times than there were layouts");
    expect(!g_tableFull, "more objects alive at once than the table holds");
    expect(end.liveObjects <= first.liveObjects, "live GDI objects grew after 1,000 layouts");
    expect(end.tracked <= first.tracked, "undeleted GDI handles grew after 1,000 layouts");
    expect(end.blocks <= first.blocks, "heap blocks grew after 1,000 layouts");
    expect(end.screenDCs == 0, "a screen DC was not released");
    expect(c.keptByWindow == 0, "a replaced window region was not freed");
    expect(c.failedDeletes == 0, "a delete named no object");
    expect(frames == kLayouts, "a magnifier frame was not shown");
    if (layered) {
        expect(c.handedOver == 0, "the layered window was given a region");
    } else {
        expect(refused == 0, "a layout of the drag gave the window no new region");
        expect(c.handedOver >= kLayouts, "fewer regions handed over than layouts");
    }
    std::printf("%s\n", ok ? "passed" : "failed");
    return ok ? 0 : 1;
}
