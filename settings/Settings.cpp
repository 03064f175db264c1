// The settings file: path, defaults, the one table of its keys, the reading through the
// profile functions and the whole write of the composed file.
#include "settings/Settings.h"

#include <strsafe.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "geometry/MagnifierPlace.h"

namespace {

const wchar_t kMirelo[] = L"Mirelo";
const wchar_t kMireloPos[] = L"MireloPos";
const wchar_t kScale[] = L"Scale";
const wchar_t kScalePos[] = L"ScalePos";
const wchar_t kOption[] = L"Option";
const wchar_t kTotal[] = L"Total";

// A key read with this default counts as absent, so a key really holding it does too.
constexpr int kAbsent = 2147483647;

constexpr COLORREF kGreyStep = 0x101010;
constexpr int kDefaultX = 64;
constexpr int kDefaultStepX = 100;

// Wide enough for any 32-bit value in decimal with its sign, and for any key name.
constexpr int kNumberLength = 16;
constexpr int kKeyLength = 16;

// An empty path stands for "no file": every read then gives its default.
int ReadInt(const wchar_t* section, const wchar_t* key, int fallback, const wchar_t* path)
{
    if (!path[0])
        return fallback;
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path));
}

bool IsPresent(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    return ReadInt(section, key, kAbsent, path) != kAbsent;
}

// The keys of handle i: "X000", "Y000", ... in lower-case hexadecimal.
void HandleKey(wchar_t (&key)[kKeyLength], wchar_t axis, int i)
{
    StringCchPrintfW(key, std::size(key), L"%c%03x", axis, i);
}

// The first index from 2 upwards whose x or y key is missing, at most kMaxHandles.
int CountHandles(const wchar_t* section, const wchar_t* path)
{
    wchar_t key[kKeyLength];
    int n = 2;
    while (n < 256) {
        HandleKey(key, L'X', n);
        if (!IsPresent(section, key, path))
            break;
        HandleKey(key, L'Y', n);
        if (!IsPresent(section, key, path))
            break;
        ++n;
    }
    return n > kMaxHandles ? kMaxHandles : n;
}

// What a key holds, and so how it is read and written.
enum class Kind {
    flag,          // 0 or 1; any other number reads as 1
    number,        // a signed 32-bit number
    color,         // a COLORREF, written unsigned
    customColors,  // the sixteen "IroMake0" to "IroMakeF"
    handles,       // a section of "X000"/"Y000" pairs
    language,      // "ja", "en", or absent for the system's
    decimal,       // a finite number with a point, whatever the locale: "2.5"
    lengthUnit,    // a unit's symbol ("km"), or "units" for the count
};

// One row of the file: where it is stored and which member of the record it holds.
struct Key {
    const wchar_t* section;
    const wchar_t* name;
    Kind kind;
    bool SettingsRecord::*flag;  // a flag, or whether a handle row came from the file
    int SettingsRecord::*number;
    COLORREF SettingsRecord::*color;
    std::vector<POINT> SettingsRecord::*handles;
    bool needsFirstX;  // handles: the row counts only with handle 0's x
    LanguageSetting SettingsRecord::*language;
    double SettingsRecord::*decimal = nullptr;
    bool (*usable)(double) = nullptr;  // decimal: whether a value read can be taken
    LengthUnit SettingsRecord::*unit = nullptr;
};

Key Flag(const wchar_t* section, const wchar_t* name, bool SettingsRecord::*field)
{
    return {section, name, Kind::flag, field, nullptr, nullptr, nullptr, false, nullptr};
}
Key Number(const wchar_t* section, const wchar_t* name, int SettingsRecord::*field)
{
    return {section, name, Kind::number, nullptr, field, nullptr, nullptr, false, nullptr};
}
Key Color(const wchar_t* section, const wchar_t* name, COLORREF SettingsRecord::*field)
{
    return {section, name, Kind::color, nullptr, nullptr, field, nullptr, false, nullptr};
}
Key Handles(const wchar_t* section, std::vector<POINT> SettingsRecord::*field,
            bool SettingsRecord::*stored, bool needsFirstX)
{
    return {section, nullptr, Kind::handles, stored, nullptr, nullptr, field, needsFirstX, nullptr};
}
Key Language(const wchar_t* section, const wchar_t* name, LanguageSetting SettingsRecord::*field)
{
    return {section, name, Kind::language, nullptr, nullptr, nullptr, nullptr, false, field};
}

