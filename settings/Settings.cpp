// The settings file: path, defaults, the one table of its keys, and the all-or-nothing write.
#include "settings/Settings.h"

#include <strsafe.h>

#include <iterator>

namespace {

const wchar_t kMirelo[] = L"Mirelo";
const wchar_t kMireloPos[] = L"MireloPos";
const wchar_t kScale[] = L"Scale";
const wchar_t kScalePos[] = L"ScalePos";

// A key read with this default counts as absent, so a key really holding it does too.
constexpr int kAbsent = 2147483647;

constexpr COLORREF kGreyStep = 0x101010;
constexpr int kDefaultX = 64;
constexpr int kDefaultStepX = 100;

// Wide enough for any 32-bit value in decimal with its sign, and for any key name.
constexpr int kNumberLength = 16;
constexpr int kKeyLength = 16;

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

bool WriteInt(const wchar_t* section, const wchar_t* key, int value, const wchar_t* path)
{
    wchar_t text[kNumberLength];
    if (FAILED(StringCchPrintfW(text, std::size(text), L"%d", value)))
        return false;
    return WritePrivateProfileStringW(section, key, text, path) != FALSE;
}

bool WriteColor(const wchar_t* section, const wchar_t* key, COLORREF value, const wchar_t* path)
{
    wchar_t text[kNumberLength];
    if (FAILED(StringCchPrintfW(text, std::size(text), L"%u", static_cast<unsigned>(value))))
        return false;
    return WritePrivateProfileStringW(section, key, text, path) != FALSE;
}

// The keys of handle i: "X000", "Y000", ... in lower-case hexadecimal.
void HandleKey(wchar_t (&key)[kKeyLength], wchar_t axis, int i)
{
    StringCchPrintfW(key, std::size(key), L"%c%03x", axis, i);
}

// The first index from 2 upwards whose x or y key is missing, at most kMaxHandles.
int CountHandles(const wchar_t* section, const wchar_t* path)
{
    wchar_t key[kKeyLength];
    int n = 2;
    while (n < 256) {
        HandleKey(key, L'X', n);
        if (!IsPresent(section, key, path))
            break;
        HandleKey(key, L'Y', n);
        if (!IsPresent(section, key, path))
            break;
        ++n;
    }
    return n > kMaxHandles ? kMaxHandles : n;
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
        if (GetPrivateProfileSectionW(section, probe, static_cast<DWORD>(std::size(probe)),
                                      path) == 0)
            return;
    }
}

// What a key holds, and so how it is read and written.
enum class Kind {
    flag,          // 0 or 1; any other number reads as 1
    number,        // a signed 32-bit number
    color,         // a COLORREF, written unsigned
    customColors,  // the sixteen "IroMake0" to "IroMakeF"
    handles,       // a section of "X000"/"Y000" pairs
};

// One row of the file: where it is stored and which member of the record it holds.
struct Key {
    const wchar_t* section;
    const wchar_t* name;
    Kind kind;
    bool SettingsRecord::*flag;
    int SettingsRecord::*number;
    COLORREF SettingsRecord::*color;
    std::vector<POINT> SettingsRecord::*handles;
    bool needsFirstX;  // handles: the row counts only with handle 0's x
};

Key Flag(const wchar_t* section, const wchar_t* name, bool SettingsRecord::*field)
{
    return {section, name, Kind::flag, field, nullptr, nullptr, nullptr, false};
}
Key Number(const wchar_t* section, const wchar_t* name, int SettingsRecord::*field)
{
    return {section, name, Kind::number, nullptr, field, nullptr, nullptr, false};
}
Key Color(const wchar_t* section, const wchar_t* name, COLORREF SettingsRecord::*field)
{
    return {section, name, Kind::color, nullptr, nullptr, field, nullptr, false};
}
Key Handles(const wchar_t* section, std::vector<POINT> SettingsRecord::*field, bool needsFirstX)
{
    return {section, nullptr, Kind::handles, nullptr, nullptr, nullptr, field, needsFirstX};
}

