// Hostile settings files at scale: each file, generated from a seed and its index, goes through
// the program's real start and exit on real windows, and the outcome of every file is counted.
//
//   orvane_hostile_settings.exe [--seed S] [--first I] [--count N] [--jobs J] [--limit SECONDS]
//   orvane_hostile_settings.exe --dump I PATH [--seed S]     writes file I of seed S to PATH
//
// --fault-at I makes file I raise an access violation, file I+1 hang and file I+2 abort, to
// see that the run reports each against its file and goes on.
//
// The first form runs files I .. I+N-1 in child processes (J at a time, each a copy of this
// program named after the run, so that each has its own settings file beside it) and prints
// the counts by outcome; it fails when any file did not end "ok". A child that crashes or
// outlives the time limit of one file is ended, that file is counted as its crash or hang, and
// the files after it go on in a new child.
//
// Per file, in a child: the rulers are constructed afresh, as a new process has them; the
// file is put beside the program; the main window is created (which reads the file and makes
// the reference-scale window, and both rulers are laid out) and then destroyed (which
// normalises both rulers and writes the file). Checked: every handle of both rulers lies on
// the screen after the start, each ruler has its image, its region and a window that holds
// its handles, the written file read back gives every value the program held at exit, and
// what was read back, saved again, is the same file byte for byte.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "shell/MainWindow.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Generation

struct Rng {
    explicit Rng(std::uint64_t seed) : state(seed) { }
    // splitmix64: every seed gives a full-quality stream, so neighbouring indices are unrelated.
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n)
    {
        return static_cast<int>(Next() % static_cast<std::uint64_t>(n));
    }
    int Between(int lo, int hi)
    {
        return lo + Below(hi - lo + 1);
    }
    bool Percent(int p)
    {
        return Below(100) < p;
    }
    template <size_t N> const char* Pick(const char* const (&list)[N])
    {
        return list[Below(static_cast<int>(N))];
    }
    std::uint64_t state;
};

// Numbers at, just beyond and far beyond the 32-bit limits, signed and unsigned.
const char* const kLimits[] = {
    "2147483647",
    "2147483646",
    "2147483648",
    "-2147483647",
    "-2147483648",
    "-2147483649",
    "4294967295",
    "4294967296",
    "-4294967295",
    "9223372036854775807",
    "-9223372036854775808",
    "18446744073709551615",
    "18446744073709551616",
    "99999999999999999999999999999999",
    "-99999999999999999999999999999999",
    "0",
    "-0",
    "1",
    "-1",
    "2",
    "255",
    "256",
    "65535",
    "65536",
};

// Text that is not a plain decimal number.
const char* const kJunk[] = {
    "",
    " ",
    "abc",
    " 12",
    "12 ",
    "+12",
    "+-1",
    "--5",
    "- 3",
    "0x1F",
    "0X7FFFFFFF",
    "0xFFFFFFFF",
    "0x",
    "0x80000000",
    "1e3",
    "12abc",
    "1.5",
    "\t7",
    "0777",
    "=5",
    "; 4",
    "\"12\"",
    "12=13",
    "0b101",
    "\xEF\xBC\x91\xEF\xBC\x92",  // full-width digits in UTF-8
    "\xC3\xA9",
    "\x80\xFF",
    "7\x01",
    "$100",
    "(3)",
    "1,000",
    "NaN",
    "inf",
    "-inf",
};

std::string Number(long long v)
{
    return std::to_string(v);
}

// A value for any numeric key: mostly plausible, often hostile.
std::string AnyValue(Rng& r, int plausibleLo, int plausibleHi)
{
    const int kind = r.Below(10);
    if (kind < 5)
        return Number(r.Between(plausibleLo, plausibleHi));
    if (kind < 8)
        return r.Pick(kLimits);
    return r.Pick(kJunk);
}

std::string ColorValue(Rng& r)
{
    if (r.Percent(60))
        return Number(static_cast<long long>(r.Next() & 0xFFFFFF));
    return AnyValue(r, -1, 16777216);
}

std::string UnitValue(Rng& r)
{
    static const char* const units[] = {"0",          "1",           "-1",         "49",   "50",
                                        "100",        "200",         "201",        "1000", "100000",
                                        "2147483647", "-2147483648", "2147483646", "-100"};
    return r.Percent(60) ? std::string(r.Pick(units)) : AnyValue(r, 50, 200);
}

std::string LockValue(Rng& r)
{
    static const char* const locks[] = {
        "0", "1", "2", "3", "-1", "-2147483648", "2147483647", "4294967297", "1x", "0x1", " 2"};
    return r.Pick(locks);
}

std::string LongText(Rng& r, char fill);

// A scale bar's length or a total: plausible decimals, then what a number must never be taken as.
std::string DecimalValue(Rng& r)
{
    static const char* const decimals[] = {
        "2",    "2.5", "0.25", "250",   "1e-05", "1e308", "1e309", "-1e309", "nan",  "-nan",
        "inf",  "0",   "-0",   "-2.5",  "2,5",   "2.5.5", ".",     "1e",     "0x1p3", "1e-400",
        "5e-324", "0.30000000000000004", "12345678901234567890", " 3 "};
    const int kind = r.Below(10);
    if (kind < 3) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", r.Between(1, 100000) / 64.0);
        return text;
    }
    if (kind < 8)
        return r.Pick(decimals);
    if (kind < 9)
        return std::string(static_cast<size_t>(r.Between(40, 10000)), '7');
    return r.Pick(kJunk);
}

