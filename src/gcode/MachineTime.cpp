#include "gcode/MachineTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Usable(double v) {
    return v > 0 && std::isfinite(v);
}

/// The time for `length` from speed `entry` to `exit`, at most `speed`, with acceleration
/// `accel` (all > 0 but the end speeds, which the planner keeps reachable).
double MoveSeconds(double length, double entry, double exit, double speed, double accel) {
    const double up = std::max(0.0, (speed * speed - entry * entry) / (2 * accel));
    const double down = std::max(0.0, (speed * speed - exit * exit) / (2 * accel));
    if (up + down <= length)
        return (speed - entry) / accel + (speed - exit) / accel + (length - up - down) / speed;
    // No cruise: up to the highest speed the length allows, then down again.
    const double peak =
        std::sqrt(std::max(0.0, (2 * accel * length + entry * entry + exit * exit) / 2));
    return std::max(0.0, peak - entry) / accel + std::max(0.0, peak - exit) / accel;
}

} // namespace

const char* TMachineProfile::Problem() const {
    for (const TMachineAxis* a : {&x, &y, &z}) {
        if (!Usable(a->maxRate)) return "an axis's maximum rate must be above 0";
        if (!Usable(a->accel)) return "an axis's acceleration must be above 0";
    }
    if (!Usable(maxFeed)) return "the maximum feed must be above 0";
    if (!(junctionDeviation >= 0) || !std::isfinite(junctionDeviation))
        return "the junction deviation must be 0 or more";
    if (!(toolChangeSeconds >= 0) || !std::isfinite(toolChangeSeconds))
        return "the tool change time must be 0 or more";
    return "";
}

TMachineTime MachineSeconds(const std::vector<TMotion>& steps, const TMachineProfile& profile,
                            bool withStarts) {
    TMachineTime out;
    if (*profile.Problem()) return out;
    // The moves as the planner sees them: length, direction, top speed and acceleration (mm,
    // mm/s, mm/s²), and the highest speed at their start (0 after a stop).
    struct TMove {
        std::size_t step;
        double length, ux, uy, uz, speed, accel, junction, entry = 0;
        bool chained; ///< goes on from the move before without a stop
    };
    std::vector<TMove> moves;
    std::vector<double> extra(steps.size(), 0.0); // dwells and tool changes
    double px = 0, py = 0, pz = 0;
    bool chained = false;
    const TMachineAxis* axes[3] = {&profile.x, &profile.y, &profile.z};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TMotion& s = steps[i];
        if (s.toolChange || s.dwell > 0) {
            if (s.toolChange) extra[i] += profile.toolChangeSeconds;
            if (s.dwell > 0 && std::isfinite(s.dwell)) extra[i] += s.dwell;
            chained = false;
            continue;
        }
        const double dx = s.x - px, dy = s.y - py, dz = s.z - pz;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!std::isfinite(length)) {
            ++out.untimed;
            chained = false;
            if (std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z))
                px = s.x, py = s.y, pz = s.z;
            continue;
        }
        px = s.x, py = s.y, pz = s.z;
        if (length <= 1e-12) continue;
        const double u[3] = {dx / length, dy / length, dz / length};
        double speed = std::numeric_limits<double>::infinity();
        double accel = speed;
        for (int a = 0; a < 3; ++a) {
            if (std::fabs(u[a]) < 1e-15) continue;
            speed = std::min(speed, axes[a]->maxRate / 60 / std::fabs(u[a]));
            accel = std::min(accel, axes[a]->accel / std::fabs(u[a]));
        }
        if (!s.rapid) {
            if (!Usable(s.feed)) {
                ++out.untimed;
                chained = false;
                continue;
            }
            speed = std::min(speed, std::min(s.feed, profile.maxFeed) / 60);
        }
        TMove m{i, length, u[0], u[1], u[2], speed, accel, 0, 0, chained};
        if (chained) {
            // The junction deviation rule: through a corner at the speed whose centripetal
            // acceleration on a circle that keeps within the deviation of the corner is the
            // acceleration allowed.
            const TMove& p = moves.back();
            const double cosTheta = -(p.ux * m.ux + p.uy * m.uy + p.uz * m.uz);
            double v;
            if (cosTheta < -0.999999) {
                v = std::numeric_limits<double>::infinity(); // straight on
            } else if (cosTheta > 0.999999) {
                v = 0; // straight back
            } else {
                const double sinHalf = std::sqrt(0.5 * (1 - cosTheta));
                const double radius = profile.junctionDeviation * sinHalf / (1 - sinHalf);
                v = std::sqrt(std::min(p.accel, m.accel) * radius);
            }
            m.junction = std::min({v, p.speed, m.speed});
        }
        moves.push_back(m);
        chained = true;
    }
    // Backward: each move must be able to slow down to what the next one starts with (every
    // chain ends at rest); forward: and to speed up to it from what it starts with.
    const std::size_t n = moves.size();
    double next = 0;
    for (std::size_t k = n; k-- > 0;) {
        TMove& m = moves[k];
        const bool chainedOn = k + 1 < n && moves[k + 1].chained;
        const double exit = chainedOn ? next : 0;
        m.entry =
            m.chained ? std::min(m.junction, std::sqrt(exit * exit + 2 * m.accel * m.length)) : 0;
        next = m.entry;
    }
    for (std::size_t k = 1; k < n; ++k)
        if (moves[k].chained) {
            const TMove& p = moves[k - 1];
            moves[k].entry =
                std::min(moves[k].entry, std::sqrt(p.entry * p.entry + 2 * p.accel * p.length));
        }
    std::vector<double> moveSeconds(steps.size(), 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const TMove& m = moves[k];
        const double exit = k + 1 < n && moves[k + 1].chained ? moves[k + 1].entry : 0;
        moveSeconds[m.step] = MoveSeconds(m.length, m.entry, exit, m.speed, m.accel);
    }
    if (withStarts) out.starts.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (withStarts) out.starts.push_back(out.seconds);
        out.seconds += moveSeconds[i] + extra[i];
    }
    return out;
}