Key Decimal(const wchar_t* section, const wchar_t* name, double SettingsRecord::*field,
            bool (*usable)(double))
{
    Key key = {section, name, Kind::decimal, nullptr, nullptr, nullptr, nullptr, false, nullptr};
    key.decimal = field;
    key.usable = usable;
    return key;
}
Key Unit(const wchar_t* section, const wchar_t* name, LengthUnit SettingsRecord::*field)
{
    Key key = {section, name, Kind::lengthUnit, nullptr, nullptr, nullptr, nullptr, false, nullptr};
    key.unit = field;
    return key;
}

bool IsPositive(double value)
{
    return value > 0.0;
}
bool IsNotNegative(double value)
{
    return value >= 0.0;
}

// The count's name in the file; it has no symbol of its own.
const wchar_t kCountName[] = L"units";

// The stored names of the languages, as the file holds them.
const struct {
    LanguageSetting language;
    const wchar_t* name;
} kLanguageNames[] = {{LanguageSetting::japanese, L"ja"}, {LanguageSetting::english, L"en"}};

// Every key of the file, in the order it is written.
const Key kKeys[] = {
    {kMirelo, L"IroMake%X", Kind::customColors, nullptr, nullptr, nullptr, nullptr, false, nullptr},
    Flag(kMirelo, L"Temae", &SettingsRecord::topmost),
    Flag(kMirelo, L"Reverse", &SettingsRecord::rulerReversed),
    Color(kMirelo, L"Haikei", &SettingsRecord::rulerBack),
    Color(kMirelo, L"MaruIro", &SettingsRecord::rulerCircle),
    Color(kMirelo, L"FuchiIro", &SettingsRecord::rulerEdge),
    Color(kMirelo, L"MemoriIro", &SettingsRecord::rulerMark),
    Flag(kMirelo, L"ScaleShow", &SettingsRecord::showScale),
    Flag(kMirelo, L"Kakudai", &SettingsRecord::showMagnifier),
    Number(kMirelo, L"KakudaiBai", &SettingsRecord::magnifierZoom),
    Handles(kMireloPos, &SettingsRecord::rulerHandles, &SettingsRecord::rulerHandlesStored, true),
    Flag(kScale, L"Reverse", &SettingsRecord::scaleReversed),
    Number(kScale, L"Unit", &SettingsRecord::unit),
    Color(kScale, L"Haikei", &SettingsRecord::scaleBack),
    Color(kScale, L"MaruIro", &SettingsRecord::scaleCircle),
    Color(kScale, L"FuchiIro", &SettingsRecord::scaleEdge),
    Color(kScale, L"MemoriIro", &SettingsRecord::scaleMark),
    Number(kScale, L"Seigen", &SettingsRecord::lock),
    Decimal(kScale, L"Length", &SettingsRecord::scaleLength, IsPositive),
    Unit(kScale, L"LengthUnit", &SettingsRecord::scaleUnit),
    Unit(kScale, L"ReadUnit", &SettingsRecord::readUnit),
    Handles(kScalePos, &SettingsRecord::scaleHandles, &SettingsRecord::scaleHandlesStored, false),
    Language(kOption, L"Language", &SettingsRecord::language),
    Decimal(kTotal, L"Length", &SettingsRecord::total, IsNotNegative),
    Number(kTotal, L"Pieces", &SettingsRecord::totalPieces),
    Unit(kTotal, L"Unit", &SettingsRecord::totalUnit),
};

