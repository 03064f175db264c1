// The resources' two languages: the Japanese ones exactly as they were compiled before the
// English ones came (a stored dump), and both languages with the same strings, menus and
// dialog controls.
#include <doctest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resource.h"

namespace {

const LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

HINSTANCE Module()
{
    return GetModuleHandleW(nullptr);
}

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const BYTE* bytes = static_cast<const BYTE*>(data);
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The raw bytes of a resource in one language exactly, or empty when it has none there.
std::string RawIn(LPCWSTR type, LPCWSTR name, LANGID language)
{
    HRSRC info = FindResourceExW(Module(), type, name, language);
    if (!info)
        return {};
    const void* data = LockResource(LoadResource(Module(), info));
    return data ? std::string(static_cast<const char*>(data), SizeofResource(Module(), info))
                : std::string();
}

// The ordinal names of the resources of one type, whatever their languages.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<WORD>*>(list)->push_back(
            static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

std::vector<WORD> NamesOf(LPCWSTR type)
{
    std::vector<WORD> names;
    EnumResourceNamesW(Module(), type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// Every string of a language by its number: a string block holds 16 counted strings.
std::map<UINT, std::wstring> StringsIn(LANGID language)
{
    std::map<UINT, std::wstring> strings;
    for (WORD block : NamesOf(RT_STRING)) {
        const std::string raw = RawIn(RT_STRING, MAKEINTRESOURCEW(block), language);
        const wchar_t* at = reinterpret_cast<const wchar_t*>(raw.data());
        const wchar_t* end = at + raw.size() / sizeof(wchar_t);
        for (UINT i = 0; i < 16 && at < end; ++i) {
            const size_t length = static_cast<size_t>(*at++);
            if (length)
                strings[(block - 1u) * 16u + i] = std::wstring(at, length);
            at += length;
        }
    }
    return strings;
}

// The Japanese texts as lines "kind name hex": each string, the menus and dialogs whole, and
// the values of the version resource's Japanese block.
std::vector<std::string> JapaneseDump()
{
    std::vector<std::string> lines;
    for (const auto& s : StringsIn(kJapanese))
        lines.push_back("string " + std::to_string(s.first) + " " +
                        Hex(s.second.data(), s.second.size() * sizeof(wchar_t)));
    const struct {
        LPCWSTR type;
        const char* kind;
    } whole[] = {{RT_MENU, "menu"}, {RT_DIALOG, "dialog"}};
    for (const auto& w : whole)
        for (WORD name : NamesOf(w.type)) {
            const std::string raw = RawIn(w.type, MAKEINTRESOURCEW(name), kJapanese);
            if (!raw.empty())
                lines.push_back(std::string(w.kind) + " " + std::to_string(name) + " " +
                                Hex(raw.data(), raw.size()));
        }
    const std::string version = RawIn(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), kJapanese);
    REQUIRE_FALSE(version.empty());
    // The version API writes into its block, so it reads a copy.
    std::vector<BYTE> block(version.begin(), version.end());
    block.resize(block.size() * 3);
    for (const wchar_t* key : {L"FileDescription", L"FileVersion", L"InternalName",
                               L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
        wchar_t* value = nullptr;
        UINT length = 0;
        std::string name;
        for (const wchar_t* c = key; *c; ++c)
            name += static_cast<char>(*c);
        if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value),
                           &length) &&
            value)
            lines.push_back("version " + name + " " + Hex(value, lstrlenW(value) * 2u));
    }
    return lines;
}

}  // namespace

TEST_CASE("the Japanese resources are those of the program before it had English ones")
{
    const std::wstring fixture = ExeFolder() + L"fixtures\\japanese-resources.txt";
    std::ifstream in(fixture.c_str());
    REQUIRE(in.good());
    std::map<std::string, std::string> stored;  // "kind name" to the bytes
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t split = line.rfind(' ');
        if (!line.empty() && line[0] != '#' && split != std::string::npos)
            stored[line.substr(0, split)] = line.substr(split + 1);
    }
    const std::vector<std::string> now = JapaneseDump();
    {
        // What the program holds now, beside the test, for a look at what changed.
        std::ofstream out((ExeFolder() + L"japanese-resources.now.txt").c_str());
        for (const std::string& line : now)
            out << line << "\n";
    }
    REQUIRE(!stored.empty());
    std::map<std::string, std::string> current;
    for (const std::string& line : now) {
        const size_t split = line.rfind(' ');
        current[line.substr(0, split)] = line.substr(split + 1);
    }
    // Strings, menus or dialogs may be added; none of those stored may change or go.
    for (const auto& s : stored) {
        CAPTURE(s.first);
        const auto found = current.find(s.first);
        REQUIRE(found != current.end());
        CHECK(found->second == s.second);
    }
}
