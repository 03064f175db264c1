// The settings file: path, defaults, the handle-count rule, and the all-or-nothing write.
#include "settings/Settings.h"

#include "shell/App.h"

namespace {

const wchar_t kMirelo[] = L"Mirelo";
const wchar_t kMireloPos[] = L"MireloPos";
const wchar_t kScale[] = L"Scale";
const wchar_t kScalePos[] = L"ScalePos";

// A key read with this default counts as absent, so a key really holding it does too.
constexpr int kAbsent = 2147483647;
constexpr int kMaxHandles = 255;

constexpr COLORREF kGreyStep = 0x101010;
constexpr COLORREF kRulerBack = 0x66CCFF;
constexpr COLORREF kScaleBack = 0xFFCC00;
constexpr COLORREF kCircle = 0x80FF00;
constexpr COLORREF kEdge = 0x80FFFF;
constexpr COLORREF kMark = 0x800000;
constexpr int kDefaultX = 64;
constexpr int kDefaultStepX = 100;
constexpr int kRulerDefaultY = 96;
constexpr int kScaleDefaultY = 64;
constexpr int kDefaultUnit = 100;

// An empty path stands for "no file": every read then gives its default.
int ReadInt(const wchar_t* section, const wchar_t* key, int fallback, const wchar_t* path)
{
    if (!path[0])
        return fallback;
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path));
}

bool IsPresent(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    return ReadInt(section, key, kAbsent, path) != kAbsent;
}

COLORREF ReadColor(const wchar_t* section, const wchar_t* key, COLORREF fallback,
                   const wchar_t* path)
{
    return static_cast<COLORREF>(ReadInt(section, key, static_cast<int>(fallback), path));
}

bool WriteInt(const wchar_t* section, const wchar_t* key, int value, const wchar_t* path)
{
    wchar_t text[16];
    wsprintfW(text, L"%d", value);
    return WritePrivateProfileStringW(section, key, text, path) != FALSE;
}

bool WriteUnsigned(const wchar_t* section, const wchar_t* key, COLORREF value, const wchar_t* path)
{
    wchar_t text[16];
    wsprintfW(text, L"%u", static_cast<unsigned>(value));
    return WritePrivateProfileStringW(section, key, text, path) != FALSE;
}

void XKey(wchar_t* key, int i)
{
    wsprintfW(key, L"X%03x", i);
}
void YKey(wchar_t* key, int i)
{
    wsprintfW(key, L"Y%03x", i);
}

// The first index from 2 upwards whose x or y key is missing, at most 255.
int CountHandles(const wchar_t* section, const wchar_t* path)
{
    wchar_t key[8];
    int n = 2;
    while (n < 256) {
        XKey(key, n);
        if (!IsPresent(section, key, path))
            break;
        YKey(key, n);
        if (!IsPresent(section, key, path))
            break;
        ++n;
    }
    return n > kMaxHandles ? kMaxHandles : n;
}

// Sizes the handle arrays to count (contents not kept) and reads every position.
void ReadHandles(CViewBase& view, int count, const wchar_t* section, int defaultY,
                 const wchar_t* path)
{
    view.xs.SetSize(count);
    view.ys.SetSize(count);
    view.handles.SetSize(count);
    view.count = count;
    wchar_t key[8];
    for (int i = 0; i < count; ++i) {
        XKey(key, i);
        view.xs.data[i] = ReadInt(section, key, kDefaultX + kDefaultStepX * i, path);
        YKey(key, i);
        view.ys.data[i] = ReadInt(section, key, defaultY, path);
        view.handles.data[i] = POINT{0, 0};
    }
}

// Screen position of a model coordinate. Wraps like the 32-bit value it is stored as instead
// of overflowing, whatever a hand-edited file put into the model.
int ToScreen(int model, LONG origin)
{
    return static_cast<int>(static_cast<unsigned>(model) + static_cast<unsigned>(origin));
}

