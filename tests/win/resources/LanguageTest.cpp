// The resources' two languages: the Japanese ones exactly as they were compiled before the
// English ones came (a stored dump), and both languages with the same strings, menus and
// dialog controls.
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "resources/resource.h"
#include "VersionBlock.h"

namespace {

const LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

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

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out;
}

// Japanese script or full-width forms: an English text holding any was left untranslated.
bool HasJapanese(const std::wstring& text)
{
    for (wchar_t c : text)
        if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    return false;
}

// The inserts %1 to %9 that a string-table pattern takes.
std::set<wchar_t> Inserts(const std::wstring& text)
{
    std::set<wchar_t> inserts;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'%' && text[i + 1] >= L'1' && text[i + 1] <= L'9')
            inserts.insert(text[i + 1]);
    return inserts;
}

// The text without its mnemonic marks, as it is drawn.
std::wstring Shown(const std::wstring& text)
{
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The key after a single "&", upper-cased; 0 without one.
wchar_t Mnemonic(const std::wstring& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] != L'&')
            return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(
                CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(text[i + 1])))));
        ++i;
    }
    return 0;
}

// One menu item as both languages must agree on it, with its text.
struct MenuItem {
    UINT id;
    UINT type;
    int depth;
    std::wstring text;
};

void ReadMenu(HMENU menu, int depth, std::vector<MenuItem>& items)
{
    const int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        wchar_t text[128] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        REQUIRE(GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info));
        items.push_back({info.hSubMenu ? 0 : info.wID, info.fType, depth, text});
        if (info.hSubMenu)
            ReadMenu(info.hSubMenu, depth + 1, items);
    }
}

std::vector<MenuItem> MenuIn(WORD name, LANGID language)
{
    const std::string raw = RawIn(RT_MENU, MAKEINTRESOURCEW(name), language);
    REQUIRE_FALSE(raw.empty());
    HMENU menu = LoadMenuIndirectW(raw.data());
    REQUIRE(menu != nullptr);
    std::vector<MenuItem> items;
    ReadMenu(menu, 0, items);
    DestroyMenu(menu);
    return items;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// One control of a dialog as it was made: what both languages must agree on, and where it lies.
struct ControlInfo {
    int id;
    std::wstring windowClass;
    LONG style;
    std::wstring text;
    RECT rect;  // in the dialog's client area
    HWND hwnd;
};

std::vector<ControlInfo> Controls(HWND dialog)
{
    std::vector<ControlInfo> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        wchar_t text[256] = {};
        GetClassNameW(child, name, 64);
        GetWindowTextW(child, text, 256);
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        controls.push_back({GetDlgCtrlID(child), name, GetWindowLongW(child, GWL_STYLE), text, rect,
                            child});
    }
    return controls;
}

// A dialog template with its typeface replaced: what the dialog looks like where the system
// gives another face to its font. The items follow the font on a DWORD boundary, as before.
std::string WithTypeface(const std::string& raw, const wchar_t* face)
{
    const BYTE* at = reinterpret_cast<const BYTE*>(raw.data()) + 26;  // after the fixed header
    auto skipField = [&at] {
        WORD first;
        std::memcpy(&first, at, 2);
        if (first == 0xFFFF) {
            at += 4;
            return;
        }
        for (WORD c = 1; c; at += 2)
            std::memcpy(&c, at, 2);
    };
    skipField();  // menu
    skipField();  // class
    skipField();  // caption
    at += 6;      // point size, weight, italic, character set
    const size_t faceStart = static_cast<size_t>(at - reinterpret_cast<const BYTE*>(raw.data()));
    skipField();  // typeface
    size_t items = static_cast<size_t>(at - reinterpret_cast<const BYTE*>(raw.data()));
    items = (items + 3) & ~size_t{3};
    std::string copy = raw.substr(0, faceStart);
    copy.append(reinterpret_cast<const char*>(face), (static_cast<size_t>(lstrlenW(face)) + 1) * 2);
    while (copy.size() % 4)
        copy += '\0';
    return copy + raw.substr(items);
}

