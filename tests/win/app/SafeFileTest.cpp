// The settings file's safe write on disk: the copy that replaces the file, the backup and the
// write in place for a file that cannot be replaced, what a kill at each moment of that leaves
// and how the next start restores it, the sweep of temporary files, and a full disk.
#include <doctest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

#include "AppTestSupport.h"
#include "resources/Language.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"

namespace {

// Runs the reading, writing, restoring and sweeping of the settings file against real files.
// Folder gives a test its own directory with orvane.ini in it, and Folder::Save passes the content
// found by ReadWholeFile on to WriteWholeFile. Hold opens a file with a chosen share mode, as
// another program would. Most tests build a state on disk by hand, make the call, and then check
// the content and the names left in the folder, because a forgotten copy counts as a failure too.
// The full-disk test uses a directory given from outside, and the last test only checks message
// texts.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    REQUIRE(written == bytes.size());
}

// A settings file in a folder of its own beside the test program, emptied before and after.
struct Folder {
    explicit Folder(const wchar_t* name = L"safe-file-test") : dir(TestPath(name))
    {
        // The folder may still be there from a run that was stopped. Creating it then fails
        // without harm, and Clean() empties what is left.
        CreateDirectoryW(dir.c_str(), nullptr);
        Clean();
        ini = dir + L"\\orvane.ini";
    }
    ~Folder()
    {
        // RemoveDirectoryW takes only an empty directory, so the files go first.
        Clean();
        RemoveDirectoryW(dir.c_str());
    }
    void Clean() const
    {
        // Files() returns a finished list with its search closed, so nothing is deleted while the
        // folder is still being walked.
        for (const std::wstring& name : Files()) {
            const std::wstring file = dir + L"\\" + name;
            // DeleteFileW refuses a read-only file, and some tests leave one behind.
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            // DeleteFileW also fails on a directory, and one test makes a directory named
            // orvane.ini; the second call removes that.
            if (!DeleteFileW(file.c_str()))
                RemoveDirectoryW(file.c_str());
        }
    }
    // The names in the folder, sorted.
    std::vector<std::wstring> Files() const
    {
        // Directories are listed as well as files. A folder that cannot be searched gives an empty
        // list.
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::wstring name = found.cFileName;
            // Clean() deletes whatever is returned here, so the entries for the folder itself and
            // its parent must stay out.
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        // The search promises no order, and the tests compare whole vectors.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::wstring Beside(const wchar_t* suffix) const
    {
        return ini + suffix;
    }
    std::string Read() const
    {
        return ReadBytes(ini);
    }
    // One complete save. The old content and whether the file existed go from the read to the
    // write, so a test need not supply them.
    SaveResult Save(const std::string& content) const
    {
        std::string old;
        bool existed = false;
        SaveResult result;
        // A failed read ends the save here, with the reason that the read put into the result, and
        // nothing is written.
        if (!ReadWholeFile(ini.c_str(), old, existed, result))
            return result;
        return WriteWholeFile(ini.c_str(), content, old, existed);
    }

    std::wstring dir;
    std::wstring ini;
};

// The listing expected after a save or restore that has cleaned up: no .bak, .new or temporary
// file beside the settings file.
const std::vector<std::wstring> kOnlyIni = {L"orvane.ini"};

// Content of a given size whose bytes differ from line to line.
std::string Content(const char* tag, size_t size)
{
    // The same tag and size give the same bytes each time, and a shorter text is the start of a
    // longer one with the same tag. The last line may be cut in the middle, since the size is met
    // exactly; size 0 gives an empty string.
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += std::string("[") + tag + "]\r\nkey" + std::to_string(i) + "=" + tag + "\r\n";
    text.resize(size);
    return text;
}

// The share mode says what others may still do: with read and write shared, a save can write into
// the file but cannot delete it or rename over it. The file must exist, and the caller closes the
// handle.
HANDLE Hold(const std::wstring& path, DWORD share)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A thread that closes the handle it is given half a second later. A thread's function of its
// own: on i686 it must be a stdcall one, which a lambda does not convert to.
DWORD WINAPI CloseLater(void* held)
{
    Sleep(500);
    CloseHandle(static_cast<HANDLE>(held));
    return 0;
}

}  // namespace