// Deletes the position section and writes one x, y pair per handle.
bool WriteHandles(const CViewBase& view, const wchar_t* section, const wchar_t* path)
{
    // Deleting a section that does not exist is not a failure.
    WritePrivateProfileStringW(section, nullptr, nullptr, path);
    bool ok = true;
    wchar_t key[8];
    for (int i = 0; i < view.count; ++i) {
        XKey(key, i);
        ok = WriteInt(section, key, ToScreen(view.xs.data[i], view.screenOrigin.x), path) && ok;
        YKey(key, i);
        ok = WriteInt(section, key, ToScreen(view.ys.data[i], view.screenOrigin.y), path) && ok;
    }
    return ok;
}

bool WriteColors(const CViewBase& view, const wchar_t* section, const wchar_t* path)
{
    bool ok = WriteUnsigned(section, L"Haikei", view.backColor, path);
    ok = WriteUnsigned(section, L"MaruIro", view.circleColor, path) && ok;
    ok = WriteUnsigned(section, L"FuchiIro", view.edgeColor, path) && ok;
    ok = WriteUnsigned(section, L"MemoriIro", view.markColor, path) && ok;
    return ok;
}

// The sections "Mirelo" and "MireloPos", in the file's write order.
bool WriteRulerSections(HWND hwnd, const wchar_t* path)
{
    bool ok = true;
    wchar_t key[16];
    for (int i = 0; i < 16; ++i) {
        wsprintfW(key, L"IroMake%X", i);
        ok = WriteUnsigned(kMirelo, key, g_custColors[i], path) && ok;
    }
    const bool topmost = (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    ok = WriteInt(kMirelo, L"Temae", topmost ? 1 : 0, path) && ok;
    ok = WriteInt(kMirelo, L"Reverse", g_ruler.reversed ? 1 : 0, path) && ok;
    ok = WriteColors(g_ruler, kMirelo, path) && ok;
    ok = WriteInt(kMirelo, L"ScaleShow", g_ruler.showScale ? 1 : 0, path) && ok;
    ok = WriteHandles(g_ruler, kMireloPos, path) && ok;
    return ok;
}

// Clears a leftover temporary file, read-only attribute included.
void DiscardFile(const wchar_t* path)
{
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path);
}

// The profile functions close the file after each call; this pushes its data to the disk so
// that the rename that follows never publishes a file whose contents are still in flight.
bool FlushToDisk(const wchar_t* path)
{
    // A flush request also drops the profile cache of runtimes that keep one.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return ok;
}

}  // namespace

bool ComposeIniPath(const wchar_t* modulePath, wchar_t* path)
{
    path[0] = L'\0';
    int length = lstrlenW(modulePath);
    if (length == 0)
        return false;
    // The extension starts at the last dot of the file name, not of a directory.
    int stem = length;
    for (int i = length - 1; i >= 0; --i) {
        const wchar_t c = modulePath[i];
        if (c == L'\\' || c == L'/' || c == L':')
            break;
        if (c == L'.') {
            stem = i;
            break;
        }
    }
    const wchar_t extension[] = L".ini";
    const int extensionLength = 4;
    if (stem + extensionLength >= kIniPathLength)
        return false;
    for (int i = 0; i < stem; ++i)
        path[i] = modulePath[i];
    for (int i = 0; i <= extensionLength; ++i)
        path[stem + i] = extension[i];
    return true;
}

void GetIniPath(wchar_t* path)
{
    wchar_t module[kIniPathLength];
    const DWORD length = GetModuleFileNameW(nullptr, module, kIniPathLength);
    // A path cut off at the buffer's end would name another file.
    if (length == 0 || length >= static_cast<DWORD>(kIniPathLength)) {
        path[0] = L'\0';
        return;
    }
    ComposeIniPath(module, path);
}

