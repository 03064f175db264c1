// The owner window, the handle positions and the readers for graduations and drawn numbers.
#include "Fixture.h"

#include <doctest.h>

namespace {

const wchar_t kOwnerClass[] = L"OrvaneRulersOwner";

// The window's GWLP_USERDATA leads back to its OwnerWindow. It is still null while CreateWindowExW
// runs, so a WM_COMMAND arriving then is answered but not recorded.
LRESULT CALLBACK OwnerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (auto* owner = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            owner->commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A metafile keeps font, alignment and text in separate records, so the latest font and alignment
// are carried along until a text record needs them.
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
        // Read when a font is created, not when it is selected: a number gets the escapement of
        // the last font created before it.
        reader->escapement = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record)
                                 ->elfw.elfLogFont.lfEscapement;
        break;
    case EMR_SETTEXTALIGN:
        reader->alignment = reinterpret_cast<const EMRSETTEXTALIGN*>(record)->iMode;
        break;
    case EMR_EXTTEXTOUTW: {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // offString counts bytes from the start of the record, hence the step through BYTE; nChars
        // gives the length.
        const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                             text->emrtext.offString);
        reader->numbers.push_back(
            DrawnNumber{std::wstring(chars, text->emrtext.nChars),
                        POINT{text->emrtext.ptlReference.x, text->emrtext.ptlReference.y},
                        reader->escapement, reader->alignment});
        break;
    }
    }
    // Zero would end the enumeration at this record.
    return 1;
}

}  // namespace

POINT ScreenOf(const CRuler& ruler, int handle)
{
    return POINT{ruler.xs.data[handle] + ruler.screenOrigin.x,
                 ruler.ys.data[handle] + ruler.screenOrigin.y};
}

OwnerWindow::OwnerWindow()
{
    RegisterTestClass(kOwnerClass, OwnerWndProc);
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    REQUIRE(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

OwnerWindow::~OwnerWindow()
{
    // The commands vector outlives this body, so messages dispatched while the window goes can
    // still be recorded.
    DestroyWindow(hwnd);
    PumpMessages();
}

std::vector<Mark> MarksOf(const CRuler& ruler)
{
    std::vector<Mark> marks;
    for (int i = 0; i < ruler.markCount; ++i) {
        // Graduation i owns points 2i and 2i + 1, so number 3 is points 6 and 7; another count
        // would shift all later pairs.
        REQUIRE(ruler.markCounts.data[i] == 2u);
        marks.push_back(Mark{ruler.markPoints.data[2 * i], ruler.markPoints.data[2 * i + 1]});
    }
    return marks;
}

std::vector<DrawnNumber> DrawnNumbers(CRuler& ruler)
{
    // With no file name the metafile stays in memory.
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    REQUIRE(dc);
    ruler.DrawNumbers(dc);
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    REQUIRE(file);
    TextReader reader;
    // No device context is needed, as ReadRecord only reads the records and plays none.
    EnumEnhMetaFile(nullptr, file, ReadRecord, &reader, nullptr);
    DeleteEnhMetaFile(file);
    return reader.numbers;
}