TEST_CASE("the new content replaces the file in one step or, held, is written in place")
{
    Folder folder;
    const std::string old = Content("old", 5000);
    // Measured against the 5000 old bytes, these are an empty file, a shorter one, one of equal
    // length and a longer one. The shorter ones matter for the write in place, which must also
    // move the end of the file.
    for (const size_t size : {size_t{0}, size_t{10}, size_t{5000}, size_t{70000}}) {
        CAPTURE(size);
        const std::string fresh = Content("new", size);
        // Not there yet; there; held open by a program that lets others write but not delete.
        RemoveFile(folder.ini);
        CHECK(folder.Save(fresh));
        CHECK(folder.Read() == fresh);
        WriteBytes(folder.ini, old);
        CHECK(folder.Save(fresh));
        CHECK(folder.Read() == fresh);
        WriteBytes(folder.ini, old);
        HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        CHECK(folder.Save(fresh));
        // Written into the file itself: the holder's handle reads the new content.
        std::string seen(fresh.size() + 1, '\0');
        DWORD read = 0;
        SetFilePointer(holder, 0, nullptr, FILE_BEGIN);
        // The buffer has one byte more than the new content, so old bytes left behind it would
        // show: with 10 new bytes over 5000 old ones, an end not moved would give 11 bytes read.
        ReadFile(holder, &seen[0], static_cast<DWORD>(seen.size()), &read, nullptr);
        CHECK(seen.substr(0, read) == fresh);
        CloseHandle(holder);
        CHECK(folder.Read() == fresh);
        CHECK(folder.Files() == kOnlyIni);
    }
}