// Every key of the file, in the order it is written.
const Key kKeys[] = {
    {kMirelo, L"IroMake%X", Kind::customColors, nullptr, nullptr, nullptr, nullptr, false},
    Flag(kMirelo, L"Temae", &SettingsRecord::topmost),
    Flag(kMirelo, L"Reverse", &SettingsRecord::rulerReversed),
    Color(kMirelo, L"Haikei", &SettingsRecord::rulerBack),
    Color(kMirelo, L"MaruIro", &SettingsRecord::rulerCircle),
    Color(kMirelo, L"FuchiIro", &SettingsRecord::rulerEdge),
    Color(kMirelo, L"MemoriIro", &SettingsRecord::rulerMark),
    Flag(kMirelo, L"ScaleShow", &SettingsRecord::showScale),
    Handles(kMireloPos, &SettingsRecord::rulerHandles, true),
    Flag(kScale, L"Reverse", &SettingsRecord::scaleReversed),
    Number(kScale, L"Unit", &SettingsRecord::unit),
    Color(kScale, L"Haikei", &SettingsRecord::scaleBack),
    Color(kScale, L"MaruIro", &SettingsRecord::scaleCircle),
    Color(kScale, L"FuchiIro", &SettingsRecord::scaleEdge),
    Color(kScale, L"MemoriIro", &SettingsRecord::scaleMark),
    Number(kScale, L"Seigen", &SettingsRecord::lock),
    Handles(kScalePos, &SettingsRecord::scaleHandles, false),
};

// A handle row: count positions, each key missing taking the default row's place for it
// (x 64, 164, 264, ..., the default row's y).
void ReadHandles(const Key& key, const SettingsRecord& defaults, SettingsRecord& record,
                 const wchar_t* path)
{
    const std::vector<POINT>& fallback = defaults.*key.handles;
    const int count = key.needsFirstX && !IsPresent(key.section, L"X000", path)
        ? static_cast<int>(fallback.size())
        : CountHandles(key.section, path);
    std::vector<POINT>& row = record.*key.handles;
    row.assign(static_cast<size_t>(count), POINT{0, 0});
    wchar_t name[kKeyLength];
    for (int i = 0; i < count; ++i) {
        HandleKey(name, L'X', i);
        row[static_cast<size_t>(i)].x =
            ReadInt(key.section, name, kDefaultX + kDefaultStepX * i, path);
        HandleKey(name, L'Y', i);
        row[static_cast<size_t>(i)].y = ReadInt(key.section, name, fallback[0].y, path);
    }
}

void ReadKey(const Key& key, const SettingsRecord& defaults, SettingsRecord& record,
             const wchar_t* path)
{
    switch (key.kind) {
    case Kind::flag:
        record.*key.flag = ReadInt(key.section, key.name, defaults.*key.flag ? 1 : 0, path) != 0;
        return;
    case Kind::number:
        record.*key.number = ReadInt(key.section, key.name, defaults.*key.number, path);
        return;
    case Kind::color:
        record.*key.color = static_cast<COLORREF>(
            ReadInt(key.section, key.name, static_cast<int>(defaults.*key.color), path));
        return;
    case Kind::customColors:
        for (int i = 0; i < kCustomColorCount; ++i) {
            wchar_t name[kKeyLength];
            StringCchPrintfW(name, std::size(name), key.name, i);
            record.customColors[i] = static_cast<COLORREF>(
                ReadInt(key.section, name, static_cast<int>(defaults.customColors[i]), path));
        }
        return;
    case Kind::handles:
        ReadHandles(key, defaults, record, path);
        return;
    }
}

// Deletes a handle section and writes one x, y pair per handle.
bool WriteHandles(const wchar_t* section, const std::vector<POINT>& row, const wchar_t* path)
{
    DeleteSection(section, path);
    bool ok = true;
    wchar_t name[kKeyLength];
    for (size_t i = 0; i < row.size(); ++i) {
        HandleKey(name, L'X', static_cast<int>(i));
        ok = WriteInt(section, name, row[i].x, path) && ok;
        HandleKey(name, L'Y', static_cast<int>(i));
        ok = WriteInt(section, name, row[i].y, path) && ok;
    }
    return ok;
}

