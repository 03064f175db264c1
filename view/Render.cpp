// Ruler layout and drawing: the first layout of a window, the layout every change ends with,
// the offscreen image with handles, graduations and rotated numbers, and its blit on paint.
#include "view/Ruler.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <iterator>

#include "geometry/NaturalSpline.h"
#include "geometry/Outline.h"
#include "geometry/Slack.h"
#include "view/BandPicture.h"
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
    if (layered)
        SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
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
            (layered ? ScanOutline(sampleXs.data, sampleYs.data, reversed, samples, factor,
                                   outline, sizes)
                     : BuildOutline(sampleXs.data, sampleYs.data, reversed, &newRegion, samples,
                                    factor, outline, sizes));
    }
    if (layered) {
        if (fits && outline.scanned)
            return ShowPicture(window);
        KeepWindowOrigin(window);
        return false;
    }
    // Still too little room, or the platform could not make the region: nothing to hand over.
    if (!fits || !newRegion) {
        KeepWindowOrigin(window);
        return false;
    }
    return ShowLayout(window, newRegion);
}

// The window's place on the screen for a band whose pixels fill the box (window coordinates
// of the model): the box itself, or during a drag a frame with room around it, kept while the
// box stays within; `roomy` tells whether the frame is larger than the box.
ScreenRect CRuler::WindowFrame(HWND window, int left, int top, int right, int bottom,
                               bool& roomy) const
{
    const ScreenRect boxOnScreen = {left + screenOrigin.x, top + screenOrigin.y,
                                    right + screenOrigin.x, bottom + screenOrigin.y};
    ScreenRect frame = boxOnScreen;
    if (dragging) {
        RECT now;
        ScreenRect current = {0, 0, 0, 0};
        if (bitmap && !IsIconic(window) && GetWindowRect(window, &now))
            current = ScreenRect{now.left, now.top, now.right, now.bottom};
        frame = FrameAround(current, boxOnScreen, sizes.frameSlack);
    }
    roomy = frame.left != boxOnScreen.left || frame.top != boxOnScreen.top ||
        frame.right != boxOnScreen.right || frame.bottom != boxOnScreen.bottom;
    return frame;
}

// Phase 2 of a layout: the window takes the new region's box (during a drag, a frame with room
// around it, kept while the box stays within), its image and the region. A step that fails
// leaves the window as it stands and frees what this made.
bool CRuler::ShowLayout(HWND window, HRGN newRegion)
{
    RECT box;
    GetRgnBox(newRegion, &box);
    bool roomy = false;
    const ScreenRect frame = WindowFrame(window, box.left, box.top, box.right, box.bottom, roomy);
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
    loose = roomy;
    return false;
}

