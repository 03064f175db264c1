// The notification-area icon: its state records and the shell calls that show them.
#include "view/TrayNotify.h"

#include <shellapi.h>

#include "resources/Language.h"
#include "resources/resource.h"
#include "view/Ruler.h"

// The record is the layout with the balloon fields and the item GUID; on 32-bit Windows
// that is the 952-byte form the shell has accepted since Windows XP.
constexpr DWORD kNotifyRecordSize = NOTIFYICONDATAW_V3_SIZE;
#if defined(_M_IX86) || defined(__i386__)
static_assert(kNotifyRecordSize == 952, "32-bit notification record must be 952 bytes");
#endif

constexpr int kTipLength = 128;

CTrayNotify::CTrayNotify()
    : currentState(-1), states{
                            {0, TRAY_ICON_ID, IDI_TRAY_SHOWN, IDS_TIP_SHOWN},
                            {1, TRAY_ICON_ID, IDI_TRAY_HIDDEN, IDS_TIP_HIDDEN},
                            {2, TRAY_ICON_ID, IDI_TRAY_MINIMIZED, IDS_TIP_MINIMIZED},
                            {3, TRAY_ICON_ID, IDI_TRAY_MAXIMIZED, IDS_TIP_MAXIMIZED},
                        }
{
}

void FillNotifyRecord(NOTIFYICONDATAW* record, HWND hwnd, HICON hIcon, UINT uID, const wchar_t* tip)
{
    ZeroMemory(record, sizeof(*record));
    record->cbSize = kNotifyRecordSize;
    record->hWnd = hwnd;
    record->uID = uID;
    record->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record->uCallbackMessage = WM_TRAYNOTIFY;
    record->hIcon = hIcon;
    if (tip != nullptr) {
        int i = 0;
        for (; i < kTipLength - 1 && tip[i] != L'\0'; ++i)
            record->szTip[i] = tip[i];
        record->szTip[i] = L'\0';
    }
}

BOOL NotifyIcon(HWND hwnd, HICON hIcon, DWORD message, UINT uID, const wchar_t* tip)
{
    NOTIFYICONDATAW record;
    FillNotifyRecord(&record, hwnd, hIcon, uID, tip);
    const BOOL result = Shell_NotifyIconW(message, &record);
    // The shell keeps its own copy of the picture.
    if (hIcon != nullptr)
        DestroyIcon(hIcon);
    return result;
}

BOOL CTrayNotify::ModifyIcon(HWND hwnd, int index)
{
    const TrayState& s = states[index];
    shownState = index;
    // The pictures and tips are resources of the module that made the main window.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    wchar_t tip[kTipLength];
    tip[0] = L'\0';
    if (LoadUiString(instance, static_cast<UINT>(s.tipId), tip, kTipLength) <= 0)
        tip[0] = L'\0';
    if (iconDpi == 0)
        iconDpi = TrayDpi();
    iconSize = SmallIconSize(iconDpi);
    HICON icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(s.iconId), IMAGE_ICON,
                                               iconSize, iconSize, LR_DEFAULTCOLOR));
    return NotifyIcon(hwnd, icon, NIM_MODIFY, s.uID, tip);
}

void CTrayNotify::FollowDpi(HWND hwnd, int dpi)
{
    iconDpi = dpi;
    if (currentState == 0 && SmallIconSize(dpi) != iconSize)
        ModifyIcon(hwnd, shownState);
}

void CTrayNotify::AddIcon(HWND hwnd)
{
    iconDpi = 0;
    NotifyIcon(hwnd, nullptr, NIM_ADD, states[0].uID, nullptr);
    ModifyIcon(hwnd, 0);
    currentState = 0;
}

// A restarted shell has forgotten the icon, not the program's state: a hidden program keeps
// its hidden picture and tip.
void CTrayNotify::ReAddIcon(HWND hwnd)
{
    iconDpi = 0;
    NotifyIcon(hwnd, nullptr, NIM_ADD, states[0].uID, nullptr);
    ModifyIcon(hwnd, shownState);
    currentState = 0;
}

void CTrayNotify::DeleteIcon(HWND hwnd)
{
    NotifyIcon(hwnd, nullptr, NIM_DELETE, TRAY_ICON_ID, nullptr);
    currentState = -1;
}

int SmallIconSize(int dpi)
{
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    const auto forDpi = reinterpret_cast<MetricsForDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    const int size = forDpi && dpi > 0 ? forDpi(SM_CXSMICON, static_cast<UINT>(dpi)) : 0;
    return size > 0 ? size : GetSystemMetrics(SM_CXSMICON);
}

int TrayDpi()
{
    const CMonitorDpi dpi;
    return dpi.Of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}
