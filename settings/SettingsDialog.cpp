// The settings dialog: the draft of the values it edits (a CSettingsDraft, its parameter), the
// colour swatches and the unit check as it is typed.
#include <windows.h>
#include <commctrl.h>

#include "settings/ColorDialog.h"
#include "resources/Language.h"
#include "resources/resource.h"
#include "settings/SettingsDraft.h"

namespace {

constexpr int kNameLength = 100;
constexpr int kMinUnit = 50;
constexpr int kMaxUnit = 200;
constexpr int kFallbackUnit = 100;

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
    // Not yet visible, so the change notification that this sends is ignored.
    SetDlgItemInt(hwnd, IDC_UNIT, static_cast<UINT>(option.unit), FALSE);
    CheckDlgButton(hwnd, IDC_SHOW_SCALE, option.showScale ? BST_CHECKED : BST_UNCHECKED);
    EnableScaleButtons(hwnd, option.showScale);
    CheckDlgButton(hwnd, IDC_SHOW_MAGNIFIER, option.showMagnifier ? BST_CHECKED : BST_UNCHECKED);
}

void PickColor(CSettingsDraft& option, HWND hwnd, const ColorButton& button)
{
    wchar_t name[kNameLength] = L"";
    LoadUiString(WindowModule(hwnd), static_cast<UINT>(button.nameId), name, kNameLength);
    CColorDialog chooser;
    chooser.Choose(name, hwnd, &(option.*button.field), option.customColors);
    option.swatches[button.swatch].Draw(hwnd, true);
}

// Puts the unit into the edit, with the caret after it for more typing. The change this makes
// comes back to ValidateUnit and passes.
void ShowUnit(const CSettingsDraft& option, HWND hwnd)
{
    SetDlgItemInt(hwnd, IDC_UNIT, static_cast<UINT>(option.unit), FALSE);
    HWND edit = GetDlgItem(hwnd, IDC_UNIT);
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(edit));
    SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
}

// Keeps the unit at a number from 50 to 200 on every change of the edit: text that does not
// convert gives 100, a number outside the range its nearest bound. While the user types in the
// edit, an empty field and a number below 50 may still become a valid number, so they stay as
// typed (the unit takes 100 or 50 meanwhile) until the edit is left; a number above 200 cannot,
// and is corrected at once.
void ValidateUnit(CSettingsDraft& option, HWND hwnd)
{
    HWND edit = GetDlgItem(hwnd, IDC_UNIT);
    const bool typing = GetFocus() == edit;
    BOOL converted = FALSE;
    const UINT value = GetDlgItemInt(hwnd, IDC_UNIT, &converted, FALSE);
    if (!converted) {
        option.unit = kFallbackUnit;
        if (typing && GetWindowTextLengthW(edit) == 0)
            return;
    } else if (value > static_cast<UINT>(kMaxUnit)) {
        option.unit = kMaxUnit;
    } else if (value >= static_cast<UINT>(kMinUnit)) {
        option.unit = static_cast<int>(value);
        return;
    } else {
        option.unit = kMinUnit;
        if (typing)
            return;
    }
    ShowUnit(option, hwnd);
}

// An arrow of the up-down steps from the unit, not from what the edit shows while a number is
// being typed; the up-down's own step is refused.
INT_PTR OnUnitStep(CSettingsDraft& option, HWND hwnd, const NMUPDOWN& step)
{
    const int next = option.unit + step.iDelta;
    option.unit = next < kMinUnit ? kMinUnit : next > kMaxUnit ? kMaxUnit : next;
    ShowUnit(option, hwnd);
    SendDlgItemMessageW(hwnd, IDC_UNIT_SPIN, UDM_SETPOS32, 0, option.unit);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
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
        // What OK applies is what the edit shows.
        ShowUnit(option, hwnd);
        EndDialog(hwnd, id);
        return TRUE;
    case IDCANCEL:
        EndDialog(hwnd, id);
        return TRUE;
    case IDC_TOPMOST:
        option.topmost = IsDlgButtonChecked(hwnd, IDC_TOPMOST) == BST_CHECKED;
        return TRUE;
    case IDC_UNIT:
        if (!IsWindowVisible(hwnd))
            return FALSE;
        if (HIWORD(wParam) == EN_CHANGE) {
            ValidateUnit(option, hwnd);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_KILLFOCUS) {
            ShowUnit(option, hwnd);
            return TRUE;
        }
        return FALSE;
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
