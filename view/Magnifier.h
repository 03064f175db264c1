// The magnifier: a small window beside a dragged handle that shows the screen around the
// handle's point enlarged, with a crosshair through that point and the zoom in a corner.
#pragma once
#include <windows.h>

#include <cstdint>

#include "geometry/MagnifierPlace.h"

// One magnifier for the program, shown for either ruler. Its window never takes the focus
// or a click and has no taskbar button; it is made at the first Show and kept, hidden,
// until Destroy. Its drawing surfaces are made for a DPI and kept while the DPI stays, so a
// frame creates no GDI object and allocates nothing.
class CMagnifier {
public:
    CMagnifier() = default;
    ~CMagnifier();
    CMagnifier(const CMagnifier&) = delete;
    CMagnifier& operator=(const CMagnifier&) = delete;

    // Shows what the screen has around `point` (a handle's centre, screen coordinates) beside
    // it, at the sizes of `dpi`, placed on the monitors of `desktop`. False, with nothing
    // shown, when the window or its surfaces could not be made.
    bool Show(HINSTANCE instance, const Desktop& desktop, POINT point, int dpi);
    void Hide();
    bool IsShown() const { return shown; }
    // The window and the surfaces go; a later Show makes them again.
    void Destroy();
    HWND Window() const { return window; }
    // One of kMagnifierZooms.
    int Zoom() const { return zoom; }
    void SetZoom(int factor) { zoom = ValidMagnifierZoom(factor); }
    // The window's picture made again from the screen's pixels that Show copied last, without
    // a new copy or showing it: Show's own work, for the benchmark to time on its own.
    void DrawPicture();

private:
    bool MakeWindow(HINSTANCE instance);
    bool MakeSurfaces(int forDpi);
    void FreeSurfaces();
    void Magnify(const MagnifierGrid& grid);
    void DrawCrosshair(const MagnifierGrid& grid);
    void DrawFrameAndZoom();

    HWND window = nullptr;
    int zoom = kDefaultMagnifierZoom;
    bool shown = false;
    // The surfaces for `dpi`: the window's picture (side x side) and the screen's pixels
    // around the point (up to sourceSide square), both 32-bit top-down images.
    int dpi = 0;
    int side = 0;
    int sourceSide = 0;
    HDC viewDc = nullptr;
    HBITMAP viewBitmap = nullptr;
    HGDIOBJ viewOld = nullptr;
    uint32_t* viewBits = nullptr;
    HDC sourceDc = nullptr;
    HBITMAP sourceBitmap = nullptr;
    HGDIOBJ sourceOld = nullptr;
    uint32_t* sourceBits = nullptr;
    HFONT font = nullptr;
    HGDIOBJ fontOld = nullptr;
};
