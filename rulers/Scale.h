// The reference scale: two end graduations, its unit number, its measured length and its axis lock.
#pragma once
#include "geometry/Units.h"
#include "view/Ruler.h"

class CScale : public CRuler {
public:
    CScale();
    ~CScale() override;

    void DrawNumbers(HDC dc) override;
    void ReserveMarks(int samples, int factor) override;
    bool MakeMarks(int samples) override;
    int GetMenuIndex() override;

    void ToggleHorizontalLock(HWND window);
    void ToggleVerticalLock(HWND window);
    void StraightenLocked();
    void StraightenHorizontal(double L);
    void StraightenVertical(double L);

    // What the scale stands for, as its middle number shows it: the count ("100"), or the bar's
    // length with its unit ("2.5 km").
    void StandsFor(wchar_t* text, int cap) const;

    // Read-out of what calibrates the unit, "100 = 312.4 px" or "2.5 km = 312.4 px", or the
    // pixels alone when the scale is no calibration.
    void ReadoutText(HWND window, wchar_t* text, int cap) const;
    void ShowReadout(HWND window);
    // Ctrl+C: the pixel length as plain text.
    bool CopyLength(HWND window) const;

    // What the scale stands for and what it makes of a pixel: the unit number for the count,
    // or barLength of barUnit, read in readUnit (the count there: in barUnit).
    Calibration GetCalibration() const;

    double length;
    int unit;
    double barLength;
    LengthUnit barUnit;
    LengthUnit readUnit;
};
