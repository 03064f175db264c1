// Wine-side eyes and hands of the end-to-end suite: starts the program with a chosen show
// command and answers questions about its windows, menus and notification icon, one command
// per line on stdin, one JSON object per line on stdout.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const UINT kTrayMessage = 32897;  // the program's notification callback message
const UINT kTrayId = 32898;       // the program's notification icon identifier

HANDLE g_process = nullptr;
DWORD g_pid = 0;
HANDLE g_held = INVALID_HANDLE_VALUE;  // the file that "hold" keeps open

// JSON text of a wide string; everything outside printable ASCII becomes \uXXXX.
std::string Json(const wchar_t* text)
{
    std::string out = "\"";
    for (const wchar_t* p = text; *p; ++p) {
        unsigned int c = static_cast<unsigned short>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string Hwnd(HWND h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
    return buf;
}

std::string Rect(const RECT& r)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return buf;
}

std::string Int(long long v)
{
    return std::to_string(v);
}

// Appends one monitor as [monitor, work area, primary] to the list in param.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        std::string& out = *reinterpret_cast<std::string*>(param);
        out += (out.empty() ? "[" : ",[") + Rect(info.rcMonitor) + "," + Rect(info.rcWork) + "," +
            Int((info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0) + "]";
    }
    return TRUE;
}

void Reply(const std::string& body)
{
    std::string line = body + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
}

void Fail(const std::string& why)
{
    Reply("{\"ok\":false,\"error\":\"" + why + "\"}");
}

HWND ParseHwnd(const wchar_t* s)
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wcstoui64(s, nullptr, 0)));
}

// The timing of the program's answers to messages sent to one of its windows.
struct Answers {
    HANDLE thread = nullptr;
    HWND window = nullptr;
    volatile LONG stop = 0;
    double longest = 0;  // milliseconds
    int count = 0;
    int failed = 0;
} g_answers;

DWORD WINAPI TimeAnswers(void*)
{
    LARGE_INTEGER frequency, sent, answered;
    QueryPerformanceFrequency(&frequency);
    while (!g_answers.stop) {
        QueryPerformanceCounter(&sent);
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(g_answers.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result))
            ++g_answers.failed;
        QueryPerformanceCounter(&answered);
        g_answers.longest = std::max(
            g_answers.longest,
            static_cast<double>(answered.QuadPart - sent.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart));
        ++g_answers.count;
        Sleep(1);
    }
    return 0;
}

std::vector<std::wstring> Split(const std::wstring& line)
{
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == L' ')
            ++i;
        if (i >= line.size())
            break;
        size_t j = line.find(L' ', i);
        if (j == std::wstring::npos)
            j = line.size();
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

std::wstring ClassOf(HWND h)
{
    wchar_t buf[256] = L"";
    GetClassNameW(h, buf, 256);
    return buf;
}

// Window text through WM_GETTEXT, which Wine carries across processes.
std::wstring TextOf(HWND h)
{
    wchar_t buf[512] = L"";
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000,
                        &got);
    buf[511] = 0;
    return buf;
}

std::string Describe(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    std::string s = "{\"hwnd\":" + Hwnd(h);
    s += ",\"class\":" + Json(ClassOf(h).c_str());
    s += ",\"text\":" + Json(TextOf(h).c_str());
    s += ",\"owner\":" + Hwnd(GetWindow(h, GW_OWNER));
    s += ",\"parent\":" + Hwnd(GetParent(h));
    s += ",\"visible\":" + Int(IsWindowVisible(h) ? 1 : 0);
    s += ",\"enabled\":" + Int(IsWindowEnabled(h) ? 1 : 0);
    s += ",\"rect\":" + Rect(r);
    RECT c{};
    GetClientRect(h, &c);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&c), 2);
    s += ",\"client\":" + Rect(c);
    s += ",\"style\":" + Int(static_cast<unsigned long>(GetWindowLongW(h, GWL_STYLE)));
    s += ",\"exstyle\":" + Int(static_cast<unsigned long>(GetWindowLongW(h, GWL_EXSTYLE)));
    s += ",\"pid\":" + Int(pid);
    s += ",\"id\":" + Int(static_cast<long long>(GetWindowLongPtrW(h, GWLP_ID)));
    if (ClassOf(h) == L"Button") {
        DWORD_PTR check = 0;
        SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &check);
        s += ",\"checked\":" + Int(static_cast<long long>(check));
    }
    return s + "}";
}

struct Collect {
    DWORD pid;  // 0: every process
    std::vector<HWND> found;
};

BOOL CALLBACK CollectProc(HWND h, LPARAM data)
{
    Collect* c = reinterpret_cast<Collect*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (c->pid == 0 || pid == c->pid)
        c->found.push_back(h);
    return TRUE;
}

