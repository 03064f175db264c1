// The settings record and its one table of keys: every key written and read back, a file of
// the earlier program read to the same record, and the stored names checked by a reader of
// its own on a file that was hostile before the write.
#include <doctest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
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
    auto real = [&out](const char* name, double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%s=%.17g ", name, value);
        out += text;
    };
    real("scaleLength", r.scaleLength);
    add("scaleUnit", static_cast<int>(r.scaleUnit));
    add("readUnit", static_cast<int>(r.readUnit));
    real("total", r.total);
    add("totalPieces", r.totalPieces);
    add("totalUnit", static_cast<int>(r.totalUnit));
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
    r.scaleLength = 0.1 + 0.2;  // no short decimal: every digit must come back
    r.scaleUnit = LengthUnit::nmi;
    r.readUnit = LengthUnit::ft;
    r.total = 12345.678901234567;
    r.totalPieces = 3;
    r.totalUnit = LengthUnit::mi;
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
    // the magnifier's keys, which it did not have, at the end of its section, the scale bar's
    // length and units at the end of its scale and the total before the positions.
    TempIni copy;
    REQUIRE(CopyFileW(fixture.c_str(), copy.path.c_str(), FALSE));
    REQUIRE(SaveSettingsFile(copy.path.c_str(), record));
    std::string written = ReadBytes(copy.path);
    const std::string magnifier = "Kakudai=1\r\nKakudaiBai=8\r\n";
    const size_t at = written.find(magnifier);
    REQUIRE(at != std::string::npos);
    CHECK(written.compare(at + magnifier.size(), 7, "[Scale]") == 0);
    written.erase(at, magnifier.size());
    const std::string added = "Length=1\r\nLengthUnit=units\r\nReadUnit=units\r\n";
    const size_t scale = written.find(added);
    REQUIRE(scale != std::string::npos);
    written.erase(scale, added.size());
    // The total, a new section, before the position sections, which the save writes anew.
    const std::string total = "[Total]\r\nLength=0\r\nPieces=0\r\nUnit=units\r\n[MireloPos]";
    const size_t totalAt = written.find(total);
    REQUIRE(totalAt != std::string::npos);
    written.erase(totalAt, total.size() - 11);
    CHECK(written == ReadBytes(fixture));
    // And the earlier program, which knows only the unit number, still finds it there.
    CHECK(GetPrivateProfileIntW(L"Scale", L"Unit", -1, copy.path.c_str()) == record.unit);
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
    stored["Scale"]["Length"] = "0.30000000000000004";
    stored["Scale"]["LengthUnit"] = "nmi";
    stored["Scale"]["ReadUnit"] = "ft";
    stored["Total"]["Length"] = "12345.678901234567";
    stored["Total"]["Pieces"] = "3";
    stored["Total"]["Unit"] = "mi";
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

// Each value is put under one of the new keys of a file whose other keys are all away from
// their defaults: the key reads as its default, and every other key as written.
TEST_CASE("hostile values of the scale bar's and the total's keys give that key's default")
{
    const std::string many(10000, '9');
    const std::string longDecimal = "1." + std::string(10000, '5');
    const char* common[] = {"", " ", "nan", "NaN", "inf", "-inf", "1e309", "-1e309", "0x10", "1,5",
                            "2 km", "--1", "1e", "\xEF\xBC\x92"};
    struct Field {
        const char* section;
        const char* key;
        bool decimal;  // a number, or a unit
        bool zeroTaken;
    };
    const Field fields[] = {{"Scale", "Length", true, false},  {"Total", "Length", true, true},
                            {"Scale", "LengthUnit", false, false}, {"Scale", "ReadUnit", false, false},
                            {"Total", "Unit", false, false},   {"Total", "Pieces", false, false}};
    const SettingsRecord written = Distinct();
    const SettingsRecord defaults = DefaultSettings();
    for (const Field& field : fields) {
        std::vector<std::string> values(std::begin(common), std::end(common));
        values.push_back(many);
        values.push_back(longDecimal);
        if (field.decimal) {
            values.insert(values.end(), {"-2.5", "-0.0001", "1e-400", "km"});
            if (!field.zeroTaken)
                values.insert(values.end(), {"0", "0.0", "-0"});
        } else if (std::string(field.key) == "Pieces") {
            values = {"-1", "-2147483648"};
        } else {
            values.insert(values.end(), {"KM", "Km", "kilometre", "metre", "m2", "unit", "k m"});
        }
        for (const std::string& value : values) {
            const std::string shown =
                std::string(field.section) + "." + field.key + "=" + value.substr(0, 40);
            CAPTURE(shown);
            TempIni ini;
            REQUIRE(SaveSettingsFile(ini.path.c_str(), written));
            const std::wstring section(field.section, field.section + std::strlen(field.section));
            const std::wstring key(field.key, field.key + std::strlen(field.key));
            std::wstring text;
            for (const char c : value)
                text += static_cast<wchar_t>(static_cast<unsigned char>(c));
            REQUIRE(WritePrivateProfileStringW(section.c_str(), key.c_str(), text.c_str(),
                                               ini.path.c_str()));
            SettingsRecord expected = written;
            const std::string name = std::string(field.section) + "." + field.key;
            if (name == "Scale.Length")
                expected.scaleLength = defaults.scaleLength;
            else if (name == "Total.Length")
                expected.total = defaults.total;
            else if (name == "Scale.LengthUnit")
                expected.scaleUnit = defaults.scaleUnit;
            else if (name == "Scale.ReadUnit")
                expected.readUnit = defaults.readUnit;
            else if (name == "Total.Unit")
                expected.totalUnit = defaults.totalUnit;
            else
                expected.totalPieces = 0;
            CHECK(Text(LoadSettingsFile(ini.path.c_str())) == Text(expected));
        }
    }
}
