// The composed settings file against the platform's own profile functions: byte for byte on
// files in the form they write, and key for key on files as people and other programs leave them.
#include <doctest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "AppTestSupport.h"
#include "settings/IniCompose.h"
#include "settings/SafeFile.h"

namespace {

// The handle shares nothing and is closed before the size is checked, so the next step can open
// the path even when the check fails. An empty string makes an empty file: the write is skipped
// and the count stays 0, which equals the size.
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

// Each char becomes one wchar_t with no code page involved, so this holds for ASCII alone. The
// section names, keys and values built for a save keep to that.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Every section and key a save writes, with values away from the defaults.
std::vector<ini::Section> Save(int handles)
{
    std::vector<ini::Key> mirelo;
    // The digit goes into the key's name and the index into its value: IroMake0=7, IroMake1=1007,
    // up to IroMakeF=15007, so a value put under a neighbouring key shows.
    const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        mirelo.push_back({std::string("IroMake") + hex[i], std::to_string(i * 1000 + 7)});
    // The value is three times the code of the name's first letter: Temae gives 84 * 3 = 252.
    // Names with the same initial, such as MaruIro and MemoriIro, get the same value, 231.
    for (const char* name : {"Temae", "Reverse", "Haikei", "MaruIro", "FuchiIro", "MemoriIro",
                             "ScaleShow"})
        mirelo.push_back({name, std::to_string(name[0] * 3)});
    std::vector<ini::Key> ruler;
    std::vector<ini::Key> scale;
    // Room for a letter, three hex digits and the terminator; an index above fff would need more
    // digits than the key form has.
    char name[8];
    for (int i = 0; i < handles; ++i) {
        std::snprintf(name, sizeof(name), "X%03x", i);
        // Positions go from 0 downwards here and from the largest int downwards for Y, so signs
        // and ten-digit numbers are written too: the ninth handle is X008=-800 and
        // Y008=2147483639.
        ruler.push_back({name, std::to_string(-100 * i)});
        if (i < 2)
            scale.push_back({name, std::to_string(64 + i)});
        std::snprintf(name, sizeof(name), "Y%03x", i);
        ruler.push_back({name, std::to_string(2147483647 - i)});
        if (i < 2)
            scale.push_back({name, "-64"});
    }
    // The flag after each name is the section's replace flag. The two position sections are
    // replaced, so handles of a longer old list do not survive a shorter save; in the other two,
    // keys that the save does not name stay.
    return {{"Mirelo", false, mirelo},
            {"MireloPos", true, ruler},
            {"Scale", false,
             {{"Reverse", "1"}, {"Unit", "150"}, {"Haikei", "5"}, {"MaruIro", "6"},
              {"FuchiIro", "7"}, {"MemoriIro", "8"}, {"Seigen", "2"}}},
            {"ScalePos", true, scale}};
}

// The same save made by the profile functions, one call per key; a replaced section is
// deleted until no copy of it (in any case, empty ones included) is left.
void SaveThroughProfile(const std::wstring& path, const std::vector<ini::Section>& sections)
{
    for (const ini::Section& section : sections) {
        const std::wstring name = Wide(section.name);
        // Deleting by name need not take every copy at once, so the names are listed afresh after
        // each deletion and the loop ends on the first list without a match. For a section that is
        // only updated the loop does not run at all.
        for (bool again = section.replace; again;) {
            std::vector<wchar_t> names(1 << 20);
            const DWORD length = GetPrivateProfileSectionNamesW(names.data(), 1 << 20, path.c_str());
            again = false;
            // The list is a run of zero-terminated names with an empty one at its end; the step of
            // length plus one passes the terminator. The comparison ignores case, so mirelopos
            // counts as a copy of MireloPos.
            for (const wchar_t* n = names.data(); n < names.data() + length && *n;
                 n += lstrlenW(n) + 1)
                again = again || lstrcmpiW(n, name.c_str()) == 0;
            if (again)
                WritePrivateProfileStringW(name.c_str(), nullptr, nullptr, path.c_str());
        }
        // The keys come after the deletion, so a replaced section ends up with the save's keys and
        // no others.
        for (const ini::Key& key : section.keys)
            WritePrivateProfileStringW(name.c_str(), Wide(key.name).c_str(),
                                       Wide(key.value).c_str(), path.c_str());
    }
    // With all three names null the call flushes what the profile functions hold cached for the
    // file, so that a direct read of its bytes sees the whole save.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
}

// The file as the profile functions write it: read and written back whole.
std::string Rewritten(const std::wstring& path, const std::string& bytes)
{
    WriteBytes(path, bytes);
    // Adding a section and deleting it again changes nothing in the content but makes the
    // functions write the file out in their own form. The probe's name must not occur in a test
    // file, or that section would be lost.
    WritePrivateProfileStringW(L"rewrite-probe", L"k", L"v", path.c_str());
    WritePrivateProfileStringW(L"rewrite-probe", nullptr, nullptr, path.c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
    return ReadBytes(path);
}

// Everything the profile functions read from a file: its section names in order, and every
// key and value of each.
std::wstring AsRead(const std::wstring& path)
{
    // A buffer that is too small makes the profile functions cut the list short without failing
    // the test. The largest file here has 2000 keys of under 20 characters each, far below this
    // size.
    std::vector<wchar_t> buffer(1 << 20);
    const DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), 1 << 20, path.c_str());
    std::wstring all;
    for (const wchar_t* n = buffer.data(); n < buffer.data() + length && *n; n += lstrlenW(n) + 1) {
        // The bars keep neighbours apart, so a difference in where one entry ends shows: a section
        // with one key reads as [Mirelo]|Temae=0|.
        all += L"[" + std::wstring(n) + L"]|";
        std::vector<wchar_t> keys(1 << 20);
        const DWORD size = GetPrivateProfileSectionW(n, keys.data(), 1 << 20, path.c_str());
        for (const wchar_t* k = keys.data(); k < keys.data() + size && *k; k += lstrlenW(k) + 1)
            all += std::wstring(k) + L"|";
    }
    return all;
}

