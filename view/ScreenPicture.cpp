// The screen under a ruler without the program's windows, taken into a 32-bpp top-down DIB.
#include "view/ScreenPicture.h"

namespace {

constexpr int kMaxOwnWindows = 4;
// What the screen needs to show the pixels under a window that went away: one frame at 60 Hz.
constexpr DWORD kFrameMilliseconds = 16;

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
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    bool copied = false;
    if (memory) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (previous) {
            copied = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y,
                            SRCCOPY | CAPTUREBLT) != FALSE;
            SelectObject(memory, previous);
        }
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return copied;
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

    // Moved left of every monitor rather than hidden: a move leaves the activation and the
    // keyboard focus where they are, and the windows come back exactly where they stood.
    const DWORD start = GetTickCount();
    const int parkX = GetSystemMetrics(SM_XVIRTUALSCREEN) - 100;
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;
    for (int i = 0; i < count; ++i) {
        const int w = places[i].right - places[i].left;
        SetWindowPos(shown[i], nullptr, parkX - w, places[i].top, 0, 0, flags);
    }
    GdiFlush();
    Sleep(kFrameMilliseconds);
    const bool copied = Copy();
    for (int i = 0; i < count; ++i) {
        SetWindowPos(shown[i], nullptr, places[i].left, places[i].top, 0, 0, flags);
        UpdateWindow(shown[i]);
    }
    away = GetTickCount() - start;
    return copied;
}
