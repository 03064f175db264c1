// The settings file's safe write on disk: the copy that replaces the file, the backup and the
// write in place for a file that cannot be replaced, what a kill at each moment of that leaves
// and how the next start restores it, the sweep of temporary files, and a full disk.
#include <doctest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

#include "AppTestSupport.h"
#include "resources/Language.h"
#include "settings/SafeFile.h"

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
// backup (old content) and the new content's copy beside it. The next start restores the old
// content unless the file is whole, old or new.
TEST_CASE("a kill at any moment of a save in place leaves the old or the new file")
{
    Folder folder;
    const std::string old = Content("old", 4000);
    const std::string fresh = Content("new", 6000);
    const std::string shorter = Content("new", 1000);
    struct Moment {
        const char* name;
        std::string file;  // "-" for no file
        bool backup;
        std::string fresh;  // the new content's copy, "" for none
        std::string after;
    };
    // The torn files are cut from 4000 old and 6000 new bytes. Halfway is 2000 new bytes followed
    // by the last 2000 old ones. The one cut short has 4000 correct new bytes out of 6000 and
    // still goes back to the old content, so a matching start does not make a file whole. The
    // shorter content has 1000 new bytes with 3000 old ones behind them.
    const Moment moments[] = {
        {"backup written, nothing else yet", old, true, "", old},
        {"new content's copy beside it", old, true, fresh, old},
        {"written halfway over the old content", fresh.substr(0, 2000) + old.substr(2000), true,
         fresh, old},
        {"cut short where the old content ended", fresh.substr(0, 4000), true, fresh, old},
        {"shorter content written, end not yet set", shorter + old.substr(1000), true, shorter,
         old},
        {"written whole, backup not yet removed", fresh, true, fresh, fresh},
        {"backup removed, copy left", fresh, false, fresh, fresh},
        {"the file emptied", "", true, fresh, old},
        {"the file gone", "-", true, fresh, old},
        {"a restore in place killed halfway", old.substr(0, 1000) + fresh.substr(1000, 3000),
         true, "", old},
    };
    for (const Moment& m : moments) {
        CAPTURE(std::string(m.name));
        folder.Clean();
        // After Clean() there is no file, which is what "-" asks for; an empty string writes a
        // file of no bytes instead.
        if (m.file != "-")
            WriteBytes(folder.ini, m.file);
        if (m.backup)
            WriteBytes(folder.Beside(L".bak"), old);
        if (!m.fresh.empty())
            WriteBytes(folder.Beside(L".new"), m.fresh);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == m.after);
        // The backup and the copy must be gone whichever content was kept.
        CHECK(folder.Files() == kOnlyIni);

        // The same with the file held open without delete sharing: restored in place.
        if (m.file == "-")
            continue;
        // The restore above has just left the settings file alone in the folder, so writing the
        // files again rebuilds the same moment. A missing file cannot be held open, which is why
        // that case stops before this.
        WriteBytes(folder.ini, m.file);
        if (m.backup)
            WriteBytes(folder.Beside(L".bak"), old);
        if (!m.fresh.empty())
            WriteBytes(folder.Beside(L".new"), m.fresh);
        HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        RestoreInterruptedSave(folder.ini.c_str());
        CloseHandle(holder);
        CHECK(folder.Read() == m.after);
        CHECK(folder.Files() == kOnlyIni);
    }

    SUBCASE("a backup held by a save that runs is left to it")
    {
        folder.Clean();
        const std::string torn = fresh.substr(0, 2000) + old.substr(2000);
        WriteBytes(folder.ini, torn);
        WriteBytes(folder.Beside(L".bak"), old);
        // While this handle is open nobody else can get write or delete access to the backup. The
        // restore must then leave the mixed file as it is; after the handle is closed, the same
        // call puts the old content back.
        HANDLE saving = CreateFileW(folder.Beside(L".bak").c_str(), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(saving != INVALID_HANDLE_VALUE);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == torn);
        CloseHandle(saving);
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Read() == old);
    }
    SUBCASE("a save finishes an interrupted one before it makes its own backup")
    {
        folder.Clean();
        WriteBytes(folder.ini, fresh.substr(0, 2000) + old.substr(2000));
        WriteBytes(folder.Beside(L".bak"), old);
        HANDLE holder = Hold(folder.ini, FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        // The restore has to come first: it puts the old content back and clears the backup, so
        // the save that follows reads whole old content and not the mixed 4000 bytes.
        RestoreInterruptedSave(folder.ini.c_str());
        CHECK(folder.Save(shorter));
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
    // The last row repeats the full disk with a backup left, where the text has to give the path
    // of the .bak file. ERROR_ACCESS_DENIED is 5, hence the number in the row before it.
    const Case cases[] = {
        {SaveFailure::readOnly, 0, false, L"読み取り専用"},
        {SaveFailure::directory, 0, false, L"フォルダー"},
        {SaveFailure::held, ERROR_SHARING_VIOLATION, false, L"ほかのプログラム"},
        {SaveFailure::noSpace, ERROR_DISK_FULL, false, L"空き領域"},
        {SaveFailure::system, ERROR_ACCESS_DENIED, false, L"エラー 5: "},
        {SaveFailure::noSpace, ERROR_DISK_FULL, true, L"C:\\Tools\\orvane.ini.bak"},
    };
    for (const Case& c : cases) {
        // The result is filled in by hand, so no save runs and the path need not exist.
        SaveResult result;
        result.failure = c.failure;
        result.code = c.code;
        result.backupLeft = c.backupLeft;
        const std::wstring text = SaveFailureText(module, path, result);
        CAPTURE(static_cast<int>(c.failure));
        CHECK(text.find(path) != std::wstring::npos);
        CHECK(text.find(c.reason) != std::wstring::npos);
        // Comparing two truth values tests both directions: the sentence that the old content is
        // still there must appear when no backup is left, and must be absent when one is.
        CHECK((text.find(L"元の内容がそのまま残っています") != std::wstring::npos) == !c.backupLeft);
        // A percent sign in the finished text would be a placeholder that was never filled in.
        CHECK(text.find(L"%") == std::wstring::npos);
    }
    // A default result stands for success and gives no text.
    CHECK(SaveFailureText(module, path, SaveResult()).empty());

    SUBCASE("in English, the system's reason too")
    {
        SetUiLanguage(UiLanguage::english);
        SaveResult result;
        result.failure = SaveFailure::system;
        result.code = ERROR_ACCESS_DENIED;
        const std::wstring text = SaveFailureText(module, path, result);
        // The language applies beyond this test, so it is set back as soon as the text is made,
        // ahead of the checks.
        SetUiLanguage(SystemLanguage());
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // text begins.
        CHECK(text.rfind(L"The settings could not be saved.", 0) == 0);
        CHECK(text.find(L"Error 5: Access") != std::wstring::npos);
        CHECK(text.find(L"its old content is still there") != std::wstring::npos);
    }
}
