// The band's window region: the outline polygon of the samples handed to the platform.
#pragma once
#include <windows.h>

// Makes the band region with CreatePolygonRgn and stores it in *region; on overflow the
// signal propagates and *region keeps its value.
void BuildOutline(const double* xs, const double* ys, bool reversed, HRGN* region, int S,
                  int factor);
