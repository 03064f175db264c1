// F1's guide: GUIDE.txt beside the program, opened by the shell, or by Notepad where the shell
// has no program for it.
#include <windows.h>
#include <shellapi.h>

#include <iterator>

#include "shell/MainWindow.h"

namespace {

constexpr wchar_t kGuideName[] = L"GUIDE.txt";
constexpr int kGuideNameLength = static_cast<int>(sizeof kGuideName / sizeof kGuideName[0]) - 1;

}  // namespace

bool ComposeGuidePath(const wchar_t* modulePath, wchar_t* path, int size)
{
    if (size <= 0)
        return false;
    path[0] = L'\0';
    int folder = lstrlenW(modulePath);
    while (folder > 0 && modulePath[folder - 1] != L'\\' && modulePath[folder - 1] != L'/')
        --folder;
    if (folder == 0 || folder + kGuideNameLength >= size)
        return false;
    for (int i = 0; i < folder; ++i)
        path[i] = modulePath[i];
    for (int i = 0; i <= kGuideNameLength; ++i)
        path[folder + i] = kGuideName[i];
    return true;
}

namespace {

// The shell's own word on a failure stays unsaid (a fresh Wine prefix would tell that text files
// have no program); the caller tries something else.
bool ShellOpen(HWND owner, const wchar_t* file, const wchar_t* parameters)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

// The system's Notepad, for where text files have no program of their own.
bool OpenInNotepad(HWND owner, const wchar_t* path)
{
    wchar_t notepad[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(notepad, MAX_PATH);
    constexpr wchar_t kNotepad[] = L"\\notepad.exe";
    if (folder == 0 || folder + std::size(kNotepad) > MAX_PATH)
        return false;
    lstrcatW(notepad, kNotepad);
    // The path in quotes, as one argument whatever spaces it has.
    wchar_t argument[MAX_PATH + 3];
    argument[0] = L'"';
    lstrcpyW(argument + 1, path);
    lstrcatW(argument, L"\"");
    return ShellOpen(owner, notepad, argument);
}

}  // namespace

bool OpenGuide(HWND owner)
{
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // A path cut off at the buffer's end would name another folder.
    if (length == 0 || length >= MAX_PATH)
        return false;
    wchar_t path[MAX_PATH];
    if (!ComposeGuidePath(module, path, MAX_PATH))
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    return ShellOpen(owner, path, nullptr) || OpenInNotepad(owner, path);
}
