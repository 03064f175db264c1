// Ruler layout and drawing: the first layout of a window, the layout every change ends with,
// the offscreen image with handles, graduations and rotated numbers, and its blit on paint.
#include "view/Ruler.h"

#include <cwchar>
#include <iterator>

#include "geometry/NaturalSpline.h"
#include "geometry/Outline.h"
#include "geometry/Slack.h"
#include "view/BandRegion.h"

namespace {

// Moves, sizes and shapes the window without the platform painting anything in between,
// then paints it once, all of it, from the new image. The platform then leaves the screen
// where the old band lay and the new one does not to the windows beneath, as any move that
// does not redraw does: without composition the old band's pixels would stay there, so that
// part (the shape last given, where the window stands now, less the new shape where it will
// stand) is invalidated for every window that it crosses, the desktop too, frames and
// backgrounds included. `shown` keeps the copy of the shape given, in window coordinates; a
// window that refuses the new shape keeps its old one, whose box is then invalidated whole.
// A window that already stands where it should is only reshaped.
bool Reshape(HWND window, HRGN shape, int x, int y, int width, int height, HRGN& shown)
{
    HRGN uncovered = nullptr;
    RECT before;
    const bool known = GetWindowRect(window, &before) != 0;
    const bool placed = known && before.left == x && before.top == y &&
        before.right - before.left == width && before.bottom - before.top == height;
    if (known && IsWindowVisible(window) && !IsIconic(window)) {
        uncovered = CreateRectRgn(0, 0, before.right - before.left, before.bottom - before.top);
        if (uncovered) {
            if (shown)
                CombineRgn(uncovered, shown, nullptr, RGN_COPY);
            OffsetRgn(uncovered, before.left - x, before.top - y);
            CombineRgn(uncovered, uncovered, shape, RGN_DIFF);
            OffsetRgn(uncovered, x, y);
        }
    }
    if (!shown)
        shown = CreateRectRgn(0, 0, 0, 0);
    if (shown)
        CombineRgn(shown, shape, nullptr, RGN_COPY);

    if (!placed)
        SetWindowPos(window, nullptr, x, y, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
    const bool taken = SetWindowRgn(window, shape, FALSE) != 0;
    if (uncovered) {
        if (!taken)
            SetRectRgn(uncovered, before.left, before.top, before.right, before.bottom);
        RedrawWindow(nullptr, nullptr, uncovered,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        DeleteObject(uncovered);
    }
    if (!taken && shown) {
        DeleteObject(shown);
        shown = nullptr;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
    return taken;
}

}  // namespace

void CRuler::Initialize(HWND window)
{
    // With every offset still 0 this puts the model origin on the screen origin, so the
    // handle positions from the settings file, which are screen positions, read correctly.
    MoveWindow(window, 0, 0, 20, 20, FALSE);
    UseDpi(HomeDpiAt(window, screenOrigin));
    ClampToWorkArea(window);
    LoadHandCursor(window);

    if (Rebuild(window)) {
        ys.data[1] = ys.data[0];
        xs.data[1] = xs.data[0] + 10;
        Rebuild(window);
    }
}

bool CRuler::Rebuild(HWND window)
{
    const int samples = SampleCount(count, xs.data, ys.data);
    if (samples == 0)
        return true;

    // Phase 1: the model, its samples, graduations and outline.
    Normalize(window);
    sampleXs.SetSize(samples + 1);
    sampleYs.SetSize(samples + 1);
    spline.Compute(count, samples, sampleXs.data, sampleYs.data, xs.data, ys.data);
    // Once per layout, so that a read-out between layouts costs only the nearest-sample search.
    arc.Measure(sampleXs.data, sampleYs.data, samples);
    for (int i = 0; i < count; ++i)
        handles.data[i] = POINT{xs.data[i], ys.data[i]};

    // Buffers are sized from the sample count rather than counted in advance; a curve that
    // outgrows them is laid out once more with twice the room.
    HRGN newRegion = nullptr;
    bool fits = false;
    for (int factor = 1; factor <= 2 && !fits; ++factor) {
        ReserveMarks(samples, factor);
        fits = MakeMarks(samples) &&
            BuildOutline(sampleXs.data, sampleYs.data, reversed, &newRegion, samples, factor,
                         outline, sizes);
    }
    // Still too little room, or the platform could not make the region: nothing to hand over.
    if (!fits || !newRegion) {
        KeepWindowOrigin(window);
        return false;
    }
    return ShowLayout(window, newRegion);
}

// Phase 2 of a layout: the window takes the new region's box (during a drag, a frame with room
// around it, kept while the box stays within), its image and the region. A step that fails
// leaves the window as it stands and frees what this made.
bool CRuler::ShowLayout(HWND window, HRGN newRegion)
{
    RECT box;
    GetRgnBox(newRegion, &box);
    const ScreenRect boxOnScreen = {box.left + screenOrigin.x, box.top + screenOrigin.y,
                                    box.right + screenOrigin.x, box.bottom + screenOrigin.y};
    ScreenRect frame = boxOnScreen;
    if (dragging) {
        RECT now;
        ScreenRect current = {0, 0, 0, 0};
        if (bitmap && !IsIconic(window) && GetWindowRect(window, &now))
            current = ScreenRect{now.left, now.top, now.right, now.bottom};
        frame = FrameAround(current, boxOnScreen, sizes.frameSlack);
    }
    originX = screenOrigin.x - frame.left;
    originY = screenOrigin.y - frame.top;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    OffsetRgn(newRegion, originX, originY);

    HDC memory = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    auto fail = [&]() {
        KeepWindowOrigin(window);
        DeleteObject(newRegion);
        if (memory) {
            if (previousBitmap)
                SelectObject(memory, previousBitmap);
            DeleteDC(memory);
        }
        return false;
    };

    HDC screen = GetDC(nullptr);
    if (!screen)
        return fail();
    // The image grows and shrinks in steps, so that a drag seldom makes a new one.
    BITMAP image = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof image, &image))
        image = BITMAP{};
    const int imageWidth = ImageSide(image.bmWidth, width);
    const int imageHeight = ImageSide(image.bmHeight, height);
    if (!bitmap || imageWidth != image.bmWidth || imageHeight != image.bmHeight) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = CreateCompatibleBitmap(screen, imageWidth, imageHeight);
    }
    memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!bitmap || !memory)
        return fail();

    previousBitmap = SelectObject(memory, bitmap);
    RECT whole = {0, 0, width, height};
    HBRUSH back = CreateSolidBrush(backColor);
    FillRect(memory, &whole, back);
    DeleteObject(back);
    if (!SetViewportOrgEx(memory, originX, originY, nullptr))
        return fail();
    DrawBody(memory);
    SelectObject(memory, previousBitmap);
    DeleteDC(memory);

    // From here on the window owns the region; one it refuses is still ours to delete.
    if (Reshape(window, newRegion, frame.left, frame.top, width, height, outline.shown))
        region = newRegion;
    else
        DeleteObject(newRegion);
    loose = frame.left != boxOnScreen.left || frame.top != boxOnScreen.top ||
        frame.right != boxOnScreen.right || frame.bottom != boxOnScreen.bottom;
    return false;
}

