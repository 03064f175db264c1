// The test windows and the readers for graduations and drawn numbers.
#include "Fixture.h"

#include <doctest.h>

namespace {

const wchar_t kRulerClass[] = L"OrvaneRulersTest";
const wchar_t kOwnerClass[] = L"OrvaneRulersOwner";

LRESULT CALLBACK RulerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto* ruler = reinterpret_cast<CViewBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            ruler->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK OwnerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (auto* owner = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            owner->commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Register(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);   // a second registration fails harmlessly
}

struct TextReader {
    std::vector<DrawnNumber> numbers;
    int escapement = 0;
    UINT alignment = 0;
};

int CALLBACK ReadRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* reader = reinterpret_cast<TextReader*>(data);
    switch (record->iType) {
    case EMR_EXTCREATEFONTINDIRECTW:
        reader->escapement =
            reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record)->elfw.elfLogFont.lfEscapement;
        break;
    case EMR_SETTEXTALIGN:
        reader->alignment = reinterpret_cast<const EMRSETTEXTALIGN*>(record)->iMode;
        break;
    case EMR_EXTTEXTOUTW: {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* chars = reinterpret_cast<const wchar_t*>(
            reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
        reader->numbers.push_back(DrawnNumber{std::wstring(chars, text->emrtext.nChars),
                                              POINT{text->emrtext.ptlReference.x,
                                                    text->emrtext.ptlReference.y},
                                              reader->escapement, reader->alignment});
        break;
    }
    }
    return 1;
}

}  // namespace

void SetUpRuler(CViewBase& ruler, std::initializer_list<POINT> handles)
{
    ruler.backColor = kBack;
    ruler.circleColor = kCircle;
    ruler.edgeColor = kEdge;
    ruler.markColor = kMark;
    ruler.count = static_cast<int>(handles.size());
    ruler.xs.SetSize(ruler.count);
    ruler.ys.SetSize(ruler.count);
    ruler.handles.SetSize(ruler.count);
    int i = 0;
    for (const POINT& p : handles) {
        ruler.xs.data[i] = p.x;
        ruler.ys.data[i] = p.y;
        ruler.handles.data[i] = POINT{0, 0};
        ++i;
    }
}

POINT ScreenOf(const CViewBase& ruler, int handle)
{
    return POINT{ruler.xs.data[handle] + ruler.screenOrigin.x,
                 ruler.ys.data[handle] + ruler.screenOrigin.y};
}

RulerWindow::RulerWindow(CViewBase* ruler)
{
    Register(kRulerClass, RulerWndProc);
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kRulerClass, L"", WS_POPUP, 0, 0, 20, 20, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    REQUIRE(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ruler));
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

RulerWindow::~RulerWindow()
{
    DestroyWindow(hwnd);
    PumpMessages();
}

OwnerWindow::OwnerWindow()
{
    Register(kOwnerClass, OwnerWndProc);
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    REQUIRE(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

OwnerWindow::~OwnerWindow()
{
    DestroyWindow(hwnd);
    PumpMessages();
}

std::vector<Mark> MarksOf(const CViewBase& ruler)
{
    std::vector<Mark> marks;
    for (int i = 0; i < ruler.markCount; ++i) {
        REQUIRE(ruler.markCounts.data[i] == 2u);
        marks.push_back(Mark{ruler.markPoints.data[2 * i], ruler.markPoints.data[2 * i + 1]});
    }
    return marks;
}

std::vector<DrawnNumber> DrawnNumbers(CViewBase& ruler)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    REQUIRE(dc);
    ruler.DrawNumbers(dc);
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    REQUIRE(file);
    TextReader reader;
    EnumEnhMetaFile(nullptr, file, ReadRecord, &reader, nullptr);
    DeleteEnhMetaFile(file);
    return reader.numbers;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