// Writes the byte order mark and then each 16-bit unit as it is, without checking surrogate pairs,
// so a lone surrogate can be put in a file. U+5024 becomes 24 50 in little-endian order and 50 24
// in big-endian.
std::string Utf16(const std::wstring& text, bool little)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

// Puts a CR before every LF, so the text passed in must have bare LFs; a CRLF in it would come out
// as CR CR LF.
std::string Lf(std::string text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct FileCase {
    std::string name;
    // Empty stands for no file at all, not for a file of no bytes: the comparison then leaves the
    // path absent.
    std::string bytes;
};

std::vector<FileCase> LeadByteFiles();

std::vector<FileCase> Files()
{
    const std::string other = "[Other]\nfoo=bar\nempty=\n;comment\nloose line\n";
    const std::wstring wideOther =
        L"[\u8A2D\u5B9A]\r\n\u540D\u524D=\u5024\r\n[Mirelo]\r\nTemae=0\r\nExtra=5\r\n"
        L"[\u30B9\u30B1\u30FC\u30EB]\r\nk=\u3042\r\n";
    std::string big = "[Before]\n";
    for (int i = 0; i < 2000; ++i)
        big += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    return {
        {"no file", ""},
        {"written by the program", Lf("[Mirelo]\nTemae=0\nHaikei=6737151\n[MireloPos]\nX000=64\n"
                                      "Y000=96\nX001=164\nY001=96\nX002=264\nY002=96\n[Scale]\n"
                                      "Unit=100\n[ScalePos]\nX000=64\nY000=64\n")},
        {"other programs' sections around the program's",
         Lf(other + "[Scale]\nUnit=70\nOwn=1\n[Middle]\nx=1\n[MireloPos]\nX000=5\n" + other +
            "[Last]\nz=9\n")},
        {"keys before the first section", Lf("loose=1\nother=2\n[Mirelo]\nHaikei=1\n")},
        {"UTF-16 little-endian", Utf16(wideOther, true)},
        {"UTF-16 big-endian", Utf16(wideOther, false)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Lf("[Other]\nname=\xE5\x80\xA4\n[Mirelo]\nTemae=1\n")},
        {"ANSI bytes beyond ASCII", Lf("[\xC4\xD6]\n\xE9=\xFC\xDF\n[Scale]\nUnit=1\n")},
        {"odd spacing and cases",
         "  [mIRELO]  \r\n  temae   =   0  \r\n\tHAIKEI\t=\t1\t\r\n\r\n\r\n[ScAlE]\r\n"
         " unit=5\r\n[ Other ]\r\n key = value with  spaces \r\n"},
        {"CR-only lines", "[Other]\rfoo=bar\r[Mirelo]\rTemae=0\r[MireloPos]\rX000=1\r"},
        {"LF-only lines", "[Other]\nfoo=bar\n\n[Mirelo]\nTemae=0\n[MireloPos]\nX000=1\n"},
        {"mixed line breaks and no break at the end",
         "[Other]\r\nfoo=bar\n[Mirelo]\rTemae=0\n\r[Scale]\r\nUnit=9"},
        {"repeated and case-variant sections",
         Lf("[MireloPos]\nX000=1\nY000=1\n[Other]\na=1\n[mirelopos]\nX000=2\n[Mirelo]\nTemae=0\n"
            "[MIRELOPOS]\n[mirelo]\nTemae=9\nHaikei=2\n[ScalePos]\nX000=3\n[scalePOS]\nX005=3\n"
            "[Tail]\nb=2\n")},
        {"a large file", Lf(big + "[Mirelo]\nTemae=0\n" + other)},
    };
}

// Lines whose last character is the first byte of a double-byte character, ended by a lone CR
// or LF, before the program's sections, among their keys and at the file's end; in the ANSI
// code page, and the same lines in UTF-16, where such a byte is a character of its own, and
// with a lone high surrogate in its place.
std::vector<FileCase> LeadByteFiles()
{
    struct Layout {
        const char* name;
        std::vector<std::string> lines;  // "@" stands for the odd last character
        bool lastBreak;
    };
    const Layout layouts[] = {
        {"before an empty replaced section and an updated one",
         {"[Other]", "A=@", "[ScalePos]", "[Mirelo]", "IroMake3=5"}, true},
        {"before the updated section's header", {"[Other]", "A=@", "[Mirelo]", "Temae=0"}, true},
        {"the program's keys", {"[Mirelo]", "Temae=@", "Haikei=1", "[Scale]", "Unit=@"}, true},
        {"another key in the program's section",
         {"[Mirelo]", "Own=@", "Temae=0", "[MireloPos]", "X000=@", "[Tail]", "b=1"}, true},
        {"at the file's end, with its break", {"[Mirelo]", "Temae=0", "[Other]", "A=@"}, true},
        {"at the file's end, without one", {"[Other]", "A=@"}, false},
        {"alone on lines", {"@", "[Mirelo]", "@", "Temae=0", "@"}, true},
    };
    std::vector<FileCase> files;
    for (const Layout& layout : layouts) {
        for (const char lineBreak : {'\r', '\n'}) {
            // Builds the layout with the odd character given. Without a last break, the layout of
            // [Other] and A=@ with CR becomes [Other], CR, A= and the odd byte as the very last
            // one.
            auto text = [&](const std::string& odd) {
                std::string out;
                for (size_t i = 0; i < layout.lines.size(); ++i) {
                    for (char c : layout.lines[i])
                        out += c == '@' ? odd : std::string(1, c);
                    if (layout.lastBreak || i + 1 < layout.lines.size())
                        out += lineBreak;
                }
                return out;
            };
            const std::string name =
                std::string(layout.name) + (lineBreak == '\r' ? ", CR" : ", LF");
            // The last entry is a whole double-byte character of code page 932 followed by a lone
            // first byte, so a scan has to step by characters to see which it is. The mask keeps
            // the number in the name positive where char is signed: 147 for the first.
            for (const char* lead : {"\x93", "\x81", "\x9F", "\xE0", "\xFC", "\x82\xA0\x93"})
                files.push_back({name + ", ANSI " + std::to_string(lead[0] & 0xFF), text(lead)});
            std::wstring wide;
            // The byte 1 marks the odd places because no layout contains it; everything else is
            // ASCII and widens unchanged.
            for (char c : text("\x01"))
                wide += c == '\x01' ? L'\x93' : static_cast<wchar_t>(c);
            for (const wchar_t odd : {L'\x93', L'\xD83D'}) {
                // The text is changed in place, so the second round finds the first round's
                // character where the mark was; testing for both values makes the order of the
                // rounds irrelevant.
                for (wchar_t& c : wide)
                    if (c == L'\x93' || c == L'\xD83D')
                        c = odd;
                for (const bool little : {true, false})
                    files.push_back({name + ", UTF-16 " + std::to_string(odd) +
                                         (little ? " LE" : " BE"),
                                     Utf16(wide, little)});
            }
        }
    }
    return files;
}

}  // namespace