// A unit's symbol, the count's name, or none of them.
std::string UnitNameValue(Rng& r)
{
    static const char* const names[] = {"km", "m", "cm", "mm", "mi", "yd", "ft", "in", "nmi",
                                        "units", "KM", "Mi", "metre", "", "k m", "nm", "unit",
                                        "km;", "\xEF\xBD\x8B\xEF\xBD\x8D"};
    return r.Percent(85) ? std::string(r.Pick(names)) : LongText(r, 'm');
}

struct Section {
    std::string name;
    std::vector<std::string> lines;
};

// Screen-sized plausible positions; the test display is of this order.
constexpr int kPlausibleX = 1400;
constexpr int kPlausibleY = 1100;

std::string Hex3(const char* axis, int i, bool upper)
{
    char key[16];
    std::snprintf(key, sizeof key, upper ? "%s%03X" : "%s%03x", axis, i);
    return key;
}

// The handle rows of one position section: counts from none to thousands, in one of several
// shapes, with keys missing, misspelt or repeated and values replaced by hostile ones.
std::vector<std::string> HandleLines(Rng& r)
{
    // Reading and writing a row of 255 handles takes the platform's profile calls seconds,
    // and a file of thousands of pairs more, so those rows are rare and the runs stay short.
    static const int small[] = {0, 1, 2, 2, 3, 3, 4, 5, 10};
    static const int edge[] = {254, 255, 256, 257};
    int n;
    const int pick = r.Below(1000);
    if (pick < 600)
        n = small[r.Below(9)];
    else if (pick < 983)
        n = r.Between(2, 40);
    else if (pick < 993)
        n = r.Between(41, 253);
    else if (pick < 998)
        n = edge[r.Below(4)];
    else
        n = r.Between(1000, 3000);  // thousands of pairs, most of them beyond what is read

    // A long curve through many handles takes seconds to lay out (millions of samples), so
    // rows of more than a dozen handles mostly keep close together; a few still go anywhere.
    static const int compactShapes[] = {1, 2, 3, 8, 9};
    const int shape = n > 12 && !r.Percent(2) ? compactShapes[r.Below(5)] : r.Below(8);
    const int x0 = r.Between(-100, kPlausibleX);
    const int y0 = r.Between(-100, kPlausibleY);
    const int hostileRate = r.Percent(50) ? 0 : r.Between(1, 30);
    const int dropRate = r.Percent(70) ? 0 : r.Between(1, 10);
    const bool upper = r.Percent(10);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(2 * n + 2));
    for (int i = 0; i < n; ++i) {
        long long x = 0;
        long long y = 0;
        switch (shape) {
        case 0:  // scattered over the screen
            x = r.Between(0, kPlausibleX);
            y = r.Between(0, kPlausibleY);
            break;
        case 1:  // all on one point
            x = x0;
            y = y0;
            break;
        case 2:  // one pixel apart in a row
            x = x0 + i;
            y = y0;
            break;
        case 3:  // alternating between two points one pixel apart
            x = x0 + (i % 2);
            y = y0;
            break;
        case 4:  // a zigzag of the usual kind
            x = x0 + (i % 2 ? 300 : 0);
            y = y0 + 40 * i;
            break;
        case 5:  // far off screen
            x = static_cast<long long>(r.Between(-1000000, 1000000)) * 2000;
            y = static_cast<long long>(r.Between(-1000000, 1000000)) * 2000;
            break;
        case 6:  // at the 32-bit limits
            x = r.Percent(50) ? 2147483646 : -2147483647 - 1;
            y = r.Percent(50) ? 2147483646 : -2147483647 - 1;
            break;
        case 7:  // spread across the whole 32-bit range
            x = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Next()));
            y = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Next()));
            break;
        case 8:  // scattered in a small box
            x = x0 + r.Below(24);
            y = y0 + r.Below(24);
            break;
        default:  // a zigzag three pixels wide
            x = x0 + (i % 2) * 3;
            y = y0 + 2 * i;
            break;
        }
        for (int axis = 0; axis < 2; ++axis) {
            if (dropRate && r.Percent(dropRate))
                continue;
            std::string value = Number(axis ? y : x);
            if (hostileRate && r.Percent(hostileRate))
                value = r.Percent(50) ? r.Pick(kLimits) : r.Pick(kJunk);
            std::string key = Hex3(axis ? "Y" : "X", i, upper);
            if (r.Percent(1))
                key[0] = static_cast<char>(key[0] + ('a' - 'A'));  // x000, y001: case variants
            lines.push_back(key + "=" + value);
        }
    }
    // Without the first key (X000, or Y000 when X000 was dropped already); every key of a
    // short row can be gone by now.
    if (!lines.empty() && r.Percent(10))
        lines.erase(lines.begin());
    if (r.Percent(10)) {
        // The lines in a shuffled order.
        for (size_t i = lines.size(); i > 1; --i)
            std::swap(lines[i - 1], lines[static_cast<size_t>(r.Below(static_cast<int>(i)))]);
    }
    return lines;
}