// The layered side of phase 2: the window's frame as ShowLayout finds it, around the pixels
// that the outline covers (its rows' box without smoothing, so that the window is then the
// shaped window's); the band drawn as for the shaped window, the outline's alpha beside it,
// the two made one premultiplied picture, and the picture, the place and the size handed to
// the platform in one call. A step that fails leaves the window as it stands.
bool CRuler::ShowPicture(HWND window)
{
    const RowRect& rowBox = outline.rows.box;
    const PixelBox box = smooth ? CoverageBox(outline.vertices.data, outline.vertexCount)
                                : PixelBox{rowBox.left, rowBox.top, rowBox.right, rowBox.bottom};
    if (box.right <= box.left || box.bottom <= box.top) {
        KeepWindowOrigin(window);
        return false;
    }
    bool roomy = false;
    const ScreenRect frame = WindowFrame(window, box.left, box.top, box.right, box.bottom, roomy);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const long long area = static_cast<long long>(width) * height;
    if (area > INT_MAX / 4) {
        KeepWindowOrigin(window);
        return false;
    }

    // The picture grows and shrinks in steps, as the shaped window's image does.
    const int imageWidth = ImageSide(bitmap ? imageStride : 0, width);
    const int imageHeight = ImageSide(bitmap ? imageHeightNow : 0, height);
    if (!bitmap || imageWidth != imageStride || imageHeight != imageHeightNow) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
        picturePixels = nullptr;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = imageWidth;
        info.bmiHeader.biHeight = -imageHeight;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && !bits) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
        picturePixels = static_cast<std::uint32_t*>(bits);
        imageStride = bitmap ? imageWidth : 0;
        imageHeightNow = bitmap ? imageHeight : 0;
    }
    std::uint8_t* cover = alpha.SetSize(static_cast<int>(area));
    HDC memory = bitmap && cover ? CreateCompatibleDC(nullptr) : nullptr;
    if (!memory) {
        KeepWindowOrigin(window);
        return false;
    }
    const int newOriginX = screenOrigin.x - frame.left;
    const int newOriginY = screenOrigin.y - frame.top;
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    RECT whole = {0, 0, width, height};
    HBRUSH back = CreateSolidBrush(backColor);
    FillRect(memory, &whole, back);
    DeleteObject(back);
    const int savedX = originX;
    const int savedY = originY;
    originX = newOriginX;
    originY = newOriginY;
    SetViewportOrgEx(memory, originX, originY, nullptr);
    if (smooth)
        smoothTarget = SmoothTarget{picturePixels, imageStride, width, height};
    DrawBody(memory);
    smoothTarget = SmoothTarget{};
    SetViewportOrgEx(memory, 0, 0, nullptr);
    GdiFlush();

    // The outline's alpha over the whole frame, in model coordinates.
    const PixelBox model = {frame.left - screenOrigin.x, frame.top - screenOrigin.y,
                            frame.right - screenOrigin.x, frame.bottom - screenOrigin.y};
    bool covered = true;
    if (smooth)
        covered = outline.coverage.Cover(outline.vertices.data, outline.vertexCount, model, cover,
                                         width);
    else
        CoverRows(outline.rows, model, cover, width);
    bool shown = false;
    if (covered) {
        ComposeBand(picturePixels, imageStride, cover, width, height, DibColor(backColor),
                    OpacityAlpha(opacity));
        POINT place = {frame.left, frame.top};
        SIZE size = {width, height};
        POINT source = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        shown = UpdateLayeredWindow(window, nullptr, &place, &size, memory, &source, 0, &blend,
                                    ULW_ALPHA) != FALSE;
    }
    SelectObject(memory, previousBitmap);
    DeleteDC(memory);
    if (!shown) {
        originX = savedX;
        originY = savedY;
        KeepWindowOrigin(window);
        return false;
    }
    loose = roomy;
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

namespace {

inline double Cover(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// The colour (a COLORREF) over a picture's pixel (0x00RRGGBB) by `cover`, 0 to 1.
inline void Blend(std::uint32_t& pixel, COLORREF colour, double cover)
{
    if (cover <= 0)
        return;
    const std::uint32_t over = DibColor(colour);
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double was = static_cast<double>((pixel >> shift) & 0xFF);
        const double to = static_cast<double>((over >> shift) & 0xFF);
        result |= static_cast<std::uint32_t>(was + (to - was) * cover + 0.5) << shift;
    }
    pixel = result;
}

}  // namespace

// The handle circles of radius r reach the pixels r from the centre, as the platform's ellipse
// does: a disc of radius r + 1/2 round the centre pixel's middle, its edge a ramp one pixel wide,
// the outline lineWidth wide inside it.
void CRuler::DrawSmoothHandles(const SmoothTarget& target) const
{
    const int r = sizes.handleRadius;
    const double outer = r + 0.5;
    const double inner = outer - sizes.lineWidth;
    for (int i = count - 1; i >= 0; --i) {
        const int cx = handles.data[i].x + originX;
        const int cy = handles.data[i].y + originY;
        for (int y = cy - r - 1; y <= cy + r + 1; ++y) {
            if (y < 0 || y >= target.height)
                continue;
            std::uint32_t* row = target.pixels + static_cast<long long>(y) * target.stride;
            for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
                if (x < 0 || x >= target.width)
                    continue;
                const double d = std::hypot(static_cast<double>(x - cx), static_cast<double>(y - cy));
                Blend(row[x], edgeColor, Cover(outer + 0.5 - d));
                Blend(row[x], circleColor, Cover(inner + 0.5 - d));
            }
        }
    }
}