TEST_CASE("a file that cannot be written stays as it was, and the reason is told")
{
    Folder folder;
    const std::string old = Content("old", 3000);
    struct Case {
        const char* name;
        DWORD share;  // of a program holding the file open, or ~0 for none
        DWORD attributes;
        SaveFailure failure;
    };
    const Case cases[] = {
        {"read-only", ~0u, FILE_ATTRIBUTE_READONLY, SaveFailure::readOnly},
        {"held, read shared only", FILE_SHARE_READ, 0, SaveFailure::held},
        // Under Wine an open file is never renamed over, and this one cannot be written.
        {"held, read and delete shared", FILE_SHARE_READ | FILE_SHARE_DELETE, 0,
         SaveFailure::held},
        {"held, nothing shared", 0, 0, SaveFailure::held},
        {"held, write and delete shared but not read", FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
         SaveFailure::held},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The read-only case would otherwise leave its attribute on, and WriteBytes could not open
        // the file for the next case.
        SetFileAttributesW(folder.ini.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(folder.ini, old);
        if (c.attributes)
            SetFileAttributesW(folder.ini.c_str(), c.attributes);
        // The read-only case has no holder, as Hold asks for write access and a read-only file
        // refuses that.
        HANDLE holder = c.share == ~0u ? INVALID_HANDLE_VALUE : Hold(folder.ini, c.share);
        const SaveResult result = folder.Save(Content("new", 4000));
        // Closed before the content is checked, because a holder that shares nothing would keep
        // the check itself from reading the file.
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        CHECK(result.failure == c.failure);
        // The old content is still in the file itself, so no backup may be reported as its only
        // copy.
        CHECK_FALSE(result.backupLeft);
        CHECK(folder.Read() == old);
        CHECK(folder.Files() == kOnlyIni);
    }
    SUBCASE("a folder with the file's name")
    {
        // The loop above leaves a file named orvane.ini, and a directory cannot be created under a
        // name in use.
        folder.Clean();
        REQUIRE(CreateDirectoryW(folder.ini.c_str(), nullptr));
        CHECK(folder.Save("x").failure == SaveFailure::directory);
        RemoveDirectoryW(folder.ini.c_str());
    }
}

// Each moment of a save in place, as a kill there leaves the files: the settings file, the
// lock, the backup (the old content) and the new content's copy beside it. The steps of a
// save: lock, backup, copy, write, end of file, backup gone, copy gone, lock gone; and of a
// restore: the old content back, backup gone, copy gone. The next start restores the old
// content unless the file is whole, old or new; a save that wrote its file whole stays.
TEST_CASE("a kill at any moment of a save in place leaves the old or the new file")
{
    Folder folder;
    const std::string old = Content("old", 4000);
    const std::string fresh = Content("new", 6000);
    const std::string shorter = Content("new", 1000);
    struct Moment {
        const char* name;
        std::string file;  // "-" for no file
        bool lock;
        bool backup;
        std::string fresh;  // the new content's copy, "" for none
        std::string after;
    };
    const Moment moments[] = {
        {"the lock taken, nothing else yet", old, true, false, "", old},
        {"backup made", old, true, true, "", old},
        {"new content's copy beside it", old, true, true, fresh, old},
        {"written halfway over the old content", fresh.substr(0, 2000) + old.substr(2000), true,
         true, fresh, old},
        {"cut short where the old content ended", fresh.substr(0, 4000), true, true, fresh, old},
        {"shorter content written, end not yet set", shorter + old.substr(1000), true, true,
         shorter, old},
        {"shorter content written, end set", shorter, true, true, shorter, shorter},
        {"written whole, backup not yet removed", fresh, true, true, fresh, fresh},
        {"backup removed, copy not yet", fresh, true, false, fresh, fresh},
        {"copy removed, lock not yet", fresh, true, false, "", fresh},
        {"a lock left by a save killed where its holder could not remove it", fresh, false,
         false, "", fresh},
        {"the file emptied", "", true, true, fresh, old},
        {"the file gone", "-", true, true, fresh, old},
        {"a restore in place killed halfway", old.substr(0, 1000) + fresh.substr(1000, 3000),
         true, true, fresh, old},
        {"a restore's old content back, backup not yet removed", old, true, true, fresh, old},
        {"a restore's backup removed, copy not yet", old, true, false, fresh, old},
        {"no lock: a save of an older version killed in its write", fresh.substr(0, 3000), false,
         true, fresh, old},
    };
    auto lay = [&](const Moment& m) {
        if (m.file != "-")
            WriteBytes(folder.ini, m.file);
        if (m.lock)
            WriteBytes(folder.Beside(L".lock"), "");
        if (m.backup)
            WriteBytes(folder.Beside(L".bak"), old);
        if (!m.fresh.empty())
            WriteBytes(folder.Beside(L".new"), m.fresh);
    };
    for (const Moment& m : moments) {
        CAPTURE(std::string(m.name));
        folder.Clean();
        lay(m);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == m.after);
        CHECK(folder.Files() == kOnlyIni);

        // The same with the file held open without delete sharing: restored in place.
        if (m.file == "-")
            continue;
        lay(m);
        HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        RestoreInterruptedSave(folder.ini.c_str());
        CloseHandle(holder);
        CHECK(folder.Read() == m.after);
        CHECK(folder.Files() == kOnlyIni);
    }

    SUBCASE("a save in place that runs is left to finish on its own")
    {
        folder.Clean();
        const std::string torn = fresh.substr(0, 2000) + old.substr(2000);
        WriteBytes(folder.ini, torn);
        WriteBytes(folder.Beside(L".bak"), old);
        HANDLE lock = CreateFileW(folder.Beside(L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  0, nullptr, CREATE_NEW, 0, nullptr);
        REQUIRE(lock != INVALID_HANDLE_VALUE);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == torn);
        CloseHandle(lock);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == old);
        CHECK(folder.Files() == kOnlyIni);
    }
    SUBCASE("a backup held by an older version's save that runs is left to it")
    {
        folder.Clean();
        const std::string torn = fresh.substr(0, 2000) + old.substr(2000);
        WriteBytes(folder.ini, torn);
        WriteBytes(folder.Beside(L".bak"), old);
        HANDLE saving = CreateFileW(folder.Beside(L".bak").c_str(), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(saving != INVALID_HANDLE_VALUE);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == torn);
        CloseHandle(saving);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == old);
    }
    SUBCASE("a save in place finishes a killed one before it makes its own backup")
    {
        folder.Clean();
        WriteBytes(folder.ini, fresh.substr(0, 2000) + old.substr(2000));
        WriteBytes(folder.Beside(L".bak"), old);
        WriteBytes(folder.Beside(L".new"), fresh);
        WriteBytes(folder.Beside(L".lock"), "");
        HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        std::string torn;
        bool existed = false;
        SaveResult result;
        REQUIRE(ReadWholeFile(folder.ini.c_str(), torn, existed, result));
        CHECK(WriteWholeFile(folder.ini.c_str(), shorter, torn, existed));
        CloseHandle(holder);
        CHECK(folder.Read() == shorter);
        CHECK(folder.Files() == kOnlyIni);
    }
    SUBCASE("a save in place waits for the one that holds the lock")
    {
        folder.Clean();
        WriteBytes(folder.ini, old);
        HANDLE lock = CreateFileW(folder.Beside(L".lock").c_str(), GENERIC_READ | GENERIC_WRITE |
                                  DELETE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr);
        REQUIRE(lock != INVALID_HANDLE_VALUE);
        HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        // The other save ends half a second later; this one then writes.
        HANDLE release = CreateThread(nullptr, 0, CloseLater, lock, 0, nullptr);
        const ULONGLONG began = GetTickCount64();
        CHECK(folder.Save(shorter));
        CHECK(GetTickCount64() - began >= 400);
        WaitForSingleObject(release, INFINITE);
        CloseHandle(release);
        CloseHandle(holder);
        CHECK(folder.Read() == shorter);
        CHECK(folder.Files() == kOnlyIni);
    }
}

