// A picture of the monitors under a ruler as the user sees them without the program's own
// windows: 32-bit pixels 0x00RRGGBB, rows top-down, in a DIB section it owns.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

class CScreenPicture {
public:
    CScreenPicture() = default;
    ~CScreenPicture();
    CScreenPicture(const CScreenPicture&) = delete;
    CScreenPicture& operator=(const CScreenPicture&) = delete;

    // Takes every monitor that the window `ruler` lies on, without the windows in `own` (the
    // program's rulers): where the system can leave a window out of a capture they stay as
    // they are; elsewhere they are moved off the screen for the capture and back, keeping the
    // keyboard where it was: one frame away, or a little longer while the program under them
    // has not painted what they uncovered. False when no monitor is under the ruler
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
    bool Copy(const RECT* parts, int count);  // picture coordinates
    // The pixels inside the rectangles, in order; whether they still look as `before`.
    std::vector<std::uint32_t> Pixels(const std::vector<RECT>& rects) const;
    bool Resembles(const std::vector<RECT>& rects, const std::vector<std::uint32_t>& before) const;

    HBITMAP bitmap = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    POINT origin = {0, 0};
    DWORD away = 0;
};
