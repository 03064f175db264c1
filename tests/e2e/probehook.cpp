// Hook library of the end-to-end probe: loaded by the platform into the program under test,
// it reads an open popup menu from inside the program's process (menus cannot be read from
// another process under Wine) and leaves the items in a shared memory block for the probe.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

// Appends printf-style text to the shared block, which holds wide characters.
struct Writer {
    wchar_t* out;
    size_t room;
    size_t used;
    void Put(const wchar_t* text)
    {
        size_t n = wcslen(text);
        if (used + n + 1 > room)
            return;
        wmemcpy(out + used, text, n);
        used += n;
        out[used] = 0;
    }
};

void PutEscaped(Writer& w, const wchar_t* text)
{
    w.Put(L"\"");
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t one[2] = {*p, 0};
        if (*p == L'"' || *p == L'\\')
            w.Put(L"\\");
        if (*p == L'\t') {
            w.Put(L"\\t");
            continue;
        }
        w.Put(one);
    }
    w.Put(L"\"");
}

void DescribeMenu(HWND window, HMENU menu, Writer& w)
{
    wchar_t num[64];
    int n = GetMenuItemCount(menu);
    std::swprintf(num, 64, L"{\"default\":%d,\"items\":[",
                  static_cast<int>(GetMenuDefaultItem(menu, FALSE, 0)));
    w.Put(num);
    for (int i = 0; i < n; ++i) {
        wchar_t text[256] = L"";
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 255;
        if (i)
            w.Put(L",");
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii)) {
            w.Put(L"null");
            continue;
        }
        RECT r{};
        GetMenuItemRect(window, menu, static_cast<UINT>(i), &r);
        wchar_t head[160];
        std::swprintf(head, 160,
                      L"{\"id\":%u,\"type\":%u,\"state\":%u,\"rect\":[%ld,%ld,%ld,%ld],\"text\":",
                      mii.wID, mii.fType, mii.fState, r.left, r.top, r.right, r.bottom);
        w.Put(head);
        PutEscaped(w, text);
        w.Put(L"}");
    }
    w.Put(L"]}");
}

}  // namespace

// Called in the program's UI thread before each sent message reaches its window.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeCallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    static UINT ask = RegisterWindowMessageW(L"OrvaneProbeReadMenu");
    const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp && cwp->message == ask) {
        HANDLE map = OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"OrvaneProbeMenuBlock");
        if (map) {
            wchar_t* block = static_cast<wchar_t*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
            if (block) {
                Writer w{block, 32768, 0};
                block[0] = 0;
                HMENU menu = reinterpret_cast<HMENU>(SendMessageW(cwp->hwnd, MN_GETHMENU, 0, 0));
                if (menu && IsMenu(menu))
                    DescribeMenu(cwp->hwnd, menu, w);
                UnmapViewOfFile(block);
            }
            CloseHandle(map);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