bool WriteKey(const Key& key, const SettingsRecord& record, const wchar_t* path)
{
    switch (key.kind) {
    case Kind::flag:
        return WriteInt(key.section, key.name, record.*key.flag ? 1 : 0, path);
    case Kind::number:
        return WriteInt(key.section, key.name, record.*key.number, path);
    case Kind::color:
        return WriteColor(key.section, key.name, record.*key.color, path);
    case Kind::customColors: {
        bool ok = true;
        for (int i = 0; i < kCustomColorCount; ++i) {
            wchar_t name[kKeyLength];
            StringCchPrintfW(name, std::size(name), key.name, i);
            ok = WriteColor(key.section, name, record.customColors[i], path) && ok;
        }
        return ok;
    }
    case Kind::handles:
        return WriteHandles(key.section, record.*key.handles, path);
    }
    return false;
}

// Every key of the record into the file at path, in the table's order, and the profile
// cache flushed. Not all-or-nothing by itself: the callers decide which file it writes.
bool WriteRecord(const SettingsRecord& record, const wchar_t* path)
{
    bool ok = true;
    for (const Key& key : kKeys)
        ok = WriteKey(key, record, path) && ok;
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
    wchar_t suffix[kKeyLength];
    if (FAILED(StringCchPrintfW(suffix, std::size(suffix), L".%lx.tmp", pid)))
        return false;
    const int suffixLength = lstrlenW(suffix);
    const int folder = FolderLength(path);
    const int nameLength = lstrlenW(path + folder);
    int keep = kIniPathLength - 1 - folder - suffixLength;
    if (keep > nameLength)
        keep = nameLength;
    if (keep < 1)
        return false;
    for (int i = 0; i < folder + keep; ++i)
        temp[i] = path[i];
    StringCchCopyW(temp + folder + keep, static_cast<size_t>(kIniPathLength - folder - keep),
                   suffix);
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
    StringCchCopyW(pattern + folder, static_cast<size_t>(kIniPathLength - folder), L"*.tmp");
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
bool WriteInPlace(const SettingsRecord& record, const wchar_t* path)
{
    const bool ok = WriteRecord(record, path);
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
CopyWrite WriteThroughCopy(const SettingsRecord& record, const wchar_t* path, const wchar_t* temp,
                           bool existed)
{
    DiscardFile(temp);
    // Start from a copy so that sections and keys of others survive; no file, a fresh start.
    if (existed && !CopyFileW(path, temp, FALSE)) {
        DiscardFile(temp);
        return CopyWrite::noCopy;
    }
    bool ok = WriteRecord(record, temp);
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

SettingsRecord DefaultSettings()
{
    SettingsRecord record;
    for (int i = 0; i < kCustomColorCount; ++i)
        record.customColors[i] = kGreyStep * static_cast<COLORREF>(i);
    record.topmost = false;
    record.rulerReversed = false;
    record.rulerBack = 0x66CCFF;
    record.rulerCircle = 0x80FF00;
    record.rulerEdge = 0x80FFFF;
    record.rulerMark = 0x800000;
    record.showScale = true;
    record.rulerHandles = {{64, 96}, {164, 96}, {264, 96}};
    record.scaleReversed = false;
    record.unit = 100;
    record.scaleBack = 0xFFCC00;
    record.scaleCircle = record.rulerCircle;
    record.scaleEdge = record.rulerEdge;
    record.scaleMark = record.rulerMark;
    record.lock = 0;
    record.scaleHandles = {{64, 64}, {164, 64}};
    return record;
}

SettingsRecord LoadSettingsFile(const wchar_t* path)
{
    const SettingsRecord defaults = DefaultSettings();
    SettingsRecord record = defaults;
    for (const Key& key : kKeys)
        ReadKey(key, defaults, record, path);
    if (record.lock < 0 || record.lock > 2)
        record.lock = 0;
    return record;
}

bool SaveSettingsFile(const wchar_t* path, const SettingsRecord& record)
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
        const CopyWrite result = WriteThroughCopy(record, path, temp, existed);
        // A copy that failed to be written points at the disk; writing the file itself
        // then could tear it.
        if (result == CopyWrite::saved || result == CopyWrite::failed)
            return result == CopyWrite::saved;
    }
    // The file stays where it is and is still whole: it takes the keys directly, as far as
    // the file allows. A file held open without write sharing refuses every key.
    return WriteInPlace(record, path);
}
