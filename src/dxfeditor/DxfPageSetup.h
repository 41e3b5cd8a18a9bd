#pragma once
// The page set-up of the DXF window's printing: scale, offset and margin, and the inch twins
// of its millimetre fields.

/// Millimetres per inch as the page set-up has always counted them (not 25.4): a value typed
/// in inches gives the same page as it always did.
inline constexpr double dxfMmPerInch = 25.39995;

inline double DxfMmToInch(double mm) {
    return mm / dxfMmPerInch;
}

inline double DxfInchToMm(double inch) {
    return inch * dxfMmPerInch;
}

/// The values of the page dialog: `mm` millimetres on paper for `units` drawing units, the
/// offset of the drawing's origin from the printable area's corner and the page margin (mm).
struct TDxfPageSetup {
    double mm = 1, units = 1;
    double xoffset = 0, yoffset = 0, margin = 10;

    static constexpr double minScale = 0.0001, maxScale = 1e10;
    /// Millimetres on paper per drawing unit; 1 when a value is out of its range.
    double MmPerUnit() const {
        const bool ok = mm >= minScale && mm <= maxScale && units >= minScale && units <= maxScale;
        return ok ? mm / units : 1;
    }
};