std::string List(const std::vector<HWND>& windows)
{
    std::string s = "{\"ok\":true,\"windows\":[";
    for (size_t i = 0; i < windows.size(); ++i)
        s += (i ? "," : "") + Describe(windows[i]);
    return s + "]}";
}

// The shell record that the program itself uses for its icon, empty apart from its identity.
NOTIFYICONDATAW TrayRecord(HWND owner)
{
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = kTrayId;
    return nid;
}

// Wide JSON text made by the hook library, with everything outside ASCII as \uXXXX.
std::string Ascii(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; *p; ++p) {
        unsigned int c = static_cast<unsigned short>(*p);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    return out;
}

// Menus of another process cannot be read under Wine, so a hook library is loaded into the
// menu's thread and asked, by a registered message to the menu window, to copy the items
// into a shared block.
std::string ReadMenu(HWND menuWindow)
{
    static HMODULE hookLib = nullptr;
    static HOOKPROC hookProc = nullptr;
    if (!hookLib) {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        wchar_t* slash = wcsrchr(path, L'\\');
        if (slash)
            wcscpy(slash + 1, L"probehook.dll");
        hookLib = LoadLibraryW(path);
        if (hookLib)
            hookProc = reinterpret_cast<HOOKPROC>(
                reinterpret_cast<void*>(GetProcAddress(hookLib, "ProbeCallWndProc")));
    }
    if (!hookProc)
        return "null";
    HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536,
                                    L"OrvaneProbeMenuBlock");
    if (!map)
        return "null";
    wchar_t* block = static_cast<wchar_t*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
    std::string result = "null";
    if (block) {
        block[0] = 0;
        DWORD tid = GetWindowThreadProcessId(menuWindow, nullptr);
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, hookProc, hookLib, tid);
        if (hook) {
            DWORD_PTR unused = 0;
            SendMessageTimeoutW(menuWindow, RegisterWindowMessageW(L"OrvaneProbeReadMenu"), 0, 0,
                                SMTO_ABORTIFHUNG, 3000, &unused);
            UnhookWindowsHookEx(hook);
            if (block[0])
                result = Ascii(block);
        }
        UnmapViewOfFile(block);
    }
    CloseHandle(map);
    return result;
}

