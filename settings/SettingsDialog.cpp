// The settings dialog: the draft of the values it edits (a CSettingsDraft, its parameter), the
// colour swatches, the scale bar's unit lists and the check of its numbers at OK.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <initializer_list>

#include "settings/ColorDialog.h"
#include "resources/Language.h"
#include "resources/resource.h"
#include "settings/SettingsDraft.h"

namespace {

constexpr int kNameLength = 100;
constexpr int kMinUnit = 50;
constexpr int kMaxUnit = 200;
constexpr int kMessageLength = 300;
// Longer than any number that can be taken, so that what is read is what was typed.
constexpr int kFieldLength = 64;

// Swatch numbers, in the order of CSettingsDraft::swatches.
enum Swatch { kRulerBack, kRulerCircle, kRulerMark, kScaleBack, kScaleCircle, kScaleMark };

// The reference scale's swatches and buttons follow the show-scale check.
constexpr int kFirstScaleSwatch = kScaleBack;
const int kScaleButtons[] = {IDC_SCALE_BACK_BTN, IDC_SCALE_CIRCLE_BTN, IDC_SCALE_EDGE_BTN,
                             IDC_SCALE_MARK_BTN};

struct ColorButton {
    int buttonId;
    COLORREF CSettingsDraft::*field;
    int nameId;
    int swatch;
};

const ColorButton kColorButtons[] = {
    {IDC_RULER_BACK_BTN, &CSettingsDraft::rulerBack, IDS_RULER_BACK, kRulerBack},
    {IDC_RULER_CIRCLE_BTN, &CSettingsDraft::rulerCircle, IDS_RULER_CIRCLE, kRulerCircle},
    {IDC_RULER_EDGE_BTN, &CSettingsDraft::rulerEdge, IDS_RULER_EDGE, kRulerCircle},
    {IDC_RULER_MARK_BTN, &CSettingsDraft::rulerMark, IDS_RULER_MARK, kRulerMark},
    {IDC_SCALE_BACK_BTN, &CSettingsDraft::scaleBack, IDS_SCALE_BACK, kScaleBack},
    {IDC_SCALE_MARK_BTN, &CSettingsDraft::scaleMark, IDS_SCALE_MARK, kScaleMark},
    {IDC_SCALE_CIRCLE_BTN, &CSettingsDraft::scaleCircle, IDS_SCALE_CIRCLE, kScaleCircle},
    {IDC_SCALE_EDGE_BTN, &CSettingsDraft::scaleEdge, IDS_SCALE_EDGE, kScaleCircle},
};

struct SwatchSetup {
    int controlId;
    COLORREF CSettingsDraft::*fill;
    COLORREF CSettingsDraft::*edge;  // null for a plain square
};

const SwatchSetup kSwatches[] = {
    {IDC_RULER_BACK_PIC, &CSettingsDraft::rulerBack, nullptr},
    {IDC_RULER_CIRCLE_PIC, &CSettingsDraft::rulerCircle, &CSettingsDraft::rulerEdge},
    {IDC_RULER_MARK_PIC, &CSettingsDraft::rulerMark, nullptr},
    {IDC_SCALE_BACK_PIC, &CSettingsDraft::scaleBack, nullptr},
    {IDC_SCALE_CIRCLE_PIC, &CSettingsDraft::scaleCircle, &CSettingsDraft::scaleEdge},
    {IDC_SCALE_MARK_PIC, &CSettingsDraft::scaleMark, nullptr},
};

// Swatches 0 to 2 always in colour, 3 to 5 only while the scale is to be shown.
void DrawSwatches(CSettingsDraft& option, HWND hwnd)
{
    for (int i = 0; i < 6; ++i)
        option.swatches[i].Draw(hwnd, i < kFirstScaleSwatch || option.showScale);
}

void EnableScaleButtons(HWND hwnd, bool enable)
{
    for (int id : kScaleButtons)
        EnableWindow(GetDlgItem(hwnd, id), enable);
}

// Each swatch gets a square bitmap as high as its control's client area.
void CreateSwatchImages(CSettingsDraft& option, HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    for (int i = 0; i < 6; ++i) {
        CColorSwatch& swatch = option.swatches[i];
        swatch.controlId = kSwatches[i].controlId;
        swatch.fill = &(option.*kSwatches[i].fill);
        swatch.edge = kSwatches[i].edge ? &(option.*kSwatches[i].edge) : nullptr;
        RECT client = {};
        GetClientRect(GetDlgItem(hwnd, swatch.controlId), &client);
        const int side = client.bottom - client.top;
        if (dc && side > 0)
            swatch.image = CreateCompatibleBitmap(dc, side, side);
    }
    if (dc)
        ReleaseDC(hwnd, dc);
}

HINSTANCE WindowModule(HWND hwnd)
{
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
}

void PickColor(CSettingsDraft& option, HWND hwnd, const ColorButton& button)
{
    wchar_t name[kNameLength] = L"";
    LoadUiString(WindowModule(hwnd), static_cast<UINT>(button.nameId), name, kNameLength);
    CColorDialog chooser;
    chooser.Choose(name, hwnd, &(option.*button.field), option.customColors);
    option.swatches[button.swatch].Draw(hwnd, true);
}

// The count as typed: digits only (spaces around them allowed), within 50 to 200.
bool ReadCount(HWND hwnd, int& count)
{
    wchar_t text[kFieldLength] = L"";
    if (GetDlgItemTextW(hwnd, IDC_UNIT, text, kFieldLength) >= kFieldLength - 1)
        return false;
    const wchar_t* p = text;
    while (*p == L' ')
        ++p;
    long value = 0;
    int digits = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        if (++digits > 4)
            return false;
    }
    while (*p == L' ')
        ++p;
    if (digits == 0 || *p != L'\0' || value < kMinUnit || value > kMaxUnit)
        return false;
    count = static_cast<int>(value);
    return true;
}

