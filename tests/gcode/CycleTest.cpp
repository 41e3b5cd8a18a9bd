// Canned cycles (the cycle words, the depth, the plunge after a move, G80, L0), hole
// patterns (bolt circle, arc, line and grid of holes, with and without the Haas codes) and
// circle milling G12/G13.

#include "GcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The record colours the tests expect for feed moves and for rapid moves.
constexpr std::uint32_t white = 0xFFFFFF, rapid = 0xFFAC00;
// Multiplies degrees into radians for the circle points below.
constexpr double degree = M_PI / 180;

// Builds options from the defaults with one change applied; a captureless lambda converts to the
// function pointer.
TInterpreterOptions With(void (*set)(TInterpreterOptions&)) {
    TInterpreterOptions o;
    set(o);
    return o;
}

// With this option G70, G71 and G72 are hole patterns, and G34 and G37.1 are not.
const TInterpreterOptions haas = With([](TInterpreterOptions& o) { o.haas = true; });
// Lathe code system A, where G90, G92 and G94 start turning cycles.
const TInterpreterOptions latheA =
    With([](TInterpreterOptions& o) { o.machine = TMachine::LatheA; });
// Lathe code system B, where the hole patterns and these turning cycles do not exist.
const TInterpreterOptions latheB =
    With([](TInterpreterOptions& o) { o.machine = TMachine::LatheB; });

/// The point at `angle` degrees on the circle of radius r about (cx, cy), at height z.
TPoint OnCircle(double cx, double cy, double r, double angle, double z = 0) {
    // Angles count counter-clockwise from +X, so 90 degrees lies at (cx, cy + r).
    return {cx + r * std::cos(angle * degree), cy + r * std::sin(angle * degree), z};
}

// ---- cycle words --------------------------------------------------------------------------

struct TCycleWordCase {
    const char* name;
    const char* word;
    bool cycle;
    TInterpreterOptions options = {};
};

class CycleWordTest : public ::testing::TestWithParam<TCycleWordCase> {};

// A cycle word turns the cycle on and makes the positioning moves rapid; any other word
// leaves both alone.
TEST_P(CycleWordTest, StartsACycleOrNot) {
    const TCycleWordCase& c = GetParam();
    // The word shares a block with Y2 after a G1, so the motion mode read afterwards shows whether
    // the word replaced the feed mode.
    TProgramRun run(std::string("G1 X1\n") + c.word + " Y2", c.options);
    run.Run();
    EXPECT_EQ(run.interpreter.cycleActive(), c.cycle);
    // While a cycle is on, the motion mode is 0 (rapid); otherwise the G1 from the first block
    // stays.
    EXPECT_EQ(run.interpreter.motionMode(), c.cycle ? 0 : 1);
}