std::vector<Section> CanonicalSections(Rng& r)
{
    // How many keys a file keeps: from almost none to all.
    const int keep = r.Percent(20) ? r.Between(0, 100) : 95;
    auto key = [&](Section& s, const std::string& name, const std::string& value) {
        if (r.Percent(keep))
            s.lines.push_back(name + "=" + value);
    };
    Section mirelo{"Mirelo", {}};
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "IroMake%X", i);
        key(mirelo, name, ColorValue(r));
    }
    key(mirelo, "Temae", r.Percent(70) ? Number(r.Below(2)) : AnyValue(r, 0, 1));
    key(mirelo, "Reverse", r.Percent(70) ? Number(r.Below(2)) : AnyValue(r, 0, 1));
    key(mirelo, "Haikei", ColorValue(r));
    key(mirelo, "MaruIro", ColorValue(r));
    key(mirelo, "FuchiIro", ColorValue(r));
    key(mirelo, "MemoriIro", ColorValue(r));
    key(mirelo, "ScaleShow", r.Percent(70) ? Number(r.Below(2)) : AnyValue(r, 0, 1));

    Section scale{"Scale", {}};
    key(scale, "Reverse", r.Percent(70) ? Number(r.Below(2)) : AnyValue(r, 0, 1));
    key(scale, "Unit", UnitValue(r));
    key(scale, "Haikei", ColorValue(r));
    key(scale, "MaruIro", ColorValue(r));
    key(scale, "FuchiIro", ColorValue(r));
    key(scale, "MemoriIro", ColorValue(r));
    key(scale, "Seigen", LockValue(r));
    key(scale, "Length", DecimalValue(r));
    key(scale, "LengthUnit", UnitNameValue(r));
    key(scale, "ReadUnit", UnitNameValue(r));

    Section total{"Total", {}};
    key(total, "Length", DecimalValue(r));
    key(total, "Pieces", AnyValue(r, 0, 40));
    key(total, "Unit", UnitNameValue(r));

    std::vector<Section> sections = {
        mirelo, {"MireloPos", HandleLines(r)}, scale, {"ScalePos", HandleLines(r)}, total};
    // Whole sections missing.
    for (size_t i = sections.size(); i-- > 0;)
        if (r.Percent(8))
            sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(i));
    return sections;
}

std::string LongText(Rng& r, char fill)
{
    const int length = r.Percent(50) ? r.Between(256, 4096) : r.Between(30000, 300000);
    return std::string(static_cast<size_t>(length), fill);
}

// Sections repeated or renamed, keys repeated, odd lines, very long lines and names.
void Disturb(Rng& r, std::vector<Section>& sections)
{
    if (sections.empty())
        return;
    auto any = [&]() -> Section& {
        return sections[static_cast<size_t>(r.Below(static_cast<int>(sections.size())))];
    };
    if (r.Percent(10)) {
        // A second section of the same name, later in the file, with other values.
        Section copy = any();
        for (std::string& line : copy.lines)
            if (r.Percent(50))
                line = line.substr(0, line.find('=') + 1) + AnyValue(r, -100, kPlausibleX);
        sections.push_back(copy);
    }
    if (r.Percent(10)) {
        // The same section in another case, beside or instead of the usual spelling.
        Section& s = any();
        std::string name = s.name;
        for (char& c : name)
            c = static_cast<char>(r.Percent(50) ? (c | 0x20) : (c & ~0x20));
        if (r.Percent(50))
            s.name = name;
        else
            sections.push_back(Section{name, s.lines});
    }
    if (r.Percent(10)) {
        // Keys repeated within a section, with other values or another case.
        Section& s = any();
        const size_t n = s.lines.size();
        for (size_t i = 0; i < n; ++i) {
            if (!r.Percent(30))
                continue;
            std::string line = s.lines[i];
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = line.substr(0, eq);
            if (r.Percent(50))
                for (char& c : key)
                    c = static_cast<char>(c ^ 0x20 * (c >= 'A' && c <= 'z' && r.Percent(50)));
            s.lines.push_back(key + "=" + AnyValue(r, -100, kPlausibleX));
        }
    }
    if (r.Percent(10)) {
        // Spaces and tabs round keys and values, comments and lines that are no key at all.
        Section& s = any();
        for (std::string& line : s.lines) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos && r.Percent(30))
                line = (r.Percent(50) ? " " : "\t") + line.substr(0, eq) + " = " +
                    line.substr(eq + 1) + (r.Percent(50) ? "  " : "");
        }
        s.lines.insert(s.lines.begin(), "; a comment");
        s.lines.push_back("no equals sign");
        s.lines.push_back("=value without key");
        s.lines.push_back("[unterminated section");
    }
    if (r.Percent(6)) {
        // A very long line, section name, key or value.
        Section& s = any();
        switch (r.Below(4)) {
        case 0:
            s.lines.push_back(LongText(r, 'z'));
            break;
        case 1:
            sections.push_back(Section{LongText(r, 'S'), {"X000=5"}});
            break;
        case 2:
            s.lines.push_back(LongText(r, 'K') + "=1");
            break;
        default:
            s.lines.push_back("Unit=" + LongText(r, '9'));
            break;
        }
    }
}

// Lines of another program's whose last byte starts a double-byte character of the Japanese
// code page, with an empty section after one of them, before, among and after the program's
// sections, and at the ends of the program's own lines. The profile functions read such a
// byte with the one after it, so that a lone CR or LF there ends no line.
void LeadBytes(Rng& r, std::vector<Section>& sections)
{
    static const char* const leads[] = {"\x93", "\x81", "\x9F", "\xE0", "\xFC", "\x82\xA0\x93"};
    static const char* const empty[] = {"ScalePos", "MireloPos", "Scale", "Mirelo", "Empty"};
    const int n = r.Between(1, 4);
    for (int i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>(r.Below(static_cast<int>(sections.size()) + 1));
        std::vector<Section> odd = {{"Other", {std::string("A=") + r.Pick(leads)}}};
        if (r.Percent(50))
            odd[0].lines.push_back(r.Pick(leads));
        if (r.Percent(60))
            odd.push_back({r.Pick(empty), {}});
        sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), odd.begin(), odd.end());
    }
    for (Section& section : sections)
        for (std::string& line : section.lines)
            if (r.Percent(5))
                line += r.Pick(leads);
}

