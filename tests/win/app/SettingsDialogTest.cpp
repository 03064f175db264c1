// The settings dialog on real windows: the unit check, the show-scale check, the swatches,
// the colour buttons, and what OK and Cancel hand over to the rulers and the other windows.
#include <doctest.h>

#include <windows.h>
#include <colordlg.h>
#include <commctrl.h>

#include <cwchar>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "resources/Language.h"
#include "settings/SettingsDraft.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"

namespace {

// The title SettingsDialog() searches for. It is the Japanese text, so the tests that use it need
// Japanese as the current UI language.
const wchar_t kSettingsCaption[] = L"設定 - Orvane";
// Differs from every colour the ModelessDialog constructor sets, so a field or pixel with this
// value must have come from the chooser.
const COLORREF kChosen = RGB(1, 2, 3);

// A settings dialog run modelessly over a recording owner, on a CSettingsDraft of distinct colours.
struct ModelessDialog {
    // The defaults describe a bar measured by the count, with no length unit involved. A test that
    // needs the length fields enabled from the start passes a length unit as barUnit.
    explicit ModelessDialog(bool showScale, bool visible = true, bool topmost = false,
                            LengthUnit barUnit = LengthUnit::count, double barLength = 1.0,
                            LengthUnit readUnit = LengthUnit::count, const wchar_t* decimal = L".")
    {
        option = new CSettingsDraft;
        option->barUnit = barUnit;
        option->barLength = barLength;
        option->readUnit = readUnit;
        std::wcscpy(option->decimal, decimal);
        option->topmost = topmost;
        // No two of the eight colours are equal, so a swatch drawn from the wrong field fails its
        // pixel check.
        option->rulerBack = RGB(200, 0, 0);
        option->rulerCircle = RGB(0, 200, 0);
        option->rulerEdge = RGB(0, 0, 200);
        option->rulerMark = RGB(200, 200, 0);
        option->scaleBack = RGB(0, 200, 200);
        option->scaleCircle = RGB(200, 0, 200);
        option->scaleEdge = RGB(90, 40, 10);
        option->scaleMark = RGB(10, 40, 90);
        option->showScale = showScale;
        option->customColors = g_app.customColors;
        g_app.draft = option;
        // The draft is filled in first because the dialog takes its opening values from it. The
        // pointer itself is handed over, so a test can change the draft later and the dialog sees
        // it, and what the dialog takes in can be read through option.
        hwnd = CreateUiDialog(g_module, IDD_SETTINGS, owner.hwnd, SettingsDlgProc,
                              reinterpret_cast<LPARAM>(option));
        if (visible)
            ShowWindow(hwnd, SW_SHOW);
    }
    // The window is destroyed before the draft is deleted, because the dialog procedure works on
    // that draft for as long as the window lives.
    ~ModelessDialog()
    {
        DestroyWindow(hwnd);
        delete option;
        g_app.draft = nullptr;
    }
    // The struct owns a window and a heap object, so a copy would destroy both a second time.
    ModelessDialog(const ModelessDialog&) = delete;
    ModelessDialog& operator=(const ModelessDialog&) = delete;

