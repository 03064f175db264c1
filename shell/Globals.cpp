// Program-wide objects. They live in one file so that their construction order is fixed:
// the reference scale first, then the curve ruler, then the taskbar message.
#include "shell/App.h"

HINSTANCE g_hInst = nullptr;
wchar_t g_title[100];
wchar_t g_windowClass[100];
CScale g_scale;
CCurveRuler g_ruler(g_scale);
HWND g_hScaleWnd = nullptr;
bool g_aboutOpen = false;
CSettingsDraft* g_option = nullptr;
CColorDialog* g_colorDialog = nullptr;
COLORREF g_custColors[16];
UINT g_taskbarCreatedMsg = RegisterWindowMessageW(L"TaskbarCreated");
