// The notification-area icon: its four states and the shell calls that show them.
#pragma once
#include <windows.h>
#include <shellapi.h>

struct TrayState {
    int state;
    unsigned int uID;
    int iconId;
    int tipId;
};

class CTrayNotify {
public:
    CTrayNotify();
    ~CTrayNotify() { }

    void AddIcon(HWND hwnd);
    void ReAddIcon(HWND hwnd);  // after the taskbar was re-created: in the state last shown
    BOOL ModifyIcon(HWND hwnd, int index);
    void DeleteIcon(HWND hwnd);
    // After a DPI or display change: the notification area is at `dpi` now; the picture is
    // given again when its small-icon size is not the one shown.
    void FollowDpi(HWND hwnd, int dpi);

    int currentState;    // -1 while no icon has been added, 0 once it has
    int shownState = 0;  // the record the icon was last asked to show (0 shown, 1 hidden)
    int iconDpi = 0;     // the DPI the pictures are loaded for; 0: TrayDpi() at the next
    int iconSize = 0;    // the width and height of the picture last given to the shell
    TrayState states[4];
};

// The small icons' width and height at a DPI: the system's own for that DPI where it tells it
// for any (Windows 10 1607 and later), else the one at the system DPI.
int SmallIconSize(int dpi);
// The DPI of the notification area, which lies on the primary monitor's taskbar.
int TrayDpi();

// The shell record for one call: hwnd, uID, hIcon and the tip (cut to 127 characters, empty
// when null); callback WM_TRAYNOTIFY, flags message, icon and tip, everything else zero.
void FillNotifyRecord(NOTIFYICONDATAW* record, HWND hwnd, HICON hIcon, UINT uID,
                      const wchar_t* tip);

// One Shell_NotifyIconW call; destroys hIcon afterwards.
BOOL NotifyIcon(HWND hwnd, HICON hIcon, DWORD message, UINT uID, const wchar_t* tip);
