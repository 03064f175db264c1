// The colour chooser's caption and the pointer to the chooser that is open.
#include <doctest.h>

#include <windows.h>

#include <string>

#include "AppTestSupport.h"
#include "settings/ColorDialog.h"
#include "shell/App.h"

TEST_CASE("the chooser's caption names the colour and the program")
{
    REQUIRE(std::wstring(g_title) == L"Orvane");
    RecorderWindow window;
    CColorDialog chooser;

    g_colorDialog = &chooser;
    chooser.title = L"背景";
    SetChooserCaption(window.hwnd);
    CHECK(WindowText(window.hwnd) == L"背景 - Orvane");

    chooser.title = nullptr;
    SetChooserCaption(window.hwnd);
    CHECK(WindowText(window.hwnd) == L"色 - Orvane");

    g_colorDialog = nullptr;
    SetChooserCaption(window.hwnd);
    CHECK(WindowText(window.hwnd) == L"色 - Orvane");

    SUBCASE("an over-long name is cut off at 99 characters")
    {
        const std::wstring name(150, L'名');
        g_colorDialog = &chooser;
        chooser.title = name.c_str();
        SetChooserCaption(window.hwnd);
        CHECK(WindowText(window.hwnd) == name.substr(0, 99));
        g_colorDialog = nullptr;
    }
}

TEST_CASE("a chooser going away clears the open-chooser pointer")
{
    {
        CColorDialog chooser;
        g_colorDialog = &chooser;
    }
    CHECK(g_colorDialog == nullptr);
}