TEST_CASE("the sweep removes only temporary files that no running save can own")
{
    Folder folder;
    WriteBytes(folder.ini, "[Other]\r\nfoo=bar\r\n");
    // A pid that no process has, and one of a process that runs beside this one.
    const DWORD ended = 0x7ffffff0;
    // Stops the test if this pid can be opened, since the rows for an ended process would then
    // mean something else.
    REQUIRE(OpenProcess(SYNCHRONIZE, FALSE, ended) == nullptr);
    DWORD running = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running;
         more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId())
            running = entry.th32ProcessID;
    CloseHandle(snapshot);
    REQUIRE(running != 0);
    const DWORD here = MachineTag();
    // XOR with a constant other than zero always gives a different number, so this tag cannot
    // equal the machine's own.
    const DWORD elsewhere = here ^ 0x5a5a5a5a;

    struct Case {
        const char* name;
        DWORD machine;
        DWORD pid;
        bool old;
        bool readOnly;
        bool removed;
    };
    // With this machine's tag, a file goes only when its process has ended and the file is old as
    // well. With another tag, the old file goes and the recent one stays. A read-only file stays
    // although it is old.
    const Case cases[] = {
        {"this machine, ended, old", here, ended, true, false, true},
        {"this machine, ended, recent", here, ended, false, false, false},
        {"this machine, running, old", here, running, true, false, false},
        {"this machine, this process, old", here, GetCurrentProcessId(), true, false, false},
        {"another machine, old", elsewhere, ended, true, false, true},
        {"another machine, recent", elsewhere, running, false, false, false},
        {"read-only, old", elsewhere, ended, true, true, false},
    };
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The two halves of the time are joined into one 64-bit number so that the subtraction can
    // borrow from the upper half.
    ULARGE_INTEGER past;
    past.LowPart = now.dwLowDateTime;
    past.HighPart = now.dwHighDateTime;
    // File times count in units of 100 nanoseconds, so the added 10000000 puts the file one second
    // past the age limit.
    past.QuadPart -= kStaleTempAge + 10000000ull;
    const FILETIME oldTime = {past.LowPart, past.HighPart};
    std::vector<std::wstring> kept = kOnlyIni;
    DWORD random = 0x1234abcd;
    for (const Case& c : cases) {
        // The last number grows with each case. Without that, the first two rows, with the same
        // machine and pid, would get the same file name.
        const std::wstring name = TempName(folder.ini.c_str(), c.machine, c.pid, random++);
        REQUIRE(!name.empty());
        WriteBytes(name, "x");
        if (c.old) {
            HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            // Only the time of the last write is set; the nulls leave the creation and access
            // times alone.
            SetFileTime(file, nullptr, nullptr, &oldTime);
            CloseHandle(file);
        }
        if (c.readOnly)
            SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY);
        // TempName gives a full path while Files() gives bare names, so the folder and the
        // backslash after it are cut off.
        if (!c.removed)
            kept.push_back(name.substr(folder.dir.size() + 1));
    }
    // Names like the scheme's but not of it, all old.
    for (const wchar_t* name :
         {L"other.ini.01234567-7ffffff0-01234567.tmp", L"orvane.ini.0123456-7ffffff0-01234567.tmp",
          L"orvane.ini.01234567-7ffffff0-0123456g.tmp", L"orvane.ini.01234567--01234567.tmp",
          L"orvane.ini.7ffffff0.tmp", L"orvane.ini.01234567-7ffffff0-01234567.tmp.bak",
          L"orvane.ini.01234567-7FFFFFF0-01234567.tmp"}) {
        const std::wstring path = folder.dir + L"\\" + name;
        WriteBytes(path, "x");
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        SetFileTime(file, nullptr, nullptr, &oldTime);
        CloseHandle(file);
        kept.push_back(name);
    }
    // Files() returns sorted names, so the expected list needs the same order.
    std::sort(kept.begin(), kept.end());
    RemoveStaleTemps(folder.ini.c_str());
    CHECK(folder.Files() == kept);
}

