// The keyboard's handle: Tab's selection of a handle, its mark on the band, and the context
// menu opened from the keyboard.
#include "view/Ruler.h"

#include "geometry/HandleSelection.h"

namespace {

POINT CursorInClient(HWND window)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    return point;
}

}  // namespace

bool CRuler::PointerOver(HWND window) const
{
    const POINT client = CursorInClient(window);
    return OnBand(window, client) || HitTest(client.x - originX, client.y - originY) >= 0;
}

bool CRuler::KeysOnSelection(HWND window) const
{
    return selected >= 0 && selected < count && !PointerOver(window);
}

void CRuler::Select(HWND window, int index)
{
    if (index == selected)
        return;
    selected = index;
    Refresh(window);
}

void CRuler::SelectNext(HWND window, bool forward)
{
    Select(window, NextSelected(selected, count, forward));
}

// A menu opened from the keyboard stands where a right click would have opened it for the
// handle that the keys act on, so that the add and delete commands act on that handle.
void CRuler::ShowKeyboardMenu(HWND window)
{
    POINT at;
    GetCursorPos(&at);
    if (!PointerOver(window) && count > 0) {
        const int anchor = selected >= 0 && selected < count ? selected : 0;
        at = POINT{handles.data[anchor].x + originX, handles.data[anchor].y + originY};
        ClientToScreen(window, &at);
    }
    ShowContextMenu(at, window);
}

// The selected handle filled in the highlight colour, with a ring in the highlight's text
// colour inside, so that it stands out whatever the handles' own colours.
void CRuler::DrawSelection(HDC dc) const
{
    if (selected < 0 || selected >= count)
        return;
    const POINT c = handles.data[selected];
    HPEN edgePen = CreatePen(PS_SOLID, 1, edgeColor);
    HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    HPEN ringPen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_HIGHLIGHTTEXT));
    HGDIOBJ previousPen = SelectObject(dc, edgePen);
    HGDIOBJ previousBrush = SelectObject(dc, fill);
    Ellipse(dc, c.x - 10, c.y - 10, c.x + 11, c.y + 11);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, ringPen);
    Ellipse(dc, c.x - 5, c.y - 5, c.x + 6, c.y + 6);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(ringPen);
    DeleteObject(fill);
    DeleteObject(edgePen);
}
