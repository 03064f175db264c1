// Helpers of the settings tests: files beside the test program, windows that record the
// commands posted to them, and a timer script that drives modal dialogs from inside their loop.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/MainWindow.h"

// The program's state that the tests drive, and the module that holds its resources.
extern CMainWindow g_app;
extern HINSTANCE g_module;

// A file in the test program's own folder.
std::wstring TestPath(const wchar_t* name);
// Writes text as bytes, each "\n" as "\r\n".
void WriteText(const std::wstring& path, const std::string& text);
std::string ReadBytes(const std::wstring& path);
// The file's non-empty lines without their line ends.
std::vector<std::string> ReadLines(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Names of the files in the test program's folder that match a wildcard pattern.
std::vector<std::wstring> FilesMatching(const wchar_t* pattern);
void RemoveFile(const std::wstring& path);

// The test program started as a copy of the program that saves: waits for the event named by
// start, then saves the default settings with the unit given to the settings file at path
// (ANSI arguments). Its exit code is 0 for a save that succeeded, else the failure's error.
int RunSaveChild(const char* path, const char* unit, const char* start);

// A popup window that logs every WM_COMMAND it receives, with the other recorders, in order.
struct RecorderWindow {
    explicit RecorderWindow(bool visible = false);
    ~RecorderWindow();
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;
    HWND hwnd;
};
extern std::vector<std::pair<HWND, int>> g_commandLog;
// Dispatches everything queued for this thread.
void PumpMessages();

// A visible dialog of this thread with the given caption, or null.
HWND FindThreadDialog(const wchar_t* caption);
std::wstring WindowText(HWND hwnd);

// Runs its steps one per timer tick, while whatever modal loop is running dispatches the
// timer. A step answers false when the window it wants is not up yet (a dialog is shown only
// once its loop first goes idle) and is tried again on the next tick, up to about 3 s. A step
// may open a nested modal loop; the following steps then run inside it. When the steps are
// used up or given up and a dialog of this thread is still open after a grace period, the
// script cancels it, so a failing test ends instead of hanging.
class ModalScript {
public:
    using Step = std::function<bool()>;
    explicit ModalScript(std::vector<Step> steps);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    // Every step ran and none was given up.
    bool finished() const
    {
        return next_ >= steps_.size() && givenUp_ == 0;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::vector<Step> steps_;
    size_t next_ = 0;
    int retries_ = 0;
    int givenUp_ = 0;
    int idleTicks_ = 0;
    UINT_PTR timer_ = 0;
};
