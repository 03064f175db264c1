// Colours and handles for test rulers.
#include "RulerSetUp.h"

// Fills a ruler's fields directly from screen points. Both list forms end in the pointer form,
// which sizes the three arrays before writing; the entries in handles start at the origin,
// whatever the points are.
void SetHandles(CRuler& ruler, const POINT* points, int count)
{
    ruler.count = count;
    ruler.xs.SetSize(count);
    ruler.ys.SetSize(count);
    ruler.handles.SetSize(count);
    for (int i = 0; i < count; ++i) {
        ruler.xs.data[i] = points[i].x;
        ruler.ys.data[i] = points[i].y;
        ruler.handles.data[i] = POINT{0, 0};
    }
}

void SetHandles(CRuler& ruler, std::initializer_list<POINT> points)
{
    SetHandles(ruler, points.begin(), static_cast<int>(points.size()));
}

void SetUpRuler(CRuler& ruler, std::initializer_list<POINT> points)
{
    ruler.backColor = kBack;
    ruler.circleColor = kCircle;
    ruler.edgeColor = kEdge;
    ruler.markColor = kMark;
    SetHandles(ruler, points);
}