// A layout that ends before the window is moved leaves the window where it stands, while the
// handles have been re-based on handle 0 and the origin may be the new box's. The origin is made to
// describe the window as it stands again, or the next Normalize would read the new origin against
// the old position and shift every handle.
void CRuler::KeepWindowOrigin(HWND window)
{
    if (IsIconic(window))
        return;
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    originX = screenOrigin.x - client.x;
    originY = screenOrigin.y - client.y;
}

void CRuler::Paint(HDC dc)
{
    if (!bitmap)
        return;
    BITMAP info;
    if (!GetObjectW(bitmap, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (previous) {
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
}

void CRuler::DrawBody(HDC dc)
{
    // Handle circles, the last one first, so that handle 0 lies on top.
    HPEN edgePen = HandleEdgePen(edgeColor, sizes.lineWidth);
    HBRUSH fill = CreateSolidBrush(circleColor);
    HGDIOBJ previousPen = SelectObject(dc, edgePen);
    HGDIOBJ previousBrush = SelectObject(dc, fill);
    const int r = sizes.handleRadius;
    for (int i = count - 1; i >= 0; --i) {
        const POINT c = handles.data[i];
        Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
    }
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(fill);
    DeleteObject(edgePen);
    DrawSelection(dc);

    HPEN markPen = MarkPen(markColor, sizes.lineWidth);
    previousPen = SelectObject(dc, markPen);
    if (markCount > 0)
        PolyPolyline(dc, markPoints.data, markCounts.data, static_cast<DWORD>(markCount));
    SelectObject(dc, previousPen);
    DeleteObject(markPen);

    DrawNumbers(dc);
}

NumberPose PoseForAngle(int angle)
{
    int a = angle % 360;
    if (a < 0)
        a += 360;
    // Negative escapement turns the baseline clockwise on the screen, along the y-down angle.
    if (a >= 90 && a < 270)
        return NumberPose{-10 * a - 1800, TA_CENTER | TA_BOTTOM};
    return NumberPose{-10 * a, TA_CENTER | TA_TOP};
}

void CRuler::DrawNumber(int angle, HDC dc, int x, int y, int value)
{
    const NumberPose pose = PoseForAngle(angle);
    wchar_t text[16];
    const int length = std::swprintf(text, std::size(text), L"%d", value);
    if (length <= 0)
        return;
    if (!labels.Draw(dc, font, pose.escapement, pose.alignment, x, y, text, length, markColor))
        DrawLabel(dc, font, pose.escapement, pose.alignment, x, y, text, length, markColor);
}
