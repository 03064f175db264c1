// The settings file: path, defaults, the handle-count rule, and the all-or-nothing write.
#include "settings/Settings.h"

#include "shell/App.h"

namespace {

const wchar_t kMirelo[] = L"Mirelo";
const wchar_t kMireloPos[] = L"MireloPos";
const wchar_t kScale[] = L"Scale";
const wchar_t kScalePos[] = L"ScalePos";

// A key read with this default counts as absent, so a key really holding it does too.
constexpr int kAbsent = 2147483647;
constexpr int kMaxHandles = 255;

constexpr COLORREF kGreyStep = 0x101010;
constexpr COLORREF kRulerBack = 0x66CCFF;
constexpr COLORREF kScaleBack = 0xFFCC00;
constexpr COLORREF kCircle = 0x80FF00;
constexpr COLORREF kEdge = 0x80FFFF;
constexpr COLORREF kMark = 0x800000;
constexpr int kDefaultX = 64;
constexpr int kDefaultStepX = 100;
constexpr int kRulerDefaultY = 96;
constexpr int kScaleDefaultY = 64;
constexpr int kDefaultUnit = 100;

// An empty path stands for "no file": every read then gives its default.
int ReadInt(const wchar_t* section, const wchar_t* key, int fallback, const wchar_t* path)
{
    if (!path[0])
        return fallback;
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path));
}

bool IsPresent(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    return ReadInt(section, key, kAbsent, path) != kAbsent;
}

COLORREF ReadColor(const wchar_t* section, const wchar_t* key, COLORREF fallback,
                   const wchar_t* path)
{
    return static_cast<COLORREF>(ReadInt(section, key, static_cast<int>(fallback), path));
}

bool WriteInt(const wchar_t* section, const wchar_t* key, int value, const wchar_t* path)
{
    wchar_t text[16];
    wsprintfW(text, L"%d", value);
    return WritePrivateProfileStringW(section, key, text, path) != FALSE;
}

bool WriteUnsigned(const wchar_t* section, const wchar_t* key, COLORREF value, const wchar_t* path)
{
    wchar_t text[16];
    wsprintfW(text, L"%u", static_cast<unsigned>(value));
    return WritePrivateProfileStringW(section, key, text, path) != FALSE;
}

void XKey(wchar_t* key, int i)
{
    wsprintfW(key, L"X%03x", i);
}
void YKey(wchar_t* key, int i)
{
    wsprintfW(key, L"Y%03x", i);
}

// The first index from 2 upwards whose x or y key is missing, at most 255.
int CountHandles(const wchar_t* section, const wchar_t* path)
{
    wchar_t key[8];
    int n = 2;
    while (n < 256) {
        XKey(key, n);
        if (!IsPresent(section, key, path))
            break;
        YKey(key, n);
        if (!IsPresent(section, key, path))
            break;
        ++n;
    }
    return n > kMaxHandles ? kMaxHandles : n;
}

// Sizes the handle arrays to count (contents not kept) and reads every position.
void ReadHandles(CRuler& view, int count, const wchar_t* section, int defaultY,
                 const wchar_t* path)
{
    view.xs.SetSize(count);
    view.ys.SetSize(count);
    view.handles.SetSize(count);
    view.count = count;
    wchar_t key[8];
    for (int i = 0; i < count; ++i) {
        XKey(key, i);
        view.xs.data[i] = ReadInt(section, key, kDefaultX + kDefaultStepX * i, path);
        YKey(key, i);
        view.ys.data[i] = ReadInt(section, key, defaultY, path);
        view.handles.data[i] = POINT{0, 0};
    }
}

// Screen position of a model coordinate. Wraps like the 32-bit value it is stored as instead
// of overflowing, whatever a hand-edited file put into the model.
int ToScreen(int model, LONG origin)
{
    return static_cast<int>(static_cast<unsigned>(model) + static_cast<unsigned>(origin));
}

// The profile calls read and delete only the first of several sections that share a name
// (in any case), so the rows of a later copy would come back at the next start as handles
// the program never held. This deletes the copies too; the bound only guards against a
// platform whose delete does nothing.
void DeleteSection(const wchar_t* section, const wchar_t* path)
{
    wchar_t probe[4];
    for (int copy = 0; copy < 4096; ++copy) {
        // Deleting a section that does not exist is not a failure.
        WritePrivateProfileStringW(section, nullptr, nullptr, path);
        if (GetPrivateProfileSectionW(section, probe, 4, path) == 0)
            return;
    }
}