// In a mill any G70 … G89 listed here starts a cycle, while G80, G69, G90, G94 and G81.5 do not;
// with the Haas option G70 … G72 become patterns but G81 stays a cycle; only lathe A turns G90,
// G92 and G94 into cycles.
INSTANTIATE_TEST_SUITE_P(
    Words, CycleWordTest,
    ::testing::Values(TCycleWordCase{"G70", "G70", true}, TCycleWordCase{"G72", "G72", true},
                      TCycleWordCase{"G73", "G73", true}, TCycleWordCase{"G76", "G76", true},
                      TCycleWordCase{"G79", "G79", true}, TCycleWordCase{"G81", "G81", true},
                      TCycleWordCase{"G83", "G83", true}, TCycleWordCase{"G89", "G89", true},
                      TCycleWordCase{"G80", "G80", false}, TCycleWordCase{"G69", "G69", false},
                      TCycleWordCase{"G90", "G90", false}, TCycleWordCase{"G94", "G94", false},
                      TCycleWordCase{"G81Point5", "G81.5", false},
                      // With the Haas option G70 ... G72 are hole patterns.
                      TCycleWordCase{"HaasG70", "G70 I5 L1", false, haas},
                      TCycleWordCase{"HaasG71", "G71 I5 L1", false, haas},
                      TCycleWordCase{"HaasG72", "G72 I5 L1", false, haas},
                      TCycleWordCase{"HaasG81", "G81", true, haas},
                      // Lathe code system A: G90, G92 and G94 are turning cycles.
                      TCycleWordCase{"LatheAG90", "G90", true, latheA},
                      TCycleWordCase{"LatheAG92", "G92", true, latheA},
                      TCycleWordCase{"LatheAG94", "G94", true, latheA},
                      TCycleWordCase{"LatheBG90", "G90", false, latheB},
                      TCycleWordCase{"LatheBG94", "G94", false, latheB}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- drilling -----------------------------------------------------------------------------

struct TDrillCase {
    const char* name;
    const char* program;
    std::vector<TPoint> points;
};

class DrillingTest : public ::testing::TestWithParam<TDrillCase> {};

// Each case lists every record: a positioning move, the plunge to the depth and the way back up,
// repeated at each later position.
TEST_P(DrillingTest, PlungesAfterEachMove) {
    const TDrillCase& c = GetParam();
    EXPECT_TRUE(NearAll(Points(RunProgram(c.program)), c.points)) << c.program;
}

// Worked example: G81 X10 Y10 Z-5 R1 from height 0 goes to (10, 10, 0), down to Z −5 and back up
// to 0, the height the cycle started from, not R 1; in G91, Z −5 counts from the height of 2, so
// the hole bottom is −3 and X10 steps on to 20; L0 only positions, and the next X20 drills; blocks
// with no axis word do not plunge, but a J word alone plunges at the same point.
INSTANTIATE_TEST_SUITE_P(
    Programs, DrillingTest,
    ::testing::Values(
        TDrillCase{"Absolute", "G81 X10 Y10 Z-5 R1", {{10, 10, 0}, {10, 10, -5}, {10, 10, 0}}},
        TDrillCase{"FromTheCurrentHeight",
                   "G0 Z3\nG81 X5 Z-2",
                   {{0, 0, 3}, {5, 0, 3}, {5, 0, -2}, {5, 0, 3}}},
        TDrillCase{
            "RepeatsAtTheNextPosition",
            "G81 X10 Y10 Z-5 R1\nX20",
            {{10, 10, 0}, {10, 10, -5}, {10, 10, 0}, {20, 10, 0}, {20, 10, -5}, {20, 10, 0}}},
        TDrillCase{"G80EndsTheCycle",
                   "G81 X10 Y10 Z-5 R1\nG80\nX30",
                   {{10, 10, 0}, {10, 10, -5}, {10, 10, 0}, {30, 10, 0}}},
        TDrillCase{"G80InTheBlockOfTheMove",
                   "G81 X10 Z-5\nG80 X30",
                   {{10, 0, 0}, {10, 0, -5}, {10, 0, 0}, {30, 0, 0}}},
        TDrillCase{"Incremental",
                   "G0 Z2\nG91 G81 X10 Y10 Z-5\nX10",
                   {{0, 0, 2},
                    {10, 10, 2},
                    {10, 10, -3},
                    {10, 10, 2},
                    {20, 10, 2},
                    {20, 10, -3},
                    {20, 10, 2}}},
        // G18: the depth is a Y word; G19: an X word. The word does not move the block.
        TDrillCase{"PlaneG18DrillsAlongY", "G18 G81 X5 Z3 Y-4", {{5, 0, 3}, {5, -4, 3}, {5, 0, 3}}},
        TDrillCase{"PlaneG19DrillsAlongX", "G19 G81 Y5 Z3 X-4", {{0, 5, 3}, {-4, 5, 3}, {0, 5, 3}}},
        TDrillCase{"L0OnlyPositions",
                   "G81 X10 Z-5 L0\nX20",
                   {{10, 0, 0}, {20, 0, 0}, {20, 0, -5}, {20, 0, 0}}},
        TDrillCase{"OtherLDrillsOnce", "G81 X10 Z-5 L3", {{10, 0, 0}, {10, 0, -5}, {10, 0, 0}}},
        TDrillCase{"NoAxisWordNoPlunge",
                   "G81 X10 Z-5\nF200\nM8\nS1000",
                   {{10, 0, 0}, {10, 0, -5}, {10, 0, 0}}},
        TDrillCase{"ACentreWordPlunges",
                   "G81 X10 Z-5 L0\nJ1",
                   {{10, 0, 0}, {10, 0, 0}, {10, 0, -5}, {10, 0, 0}}},
        TDrillCase{"AfterAFeedMove",
                   "G81 X10 Z-5 L0\nG1 X20",
                   {{10, 0, 0}, {20, 0, 0}, {20, 0, -5}, {20, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// r[1] is the positioning move, r[2] and r[3] go down and back up, all in the rapid colour; after
// G80 the G1 is back to white and solid.
TEST(Drilling, PositioningIsRapidAndThePlungeKeepsThePen) {
    TProgramRun run("G1 X5\nG81 X10 Y10 Z-5 R1\nG80\nG1 X0");
    run.Run();
    const auto r = run.Records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1].color, rapid);
    EXPECT_EQ(r[1].style, psDot);
    EXPECT_EQ(r[2].color, rapid);
    EXPECT_EQ(r[3].color, rapid);
    EXPECT_EQ(r[4].color, white);
    EXPECT_EQ(r[4].style, psSolid);
    EXPECT_FALSE(run.interpreter.cycleActive());
}

// ---- hole patterns ------------------------------------------------------------------------

struct TPatternCase {
    const char* name;
    const char* program;
    std::vector<TPoint> points;
    TPoint position;
    TInterpreterOptions options = {};
};

class HolePatternTest : public ::testing::TestWithParam<TPatternCase> {};

// The position is checked apart from the records, because some patterns end away from their last
// hole.
TEST_P(HolePatternTest, VisitsTheHoles) {
    const TPatternCase& c = GetParam();
    TProgramRun run(c.program, c.options);
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), c.points)) << c.program;
    const TAxes& p = run.interpreter.position();
    EXPECT_TRUE(Near({p[axX], p[axY], p[axZ]}, c.position)) << c.program;
}

// Worked example: G34 X0 Y0 I50 J0 K4 places four holes at 0, 90, 180 and 270 degrees on radius
// 50; K2.6 steps by 360 / 2.6 but rounds to three holes; K −4 goes clockwise; K0 makes no hole but
// the position takes the block's X3 Y4; the Haas codes first move to the centre; the line of holes
// ends its position one spacing past the last hole, (30, 0) after the holes at 0, 10 and 20; the
// grid runs back along every other row.
INSTANTIATE_TEST_SUITE_P(
    Programs, HolePatternTest,
    ::testing::Values(
        TPatternCase{"BoltCircle",
                     "G34 X0 Y0 I50 J0 K4",
                     {{50, 0, 0}, {0, 50, 0}, {-50, 0, 0}, {0, -50, 0}},
                     {0, -50, 0}},
        TPatternCase{"BoltCircleHaas",
                     "G70 I50 J0 L4",
                     {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {-50, 0, 0}, {0, -50, 0}},
                     {0, -50, 0},
                     haas},
        TPatternCase{"BoltCircleAboutTheBlocksPoint",
                     "G0 X5 Y5 Z2\nG34 X10 I10 J90 K2",
                     {{5, 5, 2}, {10, 15, 2}, {10, -5, 2}},
                     {10, -5, 2}},
        // The angle step uses the count as written; the number of holes is rounded.
        TPatternCase{
            "BoltCircleFractionalCount",
            "G34 X0 Y0 I10 J0 K2.6",
            {OnCircle(0, 0, 10, 0), OnCircle(0, 0, 10, 360 / 2.6), OnCircle(0, 0, 10, 720 / 2.6)},
            OnCircle(0, 0, 10, 720 / 2.6)},
        TPatternCase{"BoltCircleNegativeCount",
                     "G34 X0 Y0 I10 J0 K-4",
                     {{10, 0, 0}, {0, -10, 0}, {-10, 0, 0}, {0, 10, 0}},
                     {0, 10, 0}},
        TPatternCase{"BoltCircleNoHoles", "G34 X3 Y4 I10 J0 K0", {}, {3, 4, 0}},
        TPatternCase{
            "BoltCircleInG18", "G18\nG34 X0 Y0 I10 J90 K2", {{0, 10, 0}, {0, -10, 0}}, {0, -10, 0}},
        TPatternCase{"ArcOfHoles",
                     "G36 X0 Y0 I10 J90 P45 K3",
                     {OnCircle(0, 0, 10, 90), OnCircle(0, 0, 10, 135), OnCircle(0, 0, 10, 180)},
                     {-10, 0, 0}},
        TPatternCase{"ArcOfHolesHaas",
                     "G0 X1\nG71 X0 Y0 I10 J90 K45 L3",
                     {{1, 0, 0},
                      {0, 0, 0},
                      OnCircle(0, 0, 10, 90),
                      OnCircle(0, 0, 10, 135),
                      OnCircle(0, 0, 10, 180)},
                     {-10, 0, 0},
                     haas},
        TPatternCase{"LineOfHoles",
                     "G35 X0 Y0 I10 J0 K3",
                     {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}},
                     {30, 0, 0}},
        TPatternCase{"LineOfHolesAtAnAngle",
                     "G0 X1 Y1\nG35 X0 Y0 I10 J90 K2",
                     {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 10, 0}},
                     {0, 20, 0}},
        TPatternCase{"LineOfHolesHaas",
                     "G72 X0 Y0 I10 J0 L3",
                     {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}},
                     {30, 0, 0},
                     haas},
        TPatternCase{"Grid",
                     "G37.1 X0 Y0 I10 P3 J5 K2",
                     {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 5, 0}, {10, 5, 0}, {0, 5, 0}},
                     {0, 5, 0}},
        TPatternCase{"GridOddRows",
                     "G37.1 X0 Y0 I10 P2 J5 K3",
                     {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 10, 0}, {10, 10, 0}},
                     {10, 10, 0}},
        // Without the pattern the words are an ordinary rapid move.
        TPatternCase{"HaasHasNoG34", "G34 X5 Y5 I50 J0 K4", {{5, 5, 0}}, {5, 5, 0}, haas},
        TPatternCase{"HaasHasNoGrid", "G37.1 X5 Y5 I10 P3 J5 K2", {{5, 5, 0}}, {5, 5, 0}, haas},
        TPatternCase{"LatheHasNoPatterns", "G34 X5 Y5 I50 J0 K4", {{5, 5, 0}}, {5, 5, 0}, latheB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HolePattern, DrillsAtEachHoleButNotAfterThePattern) {
    // G34 has no X or Y, so its centre is the current point (0, 0); the cycle was started with L0,
    // so it drilled nothing there.
    TProgramRun run("G0 Z2\nG81 X0 Y0 Z-5 L0\nG34 I10 J0 K2");
    run.Run();
    // The move to the pattern's centre is not drilled; each hole gets its own move, plunge to −5
    // and return to 2.
    EXPECT_TRUE(NearAll(Points(run.Records()), {{0, 0, 2},
                                                {0, 0, 2},
                                                {10, 0, 2},
                                                {10, 0, -5},
                                                {10, 0, 2},
                                                {-10, 0, 2},
                                                {-10, 0, -5},
                                                {-10, 0, 2}}));
    // The pattern leaves the cycle on for later blocks.
    EXPECT_TRUE(run.interpreter.cycleActive());
}

