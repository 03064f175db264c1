// The main window's settings work: the file's record into both rulers and back, and the
// settings dialog run on a draft of the values, applied on OK.
#include <windows.h>

#include <new>

#include "resources/Language.h"
#include "settings/Settings.h"
#include "settings/SettingsDraft.h"
#include "shell/MainWindow.h"

namespace {

bool IsTopmost(HWND hwnd)
{
    return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void SetTopmost(HWND hwnd, bool topmost)
{
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
}

// Sizes the handle arrays to the row (contents not kept) and takes its positions scaled to
// `dpi` (as they are at 96): the first layout brings them onto the screen.
void TakeHandles(CRuler& ruler, const std::vector<POINT>& row, int dpi)
{
    const int count = static_cast<int>(row.size());
    ruler.xs.SetSize(count);
    ruler.ys.SetSize(count);
    ruler.handles.SetSize(count);
    ruler.count = count;
    for (int i = 0; i < count; ++i) {
        ruler.xs.data[i] = ScaleToDpi(row[static_cast<size_t>(i)].x, dpi);
        ruler.ys.data[i] = ScaleToDpi(row[static_cast<size_t>(i)].y, dpi);
        ruler.handles.data[i] = POINT{0, 0};
    }
}

// The DPI a row's positions are taken at. Stored ones are the screen's own pixels; the defaults
// are pixels at 100 %, scaled to the primary monitor where a first start shows them, so that
// the rulers lie as far apart and as far from its corner to the eye as at 100 %.
int PositionsDpi(HWND hwnd, bool stored)
{
    return stored ? kBaseDpi : SizesAt(PlacementDesktop(hwnd).monitors[0].dpi).dpi;
}

// Screen position of a model coordinate. Wraps like the 32-bit value it is stored as instead
// of overflowing, whatever a hand-edited file put into the model.
int ToScreen(int model, LONG origin)
{
    return static_cast<int>(static_cast<unsigned>(model) + static_cast<unsigned>(origin));
}

std::vector<POINT> ScreenHandles(const CRuler& ruler)
{
    std::vector<POINT> row(static_cast<size_t>(ruler.count < 0 ? 0 : ruler.count));
    for (size_t i = 0; i < row.size(); ++i) {
        const int index = static_cast<int>(i);
        row[i] = POINT{ToScreen(ruler.xs.data[index], ruler.screenOrigin.x),
                       ToScreen(ruler.ys.data[index], ruler.screenOrigin.y)};
    }
    return row;
}

}  // namespace

UiLanguage LanguageFor(LanguageSetting setting)
{
    switch (setting) {
    case LanguageSetting::japanese:
        return UiLanguage::japanese;
    case LanguageSetting::english:
        return UiLanguage::english;
    case LanguageSetting::system:
        break;
    }
    return SystemLanguage();
}

void CMainWindow::LoadSettings(HWND hwnd, const wchar_t* path)
{
    const SettingsRecord record = LoadSettingsFile(path);
    // Before anything is shown: the icon's tip, the scale window's title and every menu and
    // dialog come in this language.
    language = record.language;
    SetUiLanguage(LanguageFor(language));
    for (int i = 0; i < kCustomColorCount; ++i)
        customColors[i] = record.customColors[i];
    SetTopmost(hwnd, record.topmost);

    ruler.reversed = record.rulerReversed;
    ruler.backColor = record.rulerBack;
    ruler.circleColor = record.rulerCircle;
    ruler.edgeColor = record.rulerEdge;
    ruler.markColor = record.rulerMark;
    ruler.lock = 0;
    ruler.showScale = record.showScale;
    TakeHandles(ruler, record.rulerHandles, PositionsDpi(hwnd, record.rulerHandlesStored));

    scale.reversed = record.scaleReversed;
    scale.unit = record.unit;
    scale.backColor = record.scaleBack;
    scale.circleColor = record.scaleCircle;
    scale.edgeColor = record.scaleEdge;
    scale.markColor = record.scaleMark;
    scale.lock = record.lock;
    scale.barLength = record.scaleLength;
    scale.barUnit = record.scaleUnit;
    scale.readUnit = record.readUnit;
    TakeHandles(scale, record.scaleHandles, PositionsDpi(hwnd, record.scaleHandlesStored));

    showMagnifier = record.showMagnifier;
    magnifier.SetZoom(record.magnifierZoom);
    ruler.route = RouteTotal{record.total, record.totalPieces, record.totalUnit};
}

SettingsRecord CMainWindow::CurrentSettings(HWND hwnd) const
{
    SettingsRecord record;
    for (int i = 0; i < kCustomColorCount; ++i)
        record.customColors[i] = customColors[i];
    record.topmost = IsTopmost(hwnd);
    record.rulerReversed = ruler.reversed;
    record.rulerBack = ruler.backColor;
    record.rulerCircle = ruler.circleColor;
    record.rulerEdge = ruler.edgeColor;
    record.rulerMark = ruler.markColor;
    record.showScale = ruler.showScale;
    record.rulerHandles = ScreenHandles(ruler);
    record.rulerHandlesStored = true;
    record.scaleReversed = scale.reversed;
    record.unit = scale.unit;
    record.scaleBack = scale.backColor;
    record.scaleCircle = scale.circleColor;
    record.scaleEdge = scale.edgeColor;
    record.scaleMark = scale.markColor;
    record.lock = scale.lock;
    record.scaleHandles = ScreenHandles(scale);
    record.scaleHandlesStored = true;
    record.language = language;
    record.showMagnifier = showMagnifier;
    record.magnifierZoom = magnifier.Zoom();
    record.scaleLength = scale.barLength;
    record.scaleUnit = scale.barUnit;
    record.readUnit = scale.readUnit;
    record.total = ruler.route.length;
    record.totalPieces = ruler.route.pieces;
    record.totalUnit = ruler.route.unit;
    return record;
}

SaveResult CMainWindow::SaveSettings(HWND hwnd, const wchar_t* path) const
{
    return SaveSettingsFile(path, CurrentSettings(hwnd));
}

// A new calibration converts the running total into its unit when both are length units; the
// count against a length cannot be, and the user is asked whether the total goes (as a step to
// undo) or stays as it is, in its own unit, until it is cleared.
void CMainWindow::KeepTotalThrough(HWND hwnd)
{
    ruler.UpdateSteps();
    if (ruler.ConvertTotal())
        return;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    wchar_t sum[kReadoutNumberLength];
    ruler.TotalText(sum, kReadoutNumberLength);
    wchar_t question[kReadoutTextLength * 2];
    FormatReadoutString(hwnd, IDS_CLEAR_TOTAL_ASK, question, kReadoutTextLength * 2, sum);
    wchar_t title[100] = L"";
    LoadUiString(instance, IDS_TITLE, title, 100);
    if (MessageBoxW(hwnd, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES)
        ruler.Step(hwnd, [this] { ruler.ClearTotal(); });
}

void CMainWindow::RunSettingsDialog(HWND hwnd)
{
    CSettingsDraft* option = new (std::nothrow) CSettingsDraft;
    if (!option)
        return;
    draft = option;
    option->topmost = IsTopmost(hwnd);
    option->rulerBack = ruler.backColor;
    option->rulerCircle = ruler.circleColor;
    option->rulerEdge = ruler.edgeColor;
    option->rulerMark = ruler.markColor;
    option->scaleBack = scale.backColor;
    option->scaleCircle = scale.circleColor;
    option->scaleEdge = scale.edgeColor;
    option->scaleMark = scale.markColor;
    option->unit = scale.unit;
    option->barLength = scale.barLength;
    option->barUnit = scale.barUnit;
    option->readUnit = scale.readUnit;
    ReadUserDecimal(option->decimal);
    // What the user sees now, not the stored flag: a hidden program shows no scale.
    option->showScale = scaleWindow && IsWindowVisible(scaleWindow);
    option->showMagnifier = showMagnifier;
    // The colour dialog keeps its custom colours here, whether the settings are kept or not.
    option->customColors = customColors;

    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    const INT_PTR result = UiDialogBox(instance, IDD_SETTINGS, hwnd, SettingsDlgProc,
                                       reinterpret_cast<LPARAM>(option));
    if (result == IDOK) {
        SetTopmost(hwnd, option->topmost);
        ruler.backColor = option->rulerBack;
        ruler.circleColor = option->rulerCircle;
        ruler.edgeColor = option->rulerEdge;
        ruler.markColor = option->rulerMark;
        scale.backColor = option->scaleBack;
        scale.circleColor = option->scaleCircle;
        scale.edgeColor = option->scaleEdge;
        scale.markColor = option->scaleMark;
        scale.unit = option->unit;
        scale.barLength = option->barLength;
        scale.barUnit = option->barUnit;
        scale.readUnit = option->readUnit;
        ruler.showScale = option->showScale;
        showMagnifier = option->showMagnifier;
        KeepTotalThrough(hwnd);
        // Handled in this order once the dialog has gone: show or hide the scale, lay the
        // scale out with its new colours and unit, then recompute the ruler's steps.
        PostMessageW(hwnd, WM_COMMAND, ruler.showScale ? ID_SHOW_SCALE : ID_HIDE_SCALE, 0);
        if (scaleWindow)
            PostMessageW(scaleWindow, WM_COMMAND, ID_REFRESH, 0);
        ruler.Rebuild(hwnd);
        UpdateWindow(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        PostMessageW(hwnd, WM_COMMAND, ID_REFRESH, 0);
    }
    delete option;
    draft = nullptr;
}