// Deletes the position section and writes one x, y pair per handle.
bool WriteHandles(const CRuler& view, const wchar_t* section, const wchar_t* path)
{
    DeleteSection(section, path);
    bool ok = true;
    wchar_t key[8];
    for (int i = 0; i < view.count; ++i) {
        XKey(key, i);
        ok = WriteInt(section, key, ToScreen(view.xs.data[i], view.screenOrigin.x), path) && ok;
        YKey(key, i);
        ok = WriteInt(section, key, ToScreen(view.ys.data[i], view.screenOrigin.y), path) && ok;
    }
    return ok;
}

bool WriteColors(const CRuler& view, const wchar_t* section, const wchar_t* path)
{
    bool ok = WriteUnsigned(section, L"Haikei", view.backColor, path);
    ok = WriteUnsigned(section, L"MaruIro", view.circleColor, path) && ok;
    ok = WriteUnsigned(section, L"FuchiIro", view.edgeColor, path) && ok;
    ok = WriteUnsigned(section, L"MemoriIro", view.markColor, path) && ok;
    return ok;
}

// The sections "Mirelo" and "MireloPos", in the file's write order.
bool WriteRulerSections(HWND hwnd, const wchar_t* path)
{
    bool ok = true;
    wchar_t key[16];
    for (int i = 0; i < 16; ++i) {
        wsprintfW(key, L"IroMake%X", i);
        ok = WriteUnsigned(kMirelo, key, g_custColors[i], path) && ok;
    }
    const bool topmost = (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    ok = WriteInt(kMirelo, L"Temae", topmost ? 1 : 0, path) && ok;
    ok = WriteInt(kMirelo, L"Reverse", g_ruler.reversed ? 1 : 0, path) && ok;
    ok = WriteColors(g_ruler, kMirelo, path) && ok;
    ok = WriteInt(kMirelo, L"ScaleShow", g_ruler.showScale ? 1 : 0, path) && ok;
    ok = WriteHandles(g_ruler, kMireloPos, path) && ok;
    return ok;
}

// Clears a leftover temporary file, read-only attribute included.
void DiscardFile(const wchar_t* path)
{
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path);
}

// The profile functions close the file after each call; this pushes its data to the disk so
// that the rename that follows never publishes a file whose contents are still in flight.
bool FlushToDisk(const wchar_t* path)
{
    // A flush request also drops the profile cache of runtimes that keep one.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return ok;
}

// Length of the folder part of path, its last separator included.
int FolderLength(const wchar_t* path)
{
    int folder = 0;
    for (int i = 0; path[i]; ++i)
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':')
            folder = i + 1;
    return folder;
}

// The temporary file of process pid for the settings file at path: "<ini name>.<pid>.tmp"
// beside it. Where that would pass the path limit, the ini name is cut short so that the
// whole name stays within it; the profile functions cannot handle a longer path. False when
// not even one character of the ini name fits.
bool TempPath(const wchar_t* path, DWORD pid, wchar_t* temp)
{
    wchar_t suffix[16];
    const int suffixLength = wsprintfW(suffix, L".%lx.tmp", pid);
    const int folder = FolderLength(path);
    const int nameLength = lstrlenW(path + folder);
    int keep = kIniPathLength - 1 - folder - suffixLength;
    if (keep > nameLength)
        keep = nameLength;
    if (keep < 1)
        return false;
    for (int i = 0; i < folder + keep; ++i)
        temp[i] = path[i];
    lstrcpyW(temp + folder + keep, suffix);
    return true;
}