    // The buffer has room for the terminator, and the resize to the number of characters copied
    // drops it again. For "100" the length is 3, the buffer holds 4 and the result is 3 long; an
    // empty control gives an empty string.
    std::wstring Text(int id) const
    {
        HWND control = GetDlgItem(hwnd, id);
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
        text.resize(static_cast<size_t>(
            GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
        return text;
    }
    // Returns the entries in index order, the same indices Choose and Selected use. A text of 64
    // characters or more would not fit with its terminator, so it is not fetched and stands as an
    // empty string, which keeps the later entries at their places.
    std::vector<std::wstring> Items(int id) const
    {
        std::vector<std::wstring> items;
        const LRESULT n = SendDlgItemMessageW(hwnd, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            wchar_t text[64] = L"";
            if (SendDlgItemMessageW(hwnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 64)
                SendDlgItemMessageW(hwnd, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                    reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // Gives -1 (CB_ERR) when no item is selected, which is how the tests recognise a unit list
    // that shows nothing.
    int Selected(int id) const
    {
        return static_cast<int>(SendDlgItemMessageW(hwnd, id, CB_GETCURSEL, 0, 0));
    }
    // Chooses item i of a list as the user would, with the notification the dialog gets.
    void Choose(int id, int i) const
    {
        // CB_SETCURSEL does not notify the parent. Without the CBN_SELCHANGE sent after it, the
        // list would show the new item but the dialog would not act on it.
        SendDlgItemMessageW(hwnd, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
    }
    bool Enabled(int id) const
    {
        return IsWindowEnabled(GetDlgItem(hwnd, id)) != FALSE;
    }
    bool Checked(int id) const
    {
        return IsDlgButtonChecked(hwnd, id) == BST_CHECKED;
    }
    void Click(int id) const
    {
        // BM_CLICK returns only when the dialog has handled the click. For a colour button that is
        // after the chooser has closed, so the script that answers the chooser must be set up
        // before the call.
        SendDlgItemMessageW(hwnd, id, BM_CLICK, 0, 0);
    }

    // As a member, the owner exists before the constructor body creates the dialog over it, and it
    // outlives the destructor body that destroys the dialog.
    RecorderWindow owner;
    CSettingsDraft* option;
    HWND hwnd;
};

// The structure starts zeroed, so a handle GetObjectW cannot read gives a size of 0 by 0, which
// the check for a width above 0 catches.
SIZE ImageSize(HBITMAP image)
{
    BITMAP info = {};
    GetObjectW(image, sizeof(info), &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

// A bitmap can be selected into only one device context at a time, so the old one is selected back
// before the context is deleted and the swatch's image is free again. A point outside the bitmap
// gives CLR_INVALID, which equals none of the expected colours.
COLORREF Pixel(HBITMAP image, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    const COLORREF color = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return color;
}

COLORREF Centre(const CColorSwatch& swatch)
{
    const SIZE size = ImageSize(swatch.image);
    return Pixel(swatch.image, size.cx / 2, size.cy / 2);
}

// The top of the circle, on its outline.
COLORREF Rim(const CColorSwatch& swatch)
{
    return Pixel(swatch.image, ImageSize(swatch.image).cx / 2, 0);
}

// On the circle swatches, 1 and 4, this point lies outside the circle and shows the button face
// behind it.
COLORREF Corner(const CColorSwatch& swatch)
{
    return Pixel(swatch.image, 0, 0);
}

COLORREF ButtonFace()
{
    return GetSysColor(COLOR_BTNFACE);
}

// A script step that answers the colour chooser with the given caption: sets its colour when
// color is given, then ends it with ending (IDOK or IDCANCEL).
ModalScript::Step AnswerChooser(std::wstring caption, const COLORREF* color, int ending)
{
    // The step returns false while the chooser is not up yet, and true once it has been answered.
    // The colour is captured as a pointer, so the variable behind it must outlive the script.
    return [caption, color, ending] {
        HWND chooser = FindThreadDialog(caption.c_str());
        if (!chooser)
            return false;
        if (color) {
            // The COLOR_ ids from colordlg.h are the chooser's number fields. Writing to them
            // changes the chooser's current colour just as typing would.
            SetDlgItemInt(chooser, COLOR_RED, GetRValue(*color), FALSE);
            SetDlgItemInt(chooser, COLOR_GREEN, GetGValue(*color), FALSE);
            SetDlgItemInt(chooser, COLOR_BLUE, GetBValue(*color), FALSE);
        }
        // Posted rather than sent, so the step can return before the chooser starts to close.
        PostMessageW(chooser, WM_COMMAND, ending, 0);
        return true;
    };
}

}  // namespace

// What the message box over the dialog says, once it is up; it is then answered with OK.
ModalScript::Step AnswerRefusal(std::wstring& said)
{
    // The string is captured by reference, so callers declare it before the script that holds this
    // step.
    return [&said] {
        HWND box = FindThreadDialog(L"Orvane");
        if (!box)
            return false;
        // The text is read before the box is answered, because the control goes away with the box.
        said = WindowText(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    };
}

// OK with a number that cannot be taken: a message that names the field and what it takes, and
// the dialog stays open with the text as typed, the field holding the keyboard; nothing is
// taken into the draft.
TEST_CASE("OK refuses a count or a bar length that cannot be taken, and says why")
{
    // Far beyond the 15 digits the message allows. It also shows that a very long text is left
    // whole in the field and not cut short.
    const std::wstring many(10000, L'7');
    struct Case {
        LengthUnit unit;
        const wchar_t* typed;
    };
    // The counts 49 and 201 lie just outside the range, and 99999999999 does not fit in an int.
    // Among the lengths, "0,000" is zero with decimals when the comma is the separator, 1e309 is
    // above the largest double, and 1234567890123456 has 16 digits, one too many.
    const Case cases[] = {
        {LengthUnit::count, L""},        {LengthUnit::count, L"7"},
        {LengthUnit::count, L"49"},      {LengthUnit::count, L"201"},
        {LengthUnit::count, L"0"},       {LengthUnit::count, L"99999999999"},
        {LengthUnit::count, L"-100"},    {LengthUnit::count, L"1e2"},
        {LengthUnit::count, L"12.5"},    {LengthUnit::km, L""},
        {LengthUnit::km, L"abc"},        {LengthUnit::km, L"0"},
        {LengthUnit::km, L"0,000"},      {LengthUnit::km, L"-2"},
        {LengthUnit::km, L"2..5"},       {LengthUnit::km, L"2,5,0"},
        {LengthUnit::km, L"nan"},        {LengthUnit::km, L"inf"},
        {LengthUnit::km, L"1e309"},      {LengthUnit::km, L"2 km"},
        {LengthUnit::km, L"1 000"},      {LengthUnit::km, L"1234567890123456"},
        {LengthUnit::mi, many.c_str()},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters so that a failure report does not print the 10000-digit case in
        // full.
        CAPTURE(std::wstring(c.typed).substr(0, 20));
        ModelessDialog dialog(true, true, false, c.unit);
        // Set after the dialog has opened, which works because the separator is looked up in the
        // draft again when OK reads the field.
        std::wcscpy(dialog.option->decimal, L",");
        const bool count = c.unit == LengthUnit::count;
        // The bar's unit decides which field OK examines: the count field for the count, the
        // length field for any other unit.
        const int field = count ? IDC_UNIT : IDC_BAR_LENGTH;
        SetDlgItemTextW(dialog.hwnd, field, c.typed);
        std::wstring said;
        // The script must be in place before IDOK is sent, because SendMessageW does not return
        // until the message box has been answered.
        ModalScript script({AnswerRefusal(said)});
        SendMessageW(dialog.hwnd, WM_COMMAND, IDOK, 0);
        CHECK(script.finished());
        if (count) {
            CHECK(said == L"「目盛り数」には 50 から 200 までの整数を入力してください。");
        } else {
            CHECK(said ==
                  L"「バーの長さ」には 0 より大きい数を、15 桁までで入力してください (例: 2.5)。");
        }
        CHECK(IsWindowVisible(dialog.hwnd));
        CHECK(dialog.Text(field) == c.typed);
        CHECK(GetFocus() == GetDlgItem(dialog.hwnd, field));
        // 100 is the draft's own starting count, which the constructor above does not set; 1.0 is
        // the length it passes in. Both are checked, so neither the refused field nor the other
        // one may have changed.
        CHECK(dialog.option->unit == 100);
        CHECK(dialog.option->barLength == 1.0);
    }
}

// A count from 50 to 200 and a length above 0 with the user's separator or a point are taken
// as typed, at OK and not before.
TEST_CASE("OK takes counts and decimals typed with either separator")
{
    struct Case {
        LengthUnit unit;
        const wchar_t* separator;
        const wchar_t* typed;
        int count;
        double length;
    };
    // 50 and 200 show that both bounds are included. Spaces around a count are ignored, and "077"
    // is read as decimal 77, not as octal 63. The nmi case has exactly 15 digits, the longest
    // length allowed. Lengths are compared with ==, so 0.000001 must parse to the same double as
    // the literal.
    const Case cases[] = {
        {LengthUnit::count, L",", L"50", 50, 1.0},    {LengthUnit::count, L".", L"200", 200, 1.0},
        {LengthUnit::count, L".", L" 120 ", 120, 1.0}, {LengthUnit::count, L".", L"077", 77, 1.0},
        {LengthUnit::km, L",", L"2,5", 100, 2.5},     {LengthUnit::km, L",", L"2.5", 100, 2.5},
        {LengthUnit::km, L".", L"2.5", 100, 2.5},     {LengthUnit::m, L",", L"0,25", 100, 0.25},
        {LengthUnit::m, L".", L"250", 100, 250.0},    {LengthUnit::ft, L".", L".5", 100, 0.5},
        {LengthUnit::nmi, L".", L"123456789012345", 100, 123456789012345.0},
        {LengthUnit::mm, L".", L"0.000001", 100, 0.000001},
    };
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.typed));
        CAPTURE(std::wstring(c.separator));
        ModelessDialog dialog(true, true, false, c.unit);
        std::wcscpy(dialog.option->decimal, c.separator);
        SetDlgItemTextW(dialog.hwnd, c.unit == LengthUnit::count ? IDC_UNIT : IDC_BAR_LENGTH,
                        c.typed);
        // The text is already in the field here, but the draft still holds its opening values; OK
        // is what moves it across.
        CHECK(dialog.option->unit == 100);
        CHECK(dialog.option->barLength == 1.0);
        SendMessageW(dialog.hwnd, WM_COMMAND, IDOK, 0);
        // The draft belongs to the fixture and not to the window, so it can still be read after
        // the dialog has closed.
        CHECK_FALSE(IsWindowVisible(dialog.hwnd));
        CHECK(dialog.option->unit == c.count);
        CHECK(dialog.option->barLength == c.length);
        CHECK(dialog.option->barUnit == c.unit);
    }
}

// The keys go to the edit field, not to the spin control, so this also checks that the two are
// tied together.
TEST_CASE("the count's arrows step from the count shown and stop at the bounds")
{
    ModelessDialog dialog(true);
    HWND edit = GetDlgItem(dialog.hwnd, IDC_UNIT);
    SetFocus(edit);
    auto press = [edit](WPARAM key) {
        SendMessageW(edit, WM_KEYDOWN, key, 0);
        SendMessageW(edit, WM_KEYUP, key, 0);
    };
    // The first press goes from 199 to 200 and the second leaves it at 200. The same is done
    // downwards from 51, which ends at 50 twice.
    SetDlgItemTextW(dialog.hwnd, IDC_UNIT, L"199");
    for (const wchar_t* expected : {L"200", L"200"}) {
        press(VK_UP);
        CHECK(dialog.Text(IDC_UNIT) == expected);
    }
    SetDlgItemTextW(dialog.hwnd, IDC_UNIT, L"51");
    for (const wchar_t* expected : {L"50", L"50"}) {
        press(VK_DOWN);
        CHECK(dialog.Text(IDC_UNIT) == expected);
    }
    // Text that is no count: the arrows step from the count the dialog holds.
    SetDlgItemTextW(dialog.hwnd, IDC_UNIT, L"7");
    // The expected 51 is one above 50, where the presses before this left the count. It is not
    // counted from the 7 in the field, nor from the 100 in the draft.
    press(VK_UP);
    CHECK(dialog.Text(IDC_UNIT) == L"51");
}

// The bar's unit list holds every unit, the count last by its name, and the list to read in the
// length units; the count's fields and the length's take turns, and the unit read in follows
// the bar's until another is chosen.
TEST_CASE("the unit lists in both languages, and what each unit enables")
{
    // The labels stand in the same order as labelIds below, because the two are compared index by
    // index.
    const struct {
        UiLanguage language;
        const wchar_t* countName;
        const wchar_t* labels[4];
    } languages[] = {
        {UiLanguage::japanese, L"目盛り",
         {L"バーの単位(&A):", L"バーの長さ(&L):", L"目盛り数(&U):", L"読む単位(&R):"}},
        {UiLanguage::english, L"units", {L"B&ar's unit:", L"Bar's &length:", L"Co&unt:", L"&Read in:"}},
    };
    // The language is shared by the whole test program. It is put back at the end because other
    // tests look for windows by their Japanese captions.
    const UiLanguage before = CurrentUiLanguage();
    for (const auto& language : languages) {
        CAPTURE(static_cast<int>(language.language));
        // Set before the dialog is created, so that its labels and unit names come up in this
        // language.
        SetUiLanguage(language.language);
        ModelessDialog dialog(true);
        const int labelIds[] = {IDC_BAR_UNIT_LABEL, IDC_BAR_LENGTH_LABEL, IDC_UNIT_LABEL,
                                IDC_READ_UNIT_LABEL};
        for (int i = 0; i < 4; ++i)
            CHECK(dialog.Text(labelIds[i]) == language.labels[i]);
        // This order fixes the indices used below and in other tests: km is 0, m 1, cm 2, mi 4, yd
        // 5 and nmi 8. The count follows the nine lengths at 9, in the bar's list only.
        const std::vector<std::wstring> lengths = {L"km", L"m",  L"cm", L"mm", L"mi",
                                                   L"yd", L"ft", L"in", L"nmi"};
        std::vector<std::wstring> all = lengths;
        all.push_back(language.countName);
        CHECK(dialog.Items(IDC_BAR_UNIT) == all);
        CHECK(dialog.Items(IDC_READ_UNIT) == lengths);

        // The count: its fields on, the length's and the unit read in greyed.
        CHECK(dialog.Selected(IDC_BAR_UNIT) == 9);
        CHECK(dialog.Selected(IDC_READ_UNIT) == -1);
        for (const int id : {IDC_UNIT, IDC_UNIT_SPIN})
            CHECK(dialog.Enabled(id));
        for (const int id : {IDC_BAR_LENGTH, IDC_READ_UNIT})
            CHECK_FALSE(dialog.Enabled(id));

        // Until now the bar's unit and the unit read in were both the count. Since they were
        // equal, choosing mi for the bar moves the other to mi as well.
        dialog.Choose(IDC_BAR_UNIT, 4);  // mi
        CHECK(dialog.option->barUnit == LengthUnit::mi);
        CHECK(dialog.option->readUnit == LengthUnit::mi);
        CHECK(dialog.Selected(IDC_READ_UNIT) == 4);
        for (const int id : {IDC_UNIT, IDC_UNIT_SPIN})
            CHECK_FALSE(dialog.Enabled(id));
        for (const int id : {IDC_BAR_LENGTH, IDC_READ_UNIT})
            CHECK(dialog.Enabled(id));
        dialog.Choose(IDC_READ_UNIT, 0);  // km
        CHECK(dialog.option->readUnit == LengthUnit::km);
        // Another bar unit leaves a unit read in that was chosen apart from it.
        dialog.Choose(IDC_BAR_UNIT, 8);  // nmi
        CHECK(dialog.option->readUnit == LengthUnit::km);
        CHECK(dialog.Selected(IDC_READ_UNIT) == 0);
        dialog.Choose(IDC_BAR_UNIT, 9);
        // The km chosen earlier is no longer shown: with the count there is no length to read in,
        // so the list is left without a selection.
        CHECK(dialog.Selected(IDC_READ_UNIT) == -1);
        CHECK_FALSE(dialog.Enabled(IDC_READ_UNIT));
    }
    SetUiLanguage(before);
}

TEST_CASE("the dialog opens on the bar's length and units, with the user's separator")
{
    // The separator goes in through the constructor, because the length is turned into text while
    // the dialog is being created; setting it afterwards would be too late for "2,5".
    ModelessDialog dialog(true, true, false, LengthUnit::yd, 2.5, LengthUnit::cm, L",");
    CHECK(dialog.Text(IDC_BAR_LENGTH) == L"2,5");
    CHECK(dialog.Text(IDC_UNIT) == L"100");
    CHECK(dialog.Selected(IDC_BAR_UNIT) == 5);
    CHECK(dialog.Selected(IDC_READ_UNIT) == 2);
    // A whole length is shown without a separator or trailing zeros, so 1.0 becomes "1". While
    // both dialogs exist, g_app.draft points to this second one's draft.
    ModelessDialog plain(true);
    CHECK(plain.Text(IDC_BAR_LENGTH) == L"1");
    CHECK(plain.Selected(IDC_BAR_UNIT) == 9);
}

TEST_CASE("the dialog opens on the values of its copy")
{
    for (const bool on : {false, true}) {
        CAPTURE(on);
        // Topmost gets the opposite of the show-scale value, so the test fails if the two check
        // boxes are mixed up.
        ModelessDialog dialog(on, true, !on);
        CHECK(dialog.Checked(IDC_SHOW_SCALE) == on);
        CHECK(dialog.Checked(IDC_TOPMOST) == !on);
        for (int id :
             {IDC_SCALE_BACK_BTN, IDC_SCALE_MARK_BTN, IDC_SCALE_CIRCLE_BTN, IDC_SCALE_EDGE_BTN})
            CHECK(dialog.Enabled(id) == on);
        // The count's fields depend on the bar's unit and not on the show-scale check, so they are
        // enabled in both rounds.
        CHECK(dialog.Enabled(IDC_UNIT));
        CHECK(dialog.Enabled(IDC_UNIT_SPIN));
        // Swatch 0 shows the ruler's background, 1 its circle and edge, 2 its marks; 3, 4 and 5
        // show the scale's background, circle with edge, and marks. With the scale off, the last
        // three are drawn in the button face instead of their own colours.
        const CColorSwatch* s = dialog.option->swatches;
        CHECK(Centre(s[0]) == RGB(200, 0, 0));
        CHECK(Centre(s[1]) == RGB(0, 200, 0));
        CHECK(Rim(s[1]) == RGB(0, 0, 200));
        CHECK(Corner(s[1]) == ButtonFace());
        CHECK(Centre(s[2]) == RGB(200, 200, 0));
        CHECK(Centre(s[3]) == (on ? RGB(0, 200, 200) : ButtonFace()));
        CHECK(Centre(s[4]) == (on ? RGB(200, 0, 200) : ButtonFace()));
        CHECK(Centre(s[5]) == (on ? RGB(10, 40, 90) : ButtonFace()));
        // Square swatches, each shown by its own control.
        for (int i = 0; i < 6; ++i) {
            const SIZE size = ImageSize(s[i].image);
            CHECK(size.cx == size.cy);
            CHECK(size.cx > 0);
            // The pixel checks read swatch.image and not the screen, so they mean something only
            // if the control shows that very bitmap.
            CHECK(reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
                      dialog.hwnd, s[i].controlId, STM_GETIMAGE, IMAGE_BITMAP, 0)) == s[i].image);
        }
        CHECK(reinterpret_cast<HICON>(SendMessageW(dialog.hwnd, WM_GETICON, ICON_SMALL, 0)) ==
              dialog.option->smallIcon);
        // Needed beside the comparison above, which would also hold if both handles were null.
        CHECK(dialog.option->smallIcon != nullptr);
    }
}

TEST_CASE("the check boxes change the copy and the scale's controls")
{
    ModelessDialog dialog(true);
    // Unlike the typed count and length, which wait for OK, a check box changes the draft at the
    // click.
    dialog.Click(IDC_TOPMOST);
    CHECK(dialog.option->topmost);
    dialog.Click(IDC_TOPMOST);
    CHECK_FALSE(dialog.option->topmost);

    dialog.Click(IDC_SHOW_SCALE);
    CHECK_FALSE(dialog.option->showScale);
    for (int id :
         {IDC_SCALE_BACK_BTN, IDC_SCALE_MARK_BTN, IDC_SCALE_CIRCLE_BTN, IDC_SCALE_EDGE_BTN})
        CHECK_FALSE(dialog.Enabled(id));
    CHECK(dialog.Enabled(IDC_UNIT));
    CHECK(dialog.Enabled(IDC_UNIT_SPIN));
    // Points into the draft, so it stays valid while the dialog lives. Each check reads the image
    // handle afresh and so sees the latest drawing.
    const CColorSwatch* s = dialog.option->swatches;
    for (int i = 3; i < 6; ++i) {
        CHECK(Centre(s[i]) == ButtonFace());
        CHECK(Corner(s[i]) == ButtonFace());
    }
    CHECK(Centre(s[0]) == RGB(200, 0, 0));

    // Turning the scale off greyed the swatches but left the colours in the draft, so they come
    // back unchanged here.
    dialog.Click(IDC_SHOW_SCALE);
    CHECK(dialog.option->showScale);
    for (int id :
         {IDC_SCALE_BACK_BTN, IDC_SCALE_MARK_BTN, IDC_SCALE_CIRCLE_BTN, IDC_SCALE_EDGE_BTN})
        CHECK(dialog.Enabled(id));
    CHECK(Centre(s[3]) == RGB(0, 200, 200));
    CHECK(Centre(s[4]) == RGB(200, 0, 200));
    CHECK(Rim(s[4]) == RGB(90, 40, 10));
    CHECK(Corner(s[4]) == ButtonFace());
    CHECK(Centre(s[5]) == RGB(10, 40, 90));
}

TEST_CASE("a change of the system colours repaints the swatches")
{
    // The scale starts off, so its swatches are filled with the button face and must follow when
    // that colour changes.
    ModelessDialog dialog(false);
    // SetSysColors changes the colour for the whole desktop, so the present value is kept and put
    // back at the end. The checks in between use CHECK, which carries on after a failure; a
    // REQUIRE would leave the test before the colour is restored.
    const COLORREF original = GetSysColor(COLOR_BTNFACE);
    const int element = COLOR_BTNFACE;
    const COLORREF changed = RGB(12, 34, 56);
    SetSysColors(1, &element, &changed);
    // Sent directly so that the repainting is done before the next line, whenever the system's own
    // notice arrives.
    SendMessageW(dialog.hwnd, WM_SYSCOLORCHANGE, 0, 0);
    const CColorSwatch* s = dialog.option->swatches;
    CHECK(Centre(s[3]) == changed);
    CHECK(Corner(s[1]) == changed);
    CHECK(Centre(s[0]) == RGB(200, 0, 0));
    SetSysColors(1, &element, &original);
}

TEST_CASE("a swatch keeps its picture when no drawing objects can be made")
{
    ModelessDialog dialog(true);
    CColorSwatch& swatch = dialog.option->swatches[0];
    REQUIRE(Centre(swatch) == RGB(200, 0, 0));
    // Changed in the draft without a redraw. From here a red centre means the old picture was
    // kept, and a blue one that a new picture was drawn.
    dialog.option->rulerBack = RGB(0, 0, 255);

    // Take every free GDI handle, then give back as many as the case allows: none leaves no
    // memory device context, one leaves the context but no brush.
    for (const int spare : {0, 1}) {
        CAPTURE(spare);
        std::vector<HBRUSH> hoard;
        // Windows limits the GDI handles of a process, so creation normally fails well before
        // 100000. The bound keeps the loop from running on, and the REQUIRE after it makes sure
        // the handles really did run out.
        while (hoard.size() < 100000) {
            HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
            if (!brush)
                break;
            hoard.push_back(brush);
        }
        REQUIRE(hoard.size() < 100000);
        for (int i = 0; i < spare; ++i) {
            DeleteObject(hoard.back());
            hoard.pop_back();
        }
        swatch.Draw(dialog.hwnd, true);
        // The handles are given back before the checks, because Centre needs a device context of
        // its own to read the pixel.
        for (HBRUSH brush : hoard)
            DeleteObject(brush);
        CHECK(Centre(swatch) == RGB(200, 0, 0));
        CHECK(reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
                  dialog.hwnd, swatch.controlId, STM_GETIMAGE, IMAGE_BITMAP, 0)) == swatch.image);
    }
    // The same call now succeeds and shows blue, so it was the shortage that kept the old picture
    // and not a drawing that was skipped for some other reason.
    swatch.Draw(dialog.hwnd, true);
    CHECK(Centre(swatch) == RGB(0, 0, 255));
}

TEST_CASE("each colour button edits its own colour through the chooser")
{
    struct Case {
        int button;
        // A pointer to member lets one loop body check whichever field a row names, and compare it
        // with the other seven.
        COLORREF CSettingsDraft::*field;
        int swatch;
        bool rim;  // the colour shows on the circle's outline, not its centre
        const wchar_t* caption;
    };
    // The ruler's and the scale's choosers share captions for background, circle and edge, so the
    // button and the field tell those rows apart. A circle and its edge share one swatch, which is
    // why the edge rows look at the rim.
    const Case cases[] = {
        {IDC_RULER_BACK_BTN, &CSettingsDraft::rulerBack, 0, false, L"背景 - Orvane"},
        {IDC_RULER_CIRCLE_BTN, &CSettingsDraft::rulerCircle, 1, false, L"円 - Orvane"},
        {IDC_RULER_EDGE_BTN, &CSettingsDraft::rulerEdge, 1, true, L"円の縁 - Orvane"},
        {IDC_RULER_MARK_BTN, &CSettingsDraft::rulerMark, 2, false, L"目盛り - Orvane"},
        {IDC_SCALE_BACK_BTN, &CSettingsDraft::scaleBack, 3, false, L"背景 - Orvane"},
        {IDC_SCALE_MARK_BTN, &CSettingsDraft::scaleMark, 5, false, L"数字 - Orvane"},
        {IDC_SCALE_CIRCLE_BTN, &CSettingsDraft::scaleCircle, 4, false, L"円 - Orvane"},
        {IDC_SCALE_EDGE_BTN, &CSettingsDraft::scaleEdge, 4, true, L"円の縁 - Orvane"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.button);
        // A fresh dialog for each row, so that a colour chosen in one row is not left over in the
        // next.
        ModelessDialog dialog(true);
        // Only the eight colours are copied into this draft; nothing else in it is used.
        CSettingsDraft before;
        const CSettingsDraft& after = *dialog.option;
        for (COLORREF CSettingsDraft::*field :
             {&CSettingsDraft::rulerBack, &CSettingsDraft::rulerCircle, &CSettingsDraft::rulerEdge, &CSettingsDraft::rulerMark,
              &CSettingsDraft::scaleBack, &CSettingsDraft::scaleCircle, &CSettingsDraft::scaleEdge, &CSettingsDraft::scaleMark})
            before.*field = after.*field;

        {
            ModalScript script({AnswerChooser(c.caption, &kChosen, IDOK)});
            dialog.Click(c.button);
            CHECK(script.finished());
        }
        // The field under test must hold the chosen colour and each of the others its earlier
        // value, so a button that also changed a neighbouring colour would fail.
        for (COLORREF CSettingsDraft::*field :
             {&CSettingsDraft::rulerBack, &CSettingsDraft::rulerCircle, &CSettingsDraft::rulerEdge, &CSettingsDraft::rulerMark,
              &CSettingsDraft::scaleBack, &CSettingsDraft::scaleCircle, &CSettingsDraft::scaleEdge, &CSettingsDraft::scaleMark})
            CHECK(after.*field == (field == c.field ? kChosen : before.*field));
        const CColorSwatch& swatch = after.swatches[c.swatch];
        CHECK((c.rim ? Rim(swatch) : Centre(swatch)) == kChosen);
    }
}

TEST_CASE("the chooser changes the colour only when confirmed")
{
    ModelessDialog dialog(true);
    const COLORREF other = RGB(40, 50, 60);
    // doctest runs the whole test once for each SUBCASE, each time with a new dialog, and the two
    // checks at the end apply to both runs.
    SUBCASE("cancelled after picking another colour")
    {
        ModalScript script({AnswerChooser(L"背景 - Orvane", &other, IDCANCEL)});
        dialog.Click(IDC_RULER_BACK_BTN);
        CHECK(script.finished());
    }
    SUBCASE("confirmed without a change")
    {
        // With no colour typed in, the chooser hands back the one it opened with. The draft stays
        // as it was only if the chooser was opened on the current colour.
        ModalScript script({AnswerChooser(L"背景 - Orvane", nullptr, IDOK)});
        dialog.Click(IDC_RULER_BACK_BTN);
        CHECK(script.finished());
    }
    CHECK(dialog.option->rulerBack == RGB(200, 0, 0));
    CHECK(Centre(dialog.option->swatches[0]) == RGB(200, 0, 0));
}

namespace {

// The program's two windows as recorders: the curve ruler laid out on the main one.
struct RunFixture {
    // Setting up may itself post commands to the recorders. They are pumped through and the log is
    // cleared last, so a test finds only the commands its own run caused.
    explicit RunFixture(bool scaleVisible) : main(true), scale(scaleVisible)
    {
        g_app.LoadSettings(main.hwnd, L"");
        g_app.ruler.screenOrigin = POINT{0, 0};
        g_app.ruler.Initialize(main.hwnd);
        g_app.scaleWindow = scale.hwnd;
        PumpMessages();
        g_commandLog.clear();
    }
    // Commands still in the queue are delivered while both windows exist and then dropped, so they
    // cannot turn up in the next test's log.
    ~RunFixture()
    {
        g_app.scaleWindow = nullptr;
        PumpMessages();
        g_commandLog.clear();
    }
    RunFixture(const RunFixture&) = delete;
    RunFixture& operator=(const RunFixture&) = delete;
    // Asks the window itself, so it shows what was really applied and not what a setting says.
    bool Topmost() const
    {
        return (GetWindowLongW(main.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }

    RecorderWindow main;
    RecorderWindow scale;
};

HWND SettingsDialog()
{
    return FindThreadDialog(kSettingsCaption);
}

// A script step on the settings dialog, once it is up.
ModalScript::Step OnSettingsDialog(std::function<void(HWND)> action)
{
    // The dialog is looked up again for each step, because it is created only inside
    // RunSettingsDialog, after the script has been set up.
    return [action] {
        HWND dialog = SettingsDialog();
        if (!dialog)
            return false;
        action(dialog);
        return true;
    };
}

}  // namespace

TEST_CASE("Cancel, the close box and Escape apply nothing")
{
    enum Ending { kCancelButton, kCloseBox, kEscape };
    for (const Ending ending : {kCancelButton, kCloseBox, kEscape}) {
        CAPTURE(ending);
        RunFixture fixture(true);
        // Read after the fixture has loaded the settings, so these are the values the run starts
        // from.
        const COLORREF back = g_app.ruler.backColor;
        const int unit = g_app.scale.unit;
        ModalScript script({
            OnSettingsDialog([](HWND dialog) {
                CHECK(g_app.draft != nullptr);
                SetDlgItemTextW(dialog, IDC_UNIT, L"150");
                SendDlgItemMessageW(dialog, IDC_TOPMOST, BM_CLICK, 0, 0);
                SendDlgItemMessageW(dialog, IDC_SHOW_SCALE, BM_CLICK, 0, 0);
            }),
            OnSettingsDialog([](HWND dialog) {
                // This click has a step to itself because it does not return until the chooser
                // closes. The next step, which answers the chooser, therefore runs while this one
                // is still waiting.
                SendDlgItemMessageW(dialog, IDC_RULER_BACK_BTN, BM_CLICK, 0, 0);
            }),
            AnswerChooser(L"背景 - Orvane", &kChosen, IDOK),
            OnSettingsDialog([ending](HWND dialog) {
                // Shows that the draft did take the new colour, so the unchanged ruler after the
                // run means that it was discarded and not that it was never set.
                CHECK(g_app.draft->rulerBack == kChosen);
                CHECK(WindowText(GetDlgItem(dialog, IDC_UNIT)) == L"150");
                if (ending == kCancelButton) {
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                } else if (ending == kCloseBox) {
                    // SC_CLOSE is the command the close box in the title bar sends, a different
                    // way in from the Cancel button's WM_COMMAND.
                    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                } else {
                    HWND focus = GetDlgItem(dialog, IDC_UNIT);
                    SetFocus(focus);
                    // Posted to the focused field because the dialog's message loop is what turns
                    // Escape into IDCANCEL. A key sent straight to the edit would bypass that
                    // loop.
                    PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
                }
            }),
        });
        g_app.RunSettingsDialog(fixture.main.hwnd);
        CHECK(script.finished());
        CHECK(g_app.draft == nullptr);
        CHECK(g_app.ruler.backColor == back);
        CHECK(g_app.scale.unit == unit);
        CHECK_FALSE(fixture.Topmost());
        CHECK(g_app.ruler.showScale);
        // Commands would be posted, not sent, so the queue is emptied first; an empty log before
        // that would prove nothing.
        PumpMessages();
        CHECK(g_commandLog.empty());
    }
}

TEST_CASE("OK applies the copy and posts show or hide, then both refreshes")
{
    // The dialog presets the show-scale check from the window, not from the stored flag.
    for (const bool scaleVisible : {true, false}) {
        CAPTURE(scaleVisible);
        RunFixture fixture(scaleVisible);
        // The stored flag is true in both rounds. In the second it disagrees with the hidden
        // window, so the check box there can be off only if the window was asked.
        g_app.ruler.showScale = true;
        ModalScript script({
            OnSettingsDialog([scaleVisible](HWND dialog) {
                CHECK((IsDlgButtonChecked(dialog, IDC_SHOW_SCALE) == BST_CHECKED) == scaleVisible);
                SetDlgItemTextW(dialog, IDC_UNIT, L"150");
                SendDlgItemMessageW(dialog, IDC_TOPMOST, BM_CLICK, 0, 0);
            }),
            OnSettingsDialog([](HWND dialog) {
                SendDlgItemMessageW(dialog, IDC_RULER_MARK_BTN, BM_CLICK, 0, 0);
            }),
            AnswerChooser(L"目盛り - Orvane", &kChosen, IDOK),
            OnSettingsDialog([](HWND dialog) {
                // Nothing reaches the rulers before OK.
                CHECK(g_app.scale.unit == 100);
                CHECK(g_app.ruler.markColor == RGB(0, 0, 128));
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
        });
        g_app.RunSettingsDialog(fixture.main.hwnd);
        CHECK(script.finished());
        CHECK(g_app.draft == nullptr);
        CHECK(g_app.scale.unit == 150);
        CHECK(fixture.Topmost());
        CHECK(g_app.ruler.markColor == kChosen);
        // A colour that was not edited keeps the value it was loaded with.
        CHECK(g_app.ruler.backColor == RGB(255, 204, 102));
        CHECK(g_app.ruler.showScale == scaleVisible);

        PumpMessages();
        // The order is part of the check: show or hide goes to the main window first, then the
        // scale is refreshed, then the main window. Posted messages are delivered in the order
        // they were posted, so the log shows it.
        const std::vector<std::pair<HWND, int>> expected = {
            {fixture.main.hwnd, scaleVisible ? ID_SHOW_SCALE : ID_HIDE_SCALE},
            {fixture.scale.hwnd, ID_REFRESH},
            {fixture.main.hwnd, ID_REFRESH},
        };
        CHECK(g_commandLog == expected);
    }
}

// OK with another length unit to read in converts the running total; with the count, which no
// length converts into, a question comes first: Yes clears the total as a step to undo, No
// keeps it in its own unit.
TEST_CASE("a new calibration converts the running total, or asks before clearing it")
{
    enum Choice { kReadInMetres, kCountYes, kCountNo };
    for (const Choice choice : {kReadInMetres, kCountYes, kCountNo}) {
        CAPTURE(choice);
        RunFixture fixture(true);
        g_app.scale.barUnit = LengthUnit::km;
        g_app.scale.barLength = 2.0;
        g_app.scale.readUnit = LengthUnit::km;
        g_app.ruler.UpdateSteps();
        // Two pieces that add up to 5 km. Read in metres, this must become 5.0 * 1000 = 5000 with
        // the number of pieces still 2.
        g_app.ruler.route = RouteTotal{5.0, 2, LengthUnit::km};
        std::wstring asked;
        std::vector<ModalScript::Step> steps = {OnSettingsDialog([choice](HWND dialog) {
            const int list = choice == kReadInMetres ? IDC_READ_UNIT : IDC_BAR_UNIT;
            // Index 1 is m in the list to read in, and 9 is the count in the bar's list. In the
            // first case the bar stays at 2 km and only the unit read in changes.
            SendDlgItemMessageW(dialog, list, CB_SETCURSEL, choice == kReadInMetres ? 1 : 9, 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        })};
        // Only the count leads to a question. With metres the extra step would find no box to
        // answer, and script.finished() would fail.
        if (choice != kReadInMetres) {
            steps.push_back([&asked, choice] {
                HWND box = FindThreadDialog(L"Orvane");
                if (!box)
                    return false;
                asked = WindowText(GetDlgItem(box, 0xFFFF));
                PostMessageW(box, WM_COMMAND, choice == kCountYes ? IDYES : IDNO, 0);
                return true;
            });
        }
        ModalScript script(steps);
        g_app.RunSettingsDialog(fixture.main.hwnd);
        CHECK(script.finished());
        const RouteTotal& route = g_app.ruler.route;
        switch (choice) {
        case kReadInMetres:
            CHECK(route.unit == LengthUnit::m);
            CHECK(route.length == 5000.0);
            CHECK(route.pieces == 2);
            break;
        case kCountYes:
            // The question gives the old total with two decimals and in its old unit, so 5.0
            // appears as 5.00 km.
            CHECK(asked == L"区間の合計 (5.00 km) は新しい単位に換算できません。合計をクリアしますか?");
            CHECK(route.pieces == 0);
            // Undo has to report that there was a step to take back, and both the pieces and the
            // length must return.
            CHECK(g_app.ruler.Undo(fixture.main.hwnd));
            CHECK(g_app.ruler.route.pieces == 2);
            CHECK(g_app.ruler.route.length == 5.0);
            break;
        case kCountNo:
            // The wording is checked in the Yes case; here it is enough that the question came up
            // before the total was kept.
            CHECK_FALSE(asked.empty());
            CHECK(route.pieces == 2);
            CHECK(route.unit == LengthUnit::km);
            CHECK(route.length == 5.0);
            break;
        }
        PumpMessages();
    }
}
