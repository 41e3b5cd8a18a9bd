// Machine time against closed-form answers: a trapezoid on a long move, a triangle on a short
// one, rapids at the axes' rates, corners at the junction deviation's speed, a circle of
// chords at constant speed, dwells and tool changes; and profiles and moves it cannot time.

#include "gcode/MachineTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

/// Every axis 100 mm/s (6000 mm/min) and 100 mm/s², corners rounded by at most 0.01 mm.
TMachineProfile Profile() {
    TMachineProfile p;
    p.x = p.y = p.z = {6000, 100};
    p.maxFeed = 6000;
    p.junctionDeviation = 0.01;
    p.toolChangeSeconds = 10;
    return p;
}

TMotion Feed(double x, double y, double f) {
    TMotion m;
    m.x = x, m.y = y, m.feed = f;
    return m;
}

/// A move from `e` to `x` (mm/s) over `d` mm cruising at `v` with acceleration `a`.
double Trapezoid(double d, double e, double x, double v, double a) {
    return (v - e) / a + (v - x) / a +
           (d - (v * v - e * e) / (2 * a) - (v * v - x * x) / (2 * a)) / v;
}

} // namespace

TEST(MachineTime, ClosedFormAnswers) {
    const double a = 100, v = 10; // F600
    // The speed through a square's corner: the circle that keeps within 0.01 of it.
    const double s = std::sqrt(0.5), vj = std::sqrt(a * 0.01 * s / (1 - s));
    double circle = 0;
    std::vector<TMotion> chords;
    for (int k = 1; k <= 360; ++k) {
        const double t = k * std::numbers::pi / 180;
        chords.push_back(Feed(50 * std::cos(t) - 50, 50 * std::sin(t), 600));
        circle = 360 * 2 * 50 * std::sin(std::numbers::pi / 360);
    }
    TMotion rapid;
    rapid.x = 100, rapid.y = 100, rapid.rapid = true;
    TMotion dwell, change;
    dwell.dwell = 2.5;
    change.toolChange = true;
    const struct {
        const char* name;
        std::vector<TMotion> steps;
        double want;
    } cases[] = {
        {"a long move: d/v + v/a", {Feed(100, 0, 600)}, 100 / v + v / a},
        {"too short to reach the feed: 2 sqrt(d/a)", {Feed(0.5, 0, 600)}, 2 * std::sqrt(0.5 / a)},
        // Diagonal: each axis at its own limit, so 141 mm/s and 141 mm/s² along the move.
        {"a rapid across both axes", {rapid}, 1 + 1},
        {"a square: its corners at the junction speed",
         {Feed(100, 0, 600), Feed(100, 100, 600), Feed(0, 100, 600), Feed(0, 0, 600)},
         Trapezoid(100, 0, vj, v, a) + 2 * Trapezoid(100, vj, vj, v, a) +
             Trapezoid(100, vj, 0, v, a)},
        {"a circle of 360 chords: at the feed all round", chords, circle / v + v / a},
        // The machine stops for a dwell and a tool change: two moves from rest to rest.
        {"a dwell and a tool change between two moves",
         {Feed(100, 0, 600), dwell, change, Feed(200, 0, 600)},
         2 * (100 / v + v / a) + 2.5 + 10},
        {"a feed above the machine's: the machine's",
         {Feed(100, 0, 1e12)},
         100 / 100.0 + 100.0 / a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMachineTime t = MachineSeconds(c.steps, Profile());
        EXPECT_NEAR(t.seconds, c.want, c.want * 0.001);
        EXPECT_EQ(t.untimed, 0);
    }
}

TEST(MachineTime, StartsOfEachStep) {
    TMotion dwell;
    dwell.dwell = 3;
    const TMachineTime t =
        MachineSeconds({Feed(100, 0, 600), dwell, Feed(200, 0, 600)}, Profile(), true);
    ASSERT_EQ(t.starts.size(), 3u);
    EXPECT_EQ(t.starts[0], 0);
    EXPECT_NEAR(t.starts[1], 10.1, 1e-9);
    EXPECT_NEAR(t.starts[2], 13.1, 1e-9);
}

// What cannot be timed gives a figure all the same: never a division by zero, INF or NAN.
TEST(MachineTime, BadProfilesAndMoves) {
    for (const auto& change :
         {+[](TMachineProfile& p) { p.x.accel = 0; }, +[](TMachineProfile& p) { p.y.maxRate = -1; },
          +[](TMachineProfile& p) { p.maxFeed = NAN; },
          +[](TMachineProfile& p) { p.junctionDeviation = -0.01; }}) {
        TMachineProfile p = Profile();
        change(p);
        EXPECT_NE(std::string(p.Problem()), "");
        EXPECT_EQ(MachineSeconds({Feed(100, 0, 600)}, p).seconds, 0);
    }
    EXPECT_EQ(std::string(Profile().Problem()), "");
    // F0, a NAN point and an endless coordinate are not timed; the moves around them are.
    TMotion nan = Feed(NAN, 0, 600), far = Feed(1e308 * 10, 0, 600);
    const TMachineTime t = MachineSeconds(
        {Feed(100, 0, 0), Feed(100, 0, 600), nan, far, Feed(200, 0, 600)}, Profile());
    EXPECT_EQ(t.untimed, 3);
    EXPECT_TRUE(std::isfinite(t.seconds));
    EXPECT_NEAR(t.seconds, 100 / 10.0 + 0.1, 1e-6); // only the last move, 100 to 200
    // A corner at no deviation is passed at rest.
    TMachineProfile sharp = Profile();
    sharp.junctionDeviation = 0;
    EXPECT_NEAR(MachineSeconds({Feed(100, 0, 600), Feed(100, 100, 600)}, sharp).seconds,
                2 * (100 / 10.0 + 0.1), 1e-9);
}
