// The magnifier's part in the program: shown at a dragged handle of either ruler and for a
// moment after an arrow-key step, zoomed by the wheel, and taken away when the drag ends.
#include <windows.h>

#include "resources/resource.h"
#include "shell/MainWindow.h"

namespace {

// How long the magnifier stays after an arrow-key step of a handle.
constexpr UINT kStepLinger = 1200;
// How soon after the last move of a drag it looks at the screen once more, and how often
// after that while the pointer rests. The copy right after a layout can show the band where the
// screen showed it a frame before: under Wine the window's new picture reaches the X server a
// little later, and a compositing desktop shows it with the next frame.
constexpr UINT kRestLook = 80;
constexpr UINT kRestPeriod = 250;

HINSTANCE ModuleOf(HWND window)
{
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
}

// Where the handle that the last layout drew lies on the screen.
POINT HandleOnScreen(HWND window, const CRuler& ruler, int index)
{
    const POINT origin = ruler.OriginOnScreen(window);
    return POINT{ruler.handles.data[index].x + origin.x, ruler.handles.data[index].y + origin.y};
}

bool Magnify(CMainWindow& program, HWND window, const CRuler& ruler, int index)
{
    if (!program.showMagnifier || index < 0 || index >= ruler.count || !IsWindowVisible(window))
        return false;
    return program.magnifier.Show(ModuleOf(window), program.knownDesktop,
                                  HandleOnScreen(window, ruler, index), ruler.sizes.dpi);
}

}  // namespace

void MagnifyDrag(CMainWindow& program, HWND window, const CRuler& ruler)
{
    if (!ruler.dragging || program.magnifierDismissed ||
        !Magnify(program, window, ruler, ruler.dragIndex))
        return;
    program.magnifierTimer = window;
    SetTimer(window, IDT_MAGNIFIER, kRestLook, nullptr);
}

void OnMagnifierTimer(CMainWindow& program, HWND window, const CRuler& ruler)
{
    KillTimer(window, IDT_MAGNIFIER);
    if (program.magnifierTimer == window)
        program.magnifierTimer = nullptr;
    if (!ruler.dragging) {
        EndMagnifier(program);
        return;
    }
    if (program.magnifierDismissed || !program.magnifier.IsShown() ||
        !Magnify(program, window, ruler, ruler.dragIndex))
        return;
    program.magnifierTimer = window;
    SetTimer(window, IDT_MAGNIFIER, kRestPeriod, nullptr);
}

void MagnifyStep(CMainWindow& program, HWND window, const CRuler& ruler)
{
    if (ruler.dragging || !Magnify(program, window, ruler, ruler.steppedIndex))
        return;
    program.magnifierTimer = window;
    SetTimer(window, IDT_MAGNIFIER, kStepLinger, nullptr);
}

bool ZoomMagnifier(CMainWindow& program, HWND window, const CRuler& ruler, WPARAM wParam)
{
    if (!ruler.dragging || ruler.dragIndex < 0 || !program.magnifier.IsShown())
        return false;
    // A wheel of finer steps sends parts of a notch: a zoom step takes a whole one.
    program.wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
    const int notches = program.wheelRest / WHEEL_DELTA;
    program.wheelRest -= notches * WHEEL_DELTA;
    if (notches != 0) {
        program.magnifier.SetZoom(SteppedMagnifierZoom(program.magnifier.Zoom(), notches));
        Magnify(program, window, ruler, ruler.dragIndex);
    }
    return true;
}

bool DismissMagnifier(CMainWindow& program, const CRuler& ruler)
{
    if (!ruler.dragging || !program.magnifier.IsShown())
        return false;
    program.magnifierDismissed = true;
    EndMagnifier(program);
    return true;
}

void EndMagnifier(CMainWindow& program)
{
    program.wheelRest = 0;
    if (program.magnifierTimer) {
        KillTimer(program.magnifierTimer, IDT_MAGNIFIER);
        program.magnifierTimer = nullptr;
    }
    program.magnifier.Hide();
}