// A language key's value: one of the stored names in any case, around which the profile
// functions have taken the white space away; anything else is the system's.
LanguageSetting ReadLanguage(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    if (!path[0])
        return LanguageSetting::system;
    wchar_t value[kKeyLength] = L"";
    GetPrivateProfileStringW(section, key, L"", value, kKeyLength, path);
    for (const auto& language : kLanguageNames)
        if (CompareStringOrdinal(value, -1, language.name, -1, TRUE) == CSTR_EQUAL)
            return language.language;
    return LanguageSetting::system;
}

// A key's text, or "" when the file holds none or more than a number can be: a value cut off at
// the buffer's end would read as another one.
void ReadText(const wchar_t* section, const wchar_t* key, const wchar_t* path,
              wchar_t (&value)[kDecimalTextLength])
{
    value[0] = L'\0';
    if (!path[0])
        return;
    const DWORD length = GetPrivateProfileStringW(section, key, L"", value, kDecimalTextLength, path);
    if (length >= static_cast<DWORD>(kDecimalTextLength - 1))
        value[0] = L'\0';
}

double ReadDecimal(const Key& key, double fallback, const wchar_t* path)
{
    wchar_t text[kDecimalTextLength];
    ReadText(key.section, key.name, path, text);
    double value = 0.0;
    if (!ParseDecimal(text, nullptr, kStoredDigits, value) || !key.usable(value))
        return fallback;
    return value;
}

// A unit's symbol, exactly as written, or the count's name; anything else is the fallback.
LengthUnit ReadUnit(const Key& key, LengthUnit fallback, const wchar_t* path)
{
    wchar_t text[kDecimalTextLength];
    ReadText(key.section, key.name, path, text);
    LengthUnit unit = fallback;
    if (ParseUnitSymbol(text, unit))
        return unit;
    return lstrcmpW(text, kCountName) == 0 ? LengthUnit::count : fallback;
}

// One position of a row, noting whether the file gave it: a value other than the fallback, or
// the fallback itself stored under the key.
int ReadPosition(const wchar_t* section, const wchar_t* key, int fallback, const wchar_t* path,
                 bool& stored)
{
    const int value = ReadInt(section, key, fallback, path);
    if (!stored)
        stored = value != fallback || IsPresent(section, key, path);
    return value;
}

// A handle row: count positions, each key missing taking the default row's place for it
// (x 64, 164, 264, ..., the default row's y).
void ReadHandles(const Key& key, const SettingsRecord& defaults, SettingsRecord& record,
                 const wchar_t* path)
{
    const std::vector<POINT>& fallback = defaults.*key.handles;
    const int count = key.needsFirstX && !IsPresent(key.section, L"X000", path)
        ? static_cast<int>(fallback.size())
        : CountHandles(key.section, path);
    std::vector<POINT>& row = record.*key.handles;
    row.assign(static_cast<size_t>(count), POINT{0, 0});
    bool& stored = record.*key.flag;
    stored = false;
    wchar_t name[kKeyLength];
    for (int i = 0; i < count; ++i) {
        HandleKey(name, L'X', i);
        row[static_cast<size_t>(i)].x =
            ReadPosition(key.section, name, kDefaultX + kDefaultStepX * i, path, stored);
        HandleKey(name, L'Y', i);
        row[static_cast<size_t>(i)].y =
            ReadPosition(key.section, name, fallback[0].y, path, stored);
    }
}

void ReadKey(const Key& key, const SettingsRecord& defaults, SettingsRecord& record,
             const wchar_t* path)
{
    switch (key.kind) {
    case Kind::flag:
        record.*key.flag = ReadInt(key.section, key.name, defaults.*key.flag ? 1 : 0, path) != 0;
        return;
    case Kind::number:
        record.*key.number = ReadInt(key.section, key.name, defaults.*key.number, path);
        return;
    case Kind::color:
        record.*key.color = static_cast<COLORREF>(
            ReadInt(key.section, key.name, static_cast<int>(defaults.*key.color), path));
        return;
    case Kind::customColors:
        for (int i = 0; i < kCustomColorCount; ++i) {
            wchar_t name[kKeyLength];
            StringCchPrintfW(name, std::size(name), key.name, i);
            record.customColors[i] = static_cast<COLORREF>(
                ReadInt(key.section, name, static_cast<int>(defaults.customColors[i]), path));
        }
        return;
    case Kind::handles:
        ReadHandles(key, defaults, record, path);
        return;
    case Kind::language:
        record.*key.language = ReadLanguage(key.section, key.name, path);
        return;
    case Kind::decimal:
        record.*key.decimal = ReadDecimal(key, defaults.*key.decimal, path);
        return;
    case Kind::lengthUnit:
        record.*key.unit = ReadUnit(key, defaults.*key.unit, path);
        return;
    }
}

