// The curve ruler: graduations from the reference scale's calibration, its read-out and its copy.
#pragma once
#include "geometry/Units.h"
#include "view/Ruler.h"

class CScale;

// The running total of a route measured in pieces: their summed length in unit; no pieces, no
// total.
struct RouteTotal {
    double length;
    int pieces;
    LengthUnit unit;
};

class CCurveRuler : public CRuler {
public:
    // The reference scale whose calibration the graduations follow; it must outlive the ruler.
    explicit CCurveRuler(const CScale& reference);
    ~CCurveRuler() override;

    void DrawNumbers(HDC dc) override;
    void ReserveMarks(int samples, int factor) override;
    bool MakeMarks(int samples) override;
    int GetMenuIndex() override;
    // The steps follow the DPI.
    void SizesChanged() override;

    // Graduation steps from the reference scale's calibration, as far apart as the DPI scales
    // them.
    void UpdateSteps();

    // Read-out in the calibration's unit (the total with its symbol: "1.27 / Total 4.85 km"),
    // or in pixels without a usable calibration: the length to the pointer and the total
    // (atPointer), or the total alone.
    void ReadoutText(HWND hwnd, bool atPointer, wchar_t* text, int cap) const;
    void ShowReadout(HWND hwnd, bool atPointer);
    // The read-out's length part, without the total's pieces.
    void LengthText(HWND hwnd, bool atPointer, wchar_t* text, int cap) const;
    // The running total with its unit ("12.40 km").
    void TotalText(wchar_t* text, int cap) const;
    // Ctrl+C: the total as plain text ("214.6"), or, withUnit (Ctrl+Shift+C), followed by the
    // unit's symbol ("4.85 km"), and with pieces in the running total that total instead; its
    // pixels with their unit ("400.0 px") without a usable calibration.
    bool CopyLength(HWND hwnd, bool withUnit = false) const;

    // The running total: the measured length is added to it in the calibration's unit (a total
    // in another length unit is converted first), which only a usable calibration and a total
    // in the count, in no unit or in a length unit allow as the calibration's unit is.
    bool CanAddToTotal() const;
    void AddToTotal();
    void ClearTotal();
    // The total after a change of calibration: converted into the new unit when both are length
    // units; false when it cannot be (the count against a length), and the total is kept.
    bool ConvertTotal();
    void KeepInState(RulerState& state) const override;
    void TakeFromState(const RulerState& state) override;

    bool showScale;
    int majorStep;
    int midStep;
    int minorStep;
    int labelDecimals;        // of the numbers, in the unit read in
    Calibration calibration;  // the reference scale's, at the last UpdateSteps
    double scaleFactor;       // calibration.factor: quanta of the unit read in per pixel
    const CScale& scale;
    RouteTotal route;  // the running total of the pieces added
};