enum class Encoding { Bytes, Utf8Bom, Utf16Le, Utf16Be, Utf16LeNoBom };

std::string Assemble(Rng& r, const std::vector<Section>& sections, bool loneBreaks = false)
{
    static const char* const endings[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    static const char* const lone[] = {"\n", "\r"};
    const bool mixed = r.Percent(5);
    const char* ending = loneBreaks ? r.Pick(lone) : r.Pick(endings);
    std::string text;
    for (const Section& s : sections) {
        text += "[" + s.name + "]" + ending;
        for (const std::string& line : s.lines) {
            text += line;
            text += mixed ? r.Pick(endings) : ending;
        }
    }
    if (r.Percent(8)) {
        // NUL and other binary bytes strewn over the text.
        const int n = r.Between(1, 40);
        for (int i = 0; i < n && !text.empty(); ++i) {
            const size_t at = static_cast<size_t>(r.Below(static_cast<int>(text.size())));
            const char byte = r.Percent(50) ? '\0' : static_cast<char>(r.Below(256));
            if (r.Percent(50))
                text[at] = byte;
            else
                text.insert(at, 1, byte);
        }
    }
    if (r.Percent(3)) {
        // A run of pure noise.
        const int n = r.Between(1, 5000);
        for (int i = 0; i < n; ++i)
            text += static_cast<char>(r.Below(256));
    }
    if (r.Percent(3) && !text.empty())
        text.resize(static_cast<size_t>(r.Below(static_cast<int>(text.size()))));  // cut short
    return text;
}

std::string Encode(Rng& r, const std::string& text)
{
    const int pick = r.Below(100);
    const Encoding encoding = pick < 70 ? Encoding::Bytes
        : pick < 78                     ? Encoding::Utf8Bom
        : pick < 88                     ? Encoding::Utf16Le
        : pick < 97                     ? Encoding::Utf16Be
                                        : Encoding::Utf16LeNoBom;
    if (encoding == Encoding::Bytes)
        return text;
    if (encoding == Encoding::Utf8Bom)
        return "\xEF\xBB\xBF" + text;
    // Each byte becomes one code unit, so binary bytes stay binary (NUL units included).
    std::string out;
    out.reserve(2 * text.size() + 2);
    const bool big = encoding == Encoding::Utf16Be;
    if (encoding != Encoding::Utf16LeNoBom)
        out += big ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        if (big) {
            out += '\0';
            out += c;
        } else {
            out += c;
            out += '\0';
        }
    }
    if (r.Percent(5))
        out.pop_back();  // an odd byte count
    return out;
}

// The bytes of file `index` of `seed`; the same pair always gives the same file.
std::string MakeFile(std::uint64_t seed, std::uint64_t index)
{
    Rng r(seed * 0x100000001B3ull ^ (index + 0x5851F42D4C957F2Dull));
    r.Next();
    switch (r.Below(50)) {
    case 0:
        return "";  // an empty file
    case 1: {
        static const char* const marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        return r.Pick(marks);  // nothing but a byte-order mark
    }
    default:
        break;
    }
    std::vector<Section> sections = CanonicalSections(r);
    Disturb(r, sections);
    // About one file in eight with lines that end in a lead byte, all ended by a lone CR or LF.
    const bool leads = r.Percent(12);
    if (leads)
        LeadBytes(r, sections);
    return Encode(r, Assemble(r, sections, leads));
}

// ---------------------------------------------------------------------------------------------
// One file through the start and the exit (in a child)

double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

std::uint64_t g_current = 0;  // the file being run, for the crash report
// The program's state, as wWinMain has it, and the module with its resources.
CMainWindow g_app;
HINSTANCE g_module = nullptr;
wchar_t g_windowClass[100];

void Out(const std::string& line)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
}

// A crash is this file's outcome; the parent goes on with the next file in a new child.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info)
{
    char line[96];
    std::snprintf(line, sizeof line, "R %llu crash exception 0x%08lX\n",
                  static_cast<unsigned long long>(g_current),
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    Out(line);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The rulers as a new process has them: static construction, then nothing.
void FreshRulers()
{
    g_app.~CMainWindow();
    new (&g_app) CMainWindow();
}

std::string ReadBytes(const wchar_t* path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char block[65536];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof(block), &read, nullptr) && read > 0)
        bytes.append(block, read);
    CloseHandle(file);
    return bytes;
}

