// The program's resources as Windows loads them: strings, menu, accelerators, dialog templates
// and the dialogs they make, icons, cursor, version and manifest.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "VersionBlock.h"

namespace {

// Null asks for the module that started the process, so lookups through this handle search the
// test executable's own resources. The handle is not counted and needs no release.
HINSTANCE Module()
{
    return GetModuleHandleW(nullptr);
}

// Converts to UTF-8 in two passes: the first call measures, the second fills a string of exactly
// that size. The length is passed explicitly, so no terminator is counted or written; "円", one
// UTF-16 unit, becomes the three bytes E5 86 86. The tests compare through this, so a failed check
// prints ordinary narrow strings.
std::string Narrow(const std::wstring& text)
{
    // WideCharToMultiByte treats a source length of 0 as an error, so empty text has to return
    // before the first call.
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size,
                        nullptr, nullptr);
    return out;
}

std::wstring LoadText(UINT id)
{
    // Room for 99 characters and the terminator; a longer string resource would arrive cut off. An
    // id without a string leaves the buffer empty, so the caller gets an empty string and no
    // separate error.
    wchar_t buffer[100] = {};
    LoadStringW(Module(), id, buffer, 100);
    return buffer;
}

// The raw bytes of a resource of this program, or null.
const BYTE* RawResource(LPCWSTR type, LPCWSTR name, DWORD* size = nullptr)
{
    HRSRC info = FindResourceW(Module(), name, type);
    if (!info)
        return nullptr;
    // The size is written only after the resource was found, so callers set their variable to 0
    // first.
    if (size)
        *size = SizeofResource(Module(), info);
    // The pointer leads into the loaded module itself. It stays valid as long as the module does,
    // and callers must neither free it nor write through it.
    return static_cast<const BYTE*>(LockResource(LoadResource(Module(), info)));
}

// ---------------------------------------------------------------------------------------------
// Dialog templates (DLGTEMPLATEEX), read field by field.

struct NameOrOrdinal {
    WORD ordinal = 0;  // non-zero when the field is a number
    // Empty when the field holds a number, and also when the field is present but blank; the two
    // cases differ only in `ordinal`.
    std::wstring name;
};

// One control as the template stores it. Position and size are in dialog units, not pixels, so
// they can be compared with the tables below whatever font or DPI the test runs with.
struct ItemTemplate {
    DWORD exStyle, style;
    short x, y, cx, cy;
    // 32 bits wide in the extended template, so an id of -1 reads back as -1 and not as 65535.
    int id;
    NameOrOrdinal windowClass, title;
};

// The decoded header and controls of one template. The font members keep their defaults when the
// template carries no font, and `items` keeps the order of the template, which is also the tab
// order.
struct DialogTemplate {
    DWORD exStyle, style;
    short x, y, cx, cy;
    NameOrOrdinal menu, windowClass;
    std::wstring caption;
    WORD pointSize = 0;
    BYTE charset = 0;
    std::wstring typeface;
    std::vector<ItemTemplate> items;
};

// A cursor over packed bytes. Each read moves `at_` past what it took, so calls must follow the
// field order of the format exactly: one field skipped or read at the wrong width shifts
// everything after it. It knows no end; the caller stops by the item count in the template.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* start) : start_(start), at_(start) { }
    template <typename T> T Read()
    {
        T value;
        // Copied instead of read through a cast pointer, because a field may sit at an address
        // that does not suit its type. T has to be a plain type that can be copied byte by byte.
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::wstring String()
    {
        std::wstring text;
        // The terminating zero is consumed but not stored, so "OK" advances the cursor by 6 bytes
        // and the next read starts right behind the string.
        for (wchar_t c; (c = Read<wchar_t>()) != 0;)
            text += c;
        return text;
    }
    // Decodes the format's "string or number" field. The first word is only peeked at: 0xFFFF
    // announces a number in the next word, anything else is already the first character of a
    // string. FFFF 0080 gives ordinal 0x80 and takes 4 bytes; a single 0000 gives an empty name
    // and takes 2.
    NameOrOrdinal Field()
    {
        NameOrOrdinal field;
        WORD first;
        std::memcpy(&first, at_, sizeof first);
        if (first == 0xFFFF) {
            at_ += 2;
            field.ordinal = Read<WORD>();
        } else {
            field.name = String();
        }
        return field;
    }
    // Skips 0 to 3 padding bytes. The distance is measured from the start of the template, not
    // from address zero: at offset 62 it moves on to 64, at 64 it stays.
    void AlignToDword()
    {
        while ((at_ - start_) % 4)
            ++at_;
    }

private:
    const BYTE* start_;
    const BYTE* at_;
};

// Reads the header, then the optional font, then `count` items, strictly in storage order. A
// missing resource or a template that is not of the extended kind ends the calling test case
// through REQUIRE, before any field is misread.
DialogTemplate ReadDialog(int id)
{
    // The braces zero the numeric members that have no initializer of their own.
    DialogTemplate dialog{};
    const BYTE* raw = RawResource(RT_DIALOG, MAKEINTRESOURCEW(id));
    REQUIRE(raw != nullptr);
    TemplateReader in(raw);
    REQUIRE(in.Read<WORD>() == 1);       // dlgVer
    REQUIRE(in.Read<WORD>() == 0xFFFF);  // signature of the extended template
    in.Read<DWORD>();                    // helpID
    dialog.exStyle = in.Read<DWORD>();
    dialog.style = in.Read<DWORD>();
    const WORD count = in.Read<WORD>();
    dialog.x = in.Read<short>();
    dialog.y = in.Read<short>();
    dialog.cx = in.Read<short>();
    dialog.cy = in.Read<short>();
    dialog.menu = in.Field();
    dialog.windowClass = in.Field();
    dialog.caption = in.String();
    // The font fields exist in the template only when this style bit is set. Reading them without
    // the bit would swallow the start of the first control.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.Read<WORD>();
        in.Read<WORD>();  // weight
        in.Read<BYTE>();  // italic
        dialog.charset = in.Read<BYTE>();
        dialog.typeface = in.String();
    }
    for (WORD i = 0; i < count; ++i) {
        // Items start on a DWORD boundary, while the strings before them end at any even offset.
        // The alignment therefore belongs at the top of the loop, where it covers both the
        // header's end and the end of the previous item.
        in.AlignToDword();
        ItemTemplate item{};
        in.Read<DWORD>();  // helpID
        item.exStyle = in.Read<DWORD>();
        item.style = in.Read<DWORD>();
        item.x = in.Read<short>();
        item.y = in.Read<short>();
        item.cx = in.Read<short>();
        item.cy = in.Read<short>();
        item.id = in.Read<int>();
        item.windowClass = in.Field();
        item.title = in.Field();
        // A byte count of creation data follows the title. The bytes are skipped, since the tests
        // don't look at them, but they must be consumed for the next item to be found.
        const WORD extra = in.Read<WORD>();
        for (WORD b = 0; b < extra; ++b)
            in.Read<BYTE>();
        dialog.items.push_back(item);
    }
    return dialog;
}

// Control kinds: the template's class, the whole style of the kind and the class name that the
// created control reports. Every control is also a visible child; nothing else may be set, so
// that a stray bit (a scrolling edit, a missing tab stop) shows.
enum Kind {
    // The values index the table in Info(), so the order here and the order of its rows must
    // change together. A new kind needs its row at the same position.
    CheckBox,
    GroupBox,
    Bitmap,
    PushButton,
    DefButton,
    NumberEdit,
    UpDown,
    Icon,
    Text,
    TextEdit,
    DropList
};