TEST(HolePattern, MovesAreDottedRapidsThenThePenIsSolidAgain) {
    // Everything between the first G1 and G80 draws as dotted rapids; the G1 after G80 draws solid
    // white again.
    const auto r = RunProgram("G1 X1\nG81 Z-5 L0\nG35 X0 Y0 I10 J0 K2\nG80\nG1 X3");
    ASSERT_EQ(r.size(), 9u);
    for (std::size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(r[i].color, rapid) << i;
        EXPECT_EQ(r[i].style, psDot) << i;
    }
    EXPECT_EQ(r[8].color, white);
    EXPECT_EQ(r[8].style, psSolid);
}

// ---- circle milling -----------------------------------------------------------------------

struct TCircleMillingCase {
    const char* name;
    // Only the last 1001 records are checked, so earlier blocks may draw anything.
    const char* program; ///< the circles are the program's last block
    TPoint centre;
    double radius;
    bool clockwise;
    // Follows the motion mode from before the block: rapid if none was set or after G0, white
    // after G1.
    std::uint32_t backColor; ///< the move back to the centre
};

class CircleMillingTest : public ::testing::TestWithParam<TCircleMillingCase> {};

// Ten full circles with radii I/10 ... I, 100 points each, each starting and ending at the
// -X side, then the block's own move back to the centre.
TEST_P(CircleMillingTest, TenCirclesThenBackToTheCentre) {
    const TCircleMillingCase& c = GetParam();
    TProgramRun run(c.program);
    run.Run();
    const auto all = run.Records();
    ASSERT_GE(all.size(), 1001u);
    // The last 1001 records: ten circles of 100 points (indices 0 … 999) and the move back at
    // index 1000.
    const std::vector<TBackplotLine> r(all.end() - 1001, all.end());
    for (int n = 0; n < 10; ++n) {
        // Circle n has radius (n + 1) tenths of I; for I 10 the radii are 1, 2, … 10.
        const double radius = c.radius * (n + 1) / 10;
        const TPoint side = {c.centre.x - radius, c.centre.y, c.centre.z};
        const std::size_t first = std::size_t(n) * 100;
        EXPECT_TRUE(Near(PointOf(r[first]), side)) << "circle " << n;
        // The end point is only near the start, within 1e-9, because it comes from the cosine of a
        // full turn.
        EXPECT_TRUE(Near(PointOf(r[first + 99]), side, 1e-9)) << "circle " << n;
        // The second point shows the sense: clockwise goes up from the -X side.
        EXPECT_EQ(r[first + 1].y > c.centre.y, c.clockwise) << "circle " << n;
        for (std::size_t i = first; i < first + 100; ++i) {
            // Every point lies on the circle about the centre in the plane, and Z stays that of
            // the centre.
            EXPECT_NEAR(std::hypot(r[i].x - c.centre.x, r[i].y - c.centre.y), radius, 1e-9)
                << "circle " << n << " point " << i - first;
            EXPECT_EQ(r[i].z, c.centre.z);
        }
    }
    EXPECT_TRUE(Near(PointOf(r[1000]), c.centre));
    EXPECT_EQ(r[1000].color, c.backColor);
    const TAxes& p = run.interpreter.position();
    EXPECT_TRUE(Near({p[axX], p[axY], p[axZ]}, c.centre));
}

