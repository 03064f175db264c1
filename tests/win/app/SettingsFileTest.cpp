// The settings file on disk: path, defaults, the handle-count rule, write order, and the
// all-or-nothing write that keeps everything else in the file.
#include <doctest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "AppTestSupport.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"

namespace {

// A bare name, since TestPath puts the test program's folder before it. Its 17 characters also
// enter the folder arithmetic of the path length test.
const wchar_t kIniName[] = L"settings-test.ini";
// Matches the temporary names that a save puts beside the ini. A test that finds nothing with it
// after a save knows that no temporary file was left behind.
const wchar_t kTempPattern[] = L"settings-test.ini.*.tmp";

// A settings file beside the test program, removed before and after each test, and a
// main window whose topmost style the file sets.
struct IniFixture {
    IniFixture() : path(TestPath(kIniName))
    {
        // An earlier run that was interrupted may have left files, and several tests depend on
        // there being no ini at the start.
        Clean();
        // g_app is shared by the tests in this program, and one of them moves the ruler's origin
        // to -1920, 300. With both origins at zero, the numbers in the file equal the handle
        // positions in the model, so Row can be compared with the file's text directly.
        g_app.ruler.screenOrigin = POINT{0, 0};
        g_app.scale.screenOrigin = POINT{0, 0};
    }
    ~IniFixture()
    {
        Clean();
    }
    void Clean()
    {
        RemoveFile(path);
        // The platform's replace scratch files too, as an interrupted earlier run left them.
        for (const wchar_t* pattern :
             {kTempPattern, L"rf*.tmp", L"settings-test.ini.bak", L"settings-test.ini.new"})
            for (const std::wstring& name : FilesMatching(pattern))
                RemoveFile(TestPath(name.c_str()));
    }
    // The text goes to disk as it is, so a test can give repeated sections, odd spelling or gaps
    // that a save would not write. The window is passed along because a load also sets its topmost
    // style.
    void Load(const std::string& text)
    {
        WriteText(path, text);
        g_app.LoadSettings(window.hwnd, path.c_str());
    }
    bool Save()
    {
        return static_cast<bool>(g_app.SaveSettings(window.hwnd, path.c_str()));
    }
    bool Topmost() const
    {
        // Asks the window itself rather than g_app, so the check covers the style that the load
        // really applied.
        return (GetWindowLongW(window.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }

    RecorderWindow window;
    std::wstring path;
};

// The handles of a ruler as "x,y x,y ...".
std::string Row(const CRuler& view)
{
    // Goes by count and not by the size of the arrays, which may be larger after handles were
    // deleted; what lies past the count does not show.
    std::string row;
    for (int i = 0; i < view.count; ++i) {
        // The longest entry is a space, two numbers of 11 characters such as -2147483648 and a
        // comma: 24 characters and the terminator.
        char pair[32];
        std::snprintf(pair, sizeof(pair), "%s%d,%d", i ? " " : "", view.xs.data[i],
                      view.ys.data[i]);
        row += pair;
    }
    return row;
}

std::string Key(char axis, int index, long long value)
{
    // The index is written as three lower-case hex digits, so handle 10 is X00a and handle 254 is
    // X0fe.
    char line[40];
    std::snprintf(line, sizeof(line), "%c%03x=%lld\n", axis, index, value);
    return line;
}

// Complete x, y pairs for the handles from..to, at (1000 + i, 2000 + i).
std::string Pairs(int from, int to)
{
    // Each handle gets its own numbers, so a row that skips or shifts a handle differs visibly.
    // When from is above to, the result is empty.
    std::string text;
    for (int i = from; i <= to; ++i)
        text += Key('X', i, 1000 + i) + Key('Y', i, 2000 + i);
    return text;
}

// The lines of one section, without its header.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& name)
{
    // Header names are compared with exact case, unlike in the program's reader, and sections
    // repeated under the same spelling run together into one list. Lines before the first header
    // are dropped. A missing section and an empty one both give an empty list.
    std::vector<std::string> body;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line[0] == '[')
            inside = line == "[" + name + "]";
        else if (inside)
            body.push_back(line);
    }
    return body;
}

// Lines joined with "|", so that a failed comparison shows both files.
std::string Joined(const std::vector<std::string>& lines)
{
    // The last line gets its "|" too, so an expected text must end with one, while no lines at all
    // give an empty string.
    std::string text;
    for (const std::string& line : lines)
        text += line + "|";
    return text;
}

// Compares whole lines, so looking for "Haikei=1" does not find "Haikei=16763904".
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// The files and folders in a folder beside the test program.
std::vector<std::wstring> FolderFiles(const std::wstring& folder)
{
    // A folder listing includes "." and "..". They must go, or RemoveTree would step into the same
    // folder again and again.
    std::vector<std::wstring> files;
    for (const std::wstring& name : FilesMatching((folder + L"\\*").c_str()))
        if (name != L"." && name != L"..")
            files.push_back(name);
    return files;
}

// Removes a folder beside the test program with everything in it.
void RemoveTree(const std::wstring& folder)
{
    // Works from the inside out, because RemoveDirectoryW takes only an empty folder. The names
    // stay relative to the test program's folder through the recursion, and TestPath completes
    // them for each system call.
    for (const std::wstring& name : FolderFiles(folder)) {
        const std::wstring inner = folder + L"\\" + name;
        if (GetFileAttributesW(TestPath(inner.c_str()).c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(inner);
        else
            RemoveFile(TestPath(inner.c_str()));
    }
    RemoveDirectoryW(TestPath(folder.c_str()).c_str());
}

}  // namespace

TEST_CASE("the settings path replaces the program's extension with ini")
{
    struct Case {
        const wchar_t* module;
        const wchar_t* ini;
    };
    // Only a dot after the last separator starts an extension, so the one in my.tools stays. Of
    // several dots the last counts, so ruler.v2.exe becomes ruler.v2.ini, and a dot at the very
    // end is replaced rather than doubled. Both kinds of slash separate folders.
    const Case cases[] = {
        {L"C:\\Tools\\ruler.exe", L"C:\\Tools\\ruler.ini"},
        {L"C:\\Tools\\ruler", L"C:\\Tools\\ruler.ini"},
        {L"C:\\my.tools\\ruler", L"C:\\my.tools\\ruler.ini"},
        {L"C:\\Tools\\ruler.v2.exe", L"C:\\Tools\\ruler.v2.ini"},
        {L"C:\\Tools\\ruler.", L"C:\\Tools\\ruler.ini"},
        {L"Z:/unix/style/ruler.exe", L"Z:/unix/style/ruler.ini"},
    };
    for (const Case& c : cases) {
        wchar_t ini[kIniPathLength];
        // The length is enough to tell the cases apart in a failure message, as no two module
        // paths here are equally long.
        CAPTURE(std::wstring(c.module).size());
        CHECK(ComposeIniPath(c.module, ini));
        CHECK(std::wstring(ini) == c.ini);
    }

    SUBCASE("a result that does not fit is refused, not cut off")
    {
        wchar_t ini[kIniPathLength];
        // Three characters of drive, kIniPathLength - 8 letters and four of extension make
        // kIniPathLength - 1, which together with the terminator fills the buffer exactly. The
        // path below has one letter more and so leaves no room for the terminator.
        const std::wstring fits = L"C:\\" + std::wstring(kIniPathLength - 8, L'a') + L".exe";
        CHECK(ComposeIniPath(fits.c_str(), ini));
        CHECK(std::wstring(ini).size() == kIniPathLength - 1);
        const std::wstring tooLong = L"C:\\" + std::wstring(kIniPathLength - 7, L'a') + L".exe";
        CHECK_FALSE(ComposeIniPath(tooLong.c_str(), ini));
        // The refused result is an empty string, which LoadSettings treats like a missing file: it
        // gives the defaults.
        CHECK(ini[0] == L'\0');
    }

    SUBCASE("GetIniPath names the test program's own ini")
    {
        wchar_t module[MAX_PATH];
        GetModuleFileNameW(nullptr, module, MAX_PATH);
        std::wstring expected(module);
        // Cuts the three letters of "exe" and keeps the dot, so this relies on the test program
        // having a three-letter extension.
        expected = expected.substr(0, expected.size() - 3) + L"ini";
        wchar_t ini[kIniPathLength];
        GetIniPath(ini);
        CHECK(std::wstring(ini) == expected);
    }
}

TEST_CASE_FIXTURE(IniFixture, "no settings file gives every default")
{
    // A path without a file and an empty path must lead to the same defaults.
    for (const bool emptyPath : {false, true}) {
        CAPTURE(emptyPath);
        // The style and some fields are first moved away from their defaults. Otherwise a load
        // that left them untouched would pass as well.
        SetWindowPos(window.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        g_app.ruler.lock = 2;
        g_app.scale.lock = 1;
        g_app.ruler.reversed = true;
        g_app.scale.unit = 7;
        g_app.LoadSettings(window.hwnd, emptyPath ? L"" : path.c_str());

        // The default custom colours are a grey ramp from 0 for the first to 0xF0F0F0 for the
        // last.
        for (int i = 0; i < 16; ++i)
            CHECK(g_app.customColors[i] == 0x101010u * static_cast<unsigned>(i));
        CHECK_FALSE(Topmost());
        CHECK_FALSE(g_app.ruler.reversed);
        CHECK(g_app.ruler.backColor == RGB(255, 204, 102));
        CHECK(g_app.ruler.circleColor == RGB(0, 255, 128));
        CHECK(g_app.ruler.edgeColor == RGB(255, 255, 128));
        CHECK(g_app.ruler.markColor == RGB(0, 0, 128));
        CHECK(g_app.ruler.lock == 0);
        CHECK(g_app.ruler.showScale);
        CHECK(Row(g_app.ruler) == "64,96 164,96 264,96");
        CHECK(g_app.ruler.handles.size >= 3);

        CHECK_FALSE(g_app.scale.reversed);
        CHECK(g_app.scale.unit == 100);
        CHECK(g_app.scale.backColor == RGB(0, 204, 255));
        CHECK(g_app.scale.circleColor == RGB(0, 255, 128));
        CHECK(g_app.scale.edgeColor == RGB(255, 255, 128));
        CHECK(g_app.scale.markColor == RGB(0, 0, 128));
        CHECK(g_app.scale.lock == 0);
        CHECK(Row(g_app.scale) == "64,64 164,64");
    }
    // Loading only reads: it must not create the file it did not find.
    CHECK_FALSE(FileExists(path));
}

TEST_CASE_FIXTURE(IniFixture, "the handle count follows the keys present")
{
    struct Case {
        const char* name;
        std::string section;
        const char* row;
    };
    // Without X000 the ruler has its three default handles, whatever else is there, so keys for
    // handles 1 to 5 fill only 1 and 2. With X000, handles 0 and 1 are there in any case, and the
    // count goes on from handle 2 until an x or y is absent: 0 to 4 and 6 give five handles, as 5
    // is the gap. A value missing within the count takes its default, as in 500,96. 2147483647
    // stands for an absent value, but only from handle 2 on, where presence decides.
    const Case cases[] = {
        {"only X000", "X000=500\n", "500,96 164,96"},
        {"handles 1 to 5 without X000", "Y000=77\n" + Pairs(1, 5), "64,77 1001,2001 1002,2002"},
        {"handles 0 to 4 and 6 without 5", Pairs(0, 4) + Pairs(6, 6),
         "1000,2000 1001,2001 1002,2002 1003,2003 1004,2004"},
        {"only X keys", "X000=1000\nX001=1001\nX002=1002\nX003=1003\n", "1000,96 1001,96"},
        {"2147483647 as an x ends the list",
         Pairs(0, 2) + "X003=2147483647\nY003=5\n" + Pairs(4, 5), "1000,2000 1001,2001 1002,2002"},
        {"2147483647 as a y ends the list", Pairs(0, 1) + "X002=5\nY002=2147483647\n" + Pairs(3, 4),
         "1000,2000 1001,2001"},
        {"2147483647 in handle 1 is an ordinary position",
         "X000=10\nY000=20\nX001=2147483647\nY001=30\n", "10,20 2147483647,30"},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        Load("[MireloPos]\n" + c.section);
        CHECK(Row(g_app.ruler) == std::string(c.row));
    }

    SUBCASE("the reference scale always counts from handle 2")
    {
        // X000 has no say for the scale. Handles 1 to 3 without it give four handles, with handle
        // 0 at its default, where the ruler would stop at three.
        Load("[ScalePos]\n" + Pairs(1, 3));
        CHECK(Row(g_app.scale) == "64,64 1001,2001 1002,2002 1003,2003");
        Load("[ScalePos]\nX000=300\n");
        CHECK(Row(g_app.scale) == "300,64 164,64");
    }
}

// The program scales only rows the file gives nothing of: any value of a row read from the
// file, the default's own included, makes it stored.
TEST_CASE_FIXTURE(IniFixture, "a handle row is stored when the file gives any of its values")
{
    struct Case {
        const char* name;
        std::string text;
        bool ruler, scale;
    };
    // What matters is whether a key lies within the row that is read. Without X000 the ruler reads
    // handles 0 to 2, so Y002 counts and X003 does not; a lone X002 adds no third handle to the
    // scale. The value plays no part: 64 equals the default and 2147483647 is the absent mark, yet
    // both count as stored. Section names match in any case.
    const Case cases[] = {
        {"other sections only", "[Mirelo]\nTemae=1\n[Scale]\nUnit=50\n", false, false},
        {"empty position sections", "[MireloPos]\n[ScalePos]\n", false, false},
        {"keys the rows do not read", "[MireloPos]\nX003=5\nY003=6\n[ScalePos]\nX002=1\n", false,
         false},
        {"the defaults as stored values", "[MireloPos]\nX000=64\n[ScalePos]\nY001=64\n", true,
         true},
        {"a y without handle 0's x", "[MireloPos]\nY002=96\n", true, false},
        {"2147483647, the absent mark, as a value", "[MireloPos]\nX001=2147483647\n", true, false},
        {"section names in another case", "[mirelopos]\nX000=1\n[SCALEPOS]\nX000=2\n", true, true},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        WriteText(path, c.text);
        // Reads the record directly, without g_app, because the two stored flags are checked here
        // and not the handles made from them.
        const SettingsRecord record = LoadSettingsFile(path.c_str());
        CHECK(record.rulerHandlesStored == c.ruler);
        CHECK(record.scaleHandlesStored == c.scale);
    }
    RemoveFile(path);
    // With no file there is nothing stored, so both flags must be false even though the rows hold
    // default handles.
    for (const wchar_t* missing : {path.c_str(), L""}) {
        const SettingsRecord record = LoadSettingsFile(missing);
        CHECK_FALSE(record.rulerHandlesStored);
        CHECK_FALSE(record.scaleHandlesStored);
    }
}

TEST_CASE_FIXTURE(IniFixture, "more than 255 handle pairs read and write as 255")
{
    // 45 pairs more than fit, in both sections. The highest index kept is 254, whose x is 1000 +
    // 254 = 1254.
    Load("[MireloPos]\n" + Pairs(0, 299) + "[ScalePos]\n" + Pairs(0, 299));
    CHECK(g_app.ruler.count == 255);
    CHECK(g_app.scale.count == 255);
    CHECK(g_app.ruler.xs.data[254] == 1254);
    CHECK(g_app.ruler.ys.data[254] == 2254);

    REQUIRE(Save());
    const std::vector<std::string> lines = ReadLines(path);
    for (const char* name : {"MireloPos", "ScalePos"}) {
        const std::vector<std::string> positions = Section(lines, name);
        // Two lines for each of the 255 handles. Index 254 is 0fe in hex, so X0fe is the last x,
        // and X0ff from the loaded file must be gone, since the save writes the section anew.
        CHECK(positions.size() == 2 * 255);
        CHECK(Contains(positions, "X0fe=1254"));
        CHECK_FALSE(Contains(positions, "X0ff=1255"));
    }
}

TEST_CASE_FIXTURE(IniFixture, "values outside the usual ranges")
{
    struct Case {
        const char* seigen;
        int lock;
    };
    // Only 1 and 2 are taken as they are. Anything else gives 0, the unlocked default, rather than
    // the nearest allowed value.
    for (const Case& c : {Case{"3", 0}, Case{"-1", 0}, Case{"2147483647", 0}, Case{"0", 0},
                          Case{"1", 1}, Case{"2", 2}}) {
        const std::string seigen = c.seigen;
        CAPTURE(seigen);
        Load(std::string("[Scale]\nSeigen=") + c.seigen + "\n");
        CHECK(g_app.scale.lock == c.lock);
    }
    // Unlike the lock, the unit is not limited on loading: zero and negative numbers arrive in the
    // model unchanged, so code that uses the unit has to expect them.
    for (const int unit : {0, 1000, -5}) {
        CAPTURE(unit);
        Load("[Scale]\nUnit=" + std::to_string(unit) + "\n");
        CHECK(g_app.scale.unit == unit);
    }
}

TEST_CASE_FIXTURE(IniFixture, "the language key: read, kept as the file has it, set for the process")
{
    // The result of following the system depends on the machine the test runs on. The other
    // language is worked out from it, so that one check below forces a language the system would
    // not give.
    const UiLanguage system = SystemLanguage();
    const UiLanguage other =
        system == UiLanguage::japanese ? UiLanguage::english : UiLanguage::japanese;
    struct Case {
        const char* file;     // the file's [Option] section; null for none
        LanguageSetting setting;
        const char* written;  // the section after a save, its lines joined by "|"; null: none
    };
    // Known values are recognised in any case and with spaces around them, and a save writes them
    // in lower case, while the key keeps its spelling: "language = EN " comes back as
    // "language=en". With no key in the file, the save adds none.
    const Case cases[] = {
        {nullptr, LanguageSetting::system, nullptr},
        {"Language=ja", LanguageSetting::japanese, "Language=ja"},
        {"Language=en", LanguageSetting::english, "Language=en"},
        {"language = EN ", LanguageSetting::english, "language=en"},
        {"Language=Ja", LanguageSetting::japanese, "Language=ja"},
        // Unknown values follow the system and stay in the file as they were, beside other keys.
        {"Language=de", LanguageSetting::system, "Language=de"},
        {"Language=english", LanguageSetting::system, "Language=english"},
        {"Language=", LanguageSetting::system, "Language="},
        {"Other=1\nLanguage=jp", LanguageSetting::system, "Other=1|Language=jp"},
    };
    for (const Case& c : cases) {
        const std::string file = c.file ? c.file : "(none)";
        CAPTURE(file);
        Load(c.file ? std::string("[Mirelo]\nTemae=0\n[Option]\n") + c.file + "\n"
                    : std::string("[Mirelo]\nTemae=0\n"));
        CHECK(g_app.language == c.setting);
        // The load must also switch the language of the process, not just store the setting.
        CHECK(CurrentUiLanguage() == LanguageFor(c.setting));
        REQUIRE(Save());
        CHECK(Joined(Section(ReadLines(path), "Option")) ==
              (c.written ? std::string(c.written) + "|" : std::string()));
    }
    CHECK(LanguageFor(LanguageSetting::system) == system);
    // Each forced language holds whatever the system's.
    Load(std::string("[Option]\nLanguage=") + (other == UiLanguage::japanese ? "ja" : "en") + "\n");
    CHECK(CurrentUiLanguage() == other);
    // A file without the key must undo the language forced just before, so a load resets the
    // process language instead of leaving it.
    Load("");
    CHECK(CurrentUiLanguage() == system);
}

TEST_CASE_FIXTURE(IniFixture, "a fresh file is written in the order that every later save keeps")
{
    // An empty path gives the defaults without touching the disk. The fields changed next show
    // that the save writes the current state and not a fixed set of defaults.
    g_app.LoadSettings(window.hwnd, L"");
    SetWindowPos(window.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    g_app.ruler.reversed = true;
    g_app.scale.lock = 2;
    REQUIRE(Save());

    // Colours are written as decimal COLORREF values with red in the lowest byte. The ruler's
    // Haikei=6737151 is 255 + 204 * 256 + 102 * 65536, the default RGB(255, 204, 102).
    std::vector<std::string> expected = {"[Mirelo]"};
    for (int i = 0; i < 16; ++i) {
        char line[32];
        // The index is one upper-case hex digit, so the keys run from IroMake0 to IroMakeF; the
        // second line is IroMake1=1052688.
        std::snprintf(line, sizeof(line), "IroMake%X=%u", i, 0x101010u * static_cast<unsigned>(i));
        expected.push_back(line);
    }
    // The sections whose keys are set first, then the position sections, which every save
    // deletes and writes anew at the file's end.
    for (const char* line :
         {"Temae=1",           "Reverse=1",         "Haikei=6737151",  "MaruIro=8453888",
          "FuchiIro=8454143",  "MemoriIro=8388608", "ScaleShow=1",     "Kakudai=1",
          "KakudaiBai=8",      "[Scale]",           "Reverse=0",       "Unit=100",
          "Haikei=16763904",   "MaruIro=8453888",   "FuchiIro=8454143", "MemoriIro=8388608",
          "Seigen=2",          "Length=1",          "LengthUnit=units", "ReadUnit=units",
          "[Total]",           "Length=0",          "Pieces=0",        "Unit=units",
          "[MireloPos]",
          "X000=64",           "Y000=96",           "X001=164",        "Y001=96",
          "X002=264",          "Y002=96",           "[ScalePos]",      "X000=64",
          "Y000=64",           "X001=164",          "Y001=64"})
        expected.push_back(line);
    CHECK(Joined(ReadLines(path)) == Joined(expected));
    CHECK(FilesMatching(kTempPattern).empty());

    // Read and saved again, byte for byte the same.
    const std::string first = ReadBytes(path);
    // The position sections already stand at the end in the order a save writes them, so deleting
    // and writing them again moves nothing.
    g_app.LoadSettings(window.hwnd, path.c_str());
    REQUIRE(Save());
    CHECK(ReadBytes(path) == first);
}

TEST_CASE_FIXTURE(IniFixture, "a file in write order survives a read and a write unchanged")
{
    // Every key away from its default; positions left of and above the primary monitor and
    // at the 32-bit limits.
    std::string text = "[Mirelo]\n";
    // Counts down from white, 16777215, so the last colour is 16777200 and none matches its
    // default.
    for (int i = 0; i < 16; ++i) {
        char line[32];
        std::snprintf(line, sizeof(line), "IroMake%X=%u\n", i,
                      16777215u - static_cast<unsigned>(i));
        text += line;
    }
    text += "Temae=1\nReverse=1\nHaikei=1\nMaruIro=2\nFuchiIro=3\nMemoriIro=4\nScaleShow=0\n"
            "Kakudai=0\nKakudaiBai=4\n[MireloPos]\nX000=-1500\nY000=-20\nX001=-2147483648\nY001=2147483646\n"
            "X002=0\nY002=-1\nX003=300\nY003=400\n"
            "[Scale]\nReverse=1\nUnit=175\nHaikei=5\nMaruIro=6\nFuchiIro=7\nMemoriIro=16777215\n"
            "Seigen=1\nLength=2.5\nLengthUnit=mi\nReadUnit=km\n"
            "[ScalePos]\nX000=-300\nY000=-400\nX001=-200\nY001=-400\n"
            "[Total]\nLength=0.30000000000000004\nPieces=2\nUnit=km\n";
    Load(text);
    CHECK(Topmost());
    CHECK(g_app.customColors[15] == 16777200u);
    CHECK(Row(g_app.ruler) == "-1500,-20 -2147483648,2147483646 0,-1 300,400");
    CHECK_FALSE(g_app.ruler.showScale);
    CHECK_FALSE(g_app.showMagnifier);
    CHECK(g_app.magnifier.Zoom() == 4);
    CHECK(g_app.scale.markColor == 16777215u);
    CHECK(Row(g_app.scale) == "-300,-400 -200,-400");
    CHECK(g_app.scale.barLength == 2.5);
    CHECK(g_app.scale.barUnit == LengthUnit::mi);
    CHECK(g_app.scale.readUnit == LengthUnit::km);
    // The comparison is exact on purpose. 0.1 + 0.2 is not the double nearest to 0.3, and it takes
    // all 17 digits of 0.30000000000000004 to read it back unchanged; a shorter output would lose
    // the last bit.
    CHECK(g_app.ruler.route.length == 0.1 + 0.2);
    CHECK(g_app.ruler.route.pieces == 2);
    CHECK(g_app.ruler.route.unit == LengthUnit::km);

    REQUIRE(Save());
    // The position sections are deleted and written anew, so they move to the file's end;
    // every section keeps its lines in order.
    const std::wstring expectedPath = TestPath(L"settings-expected.ini");
    // The expected text takes the same way through a file and ReadLines as the saved one, so
    // differences in line ends do not count.
    WriteText(expectedPath, text);
    const std::vector<std::string> expected = ReadLines(expectedPath);
    const std::vector<std::string> written = ReadLines(path);
    // Removed here because none of the fixture's patterns match this name.
    RemoveFile(expectedPath);
    // The loop below sees only the named sections. The equal number of lines shows that the save
    // added nothing elsewhere.
    CHECK(written.size() == expected.size());
    for (const char* name : {"Mirelo", "MireloPos", "Scale", "ScalePos", "Total"}) {
        CAPTURE(std::string(name));
        CHECK(Joined(Section(written, name)) == Joined(Section(expected, name)));
    }
}

TEST_CASE_FIXTURE(IniFixture, "positions are written as model plus screen origin")
{
    Load("[MireloPos]\nX000=0\nY000=0\nX001=50\nY001=-10\n");
    // The origin changes after the load, so the model still holds 0,0 and 50,-10. The save adds
    // -1920 and 300: 50 becomes -1870 and -10 becomes 290.
    g_app.ruler.screenOrigin = POINT{-1920, 300};
    REQUIRE(Save());
    CHECK(Section(ReadLines(path), "MireloPos") ==
          std::vector<std::string>{"X000=-1920", "Y000=300", "X001=-1870", "Y001=290"});
}

TEST_CASE_FIXTURE(IniFixture, "writing replaces the position sections and keeps the rest")
{
    Load("[Other]\nfoo=bar\n"
         "[Mirelo]\nExtra=5\nHaikei=1\n"
         "[MireloPos]\nForeign=1\n" +
         Pairs(0, 9) + "[ScalePos]\n" + Pairs(0, 5) + "Stale=1\n");
    REQUIRE(g_app.ruler.count == 10);
    REQUIRE(g_app.scale.count == 6);
    // As after deleting handles: the arrays stay larger than the count.
    g_app.ruler.count = 3;
    g_app.scale.count = 2;
    // This key is already in the file as 1, so the save has to change that line and not add a
    // second one.
    g_app.ruler.backColor = 99;
    REQUIRE(Save());

    const std::vector<std::string> lines = ReadLines(path);
    // The position sections belong wholly to the program: Foreign, Stale and the handles past the
    // count disappear. In Mirelo, where keys are set one at a time, the unknown Extra stays.
    CHECK(Section(lines, "MireloPos") ==
          std::vector<std::string>{"X000=1000", "Y000=2000", "X001=1001", "Y001=2001", "X002=1002",
                                   "Y002=2002"});
    CHECK(Section(lines, "ScalePos") ==
          std::vector<std::string>{"X000=1000", "Y000=2000", "X001=1001", "Y001=2001"});
    CHECK(Section(lines, "Other") == std::vector<std::string>{"foo=bar"});
    const std::vector<std::string> mirelo = Section(lines, "Mirelo");
    CHECK(Contains(mirelo, "Extra=5"));
    CHECK(Contains(mirelo, "Haikei=99"));
    CHECK_FALSE(Contains(mirelo, "Haikei=1"));
    CHECK(FilesMatching(kTempPattern).empty());
}

// A repeated section is invisible to the reader behind the first one until the first is
// deleted: the write used to delete only that one, and the next start read the copy's rows.
TEST_CASE_FIXTURE(IniFixture, "repeated position sections are all replaced by the write")
{
    Load("[MireloPos]\n" + Pairs(0, 3) + "[Other]\nfoo=bar\n[mireloPOS]\n" + Pairs(0, 9) +
         "[MireloPos]\n" + Pairs(0, 20) + "[SCALEPOS]\n" + Pairs(0, 7) + "[scalepos]\n" +
         Pairs(0, 30));
    // The reader takes the first section of a name in any case, so the ruler has the four handles
    // of the first copy and not the 10 or 21 of the later ones.
    REQUIRE(g_app.ruler.count == 4);
    REQUIRE(g_app.scale.count == 8);
    g_app.scale.count = 2;
    REQUIRE(Save());

    // Loading again is the real check, since the reader ignores case and Section does not. The new
    // sections go to the file's end, so a surviving copy would stand before them and be read
    // instead, giving for example 10 ruler handles rather than 4.
    g_app.LoadSettings(window.hwnd, path.c_str());
    CHECK(g_app.ruler.count == 4);
    CHECK(Row(g_app.scale) == "1000,2000 1001,2001");
    CHECK(Section(ReadLines(path), "Other") == std::vector<std::string>{"foo=bar"});
}

TEST_CASE_FIXTURE(IniFixture, "a write that cannot finish leaves the file as it was")
{
    const std::string text = "[Other]\nfoo=bar\n[MireloPos]\nX000=1\nY000=2\nX001=3\nY001=4\n";
    WriteText(path, text);
    g_app.LoadSettings(window.hwnd, path.c_str());
    // Makes the model differ from the file. Otherwise a save that went through after all could
    // leave the same position values and look like a refused one.
    g_app.ruler.xs.data[0] = 500;
    const std::string before = ReadBytes(path);

    SUBCASE("read-only file")
    {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        CHECK_FALSE(Save());
    }
    SUBCASE("file held open by another program that forbids deleting it")
    {
        // Shares reading only: the old content can be read, but the file can be neither replaced
        // nor written in place.
        HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        CHECK_FALSE(Save());
        CloseHandle(holder);
    }
    SUBCASE("file locked against reading")
    {
        // Shares nothing, so the save cannot even read the keys of others that it has to keep. The
        // handle must be closed before the bytes are compared below, as it would block that read
        // too.
        HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        CHECK_FALSE(Save());
        CloseHandle(holder);
    }
    // Holds after each of the subcases: the same bytes as before, and no scratch file left over
    // from the attempt.
    CHECK(ReadBytes(path) == before);
    CHECK(FilesMatching(kTempPattern).empty());
    CHECK(FilesMatching(L"rf*.tmp").empty());
}

TEST_CASE_FIXTURE(IniFixture,
                  "a file held open by another program is saved where its sharing allows")
{
    // An open file is never renamed over under Wine: it takes the new content in place, which
    // needs write sharing, and the old file must be readable, so that the keys of others
    // survive.
    const std::string text = "[Other]\nfoo=bar\n[Scale]\nUnit=70\n";
    for (const DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
        // The share flags are 1 for reading, 2 for writing and 4 for deleting, so 0 to 7 covers
        // every combination.
        for (DWORD share = 0; share <= 7; ++share) {
            CAPTURE(access);
            CAPTURE(share);
            Load(text);
            const std::string before = ReadBytes(path);
            g_app.scale.unit = 150;
            HANDLE holder = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            REQUIRE(holder != INVALID_HANDLE_VALUE);
            const bool saved = Save();
            // Closed before any check, because a holder that does not share reading would also
            // keep the test from reading the file.
            CloseHandle(holder);

            const bool readable = (share & FILE_SHARE_READ) != 0;
            // Only 3 and 7 let the save through, with either access. Sharing deletion makes no
            // difference, as the open file is written in place and not replaced.
            CHECK(saved == (readable && (share & FILE_SHARE_WRITE) != 0));
            const std::vector<std::string> lines = ReadLines(path);
            if (saved) {
                CHECK(Contains(Section(lines, "Scale"), "Unit=150"));
                CHECK(Section(lines, "Other") == std::vector<std::string>{"foo=bar"});
                // The loaded text has no ruler positions, so the save adds the three default
                // handles, an x and a y line for each.
                CHECK(Section(lines, "MireloPos").size() == 6);
            } else {
                CHECK(ReadBytes(path) == before);
            }
            CHECK(FilesMatching(kTempPattern).empty());
            CHECK(FilesMatching(L"rf*.tmp").empty());
        }
    }
}

// Gives a file a last write older than any save can take.
void Age(const std::wstring& file)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // A FILETIME is a 64-bit count of 100-nanosecond steps split into two halves. Joined here, the
    // subtraction can borrow from the high half.
    ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
    // Twice the limit, so the file is well past it however long the test takes. The limit is in
    // the same 100-nanosecond steps.
    time.QuadPart -= 2 * kStaleTempAge;
    const FILETIME old = {time.LowPart, time.HighPart};
    HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // The two null times leave creation and last access as they are; only the last write is moved
    // back.
    SetFileTime(handle, nullptr, nullptr, &old);
    CloseHandle(handle);
}

// The temporary name a save of an ended process on this machine used beside ini.
std::wstring EndedTemp(const std::wstring& ini, DWORD random)
{
    // The process id is one that the calling test first checks to be unused. Different random
    // numbers give separate files for the same ini and process.
    const std::wstring name = TempName(ini.c_str(), MachineTag(), 0x7ffffff0, random);
    REQUIRE(!name.empty());
    return name;
}

TEST_CASE_FIXTURE(IniFixture, "a save removes the old temporary files of ended runs and only those")
{
    // The test rests on this id belonging to no running process; otherwise the temporary file
    // would not be one of an ended run.
    REQUIRE(OpenProcess(SYNCHRONIZE, FALSE, 0x7ffffff0) == nullptr);
    // Both names come from the same ended process. Only the first file is aged below, so age alone
    // decides which of the two is removed.
    const std::wstring stale = EndedTemp(path, 1);
    const std::wstring recent = EndedTemp(path, 2);
    // Near misses of a temporary name: another ini, a missing part, or the platform's own scratch
    // prefix. They are aged like the stale file, so nothing but the name can keep them.
    const std::vector<std::wstring> foreign = {
        TestPath(L"other.ini.7ffffff0.tmp"),     TestPath(L"settings-test.ini.7zz.tmp"),
        TestPath(L"settings-test.ini..tmp"),     TestPath(L"settings-test.ini.7ffffff0.tmp"),
        TestPath(L"settings-test.7ffffff0.tmp"), TestPath(L"rf7ffffff0.tmp"),
    };
    // The removal has to happen both when the save changes an existing file and when it creates a
    // new one.
    for (const bool existed : {true, false}) {
        CAPTURE(existed);
        if (existed)
            Load("[Scale]\nUnit=70\n");
        else
            RemoveFile(path);
        for (const std::wstring& file : foreign) {
            WriteText(file, "x");
            Age(file);
        }
        // Text without its final line end, like a write that was broken off.
        WriteText(stale, "[Scale]\nUnit=7");
        Age(stale);
        WriteText(recent, "[Scale]\nUnit=8");
        REQUIRE(Save());
        CHECK_FALSE(FileExists(stale));
        CHECK(FileExists(recent));
        for (const std::wstring& file : foreign)
            CHECK(FileExists(file));
        RemoveFile(recent);
    }
    // The fixture's patterns miss some of these, such as other.ini.7ffffff0.tmp, so the test
    // removes them itself.
    for (const std::wstring& file : foreign)
        RemoveFile(file);
}

TEST_CASE_FIXTURE(IniFixture, "saves beside settings paths up to the length limit")
{
    // Nested folders that put the settings file's path at each length from 240 to 259; an
    // old temporary file of an ended run lies beside each, named as that run would have cut it.
    const std::wstring root = L"long-path-test";
    // Folders from an interrupted run would make the required CreateDirectoryW calls below fail.
    RemoveTree(root);
    for (int length = 240; length < kIniPathLength; ++length) {
        CAPTURE(length);
        std::wstring relative = root;
        CreateDirectoryW(TestPath(relative.c_str()).c_str(), nullptr);
        const int base = static_cast<int>(TestPath(L"").size());
        // What is left for the folder part once the test program's folder, the 17 characters of
        // the file name and the separator before it are taken off. With a base of 40 and a length
        // of 240 that is 182.
        const int folderLength = length - base - static_cast<int>(lstrlenW(kIniName)) - 1;
        while (static_cast<int>(relative.size()) < folderLength) {
            // Room for the next folder name after its separator. Taking 50 only when more than 60
            // remain leaves at least 10 for the next name, so none comes out empty. For 182 the
            // path grows from 14 to 65, 116 and 167, and a last name of 14 letters ends it
            // exactly.
            const int left = folderLength - static_cast<int>(relative.size()) - 1;
            relative += L"\\" + std::wstring(left > 60 ? 50 : left, L'd');
            REQUIRE(CreateDirectoryW(TestPath(relative.c_str()).c_str(), nullptr));
        }
        const std::wstring ini = TestPath((relative + L"\\" + kIniName).c_str());
        // Makes sure the arithmetic hit the length under test, since a path off by one would
        // quietly test the wrong limit.
        REQUIRE(static_cast<int>(ini.size()) == length);
        WriteText(ini, "[Other]\nfoo=bar\n[Scale]\nUnit=70\n");
        g_app.LoadSettings(window.hwnd, ini.c_str());
        const std::wstring stale = EndedTemp(ini, 0x89abcdef);
        WriteText(stale, "[Scale]\nUnit=7");
        Age(stale);

        g_app.scale.unit = 150;
        CHECK(g_app.SaveSettings(window.hwnd, ini.c_str()));
        const std::vector<std::string> lines = ReadLines(ini);
        CHECK(Contains(Section(lines, "Scale"), "Unit=150"));
        CHECK(Section(lines, "Other") == std::vector<std::string>{"foo=bar"});
        // The whole folder is listed instead of using the pattern, because a temporary name may be
        // cut short near the limit. Only the ini may remain: neither the old temporary file nor
        // the one of this save.
        CHECK(FolderFiles(relative) == std::vector<std::wstring>{kIniName});

        // A fresh file, where there is none yet.
        RemoveFile(ini);
        // With no file to start from, the unit of 150 can only come from the model, which still
        // holds it.
        CHECK(g_app.SaveSettings(window.hwnd, ini.c_str()));
        CHECK(Contains(Section(ReadLines(ini), "Scale"), "Unit=150"));
        CHECK(FolderFiles(relative) == std::vector<std::wstring>{kIniName});

        RemoveTree(root);
    }
}

TEST_CASE("the settings round-trip through the ini beside the program")
{
    wchar_t ini[kIniPathLength];
    GetIniPath(ini);
    RemoveFile(ini);
    RecorderWindow window;
    // This test uses the ini that GetIniPath names and not the fixture's, so it sets the origins
    // and removes the file itself.
    g_app.ruler.screenOrigin = POINT{0, 0};
    g_app.scale.screenOrigin = POINT{0, 0};
    WriteText(ini, "[Scale]\nUnit=77\n[MireloPos]\nX000=5\nY000=6\n");
    g_app.LoadSettings(window.hwnd, ini);
    CHECK(g_app.scale.unit == 77);
    // X000 is given and handle 2 is not, so the ruler has two handles, the second at its default.
    CHECK(Row(g_app.ruler) == "5,6 164,96");

    g_app.scale.unit = 88;
    CHECK(g_app.SaveSettings(window.hwnd, ini));
    const std::vector<std::string> scale = Section(ReadLines(ini), "Scale");
    CHECK(Contains(scale, "Unit=88"));
    RemoveFile(ini);
}

TEST_CASE_FIXTURE(IniFixture, "the magnifier's keys: missing give it shown at 8x, a zoom of none of its steps gives 8x")
{
    Load("[Mirelo]\nTemae=1\n");
    CHECK(g_app.showMagnifier);
    CHECK(g_app.magnifier.Zoom() == 8);
    // A zoom that is not a step falls back to 8 and is not moved to the nearest one: 5 does not
    // become 4, nor 32 become 16. Text that is no number ends the same way.
    for (const char* zoom : {"5", "0", "-16", "abc", "32"}) {
        CAPTURE(zoom);
        Load(std::string("[Mirelo]\nKakudai=0\nKakudaiBai=") + zoom + "\n");
        // The bad zoom does not affect the other key, so the magnifier stays hidden as the file
        // says.
        CHECK_FALSE(g_app.showMagnifier);
        CHECK(g_app.magnifier.Zoom() == 8);
    }
    Load("[Mirelo]\nKakudaiBai=16\n");
    CHECK(g_app.magnifier.Zoom() == 16);
}