// A number as the profile functions' callers write it: "%d", or "%u" for a colour.
std::string Decimal(int value)
{
    return std::to_string(value);
}
std::string Decimal(COLORREF value)
{
    return std::to_string(static_cast<unsigned long>(value));
}

std::string Ascii(const wchar_t* text)
{
    std::string ascii;
    for (; *text; ++text)
        ascii += static_cast<char>(*text);
    return ascii;
}

// One key into its section, after the keys given to that section before it.
void AddKey(std::vector<ini::Section>& sections, const wchar_t* section, std::string name,
            std::string value)
{
    const std::string sectionName = Ascii(section);
    ini::Section* target = nullptr;
    for (ini::Section& s : sections)
        if (!target && !s.replace && s.name == sectionName)
            target = &s;
    if (!target) {
        sections.push_back({sectionName, false, {}});
        target = &sections.back();
    }
    target->keys.push_back({std::move(name), std::move(value)});
}

// A handle section, written anew in place of every copy of it.
void AddHandles(std::vector<ini::Section>& sections, const wchar_t* section,
                const std::vector<POINT>& row)
{
    ini::Section handles{Ascii(section), true, {}};
    wchar_t name[kKeyLength];
    for (size_t i = 0; i < row.size(); ++i) {
        HandleKey(name, L'X', static_cast<int>(i));
        handles.keys.push_back({Ascii(name), Decimal(static_cast<int>(row[i].x))});
        HandleKey(name, L'Y', static_cast<int>(i));
        handles.keys.push_back({Ascii(name), Decimal(static_cast<int>(row[i].y))});
    }
    sections.push_back(std::move(handles));
}

}  // namespace

bool ComposeIniPath(const wchar_t* modulePath, wchar_t* path)
{
    path[0] = L'\0';
    int length = lstrlenW(modulePath);
    if (length == 0)
        return false;
    // The extension starts at the last dot of the file name, not of a directory.
    int stem = length;
    for (int i = length - 1; i >= 0; --i) {
        const wchar_t c = modulePath[i];
        if (c == L'\\' || c == L'/' || c == L':')
            break;
        if (c == L'.') {
            stem = i;
            break;
        }
    }
    const wchar_t extension[] = L".ini";
    const int extensionLength = 4;
    if (stem + extensionLength >= kIniPathLength)
        return false;
    for (int i = 0; i < stem; ++i)
        path[i] = modulePath[i];
    for (int i = 0; i <= extensionLength; ++i)
        path[stem + i] = extension[i];
    return true;
}

void GetIniPath(wchar_t* path)
{
    wchar_t module[kIniPathLength];
    const DWORD length = GetModuleFileNameW(nullptr, module, kIniPathLength);
    // A path cut off at the buffer's end would name another file.
    if (length == 0 || length >= static_cast<DWORD>(kIniPathLength)) {
        path[0] = L'\0';
        return;
    }
    ComposeIniPath(module, path);
}

