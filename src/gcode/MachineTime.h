#pragma once
// How long a machine takes for a list of moves, as a motion planner drives it: each move
// speeds up and slows down within the axes' accelerations (a trapezoidal speed profile), the
// speed through a corner is limited by the junction deviation rule, and the planner looks
// ahead over all following moves so that a chain of short segments is not stopped at every
// joint. Rapids run at the axes' maximum rates.

#include <vector>

/// One axis of the machine: its fastest rate (mm/min) and its acceleration (mm/s²).
struct TMachineAxis {
    double maxRate = 5000;
    double accel = 500;
};

struct TMachineProfile {
    TMachineAxis x, y, z{2000, 200};
    double maxFeed = 5000;           ///< mm/min: no programmed feed is faster
    double junctionDeviation = 0.01; ///< mm: how far a corner may be rounded at speed
    double toolChangeSeconds = 10;

    /// Empty when every value is usable (positive and finite), else what is not.
    const char* Problem() const;
};

/// One step of the program: a move to (x, y, z) (rapid or at `feed` mm/min), a dwell of
/// `dwell` seconds, or a tool change (no move then).
struct TMotion {
    double x = 0, y = 0, z = 0;
    bool rapid = false;
    double feed = 0; ///< mm/min; <= 0 or not finite: the move cannot run (counted as no time)
    double dwell = 0;
    bool toolChange = false;
};

struct TMachineTime {
    double seconds = 0;
    /// When each step starts (seconds from the start), when asked for.
    std::vector<double> starts;
    /// Steps that could not be timed (a feed move without a usable feed): counted as no time.
    long long untimed = 0;
};

/// The time of `steps` from (0, 0, 0) at rest, ending at rest. A profile with an unusable
/// value (see Problem) gives no time at all.
TMachineTime MachineSeconds(const std::vector<TMotion>& steps, const TMachineProfile& profile,
                            bool withStarts = false);
