// Files, recording windows and the modal-dialog script of the settings tests.
#include "AppTestSupport.h"

namespace {

// Runs everything on the test's own thread: recorder windows append to the shared g_commandLog,
// and a modal script is driven by a thread timer. The timer callback has no object of its own, so
// it finds its script through g_activeScript, which allows one live script at a time. Whichever
// message loop is running dispatches the ticks, so steps go on while a dialog blocks the test.
const wchar_t kRecorderClass[] = L"OrvaneTestRecorder";
ModalScript* g_activeScript = nullptr;

std::wstring ExeFolder()
{
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module);
    // The backslash is kept so that a name can be appended directly: "C:\t\a.exe" gives "C:\t\".
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        // The low word is the command's identifier; the notification code in the high word is
        // dropped.
        g_commandLog.emplace_back(hwnd, LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct DialogSearch {
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    wchar_t className[16];
    GetClassNameW(hwnd, className, 16);
    // "#32770" is the system's window class for dialogs. Longer class names are cut to 15
    // characters and still cannot match.
    if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(hwnd))
        return TRUE;
    // A null caption accepts the first visible dialog.
    if (search->caption && WindowText(hwnd) != search->caption)
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

// Ends a dialog left open by a failed step; the innermost one closes first, then the next.
BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM)
{
    wchar_t className[16];
    GetClassNameW(hwnd, className, 16);
    // Posting returns at once, so the enumeration reaches the remaining dialogs before this one
    // closes.
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(hwnd))
        PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

std::vector<std::pair<HWND, int>> g_commandLog;

std::wstring TestPath(const wchar_t* name)
{
    return ExeFolder() + name;
}

void WriteText(const std::wstring& path, const std::string& text)
{
    std::string bytes;
    for (char c : text) {
        // Text must come with bare "\n": "a\r\n" would be written as "a\r\r\n".
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened reads the same as an empty one.
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::vector<std::string> ReadLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    std::string line;
    // The added "\n" flushes a last line that has no line end: "a\r\n\r\nb" gives "a" and "b".
    for (char c : ReadBytes(path) + "\n") {
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> FilesMatching(const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(TestPath(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

void RemoveFile(const std::wstring& path)
{
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

RecorderWindow::RecorderWindow(bool visible)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kRecorderClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);  // fails harmlessly once the class exists
    hwnd = CreateWindowExW(0, kRecorderClass, L"recorder", WS_POPUP | (visible ? WS_VISIBLE : 0),
                           40, 40, 120, 40, nullptr, nullptr, wc.hInstance, nullptr);
}

RecorderWindow::~RecorderWindow()
{
    DestroyWindow(hwnd);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HWND FindThreadDialog(const wchar_t* caption)
{
    DialogSearch search = {caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND hwnd)
{
    // Holds 255 characters and the terminator; longer captions are cut.
    wchar_t text[256] = L"";
    GetWindowTextW(hwnd, text, 256);
    return text;
}

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps))
{
    g_activeScript = this;
    // Without a window the system picks the timer's id, which the destructor needs to stop it.
    timer_ = SetTimer(nullptr, 0, 60, Tick);
}

ModalScript::~ModalScript()
{
    KillTimer(nullptr, timer_);
    g_activeScript = nullptr;
}

void CALLBACK ModalScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    ModalScript* script = g_activeScript;
    if (!script)
        return;
    if (script->next_ < script->steps_.size()) {
        // Taken before it runs: a step that opens a modal loop returns only when it closes,
        // and the ticks inside that loop belong to the steps after it.
        const size_t step = script->next_++;
        // A step that opened a modal loop must answer true; false would set next_ back and run the
        // steps after it again.
        if (script->steps_[step]()) {
            script->retries_ = 0;
        } else if (++script->retries_ < 50) {
            script->next_ = step;
        } else {
            // The 50th failure in a row, about 3 s at 60 ms a tick, gives the step up. next_ is
            // already past it, so the script goes on, but finished() stays false.
            script->retries_ = 0;
            ++script->givenUp_;
        }
        return;
    }
    // Cancelling starts on the 31st idle tick, after nearly 2 s, and repeats on each later one.
    if (++script->idleTicks_ > 30)
        EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}
