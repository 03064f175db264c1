// The screen under a ruler without the program's windows, taken into a 32-bpp top-down DIB.
#include "view/ScreenPicture.h"

#include <vector>

namespace {

constexpr int kMaxOwnWindows = 4;
// What the screen needs to show the pixels under a window that went away: one frame at 60 Hz.
constexpr DWORD kFrameMilliseconds = 16;
// A busy program under a ruler may take longer to paint what the ruler uncovered: the picture
// is taken again, a few milliseconds apart, until the ruler's pixels are gone from it, or this
// long at most.
constexpr DWORD kRepaintWaitMilliseconds = 150;
constexpr DWORD kRetryMilliseconds = 4;

// The whole monitor, not the part of it that the enumeration was clipped to.
BOOL CALLBACK AddMonitorArea(HMONITOR monitor, HDC, LPRECT, LPARAM param)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        RECT& area = *reinterpret_cast<RECT*>(param);
        UnionRect(&area, &area, &info.rcMonitor);
    }
    return TRUE;
}

// Leaving a window out of a capture works from Windows 10 version 2004 on; before it the same
// request blacks the window out instead, which would put a black band into the picture.
bool ExclusionWorks()
{
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 10;
    wanted.dwBuildNumber = 19041;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_BUILDNUMBER, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_BUILDNUMBER, mask) != FALSE;
}

// Asks the system to leave every window out of captures; on any refusal none stays asked.
bool ExcludeFromCapture(const HWND* windows, int count)
{
    if (!ExclusionWorks())
        return false;
    for (int i = 0; i < count; ++i) {
        if (!SetWindowDisplayAffinity(windows[i], WDA_EXCLUDEFROMCAPTURE)) {
            for (int j = 0; j <= i; ++j)
                SetWindowDisplayAffinity(windows[j], WDA_NONE);
            return false;
        }
    }
    return true;
}

// The rectangles of the windows' regions, in picture coordinates (the picture's pixel (0, 0)
// at `origin` on the screen).
std::vector<RECT> RegionRects(const HWND* windows, const RECT* places, int count, POINT origin)
{
    std::vector<RECT> rects;
    for (int i = 0; i < count; ++i) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (!region)
            continue;
        if (GetWindowRgn(windows[i], region) == ERROR)
            SetRectRgn(region, 0, 0, places[i].right - places[i].left,
                       places[i].bottom - places[i].top);
        OffsetRgn(region, places[i].left - origin.x, places[i].top - origin.y);
        const DWORD bytes = GetRegionData(region, 0, nullptr);
        std::vector<unsigned char> data(bytes);
        if (bytes && GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data()))) {
            const RGNDATA* rgn = reinterpret_cast<const RGNDATA*>(data.data());
            const RECT* r = reinterpret_cast<const RECT*>(rgn->Buffer);
            rects.insert(rects.end(), r, r + rgn->rdh.nCount);
        }
        DeleteObject(region);
    }
    return rects;
}

// Where a window of the screen rectangle `place` goes while the picture is taken: beyond a
// corner of `screen`, with only its own opposite corner pixel on the screen's corner pixel; the
// first corner (bottom right, bottom left, top right, top left) that its region leaves out,
// else the bottom right.
POINT ParkedPlace(HWND window, const RECT& place, const RECT& screen)
{
    const int w = place.right - place.left;
    const int h = place.bottom - place.top;
    // The window's corner pixel in window coordinates, and where the window then stands.
    const POINT corners[4] = {{w - 1, h - 1}, {0, h - 1}, {w - 1, 0}, {0, 0}};
    const POINT parked[4] = {{screen.left - w + 1, screen.top - h + 1},
                             {screen.right - 1, screen.top - h + 1},
                             {screen.left - w + 1, screen.bottom - 1},
                             {screen.right - 1, screen.bottom - 1}};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    int chosen = 0;
    if (region && GetWindowRgn(window, region) != ERROR) {
        for (int k = 0; k < 4; ++k) {
            if (!PtInRegion(region, corners[k].x, corners[k].y)) {
                chosen = k;
                break;
            }
        }
    }
    if (region)
        DeleteObject(region);
    return parked[chosen];
}

}  // namespace

CScreenPicture::~CScreenPicture()
{
    if (bitmap)
        DeleteObject(bitmap);
}

bool CScreenPicture::Allocate(int w, int h)
{
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
    pixels = nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
        return false;
    }
    pixels = static_cast<std::uint32_t*>(bits);
    width = w;
    height = h;
    return true;
}

// CAPTUREBLT takes layered windows of other programs too (their tooltips, say), as shown.
bool CScreenPicture::Copy()
{
    const RECT whole = {0, 0, width, height};
    return Copy(&whole, 1);
}