// What the tests expect of a kind in two places: `atom` and `style` are compared with the
// template, `name` with the template when it stores a name and with the class of the created
// window.
struct KindInfo {
    WORD atom;            // predefined class in the template, 0 for a named class
    const wchar_t* name;  // class name of the template (named class) and of the window
    DWORD style;          // apart from WS_CHILD | WS_VISIBLE
};

// Looks the kind up by position: Icon has the value 7 and so gets the eighth row, a Static with
// SS_ICON. The table is static, so the returned reference stays valid after the call.
const KindInfo& Info(Kind kind)
{
    // ES_LEFT, SS_LEFT and BS_PUSHBUTTON are zero. They document the row but add no bit that the
    // exact comparison of styles could notice.
    static const KindInfo table[] = {
        {0x0080, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP},
        {0x0080, L"Button", BS_GROUPBOX},
        {0x0082, L"Static", SS_BITMAP | SS_SUNKEN},
        {0x0080, L"Button", BS_PUSHBUTTON | WS_TABSTOP},
        {0x0080, L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP},
        {0x0081, L"Edit", ES_LEFT | ES_NUMBER | WS_BORDER | WS_TABSTOP},
        {0, L"msctls_updown32", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS},
        {0x0082, L"Static", SS_ICON},
        {0x0082, L"Static", SS_LEFT | WS_GROUP},
        {0x0081, L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {0x0085, L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    };
    return table[kind];
}

// One expected control, in dialog units. Position in its array matters as much as the values,
// because the tests compare item by item with the template and with the created children.
struct Control {
    // -1 marks controls that share one id, such as group boxes and plain labels; they can be told
    // apart by position, not by GetDlgItem.
    int id;
    Kind kind;
    // Null means that the exact text is not compared: an icon is checked by its number instead,
    // and another control only has to have some text. The settings table must hold no null,
    // because the test of the created dialog converts every text in it.
    const wchar_t* text;
    short x, y, cx, cy;
};

// Settings dialog, in tab order.
const Control kSettingsControls[] = {
    {IDC_TOPMOST, CheckBox, L"常に手前に表示(&F)", 11, 15, 70, 9},
    {IDC_SHOW_MAGNIFIER, CheckBox, L"拡大鏡を表示する(&G)", 11, 29, 80, 9},
    {-1, GroupBox, L"ものさしの色", 7, 46, 78, 88},
    {IDC_RULER_BACK_PIC, Bitmap, L"", 15, 64, 14, 15},
    {IDC_RULER_BACK_BTN, PushButton, L"背景(&B)...", 35, 64, 40, 15},
    {IDC_RULER_MARK_PIC, Bitmap, L"", 15, 86, 14, 15},
    {IDC_RULER_MARK_BTN, PushButton, L"目盛り(&M)...", 35, 86, 40, 15},
    {IDC_RULER_CIRCLE_PIC, Bitmap, L"", 15, 108, 14, 15},
    {IDC_RULER_CIRCLE_BTN, PushButton, L"●", 35, 108, 19, 15},
    {IDC_RULER_EDGE_BTN, PushButton, L"○", 57, 108, 19, 15},
    {-1, GroupBox, L"基準", 94, 7, 150, 178},
    {IDC_BAR_UNIT_LABEL, Text, L"バーの単位(&A):", 101, 22, 62, 8},
    {IDC_BAR_UNIT, DropList, L"", 166, 20, 48, 120},
    {IDC_BAR_LENGTH_LABEL, Text, L"バーの長さ(&L):", 101, 38, 62, 8},
    {IDC_BAR_LENGTH, TextEdit, L"", 166, 36, 48, 12},
    {IDC_UNIT_LABEL, Text, L"目盛り数(&U):", 101, 54, 62, 8},
    {IDC_UNIT, NumberEdit, L"", 166, 52, 36, 12},
    {IDC_UNIT_SPIN, UpDown, L"", 204, 52, 10, 12},
    {IDC_READ_UNIT_LABEL, Text, L"読む単位(&R):", 101, 70, 62, 8},
    {IDC_READ_UNIT, DropList, L"", 166, 68, 48, 120},
    {IDC_SHOW_SCALE, CheckBox, L"表示する(&S)", 101, 90, 53, 9},
    {IDC_SCALE_BACK_PIC, Bitmap, L"", 100, 110, 14, 15},
    {IDC_SCALE_BACK_BTN, PushButton, L"背景(&D)...", 120, 110, 40, 15},
    {IDC_SCALE_MARK_PIC, Bitmap, L"", 100, 132, 14, 15},
    {IDC_SCALE_MARK_BTN, PushButton, L"数字(&N)...", 120, 132, 40, 15},
    {IDC_SCALE_CIRCLE_PIC, Bitmap, L"", 100, 154, 14, 15},
    {IDC_SCALE_CIRCLE_BTN, PushButton, L"●", 120, 154, 19, 15},
    {IDC_SCALE_EDGE_BTN, PushButton, L"○", 142, 154, 19, 15},
    {IDOK, DefButton, L"&OK", 153, 192, 40, 15},
    {IDCANCEL, PushButton, L"キャンセル", 204, 192, 40, 15},
};

// About box; the icon's text is the number of icon 130.
const Control kAboutControls[] = {
    {-1, Icon, nullptr, 14, 9, 20, 20},
    {-1, Text, L"Orvane Version 1.1.0", 49, 10, 105, 8},
    {-1, Text, nullptr, 49, 23, 105, 8},
    {IDOK, DefButton, L"OK", 59, 40, 36, 15},
};

// Expected frame of one dialog together with its control table. `style` and `exStyle` are compared
// whole, so an additional bit fails as much as a missing one.
struct DialogCase {
    int id;
    const wchar_t* caption;
    DWORD style, exStyle;
    short cx, cy;
    // May be null when `count` is 0; the loop over the controls then never touches it.
    const Control* controls;
    size_t count;
};

const DialogCase kDialogs[] = {
    {IDD_ABOUT, L"バージョン情報", DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0, 155, 62, kAboutControls, sizeof kAboutControls / sizeof kAboutControls[0]},
    {IDD_SETTINGS, L"設定 - Orvane", 0x80c800c0, 0, 251, 214, kSettingsControls,
     sizeof kSettingsControls / sizeof kSettingsControls[0]},
    {IDD_SCALE, L"", 0x80000040, WS_EX_TOOLWINDOW, 10, 10, nullptr, 0},
};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE on WM_INITDIALOG lets the dialog manager set the initial focus, and FALSE leaves each
    // message to its default handling. No button closes a dialog here, so the tests end them with
    // DestroyWindow.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::wstring ClassOf(HWND window)
{
    // Holds 63 characters and the terminator. If the call fails, the zeroed buffer yields an empty
    // name, which matches no class in the tables.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[100] = {};
    // For a control of the same process this sends WM_GETTEXT, so it returns the content of an
    // edit as well as the caption of a button or a dialog. Text beyond 99 characters is cut off.
    GetWindowTextW(window, text, 100);
    return text;
}

// A plain popup to own the dialogs, at a known place.
struct Owner {
    // Null if the window could not be created; the constructor itself doesn't report that.
    HWND hwnd;
    Owner(int x, int y)
    {
        // A popup without border or caption has its client corner at its window corner, and x and
        // y are screen coordinates. The About test relies on both when it expects exactly the
        // position it passed in. The predefined Static class saves registering one.
        hwnd = CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, x, y, 300, 200,
                               nullptr, nullptr, Module(), nullptr);
    }
    ~Owner()
    {
        // Destroying an owner also destroys the windows it owns. A dialog still open because a
        // REQUIRE threw halfway through the test therefore goes away with this object.
        DestroyWindow(hwnd);
    }
};

// A window that keeps the last WM_COMMAND it received.
WPARAM g_lastCommand = 0;

// Works together with TranslateAcceleratorW, which sends its WM_COMMAND instead of posting it:
// `g_lastCommand` is already set when that call returns, without a message loop.
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_lastCommand = wParam;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Creates the window whose procedure fills `g_lastCommand`. It is never shown, which is enough to
// receive sent messages. The caller checks the result for null and destroys the window; the class
// remains registered until the process ends.
HWND CommandRecorder()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = Module();
    wc.lpszClassName = L"OrvaneResourceTestRecorder";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           Module(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pictures: icons and the cursor drawn over a known background and read back.

const COLORREF kBackground = RGB(0, 0, 255);
// The pictures are drawn in black, white and greys, so a pixel that still has the blue background
// was left transparent by the image.
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// Pixels in rows from the top, left to right, without padding: in a picture 16 wide, At(3, 2) is
// element 2 * 16 + 3 = 35.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // Coordinates must lie inside the picture. x is not checked against the width, so one too
    // large would silently name a pixel of the next row.
    COLORREF At(int x, int y) const
    {
        return pixels[static_cast<size_t>(y * width + x)];
    }
};

// Draws an icon or a cursor, which GDI handles alike, over `kBackground` in a memory bitmap and
// copies the pixels out. The handle remains the caller's. All GDI objects made here are released
// before returning, so the result is plain data.
Picture Render(HICON icon, int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    // With 32 bits per pixel the rows need no padding, which lets the copy loop below run over the
    // whole bitmap with a single pointer.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // The pixel memory behind `bits` belongs to the bitmap, so it has to be read before the bitmap
    // is deleted.
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    REQUIRE(bitmap != nullptr);
    // The previous bitmap is kept to be put back at the end, because a bitmap must not be deleted
    // while a device context still has it selected.
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(kBackground);
    // The fill must come before the icon: transparent pixels show what was there, and the tests
    // recognise them by this colour.
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // Zero width and height without DI_DEFAULTSIZE draw the image at its own size. It is not
    // stretched to the picture, so a wrongly sized image shows in the pixels.
    CHECK(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // GDI may hold drawing calls back in a batch. Reading the bitmap's memory directly bypasses
    // GDI, so the batch has to be flushed first.
    GdiFlush();
    const BYTE* p = static_cast<const BYTE*>(bits);
    // A pixel lies in memory as blue, green, red and an unused byte, the reverse of RGB(). The
    // background is stored as FF 00 00 and comes out as RGB(0, 0, 255).
    for (int i = 0; i < width * height; ++i, p += 4)
        picture.pixels.push_back(RGB(p[2], p[1], p[0]));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// The colours met along a line of pixels, each run of equal pixels counted once.
std::vector<COLORREF> Runs(const Picture& picture, int x0, int y0, int dx, int dy)
{
    std::vector<COLORREF> runs;
    // Walks from (x0, y0) in steps of (dx, dy) until it leaves the picture. The step must not be
    // (0, 0), or the walk would not end. A start outside the picture gives an empty list.
    for (int x = x0, y = y0; x >= 0 && y >= 0 && x < picture.width && y < picture.height;
         x += dx, y += dy) {
        const COLORREF c = picture.At(x, y);
        if (runs.empty() || runs.back() != c)
            runs.push_back(c);
    }
    return runs;
}

// Takes off at most one run at either end, which is enough because Runs() never returns two equal
// neighbours. Background between other colours stays. The row ".#ooo#.........." gives background,
// black, fill, black, background, and leaves black, fill, black.
std::vector<COLORREF> WithoutOuterBackground(std::vector<COLORREF> runs)
{
    if (!runs.empty() && runs.back() == kBackground)
        runs.pop_back();
    // Tested again for emptiness, because a line of background alone has just lost its single run.
    if (!runs.empty() && runs.front() == kBackground)
        runs.erase(runs.begin());
    return runs;
}

// The images listed in an icon group: width (= height) and bits per pixel of each, in order.
struct GroupEntry {
    // `id` is the number of the RT_ICON resource that holds the image, the link from the group to
    // the picture data.
    int size, bits, id;
};
#pragma pack(push, 2)
// Mirrors an entry byte for byte. Packed to 2 it takes 4 + 4 + 4 + 2 = 14 bytes as in the
// resource; default alignment would pad it to 16, and from the second entry on the fields would be
// read from the wrong place.
struct GroupDirEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)

// Decodes the directory of an icon group: three words (reserved, type, count), then the entries.
// The order is kept, so the caller can compare it with its own list of sizes.
std::vector<GroupEntry> IconGroup(int id)
{
    std::vector<GroupEntry> entries;
    const BYTE* raw = RawResource(RT_GROUP_ICON, MAKEINTRESOURCEW(id));
    REQUIRE(raw != nullptr);
    WORD header[3];
    std::memcpy(header, raw, sizeof header);
    CHECK(header[1] == 1);  // icons, not cursors
    for (WORD i = 0; i < header[2]; ++i) {
        GroupDirEntry e;
        // The header takes 6 bytes and an entry 14, so the third entry (i = 2) starts at 6 + 2 *
        // 14 = 34.
        std::memcpy(&e, raw + 6 + i * sizeof e, sizeof e);
        CHECK(e.width == e.height);
        // A size is stored in one byte, where 0 stands for 256.
        entries.push_back({e.width == 0 ? 256 : e.width, e.bitCount, e.id});
    }
    return entries;
}

}  // namespace

TEST_CASE("every string has its exact text")
{
    // Placeholders such as %1 are part of the expected text. LoadStringW returns them as they
    // stand, so the comparison covers their numbers and order too.
    const struct {
        UINT id;
        const wchar_t* text;
    } strings[] = {
        {IDS_TITLE, L"Orvane"},
        {IDS_WINDOW_CLASS, L"MIRELO"},
        {IDS_TIP_SHOWN, L"Orvane"},
        {IDS_TIP_HIDDEN, L"Orvane [非表示]"},
        {IDS_TIP_MINIMIZED, L"Orvane [最小化]"},
        {IDS_TIP_MAXIMIZED, L"Orvane [最大化]"},
        {IDS_COLOR, L"色"},
        {IDS_RULER_BACK, L"背景"},
        {IDS_RULER_CIRCLE, L"円"},
        {IDS_RULER_EDGE, L"円の縁"},
        {IDS_RULER_MARK, L"目盛り"},
        {IDS_SCALE_BACK, L"背景"},
        {IDS_SCALE_CIRCLE, L"円"},
        {IDS_SCALE_EDGE, L"円の縁"},
        {IDS_SCALE_MARK, L"数字"},
        {IDS_READOUT_AT, L"%1 / 全長 %2"},
        {IDS_READOUT_TOTAL, L"全長 %1"},
        {IDS_READOUT_SCALE, L"%1 = %2 px"},
        {IDS_READOUT_SCALE_DRAG, L"%1 = %2 px / 全長 %3"},
        {IDS_READOUT_PX_AT, L"%1 px / 全長 %2 px"},
        {IDS_READOUT_PX_TOTAL, L"全長 %1 px"},
        {IDS_READOUT_PX, L"%1 px"},
        {IDS_FIT_NO_LINE, L"線が見つかりません"},
        {IDS_FIT_LOST, L"線をたどれません"},
        {IDS_FIT_SHORT, L"線が短すぎます"},
        {IDS_FIT_BAR_NONE, L"縮尺バーが見つかりません"},
        {IDS_FIT_BAR_COVERED, L"縮尺バーの端が文字に隠れています"},
    };
    for (const auto& s : strings) {
        // Reports the id with a failed check; several entries share the same text, so the text
        // alone would not identify the string.
        CAPTURE(s.id);
        CHECK(Narrow(LoadText(s.id)) == Narrow(s.text));
    }
}

TEST_CASE("menu 128 has the three context menus item by item")
{
    struct Item {
        UINT id;  // 0 for a separator
        const wchar_t* text;
    };
    // The loop below recognises a separator by the null text, not by the id.
    const Item kSep = {0, nullptr};
    const Item settings = {ID_SETTINGS, L"設定(&S)..."};
    const Item add = {ID_ADD_HANDLE, L"半円の追加(&E)"};
    const Item insert = {ID_INSERT_HANDLE, L"半円の挿入(&I)"};
    const Item remove = {ID_DELETE_HANDLE, L"半円の削除(&D)"};
    const Item fit = {ID_FIT_LINE, L"線に合わせる(&L)"};
    const Item flip = {ID_FLIP, L"反転(&R)"};
    const Item marks = {ID_REVERSE_MARKS, L"目盛りを反転(&M)"};
    const Item show = {ID_SHOW, L"表示する(&N)"};
    const Item hide = {ID_HIDE, L"表示しない(&H)"};
    const Item about = {ID_ABOUT, L"バージョン情報(&A)..."};
    const Item exit = {ID_EXIT, L"終了(&X)"};
    const Item horizontal = {ID_HORIZONTAL, L"水平(&O)"};
    const Item vertical = {ID_VERTICAL, L"垂直(&V)"};
    const Item addToTotal = {ID_ADD_TO_TOTAL, L"区間を加える(&T)\t+"};
    const Item clearTotal = {ID_CLEAR_TOTAL, L"合計をクリア(&C)"};
    // Index 0 to 2 is the position of the submenu in the resource. The three checks on the MENU_
    // constants tie the program's names to these positions.
    const std::vector<Item> submenus[3] = {
        {settings, kSep, add, insert, remove, fit, flip, marks, kSep, addToTotal, clearTotal, kSep,
         show, hide, kSep, about, exit},
        {settings, kSep, horizontal, vertical, kSep, add, insert, remove, fit, flip, kSep, show,
         hide},
        {settings, kSep, show, hide, kSep, about, exit},
    };
    const wchar_t* captions[3] = {L"0", L"1", L"2"};
    CHECK(MENU_RULER == 0);
    CHECK(MENU_SCALE == 1);
    CHECK(MENU_TRAY == 2);

    HMENU menu = LoadMenuW(Module(), MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
    REQUIRE(menu != nullptr);
    // The counts of submenus and, further down, of items are required, not just checked: the loops
    // index by position and would otherwise run past the shorter list.
    REQUIRE(GetMenuItemCount(menu) == 3);
    for (int sub = 0; sub < 3; ++sub) {
        CAPTURE(sub);
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(sub), text, 64, MF_BYPOSITION);
        CHECK(Narrow(text) == Narrow(captions[sub]));
        HMENU popup = GetSubMenu(menu, sub);
        REQUIRE(popup != nullptr);
        const std::vector<Item>& items = submenus[sub];
        REQUIRE(GetMenuItemCount(popup) == static_cast<int>(items.size()));
        for (size_t pos = 0; pos < items.size(); ++pos) {
            CAPTURE(pos);
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            // The text is left out of this query and fetched with GetMenuStringW below, which
            // needs no buffer set up in `info`.
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
            // TRUE makes the second argument a position. Separators could not be found by id.
            REQUIRE(GetMenuItemInfoW(popup, static_cast<UINT>(pos), TRUE, &info));
            CHECK(info.hSubMenu == nullptr);
            // For a separator the type alone matters. The `continue` also keeps its null text away
            // from the comparison below.
            if (items[pos].text == nullptr) {
                CHECK((info.fType & MFT_SEPARATOR) != 0);
                continue;
            }
            CHECK((info.fType & MFT_SEPARATOR) == 0);
            CHECK(info.fState == MFS_ENABLED);  // the menu rules grey items, the resource never
            CHECK(info.wID == items[pos].id);
            // The buffer is shared by all items. Clearing it keeps the text of the previous item
            // from standing in for this one if the call fails.
            text[0] = L'\0';
            GetMenuStringW(popup, static_cast<UINT>(pos), text, 64, MF_BYPOSITION);
            // Compares the raw text, including the & of the mnemonic and the tab before a
            // shortcut.
            CHECK(Narrow(text) == Narrow(items[pos].text));
        }
    }
    // This menu was never attached to a window, so nothing else would free it. Its submenus go
    // with it.
    DestroyMenu(menu);
}

TEST_CASE("Alt+? and Alt+/ are character accelerators for the About box, Ctrl+C copies (with "
          "Shift with the unit), Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo")
{
    HACCEL table = LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    REQUIRE(table != nullptr);
    // Called with a null buffer, the function returns the number of entries. Fixing it at 7 first
    // means the array below holds the complete table.
    REQUIRE(CopyAcceleratorTableW(table, nullptr, 0) == 7);
    ACCEL entries[7] = {};
    REQUIRE(CopyAcceleratorTableW(table, entries, 7) == 7);
    const struct {
        WORD key;
        BYTE modifiers;
        WORD command;
    } expected[7] = {{'?', FALT, ID_ABOUT},
                     {'/', FALT, ID_ABOUT},
                     {'C', FVIRTKEY | FCONTROL, ID_COPY},
                     {'C', FVIRTKEY | FCONTROL | FSHIFT, ID_COPY_WITH_UNIT},
                     {'Z', FVIRTKEY | FCONTROL, ID_UNDO},
                     {'Y', FVIRTKEY | FCONTROL, ID_REDO},
                     {'Z', FVIRTKEY | FCONTROL | FSHIFT, ID_REDO}};
    for (int i = 0; i < 7; ++i) {
        CAPTURE(i);
        CHECK(entries[i].key == expected[i].key);
        // Only the modifier and key-kind bits are compared; any other bit in the field is masked
        // out. FVIRTKEY decides how `key` is read: '?' and '/' are characters, while 'C' is a
        // virtual key, whose code equals the capital letter.
        CHECK((entries[i].fVirt & (FVIRTKEY | FSHIFT | FCONTROL | FALT)) == expected[i].modifiers);
        CHECK(entries[i].cmd == expected[i].command);
    }

    // What the message loop meets: only the two characters typed with Alt become the About
    // command, and only the C key pressed with Ctrl the copy. The modifiers come from the
    // thread's key state, so Alt and Ctrl are held there as well.
    const HWND target = CommandRecorder();
    REQUIRE(target != nullptr);
    // Command 0 marks a message that must pass untranslated. The pair WM_SYSCHAR '/' and
    // WM_SYSKEYDOWN VK_OEM_2 shows the difference: the table lists the typed character, so the key
    // press itself must not match.
    const struct {
        UINT message;
        WPARAM key;
        bool alt;
        bool control;
        WORD command;
        // Comes last and has a default so that most rows can leave it out.
        bool shift = false;
    } cases[] = {
        {WM_SYSCHAR, '?', true, false, ID_ABOUT}, {WM_SYSCHAR, '/', true, false, ID_ABOUT},
        {WM_CHAR, '?', false, false, 0},          {WM_CHAR, '/', false, false, 0},
        {WM_SYSCHAR, 'a', true, false, 0},        {WM_SYSKEYDOWN, VK_OEM_2, true, false, 0},
        {WM_KEYDOWN, 'C', false, true, ID_COPY},  {WM_KEYDOWN, 'C', false, false, 0},
        {WM_KEYDOWN, 'C', false, true, ID_COPY_WITH_UNIT, true},
        {WM_SYSKEYDOWN, 'C', true, false, 0},     {WM_CHAR, 'c', false, false, 0},
        {WM_KEYDOWN, 'Z', false, true, ID_UNDO},  {WM_KEYDOWN, 'Z', false, true, ID_REDO, true},
        {WM_KEYDOWN, 'Y', false, true, ID_REDO},  {WM_KEYDOWN, 'Z', false, false, 0},
        {WM_KEYDOWN, 'Y', false, false, 0, true}, {WM_SYSKEYDOWN, 'Z', true, true, 0},
    };
    BYTE keyState[256];
    GetKeyboardState(keyState);
    for (const auto& c : cases) {
        CAPTURE(c.message);
        CAPTURE(c.key);
        CAPTURE(c.control);
        CAPTURE(c.shift);
        // 0x80 is the "key is down" bit. All three modifiers are written anew in each round, so
        // nothing held in the previous case leaks into the next.
        keyState[VK_MENU] = keyState[VK_LMENU] = c.alt ? 0x80 : 0;
        keyState[VK_CONTROL] = keyState[VK_LCONTROL] = c.control ? 0x80 : 0;
        keyState[VK_SHIFT] = keyState[VK_LSHIFT] = c.shift ? 0x80 : 0;
        // Changes the key state of this thread, the one TranslateAcceleratorW consults, so the
        // test needs no real key press.
        SetKeyboardState(keyState);
        // Reset before each case. Without it, a case that should send nothing would still see the
        // command of the case before.
        g_lastCommand = 0;
        // The low word holds a repeat count of 1 and bit 29 says that Alt was down, as in a real
        // key message: 0x20000001 with Alt, 1 without.
        const LPARAM flags = 1 | (c.alt ? LPARAM{1} << 29 : 0);
        MSG msg = {target, c.message, c.key, flags, 0, {0, 0}};
        // The return value and the command recorded by RecorderProc() are checked separately, so
        // both a wrong command and a translation that should not happen show up.
        CHECK((TranslateAcceleratorW(target, table, &msg) != 0) == (c.command != 0));
        // Sent at once, marked as coming from an accelerator.
        CHECK(g_lastCommand == (c.command ? MAKEWPARAM(c.command, 1) : 0));
    }
    // Releases the modifiers again for whatever runs later on this thread.
    keyState[VK_MENU] = keyState[VK_LMENU] = 0;
    keyState[VK_CONTROL] = keyState[VK_LCONTROL] = 0;
    keyState[VK_SHIFT] = keyState[VK_LSHIFT] = 0;
    SetKeyboardState(keyState);
    DestroyWindow(target);
    DestroyAcceleratorTable(table);
}

TEST_CASE("dialog templates: frame, size, font and every control in tab order")
{
    // Works on the raw template only and creates no window, so sizes are compared in dialog units
    // and a control is judged before Windows adds anything to its style.
    for (const DialogCase& d : kDialogs) {
        CAPTURE(d.id);
        const DialogTemplate dialog = ReadDialog(d.id);
        CHECK(dialog.style == d.style);
        CHECK(dialog.exStyle == d.exStyle);
        // Without DS_CENTER the position 0, 0 counts from the owner's corner, which the About test
        // measures. Without WS_VISIBLE the dialog stays hidden until something shows it.
        CHECK((dialog.style & (DS_CENTER | WS_VISIBLE)) == 0);
        CHECK(dialog.x == 0);
        CHECK(dialog.y == 0);
        CHECK(dialog.cx == d.cx);
        CHECK(dialog.cy == d.cy);
        CHECK(dialog.menu.ordinal == 0);
        CHECK(dialog.menu.name.empty());
        CHECK(Narrow(dialog.caption) == Narrow(d.caption));
        // Also proves that the template has a font: without DS_SETFONT, ReadDialog() leaves the
        // size at 0.
        CHECK(dialog.pointSize == 9);
        CHECK(Narrow(dialog.typeface) == "MS UI Gothic");
        // Required, so that the loop can index both lists with one counter.
        REQUIRE(dialog.items.size() == d.count);
        for (size_t i = 0; i < d.count; ++i) {
            const Control& want = d.controls[i];
            const ItemTemplate& item = dialog.items[i];
            const KindInfo& kind = Info(want.kind);
            CAPTURE(i);
            CAPTURE(want.id);
            CHECK(item.id == want.id);
            CHECK(item.x == want.x);
            CHECK(item.y == want.y);
            CHECK(item.cx == want.cx);
            CHECK(item.cy == want.cy);
            // A predefined class may be stored as its number or as its name.
            if (item.windowClass.ordinal)
                CHECK(item.windowClass.ordinal == kind.atom);
            else
                CHECK(lstrcmpiW(item.windowClass.name.c_str(), kind.name) == 0);
            // An exact comparison: a push button, for instance, must have WS_CHILD, WS_VISIBLE and
            // WS_TABSTOP and nothing more.
            CHECK(item.style == (WS_CHILD | WS_VISIBLE | kind.style));
            CHECK(item.exStyle == 0);
            // The title of an icon control is the number of the icon, not a text, so it is found
            // in `ordinal` and not in `name`.
            if (want.kind == Icon)
                CHECK(item.title.ordinal == IDI_ORVANE);
            else if (want.text)
                CHECK(Narrow(item.title.name) == Narrow(want.text));
            else
                CHECK_FALSE(item.title.name.empty());
        }
    }
}

TEST_CASE("settings dialog: the created controls, and the up-down drives the unit edit")
{
    // Registers the up-down class. This has to come before the dialog is created, because creation
    // fails when a control's class is unknown.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    REQUIRE(InitCommonControlsEx(&icc));
    // Declared before the dialog, so it outlives it and cleans it up if a REQUIRE ends the test
    // early.
    Owner owner(100, 100);
    HWND dialog = CreateDialogParamW(Module(), MAKEINTRESOURCEW(IDD_SETTINGS), owner.hwnd,
                                     PlainDialogProc, 0);
    REQUIRE(dialog != nullptr);
    CHECK(Narrow(TextOf(dialog)) == Narrow(L"設定 - Orvane"));

    // Children in Z order are the tab order of the template.
    size_t index = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Stops before the table is read past its end if the dialog has more children than
        // expected; the check after the loop catches fewer.
        REQUIRE(index < sizeof kSettingsControls / sizeof kSettingsControls[0]);
        const Control& want = kSettingsControls[index++];
        CAPTURE(want.id);
        CHECK(GetDlgCtrlID(child) == want.id);
        CHECK(Narrow(ClassOf(child)) == Narrow(Info(want.kind).name));
        CHECK(Narrow(TextOf(child)) == Narrow(want.text));
    }
    CHECK(index == sizeof kSettingsControls / sizeof kSettingsControls[0]);

    HWND edit = GetDlgItem(dialog, IDC_UNIT);
    HWND spin = GetDlgItem(dialog, IDC_UNIT_SPIN);
    REQUIRE(edit != nullptr);
    REQUIRE(spin != nullptr);
    // UDS_AUTOBUDDY picks the window that directly precedes the up-down in Z order. The edit must
    // therefore stand immediately before the spin in the template; a control placed between them
    // would become the buddy.
    CHECK(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)) == edit);
    // The range has to be set first, since the control keeps its position within it; 137 lies
    // inside 50 to 200.
    SendMessageW(spin, UDM_SETRANGE32, 50, 200);
    SendMessageW(spin, UDM_SETPOS32, 0, 137);
    // UDS_SETBUDDYINT makes the up-down write its position into the edit. A value below 1000 keeps
    // digit grouping out of the expected text.
    CHECK(Narrow(TextOf(edit)) == "137");
    // The edit takes digits only.
    CHECK((GetWindowLongW(edit, GWL_STYLE) & ES_NUMBER) != 0);
    DestroyWindow(dialog);
}

