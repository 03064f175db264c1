// The colour chooser's caption.
#include <doctest.h>

#include <windows.h>

#include <string>

#include "AppTestSupport.h"
#include "settings/ColorDialog.h"

// Checks that the caption is the given name plus the program's name, with a default word for a
// null name. In the subcase 150 characters fill all 99 places, leaving no suffix.
TEST_CASE("the chooser's caption names the colour and the program")
{
    RecorderWindow window;

    SetChooserCaption(window.hwnd, L"背景");
    CHECK(WindowText(window.hwnd) == L"背景 - Orvane");

    SetChooserCaption(window.hwnd, nullptr);
    CHECK(WindowText(window.hwnd) == L"色 - Orvane");

    SUBCASE("an over-long name is cut off at 99 characters")
    {
        const std::wstring name(150, L'名');
        SetChooserCaption(window.hwnd, name.c_str());
        CHECK(WindowText(window.hwnd) == name.substr(0, 99));
    }
}
