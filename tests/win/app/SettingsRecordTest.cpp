// The settings record and its one table of keys: every key written and read back, a file of
// the earlier program read to the same record, and the stored names checked by a reader of
// its own on a file that was hostile before the write.
#include <doctest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "AppTestSupport.h"
#include "settings/Settings.h"

namespace {

std::string Text(const SettingsRecord& r)
{
    std::string out;
    auto add = [&out](const char* name, long long value) {
        out += name;
        out += '=';
        out += std::to_string(value);
        out += ' ';
    };
    for (int i = 0; i < kCustomColorCount; ++i)
        add("custom", r.customColors[i]);
    add("topmost", r.topmost);
    add("rulerReversed", r.rulerReversed);
    add("rulerBack", r.rulerBack);
    add("rulerCircle", r.rulerCircle);
    add("rulerEdge", r.rulerEdge);
    add("rulerMark", r.rulerMark);
    add("showScale", r.showScale);
    for (const POINT& p : r.rulerHandles) {
        add("rx", p.x);
        add("ry", p.y);
    }
    add("scaleReversed", r.scaleReversed);
    add("unit", r.unit);
    add("scaleBack", r.scaleBack);
    add("scaleCircle", r.scaleCircle);
    add("scaleEdge", r.scaleEdge);
    add("scaleMark", r.scaleMark);
    add("lock", r.lock);
    for (const POINT& p : r.scaleHandles) {
        add("sx", p.x);
        add("sy", p.y);
    }
    add("language", static_cast<int>(r.language));
    add("showMagnifier", r.showMagnifier);
    add("magnifierZoom", r.magnifierZoom);
    return out;
}

// Every member away from its default, so that a key not written or not read shows.
SettingsRecord Distinct()
{
    SettingsRecord r = DefaultSettings();
    for (int i = 0; i < kCustomColorCount; ++i)
        r.customColors[i] = 0x010203u * static_cast<COLORREF>(i + 1) + 7u;
    r.topmost = true;
    r.rulerReversed = true;
    r.rulerBack = 0xFFFFFFFFu;  // beyond a colour: the full 32 bits come back
    r.rulerCircle = 1;
    r.rulerEdge = 2;
    r.rulerMark = 3;
    r.showScale = false;
    r.rulerHandles = {{-1920, -5}, {0, 0}, {2147483646, -2147483647 - 1}, {77, 78}, {79, 80}};
    r.scaleReversed = true;
    r.unit = -3;
    r.scaleBack = 4;
    r.scaleCircle = 5;
    r.scaleEdge = 6;
    r.scaleMark = 7;
    r.lock = 2;
    r.scaleHandles = {{10, 11}, {12, 13}, {14, 15}, {16, 17}};
    r.language = LanguageSetting::english;
    r.showMagnifier = false;
    r.magnifierZoom = 16;
    return r;
}

struct TempIni {
    TempIni() : path(TestPath(L"settings-record-test.ini"))
    {
        RemoveFile(path);
    }
    ~TempIni()
    {
        RemoveFile(path);
    }
    std::wstring path;
};

// The file as sections of key=value lines, read without the profile functions. A key that is
// stored twice in one section shows as "key#2".
using Sections = std::map<std::string, std::map<std::string, std::string>>;
Sections ReadIndependently(const std::wstring& path)
{
    Sections sections;
    std::string current;
    for (const std::string& line : ReadLines(path)) {
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        auto& section = sections[current];
        while (section.count(key))
            key += "#2";
        section[key] = line.substr(equals + 1);
    }
    return sections;
}

}  // namespace

TEST_CASE("every key of the table is written and read back")
{
    TempIni ini;
    const SettingsRecord written = Distinct();
    REQUIRE(SaveSettingsFile(ini.path.c_str(), written));
    CHECK(Text(LoadSettingsFile(ini.path.c_str())) == Text(written));

    SUBCASE("and the defaults too")
    {
        // Into a new file: a record that follows the system leaves a stored language alone.
        const SettingsRecord defaults = DefaultSettings();
        RemoveFile(ini.path);
        REQUIRE(SaveSettingsFile(ini.path.c_str(), defaults));
        CHECK(Text(LoadSettingsFile(ini.path.c_str())) == Text(defaults));
    }
}

