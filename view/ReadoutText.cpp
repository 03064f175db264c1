// The read-out's number format.
#include "view/ReadoutText.h"

#include <cstddef>
#include <cwchar>

void FormatReadout(double value, wchar_t* text, int cap)
{
    if (cap <= 0)
        return;
    if (std::swprintf(text, static_cast<std::size_t>(cap), L"%.1f", value) < 0)
        text[0] = L'\0';
}