TEST_CASE("the composed file is the one the profile functions write")
{
    const std::wstring composedPath = TestPath(L"compose-composed.ini");
    const std::wstring profilePath = TestPath(L"compose-profile.ini");
    std::vector<FileCase> files = Files();
    for (FileCase& file : LeadByteFiles())
        files.push_back(std::move(file));
    for (const FileCase& file : files) {
        CAPTURE(file.name);
        // The file written by the program has three handles, so two makes the list shorter and
        // nine makes it longer.
        for (const int handles : {2, 9}) {
            CAPTURE(handles);
            const std::vector<ini::Section> save = Save(handles);
            // Byte for byte on a file in the profile functions' own form.
            {
                const std::string canonical =
                    file.bytes.empty() ? std::string() : Rewritten(profilePath, file.bytes);
                // The rewriting used this same path, so the file is removed and laid down again,
                // or left absent for the case without one, before the profile functions save into
                // it.
                RemoveFile(profilePath);
                if (!canonical.empty())
                    WriteBytes(profilePath, canonical);
                SaveThroughProfile(profilePath, save);
                const std::string composed = ini::Compose(canonical, save, PlatformTextRules());
                CHECK(composed == ReadBytes(profilePath));
            }
            // Key for key on the file as it was.
            {
                RemoveFile(profilePath);
                if (!file.bytes.empty())
                    WriteBytes(profilePath, file.bytes);
                SaveThroughProfile(profilePath, save);
                const std::string composed = ini::Compose(file.bytes, save, PlatformTextRules());
                WriteBytes(composedPath, composed);
                // Both files are read through the profile functions, so differences in spacing or
                // line breaks that those functions do not see are no failure here.
                CHECK(AsRead(composedPath) == AsRead(profilePath));
            }
        }
    }
    RemoveFile(composedPath);
    RemoveFile(profilePath);
}

