// The user interface's language and the loading of strings, menus and dialogs in it.
#include "resources/Language.h"

namespace {

// The process's one choice: unset (-1) until the start sets it.
int g_language = -1;

UiLanguage Other(UiLanguage language)
{
    return language == UiLanguage::japanese ? UiLanguage::english : UiLanguage::japanese;
}

const void* ResourceData(HINSTANCE module, HRSRC info)
{
    // A failed search may be passed straight in: null info gives null data, so callers test only
    // the result.
    if (!info)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, info);
    return loaded ? LockResource(loaded) : nullptr;
}

}  // namespace

UiLanguage LanguageForSystem(LANGID uiLanguage)
{
    // Only the primary language counts: 0x0411 reduces to 0x11, Japanese, whatever its
    // sublanguage.
    return PRIMARYLANGID(uiLanguage) == LANG_JAPANESE ? UiLanguage::japanese
                                                      : UiLanguage::english;
}

UiLanguage SystemLanguage()
{
    return LanguageForSystem(GetUserDefaultUILanguage());
}

LANGID ResourceLanguage(UiLanguage language)
{
    return language == UiLanguage::japanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                                            : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

void SetUiLanguage(UiLanguage language)
{
    g_language = static_cast<int>(language);
}

UiLanguage CurrentUiLanguage()
{
    // The enumerators start at 0, so a negative value can only mean unset; the system is then
    // asked again at each call.
    return g_language < 0 ? SystemLanguage() : static_cast<UiLanguage>(g_language);
}

HRSRC FindUiResource(HINSTANCE module, LPCWSTR type, LPCWSTR name, UiLanguage language)
{
    HRSRC info = FindResourceExW(module, type, name, ResourceLanguage(language));
    return info ? info : FindResourceExW(module, type, name, ResourceLanguage(Other(language)));
}

int LoadUiString(HINSTANCE module, UiLanguage language, UINT id, wchar_t* buffer, int size)
{
    // Size 0 still needs a buffer, since the text's address is stored through it.
    if (buffer == nullptr || size < 0)
        return 0;
    // With size 0 the buffer is not a character array, so no terminator is written; a failed
    // lookup then leaves it untouched.
    if (size > 0)
        buffer[0] = L'\0';
    // Strings come in blocks of sixteen, each string its length and its characters; the block
    // must hold this one in the language, or it is looked for in the other.
    const LPCWSTR block = MAKEINTRESOURCEW((id >> 4) + 1);
    const wchar_t* text = nullptr;
    int length = 0;
    const UiLanguage order[2] = {language, Other(language)};
    for (UiLanguage l : order) {
        HRSRC info = FindResourceExW(module, RT_STRING, block, ResourceLanguage(l));
        const auto* at = static_cast<const wchar_t*>(ResourceData(module, info));
        if (at == nullptr)
            continue;
        // The size is in bytes and the walk in wide characters. SizeofResource comes after the
        // null test, so info is valid here.
        const wchar_t* end = at + SizeofResource(module, info) / sizeof(wchar_t);
        // The low four bits of id pick the slot: id 103 is in block 7 (103 / 16 + 1), behind seven
        // strings to skip. An unused slot is a lone zero length, so it moves the walk by one.
        for (UINT i = 0; i < (id & 15) && at < end; ++i)
            at += 1 + *at;
        // An empty slot counts as missing and sends the search to the other language, as does a
        // string that would run past the block's end.
        if (at < end && *at != 0 && at + 1 + *at <= end) {
            length = *at;
            text = at + 1;
            break;
        }
    }
    if (text == nullptr)
        return 0;
    if (size == 0) {
        *reinterpret_cast<const wchar_t**>(buffer) = text;
        return length;
    }
    // One place is kept for the terminator: size 1 gives an empty string and returns 0.
    if (length > size - 1)
        length = size - 1;
    for (int i = 0; i < length; ++i)
        buffer[i] = text[i];
    buffer[length] = L'\0';
    return length;
}

int LoadUiString(HINSTANCE module, UINT id, wchar_t* buffer, int size)
{
    return LoadUiString(module, CurrentUiLanguage(), id, buffer, size);
}

HMENU LoadUiMenu(HINSTANCE module, UINT id)
{
    const void* menu = ResourceData(
        module, FindUiResource(module, RT_MENU, MAKEINTRESOURCEW(id), CurrentUiLanguage()));
    // The menu is built from the template in the module; a caller that doesn't attach it to a
    // window must destroy it.
    return menu ? LoadMenuIndirectW(menu) : nullptr;
}

const DLGTEMPLATE* UiDialogTemplate(HINSTANCE module, UINT id, UiLanguage language)
{
    return static_cast<const DLGTEMPLATE*>(
        ResourceData(module, FindUiResource(module, RT_DIALOG, MAKEINTRESOURCEW(id), language)));
}

INT_PTR UiDialogBox(HINSTANCE module, UINT id, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    const DLGTEMPLATE* dialog = UiDialogTemplate(module, id, CurrentUiLanguage());
    // -1 is also what DialogBoxIndirectParamW returns on failure, so callers have one value to
    // test.
    return dialog ? DialogBoxIndirectParamW(module, dialog, owner, procedure, parameter) : -1;
}

HWND CreateUiDialog(HINSTANCE module, UINT id, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    const DLGTEMPLATE* dialog = UiDialogTemplate(module, id, CurrentUiLanguage());
    return dialog ? CreateDialogIndirectParamW(module, dialog, owner, procedure, parameter)
                  : nullptr;
}