// A small file system of its own, mounted by the test command (tests/win/app/full-disk.sh) and
// named by ORVANE_FULL_DISK; without it the case says so and passes.
TEST_CASE("a full disk leaves the old file untouched, held or not")
{
    wchar_t root[MAX_PATH] = L"";
    if (!GetEnvironmentVariableW(L"ORVANE_FULL_DISK", root, MAX_PATH)) {
        MESSAGE("ORVANE_FULL_DISK is not set: no small file system to fill");
        return;
    }
    const std::wstring ini = std::wstring(root) + L"\\orvane.ini";
    const std::wstring filler = std::wstring(root) + L"\\filler";
    const std::string old = Content("old", 20000);
    for (const bool held : {false, true}) {
        // The smaller size equals the old content's, and the save is still expected to report no
        // space.
        for (const size_t size : {size_t{20000}, size_t{200000}}) {
            CAPTURE(held);
            CAPTURE(size);
            // The filler of the round before must go first, or the disk would be too full to write
            // the old content again.
            DeleteFileW(filler.c_str());
            SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
            WriteBytes(ini, old);
            // Everything else taken: the file system holds the old file and little more.
            HANDLE fill = CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            REQUIRE(fill != INVALID_HANDLE_VALUE);
            const std::string block(4096, 'f');
            DWORD written = 0;
            // Ends when a write fails or stores less than a whole block. The filler stays on disk
            // after its handle is closed, and so keeps the space taken.
            while (WriteFile(fill, block.data(), static_cast<DWORD>(block.size()), &written,
                             nullptr) &&
                   written == block.size()) {
            }
            CloseHandle(fill);
            HANDLE holder = held ? Hold(ini, FILE_SHARE_READ | FILE_SHARE_WRITE) : INVALID_HANDLE_VALUE;
            std::string read;
            bool existed = false;
            SaveResult result;
            REQUIRE(ReadWholeFile(ini.c_str(), read, existed, result));
            // The write gets the content and the flag that the read has just returned, as in
            // Folder::Save.
            result = WriteWholeFile(ini.c_str(), Content("new", size), read, existed);
            if (holder != INVALID_HANDLE_VALUE)
                CloseHandle(holder);
            CHECK(result.failure == SaveFailure::noSpace);
            CHECK(ReadBytes(ini) == old);
            std::vector<std::wstring> names;
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW((std::wstring(root) + L"\\*").c_str(), &found);
            REQUIRE(search != INVALID_HANDLE_VALUE);
            // The check on the first character drops the entries for the folder and its parent.
            do
                if (found.cFileName[0] != L'.')
                    names.push_back(found.cFileName);
            while (FindNextFileW(search, &found));
            FindClose(search);
            std::sort(names.begin(), names.end());
            // A save that ran out of space must also take away whatever temporary file or backup
            // it had begun.
            CHECK(names == std::vector<std::wstring>{L"filler", L"orvane.ini"});
        }
    }
    DeleteFileW(filler.c_str());
    DeleteFileW(ini.c_str());
}