// The bar's length as typed, with the user's separator or a point: a number above 0 of at most
// kTypedDigits digits.
bool ReadBarLength(const CSettingsDraft& option, HWND hwnd, double& length)
{
    wchar_t text[kFieldLength] = L"";
    if (GetDlgItemTextW(hwnd, IDC_BAR_LENGTH, text, kFieldLength) >= kFieldLength - 1)
        return false;
    double value = 0.0;
    if (!ParseDecimal(text, option.decimal, kTypedDigits, value) || !(value > 0.0))
        return false;
    length = value;
    return true;
}

// The bar's length as the edit shows it: as few digits as give it back, the user's separator.
void ShowBarLength(const CSettingsDraft& option, HWND hwnd)
{
    wchar_t plain[kDecimalTextLength];
    FormatInvariant(option.barLength, plain);
    wchar_t text[kFieldLength] = L"";
    const wchar_t* separator = option.decimal[0] ? option.decimal : L".";
    size_t n = 0;
    for (const wchar_t* p = plain; *p && n + 4 < kFieldLength; ++p) {
        if (*p == L'.') {
            for (const wchar_t* q = separator; *q; ++q)
                text[n++] = *q;
        } else {
            text[n++] = *p;
        }
    }
    text[n] = L'\0';
    SetDlgItemTextW(hwnd, IDC_BAR_LENGTH, text);
}

// The field's label without its mnemonic and colon ("バーの長さ(&L):" gives "バーの長さ").
void FieldName(HWND hwnd, int labelId, wchar_t (&name)[kNameLength])
{
    wchar_t label[kNameLength] = L"";
    GetDlgItemTextW(hwnd, labelId, label, kNameLength);
    size_t n = 0;
    for (const wchar_t* p = label; *p; ++p) {
        if (*p == L'(' && p[1] == L'&' && p[2] && p[3] == L')') {
            p += 3;
            continue;
        }
        if (*p == L'&' || *p == L':' || *p == L'\xFF1A')
            continue;
        name[n++] = *p;
    }
    name[n] = L'\0';
}

