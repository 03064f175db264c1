// A window of the end-to-end suite's own: shows a BMP file at a place on the screen, under every
// other window, without ever taking the activation or a click from the program under test.
//
//   picture.exe FILE.bmp X Y     shows the picture with its top-left corner at (X, Y); prints
//                                "shown" once it is on the screen, ends when stdin ends (or
//                                after five minutes at the latest)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

HBITMAP g_picture = nullptr;
constexpr UINT kStdinClosed = WM_APP + 1;
constexpr UINT_PTR kLifetimeTimer = 1;

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, g_picture);
        BITMAP info;
        GetObjectW(g_picture, sizeof info, &info);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING: {
        // Always the bottom window: nothing the program under test does raises it.
        WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        pos->hwndInsertAfter = HWND_BOTTOM;
        pos->flags &= ~static_cast<UINT>(SWP_NOZORDER);
        return 0;
    }
    case WM_TIMER:
    case kStdinClosed:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Reads stdin until it ends, then tells the window.
DWORD WINAPI WatchStdin(LPVOID param)
{
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    PostMessageW(static_cast<HWND>(param), kStdinClosed, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: picture.exe FILE.bmp X Y\n");
        return 2;
    }
    g_picture = static_cast<HBITMAP>(
        LoadImageW(nullptr, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!g_picture) {
        std::fprintf(stderr, "picture.exe: cannot load the picture\n");
        return 1;
    }
    BITMAP info;
    GetObjectW(g_picture, sizeof info, &info);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = PictureProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"OrvaneE2EPicture";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName,
                                L"e2e picture", WS_POPUP, _wtoi(argv[2]), _wtoi(argv[3]),
                                info.bmWidth, info.bmHeight, nullptr, nullptr, wc.hInstance,
                                nullptr);
    if (!hwnd)
        return 1;
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(hwnd);
    SetTimer(hwnd, kLifetimeTimer, 300000, nullptr);
    std::printf("shown\n");
    std::fflush(stdout);
    CreateThread(nullptr, 0, WatchStdin, hwnd, 0, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(g_picture);
    return 0;
}