void WriteBytes(const wchar_t* path, const std::string& bytes)
{
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

BOOL CALLBACK MatchMainWindow(HWND hwnd, LPARAM found)
{
    wchar_t name[100];
    GetClassNameW(hwnd, name, 100);
    if (lstrcmpW(name, g_windowClass) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

// This thread's main window; other processes on the display may have theirs.
HWND ThreadMainWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchMainWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string Format(const char* format, long long a, long long b = 0, long long c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

constexpr long long kHandleRadius = 10;

// What is wrong with a ruler after the start, or "" when nothing is: it has an image and a
// region, its window holds the region and every handle, the model's screen origin is where the
// window really is, and every handle lies on the screen.
std::string CheckLaidOut(const char* name, const CRuler& view, HWND window)
{
    const std::string who = name;
    if (!window || !IsWindow(window))
        return who + ": no window";
    if (view.count < 2 || view.count > 255)
        return who + Format(": %lld handles", view.count);
    if (!view.bitmap || !view.region)
        return who + ": not laid out (no image or no region)";
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, probe);
    RECT shape = {};
    GetRgnBox(probe, &shape);
    DeleteObject(probe);
    if (kind == ERROR || kind == NULLREGION)
        return who + ": the window holds no region";
    BITMAP image;
    if (!GetObjectW(view.bitmap, sizeof image, &image))
        return who + ": the image is no bitmap";
    RECT frame;
    GetWindowRect(window, &frame);
    const long long frameWidth = frame.right - frame.left;
    const long long frameHeight = frame.bottom - frame.top;
    if (frameWidth > image.bmWidth || frameHeight > image.bmHeight)
        return who +
            Format(": window %lld x %lld, image %lld wide", frameWidth, frameHeight,
                   image.bmWidth);
    if (shape.left < 0 || shape.top < 0 || shape.right > frameWidth || shape.bottom > frameHeight)
        return who +
            Format(": the region reaches %lld, %lld beyond a window %lld wide", shape.right,
                   shape.bottom, frameWidth);
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    if (view.screenOrigin.x != client.x + view.originX ||
        view.screenOrigin.y != client.y + view.originY)
        return who + ": the model's screen origin is not where the window is";
    const long long width = GetSystemMetrics(SM_CXSCREEN);
    const long long height = GetSystemMetrics(SM_CYSCREEN);
    for (int i = 0; i < view.count; ++i) {
        const long long wx = static_cast<long long>(view.originX) + view.xs.data[i];
        const long long wy = static_cast<long long>(view.originY) + view.ys.data[i];
        // The band can miss the tip of a one-pixel spike, but the handle's circle still
        // reaches into its window.
        if (wx < -kHandleRadius || wy < -kHandleRadius || wx > frameWidth + kHandleRadius ||
            wy > frameHeight + kHandleRadius)
            return who + Format(": handle %lld at (%lld, %lld) outside its window", i, wx, wy);
        const long long sx = client.x + wx;
        const long long sy = client.y + wy;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height)
            return who + Format(": handle %lld off the screen at (%lld, %lld)", i, sx, sy);
    }
    return "";
}

struct RulerValues {
    bool reversed;
    COLORREF colors[4];
    std::vector<POINT> handles;  // screen positions

    bool operator==(const RulerValues& o) const
    {
        if (reversed != o.reversed || handles.size() != o.handles.size())
            return false;
        for (int i = 0; i < 4; ++i)
            if (colors[i] != o.colors[i])
                return false;
        for (size_t i = 0; i < handles.size(); ++i)
            if (handles[i].x != o.handles[i].x || handles[i].y != o.handles[i].y)
                return false;
        return true;
    }
};

RulerValues ValuesOf(const CRuler& view)
{
    RulerValues v{
        view.reversed, {view.backColor, view.circleColor, view.edgeColor, view.markColor}, {}};
    for (int i = 0; i < view.count; ++i)
        v.handles.push_back(
            POINT{view.xs.data[i] + view.screenOrigin.x, view.ys.data[i] + view.screenOrigin.y});
    return v;
}

// Everything the settings file keeps.
struct Held {
    COLORREF custom[16];
    bool topmost;
    bool showScale;
    int unit;
    int lock;
    RulerValues ruler;
    RulerValues scale;
    double barLength;
    LengthUnit barUnit;
    LengthUnit readUnit;
    RouteTotal total;
};

Held HeldNow(bool topmost)
{
    Held held{};
    for (int i = 0; i < 16; ++i)
        held.custom[i] = g_app.customColors[i];
    held.topmost = topmost;
    held.showScale = g_app.ruler.showScale;
    held.unit = g_app.scale.unit;
    held.lock = g_app.scale.lock;
    held.ruler = ValuesOf(g_app.ruler);
    held.scale = ValuesOf(g_app.scale);
    held.barLength = g_app.scale.barLength;
    held.barUnit = g_app.scale.barUnit;
    held.readUnit = g_app.scale.readUnit;
    held.total = g_app.ruler.route;
    return held;
}

// The first value that differs between what the program held and what the file gave back.
std::string Compare(const Held& held, const Held& back)
{
    for (int i = 0; i < 16; ++i)
        if (held.custom[i] != back.custom[i])
            return Format("custom colour %lld: held %lld, read back %lld", i, held.custom[i],
                          back.custom[i]);
    if (held.topmost != back.topmost)
        return "topmost flag";
    if (held.showScale != back.showScale)
        return "scale shown flag";
    if (held.unit != back.unit)
        return Format("unit: held %lld, read back %lld", held.unit, back.unit);
    if (!(held.barLength > 0.0) || !std::isfinite(held.barLength))
        return "scale bar length held that is no length";
    if (!(held.total.length >= 0.0) || !std::isfinite(held.total.length) || held.total.pieces < 0)
        return "total held that is no total";
    // Numbers come back to the bit, units as they were.
    if (std::memcmp(&held.barLength, &back.barLength, sizeof(double)) != 0)
        return "scale bar length";
    if (held.barUnit != back.barUnit || held.readUnit != back.readUnit)
        return Format("scale bar units: held %lld and %lld, read back other ones",
                      static_cast<int>(held.barUnit), static_cast<int>(held.readUnit));
    if (std::memcmp(&held.total.length, &back.total.length, sizeof(double)) != 0 ||
        held.total.pieces != back.total.pieces || held.total.unit != back.total.unit)
        return "route total";
    if (held.lock != back.lock)
        return Format("lock: held %lld, read back %lld", held.lock, back.lock);
    if (!(held.ruler == back.ruler))
        return Format("curve ruler: %lld handles held, %lld read back (or other values)",
                      static_cast<long long>(held.ruler.handles.size()),
                      static_cast<long long>(back.ruler.handles.size()));
    if (!(held.scale == back.scale))
        return Format("reference scale: %lld handles held, %lld read back (or other values)",
                      static_cast<long long>(held.scale.handles.size()),
                      static_cast<long long>(back.scale.handles.size()));
    return "";
}

bool TempFileLeft(const std::wstring& iniPath)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((iniPath + L".*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

struct Child {
    std::wstring iniPath;
    HWND scratch;  // takes the topmost flag when the written file is read back
};

// One file's start and exit; "" when every check held.
std::string RunFile(const Child& child, const std::string& bytes)
{
    FreshRulers();
    WriteBytes(child.iniPath.c_str(), bytes);

    if (!CreateMainWindow(g_module, SW_SHOWNOACTIVATE, &g_app))
        return "the main window was not created";
    Pump();
    HWND main = ThreadMainWindow();
    if (!main)
        return "no main window";
    std::string problem = CheckLaidOut("curve ruler", g_app.ruler, main);
    if (problem.empty())
        problem = CheckLaidOut("reference scale", g_app.scale, g_app.scaleWindow);
    if (problem.empty() && !IsWindowVisible(main))
        problem = "the curve ruler is not shown";
    if (problem.empty() && (IsWindowVisible(g_app.scaleWindow) != FALSE) != g_app.ruler.showScale)
        problem = "the reference scale's window does not follow its shown flag";

    const bool topmost = (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    DestroyWindow(main);
    Pump();
    if (!problem.empty())
        return problem;
    const Held held = HeldNow(topmost);
    if (TempFileLeft(child.iniPath))
        return "a temporary file was left beside the settings file";

    FreshRulers();
    g_app.LoadSettings(child.scratch, child.iniPath.c_str());
    const bool backTopmost = (GetWindowLongW(child.scratch, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    problem = Compare(held, HeldNow(backTopmost));
    if (!problem.empty())
        return problem;
    // What was read back, saved again, is the file byte for byte as the first save wrote it.
    const std::string first = ReadBytes(child.iniPath.c_str());
    if (!g_app.SaveSettings(child.scratch, child.iniPath.c_str()))
        return "the second save failed";
    if (ReadBytes(child.iniPath.c_str()) != first)
        return "the second save wrote other bytes than the first";
    return "";
}

constexpr std::uint64_t kNoFault = ~0ull;

int RunChild(std::uint64_t seed, std::uint64_t first, std::uint64_t count, std::uint64_t faultAt)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(OnCrash);
    g_module = GetModuleHandleW(nullptr);
    LoadStringW(g_module, IDS_WINDOW_CLASS, g_windowClass, 100);
    RegisterMainClass(g_module);

    wchar_t path[kIniPathLength];
    GetIniPath(path);
    Child child{path,
                CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                g_module, nullptr)};
    for (std::uint64_t i = first; i < first + count; ++i) {
        g_current = i;
        Out(Format("B %lld\n", static_cast<long long>(i)));
        if (faultAt != kNoFault && i == faultAt)
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        if (faultAt != kNoFault && i == faultAt + 1)
            for (;;)
                Sleep(1000);
        if (faultAt != kNoFault && i == faultAt + 2)
            std::abort();
        const std::string problem = RunFile(child, MakeFile(seed, i));
        Out(Format("R %lld ", static_cast<long long>(i)) +
            (problem.empty() ? std::string("ok") : "check " + problem) + "\n");
    }
    DestroyWindow(child.scratch);
    DeleteFileW(path);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The run: batches of files in child processes, and the counts

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

struct Batch {
    std::uint64_t first;
    std::uint64_t end;
};

// One child process and the files it still owes.
struct Slot {
    std::wstring exe;
    HANDLE process = nullptr;
    HANDLE output = nullptr;
    std::string pending;
    Batch batch = {0, 0};
    std::uint64_t next = 0;     // the first file without a result
    bool running = false;       // a file was begun and has no result yet
    bool crashed = false;       // the child reported a crash and ended itself
    bool begun = false;         // the child began any file at all
    std::uint64_t current = 0;  // that file
    double since = 0;           // when it was begun
};

struct Tally {
    long long ok = 0, check = 0, crash = 0, hang = 0;
    std::vector<std::string> reports;  // one line per file that did not end ok
};

class Runner {
public:
    Runner(std::uint64_t seed, double limit, std::uint64_t faultAt)
        : seed_(seed), limit_(limit), faultAt_(faultAt)
    {
    }

    bool Start(Slot& slot, const Batch& batch)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, &inherit, 1 << 16))
            return false;
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        wchar_t command[512];
        std::swprintf(command, 512,
                      L"\"%ls\" --child --seed %llu --first %llu --count %llu --fault-at %llu",
                      slot.exe.c_str(), static_cast<unsigned long long>(seed_),
                      static_cast<unsigned long long>(batch.first),
                      static_cast<unsigned long long>(batch.end - batch.first),
                      static_cast<unsigned long long>(faultAt_));
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION info = {};
        // Under Wine on a heavily loaded machine a start once failed with an internal error
        // (1359): it is tried twice more before the run gives up.
        BOOL made = FALSE;
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 3 && !made; ++attempt) {
            if (attempt) {
                if (error != ERROR_INTERNAL_ERROR)
                    break;
                std::fprintf(stderr, "starting a child process failed (error %lu); trying again\n",
                             error);
                Sleep(500);
            }
            made = CreateProcessW(slot.exe.c_str(), command, nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &info);
            error = made ? ERROR_SUCCESS : GetLastError();
        }
        CloseHandle(write);
        if (!made) {
            CloseHandle(read);
            SetLastError(error);
            return false;
        }
        CloseHandle(info.hThread);
        slot.process = info.hProcess;
        slot.output = read;
        slot.pending.clear();
        slot.batch = batch;
        slot.next = batch.first;
        slot.running = false;
        slot.crashed = false;
        slot.begun = false;
        slot.since = Seconds();
        return true;
    }

    // Reads what the child wrote; true when anything came.
    bool Read(Slot& slot)
    {
        DWORD available = 0;
        if (!PeekNamedPipe(slot.output, nullptr, 0, nullptr, &available, nullptr) || !available)
            return false;
        std::string chunk(available, '\0');
        DWORD got = 0;
        ReadFile(slot.output, &chunk[0], available, &got, nullptr);
        slot.pending.append(chunk, 0, got);
        size_t end;
        while ((end = slot.pending.find('\n')) != std::string::npos) {
            Line(slot, slot.pending.substr(0, end));
            slot.pending.erase(0, end + 1);
        }
        return true;
    }

    void Line(Slot& slot, const std::string& line)
    {
        char* rest = nullptr;
        const std::uint64_t index = std::strtoull(line.c_str() + 2, &rest, 10);
        if (line.compare(0, 2, "B ") == 0) {
            slot.running = true;
            slot.begun = true;
            slot.current = index;
            slot.since = Seconds();
            return;
        }
        if (line.compare(0, 2, "R ") != 0)
            return;
        const std::string outcome = rest && *rest == ' ' ? rest + 1 : "";
        slot.running = false;
        slot.next = index + 1;
        if (outcome == "ok") {
            ++tally.ok;
            return;
        }
        if (outcome.compare(0, 6, "check ") == 0) {
            ++tally.check;
            Report(index, "failed check: " + outcome.substr(6));
        } else {
            ++tally.crash;
            slot.crashed = true;
            Report(index, outcome);
        }
    }

    void Report(std::uint64_t index, const std::string& what)
    {
        tally.reports.push_back(Format("file %lld (seed %lld): ", static_cast<long long>(index),
                                       static_cast<long long>(seed_)) +
                                what);
    }

    // Ends the child's turn: the files it did not reach go to a new child.
    void Finish(Slot& slot, std::deque<Batch>& queue)
    {
        CloseHandle(slot.process);
        CloseHandle(slot.output);
        slot.process = slot.output = nullptr;
        if (slot.next < slot.batch.end)
            queue.push_front(Batch{slot.next, slot.batch.end});
    }

    // Polls one child; true when it did anything. False in broken: a child that ended
    // before it began a single file, which no file can be blamed for.
    bool Poll(Slot& slot, std::deque<Batch>& queue, bool& broken)
    {
        bool busy = Read(slot);
        if (WaitForSingleObject(slot.process, 0) == WAIT_OBJECT_0) {
            while (Read(slot)) { }
            DWORD code = 0;
            GetExitCodeProcess(slot.process, &code);
            if (!slot.begun) {
                std::fprintf(stderr, "a child process ended with code %lu before its first file\n",
                             static_cast<unsigned long>(code));
                broken = true;
            } else if (slot.next < slot.batch.end && !slot.crashed) {
                // A file begun without a result ended the child: that file crashed it. One that
                // ends between files is counted against the next, so the run cannot loop.
                const std::uint64_t index = slot.running ? slot.current : slot.next;
                ++tally.crash;
                Report(index,
                       Format(slot.running ? "crash: the process ended with code %lld"
                                           : "crash: the process ended with code %lld "
                                             "between files",
                              static_cast<long long>(code)));
                slot.running = false;
                slot.next = index + 1;
            }
            Finish(slot, queue);
            return true;
        }
        if (slot.running && Seconds() - slot.since > limit_) {
            TerminateProcess(slot.process, 4);
            WaitForSingleObject(slot.process, 10000);
            while (Read(slot)) { }
            if (slot.running) {
                ++tally.hang;
                Report(slot.current,
                       Format("hang: no result after %lld s", static_cast<long long>(limit_)));
                slot.next = slot.current + 1;
                slot.running = false;
            }
            Finish(slot, queue);
            return true;
        }
        return busy;
    }

    Tally tally;

private:
    std::uint64_t seed_;
    double limit_;
    std::uint64_t faultAt_;
};

int RunAll(std::uint64_t seed, std::uint64_t first, std::uint64_t count, int jobs, double limit,
           std::uint64_t faultAt)
{
    const double started = Seconds();
    const std::wstring self = ModulePath();
    const std::wstring stem = self.substr(0, self.size() - 4);  // without ".exe"
    std::vector<Slot> slots(static_cast<size_t>(jobs));
    for (int k = 0; k < jobs; ++k) {
        // Each child reads and writes the settings file beside its own program file: a copy
        // named after this run, so that runs side by side in one folder never share one.
        Slot& slot = slots[static_cast<size_t>(k)];
        slot.exe = stem + L"." + std::to_wstring(GetCurrentProcessId()) + L".job" +
            std::to_wstring(k) + L".exe";
        if (!CopyFileW(self.c_str(), slot.exe.c_str(), FALSE)) {
            std::fprintf(stderr, "cannot copy the program for job %d\n", k);
            return 2;
        }
    }

    // Batches small enough that the jobs stay busy to the end.
    const std::uint64_t size = count / static_cast<std::uint64_t>(4 * jobs) + 1 > 500
        ? 500
        : count / static_cast<std::uint64_t>(4 * jobs) + 1;
    std::deque<Batch> queue;
    for (std::uint64_t at = first; at < first + count; at += size)
        queue.push_back(Batch{at, at + size < first + count ? at + size : first + count});

    Runner runner(seed, limit, faultAt);
    long long nextReport = static_cast<long long>(count / 20);
    for (;;) {
        bool active = false;
        bool busy = false;
        for (Slot& slot : slots) {
            if (!slot.process && !queue.empty()) {
                const Batch batch = queue.front();
                queue.pop_front();
                if (!runner.Start(slot, batch)) {
                    std::fprintf(stderr, "cannot start a child process (error %lu)\n",
                                 GetLastError());
                    return 2;
                }
                busy = true;
            }
            if (slot.process) {
                active = true;
                bool broken = false;
                busy = runner.Poll(slot, queue, broken) || busy;
                if (broken)
                    return 2;
            }
        }
        if (!active && queue.empty())
            break;
        // Long runs tell how far they are, every twentieth of the files.
        const Tally& t = runner.tally;
        const long long done = t.ok + t.check + t.crash + t.hang;
        if (count >= 5000 && done >= nextReport) {
            std::fprintf(stderr, "%lld of %llu files, %.0f s\n", done,
                         static_cast<unsigned long long>(count), Seconds() - started);
            nextReport += static_cast<long long>(count / 20);
        }
        if (!busy)
            Sleep(10);
    }
    for (int k = 0; k < jobs; ++k) {
        const std::wstring& exe = slots[static_cast<size_t>(k)].exe;
        DeleteFileW(exe.c_str());
        DeleteFileW((exe.substr(0, exe.size() - 4) + L".ini").c_str());
    }

    const Tally& t = runner.tally;
    const double elapsed = Seconds() - started;
    std::printf("hostile settings files, seed %llu, files %llu to %llu, %d job%s, limit %.0f s "
                "per file\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(first + count - 1), jobs, jobs == 1 ? "" : "s",
                limit);
    std::printf("  ok %lld, failed checks %lld, crashes %lld, hangs %lld\n", t.ok, t.check, t.crash,
                t.hang);
    std::printf("  %llu files in %.1f s, %.1f ms per file\n",
                static_cast<unsigned long long>(count), elapsed,
                count ? elapsed * 1000.0 / static_cast<double>(count) : 0.0);
    for (const std::string& report : t.reports)
        std::printf("  %s\n", report.c_str());
    if (!t.reports.empty())
        std::printf("  (--dump INDEX PATH --seed %llu writes a file out; --first INDEX --count 1 "
                    "runs it alone)\n",
                    static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    const long long total = t.ok + t.check + t.crash + t.hang;
    return t.ok == static_cast<long long>(count) && total == static_cast<long long>(count) ? 0 : 1;
}

std::uint64_t Number64(const char* text)
{
    return std::strtoull(text, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t seed = 1;
    std::uint64_t first = 0;
    std::uint64_t count = 2000;
    int jobs = 1;
    double limit = 60.0;
    bool child = false;
    const char* dumpPath = nullptr;
    std::uint64_t dumpIndex = 0;
    std::uint64_t faultAt = kNoFault;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--child")
            child = true;
        else if (arg == "--seed" && more)
            seed = Number64(argv[++i]);
        else if (arg == "--first" && more)
            first = Number64(argv[++i]);
        else if (arg == "--count" && more)
            count = Number64(argv[++i]);
        else if (arg == "--jobs" && more)
            jobs = std::atoi(argv[++i]);
        else if (arg == "--fault-at" && more)
            faultAt = Number64(argv[++i]);
        else if (arg == "--limit" && more)
            limit = std::atof(argv[++i]);
        else if (arg == "--dump" && i + 2 < argc) {
            dumpIndex = Number64(argv[++i]);
            dumpPath = argv[++i];
        } else {
            std::fprintf(stderr, "unknown argument %s (see the head of HostileSettings.cpp)\n",
                         argv[i]);
            return 2;
        }
    }
    if (dumpPath) {
        const std::string bytes = MakeFile(seed, dumpIndex);
        FILE* file = std::fopen(dumpPath, "wb");
        if (!file)
            return 2;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return 0;
    }
    if (child)
        return RunChild(seed, first, count, faultAt);
    if (jobs < 1 || jobs > 64 || count == 0 || !(limit > 0)) {
        std::fprintf(stderr, "need 1 to 64 jobs, a count above 0 and a time limit above 0\n");
        return 2;
    }
    return RunAll(seed, first, count, jobs, limit, faultAt);
}