TEST_CASE("a failed save is told with the file, the reason and what became of the old content")
{
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const wchar_t path[] = L"C:\\Tools\\orvane.ini";
    struct Case {
        SaveFailure failure;
        DWORD code;
        bool backupLeft;
        const wchar_t* reason;  // a part of the text that only this reason gives
    };
    const Case cases[] = {
        {SaveFailure::readOnly, 0, false, L"読み取り専用"},
        {SaveFailure::directory, 0, false, L"フォルダー"},
        {SaveFailure::held, ERROR_SHARING_VIOLATION, false, L"ほかのプログラム"},
        {SaveFailure::noSpace, ERROR_DISK_FULL, false, L"空き領域"},
        {SaveFailure::system, ERROR_ACCESS_DENIED, false, L"エラー 5: "},
        {SaveFailure::noSpace, ERROR_DISK_FULL, true, L"C:\\Tools\\orvane.ini.bak"},
    };
    for (const Case& c : cases) {
        SaveResult result;
        result.failure = c.failure;
        result.code = c.code;
        result.backupLeft = c.backupLeft;
        const std::wstring text = SaveFailureText(module, path, result);
        CAPTURE(static_cast<int>(c.failure));
        CHECK(text.find(path) != std::wstring::npos);
        CHECK(text.find(c.reason) != std::wstring::npos);
        CHECK((text.find(L"元の内容がそのまま残っています") != std::wstring::npos) == !c.backupLeft);
        CHECK(text.find(L"%") == std::wstring::npos);
    }
    CHECK(SaveFailureText(module, path, SaveResult()).empty());

    SUBCASE("a name too long for the suffix: the backup as it was made")
    {
        // The backup's name is cut short to fit a folder, and its path is long: the text names
        // that file, as a user would type it.
        const std::wstring name = L"orvane" + std::wstring(244, L'x') + L".ini";
        const std::wstring longPath = std::wstring(L"C:\\Tools\\") + name;
        SaveResult result;
        result.failure = SaveFailure::noSpace;
        result.code = ERROR_DISK_FULL;
        result.backupLeft = true;
        const std::wstring made = SideName(longPath.c_str(), L".bak");
        REQUIRE(made == L"\\\\?\\C:\\Tools\\" + name.substr(0, 251) + L".bak");
        const std::wstring text = SaveFailureText(module, longPath.c_str(), result);
        CHECK(text.find(L"C:\\Tools\\" + name.substr(0, 251) + L".bak") != std::wstring::npos);
        CHECK(text.find(longPath + L".bak") == std::wstring::npos);
        CHECK(text.find(L"\\\\?\\") == std::wstring::npos);
    }

    SUBCASE("in English, the system's reason too")
    {
        SetUiLanguage(UiLanguage::english);
        SaveResult result;
        result.failure = SaveFailure::system;
        result.code = ERROR_ACCESS_DENIED;
        const std::wstring text = SaveFailureText(module, path, result);
        SetUiLanguage(SystemLanguage());
        CHECK(text.rfind(L"The settings could not be saved.", 0) == 0);
        CHECK(text.find(L"Error 5: Access") != std::wstring::npos);
        CHECK(text.find(L"its old content is still there") != std::wstring::npos);
    }
}