// Each graduation covers, as the platform's line does, the pixels from its first point up to
// its last one: a stroke lineWidth wide from half a pixel before the first point's middle to
// half a pixel before the last's, its sides and ends ramps one pixel wide.
void CRuler::DrawSmoothMarks(const SmoothTarget& target) const
{
    const double half = sizes.lineWidth / 2.0;
    int first = 0;
    for (int m = 0; m < markCount; ++m) {
        const int n = static_cast<int>(markCounts.data[m]);
        for (int k = first; k + 1 < first + n; ++k) {
            const double x0 = markPoints.data[k].x + originX;
            const double y0 = markPoints.data[k].y + originY;
            const double x1 = markPoints.data[k + 1].x + originX;
            const double y1 = markPoints.data[k + 1].y + originY;
            const double dx = x1 - x0;
            const double dy = y1 - y0;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length <= 0)
                continue;
            const int reach = sizes.lineWidth + 1;
            const int left = static_cast<int>(std::floor(std::min(x0, x1))) - reach;
            const int right = static_cast<int>(std::ceil(std::max(x0, x1))) + reach;
            const int top = static_cast<int>(std::floor(std::min(y0, y1))) - reach;
            const int bottom = static_cast<int>(std::ceil(std::max(y0, y1))) + reach;
            for (int y = top < 0 ? 0 : top; y <= bottom && y < target.height; ++y) {
                std::uint32_t* row = target.pixels + static_cast<long long>(y) * target.stride;
                for (int x = left < 0 ? 0 : left; x <= right && x < target.width; ++x) {
                    const double along = ((x - x0) * dx + (y - y0) * dy) / length;
                    const double across = std::fabs((x - x0) * dy - (y - y0) * dx) / length;
                    const double cover = Cover(half + 0.5 - across) * Cover(along + 1) *
                        Cover(length - along);
                    Blend(row[x], markColor, cover);
                }
            }
        }
        first += n;
    }
}

void CRuler::DrawBody(HDC dc)
{
    // Handle circles, the last one first, so that handle 0 lies on top.
    if (smoothTarget.pixels) {
        GdiFlush();
        DrawSmoothHandles(smoothTarget);
    } else {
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
    }
    DrawSelection(dc);

    if (smoothTarget.pixels) {
        GdiFlush();
        DrawSmoothMarks(smoothTarget);
    } else {
        HPEN markPen = MarkPen(markColor, sizes.lineWidth);
        HGDIOBJ previousPen = SelectObject(dc, markPen);
        if (markCount > 0)
            PolyPolyline(dc, markPoints.data, markCounts.data, static_cast<DWORD>(markCount));
        SelectObject(dc, previousPen);
        DeleteObject(markPen);
    }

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
    wchar_t text[16];
    if (std::swprintf(text, std::size(text), L"%d", value) <= 0)
        return;
    DrawNumber(angle, dc, x, y, text);
}

void CRuler::DrawNumber(int angle, HDC dc, int x, int y, const wchar_t* text)
{
    const NumberPose pose = PoseForAngle(angle);
    const int length = static_cast<int>(std::wcslen(text));
    if (length <= 0)
        return;
    if (!labels.Draw(dc, font, pose.escapement, pose.alignment, x, y, text, length, markColor))
        DrawLabel(dc, font, pose.escapement, pose.alignment, x, y, text, length, markColor);
}