// File names compare as the file system does: without case, and without any locale's rules.
bool SameName(const wchar_t* a, const wchar_t* b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// The pid that name carries when it is a temporary file of the settings file at path, else 0.
DWORD TempOwner(const wchar_t* path, const wchar_t* name)
{
    const int length = lstrlenW(name);
    if (length < 6 || !SameName(name + length - 4, L".tmp"))
        return 0;
    int dot = length - 5;
    DWORD pid = 0;
    int digits = 0;
    for (; dot >= 0 && name[dot] != L'.'; --dot, ++digits) {
        const wchar_t c = name[dot];
        int value = -1;
        if (c >= L'0' && c <= L'9')
            value = c - L'0';
        else if (c >= L'a' && c <= L'f')
            value = c - L'a' + 10;
        if (value < 0 || digits == 8)
            return 0;
        pid |= static_cast<DWORD>(value) << (4 * digits);
    }
    if (dot < 1 || digits == 0 || pid == 0)
        return 0;
    // Only the exact name that process would have used, so nothing else in the folder matches.
    wchar_t expected[kIniPathLength];
    if (!TempPath(path, pid, expected))
        return 0;
    return SameName(expected + FolderLength(path), name) ? pid : 0;
}

// A process id that no running process has. A process this one may not look at counts as
// running, so its file is kept.
bool ProcessGone(DWORD pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Removes the temporary files that runs killed during their save left beside the settings
// file. A copy of the program that is still running may be saving through its own file right
// now, so only files of processes that have ended go; the pid in the name says whose it is.
void RemoveStaleTemps(const wchar_t* path)
{
    const int folder = FolderLength(path);
    if (folder + 5 >= kIniPathLength)
        return;
    wchar_t pattern[kIniPathLength];
    for (int i = 0; i < folder; ++i)
        pattern[i] = path[i];
    lstrcpyW(pattern + folder, L"*.tmp");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const DWORD self = GetCurrentProcessId();
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const DWORD owner = TempOwner(path, found.cFileName);
        if (owner == 0 || owner == self || !ProcessGone(owner))
            continue;
        wchar_t stale[kIniPathLength];
        if (TempPath(path, owner, stale))
            DiscardFile(stale);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Whether the file at path can be renamed over. A program holding it open without delete
// sharing prevents that, and some runtimes' replace then leaves a scratch file behind, so
// the question is asked before any replace is tried.
bool CanReplace(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Every key written straight into the file, in the file's write order. Not all-or-nothing,
// but where the file cannot be replaced it is the only way the values reach it.
bool WriteInPlace(HWND hwnd, const wchar_t* path)
{
    bool ok = WriteRulerSections(hwnd, path);
    ok = ReadWriteScaleSettings(path, false) && ok;
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    return ok;
}

// How far the all-or-nothing write came.
enum class CopyWrite {
    saved,        // the copy replaced the file
    noCopy,       // the copy could not be made; file and folder are as they were
    notReplaced,  // the copy was written but could not take the file's place
    failed,       // writing the copy failed
};

// The all-or-nothing write: the keys go into a copy of the file, which then replaces it in
// one step, so a process killed midway leaves the previous file whole. A copy that does not
// make it is removed again.
CopyWrite WriteThroughCopy(HWND hwnd, const wchar_t* path, const wchar_t* temp, bool existed)
{
    DiscardFile(temp);
    // Start from a copy so that sections and keys of others survive; no file, a fresh start.
    if (existed && !CopyFileW(path, temp, FALSE)) {
        DiscardFile(temp);
        return CopyWrite::noCopy;
    }
    bool ok = WriteRulerSections(hwnd, temp);
    ok = ReadWriteScaleSettings(temp, false) && ok;
    ok = FlushToDisk(temp) && ok;
    if (!ok) {
        DiscardFile(temp);
        return CopyWrite::failed;
    }
    // A move over the old file is one rename, so a kill leaves the old file or the new one.
    // ReplaceFileW is not: Wine's moves the old file aside first, and a kill between its two
    // steps leaves no settings file at all. The copy already carries the file's attributes.
    // ReplaceFileW stays as the fallback for file systems that refuse the rename.
    if (MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return CopyWrite::saved;
    if (existed &&
        ReplaceFileW(path, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return CopyWrite::saved;
    DiscardFile(temp);
    return existed ? CopyWrite::notReplaced : CopyWrite::failed;
}

}  // namespace

bool ComposeIniPath(const wchar_t* modulePath, wchar_t* path)
{
    path[0] = L'\0';
    int length = lstrlenW(modulePath);
    if (length == 0)
        return false;
    // The extension starts at the last dot of the file name, not of a directory.
    int stem = length;
    for (int i = length - 1; i >= 0; --i) {
        const wchar_t c = modulePath[i];
        if (c == L'\\' || c == L'/' || c == L':')
            break;
        if (c == L'.') {
            stem = i;
            break;
        }
    }
    const wchar_t extension[] = L".ini";
    const int extensionLength = 4;
    if (stem + extensionLength >= kIniPathLength)
        return false;
    for (int i = 0; i < stem; ++i)
        path[i] = modulePath[i];
    for (int i = 0; i <= extensionLength; ++i)
        path[stem + i] = extension[i];
    return true;
}

void GetIniPath(wchar_t* path)
{
    wchar_t module[kIniPathLength];
    const DWORD length = GetModuleFileNameW(nullptr, module, kIniPathLength);
    // A path cut off at the buffer's end would name another file.
    if (length == 0 || length >= static_cast<DWORD>(kIniPathLength)) {
        path[0] = L'\0';
        return;
    }
    ComposeIniPath(module, path);
}

bool ReadWriteScaleSettings(const wchar_t* path, bool load)
{
    CScale& scale = g_scale;
    if (load) {
        scale.reversed = ReadInt(kScale, L"Reverse", 0, path) != 0;
        scale.unit = ReadInt(kScale, L"Unit", kDefaultUnit, path);
        scale.backColor = ReadColor(kScale, L"Haikei", kScaleBack, path);
        scale.circleColor = ReadColor(kScale, L"MaruIro", kCircle, path);
        scale.edgeColor = ReadColor(kScale, L"FuchiIro", kEdge, path);
        scale.markColor = ReadColor(kScale, L"MemoriIro", kMark, path);
        const int lock = ReadInt(kScale, L"Seigen", 0, path);
        scale.lock = (lock >= 0 && lock <= 2) ? lock : 0;
        ReadHandles(scale, CountHandles(kScalePos, path), kScalePos, kScaleDefaultY, path);
        return true;
    }
    bool ok = WriteInt(kScale, L"Reverse", scale.reversed ? 1 : 0, path);
    ok = WriteInt(kScale, L"Unit", scale.unit, path) && ok;
    ok = WriteColors(scale, kScale, path) && ok;
    ok = WriteInt(kScale, L"Seigen", scale.lock, path) && ok;
    ok = WriteHandles(scale, kScalePos, path) && ok;
    return ok;
}

void LoadSettings(HWND hwnd, const wchar_t* path)
{
    wchar_t key[16];
    for (int i = 0; i < 16; ++i) {
        wsprintfW(key, L"IroMake%X", i);
        g_custColors[i] = ReadColor(kMirelo, key, kGreyStep * static_cast<COLORREF>(i), path);
    }
    const bool topmost = ReadInt(kMirelo, L"Temae", 0, path) != 0;
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);

    CCurveRuler& ruler = g_ruler;
    ruler.reversed = ReadInt(kMirelo, L"Reverse", 0, path) != 0;
    ruler.backColor = ReadColor(kMirelo, L"Haikei", kRulerBack, path);
    ruler.circleColor = ReadColor(kMirelo, L"MaruIro", kCircle, path);
    ruler.edgeColor = ReadColor(kMirelo, L"FuchiIro", kEdge, path);
    ruler.markColor = ReadColor(kMirelo, L"MemoriIro", kMark, path);
    ruler.lock = 0;
    ruler.showScale = ReadInt(kMirelo, L"ScaleShow", 1, path) != 0;

    // Without handle 0's x the file's row is not trusted: three handles, the rest ignored.
    const int count = IsPresent(kMireloPos, L"X000", path) ? CountHandles(kMireloPos, path) : 3;
    ReadHandles(ruler, count, kMireloPos, kRulerDefaultY, path);

    ReadWriteScaleSettings(path, true);
}

bool SaveSettings(HWND hwnd, const wchar_t* path)
{
    if (!path[0])
        return false;
    // A read-only settings file is kept as it is, even where a rename could replace it.
    const DWORD attributes = GetFileAttributesW(path);
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (existed && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    RemoveStaleTemps(path);

    // Named after this process, so that two copies ending together never share one.
    wchar_t temp[kIniPathLength];
    if ((!existed || CanReplace(path)) && TempPath(path, GetCurrentProcessId(), temp)) {
        const CopyWrite result = WriteThroughCopy(hwnd, path, temp, existed);
        // A copy that failed to be written points at the disk; writing the file itself
        // then could tear it.
        if (result == CopyWrite::saved || result == CopyWrite::failed)
            return result == CopyWrite::saved;
    }
    // The file stays where it is and is still whole: it takes the keys directly, as far as
    // the file allows. A file held open without write sharing refuses every key.
    return WriteInPlace(hwnd, path);
}

void CCurveRuler::ReadWriteSettings(HWND hwnd, bool load)
{
    wchar_t path[kIniPathLength];
    GetIniPath(path);
    if (load)
        LoadSettings(hwnd, path);
    else
        SaveSettings(hwnd, path);
}
