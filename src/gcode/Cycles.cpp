// Canned cycles and hole patterns, drawn simplified: every cycle is a straight plunge to the
// programmed depth and back; a pattern is a rapid move to each hole, with the plunge while a
// cycle is active.

#include "gcode/Interpreter.h"

#include <cmath>

namespace {

constexpr double degree = 3.14159265358979323846 / 180;

/// |round(v)| as a count of holes; a count too large to run is none.
std::int64_t HoleCount(double v) {
    const double n = std::fabs(std::nearbyint(v));
    return n < 1e12 ? std::int64_t(n) : 0;
}

} // namespace

void TInterpreter::CycleWord() {
    if (codes_.cycleOff) cycleActive_ = false;
    if (!codes_.cycleWord) return;
    cycleActive_ = true;
    motion_ = 0; // the positioning moves are rapid
    motionSeen_ = true;
    // The depth is the word of the axis perpendicular to the plane; that word does not move.
    const int axis = plane_ == 18 ? axY : plane_ == 19 ? axX : axZ;
    TRegister& r = Reg(axis == axZ ? 'Z' : axis == axY ? 'Y' : 'X');
    if (r.given) {
        drillDepth_ = r.value;
        drillAxis_ = axis;
        depthGiven_ = true;
        r.given = false;
    } else if (!depthGiven_) {
        drillAxis_ = axis; // no depth yet: the plunge stays in the plane
        drillDepth_ = absolute_ ? cur_[axis] : 0;
    }
}

void TInterpreter::Plunge() {
    const TAxes at = cur_;
    TAxes bottom = cur_;
    bottom[drillAxis_] = absolute_ ? drillDepth_ : at[drillAxis_] + drillDepth_;
    AddLineSegment(bottom);
    AddLineSegment(at);
}

void TInterpreter::DrillingStroke() {
    // A pattern block drills at its holes only, not once more where it ends.
    if (!cycleActive_ || codes_.holePattern || !GivesAxisOrCentre()) return;
    const TRegister& l = Reg('L');
    if (l.given && l.value == 0) return; // L0: position only
    Plunge();
}

void TInterpreter::Hole(double x, double y) {
    cur_[axX] = x;
    cur_[axY] = y;
    AddLineSegment(cur_);
    if (cycleActive_) Plunge();
}

void TInterpreter::HolePattern() {
    const char pattern = codes_.holePattern;
    const bool haas = options_.haas;
    const double x = cur_[axX], y = cur_[axY];
    const double i = Reg('I').value, j = Reg('J').value;
    const double k = Reg('K').value, l = Reg('L').value, p = Reg('P').value;
    // The pattern replaces the block's own move and arc; K is a count or a step.
    for (char letter : {'X', 'Y', 'I', 'J', 'K'})
        Reg(letter).given = false;
    switch (pattern) {
    case 'B':
    case 'A':
        if (haas)
            Reg('L').given = false;
        else if (pattern == 'A')
            Reg('P').given = false;
        break;
    case 'G':
        Reg('P').given = false;
        break;
    default:
        break;
    }
    pen_ = {options_.colors.g0, psDot};
    // The holes lie in the XY plane whatever the plane.
    switch (pattern) {
    case 'B': { // bolt circle
        const double c = haas ? l : k;
        if (!CountWithinLimit(c, "hole count")) break;
        if (haas) AddLineSegment(cur_);
        const std::int64_t n = HoleCount(c);
        for (std::int64_t h = 0; h < n && !Stopping(); ++h) {
            const double a = (j + double(h) * 360 / c) * degree;
            Hole(x + i * std::cos(a), y + i * std::sin(a));
        }
        break;
    }
    case 'A': { // arc of holes
        const double step = haas ? k : p;
        if (!CountWithinLimit(haas ? l : k, "hole count")) break;
        if (haas) AddLineSegment(cur_);
        const std::int64_t n = HoleCount(haas ? l : k);
        for (std::int64_t h = 0; h < n && !Stopping(); ++h) {
            const double a = (j + double(h) * step) * degree;
            Hole(x + i * std::cos(a), y + i * std::sin(a));
        }
        break;
    }
    case 'L': { // line of holes, starting at the current point
        if (!CountWithinLimit(haas ? l : k, "hole count")) break;
        AddLineSegment(cur_);
        const std::int64_t n = HoleCount(haas ? l : k);
        const double dx = i * std::cos(j * degree), dy = i * std::sin(j * degree);
        for (std::int64_t h = 0; h < n && !Stopping(); ++h)
            Hole(x + double(h) * dx, y + double(h) * dy);
        // The position ends one spacing beyond the last hole.
        cur_[axX] = x + double(n) * dx;
        cur_[axY] = y + double(n) * dy;
        break;
    }
    case 'G': { // grid, rows run in a zig-zag
        if (!CountWithinLimit(std::nearbyint(k) * std::nearbyint(p), "hole count")) break;
        const std::int64_t rows = HoleCount(k), perRow = HoleCount(p);
        double hx = x, hy = y, stepX = i;
        if (perRow == 0) break;
        for (std::int64_t row = 0; row < rows && !Stopping(); ++row) {
            for (std::int64_t h = 0; h < perRow && !Stopping(); ++h) {
                Hole(hx, hy);
                hx += stepX;
            }
            hx -= stepX; // back to the row's last hole
            if (row + 1 < rows) hy += j;
            stepX = -stepX;
        }
        break;
    }
    default:
        break;
    }
    pen_.style = psSolid;
}

void TInterpreter::CircleMilling() {
    if (!Reg('I').given) return;
    // Ten full circles about the current point, from a tenth of the radius to all of it,
    // each starting and ending on the side of -X. They lie in the XY plane.
    const double radius = Reg('I').value;
    const bool increasing = codes_.g13; // G13: counter-clockwise
    const int plane = plane_;
    plane_ = 17;
    const TRegister l = Reg('L');
    Reg('L').given = false; // a circle is one turn
    for (int n = 1; n <= 10 && !Stopping(); ++n) {
        const double r = radius * n / 10;
        TAxes start = cur_;
        start[axX] = cur_[axX] - r;
        DrawArc(increasing, cur_[axX], cur_[axY], r, start, start);
    }
    Reg('L') = l;
    plane_ = plane;
}
