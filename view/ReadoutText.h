// The read-out's number format, shared by the tooltip and the clipboard; portable.
#pragma once

// Writes value with one decimal ("214.6") into text, which holds cap characters; the read-out's
// one format, for the tooltip and for the clipboard alike.
void FormatReadout(double value, wchar_t* text, int cap);