TEST_CASE("About box opens at its owner's corner with icon 130")
{
    Owner owner(200, 150);
    REQUIRE(owner.hwnd != nullptr);
    HWND about =
        CreateDialogParamW(Module(), MAKEINTRESOURCEW(IDD_ABOUT), owner.hwnd, PlainDialogProc, 0);
    REQUIRE(about != nullptr);
    // Dialog coordinates place the client area; 0, 0 puts it on the owner's top-left corner.
    POINT client = {0, 0};
    // Converts in place: the client origin goes in and its screen position comes out.
    ClientToScreen(about, &client);
    CHECK(client.x == 200);
    CHECK(client.y == 150);
    CHECK(Narrow(TextOf(about)) == Narrow(L"バージョン情報"));
    // The icon is the first control in the template and has the shared id -1, so it is fetched as
    // the first child and not by id.
    HWND icon = GetWindow(about, GW_CHILD);
    REQUIRE(icon != nullptr);
    // A non-zero handle means that the number in the template led to an icon that could be loaded.
    CHECK(SendMessageW(icon, STM_GETICON, 0, 0) != 0);
    HWND ok = GetDlgItem(about, IDOK);
    REQUIRE(ok != nullptr);
    // Asks the button itself how it presents to the dialog manager, so this tests the created
    // control where the template test sees just the style bits.
    CHECK((SendMessageW(ok, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0);
    DestroyWindow(about);
}

TEST_CASE("reference-scale window: a hidden tool-window popup without caption or controls")
{
    Owner owner(0, 0);
    HWND scale =
        CreateDialogParamW(Module(), MAKEINTRESOURCEW(IDD_SCALE), owner.hwnd, PlainDialogProc, 0);
    REQUIRE(scale != nullptr);
    // CreateDialogParamW shows a dialog by itself only when the template has WS_VISIBLE.
    CHECK_FALSE(IsWindowVisible(scale));
    CHECK(GetWindow(scale, GW_CHILD) == nullptr);
    // For a popup, GetParent returns the owner, not a parent.
    CHECK(GetParent(scale) == owner.hwnd);
    const LONG style = GetWindowLongW(scale, GWL_STYLE);
    CHECK((style & WS_POPUP) != 0);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so a zero result rules out a
    // thin border as well as a title bar.
    CHECK((style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) == 0);
    CHECK((GetWindowLongW(scale, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0);
    DestroyWindow(scale);
}

TEST_CASE("icons: sizes, 16 colours and a C-shaped band open to the right")
{
    const COLORREF light = RGB(192, 192, 192);
    const COLORREF mid = RGB(128, 128, 128);
    // The small icons at every size the system asks for from 100 % to 300 % scaling, the large
    // one at its sizes up to 200 % and the small ones'.
    const std::vector<int> small = {16, 20, 24, 32, 40, 48};
    const std::vector<int> large = {16, 20, 24, 32, 40, 48, 64};
    const struct {
        int id;
        // In the order of the group's directory, because the entries are compared by index.
        std::vector<int> sizes;
        COLORREF fill;
    } icons[] = {
        {IDI_ORVANE, large, light},         {IDI_ORVANE_SMALL, small, light},
        {IDI_TRAY_SHOWN, small, light},     {IDI_TRAY_HIDDEN, small, mid},
        {IDI_TRAY_MINIMIZED, small, light}, {IDI_TRAY_MAXIMIZED, small, light},
    };
    for (const auto& icon : icons) {
        CAPTURE(icon.id);
        const std::vector<GroupEntry> group = IconGroup(icon.id);
        // The sizes are read by the same index as the group, so both lists must be equally long
        // before the loop starts.
        REQUIRE(group.size() == icon.sizes.size());
        for (size_t i = 0; i < group.size(); ++i) {
            const int size = icon.sizes[i];
            CAPTURE(size);
            CHECK(group[i].size == size);
            CHECK(group[i].bits == 4);
            // The image itself: a 4-bit DIB of that size with its AND mask below it.
            const BYTE* image = RawResource(RT_ICON, MAKEINTRESOURCEW(group[i].id));
            REQUIRE(image != nullptr);
            BITMAPINFOHEADER header;
            std::memcpy(&header, image, sizeof header);
            CHECK(header.biWidth == size);
            // The header counts the colour image and the mask together: the 16-pixel icon states a
            // height of 32.
            CHECK(header.biHeight == 2 * size);
            CHECK(header.biBitCount == 4);

            // LoadImageW would scale another image if this size were absent; the group check above
            // has shown that it is there. Loaded without LR_SHARED, the icon belongs to the test
            // and is destroyed after rendering.
            HICON handle = static_cast<HICON>(
                LoadImageW(Module(), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, size, size, 0));
            REQUIRE(handle != nullptr);
            ICONINFO info = {};
            // GetIconInfo creates new bitmaps for the caller, so both have to be deleted here,
            // independently of the icon.
            REQUIRE(GetIconInfo(handle, &info));
            BITMAP mask = {};
            GetObjectW(info.hbmMask, sizeof mask, &mask);
            CHECK(mask.bmWidth == size);
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);

            const Picture picture = Render(handle, size, size);
            DestroyIcon(handle);
            int filled = 0;
            for (COLORREF c : picture.pixels) {
                // The inner parentheses are needed: doctest takes a comparison apart to print its
                // sides and accepts || only inside an expression already reduced to one bool.
                CHECK((c == kBackground || c == kBlack || c == icon.fill));
                filled += c == icon.fill;
            }
            // Guards against an empty or barely drawn image: at 16 pixels more than 256 / 8 = 32
            // must have the fill colour.
            CHECK(filled > size * size / 8);
            // Transparent corners; across the middle row, from the left: the band (outline,
            // fill, outline), then nothing through the hole and out of the opening on the right.
            CHECK(picture.At(0, 0) == kBackground);
            CHECK(picture.At(size - 1, 0) == kBackground);
            CHECK(picture.At(0, size - 1) == kBackground);
            CHECK(picture.At(size - 1, size - 1) == kBackground);
            // For 16 pixels this is row and column 8, just past the true centre. From there the
            // right half of the row must be all background, since the band is open on that side.
            const int middle = size / 2;
            CHECK(WithoutOuterBackground(Runs(picture, 0, middle, 1, 0)) ==
                  std::vector<COLORREF>{kBlack, icon.fill, kBlack});
            CHECK(Runs(picture, middle, middle, 1, 0) == std::vector<COLORREF>{kBackground});
            // Down the middle column: upper arm, hole, lower arm.
            CHECK(WithoutOuterBackground(Runs(picture, middle, 0, 0, 1)) ==
                  std::vector<COLORREF>{kBlack, icon.fill, kBlack, kBackground, kBlack, icon.fill,
                                        kBlack});
        }
    }
}

TEST_CASE("handle cursor: a 15-pixel target of rings with its hot spot at the centre")
{
    // With LR_SHARED the system keeps the cursor, so this test must not destroy it. Zero sizes
    // without LR_DEFAULTSIZE take the resource's own size instead of the system's cursor size.
    HCURSOR cursor = static_cast<HCURSOR>(
        LoadImageW(Module(), MAKEINTRESOURCEW(IDC_HANDLE_CURSOR), IMAGE_CURSOR, 0, 0, LR_SHARED));
    REQUIRE(cursor != nullptr);
    ICONINFO info = {};
    REQUIRE(GetIconInfo(cursor, &info));
    CHECK_FALSE(info.fIcon);
    // The target covers pixels 0 to 14, so its centre is pixel 7 in both directions.
    CHECK(info.xHotspot == 7);
    CHECK(info.yHotspot == 7);
    BITMAP mask = {};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    // The cursor's size is taken from its mask, because the load above didn't ask for a particular
    // one.
    const int size = mask.bmWidth;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    REQUIRE(size >= 15);

    const Picture picture = Render(cursor, size, size);
    bool white = false;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const COLORREF c = picture.At(x, y);
            CAPTURE(x);
            CAPTURE(y);
            // The rest of the image must be transparent. Skipping it here also keeps the mirrored
            // coordinates 14 - x and 14 - y from going negative.
            if (x > 14 || y > 14) {
                CHECK(c == kBackground);
                continue;
            }
            CHECK((c == kBackground || c == kBlack || c == kWhite));
            white = white || c == kWhite;
            // Round: the same under mirroring and under swapping the axes about (7, 7).
            CHECK(c == picture.At(14 - x, y));
            CHECK(c == picture.At(x, 14 - y));
            CHECK(c == picture.At(y, x));
        }
    }
    // Symmetry and the allowed colours would also hold for a solid black disc; this asks for at
    // least one white pixel.
    CHECK(white);
    // 15 pixels across, black at both ends and at the centre, rings alternating in between.
    const std::vector<COLORREF> across = Runs(picture, 0, 7, 1, 0);
    REQUIRE(across.size() >= 6);
    CHECK(across.front() == kBlack);
    CHECK(picture.At(14, 7) == kBlack);
    CHECK(picture.At(15, 7) == kBackground);
    CHECK(picture.At(7, 7) == kBlack);
    CHECK(across.back() == kBackground);
    CHECK(across.size() % 2 == 0);  // an odd number of black and white runs, then background
    // Stops one before the end, where the background stands. Even positions are black and odd ones
    // white, so the last ring run, at an even position, is black like the first.
    for (size_t i = 0; i + 1 < across.size(); ++i)
        CHECK(across[i] == (i % 2 == 0 ? kBlack : kWhite));
}

namespace {

// Rows of a picture as characters: '.' for the background, '#' for black, 'o' for `fill`.
std::vector<std::string> Rows(const Picture& picture, int width, int height, COLORREF fill)
{
    // Width and height may be smaller than the picture, which lets the cursor test look at one
    // corner, but not larger.
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = picture.At(x, y);
            // Any unexpected colour becomes '?', which no expected picture contains, so it makes
            // the comparison fail and shows where it is.
            row += c == kBackground ? '.' : c == kBlack ? '#' : c == fill ? 'o' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST_CASE("the 16-pixel icons and the cursor at 96 DPI are the pictures they always were")
{
    // One outline serves all six icons, since 'o' stands for whichever fill the icon has; only the
    // colour passed to Rows() differs.
    const std::vector<std::string> band = {
        "................", ".....########...", "....#oooooooo#..", "...#ooooooooo#..",
        "..#oooo####oo#..", "..#ooo#....###..", "..#oo#..........", ".#ooo#..........",
        ".#ooo#..........", "..#oo#..........", "..#ooo#....###..", "..#oooo####oo#..",
        "...#ooooooooo#..", "....#oooooooo#..", ".....########...", "................",
    };
    const struct {
        int id;
        COLORREF fill;
    } icons[] = {
        {IDI_ORVANE, RGB(192, 192, 192)},         {IDI_ORVANE_SMALL, RGB(192, 192, 192)},
        {IDI_TRAY_SHOWN, RGB(192, 192, 192)},     {IDI_TRAY_HIDDEN, RGB(128, 128, 128)},
        {IDI_TRAY_MINIMIZED, RGB(192, 192, 192)}, {IDI_TRAY_MAXIMIZED, RGB(192, 192, 192)},
    };
    for (const auto& icon : icons) {
        CAPTURE(icon.id);
        HICON handle = static_cast<HICON>(
            LoadImageW(Module(), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, 16, 16, 0));
        REQUIRE(handle != nullptr);
        CHECK(Rows(Render(handle, 16, 16), 16, 16, icon.fill) == band);
        DestroyIcon(handle);
    }

    // The target in the cursor's top-left corner (the rest of it is checked below).
    const std::vector<std::string> target = {
        ".....#####......", "...###ooo###....", "..##ooooooo##...", ".##oo#####oo##..",
        ".#oo##ooo##oo#..", "##o##ooooo##o##.", "#oo#ooo#ooo#oo#.", "#oo#oo###oo#oo#.",
        "#oo#ooo#ooo#oo#.", "##o##ooooo##o##.", ".#oo##ooo##oo#..", ".##oo#####oo##..",
        "..##ooooooo##...", "...###ooo###....", ".....#####......", "................",
    };
    HCURSOR cursor = static_cast<HCURSOR>(
        LoadImageW(Module(), MAKEINTRESOURCEW(IDC_HANDLE_CURSOR), IMAGE_CURSOR, 32, 32, 0));
    REQUIRE(cursor != nullptr);
    // Renders the full 32 pixels but compares just the top-left 16, one row and one column more
    // than the 15-pixel target.
    CHECK(Rows(Render(cursor, 32, 32), 16, 16, kWhite) == target);
    DestroyCursor(cursor);
}

TEST_CASE("handle cursor at every DPI it is drawn for: the target scaled, hot spot on its centre")
{
    // 100 % to 400 % scaling: the image 32 and the target 15 pixels across at 96 DPI, both
    // scaled as MulDiv rounds; the 96-DPI image first, where a load without a size finds it.
    const struct {
        // Derived from 32 and 15 by dpi / 96, halves rounded up: 144 gives 15 * 1.5 = 22.5 and so
        // 23, 168 gives 26.25 and so 26.
        int dpi, size, across;
    } images[] = {
        {96, 32, 15},  {120, 40, 19},  {144, 48, 23},  {168, 56, 26},  {192, 64, 30},
        {216, 72, 34}, {240, 80, 38}, {288, 96, 45}, {336, 112, 53}, {384, 128, 60},
    };
    DWORD groupSize = 0;
    const BYTE* group = RawResource(RT_GROUP_CURSOR, MAKEINTRESOURCEW(IDC_HANDLE_CURSOR), &groupSize);
    REQUIRE(group != nullptr);
    WORD header[3];
    std::memcpy(header, group, sizeof header);
    CHECK(header[1] == 2);  // cursors
    // The count is required to match before the loop computes entry addresses from the position in
    // `images`.
    REQUIRE(header[2] == sizeof images / sizeof images[0]);
    // Taken by reference on purpose: the subtraction `&image - images` below yields the index only
    // for the array element itself, not for a copy.
    for (const auto& image : images) {
        const int dpi = image.dpi;
        const int size = image.size;
        const int across = image.across;
        CAPTURE(dpi);
        // The group's own entry of that size, in this order: width, then twice the height.
        WORD entry[2];
        // A cursor entry has the same 14 bytes as an icon entry but stores width and height as
        // words, so GroupDirEntry doesn't fit and the two words are read directly.
        std::memcpy(entry, group + 6 + (&image - images) * 14, sizeof entry);
        CHECK(entry[0] == size);
        CHECK(entry[1] == 2 * size);
        HCURSOR cursor = static_cast<HCURSOR>(
            LoadImageW(Module(), MAKEINTRESOURCEW(IDC_HANDLE_CURSOR), IMAGE_CURSOR, size, size, 0));
        REQUIRE(cursor != nullptr);
        ICONINFO info = {};
        REQUIRE(GetIconInfo(cursor, &info));
        CHECK_FALSE(info.fIcon);
        // The centre pixel, or with an even number across, the one below and right of it.
        CHECK(info.xHotspot == static_cast<DWORD>(across / 2));
        CHECK(info.yHotspot == static_cast<DWORD>(across / 2));
        BITMAP mask = {};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        CHECK(mask.bmWidth == size);
        // Monochrome: the mask and the picture in one bitmap of twice the height.
        CHECK(mask.bmHeight == 2 * size);
        CHECK(info.hbmColor == nullptr);
        // Only reached with a bitmap when the check above failed; it is released even then.
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);

        const Picture picture = Render(cursor, size, size);
        DestroyCursor(cursor);
        // Mirroring maps 0 to `last`. That also suits an even width, whose centre lies between two
        // pixels: with 30 across, 0 pairs with 29 and 14 with 15.
        const int last = across - 1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const COLORREF c = picture.At(x, y);
                if (x > last || y > last) {
                    // Reports only a pixel that is wrong. The largest image has 128 * 128 = 16384
                    // pixels, and the loop goes on after a failure, so all wrong ones are listed.
                    if (c != kBackground)
                        FAIL_CHECK("drawn outside the target at ", x, ", ", y);
                    continue;
                }
                if (!(c == kBackground || c == kBlack || c == kWhite) ||
                    c != picture.At(last - x, y) || c != picture.At(x, last - y) ||
                    c != picture.At(y, x))
                    FAIL_CHECK("not a round target of black and white at ", x, ", ", y);
            }
        }
        // Across its middle: black at both ends and at the centre, the rings alternating.
        const int middle = across / 2;
        CHECK(picture.At(0, middle) == kBlack);
        CHECK(picture.At(last, middle) == kBlack);
        CHECK(picture.At(middle, middle) == kBlack);
        std::vector<COLORREF> runs = Runs(picture, 0, middle, 1, 0);
        // The count is the same at every size: a ring that vanished or merged with its neighbour
        // through scaling would change it.
        REQUIRE(runs.size() == 10);  // five black and four white runs, then the background
        for (size_t i = 0; i + 1 < runs.size(); ++i)
            CHECK(runs[i] == (i % 2 == 0 ? kBlack : kWhite));
        CHECK(runs.back() == kBackground);
    }
}