SettingsRecord DefaultSettings()
{
    SettingsRecord record;
    for (int i = 0; i < kCustomColorCount; ++i)
        record.customColors[i] = kGreyStep * static_cast<COLORREF>(i);
    record.topmost = false;
    record.rulerReversed = false;
    record.rulerBack = 0x66CCFF;
    record.rulerCircle = 0x80FF00;
    record.rulerEdge = 0x80FFFF;
    record.rulerMark = 0x800000;
    record.showScale = true;
    record.rulerHandles = {{64, 96}, {164, 96}, {264, 96}};
    record.rulerHandlesStored = false;
    record.scaleReversed = false;
    record.unit = 100;
    record.scaleBack = 0xFFCC00;
    record.scaleCircle = record.rulerCircle;
    record.scaleEdge = record.rulerEdge;
    record.scaleMark = record.rulerMark;
    record.lock = 0;
    record.scaleHandles = {{64, 64}, {164, 64}};
    record.scaleHandlesStored = false;
    record.language = LanguageSetting::system;
    record.showMagnifier = true;
    record.magnifierZoom = kDefaultMagnifierZoom;
    record.scaleLength = 1.0;
    record.scaleUnit = LengthUnit::count;
    record.readUnit = LengthUnit::count;
    record.total = 0.0;
    record.totalPieces = 0;
    record.totalUnit = LengthUnit::count;
    return record;
}

SettingsRecord LoadSettingsFile(const wchar_t* path)
{
    // A save that was killed halfway is undone before anything is read.
    if (path[0]) {
        RestoreInterruptedSave(path);
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    }
    const SettingsRecord defaults = DefaultSettings();
    SettingsRecord record = defaults;
    for (const Key& key : kKeys)
        ReadKey(key, defaults, record, path);
    if (record.lock < 0 || record.lock > 2)
        record.lock = 0;
    record.magnifierZoom = ValidMagnifierZoom(record.magnifierZoom);
    if (record.totalPieces < 0)
        record.totalPieces = 0;
    return record;
}

std::vector<ini::Section> SettingsSections(const SettingsRecord& record)
{
    std::vector<ini::Section> sections;
    for (const Key& key : kKeys) {
        switch (key.kind) {
        case Kind::flag:
            AddKey(sections, key.section, Ascii(key.name), Decimal(record.*key.flag ? 1 : 0));
            break;
        case Kind::number:
            AddKey(sections, key.section, Ascii(key.name), Decimal(record.*key.number));
            break;
        case Kind::color:
            AddKey(sections, key.section, Ascii(key.name), Decimal(record.*key.color));
            break;
        case Kind::customColors:
            for (int i = 0; i < kCustomColorCount; ++i) {
                wchar_t name[kKeyLength];
                StringCchPrintfW(name, std::size(name), key.name, i);
                AddKey(sections, key.section, Ascii(name), Decimal(record.customColors[i]));
            }
            break;
        case Kind::handles:
            AddHandles(sections, key.section, record.*key.handles);
            break;
        case Kind::language:
            for (const auto& language : kLanguageNames)
                if (record.*key.language == language.language)
                    AddKey(sections, key.section, Ascii(key.name), Ascii(language.name));
            break;
        case Kind::decimal: {
            wchar_t text[kDecimalTextLength];
            FormatInvariant(record.*key.decimal, text);
            AddKey(sections, key.section, Ascii(key.name), Ascii(text));
            break;
        }
        case Kind::lengthUnit: {
            const LengthUnit unit = record.*key.unit;
            AddKey(sections, key.section, Ascii(key.name),
                   Ascii(unit == LengthUnit::count ? kCountName : UnitSymbol(unit)));
            break;
        }
        }
    }
    // The sections whose keys are set come before those written anew: a replaced section
    // goes to the file's end, so in this order every save, the first included, leaves the
    // sections in the same order.
    std::stable_partition(sections.begin(), sections.end(),
                          [](const ini::Section& section) { return !section.replace; });
    return sections;
}

SaveResult SaveSettingsFile(const wchar_t* path, const SettingsRecord& record)
{
    SaveResult result;
    if (!path[0]) {
        result.failure = SaveFailure::system;
        result.code = ERROR_INVALID_NAME;
        return result;
    }
    RestoreInterruptedSave(path);
    std::string old;
    bool existed = false;
    if (!ReadWholeFile(path, old, existed, result))
        return result;
    result = WriteWholeFile(path, ini::Compose(old, SettingsSections(record), PlatformTextRules()),
                            old, existed);
    // The profile functions may keep the file's old content; the next read must see the new.
    if (result)
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    return result;
}