TEST_CASE("white space the platform skips before a key is skipped by the composition too")
{
    // Each character before a key of the program, in a UTF-16 file; the profile functions
    // either skip it (the key is the program's) or keep it (the key is another one).
    const std::wstring composedPath = TestPath(L"compose-composed.ini");
    const std::wstring profilePath = TestPath(L"compose-profile.ini");
    // The section is updated, not replaced, so the old line stays unless it is taken for Temae: a
    // skipped character leaves one key with the value 1, a kept one leaves the odd key beside a
    // new Temae.
    const std::vector<ini::Section> save = {{"Mirelo", false, {{"Temae", "1"}}}};
    for (const wchar_t c : {L'\x09', L'\x0B', L'\x0C', L'\x1A', L'\x1B', L'\x1C', L'\x1F', L'\x85', L'\xA0', L'\x1680', L'\x2000',
                            L'\x200B', L'\x2028', L'\x3000', L'\xFEFF', L'\x180E'}) {
        CAPTURE(static_cast<int>(c));
        // In UTF-16 with a mark each character reaches the parser as itself, whatever the ANSI
        // code page is.
        const std::string bytes =
            Utf16(std::wstring(L"[Mirelo]\r\n") + c + L"Temae=0\r\n", true);
        WriteBytes(profilePath, bytes);
        SaveThroughProfile(profilePath, save);
        WriteBytes(composedPath, ini::Compose(bytes, save, PlatformTextRules()));
        CHECK(AsRead(composedPath) == AsRead(profilePath));
    }
    RemoveFile(composedPath);
    RemoveFile(profilePath);
}
