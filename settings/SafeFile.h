// Writing the settings file so that no moment of a save loses it: a temporary copy beside it
// that takes its place, or, where the file cannot be replaced, a backup first and the new
// content in place; the restore of an interrupted save, and the sweep of what killed saves left.
#pragma once
#include <windows.h>

#include <string>

#include "settings/IniCompose.h"

// Why a save did not reach the file; none when it did.
enum class SaveFailure {
    none,
    readOnly,    // the file is read-only: it is never written
    directory,   // a folder has the file's name
    held,        // another program holds the file open so that it can be neither read nor
                 // replaced nor written
    noSpace,     // the disk is full
    system,      // any other error, in SaveResult::code
};

struct SaveResult {
    SaveFailure failure = SaveFailure::none;
    DWORD code = 0;          // the system's error code of the step that failed
    bool backupLeft = false;  // the old content is only in the backup, for the next start
    explicit operator bool() const
    {
        return failure == SaveFailure::none;
    }
};

// The file's whole content in one read (empty for a file that does not exist, with existed
// false). False when it exists but cannot be read, with the error in result.
bool ReadWholeFile(const wchar_t* path, std::string& bytes, bool& existed, SaveResult& result);

// The new content of the file at path, from its old content (as ReadWholeFile gave it):
// - written with one write into a temporary file beside it ("<name>.<machine>-<pid>-<random>.tmp",
//   never an existing file), flushed, and moved over the file in one step; or, when the file
//   cannot be replaced (held open without delete sharing),
// - a complete backup of the file's content beside it ("<name>.bak", flushed, kept open while
//   it is needed), a copy of the new content beside that ("<name>.new") and the new content in
//   place with one write and the file's end set; the backup goes afterwards, then the copy.
//   A write that fails in place puts the old content back. One such save runs on a file at a
//   time: it holds "<name>.lock" open, unshared, from before its backup to after its copy
//   goes, and another copy's save in place waits for it (up to ten seconds), so that the
//   last to end writes.
// Nothing is written in place when the copy or the backup cannot be made (a full disk, a folder
// that cannot be written). Temporary files of saves that cannot still be running go first.
SaveResult WriteWholeFile(const wchar_t* path, const std::string& content,
                          const std::string& old, bool existed);

// Finishes what a save that was killed left: where the backup of an in-place save is still
// there and the file is neither its old nor its new content (missing, empty, cut short or
// half written), the backup is put back; then the backup goes, then the new content's copy.
// A copy without a backup is a leftover of a save that ended. Nothing while another copy of
// the program is saving in place; a lock file that a killed save left goes.
void RestoreInterruptedSave(const wchar_t* path);

// Removes the temporary files of this scheme beside the file at path that cannot belong to a
// save still running on any machine: older than kStaleTempAge and, for this machine's, of a
// process that has ended. Read-only files and anything named otherwise are left alone.
void RemoveStaleTemps(const wchar_t* path);

// The age after which a temporary file cannot belong to a running save: saves last seconds,
// and machines sharing a folder may disagree about the time by minutes.
constexpr ULONGLONG kStaleTempAge = 60ull * 60 * 10000000;  // one hour, in file time units

// The name of a file beside path with a suffix: "<name><suffix>", the name cut short where it
// would pass the longest name a folder holds, and the path in its long form ("\\?\...") where
// it would pass MAX_PATH. Empty when not even one character of the name fits.
std::wstring SideName(const wchar_t* path, const wchar_t* suffix);

// The temporary name of one save: "<name>.<machine>-<pid>-<random>.tmp" beside path, with
// eight, up to eight and eight lower-case hexadecimal digits, made by SideName. MachineTag is
// this machine's, a hash of its name.
std::wstring TempName(const wchar_t* path, DWORD machine, DWORD pid, DWORD random);
DWORD MachineTag();

// The platform's ANSI code page, for the composition.
const ini::TextRules& PlatformTextRules();

// What a user is told of a save that failed: the file, the reason and what became of the old
// content, from the string table of module.
std::wstring SaveFailureText(HINSTANCE module, const wchar_t* path, const SaveResult& result);