HWND MakeDialog(const std::string& raw)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    return CreateDialogIndirectParamW(Module(), reinterpret_cast<const DLGTEMPLATE*>(raw.data()),
                                      nullptr, PlainDialogProc, 0);
}

SIZE TextExtent(HWND control, const std::wstring& text)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Every text of a made dialog fits its control in the control's own font, and no two controls
// overlap but those that lie whole within a group box.
void CheckLayout(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    const std::vector<ControlInfo> controls = Controls(dialog);
    for (const ControlInfo& c : controls) {
        CAPTURE(c.id);
        CAPTURE(Narrow(c.text));
        CHECK(Inside(c.rect, client));
        const LONG kind = c.style & BS_TYPEMASK;
        const bool button = c.windowClass == L"Button";
        const bool group = button && kind == BS_GROUPBOX;
        const int width = c.rect.right - c.rect.left;
        const int height = c.rect.bottom - c.rect.top;
        // A static picture's text is the number of its image.
        const LONG staticKind = c.style & SS_TYPEMASK;
        const bool picture =
            c.windowClass == L"Static" && (staticKind == SS_ICON || staticKind == SS_BITMAP);
        if (!c.text.empty() && !picture) {
            const SIZE text = TextExtent(c.hwnd, Shown(c.text));
            CAPTURE(text.cx);
            CAPTURE(width);
            // Room that each kind keeps besides its text: a push button's frame, a check box's
            // box and gap, a group box's caption inset.
            int margin = 0;
            int rise = 0;
            if (group) {
                margin = 16;
            } else if (button && (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX)) {
                margin = GetSystemMetrics(SM_CXMENUCHECK) + 4;
            } else if (button) {
                margin = 6;
                rise = 4;
            }
            CHECK(text.cx + margin <= width);
            if (!group)
                CHECK(text.cy + rise <= height);
        }
        for (const ControlInfo& other : controls) {
            if (&other == &c || !Overlap(c.rect, other.rect))
                continue;
            // An up-down control lies over the border of the edit it drives, by design.
            if (reinterpret_cast<HWND>(SendMessageW(c.hwnd, UDM_GETBUDDY, 0, 0)) == other.hwnd &&
                c.windowClass == UPDOWN_CLASSW)
                continue;
            if (reinterpret_cast<HWND>(SendMessageW(other.hwnd, UDM_GETBUDDY, 0, 0)) == c.hwnd &&
                other.windowClass == UPDOWN_CLASSW)
                continue;
            CAPTURE(other.id);
            CAPTURE(Narrow(other.text));
            const bool otherGroup =
                other.windowClass == L"Button" && (other.style & BS_TYPEMASK) == BS_GROUPBOX;
            // Only a control whole within a group box may share its place.
            CHECK(((group && Inside(other.rect, c.rect)) || (otherGroup && Inside(c.rect, other.rect))));
        }
    }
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

TEST_CASE("every string is there in both languages with the same inserts, the English translated")
{
    const std::map<UINT, std::wstring> japanese = StringsIn(kJapanese);
    const std::map<UINT, std::wstring> english = StringsIn(kEnglish);
    REQUIRE_FALSE(japanese.empty());
    for (const auto& j : japanese) {
        CAPTURE(j.first);
        const auto e = english.find(j.first);
        REQUIRE(e != english.end());
        CAPTURE(Narrow(e->second));
        CHECK(Inserts(e->second) == Inserts(j.second));
        CHECK_FALSE(HasJapanese(e->second));
    }
    for (const auto& e : english) {
        CAPTURE(e.first);
        CHECK(japanese.count(e.first) == 1);
    }
    // The program's name and its window class do not change with the language.
    for (UINT id : {IDS_TITLE, IDS_WINDOW_CLASS})
        CHECK(english.at(id) == japanese.at(id));
}

TEST_CASE("every menu has the same items in both languages, each with a key of its own")
{
    for (WORD name : NamesOf(RT_MENU)) {
        CAPTURE(name);
        const std::vector<MenuItem> japanese = MenuIn(name, kJapanese);
        const std::vector<MenuItem> english = MenuIn(name, kEnglish);
        REQUIRE(english.size() == japanese.size());
        for (LANGID language : {kJapanese, kEnglish}) {
            const std::vector<MenuItem>& items = language == kJapanese ? japanese : english;
            // The keys of the items of one popup, which must differ.
            std::map<int, std::set<wchar_t>> keys;
            int popup = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                const MenuItem& item = items[i];
                CAPTURE(language);
                CAPTURE(Narrow(item.text));
                if (item.depth == 0)
                    ++popup;
                if (item.depth == 0 || (item.type & MFT_SEPARATOR))
                    continue;
                const wchar_t key = Mnemonic(item.text);
                CHECK(key != 0);
                CHECK(keys[popup].insert(key).second);
            }
        }
        for (size_t i = 0; i < japanese.size(); ++i) {
            CAPTURE(i);
            CAPTURE(Narrow(english[i].text));
            CHECK(english[i].id == japanese[i].id);
            CHECK(english[i].type == japanese[i].type);
            CHECK(english[i].depth == japanese[i].depth);
            CHECK(english[i].text.empty() == japanese[i].text.empty());
            CHECK_FALSE(HasJapanese(english[i].text));
        }
    }
}