TEST_CASE("version resource says 1.1.0 and names the program")
{
    // VerQueryValueW returns pointers into this block, so it must stay alive and unchanged until
    // the last check.
    std::vector<BYTE> block = ProgramVersionBlock();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major and the low word the minor number, so 1.1 is 0x00010001. The
    // third and fourth parts sit in the LS member, both 0.
    CHECK(fixed->dwFileVersionMS == MAKELONG(1, 1));
    CHECK(fixed->dwFileVersionLS == 0);
    CHECK(fixed->dwProductVersionMS == MAKELONG(1, 1));
    CHECK(fixed->dwProductVersionLS == 0);
    CHECK(fixed->dwFileType == VFT_APP);

    const struct {
        const wchar_t* key;
        const char* value;
    } strings[] = {
        {L"ProductName", "Orvane"},
        {L"FileVersion", "1.1.0"},
        {L"ProductVersion", "1.1.0"},
        {L"OriginalFilename", "orvane.exe"},
    };
    for (const auto& s : strings) {
        CAPTURE(Narrow(s.key));
        wchar_t* value = nullptr;
        // The middle part of the path is the language and code page of the string table in
        // hexadecimal. The lookup fails for a table stored under another pair, even if the strings
        // are right.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + s.key;
        REQUIRE(
            VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        CHECK(Narrow(value) == s.value);
    }
    wchar_t* description = nullptr;
    CHECK(VerQueryValueW(block.data(), L"\\StringFileInfo\\041104b0\\FileDescription",
                         reinterpret_cast<void**>(&description), &length));
    // The length of a string value counts characters with the terminator, so more than 1 means
    // that the description is not empty.
    CHECK(length > 1);
}

TEST_CASE("manifest asks for version 6 of the common controls, and gets it")
{
    DWORD size = 0;
    // Number 1 is the one Windows reads when it starts an executable.
    const BYTE* raw = RawResource(RT_MANIFEST, MAKEINTRESOURCEW(1), &size);
    REQUIRE(raw != nullptr);
    // Built with the size, because resource data is not terminated by a zero.
    const std::string manifest(reinterpret_cast<const char*>(raw), size);
    // Plain text searches, not XML parsing: the attribute must be written with double quotes and
    // without spaces around the equals sign.
    CHECK(manifest.find("name=\"Microsoft.Windows.Common-Controls\"") != std::string::npos);
    CHECK(manifest.find("version=\"6.0.0.0\"") != std::string::npos);
    CHECK(manifest.find("publicKeyToken=\"6595b64144ccf1df\"") != std::string::npos);

    // The loader has bound this program to that assembly: comctl32 comes from the
    // side-by-side store, not from the system folder.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    // Finds a module only if it is already loaded and takes no reference, so there is nothing to
    // free.
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    REQUIRE(comctl != nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(comctl, path, MAX_PATH);
    // The path may come in any mix of cases; lowering it lets the search below use a single
    // spelling.
    CharLowerW(path);
    CAPTURE(Narrow(path));
    CHECK(std::wstring(path).find(L"microsoft.windows.common-controls") != std::wstring::npos);
}
