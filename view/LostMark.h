// The mark of a failed fit: a small ring on the screen where the trace lost the line, shown for
// as long as the failure's text, so that the user can lay a handle there.
#pragma once
#include <windows.h>

class CLostMark {
public:
    CLostMark() = default;
    ~CLostMark();
    CLostMark(const CLostMark&) = delete;
    CLostMark& operator=(const CLostMark&) = delete;

    // Shows the ring centred on the screen point, sized for `dpi`; false when the window cannot
    // be made (the failure's text is shown all the same).
    bool Show(HINSTANCE instance, POINT centre, int dpi);
    void Hide();
    bool IsShown() const
    {
        return window != nullptr;
    }
    HWND Window() const
    {
        return window;
    }

private:
    HWND window = nullptr;
};
