// The settings file's safe write: a temporary copy that takes the file's place in one step, or
// a backup and one write in place; the restore of an interrupted save; the sweep of leftovers.
#include "settings/SafeFile.h"

#include "resources/Language.h"
#include "resources/resource.h"

namespace {

const wchar_t kBackupSuffix[] = L".bak";
// The new content of an in-place save, kept beside the backup until the save is over, so
// that a kill after the write leaves a file that is known to be whole.
const wchar_t kNewSuffix[] = L".new";
// Held open, unshared, by the one save in place (or restore) that runs on the file; it goes
// when its holder closes it or ends.
const wchar_t kLockSuffix[] = L".lock";
// How long a save in place waits for another copy's save in place to end.
constexpr DWORD kLockWait = 10000;
// The longest name of one file or folder.
constexpr int kMaxNameLength = 255;

SaveResult Failed(DWORD code)
{
    SaveResult result;
    result.code = code;
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        result.failure = SaveFailure::noSpace;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        result.failure = SaveFailure::held;
        break;
    default:
        result.failure = SaveFailure::system;
        break;
    }
    return result;
}

SaveResult LastFailure()
{
    return Failed(GetLastError());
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

// A 32-bit FNV-1a hash of a text, for the machine's tag.
DWORD HashText(const wchar_t* text)
{
    DWORD hash = 2166136261u;
    for (; *text; ++text) {
        hash ^= static_cast<DWORD>(*text);
        hash *= 16777619u;
    }
    return hash;
}

// A number that differs between calls and processes: the clock's finest count mixed with the
// process id and a counter.
DWORD RandomPart()
{
    static DWORD counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    unsigned long long x = static_cast<unsigned long long>(now.QuadPart) ^
        (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
        (static_cast<unsigned long long>(++counter) * 0x9E3779B97F4A7C15ull);
    // A 64-bit mix (splitmix64's finaliser), so that close counts give unrelated numbers.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<DWORD>(x);
}

// Creates a temporary file that did not exist before, open for writing. A name that exists
// already (another machine's, or a file of the user's) is never opened: another is tried.
HANDLE CreateTemp(const wchar_t* path, DWORD attributes, std::wstring& temp)
{
    const DWORD machine = MachineTag();
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = TempName(path, machine, GetCurrentProcessId(), RandomPart());
        if (temp.empty()) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  attributes, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// The whole content with one write, and the file's end set there.
bool WriteAll(HANDLE file, const std::string& content)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    if (!content.empty() &&
        (!WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
         written != content.size())) {
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return SetEndOfFile(file) && FlushFileBuffers(file);
}

// Writes content into a new temporary file beside path, flushed and closed. False, with the
// file removed again, when any step fails.
bool WriteTemp(const wchar_t* path, const std::string& content, DWORD attributes,
               std::wstring& temp)
{
    HANDLE file = CreateTemp(path, attributes, temp);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = WriteAll(file, content);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(temp.c_str());
        SetLastError(error);
    }
    return ok;
}

// Marks an open file for deletion when its handle closes; the handle needs DELETE access.
bool DeleteOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != FALSE;
}

// Removes an open file and closes its handle.
void CloseAndDelete(HANDLE file, const std::wstring& path)
{
    const bool marked = DeleteOnClose(file);
    CloseHandle(file);
    if (!marked)
        DeleteFileW(path.c_str());
}

bool ReadAll(HANDLE file, std::string& bytes)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) {
        if (size.QuadPart > 0x7FFFFFFF)
            SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        return false;
    return true;
}

// The content of a file open or not, or false when it cannot be read.
bool ReadPath(const std::wstring& path, std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = ReadAll(file, bytes);
    CloseHandle(file);
    return ok;
}