// G12 goes clockwise and G13 counter-clockwise; the centre is the current point, so after G0 X5
// Y-3 Z2 the circles lie at Z 2.
INSTANTIATE_TEST_SUITE_P(
    Programs, CircleMillingTest,
    ::testing::Values(
        TCircleMillingCase{"G12", "G12 I10", {0, 0, 0}, 10, true, rapid},
        TCircleMillingCase{"G13", "G13 I10", {0, 0, 0}, 10, false, rapid},
        TCircleMillingCase{
            "AboutTheCurrentPoint", "G0 X5 Y-3 Z2\nG13 I4", {5, -3, 2}, 4, false, rapid},
        TCircleMillingCase{"BackInFeed", "G1 X1\nG12 I5", {1, 0, 0}, 5, true, white}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircleMilling, StartsFromTheCurrentPoint) {
    // One record for the G0 and 1001 for G12; the first circle starts at X 5 − 1 = 4 and the
    // second at X 5 − 2 = 3.
    const auto r = RunProgram("G0 X5 Y5\nG12 I10");
    ASSERT_EQ(r.size(), 1002u);
    EXPECT_TRUE(Near(PointOf(r[1]), {4, 5, 0})); // the first circle, radius 1
    EXPECT_TRUE(Near(PointOf(r[101]), {3, 5, 0}));
}

TEST(CircleMilling, NeedsI) {
    EXPECT_TRUE(
        NearAll(Points(RunProgram("G1 X1\nG12 X5\nG13 Y2")), {{1, 0, 0}, {5, 0, 0}, {5, 2, 0}}));
}

} // namespace
