// Fit to the line: the screen under the rulers taken without them, the line under a ruler's
// handles traced on a thread of its own while the program goes on answering, and the new row of
// handles laid out as one step to undo; a failure is told in the read-out's tooltip, with a mark
// where the trace lost the line, and changes nothing.
#include "view/Ruler.h"

#include <vector>

#include "geometry/BarFit.h"
#include "geometry/LineFit.h"
#include "resources/resource.h"

namespace {

// How long the text of a failed fit stays beside the pointer.
constexpr UINT kFitTipMilliseconds = 4000;

UINT FailureText(int status, bool marked)
{
    switch (status) {
    case kFitLost:
        return marked ? IDS_FIT_LOST_AT : IDS_FIT_LOST;
    case kFitTooFar:
        return IDS_FIT_TOO_FAR;
    case kFitTooWide:
        return IDS_FIT_TOO_WIDE;
    case kFitTooShort:
        return IDS_FIT_SHORT;
    default:
        return IDS_FIT_NO_LINE;
    }
}

// The scale's failures name what was wrong with the bar.
UINT BarFailureText(int status)
{
    switch (status) {
    case kBarEndCovered:
        return IDS_FIT_BAR_COVERED;
    case kBarEndTwofold:
        return IDS_FIT_BAR_TWOFOLD;
    case kBarOneTick:
        return IDS_FIT_BAR_ONE_TICK;
    case kBarEndRagged:
        return IDS_FIT_BAR_RAGGED;
    case kFitLost:
        return IDS_FIT_BAR_FAR;
    case kFitNoLine:
        return IDS_FIT_BAR_NONE;
    default:
        return FailureText(status, false);
    }
}

// One fit, computed away from the window's thread: what it reads and what it gives.
struct FitWork {
    ImageView image;
    POINT origin;
    std::vector<POINT> screen;
    int spacing;
    bool bar;
    FitResult curve;
    BarFitResult barFit;
};

DWORD WINAPI RunFit(void* parameter)
{
    FitWork& work = *static_cast<FitWork*>(parameter);
    if (work.bar)
        work.barFit = FitBarToLine(work.image, work.origin, work.screen.front(), work.screen.back());
    else
        work.curve = FitCurveToLine(work.image, work.origin, work.screen.data(),
                                    static_cast<int>(work.screen.size()), work.spacing);
    return 0;
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
        (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
        (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_MOUSEWHEEL;
}

// Runs the fit on a thread of its own, while this thread goes on painting and answering the
// messages sent to its windows; input that comes meanwhile is dropped, so that nothing changes
// the rulers under the fit. A quit posted meanwhile is posted again afterwards.
void RunAside(FitWork& work)
{
    HANDLE thread = CreateThread(nullptr, 0, RunFit, &work, 0, nullptr);
    if (!thread) {
        RunFit(&work);
        return;
    }
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
            } else if (!IsInput(msg.message)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace

int CRuler::FitToPicture(HWND window, const CScreenPicture& picture, bool bar)
{
    if (count < 2 || !picture.Pixels())
        return kFitBadInput;
    ImageView image;
    image.pixels = picture.Pixels();
    image.width = picture.Width();
    image.height = picture.Height();
    image.stride = picture.Width();
    Normalize(window);
    std::vector<POINT> screen(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        screen[static_cast<size_t>(i)] = POINT{xs.data[i] + screenOrigin.x, ys.data[i] + screenOrigin.y};

    FitWork work{image, picture.Origin(), std::move(screen),
                 // Consecutive handles farther apart than the grab radius, so that each can be
                 // taken.
                 sizes.handleRadius + 1, bar, FitResult{}, BarFitResult{}};
    RunAside(work);
    if (bar) {
        const BarFitResult& fit = work.barFit;
        if (fit.status != kFitOk)
            return fit.doubt != kBarNoDoubt ? static_cast<int>(fit.doubt) : static_cast<int>(fit.status);
        // A lock stays only while the bar runs along its axis.
        const bool keepsLock = (lock == 1 && fit.ends[0].y == fit.ends[1].y) ||
            (lock == 2 && fit.ends[0].x == fit.ends[1].x);
        const int oldLock = lock;
        lock = keepsLock ? lock : 0;
        if (!ReplaceHandles(window, fit.ends, 2)) {
            lock = oldLock;
            return kFitTooShort;
        }
        return kFitOk;
    }
    const FitResult& fit = work.curve;
    if (fit.status != kFitOk) {
        lostKnown = fit.lostKnown;
        lostAt = fit.lostAt;
        return fit.status;
    }
    if (!ReplaceHandles(window, fit.handles.data(), static_cast<int>(fit.handles.size())))
        return kFitTooShort;
    return kFitOk;
}

bool CRuler::FitToScreen(HWND window, const HWND* own, int ownCount, bool bar)
{
    EndFitTip(window);
    readout.Hide();
    CScreenPicture picture;
    int status = kFitBadInput;
    lostKnown = false;
    if (picture.Take(window, own, ownCount))
        Step(window, [&] { status = FitToPicture(window, picture, bar); });
    if (status == kFitOk)
        return true;
    const bool marked = lostKnown &&
        lostMark.Show(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)),
                      lostAt, sizes.dpi);
    wchar_t text[64];
    FormatReadoutString(window, bar ? BarFailureText(status) : FailureText(status, marked), text, 64,
                        nullptr);
    ShowTip(window, text);
    fitTipShown = true;
    SetTimer(window, IDT_FIT_TIP, kFitTipMilliseconds, nullptr);
    return false;
}

void CRuler::EndFitTip(HWND window)
{
    KillTimer(window, IDT_FIT_TIP);
    if (fitTipShown)
        readout.Hide();
    fitTipShown = false;
    lostMark.Hide();
}
