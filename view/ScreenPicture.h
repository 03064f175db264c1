// A picture of the monitors under a ruler as the user sees them without the program's own
// windows: 32-bit pixels 0x00RRGGBB, rows top-down, in a DIB section it owns.
#pragma once
#include <windows.h>

#include <cstdint>

class CScreenPicture {
public:
    CScreenPicture() = default;
    ~CScreenPicture();
    CScreenPicture(const CScreenPicture&) = delete;
    CScreenPicture& operator=(const CScreenPicture&) = delete;

    // Takes every monitor that the window `ruler` lies on, without the windows in `own` (the
    // program's rulers): where the system can leave a window out of a capture they stay as
    // they are; elsewhere they are moved off the screen for the capture and back, about one
    // frame away, keeping the keyboard where it was. False when no monitor is under the ruler
    // or the picture cannot be made.
    bool Take(HWND ruler, const HWND* own, int ownCount);

    const std::uint32_t* Pixels() const
    {
        return pixels;
    }
    int Width() const
    {
        return width;
    }
    int Height() const
    {
        return height;
    }
    // The screen point that pixel (0, 0) shows.
    POINT Origin() const
    {
        return origin;
    }
    // How long the windows were away from the screen, in milliseconds; 0 when the system left
    // them out of the capture instead.
    DWORD AwayMilliseconds() const
    {
        return away;
    }

private:
    bool Allocate(int w, int h);
    bool Copy();

    HBITMAP bitmap = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    POINT origin = {0, 0};
    DWORD away = 0;
};