bool CScreenPicture::Copy(const RECT* parts, int count)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    bool copied = false;
    if (memory) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (previous) {
            copied = true;
            for (int i = 0; i < count; ++i) {
                RECT r;
                const RECT whole = {0, 0, width, height};
                if (!IntersectRect(&r, &parts[i], &whole))
                    continue;
                copied = BitBlt(memory, r.left, r.top, r.right - r.left, r.bottom - r.top, screen,
                                origin.x + r.left, origin.y + r.top, SRCCOPY | CAPTUREBLT) &&
                    copied;
            }
            SelectObject(memory, previous);
        }
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return copied;
}

std::vector<std::uint32_t> CScreenPicture::Pixels(const std::vector<RECT>& rects) const
{
    std::vector<std::uint32_t> out;
    for (const RECT& r : rects) {
        for (int y = r.top < 0 ? 0 : r.top; y < r.bottom && y < height; ++y)
            for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < width; ++x)
                out.push_back(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                     static_cast<size_t>(x)]);
    }
    return out;
}

// A fifth of the pixels as the windows showed them means that what lay under them has not been
// painted yet: the band's colour, graduations and numbers are nowhere else in such numbers.
bool CScreenPicture::Resembles(const std::vector<RECT>& rects,
                               const std::vector<std::uint32_t>& before) const
{
    const std::vector<std::uint32_t> now = Pixels(rects);
    if (now.empty())
        return false;
    size_t same = 0;
    for (size_t i = 0; i < now.size(); ++i)
        same += (now[i] & 0xFFFFFF) == (before[i] & 0xFFFFFF) ? 1 : 0;
    return same * 5 >= now.size();
}

bool CScreenPicture::Take(HWND ruler, const HWND* own, int ownCount)
{
    RECT rulerRect;
    if (!GetWindowRect(ruler, &rulerRect))
        return false;
    RECT area = {0, 0, 0, 0};
    EnumDisplayMonitors(nullptr, &rulerRect, AddMonitorArea, reinterpret_cast<LPARAM>(&area));
    if (IsRectEmpty(&area) || !Allocate(area.right - area.left, area.bottom - area.top))
        return false;
    origin = POINT{area.left, area.top};

    // The windows that show now; a hidden or minimised one is in no picture anyway.
    HWND shown[kMaxOwnWindows];
    RECT places[kMaxOwnWindows];
    int count = 0;
    for (int i = 0; i < ownCount && count < kMaxOwnWindows; ++i) {
        if (own[i] && IsWindowVisible(own[i]) && !IsIconic(own[i]) &&
            GetWindowRect(own[i], &places[count]))
            shown[count++] = own[i];
    }

    if (ExcludeFromCapture(shown, count)) {
        // The composition that leaves them out comes with the next frames.
        Sleep(2 * kFrameMilliseconds);
        const bool copied = Copy();
        for (int i = 0; i < count; ++i)
            SetWindowDisplayAffinity(shown[i], WDA_NONE);
        away = 0;
        return copied;
    }

    // What the windows look like on the screen now, to tell when their pixels are gone.
    const std::vector<RECT> covered = RegionRects(shown, places, count, origin);
    if (!Copy())
        return false;
    const std::vector<std::uint32_t> shownPixels = Pixels(covered);

    // Moved off the screen rather than hidden, and not wholly off: a move leaves the activation
    // and the keyboard where they are, and the windows come back exactly where they stood, but
    // under Wine a window that no part of the screen holds is taken off the X display, which
    // takes the keyboard from it for good (to nothing, or with a window manager to another
    // window). So one corner pixel of each stays on the screen's corner: one that its region
    // leaves out where it has one, so that nothing of it shows.
    const DWORD start = GetTickCount();
    const RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                         GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                         GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;
    for (int i = 0; i < count; ++i) {
        const POINT park = ParkedPlace(shown[i], places[i], screen);
        SetWindowPos(shown[i], nullptr, park.x, park.y, 0, 0, flags);
    }
    GdiFlush();
    // The rest of the picture was taken above: only where the windows stood is taken again.
    RECT stood[kMaxOwnWindows];
    for (int i = 0; i < count; ++i) {
        stood[i] = places[i];
        OffsetRect(&stood[i], -origin.x, -origin.y);
    }
    Sleep(kFrameMilliseconds);
    bool copied = Copy(stood, count);
    while (copied && Resembles(covered, shownPixels) &&
           GetTickCount() - start < kRepaintWaitMilliseconds) {
        Sleep(kRetryMilliseconds);
        copied = Copy(stood, count);
    }
    for (int i = 0; i < count; ++i) {
        SetWindowPos(shown[i], nullptr, places[i].left, places[i].top, 0, 0, flags);
        UpdateWindow(shown[i]);
    }
    away = GetTickCount() - start;
    return copied;
}