TEST_CASE("a file of the earlier program reads to the same record and is written back the same")
{
    // Written by the program before its settings became a record, over a file that held some
    // of the keys: colours, flags, lock and unit away from their defaults, five handles and
    // three, and the custom colours.
    const std::wstring fixture = TestPath(L"fixtures\\written-before.ini");
    REQUIRE(FileExists(fixture));
    const SettingsRecord record = LoadSettingsFile(fixture.c_str());

    SettingsRecord expected = DefaultSettings();
    const COLORREF custom[kCustomColorCount] = {255,     65280,   16711680, 8421504, 0x101010 * 4,
                                                5263440, 6316128, 7368816,  8421504, 9474192,
                                                10526880, 11579568, 12632256, 13684944,
                                                14737632, 15790320};
    for (int i = 0; i < kCustomColorCount; ++i)
        expected.customColors[i] = custom[i];
    expected.topmost = true;
    expected.rulerReversed = true;
    expected.rulerBack = 12345;
    expected.rulerCircle = 8453888;
    expected.rulerEdge = 8454143;
    expected.rulerMark = 255;
    expected.showScale = false;
    expected.rulerHandles = {{100, 200}, {250, 220}, {400, 300}, {520, 260}, {600, 180}};
    expected.scaleReversed = true;
    expected.unit = 150;
    expected.scaleBack = 65535;
    expected.scaleCircle = 8453888;
    expected.scaleEdge = 8454143;
    expected.scaleMark = 8388608;
    expected.lock = 1;
    expected.scaleHandles = {{300, 500}, {420, 500}, {500, 520}};
    CHECK(Text(record) == Text(expected));

    // Written over a copy of itself, the file keeps every byte: same names, same values, with
    // the magnifier's keys, which it did not have, at the end of its section.
    TempIni copy;
    REQUIRE(CopyFileW(fixture.c_str(), copy.path.c_str(), FALSE));
    REQUIRE(SaveSettingsFile(copy.path.c_str(), record));
    std::string written = ReadBytes(copy.path);
    const std::string magnifier = "Kakudai=1\r\nKakudaiBai=8\r\n";
    const size_t at = written.find(magnifier);
    REQUIRE(at != std::string::npos);
    CHECK(written.compare(at + magnifier.size(), 7, "[Scale]") == 0);
    written.erase(at, magnifier.size());
    CHECK(written == ReadBytes(fixture));
}

TEST_CASE("a hostile file written over holds every stored name once, read without the program")
{
    TempIni ini;
    // Sections in other cases and twice, foreign keys and lines that are none.
    WriteText(ini.path, "junk line\n[mirelo]\nTemae=5\nForeign=1\n[Other]\nx=y\n"
                        "[MIRELOPOS]\nX000=1\nY000=2\nX001=3\nY001=4\nX002=5\n"
                        "[MireloPos]\nX000=9\n[Scale]\nSeigen=7\nUnit=abc\n=nothing\n");
    SettingsRecord record = LoadSettingsFile(ini.path.c_str());
    CHECK(record.topmost);
    CHECK(record.lock == 0);
    CHECK(record.unit == 0);
    REQUIRE(record.rulerHandles.size() == 2);
    record = Distinct();
    REQUIRE(SaveSettingsFile(ini.path.c_str(), record));

    const Sections file = ReadIndependently(ini.path);
    // What the program stores, named as the files that exist name it.
    std::map<std::string, std::map<std::string, std::string>> stored;
    for (int i = 0; i < kCustomColorCount; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "IroMake%X", i);
        stored["Mirelo"][key] = std::to_string(record.customColors[i]);
    }
    stored["Mirelo"]["Temae"] = "1";
    stored["Mirelo"]["Reverse"] = "1";
    stored["Mirelo"]["Haikei"] = "4294967295";
    stored["Mirelo"]["MaruIro"] = "1";
    stored["Mirelo"]["FuchiIro"] = "2";
    stored["Mirelo"]["MemoriIro"] = "3";
    stored["Mirelo"]["ScaleShow"] = "0";
    stored["Mirelo"]["Kakudai"] = "0";
    stored["Mirelo"]["KakudaiBai"] = "16";
    stored["Scale"]["Reverse"] = "1";
    stored["Scale"]["Unit"] = "-3";
    stored["Scale"]["Haikei"] = "4";
    stored["Scale"]["MaruIro"] = "5";
    stored["Scale"]["FuchiIro"] = "6";
    stored["Scale"]["MemoriIro"] = "7";
    stored["Scale"]["Seigen"] = "2";
    stored["Option"]["Language"] = "en";
    const char* positions[] = {"MireloPos", "ScalePos"};
    const std::vector<POINT>* rows[] = {&record.rulerHandles, &record.scaleHandles};
    for (int s = 0; s < 2; ++s)
        for (size_t i = 0; i < rows[s]->size(); ++i) {
            char x[8];
            char y[8];
            std::snprintf(x, sizeof x, "X%03x", static_cast<unsigned>(i));
            std::snprintf(y, sizeof y, "Y%03x", static_cast<unsigned>(i));
            stored[positions[s]][x] = std::to_string((*rows[s])[i].x);
            stored[positions[s]][y] = std::to_string((*rows[s])[i].y);
        }

    // The profile functions keep the first section's spelling; names compare without case.
    auto find = [&file](const std::string& name) -> const std::map<std::string, std::string>* {
        for (const auto& section : file)
            if (CompareStringOrdinal(std::wstring(section.first.begin(), section.first.end()).c_str(), -1,
                                     std::wstring(name.begin(), name.end()).c_str(), -1,
                                     TRUE) == CSTR_EQUAL)
                return &section.second;
        return nullptr;
    };
    for (const auto& section : stored) {
        CAPTURE(section.first);
        const auto* keys = find(section.first);
        REQUIRE(keys != nullptr);
        for (const auto& key : section.second) {
            CAPTURE(key.first);
            const auto found = keys->find(key.first);
            REQUIRE(found != keys->end());
            CHECK(found->second == key.second);
            CHECK(keys->count(key.first + "#2") == 0);
        }
        // A position section holds the handles and nothing else.
        if (section.first == "MireloPos" || section.first == "ScalePos")
            CHECK(keys->size() == section.second.size());
    }
    // What is not the program's stays.
    REQUIRE(file.count("Other") == 1);
    CHECK(file.at("Other").at("x") == "y");
}
