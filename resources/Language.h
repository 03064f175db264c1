// The language of the user interface: which of the resources' two languages, Japanese and
// English, every text, menu and dialog is loaded in. Chosen once at the start, and loaded
// explicitly in that language rather than as the platform's resource search would pick it.
#pragma once
#include <windows.h>

enum class UiLanguage { japanese, english };

// Japanese for a Japanese user interface language, English for every other.
UiLanguage LanguageForSystem(LANGID uiLanguage);
// The language of the running user interface as the system gives it.
UiLanguage SystemLanguage();
// The resources' language identifier of a language.
LANGID ResourceLanguage(UiLanguage language);

// The language that the loaders below use, for the whole process; until it is set, the
// system's. The program sets it once at the start, before anything is shown.
void SetUiLanguage(UiLanguage language);
UiLanguage CurrentUiLanguage();

// A resource in a language, or, should it lack one there, in the other; null when it has none.
HRSRC FindUiResource(HINSTANCE module, LPCWSTR type, LPCWSTR name, UiLanguage language);

// String id of module in a language, as LoadStringW reads it: into buffer (size characters,
// cut to fit and always ended), or, with size 0, a pointer to the read-only text itself
// (not ended) stored into buffer. The number of characters; 0 when there is no such string.
int LoadUiString(HINSTANCE module, UINT id, wchar_t* buffer, int size);
int LoadUiString(HINSTANCE module, UiLanguage language, UINT id, wchar_t* buffer, int size);

// Menus and dialogs of module in the current language, as LoadMenuW, DialogBoxParamW and
// CreateDialogParamW make them; null, -1 and null when the resource is missing.
HMENU LoadUiMenu(HINSTANCE module, UINT id);
INT_PTR UiDialogBox(HINSTANCE module, UINT id, HWND owner, DLGPROC procedure, LPARAM parameter);
HWND CreateUiDialog(HINSTANCE module, UINT id, HWND owner, DLGPROC procedure, LPARAM parameter);
// A dialog template of module in a language, or null.
const DLGTEMPLATE* UiDialogTemplate(HINSTANCE module, UINT id, UiLanguage language);
