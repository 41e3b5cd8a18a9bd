// Circular and helical moves: the centre from I/J/K or from R, and the chords of an arc.

#include "gcode/Interpreter.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

/// The two axes of the plane (the angle runs from the first towards the second) and the
/// axis perpendicular to it.
struct TPlaneAxes {
    int first, second, linear;
};

TPlaneAxes PlaneAxes(int plane) {
    switch (plane) {
    case 18:
        return {axX, axZ, axY};
    case 19:
        return {axY, axZ, axX};
    default:
        return {axX, axY, axZ};
    }
}

/// Whether an arc of the given sense runs with increasing plane angle. In G17 and G19 a
/// clockwise arc runs with decreasing angle; in G18, where the angle runs from +X towards
/// +Z, a clockwise arc (seen from +Y, as a machine cuts it) runs with increasing angle. Arcs
/// by centre and arcs by radius follow the same rule.
bool Increasing(int plane, bool clockwise) {
    return plane == 18 ? clockwise : !clockwise;
}

} // namespace

void TInterpreter::ArcMove() {
    const bool clockwise = (motion_ == 2) != options_.swapArcs;
    pen_.color = clockwise ? options_.colors.g2 : options_.colors.g3;
    if (Reg('R').given)
        RadiusArc(clockwise);
    else if (Reg('I').given || Reg('J').given || Reg('K').given)
        CentreArc(clockwise);
    else
        return; // nothing is drawn; the position moves to the end point
    // G91 with L turns: the position is where the helix ends.
    const TRegister& l = Reg('L');
    if (!absolute_ && l.given) {
        const double turns = std::nearbyint(l.value);
        for (int a : {axX, axY, axZ})
            cur_[a] = prev_[a] + (cur_[a] - prev_[a]) * turns;
    }
}

void TInterpreter::CentreArc(bool clockwise) {
    double i = Reg('I').given ? Reg('I').value : 0;
    double j = Reg('J').given ? Reg('J').value : 0;
    double k = Reg('K').given ? Reg('K').value : 0;
    if (options_.ijkAbsolute) {
        i -= prev_[axX];
        j -= prev_[axY];
        k -= prev_[axZ];
    }
    double radius, c1, c2;
    switch (plane_) {
    case 18:
        radius = std::sqrt(i * i + k * k);
        c1 = prev_[axX] + i;
        c2 = prev_[axZ] + k;
        break;
    case 19:
        radius = std::sqrt(j * j + k * k);
        c1 = prev_[axY] + j;
        c2 = prev_[axZ] + k;
        break;
    default:
        radius = std::sqrt(i * i + j * j);
        c1 = prev_[axX] + i;
        c2 = prev_[axY] + j;
        break;
    }
    // The radius is the distance from the start point; the end point is not checked.
    DrawArc(Increasing(plane_, clockwise), c1, c2, radius, prev_, cur_);
}

void TInterpreter::RadiusArc(bool clockwise) {
    const TPlaneAxes ax = PlaneAxes(plane_);
    const double p1 = prev_[ax.first], p2 = prev_[ax.second];
    const double q1 = cur_[ax.first], q2 = cur_[ax.second];
    const double d = std::sqrt((q1 - p1) * (q1 - p1) + (q2 - p2) * (q2 - p2));
    double radius = Reg('R').value;
    if (radius < d / 2) radius = d / 2; // also a negative R: a half circle
    const double h = std::sqrt(radius * radius - (d / 2) * (d / 2));
    const bool increasing = Increasing(plane_, clockwise);
    // The centre lies on the perpendicular bisector, on the side the sense asks for.
    const double t = d == 0 ? 0 : (increasing ? h / d : -h / d);
    const double c1 = (p1 + q1) / 2 - (q2 - p2) * t;
    const double c2 = (p2 + q2) / 2 + (q1 - p1) * t;
    Reg('I').value = c1 - p1;
    Reg('J').value = c2 - p2;
    DrawArc(increasing, c1, c2, radius, prev_, cur_);
}

void TInterpreter::DrawArc(bool increasing, double c1, double c2, double radius, const TAxes& start,
                           const TAxes& end) {
    const TPlaneAxes ax = PlaneAxes(plane_);
    double alpha = std::atan2(start[ax.second] - c2, start[ax.first] - c1);
    double beta = std::atan2(end[ax.second] - c2, end[ax.first] - c1);
    // A start equal to the end is a full turn.
    if (increasing) {
        if (alpha >= beta) beta += twoPi;
    } else if (!(alpha > beta)) {
        alpha += twoPi;
    }
    const TRegister& l = Reg('L');
    double turns = 1;
    if (l.given) {
        turns = std::nearbyint(std::fabs(l.value)); // ties to even
        // 99 chords a turn: turns whose chords the list could not hold fail the block.
        if (!CountWithinLimit(99 * turns, "turn count")) return;
        if (!(turns < 9e16)) return; // more chords than can be counted
        (increasing ? beta : alpha) += (turns - 1) * twoPi;
    }
    const double chords = 99 * turns; // L0: none, the arc is not drawn
    const double along = turns * (end[ax.linear] - start[ax.linear]);
    if (chords < 1 || !std::isfinite(alpha + beta + c1 + c2 + radius + along + start[ax.linear]))
        return; // an arithmetic failure ends this arc only
    const std::int64_t n = std::int64_t(chords);
    // The points lie at equal angle steps. Their sines and cosines come from a rotation by
    // one step, computed afresh every 16 points so that rounding cannot build up.
    const double step = (beta - alpha) / chords;
    const double cs = std::cos(step), ss = std::sin(step);
    double co = 1, si = 0;
    TAxes p = cur_; // rotary and secondary axes as they are now
    for (std::int64_t k = 0; k <= n && !Stopping(); ++k) {
        if (k % 16 == 0) {
            const double phi = alpha + double(k) * (beta - alpha) / chords;
            co = std::cos(phi);
            si = std::sin(phi);
        } else {
            const double c = co * cs - si * ss;
            si = si * cs + co * ss;
            co = c;
        }
        p[ax.first] = c1 + radius * co;
        p[ax.second] = c2 + radius * si;
        // The fraction first: along * k alone may overflow where the result does not.
        p[ax.linear] = start[ax.linear] + along * (double(k) / chords);
        AddLineSegment(p);
    }
}
