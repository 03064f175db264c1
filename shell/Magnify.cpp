// The magnifier's part in the program: shown at a dragged handle of either ruler and for a
// moment after an arrow-key step, zoomed by the wheel, and taken away when the drag ends.
#include <windows.h>

#include "resources/resource.h"
#include "shell/MainWindow.h"

namespace {

// How long the magnifier stays after an arrow-key step of a handle.
constexpr UINT kStepLinger = 1200;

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
    if (ruler.dragging && !program.magnifierDismissed)
        Magnify(program, window, ruler, ruler.dragIndex);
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
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
    program.magnifier.SetZoom(SteppedMagnifierZoom(program.magnifier.Zoom(), notches));
    Magnify(program, window, ruler, ruler.dragIndex);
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
    if (program.magnifierTimer) {
        KillTimer(program.magnifierTimer, IDT_MAGNIFIER);
        program.magnifierTimer = nullptr;
    }
    program.magnifier.Hide();
}
