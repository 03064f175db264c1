// Times the settings file's save on files that used to make an exit take minutes: 50 MB of
// another program's keys around the program's sections, 20,000 repeated position sections, and
// an ordinary file; each through a replaced copy and, held open by another program, in place.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "settings/IniCompose.h"
#include "settings/SafeFile.h"
#include "bench/Timing.h"

namespace {

using bench::Now;

// Replaces the file at path with bytes and returns true only when every byte was written. The
// share mode is 0, so the open fails while another handle to the file exists; Save therefore calls
// this before it opens its holder.
bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return written == bytes.size();
}

// The program's sections as a save writes them: 23 keys, ten handles, seven keys, two handles.
std::vector<ini::Section> Program()
{
    std::vector<ini::Key> mirelo;
    // Indexing the hex digits gives IroMake0 to IroMakeF: i = 10 makes IroMakeA. With the seven
    // names below that is 23 keys.
    for (int i = 0; i < 16; ++i)
        mirelo.push_back({"IroMake" + std::string(1, "0123456789ABCDEF"[i]), "1052688"});
    for (const char* key : {"Temae", "Reverse", "Haikei", "MaruIro", "FuchiIro", "MemoriIro",
                            "ScaleShow"})
        mirelo.push_back({key, "1"});
    std::vector<ini::Key> ruler;
    std::vector<ini::Key> scale;
    for (int i = 0; i < 10; ++i) {
        char x[8];
        char y[8];
        // One letter, three digits and the terminator take 5 of the 8 bytes; i = 9 gives X009.
        std::snprintf(x, sizeof(x), "X%03x", i);
        std::snprintf(y, sizeof(y), "Y%03x", i);
        ruler.push_back({x, std::to_string(300 + 50 * i)});
        ruler.push_back({y, "500"});
        // Only handles 0 and 1 also go to the scale, at x = 64 and 164.
        if (i < 2) {
            scale.push_back({x, std::to_string(64 + 100 * i)});
            scale.push_back({y, "64"});
        }
    }
    return {{"Mirelo", false, mirelo},
            {"MireloPos", true, ruler},
            {"Scale", false, {{"Unit", "100"}, {"Seigen", "0"}}},
            {"ScalePos", true, scale}};
}

// Appends whole lines until the text reaches the requested size, so the result overshoots by less
// than one line and ends in CRLF, which lets a section header follow it directly.
std::string OtherKeys(size_t bytes)
{
    std::string text = "[Other]\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "Key" + std::to_string(i) + "=value of another program's key number " +
            std::to_string(i) + "\r\n";
    return text;
}

// Seconds for each phase of a save; main multiplies by 1e3 to print milliseconds.
struct Timing {
    double read = 0;
    double compose = 0;
    double write = 0;
};

// One save of the file at path: read, composed, written; the best of a few runs, each from the
// same old file.
Timing Save(const std::wstring& path, const std::string& old, bool held, int runs)
{
    // Starts far above a real time, so that the first run replaces every field.
    Timing best{1e9, 1e9, 1e9};
    for (int run = 0; run < runs; ++run) {
        // The run before left its composed output in the file, so the old bytes are put back
        // first.
        WriteBytes(path, old);
        // The holder shares reading and writing but not deletion: the file can still be opened and
        // written, but not replaced or deleted under it.
        HANDLE holder = held ? CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                             : INVALID_HANDLE_VALUE;
        const double t0 = Now();
        std::string bytes;
        bool existed = false;
        SaveResult result;
        ReadWholeFile(path.c_str(), bytes, existed, result);
        const double t1 = Now();
        // Building the section list with Program() counts towards the compose time.
        const std::string content = ini::Compose(bytes, Program(), PlatformTextRules());
        const double t2 = Now();
        result = WriteWholeFile(path.c_str(), content, bytes, existed);
        const double t3 = Now();
        // Closed after t3, so it is not timed, and before the next run, whose WriteBytes needs the
        // file unshared.
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        if (!result)
            std::printf("  (save failed: %d, error %lu)\n", static_cast<int>(result.failure),
                        result.code);
        // Each phase keeps its own minimum, so the printed total may combine different runs.
        best.read = std::min(best.read, t1 - t0);
        best.compose = std::min(best.compose, t2 - t1);
        best.write = std::min(best.write, t3 - t2);
    }
    return best;
}

}  // namespace

int main()
{
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path = module;
    // Keeps the folder with its trailing separator; without a separator, npos + 1 wraps to 0 and
    // the bare file name remains.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"settings-bench.ini";

    std::string repeated = "[Other]\r\nfoo=bar\r\n";
    // Each section takes 45 bytes, about 900,000 in all.
    for (int i = 0; i < 20000; ++i)
        repeated += "[MireloPos]\r\nX000=5\r\nY000=6\r\nX001=7\r\nY001=8\r\n";
    const std::string program = ini::Compose("", Program());
    struct File {
        const char* name;
        std::string bytes;
    };
    // 25u << 20 is 26,214,400 bytes on each side of the program's sections; the second block
    // repeats the [Other] header and numbers its keys from 0 again.
    const File files[] = {
        {"ordinary file", OtherKeys(600) + program},
        {"50 MB of another program's keys", OtherKeys(25u << 20) + program + OtherKeys(25u << 20)},
        {"20,000 repeated position sections", repeated + program},
    };
    std::printf("settings save: read, composition and write (best of 3, ms)\n");
    for (const File& file : files) {
        for (const bool held : {false, true}) {
            const Timing t = Save(path, file.bytes, held, 3);
            std::printf("%-36s %-9s %9zu bytes: read %8.2f  compose %8.2f  write %8.2f  total "
                        "%8.2f\n",
                        file.name, held ? "in place" : "replaced", file.bytes.size(),
                        t.read * 1e3, t.compose * 1e3, t.write * 1e3,
                        (t.read + t.compose + t.write) * 1e3);
        }
    }
    DeleteFileW(path.c_str());
    return 0;
}