TEST_CASE("every dialog has the same controls in both languages; the English ones fit their texts")
{
    for (WORD name : NamesOf(RT_DIALOG)) {
        CAPTURE(name);
        const std::string english = RawIn(RT_DIALOG, MAKEINTRESOURCEW(name), kEnglish);
        REQUIRE_FALSE(english.empty());
        HWND japaneseDialog = MakeDialog(RawIn(RT_DIALOG, MAKEINTRESOURCEW(name), kJapanese));
        HWND englishDialog = MakeDialog(english);
        REQUIRE(japaneseDialog != nullptr);
        REQUIRE(englishDialog != nullptr);
        wchar_t caption[128] = {};
        GetWindowTextW(englishDialog, caption, 128);
        CHECK_FALSE(HasJapanese(caption));
        CHECK(GetWindowLongW(englishDialog, GWL_STYLE) ==
              (GetWindowLongW(japaneseDialog, GWL_STYLE) | DS_FIXEDSYS));
        CHECK(GetWindowLongW(englishDialog, GWL_EXSTYLE) == GetWindowLongW(japaneseDialog, GWL_EXSTYLE));
        const std::vector<ControlInfo> j = Controls(japaneseDialog);
        const std::vector<ControlInfo> e = Controls(englishDialog);
        REQUIRE(e.size() == j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            CAPTURE(i);
            CAPTURE(Narrow(e[i].text));
            CHECK(e[i].id == j[i].id);
            CHECK(e[i].windowClass == j[i].windowClass);
            CHECK(e[i].style == j[i].style);
            CHECK(e[i].text.empty() == j[i].text.empty());
            CHECK_FALSE(HasJapanese(e[i].text));
        }
        DestroyWindow(japaneseDialog);
        DestroyWindow(englishDialog);

        // In the face the system gives the dialog font, and in those an English Windows gives it.
        for (const wchar_t* face : {L"", L"Tahoma", L"MS Sans Serif"}) {
            CAPTURE(Narrow(face));
            HWND dialog = MakeDialog(face[0] ? WithTypeface(english, face) : english);
            REQUIRE(dialog != nullptr);
            CheckLayout(dialog);
            DestroyWindow(dialog);
        }
    }
}

