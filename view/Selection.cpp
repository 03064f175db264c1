// The keyboard's handle: Tab's selection of a handle, its mark on the band, and the context
// menu opened from the keyboard.
#include "view/Ruler.h"

#include "geometry/HandleSelection.h"

bool CRuler::PointerOver(HWND window) const
{
    const POINT client = CursorInClient(window);
    return OnBand(window, client) || HitTest(client.x - originX, client.y - originY) >= 0;
}

bool CRuler::KeysOnSelection(HWND window) const
{
    return selected >= 0 && selected < count && !dragging && !PointerOver(window);
}

POINT CRuler::ReadoutPoint(HWND window) const
{
    POINT point;
    GetCursorPos(&point);
    if (KeysOnSelection(window)) {
        point = POINT{handles.data[selected].x + originX, handles.data[selected].y + originY};
        ClientToScreen(window, &point);
    }
    return point;
}

// Without a selection the keys' read-out beside the handle goes too; one beside the pointer
// stays.
void CRuler::Select(HWND window, int index)
{
    if (index == selected)
        return;
    if (index < 0 && readout.IsShown() && KeysOnSelection(window))
        readout.Hide();
    selected = index;
    Refresh(window);
}

void CRuler::SelectNext(HWND window, bool forward)
{
    Select(window, NextSelected(selected, count, forward));
}

// A menu opened from the keyboard stands where a right click would have opened it for the
// handle that the keys act on, so that the add and delete commands act on that handle, and the
// insert command, at a selected handle, inserts beside it.
void CRuler::ShowKeyboardMenu(HWND window)
{
    POINT at;
    GetCursorPos(&at);
    if (PointerOver(window) || count <= 0) {
        ShowContextMenu(at, window);
        return;
    }
    // Named, not hit: a handle of lower number within reach of its centre would be hit first.
    const bool atSelection = selected >= 0 && selected < count;
    const int anchor = atSelection ? selected : 0;
    at = POINT{handles.data[anchor].x + originX, handles.data[anchor].y + originY};
    ClientToScreen(window, &at);
    ShowContextMenu(at, window, anchor, atSelection);
}

// The selected handle filled in the highlight colour, with a ring in the highlight's text
// colour inside, so that it stands out whatever the handles' own colours.
void CRuler::DrawSelection(HDC dc) const
{
    if (selected < 0 || selected >= count)
        return;
    const POINT c = handles.data[selected];
    // The ring at half the handle's radius, two pixels wide at 96 DPI.
    const int r = sizes.handleRadius;
    const int ring = r / 2;
    const int ringWidth = ScaleToDpi(2, sizes.dpi);
    HPEN edgePen = HandleEdgePen(edgeColor, sizes.lineWidth);
    HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    HPEN ringPen = CreatePen(PS_SOLID, ringWidth, GetSysColor(COLOR_HIGHLIGHTTEXT));
    HGDIOBJ previousPen = SelectObject(dc, edgePen);
    HGDIOBJ previousBrush = SelectObject(dc, fill);
    Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, ringPen);
    Ellipse(dc, c.x - ring, c.y - ring, c.x + ring + 1, c.y + ring + 1);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(ringPen);
    DeleteObject(fill);
    DeleteObject(edgePen);
}
