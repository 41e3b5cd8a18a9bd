// Coordinate systems: work offsets (G54 ... G59, set with G10 L2), the local shift G52, the
// position preset G92 (G50 in lathe code system A), rotation G68, scaling G51, mirroring
// G51.1 and M87 ... M89, polar coordinates G16 and inch/metric G20/G21.
//
// Work offsets, the local shift, the preset and the units re-express the toolpath drawn so
// far, so that the picture always shows one coordinate system. Rotation, scaling and
// mirroring act on what is stored and drawn only.

#include "gcode/Interpreter.h"

#include <cmath>

namespace {

constexpr double degree = 3.14159265358979323846 / 180;
constexpr double inch = 25.39995; // the factor the picture has always used

/// Positions in polar form per plane: radius and angle (degrees) on the plane's two axes.
void PolarForm(TAxes& p, int plane) {
    const double x = p[axX], y = p[axY], z = p[axZ];
    switch (plane) {
    case 18: // Z radius, X angle from +Z towards +X
        p[axZ] = std::hypot(x, z);
        p[axX] = std::atan2(x, z) / degree;
        break;
    case 19: // Y radius, Z angle from +Y towards +Z
        p[axY] = std::hypot(y, z);
        p[axZ] = std::atan2(z, y) / degree;
        break;
    default: // X radius, Y angle from +X towards +Y
        p[axX] = std::hypot(x, y);
        p[axY] = std::atan2(y, x) / degree;
        break;
    }
}

void CartesianForm(TAxes& p, int plane) {
    switch (plane) {
    case 18: {
        const double r = p[axZ], a = p[axX] * degree;
        p[axX] = r * std::sin(a);
        p[axZ] = r * std::cos(a);
        break;
    }
    case 19: {
        const double r = p[axY], a = p[axZ] * degree;
        p[axY] = r * std::cos(a);
        p[axZ] = r * std::sin(a);
        break;
    }
    default: {
        const double r = p[axX], a = p[axY] * degree;
        p[axX] = r * std::cos(a);
        p[axY] = r * std::sin(a);
        break;
    }
    }
}

constexpr char axisLetter[axisCount] = {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'};

} // namespace

void TInterpreter::Transform(TAxes& p) const {
    const TTransforms& t = transforms_;
    if (t.rotation) {
        const double dx = p[axX] - t.rotCx, dy = p[axY] - t.rotCy;
        const double c = std::cos(t.rotAngle), s = std::sin(t.rotAngle);
        p[axX] = t.rotCx + dx * c - dy * s;
        p[axY] = t.rotCy + dx * s + dy * c;
    }
    if (t.scaling) {
        p[axX] = t.scaleCx + (p[axX] - t.scaleCx) * t.scaleFactor;
        p[axY] = t.scaleCy + (p[axY] - t.scaleCy) * t.scaleFactor;
        p[axZ] = t.scaleCz + (p[axZ] - t.scaleCz) * t.scaleFactor;
    }
    for (int a = 0; a < 3; ++a)
        if (t.mirror[a]) p[a] = 2 * t.mirrorCentre[a] - p[a];
}

bool TInterpreter::CanMove(const TAxes& d) {
    if (lines_.count() == 0) return true;
    for (int a = 0; a < axisCount; ++a) {
        if (d[a] == 0) continue;
        if (!std::isfinite(lowest_[a] + d[a]) || !std::isfinite(highest_[a] + d[a])) {
            Fail("coordinate is not finite");
            return false;
        }
    }
    return true;
}

bool TInterpreter::CanScale(double f) {
    if (lines_.count() == 0) return true;
    for (int a : {axX, axY, axZ, axU, axV, axW}) {
        if (!std::isfinite(lowest_[a] * f) || !std::isfinite(highest_[a] * f)) {
            Fail("coordinate is not finite");
            return false;
        }
    }
    return true;
}

void TInterpreter::MoveRecords(const TAxes& d) {
    bool any = false;
    for (double v : d)
        any = any || v != 0;
    if (!any || lines_.count() == 0 || !CanMove(d)) return;
    for (int a = 0; a < axisCount; ++a) {
        lowest_[a] += d[a];
        highest_[a] += d[a];
    }
    HoldShift(d, {true, true, true, true, true, true, true, true, true});
}

void TInterpreter::HoldShift(const TAxes& d, const TPendingMoves::TMask& moved) {
    // The records move when the list is next brought up to date; the host hears of it now.
    if (!pending_.CanHold(d)) ApplyCoordinateChanges();
    pending_.Shift(d, moved);
    if (!pending_.CanHold(TAxes{}) || pending_.Crowded(lines_.count())) ApplyCoordinateChanges();
    host_.RecordsMoved();
}

void TInterpreter::ApplyCoordinateChanges() {
    if (!pending_.Pending()) return;
    host_.ListWillChange();
    pending_.Apply(lines_);
}

void TInterpreter::SelectWorkOffset(int k) {
    // The path drawn so far is re-expressed in the new work coordinates.
    const TAxes& entry = offsetTable_[k - 1];
    TAxes d;
    for (int a = 0; a < axisCount; ++a)
        d[a] = workOffset_[a] - entry[a];
    MoveRecords(d);
    for (int a = 0; a < axisCount; ++a) {
        cur_[a] += d[a];
        prev_[a] += d[a];
    }
    workOffset_ = entry;
}

void TInterpreter::SetUnits(bool metric) {
    if (metric == metric_) return;
    const double f = metric ? inch : 1 / inch;
    if (!CanScale(f)) return;
    metric_ = metric;
    // The position is rescaled with the path, so that the next move starts where the drawn
    // path ends. In polar form the angle stays.
    const int angle = plane_ == 18 ? axX : plane_ == 19 ? axZ : axY;
    for (TAxes* p : {&cur_, &prev_})
        for (int a : {axX, axY, axZ, axU, axV, axW})
            if (!(polar_ && a == angle)) (*p)[a] *= f;
    for (int a : {axX, axY, axZ, axU, axV, axW}) {
        lowest_[a] *= f;
        highest_[a] *= f;
    }
    pending_.Units(metric);
    host_.RecordsMoved();
}

void TInterpreter::SetPolar(bool on) {
    if (on == polar_) return; // converting twice would lose the position
    polar_ = on;
    if (on) {
        PolarForm(cur_, plane_);
        PolarForm(prev_, plane_);
    } else {
        CartesianForm(cur_, plane_);
        CartesianForm(prev_, plane_);
    }
}

void TInterpreter::ToCartesian() {
    CartesianForm(cur_, plane_);
    CartesianForm(prev_, plane_);
}

void TInterpreter::ToPolar() {
    PolarForm(cur_, plane_);
    PolarForm(prev_, plane_);
}

void TInterpreter::PolarShiftValues() {
    TAxes words{};
    for (int a : {axX, axY, axZ})
        words[a] = Reg(axisLetter[a]).value;
    PolarForm(words, plane_);
    for (int a : {axX, axY, axZ})
        Reg(axisLetter[a]).value = words[a];
}

void TInterpreter::MirroringSetUp() {
    for (int a : {axX, axY, axZ}) {
        TRegister& r = Reg(axisLetter[a]);
        if (!r.given) continue;
        transforms_.mirror[a] = true;
        transforms_.mirrorCentre[a] = r.value;
        r.given = false;
    }
}

void TInterpreter::MirroringMCodes(int m) {
    if (m == 87) {
        transforms_.mirror[axX] = true;
        transforms_.mirrorCentre[axX] = 0;
    } else if (m == 88) {
        transforms_.mirror[axY] = true;
        transforms_.mirrorCentre[axY] = 0;
    } else {
        transforms_.mirror[axX] = transforms_.mirror[axY] = false;
    }
}

void TInterpreter::OffsetSetting() {
    const TRegister& l = Reg('L');
    const TRegister& p = Reg('P');
    if (!l.given || l.value != 2 || !p.given) return;
    if (!(p.value >= 1 && p.value < 7)) return; // other entries: the words move as usual
    TAxes& entry = offsetTable_[int(p.value) - 1];
    for (int a = 0; a < axisCount; ++a) {
        TRegister& r = Reg(axisLetter[a]);
        entry[a] = r.given ? r.value : 0;
        r.given = false;
    }
    // Counts from the next G54 ... G59, even for the selected entry.
    cur_ = prev_;
}

void TInterpreter::ScalingOn() {
    TTransforms& t = transforms_;
    t.scaling = true;
    auto centre = [&](char axis, int a, char alternative) {
        if (Reg(axis).given) return cur_[a];
        if (Reg(alternative).given) return Reg(alternative).value;
        return 0.0;
    };
    t.scaleCx = centre('X', axX, 'I');
    t.scaleCy = centre('Y', axY, 'J');
    t.scaleCz = centre('Z', axZ, 'K');
    t.scaleFactor = Reg('P').given ? Reg('P').value : 1;
}

void TInterpreter::RotationOn() {
    TTransforms& t = transforms_;
    t.rotation = true;
    t.rotCx = cur_[axX];
    t.rotCy = cur_[axY];
    t.rotAngle = (Reg('R').given ? Reg('R').value : 0) * degree;
    cur_[axX] = prev_[axX];
    cur_[axY] = prev_[axY];
}

void TInterpreter::LocalShift() {
    // For each given axis the shift becomes the position the word gives. The path drawn so
    // far moves by the change, and so does the position: the tool stays on the path's end.
    TAxes d{};
    for (int a = 0; a < axisCount; ++a) {
        TRegister& r = Reg(axisLetter[a]);
        if (!r.given) continue;
        const double shift = cur_[a];
        d[a] = localShift_[a] - shift;
        localShift_[a] = shift;
        cur_[a] = prev_[a] + d[a];
        r.given = false; // the block does not move
    }
    MoveRecords(d);
    prev_ = cur_;
}

void TInterpreter::PositionPreset() {
    const bool latheA = options_.machine == TMachine::LatheA;
    if (latheA && (Reg('U').given || Reg('W').given)) {
        // G50 with U or W: the secondary axes are taken into the path, both of them, since
        // both become zero.
        TAxes d{};
        d[axU] = cur_[axU];
        d[axW] = cur_[axW];
        if (!CanMove(d)) return;
        for (int a : {axU, axW}) {
            lowest_[a] += d[a];
            highest_[a] += d[a];
        }
        HoldShift(d, {false, false, false, false, false, false, true, false, true});
        cur_[axU] = prev_[axU] = 0;
        cur_[axW] = prev_[axW] = 0;
    } else {
        // The point where the tool stands gets the declared coordinates: the path moves by
        // (declared - previous), and the position is the declared one.
        TAxes d;
        for (int a = 0; a < axisCount; ++a)
            d[a] = cur_[a] - prev_[a];
        MoveRecords(d);
        prev_ = cur_;
    }
    for (char letter : axisLetter)
        Reg(letter).given = false; // the block does not move
}
