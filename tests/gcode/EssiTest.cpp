// The ESSI reader.

#include "GcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds the options that select the ESSI reader; every other option keeps its default value.
TInterpreterOptions Essi() {
    TInterpreterOptions o;
    o.machine = TMachine::Essi;
    return o;
}

// Each line moves relative to the previous point, so -200+0 taken from (1000, 500) ends at (800,
// 500). The first line "+1000+500\n" covers characters 0 to 9, its newline included, which is why
// the second record starts at 10.
TEST(Essi, TwoNumbersAreAStraightMove) {
    TProgramRun run("+1000+500\n-200+0\n", Essi());
    run.Run();
    const auto r = run.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(Near(PointOf(r[0]), {1000, 500, 0}));
    EXPECT_TRUE(Near(PointOf(r[1]), {800, 500, 0}));
    EXPECT_EQ(r[0].color, 0xFFFFFFu);
    EXPECT_EQ(r[0].style, psSolid);
    EXPECT_EQ(r[0].visible, 1);
    EXPECT_EQ(r[0].posvon, 0);
    EXPECT_EQ(r[0].posbis, 9);
    EXPECT_EQ(r[1].posvon, 10);
}

TEST(Essi, FiveAndSixSwitchRapidMoves) {
    const auto r = RunProgram("5\n+1000+500\n6\n+1+1", Essi());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].color, 0xFFAC00u);
    EXPECT_EQ(r[0].style, psDot);
    EXPECT_EQ(r[1].color, 0xFFFFFFu);
    EXPECT_EQ(r[1].style, psSolid);
}

// The g1, g2 and g3 colours are set only to show that ESSI moves and arcs keep their own colours.
TEST(Essi, TheColoursAreFixed) {
    TInterpreterOptions o = Essi();
    o.colors.g1 = 1;
    o.colors.g2 = 2;
    o.colors.g3 = 3;
    const auto r = RunProgram("+10+0\n+100+0+50+0+", o);
    EXPECT_EQ(r.front().color, 0xFFFFFFu);
    EXPECT_EQ(r.back().color, 0x0000FFu);
}

// The five items are read as end x, end y, centre x, centre y and a direction sign: from (0, 0) to
// (100, 0) around (50, 0), which gives radius 50, drawn as 100 records.
TEST(Essi, FiveItemsAreAnArc) {
    const auto ccw = RunProgram("+100+0+50+0+", Essi());
    ASSERT_EQ(ccw.size(), 100u);
    for (const auto& rec : ccw) {
        EXPECT_NEAR(std::hypot(rec.x - 50, rec.y), 50, 1e-9);
        EXPECT_LE(rec.y, 1e-9); // increasing angle from pi: through (50, -50)
        EXPECT_EQ(rec.color, 0x0000FFu);
    }
    EXPECT_TRUE(Near(PointOf(ccw.back()), {100, 0, 0}, 1e-9));

    // A minus sign turns the other way, so the half circle stays above the x axis and takes
    // another colour.
    const auto cw = RunProgram("+100+0+50+0-", Essi());
    ASSERT_EQ(cw.size(), 100u);
    for (const auto& rec : cw) {
        EXPECT_GE(rec.y, -1e-9);
        EXPECT_EQ(rec.color, 0x00FF00u);
    }
}

// The next line starts from the arc's end at (100, 0), so +0+10 ends at (100, 10).
TEST(Essi, PositionsFollowTheMoves) {
    const auto r = RunProgram("+100+0+50+0+\n+0+10", Essi());
    ASSERT_EQ(r.size(), 101u);
    EXPECT_TRUE(Near(PointOf(r.back()), {100, 10, 0}, 1e-9));
}

TEST(Essi, UnreadableLinesAreSkipped) {
    const auto r = RunProgram("  \n%\nabc\n+1+2+3\n+1+x\n+1+2+3+4+5+6\n + 1 0 + 2 \n", Essi());
    ASSERT_EQ(r.size(), 1u); // only " + 1 0 + 2 ": items "+10" and "+2"
    EXPECT_TRUE(Near(PointOf(r[0]), {10, 2, 0}));
}

// One bad centre item drops the whole arc line; it is not read as zero.
TEST(Essi, FiveItemsWithAnUnreadableNumberAreSkipped) {
    EXPECT_TRUE(RunProgram("+100+0+5x+0+", Essi()).empty());
}

} // namespace