TEST_CASE("the version resource names the program in both languages, Japanese first")
{
    std::vector<BYTE> block = ProgramVersionBlock();
    WORD* translations = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translations), &length));
    REQUIRE(length == 8);
    CHECK(translations[0] == kJapanese);
    CHECK(translations[1] == 1200);
    CHECK(translations[2] == kEnglish);
    CHECK(translations[3] == 1200);
    for (const wchar_t* key : {L"FileDescription", L"FileVersion", L"InternalName",
                               L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        CAPTURE(Narrow(key));
        wchar_t* japanese = nullptr;
        wchar_t* english = nullptr;
        REQUIRE(VerQueryValueW(block.data(),
                               (std::wstring(L"\\StringFileInfo\\041104b0\\") + key).c_str(),
                               reinterpret_cast<void**>(&japanese), &length));
        REQUIRE(VerQueryValueW(block.data(),
                               (std::wstring(L"\\StringFileInfo\\040904b0\\") + key).c_str(),
                               reinterpret_cast<void**>(&english), &length));
        CHECK_FALSE(HasJapanese(english));
        // Only the description is said in words.
        if (lstrcmpW(key, L"FileDescription") != 0)
            CHECK(lstrcmpW(english, japanese) == 0);
    }
}

TEST_CASE("the loaders take the language that was set, and the system's until then")
{
    const struct {
        LANGID system;
        UiLanguage language;
    } systems[] = {
        {MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), UiLanguage::japanese},
        {MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL), UiLanguage::japanese},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), UiLanguage::english},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), UiLanguage::english},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), UiLanguage::english},
        {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), UiLanguage::english},
    };
    for (const auto& s : systems) {
        CAPTURE(s.system);
        CHECK(LanguageForSystem(s.system) == s.language);
    }
    CHECK(CurrentUiLanguage() == SystemLanguage());

    const struct {
        UiLanguage language;
        const wchar_t* settings;  // the first item of every context menu
        const wchar_t* colour;
        const wchar_t* caption;   // of the About box
    } languages[] = {
        {UiLanguage::english, L"&Settings...", L"Colour", L"About Orvane"},
        {UiLanguage::japanese, L"設定(&S)...", L"色", L"バージョン情報"},
    };
    for (const auto& l : languages) {
        CAPTURE(static_cast<int>(l.language));
        SetUiLanguage(l.language);
        CHECK(CurrentUiLanguage() == l.language);
        HMENU menu = LoadUiMenu(Module(), IDR_CONTEXT_MENU);
        REQUIRE(menu != nullptr);
        wchar_t text[64] = {};
        GetMenuStringW(GetSubMenu(menu, MENU_TRAY), 0, text, 64, MF_BYPOSITION);
        CHECK(Narrow(text) == Narrow(l.settings));
        DestroyMenu(menu);
        // Cut to the buffer as LoadStringW cuts, or read in place.
        wchar_t small[3] = {L'x', L'x', L'x'};
        const int cut = LoadUiString(Module(), IDS_COLOR, small, 3);
        CHECK(cut == (lstrlenW(l.colour) < 2 ? lstrlenW(l.colour) : 2));
        CHECK(small[cut] == L'\0');
        const wchar_t* inPlace = nullptr;
        const int length = LoadUiString(Module(), IDS_COLOR, reinterpret_cast<wchar_t*>(&inPlace), 0);
        CHECK(Narrow(std::wstring(inPlace, static_cast<size_t>(length))) == Narrow(l.colour));
        CHECK(LoadUiString(Module(), 9999, small, 3) == 0);
        CHECK(small[0] == L'\0');
        HWND about = CreateUiDialog(Module(), IDD_ABOUT, nullptr, PlainDialogProc, 0);
        REQUIRE(about != nullptr);
        GetWindowTextW(about, text, 64);
        CHECK(Narrow(text) == Narrow(l.caption));
        DestroyWindow(about);
    }
    SetUiLanguage(SystemLanguage());
}
