// Colours and handles for the rulers that the Windows tests and the layout benchmark lay out.
#pragma once
#include <windows.h>

#include <initializer_list>

#include "view/Ruler.h"

// Colours that tell band, handles and graduations apart on a screenshot and in pixel reads.
constexpr COLORREF kBack = RGB(255, 255, 204);
constexpr COLORREF kCircle = RGB(0, 160, 255);
constexpr COLORREF kEdge = RGB(0, 0, 128);
constexpr COLORREF kMark = RGB(200, 0, 0);

// Gives the ruler these handles (screen positions, as the settings file leaves them).
void SetHandles(CRuler& ruler, const POINT* points, int count);
void SetHandles(CRuler& ruler, std::initializer_list<POINT> points);

// Gives a ruler the test colours and these handles.
void SetUpRuler(CRuler& ruler, std::initializer_list<POINT> points);