// Says what the field takes, in a message box over the dialog, and gives the field the keyboard
// with its text, as typed, selected.
void Refuse(HWND hwnd, int fieldId, int labelId, UINT messageId, const wchar_t* second,
            const wchar_t* third)
{
    const HINSTANCE module = WindowModule(hwnd);
    wchar_t name[kNameLength];
    FieldName(hwnd, labelId, name);
    wchar_t pattern[kMessageLength] = L"";
    wchar_t message[kMessageLength] = L"";
    LoadUiString(module, messageId, pattern, kMessageLength);
    DWORD_PTR inserts[3] = {reinterpret_cast<DWORD_PTR>(name), reinterpret_cast<DWORD_PTR>(second),
                            reinterpret_cast<DWORD_PTR>(third)};
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, pattern, 0, 0,
                        message, kMessageLength, reinterpret_cast<va_list*>(inserts)))
        message[0] = L'\0';
    wchar_t title[kNameLength] = L"";
    LoadUiString(module, IDS_TITLE, title, kNameLength);
    MessageBoxW(hwnd, message, title, MB_OK | MB_ICONEXCLAMATION);
    HWND field = GetDlgItem(hwnd, fieldId);
    SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    SendMessageW(field, EM_SETSEL, 0, -1);
}

// OK takes the numbers of the unit in use, or refuses them and keeps the dialog open.
bool TakeNumbers(CSettingsDraft& option, HWND hwnd)
{
    if (option.barUnit == LengthUnit::count) {
        int count = 0;
        if (!ReadCount(hwnd, count)) {
            wchar_t low[8];
            wchar_t high[8];
            std::swprintf(low, 8, L"%d", kMinUnit);
            std::swprintf(high, 8, L"%d", kMaxUnit);
            Refuse(hwnd, IDC_UNIT, IDC_UNIT_LABEL, IDS_BAD_COUNT, low, high);
            return false;
        }
        option.unit = count;
        return true;
    }
    double length = 0.0;
    if (!ReadBarLength(option, hwnd, length)) {
        wchar_t digits[8];
        std::swprintf(digits, 8, L"%d", kTypedDigits);
        Refuse(hwnd, IDC_BAR_LENGTH, IDC_BAR_LENGTH_LABEL, IDS_BAD_LENGTH, digits, L"");
        return false;
    }
    option.barLength = length;
    return true;
}

// An arrow of the up-down steps from the count the edit shows, or from the count the dialog
// opened with while the edit shows none; the step stops at the range's ends. The up-down's
// own step is refused.
INT_PTR OnUnitStep(CSettingsDraft& option, HWND hwnd, const NMUPDOWN& step)
{
    int count = option.unit;
    ReadCount(hwnd, count);
    const int next = count + step.iDelta;
    option.unit = next < kMinUnit ? kMinUnit : next > kMaxUnit ? kMaxUnit : next;
    SetDlgItemInt(hwnd, IDC_UNIT, static_cast<UINT>(option.unit), FALSE);
    HWND edit = GetDlgItem(hwnd, IDC_UNIT);
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(edit));
    SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendDlgItemMessageW(hwnd, IDC_UNIT_SPIN, UDM_SETPOS32, 0, option.unit);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

// The count's fields for the count, the length's and the unit read in for a length unit.
void EnableByUnit(const CSettingsDraft& option, HWND hwnd)
{
    const bool count = option.barUnit == LengthUnit::count;
    for (const int id : {IDC_UNIT_LABEL, IDC_UNIT, IDC_UNIT_SPIN})
        EnableWindow(GetDlgItem(hwnd, id), count);
    for (const int id : {IDC_BAR_LENGTH_LABEL, IDC_BAR_LENGTH, IDC_READ_UNIT_LABEL, IDC_READ_UNIT})
        EnableWindow(GetDlgItem(hwnd, id), !count);
    // The count reads in no length unit: its list shows none.
    const LengthUnit read = count ? LengthUnit::count
        : option.readUnit == LengthUnit::count ? option.barUnit : option.readUnit;
    SendDlgItemMessageW(hwnd, IDC_READ_UNIT, CB_SETCURSEL,
                        count ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(UnitIndex(read)), 0);
}

