// The notification-area icon: its four states and the shell calls that show them.
#pragma once
#include <windows.h>

struct TrayState {
    int state;
    unsigned int uID;
    int iconId;
    int tipId;
};

class CTrayNotify {
public:
    CTrayNotify();
    virtual ~CTrayNotify() {}

    void AddIcon(HWND hwnd);
    BOOL ModifyIcon(HWND hwnd, int index);
    void DeleteIcon(HWND hwnd);

    int currentState;        // -1 while no icon has been added, 0 once it has
    TrayState states[4];
};

// One Shell_NotifyIconW call; destroys hIcon afterwards.
BOOL NotifyIcon(HWND hwnd, HICON hIcon, DWORD message, UINT uID, const wchar_t* tip);