void Command(const std::vector<std::wstring>& w)
{
    const std::wstring& cmd = w[0];
    if (cmd == L"launch" && w.size() >= 3) {
        // launch <show command> <path of the program>: starts it in its own folder.
        std::wstring path = w[2];
        for (size_t i = 3; i < w.size(); ++i)
            path += L" " + w[i];
        std::wstring dir = path.substr(0, path.find_last_of(L"\\/"));
        std::wstring cmdline = L"\"" + path + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(_wtoi(w[1].c_str()));
        PROCESS_INFORMATION pi{};
        // Under Wine on a heavily loaded machine a start can fail with an internal error
        // (1359): it is tried twice more.
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt)
                Sleep(500);
            if (CreateProcessW(path.c_str(), &cmdline[0], nullptr, nullptr, FALSE, 0, nullptr,
                               dir.c_str(), &si, &pi)) {
                error = ERROR_SUCCESS;
                break;
            }
            error = GetLastError();
            if (error != ERROR_INTERNAL_ERROR)
                break;
        }
        if (error != ERROR_SUCCESS) {
            Fail("CreateProcessW failed " + Int(error));
            return;
        }
        CloseHandle(pi.hThread);
        if (g_process)
            CloseHandle(g_process);
        g_process = pi.hProcess;
        g_pid = pi.dwProcessId;
        Reply("{\"ok\":true,\"pid\":" + Int(g_pid) + "}");
    } else if (cmd == L"wait" && w.size() >= 2) {
        // wait <ms>: waits for the launched program to end.
        if (!g_process)
            return Fail("nothing launched");
        DWORD r = WaitForSingleObject(g_process, static_cast<DWORD>(_wtoi(w[1].c_str())));
        DWORD code = 0;
        GetExitCodeProcess(g_process, &code);
        Reply("{\"ok\":true,\"exited\":" + Int(r == WAIT_OBJECT_0 ? 1 : 0) +
              ",\"code\":" + Int(code) + "}");
    } else if (cmd == L"kill") {
        if (g_process)
            TerminateProcess(g_process, 99);
        Reply("{\"ok\":true}");
    } else if (cmd == L"windows") {
        // windows [all]: the top-level windows of the launched program, or of every process.
        Collect c{w.size() >= 2 && w[1] == L"all" ? 0 : g_pid, {}};
        EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&c));
        Reply(List(c.found));
    } else if (cmd == L"children" && w.size() >= 2) {
        HWND parent = ParseHwnd(w[1].c_str());
        std::vector<HWND> kids;
        for (HWND k = GetWindow(parent, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
            kids.push_back(k);
        Reply(List(kids));
    } else if (cmd == L"answers" && w.size() >= 2) {
        // answers <hwnd>: from now on, sends the window an empty message every millisecond or
        // so, timing each answer, until "answered".
        if (g_answers.thread)
            return Fail("already timing answers");
        g_answers.window = ParseHwnd(w[1].c_str());
        g_answers.stop = 0;
        g_answers.longest = 0;
        g_answers.count = 0;
        g_answers.failed = 0;
        g_answers.thread = CreateThread(nullptr, 0, TimeAnswers, nullptr, 0, nullptr);
        if (!g_answers.thread)
            return Fail("CreateThread failed " + Int(GetLastError()));
        Reply("{\"ok\":true}");
    } else if (cmd == L"answered") {
        // answered: the longest wait for an answer since "answers", in milliseconds, and how
        // many messages were answered.
        if (!g_answers.thread)
            return Fail("not timing answers");
        InterlockedExchange(&g_answers.stop, 1);
        WaitForSingleObject(g_answers.thread, INFINITE);
        CloseHandle(g_answers.thread);
        g_answers.thread = nullptr;
        char text[128];
        std::snprintf(text, sizeof text, "{\"ok\":true,\"longest\":%.1f,\"count\":%d,\"failed\":%d}",
                      g_answers.longest, g_answers.count, g_answers.failed);
        Reply(text);
    } else if (cmd == L"rgn" && w.size() >= 2) {
        // rgn <hwnd> [x y]...: the window's region box and whether each screen point lies in it.
        HWND h = ParseHwnd(w[1].c_str());
        RECT wr{};
        GetWindowRect(h, &wr);
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        int kind = GetWindowRgn(h, rgn);
        RECT box{};
        if (kind != ERROR) {
            GetRgnBox(rgn, &box);
            OffsetRect(&box, wr.left, wr.top);
        }
        std::string in = "[";
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            int x = _wtoi(w[i].c_str()) - wr.left;
            int y = _wtoi(w[i + 1].c_str()) - wr.top;
            in += (i > 2 ? "," : "") + Int(kind != ERROR && PtInRegion(rgn, x, y) ? 1 : 0);
        }
        DeleteObject(rgn);
        Reply("{\"ok\":true,\"has\":" + Int(kind != ERROR ? 1 : 0) + ",\"box\":" + Rect(box) +
              ",\"in\":" + in + "]}");
    } else if (cmd == L"tray" && w.size() >= 2) {
        // The shell answers NIM_MODIFY with failure when it holds no such icon; with no flags
        // set the call changes nothing, so it tells whether the icon exists.
        NOTIFYICONDATAW nid = TrayRecord(ParseHwnd(w[1].c_str()));
        Reply("{\"ok\":true,\"present\":" + Int(Shell_NotifyIconW(NIM_MODIFY, &nid) ? 1 : 0) + "}");
    } else if (cmd == L"traydel" && w.size() >= 2) {
        // Drops the program's icon from the shell, as a restarting shell loses every icon.
        NOTIFYICONDATAW nid = TrayRecord(ParseHwnd(w[1].c_str()));
        Reply("{\"ok\":true,\"deleted\":" + Int(Shell_NotifyIconW(NIM_DELETE, &nid) ? 1 : 0) + "}");
    } else if (cmd == L"traynotify" && w.size() >= 3) {
        // traynotify <hwnd> <mouse message>...: the notices the shell posts for mouse actions.
        HWND h = ParseHwnd(w[1].c_str());
        for (size_t i = 2; i < w.size(); ++i)
            PostMessageW(h, kTrayMessage, kTrayId, _wtoi(w[i].c_str()));
        Reply("{\"ok\":true}");
    } else if (cmd == L"taskbarcreated") {
        UINT msg = RegisterWindowMessageW(L"TaskbarCreated");
        BOOL sent = PostMessageW(HWND_BROADCAST, msg, 0, 0);
        Reply("{\"ok\":true,\"posted\":" + Int(sent ? 1 : 0) + "}");
    } else if (cmd == L"menu") {
        // The open popup menus: their windows and items.
        std::string s = "{\"ok\":true,\"menus\":[";
        bool first = true;
        for (HWND m = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); m;
             m = FindWindowExW(nullptr, m, L"#32768", nullptr)) {
            if (!IsWindowVisible(m))
                continue;
            RECT r{};
            GetWindowRect(m, &r);
            s += first ? "" : ",";
            first = false;
            s += "{\"hwnd\":" + Hwnd(m) + ",\"rect\":" + Rect(r) + ",\"menu\":" + ReadMenu(m) + "}";
        }
        Reply(s + "]}");
    } else if (cmd == L"gui") {
        // The launched program's UI thread: active, focus, capture and menu state.
        Collect c{g_pid, {}};
        EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&c));
        if (c.found.empty())
            return Fail("no window");
        GUITHREADINFO gi{};
        gi.cbSize = sizeof gi;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(c.found[0], nullptr), &gi))
            return Fail("GetGUIThreadInfo");
        Reply("{\"ok\":true,\"flags\":" + Int(gi.flags) + ",\"active\":" + Hwnd(gi.hwndActive) +
              ",\"focus\":" + Hwnd(gi.hwndFocus) + ",\"capture\":" + Hwnd(gi.hwndCapture) +
              ",\"menuowner\":" + Hwnd(gi.hwndMenuOwner) +
              ",\"foreground\":" + Hwnd(GetForegroundWindow()) + "}");
    } else if (cmd == L"clip" && w.size() >= 2) {
        // clip <text>: puts text on the clipboard, for a paste with the keyboard.
        const std::wstring& text = w[1];
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        if (!mem)
            return Fail("GlobalAlloc");
        wmemcpy(static_cast<wchar_t*>(GlobalLock(mem)), text.c_str(), text.size() + 1);
        GlobalUnlock(mem);
        if (!OpenClipboard(nullptr)) {
            GlobalFree(mem);
            return Fail("OpenClipboard");
        }
        EmptyClipboard();
        bool set = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        CloseClipboard();
        if (!set)
            GlobalFree(mem);
        Reply(std::string("{\"ok\":") + (set ? "true" : "false") + "}");
    } else if (cmd == L"paste") {
        // paste: the clipboard's CF_UNICODETEXT, or null when it holds none.
        if (!OpenClipboard(nullptr))
            return Fail("OpenClipboard");
        std::string text = "null";
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = Json(p);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        Reply("{\"ok\":true,\"text\":" + text + "}");
    } else if (cmd == L"move" && w.size() >= 4) {
        // move <hwnd> <x> <y>: places a window, here Wine's tray, out of the rulers' way.
        BOOL moved =
            SetWindowPos(ParseHwnd(w[1].c_str()), nullptr, _wtoi(w[2].c_str()), _wtoi(w[3].c_str()),
                         0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Reply("{\"ok\":true,\"moved\":" + Int(moved ? 1 : 0) + "}");
    } else if (cmd == L"cursor") {
        POINT p{};
        GetCursorPos(&p);
        Reply("{\"ok\":true,\"x\":" + Int(p.x) + ",\"y\":" + Int(p.y) + "}");
    } else if (cmd == L"screen") {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        Reply("{\"ok\":true,\"cx\":" + Int(GetSystemMetrics(SM_CXSCREEN)) +
              ",\"cy\":" + Int(GetSystemMetrics(SM_CYSCREEN)) + ",\"work\":" + Rect(work) + "}");
    } else if (cmd == L"monitors") {
        // monitors: every monitor the platform reports, as [monitor, work area, primary].
        std::string list;
        EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
        Reply("{\"ok\":true,\"monitors\":[" + list + "]}");
    } else if (cmd == L"hold" && w.size() >= 4) {
        // hold <access> <share> <path>: keeps the file open as another program would, in
        // the given access and sharing (decimal flags), until "release".
        std::wstring path = w[3];
        for (size_t i = 4; i < w.size(); ++i)
            path += L" " + w[i];
        if (g_held != INVALID_HANDLE_VALUE)
            CloseHandle(g_held);
        g_held = CreateFileW(path.c_str(), static_cast<DWORD>(_wtoi64(w[1].c_str())),
                             static_cast<DWORD>(_wtoi(w[2].c_str())), nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (g_held == INVALID_HANDLE_VALUE)
            return Fail("CreateFileW failed " + Int(GetLastError()));
        Reply("{\"ok\":true}");
    } else if (cmd == L"release") {
        if (g_held != INVALID_HANDLE_VALUE)
            CloseHandle(g_held);
        g_held = INVALID_HANDLE_VALUE;
        Reply("{\"ok\":true}");
    } else if (cmd == L"quit") {
        Reply("{\"ok\":true}");
        std::exit(0);
    } else {
        Fail("unknown command");
    }
}

}  // namespace

int wmain()
{
    // Every window is read in the screen's own pixels, as a program that is DPI aware lays
    // them out, whatever the system DPI.
    SetProcessDPIAware();
    // Lines arrive as UTF-8; answers go out as ASCII JSON.
    std::string pending;
    char buf[4096];
    DWORD got = 0;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
        pending.append(buf, got);
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            int n = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
            std::wstring wide(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, &wide[0], n);
            wide.resize(wcslen(wide.c_str()));
            std::vector<std::wstring> words = Split(wide);
            if (!words.empty())
                Command(words);
        }
    }
    return 0;
}