bool ReadWriteScaleSettings(const wchar_t* path, bool load)
{
    CScale& scale = g_scale;
    if (load) {
        scale.reversed = ReadInt(kScale, L"Reverse", 0, path) != 0;
        scale.unit = ReadInt(kScale, L"Unit", kDefaultUnit, path);
        scale.backColor = ReadColor(kScale, L"Haikei", kScaleBack, path);
        scale.circleColor = ReadColor(kScale, L"MaruIro", kCircle, path);
        scale.edgeColor = ReadColor(kScale, L"FuchiIro", kEdge, path);
        scale.markColor = ReadColor(kScale, L"MemoriIro", kMark, path);
        const int lock = ReadInt(kScale, L"Seigen", 0, path);
        scale.lock = (lock >= 0 && lock <= 2) ? lock : 0;
        ReadHandles(scale, CountHandles(kScalePos, path), kScalePos, kScaleDefaultY, path);
        return true;
    }
    bool ok = WriteInt(kScale, L"Reverse", scale.reversed ? 1 : 0, path);
    ok = WriteInt(kScale, L"Unit", scale.unit, path) && ok;
    ok = WriteColors(scale, kScale, path) && ok;
    ok = WriteInt(kScale, L"Seigen", scale.lock, path) && ok;
    ok = WriteHandles(scale, kScalePos, path) && ok;
    return ok;
}

void LoadSettings(HWND hwnd, const wchar_t* path)
{
    wchar_t key[16];
    for (int i = 0; i < 16; ++i) {
        wsprintfW(key, L"IroMake%X", i);
        g_custColors[i] = ReadColor(kMirelo, key, kGreyStep * static_cast<COLORREF>(i), path);
    }
    const bool topmost = ReadInt(kMirelo, L"Temae", 0, path) != 0;
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);

    CMireloView& ruler = g_ruler;
    ruler.reversed = ReadInt(kMirelo, L"Reverse", 0, path) != 0;
    ruler.backColor = ReadColor(kMirelo, L"Haikei", kRulerBack, path);
    ruler.circleColor = ReadColor(kMirelo, L"MaruIro", kCircle, path);
    ruler.edgeColor = ReadColor(kMirelo, L"FuchiIro", kEdge, path);
    ruler.markColor = ReadColor(kMirelo, L"MemoriIro", kMark, path);
    ruler.lock = 0;
    ruler.showScale = ReadInt(kMirelo, L"ScaleShow", 1, path) != 0;

    // Without handle 0's x the file's row is not trusted: three handles, the rest ignored.
    const int count = IsPresent(kMireloPos, L"X000", path) ? CountHandles(kMireloPos, path) : 3;
    ReadHandles(ruler, count, kMireloPos, kRulerDefaultY, path);

    ReadWriteScaleSettings(path, true);
}

bool SaveSettings(HWND hwnd, const wchar_t* path)
{
    if (!path[0])
        return false;
    // A read-only settings file is kept as it is, even where a rename could replace it.
    const DWORD attributes = GetFileAttributesW(path);
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (existed && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;

    // Beside the file, named after this process so that two copies ending together do not
    // share a temporary file.
    wchar_t temp[kIniPathLength + 24];
    wsprintfW(temp, L"%s.%lx.tmp", path, GetCurrentProcessId());
    DiscardFile(temp);
    // Start from a copy so that sections and keys of others survive; no file, a fresh start.
    if (existed && !CopyFileW(path, temp, FALSE)) {
        DiscardFile(temp);
        return false;
    }

    bool ok = WriteRulerSections(hwnd, temp);
    ok = ReadWriteScaleSettings(temp, false) && ok;
    ok = FlushToDisk(temp) && ok;
    if (ok && existed) {
        // ReplaceFileW keeps the file's attributes and security; where the file system
        // refuses it, a plain move over the old file still replaces it in one step.
        ok = ReplaceFileW(path, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) !=
            FALSE;
        if (!ok)
            ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                FALSE;
    } else if (ok) {
        ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    if (!ok)
        DiscardFile(temp);
    return ok;
}

void CMireloView::ReadWriteSettings(HWND hwnd, bool load)
{
    wchar_t path[kIniPathLength];
    GetIniPath(path);
    if (load)
        LoadSettings(hwnd, path);
    else
        SaveSettings(hwnd, path);
}
