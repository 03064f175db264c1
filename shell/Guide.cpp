// F1's guide: GUIDE.txt beside the program, opened by the shell.
#include <windows.h>
#include <shellapi.h>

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
    // The shell's result is a number above 32 on success, an error code otherwise.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", path, nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}