// The attributes a copy of the file carries: what the user gave it, without read-only.
DWORD CopyAttributes(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FILE_ATTRIBUTE_NORMAL;
    const DWORD kept = attributes &
        (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return kept ? kept : FILE_ATTRIBUTE_NORMAL;
}

// The file at path opened for writing in place, sharing everything that a program holding it
// may have asked for.
HANDLE OpenInPlace(const wchar_t* path)
{
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes the lock of the saves in place on a file, waiting up to wait milliseconds while another
// holds it. A lock file that a killed save left is taken as it is. INVALID_HANDLE_VALUE, with
// the error, when it cannot be taken.
HANDLE TakeLock(const std::wstring& lock, DWORD wait)
{
    const ULONGLONG end = GetTickCount64() + wait;
    for (;;) {
        HANDLE held = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr);
        if (held != INVALID_HANDLE_VALUE)
            return held;
        const DWORD error = GetLastError();
        // Held by another, or on its way out (a file whose deletion is pending is refused).
        const bool busy = error == ERROR_SHARING_VIOLATION ||
            (error == ERROR_ACCESS_DENIED &&
             GetFileAttributesW(lock.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!busy || GetTickCount64() >= end) {
            SetLastError(busy ? ERROR_SHARING_VIOLATION : error);
            return INVALID_HANDLE_VALUE;
        }
        Sleep(5);
    }
}

// The side files of a save in place, by their names beside path.
struct SideFiles {
    explicit SideFiles(const wchar_t* path)
        : backup(SideName(path, kBackupSuffix)), fresh(SideName(path, kNewSuffix)),
          lock(SideName(path, kLockSuffix))
    {
    }
    bool Named() const
    {
        return !backup.empty() && !fresh.empty() && !lock.empty();
    }
    std::wstring backup;  // the old content, while the file may be half written
    std::wstring fresh;   // the new content, while the backup is there
    std::wstring lock;
};

// Finishes what a killed save in place left, with the lock held: where the backup is there
// and the file is neither its content nor the new content's copy, the backup is put back.
// The backup goes before the copy, so that a kill between the two leaves a copy without a
// backup, which is a leftover, and never a backup without the copy of a file that is whole.
void FinishInterrupted(const wchar_t* path, const SideFiles& side)
{
    // An older version's save holds its backup like this while it runs.
    HANDLE held = CreateFileW(side.backup.c_str(), GENERIC_READ | DELETE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            DeleteFileW(side.fresh.c_str());
        return;
    }
    std::string old;
    if (!ReadAll(held, old)) {
        CloseHandle(held);
        return;
    }
    std::string current;
    bool whole = false;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            CloseHandle(held);
            return;
        }
        // A file that cannot be read now is judged at the next start or save.
        if (!ReadPath(path, current)) {
            CloseHandle(held);
            return;
        }
        std::string written;
        whole = !current.empty() &&
            (current == old || (ReadPath(side.fresh, written) && current == written));
    }
    if (!whole) {
        // The old content back: by a copy that replaces the file in one step, or in place.
        std::wstring temp;
        bool restored = false;
        if (WriteTemp(path, old, CopyAttributes(path), temp)) {
            restored = MoveFileExW(temp.c_str(), path,
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            if (!restored)
                DeleteFileW(temp.c_str());
        }
        if (!restored && attributes != INVALID_FILE_ATTRIBUTES) {
            HANDLE target = OpenInPlace(path);
            if (target != INVALID_HANDLE_VALUE) {
                restored = WriteAll(target, old);
                CloseHandle(target);
            }
        }
        if (!restored) {
            CloseHandle(held);
            return;
        }
    }
    CloseAndDelete(held, side.backup);
    DeleteFileW(side.fresh.c_str());
}

// The backup of the old content: written under a temporary name and flushed, then given its
// own name in one step (never over an existing backup), so that a backup that exists is
// complete. Returned open and held: reading shared, deleting not, so that no other copy of the
// program restores or removes it while this save needs it.
HANDLE MakeBackup(const wchar_t* path, const std::string& old, const std::wstring& backup)
{
    std::wstring temp;
    if (!WriteTemp(path, old, CopyAttributes(path), temp))
        return INVALID_HANDLE_VALUE;
    if (!MoveFileExW(temp.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(backup.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The new content in place, with the backup made first, while this save holds the lock of
// the saves in place: another copy's save waits for it, and none of its side files is touched
// by another. A write that fails puts the old content back; only if that fails too is the
// backup left for the next start.
SaveResult WriteInPlace(const wchar_t* path, const std::string& content, const std::string& old,
                        const std::wstring& temp)
{
    const SideFiles side(path);
    if (!side.Named()) {
        DeleteFileW(temp.c_str());
        return Failed(ERROR_FILENAME_EXCED_RANGE);
    }
    HANDLE lock = TakeLock(side.lock, kLockWait);
    if (lock == INVALID_HANDLE_VALUE) {
        const SaveResult result = LastFailure();
        DeleteFileW(temp.c_str());
        return result;
    }
    // A backup there now is a killed save's: its file is made whole first.
    FinishInterrupted(path, side);
    HANDLE target = OpenInPlace(path);
    if (target == INVALID_HANDLE_VALUE) {
        const SaveResult result = LastFailure();
        DeleteFileW(temp.c_str());
        CloseHandle(lock);
        return result;
    }
    // The content to keep is the file's now: another copy may have saved since it was read.
    std::string before;
    if (!ReadPath(path, before))
        before = old;
    HANDLE held = MakeBackup(path, before, side.backup);
    if (held == INVALID_HANDLE_VALUE) {
        const SaveResult result = LastFailure();
        CloseHandle(target);
        DeleteFileW(temp.c_str());
        CloseHandle(lock);
        return result;
    }
    // The copy already written becomes the new content beside the backup.
    DeleteFileW(side.fresh.c_str());
    if (!MoveFileExW(temp.c_str(), side.fresh.c_str(), MOVEFILE_WRITE_THROUGH))
        DeleteFileW(temp.c_str());

    SaveResult result;
    if (!WriteAll(target, content)) {
        result = LastFailure();
        if (!WriteAll(target, before))
            result.backupLeft = true;
    }
    CloseHandle(target);
    // The backup first: the new content's copy alone is a leftover of a save that is over.
    if (result.backupLeft) {
        CloseHandle(held);
    } else {
        CloseAndDelete(held, side.backup);
        DeleteFileW(side.fresh.c_str());
    }
    CloseHandle(lock);
    return result;
}

}  // namespace

// Two machines sharing a folder have different tags unless they share a name too.
DWORD MachineTag()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = L"";
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &length);
    return HashText(name);
}

std::wstring TempName(const wchar_t* path, DWORD machine, DWORD pid, DWORD random)
{
    wchar_t suffix[40];
    wsprintfW(suffix, L".%08lx-%lx-%08lx.tmp", machine, pid, random);
    return SideName(path, suffix);
}

std::wstring SideName(const wchar_t* path, const wchar_t* suffix)
{
    const int suffixLength = lstrlenW(suffix);
    const int folder = FolderLength(path);
    const int nameLength = lstrlenW(path + folder);
    const int keep = nameLength < kMaxNameLength - suffixLength ? nameLength
                                                                 : kMaxNameLength - suffixLength;
    if (keep < 1)
        return std::wstring();
    std::wstring side = std::wstring(path, static_cast<size_t>(folder + keep)) + suffix;
    if (side.size() < MAX_PATH)
        return side;
    // Beyond the usual limit the file functions take the path in its long form.
    for (wchar_t& c : side)
        if (c == L'/')
            c = L'\\';
    if (side.compare(0, 4, L"\\\\?\\") == 0)
        return side;
    if (side.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + side.substr(2);
    return L"\\\\?\\" + side;
}

bool ReadWholeFile(const wchar_t* path, std::string& bytes, bool& existed, SaveResult& result)
{
    bytes.clear();
    existed = false;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;
        result = Failed(error);
        return false;
    }
    existed = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.failure = SaveFailure::directory;
        return false;
    }
    if (!ReadPath(path, bytes)) {
        result = LastFailure();
        return false;
    }
    return true;
}

SaveResult WriteWholeFile(const wchar_t* path, const std::string& content,
                          const std::string& old, bool existed)
{
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        SaveResult refused;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            refused.failure = SaveFailure::directory;
        else if (attributes & FILE_ATTRIBUTE_READONLY)
            refused.failure = SaveFailure::readOnly;
        if (!refused)
            return refused;
    }
    RemoveStaleTemps(path);
    std::wstring temp;
    if (!WriteTemp(path, content, CopyAttributes(path), temp))
        return LastFailure();
    // A move over the old file is one step: a kill leaves the old file or the new one.
    if (MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return SaveResult();
    const DWORD error = GetLastError();
    if (!existed || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
        DeleteFileW(temp.c_str());
        return Failed(error);
    }
    return WriteInPlace(path, content, old, temp);
}

void RestoreInterruptedSave(const wchar_t* path)
{
    const SideFiles side(path);
    if (!side.Named())
        return;
    // Nothing beside the file: nothing to finish, and no lock to take.
    if (GetFileAttributesW(side.backup.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(side.fresh.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(side.lock.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // A save in place that runs finishes on its own.
    HANDLE lock = TakeLock(side.lock, 0);
    if (lock == INVALID_HANDLE_VALUE)
        return;
    FinishInterrupted(path, side);
    CloseHandle(lock);
}

namespace {

// The value of a run of lower-case hexadecimal digits (1 to 8), or false.
bool ParseHex(const wchar_t* begin, const wchar_t* end, DWORD& value)
{
    if (end <= begin || end - begin > 8)
        return false;
    value = 0;
    for (const wchar_t* c = begin; c < end; ++c) {
        int digit = -1;
        if (*c >= L'0' && *c <= L'9')
            digit = *c - L'0';
        else if (*c >= L'a' && *c <= L'f')
            digit = *c - L'a' + 10;
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<DWORD>(digit);
    }
    return true;
}

// The machine tag and process id that a file name of this scheme for path carries; false for
// any other name.
bool ParseTempName(const wchar_t* path, const wchar_t* name, DWORD& machine, DWORD& pid)
{
    const int length = lstrlenW(name);
    if (length < 5 || lstrcmpW(name + length - 4, L".tmp") != 0)
        return false;
    // "<name>.<8 hex>-<hex>-<8 hex>.tmp": the tag after the last dot before ".tmp".
    const wchar_t* end = name + length - 4;
    const wchar_t* dot = end;
    while (dot > name && dot[-1] != L'.')
        --dot;
    if (dot == name)
        return false;
    const wchar_t* first = dot;
    while (first < end && *first != L'-')
        ++first;
    const wchar_t* second = first < end ? first + 1 : end;
    while (second < end && *second != L'-')
        ++second;
    DWORD random = 0;
    if (first - dot != 8 || end - second != 9 || !ParseHex(dot, first, machine) ||
        !ParseHex(first + 1, second, pid) || !ParseHex(second + 1, end, random) || pid == 0)
        return false;
    // Only the exact name that such a save would have made, so nothing else matches.
    const std::wstring expected = TempName(path, machine, pid, random);
    const size_t slash = expected.find_last_of(L"\\/:");
    const wchar_t* file = expected.c_str() + (slash == std::wstring::npos ? 0 : slash + 1);
    return !expected.empty() && CompareStringOrdinal(file, -1, name, -1, TRUE) == CSTR_EQUAL;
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

ULONGLONG FileTimeValue(const FILETIME& time)
{
    return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

void RemoveStaleTemps(const wchar_t* path)
{
    // The name may have been cut short for the tag: every ".tmp" in the folder is looked at.
    const std::wstring pattern = SideName(path, L"*.tmp");
    if (pattern.empty())
        return;
    // The folder as the pattern names it, in its long form where it needs that.
    const std::wstring dir = pattern.substr(0, pattern.find_last_of(L"\\/:") + 1);
    const std::wstring all = dir + L"*.tmp";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(all.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const DWORD self = MachineTag();
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const ULONGLONG now = FileTimeValue(nowTime);
    do {
        DWORD machine = 0;
        DWORD pid = 0;
        if (found.dwFileAttributes &
                (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT) ||
            !ParseTempName(path, found.cFileName, machine, pid))
            continue;
        const ULONGLONG written = FileTimeValue(found.ftLastWriteTime);
        if (written + kStaleTempAge > now)
            continue;
        if (machine == self && (pid == GetCurrentProcessId() || !ProcessGone(pid)))
            continue;
        DeleteFileW((dir + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

const ini::TextRules& PlatformTextRules()
{
    static const ini::TextRules rules = [] {
        ini::TextRules r;
        for (int b = 0x80; b < 0x100; ++b)
            r.leadByte[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b)) != FALSE;
        return r;
    }();
    return rules;
}

namespace {

std::wstring LoadText(HINSTANCE module, UINT id)
{
    const wchar_t* text = nullptr;
    const int length = LoadUiString(module, id, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// A string-table pattern with its %1, %2 and %3 filled in.
std::wstring Format(const std::wstring& pattern, const wchar_t* first, const wchar_t* second,
                    const wchar_t* third = L"")
{
    DWORD_PTR inserts[3] = {reinterpret_cast<DWORD_PTR>(first),
                            reinterpret_cast<DWORD_PTR>(second),
                            reinterpret_cast<DWORD_PTR>(third)};
    wchar_t* text = nullptr;
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                            FORMAT_MESSAGE_ALLOCATE_BUFFER,
                        pattern.c_str(), 0, 0, reinterpret_cast<wchar_t*>(&text), 0,
                        reinterpret_cast<va_list*>(inserts)))
        return pattern;
    std::wstring result = text;
    LocalFree(text);
    return result;
}

}  // namespace

std::wstring SaveFailureText(HINSTANCE module, const wchar_t* path, const SaveResult& result)
{
    std::wstring reason;
    switch (result.failure) {
    case SaveFailure::none:
        return std::wstring();
    case SaveFailure::readOnly:
        reason = LoadText(module, IDS_SAVE_READ_ONLY);
        break;
    case SaveFailure::directory:
        reason = LoadText(module, IDS_SAVE_DIRECTORY);
        break;
    case SaveFailure::held:
        reason = LoadText(module, IDS_SAVE_HELD);
        break;
    case SaveFailure::noSpace:
        reason = LoadText(module, IDS_SAVE_NO_SPACE);
        break;
    case SaveFailure::system: {
        // The system's text in the interface's language where the system has it, else in its own.
        wchar_t* system = nullptr;
        const DWORD languages[2] = {ResourceLanguage(CurrentUiLanguage()), 0};
        for (DWORD language : languages)
            if (system == nullptr)
                FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                   FORMAT_MESSAGE_ALLOCATE_BUFFER,
                               nullptr, result.code, language, reinterpret_cast<wchar_t*>(&system),
                               0, nullptr);
        std::wstring text = system ? system : L"";
        if (system)
            LocalFree(system);
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
            text.pop_back();
        wchar_t number[16];
        wsprintfW(number, L"%lu", result.code);
        reason = Format(LoadText(module, IDS_SAVE_SYSTEM), number, text.c_str());
        break;
    }
    }
    // The backup under the name it was made with; its long form's prefix, which SideName adds
    // to a long path, is shown only where the user's path has it too.
    std::wstring backup = result.backupLeft ? SideName(path, kBackupSuffix) : L"";
    const bool longForm = std::wstring(path).compare(0, 4, L"\\\\?\\") == 0;
    if (!longForm && backup.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        backup = L"\\\\" + backup.substr(8);
    else if (!longForm && backup.compare(0, 4, L"\\\\?\\") == 0)
        backup = backup.substr(4);
    return Format(LoadText(module, result.backupLeft ? IDS_SAVE_FAILED_BACKUP : IDS_SAVE_FAILED),
                  path, reason.c_str(), backup.c_str());
}