// The lists: every unit for the bar (the count last, by its name), the length units to read in.
void FillUnitLists(const CSettingsDraft& option, HWND hwnd)
{
    wchar_t countName[kNameLength] = L"";
    LoadUiString(WindowModule(hwnd), IDS_UNIT_COUNT, countName, kNameLength);
    for (int i = 0; i < kLengthUnitCount; ++i) {
        const LengthUnit unit = UnitAt(i);
        const wchar_t* name = unit == LengthUnit::count ? countName : UnitSymbol(unit);
        SendDlgItemMessageW(hwnd, IDC_BAR_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (unit != LengthUnit::count)
            SendDlgItemMessageW(hwnd, IDC_READ_UNIT, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageW(hwnd, IDC_BAR_UNIT, CB_SETCURSEL,
                        static_cast<WPARAM>(UnitIndex(option.barUnit)), 0);
}

// A new unit for the bar; the unit read in follows it while it was the bar's own.
void OnBarUnit(CSettingsDraft& option, HWND hwnd)
{
    const LRESULT index = SendDlgItemMessageW(hwnd, IDC_BAR_UNIT, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    const LengthUnit unit = UnitAt(static_cast<int>(index));
    if (option.readUnit == option.barUnit || option.readUnit == LengthUnit::count)
        option.readUnit = unit == LengthUnit::count ? LengthUnit::count : unit;
    option.barUnit = unit;
    EnableByUnit(option, hwnd);
}

void OnReadUnit(CSettingsDraft& option, HWND hwnd)
{
    const LRESULT index = SendDlgItemMessageW(hwnd, IDC_READ_UNIT, CB_GETCURSEL, 0, 0);
    if (index >= 0 && option.barUnit != LengthUnit::count)
        option.readUnit = UnitAt(static_cast<int>(index));
}

void OnInitDialog(CSettingsDraft& option, HWND hwnd)
{
    // The caption's icon at the system's small size, which follows its DPI.
    option.smallIcon = static_cast<HICON>(
        LoadImageW(WindowModule(hwnd), MAKEINTRESOURCEW(IDI_ORVANE_SMALL), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(option.smallIcon));
    CheckDlgButton(hwnd, IDC_TOPMOST, option.topmost ? BST_CHECKED : BST_UNCHECKED);
    CreateSwatchImages(option, hwnd);
    DrawSwatches(option, hwnd);
    SendDlgItemMessageW(hwnd, IDC_UNIT_SPIN, UDM_SETRANGE32, kMinUnit, kMaxUnit);
    SetDlgItemInt(hwnd, IDC_UNIT, static_cast<UINT>(option.unit), FALSE);
    ShowBarLength(option, hwnd);
    FillUnitLists(option, hwnd);
    EnableByUnit(option, hwnd);
    CheckDlgButton(hwnd, IDC_SHOW_SCALE, option.showScale ? BST_CHECKED : BST_UNCHECKED);
    EnableScaleButtons(hwnd, option.showScale);
    CheckDlgButton(hwnd, IDC_SHOW_MAGNIFIER, option.showMagnifier ? BST_CHECKED : BST_UNCHECKED);
}

void OnShowScaleCheck(CSettingsDraft& option, HWND hwnd)
{
    option.showScale = IsDlgButtonChecked(hwnd, IDC_SHOW_SCALE) == BST_CHECKED;
    EnableScaleButtons(hwnd, option.showScale);
    for (int i = kFirstScaleSwatch; i < 6; ++i)
        option.swatches[i].Draw(hwnd, option.showScale);
}

INT_PTR OnCommand(CSettingsDraft& option, HWND hwnd, WPARAM wParam)
{
    const int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
        if (TakeNumbers(option, hwnd))
            EndDialog(hwnd, id);
        return TRUE;
    case IDCANCEL:
        EndDialog(hwnd, id);
        return TRUE;
    case IDC_TOPMOST:
        option.topmost = IsDlgButtonChecked(hwnd, IDC_TOPMOST) == BST_CHECKED;
        return TRUE;
    case IDC_BAR_UNIT:
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return FALSE;
        OnBarUnit(option, hwnd);
        return TRUE;
    case IDC_READ_UNIT:
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return FALSE;
        OnReadUnit(option, hwnd);
        return TRUE;
    case IDC_SHOW_SCALE:
        OnShowScaleCheck(option, hwnd);
        return TRUE;
    case IDC_SHOW_MAGNIFIER:
        option.showMagnifier = IsDlgButtonChecked(hwnd, IDC_SHOW_MAGNIFIER) == BST_CHECKED;
        return TRUE;
    default:
        break;
    }
    for (const ColorButton& button : kColorButtons) {
        if (button.buttonId == id) {
            PickColor(option, hwnd, button);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

CColorSwatch::~CColorSwatch()
{
    if (image)
        DeleteObject(image);
}

void CColorSwatch::Draw(HWND dialog, bool enabled)
{
    if (!image || !fill)
        return;
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory)
        return;
    // Everything the picture needs is made before the bitmap is touched, so a failure leaves
    // the image that the control shows as it was.
    const bool circle = enabled && edge;
    HBRUSH brush = enabled ? CreateSolidBrush(*fill) : nullptr;
    HPEN pen = circle ? CreatePen(PS_SOLID, 1, *edge) : nullptr;
    if ((enabled && !brush) || (circle && !pen)) {
        if (brush)
            DeleteObject(brush);
        if (pen)
            DeleteObject(pen);
        DeleteDC(memory);
        return;
    }

    BITMAP info = {};
    GetObjectW(image, sizeof(info), &info);
    const RECT whole = {0, 0, info.bmWidth, info.bmHeight};
    HGDIOBJ oldBitmap = SelectObject(memory, image);
    if (!enabled) {
        FillRect(memory, &whole, GetSysColorBrush(COLOR_BTNFACE));
    } else if (circle) {
        FillRect(memory, &whole, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ oldPen = SelectObject(memory, pen);
        HGDIOBJ oldBrush = SelectObject(memory, brush);
        Ellipse(memory, whole.left, whole.top, whole.right, whole.bottom);
        SelectObject(memory, oldBrush);
        SelectObject(memory, oldPen);
    } else {
        FillRect(memory, &whole, brush);
    }
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    if (brush)
        DeleteObject(brush);
    if (pen)
        DeleteObject(pen);

    // A static control may keep a copy of a bitmap instead of the bitmap itself; that copy
    // comes back here when it is replaced and is ours to delete.
    HBITMAP previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
        dialog, controlId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (previous && previous != image)
        DeleteObject(previous);
}

CSettingsDraft::~CSettingsDraft()
{
    // The swatches are destroyed after this body, last one first.
    if (smallIcon)
        DestroyIcon(smallIcon);
}

INT_PTR CALLBACK SettingsDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The draft comes with the dialog's creation and stays in its dialog data.
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    auto* draft = reinterpret_cast<CSettingsDraft*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!draft)
        return FALSE;
    CSettingsDraft& option = *draft;
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(option, hwnd);
        return TRUE;
    case WM_SYSCOLORCHANGE:
        DrawSwatches(option, hwnd);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(option, hwnd, wParam);
    case WM_NOTIFY: {
        const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.idFrom == IDC_UNIT_SPIN && header.code == UDN_DELTAPOS)
            return OnUnitStep(option, hwnd, *reinterpret_cast<const NMUPDOWN*>(lParam));
        return FALSE;
    }
    default:
        return FALSE;
    }
}