int RunSaveChild(const char* path, const char* unit, const char* start)
{
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, start);
    if (!event || WaitForSingleObject(event, 60000) != WAIT_OBJECT_0)
        return 2;
    CloseHandle(event);
    SettingsRecord record = DefaultSettings();
    record.unit = std::atoi(unit);
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    const SaveResult result = SaveSettingsFile(wide, record);
    return result ? 0 : static_cast<int>(result.code ? result.code : 1);
}

// Two copies of the program that end at once while another program holds the file open, so
// that both save in place: neither fails for the other's side files, the file ends as one of
// them wrote it, and nothing is left beside it. Each round starts two copies of this test
// program that wait for one event and then save.
TEST_CASE("two copies saving in place at once both succeed, and the file is one copy's")
{
    Folder folder(L"concurrent-saves");
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    auto composed = [&](const std::string& old, int unit) {
        SettingsRecord record = DefaultSettings();
        record.unit = unit;
        return ini::Compose(old, SettingsSections(record), PlatformTextRules());
    };
    const std::string initial = composed("[Other]\r\nfoo=bar\r\n", 100);
    WriteBytes(folder.ini, initial);
    HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
    REQUIRE(holder != INVALID_HANDLE_VALUE);
    char narrowIni[MAX_PATH];
    WideCharToMultiByte(CP_ACP, 0, folder.ini.c_str(), -1, narrowIni, MAX_PATH, nullptr, nullptr);
    int failed = 0;
    for (int round = 0; round < 20; ++round) {
        CAPTURE(round);
        char name[64];
        wsprintfA(name, "orvane-save-start-%lu-%d", GetCurrentProcessId(), round);
        HANDLE start = CreateEventA(nullptr, TRUE, FALSE, name);
        REQUIRE(start);
        const int units[2] = {110 + round, 160 + round};
        PROCESS_INFORMATION copies[2] = {};
        for (int k = 0; k < 2; ++k) {
            char command[MAX_PATH * 3];
            char exe[MAX_PATH];
            WideCharToMultiByte(CP_ACP, 0, module, -1, exe, MAX_PATH, nullptr, nullptr);
            wsprintfA(command, "\"%s\" --save-child \"%s\" %d %s", exe, narrowIni, units[k], name);
            STARTUPINFOA startup{};
            startup.cb = sizeof(startup);
            REQUIRE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &copies[k]));
        }
        // Both are waiting for the event once they are idle; then both end at once.
        for (const PROCESS_INFORMATION& copy : copies)
            WaitForInputIdle(copy.hProcess, 5000);
        Sleep(300);
        SetEvent(start);
        for (const PROCESS_INFORMATION& copy : copies) {
            REQUIRE(WaitForSingleObject(copy.hProcess, 60000) == WAIT_OBJECT_0);
            DWORD code = 1;
            GetExitCodeProcess(copy.hProcess, &code);
            CHECK(code == 0);
            failed += code != 0;
            CloseHandle(copy.hProcess);
            CloseHandle(copy.hThread);
        }
        CloseHandle(start);
        // Read through the holder's handle: the file is open for writing.
        std::string now(1 << 16, '\0');
        DWORD read = 0;
        SetFilePointer(holder, 0, nullptr, FILE_BEGIN);
        ReadFile(holder, &now[0], static_cast<DWORD>(now.size()), &read, nullptr);
        now.resize(read);
        CHECK((now == composed(initial, units[0]) || now == composed(initial, units[1])));
        CHECK(folder.Files() == kOnlyIni);
    }
    CloseHandle(holder);
    MESSAGE("20 rounds of two copies saving into a held file: " << failed << " failed saves");
}
