// Arcs and helices: centre by I/J/K or by R, the chords, turns, and the machine options.

#include "GcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Colours the cases expect on the arc's records: G2 blocks record lime and G3 blocks red, and with
// swapArcs set the two trade places, as SwappedG2 and SwappedG3 show.
constexpr std::uint32_t lime = 0x00FF00, red = 0x0000FF;

// One arc case. The program is run and its last `records` records are taken as the arc. Each of
// them must lie on the circle of `radius` about `centre` within the chosen plane and carry
// `color`. Together they must run from `start` to `end` and pass `middle`.
struct TArcCase {
    const char* name;
    const char* program; ///< the arc is the program's last move
    // Holds 17, 18 or 19, after the plane-select codes; InPlane picks the two checked coordinates
    // from it.
    int plane;
    TPoint centre; ///< the coordinate along the plane's normal is not checked
    double radius;
    TPoint start, end, middle; ///< `middle`: a point the arc passes halfway
    // How many records the arc block adds at the end of the run; every case here expects 100.
    std::size_t records;
    std::uint32_t color;
    // Stays default-constructed unless a case passes Swap() or Lathe().
    TInterpreterOptions options = {};
};

/// The two coordinates of p in the plane.
std::pair<double, double> InPlane(const TPoint& p, int plane) {
    // Plane 18 maps to (x, z), plane 19 to (y, z), and 17 or any other value to (x, y), so the
    // coordinate along the normal never enters the radius check.
    switch (plane) {
    case 18:
        return {p.x, p.z};
    case 19:
        return {p.y, p.z};
    default:
        return {p.x, p.y};
    }
}

// Full 3-D distance, unlike InPlane: it measures how near a record comes to `middle`, so a helix's
// `middle` must carry its halfway depth, as the Helix case does with Z -1.
double Distance(const TPoint& a, const TPoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

class ArcTest : public ::testing::TestWithParam<TArcCase> {};

TEST_P(ArcTest, DrawsTheArc) {
    const TArcCase& c = GetParam();
    const auto all = RunProgram(c.program, c.options);
    // Guards the slice below: with fewer records than expected, all.end() minus the count would
    // point before the first record.
    ASSERT_GE(all.size(), c.records);
    // Copies only the trailing records, so earlier moves, such as the G0 X10 in some programs, are
    // not checked against the circle.
    const std::vector<TBackplotLine> arc(all.end() - std::ptrdiff_t(c.records), all.end());
    const auto [c1, c2] = InPlane(c.centre, c.plane);
    // Starts above any real distance so the first record always replaces it.
    double closest = 1e300;
    for (const auto& r : arc) {
        const auto [p1, p2] = InPlane(PointOf(r), c.plane);
        // The radius is checked in the plane only, which lets the Helix case pass although its
        // records drop in Z.
        EXPECT_NEAR(std::hypot(p1 - c1, p2 - c2), c.radius, 1e-9) << PointOf(r);
        EXPECT_EQ(r.color, c.color);
        closest = std::min(closest, Distance(PointOf(r), c.middle));
    }
    EXPECT_TRUE(Near(PointOf(arc.front()), c.start, 1e-9));
    // The bound below is half a chord of a full turn cut into 99 chords: for radius 5 that is
    // 5π/99 ≈ 0.159, so a record farther than that from `middle` shows the arc took another path.
    EXPECT_TRUE(Near(PointOf(arc.back()), c.end, 1e-9));
    // 99 chords per turn: some point lies within half a chord of the middle.
    EXPECT_LT(closest, c.radius * M_PI / 99) << "the arc does not pass " << c.middle;
}

// With swapArcs set, G2 draws like G3 and G3 like G2: SwappedG2 passes (5, -5) in red, and
// SwappedG3 passes (5, 5) in lime.
TInterpreterOptions Swap() {
    TInterpreterOptions o;
    o.swapArcs = true;
    return o;
}

// Only the machine is set; the cases show LatheA starting in plane 18, and LatheB staying in 18
// after a G17.
TInterpreterOptions Lathe(TMachine m) {
    TInterpreterOptions o;
    o.machine = m;
    return o;
}

// From (0, 0) to (10, 0) the half chord is 5, so R5, R-5 and the too small R1 all give the centre
// (5, 0). G17QuarterByRadius takes the short way about (10, 10), so its middle is 10 - 10/√2 ≈
// 2.929 on each axis. G17CentreCcw's middle is 10/√2 ≈ 7.071. FullCircle ends where it starts and
// passes (20, 0), opposite the start. Helix descends to Z -2 and is halfway at Z -1.
INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcTest,
    ::testing::Values(TArcCase{"G17RadiusCw",
                               "G2 X10 Y0 R5",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 5, 0},
                               100,
                               lime},
                      TArcCase{"G17RadiusCcw",
                               "G3 X10 Y0 R5",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, -5, 0},
                               100,
                               red},
                      TArcCase{"NegativeRadius",
                               "G2 X10 Y0 R-5",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 5, 0},
                               100,
                               lime},
                      TArcCase{"RadiusTooSmall",
                               "G2 X10 Y0 R1",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 5, 0},
                               100,
                               lime},
                      // The short way: about (10, 10), through its lower left.
                      TArcCase{"G17QuarterByRadius",
                               "G0 X10\nG2 X0 Y10 R10",
                               17,
                               {10, 10, 0},
                               10,
                               {10, 0, 0},
                               {0, 10, 0},
                               {2.9289321881345245, 2.9289321881345245, 0},
                               100,
                               lime},
                      TArcCase{"G17CentreCw",
                               "G2 X10 Y0 I5 J0",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 5, 0},
                               100,
                               lime},
                      TArcCase{"G17CentreCcw",
                               "G0 X10\nG3 X0 Y10 I-10 J0",
                               17,
                               {0, 0, 0},
                               10,
                               {10, 0, 0},
                               {0, 10, 0},
                               {7.0710678118654755, 7.0710678118654755, 0},
                               100,
                               red},
                      TArcCase{"G18RadiusCw",
                               "G18 G2 X10 Z0 R5",
                               18,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 0, -5},
                               100,
                               lime},
                      // A machine cuts one arc for R and for I/K: both run through Z -5.
                      TArcCase{"G18CentreCw",
                               "G18 G2 X10 Z0 I5 K0",
                               18,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 0, -5},
                               100,
                               lime},
                      TArcCase{"G18RadiusCcw",
                               "G18 G3 X10 Z0 R5",
                               18,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 0, 5},
                               100,
                               red},
                      TArcCase{"G18CentreCcw",
                               "G18 G3 X10 Z0 I5 K0",
                               18,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 0, 5},
                               100,
                               red},
                      TArcCase{"G19RadiusCw",
                               "G19 G2 Y10 Z0 R5",
                               19,
                               {0, 5, 0},
                               5,
                               {0, 0, 0},
                               {0, 10, 0},
                               {0, 5, 5},
                               100,
                               lime},
                      TArcCase{"G19CentreCw",
                               "G19 G2 Y10 Z0 J5 K0",
                               19,
                               {0, 5, 0},
                               5,
                               {0, 0, 0},
                               {0, 10, 0},
                               {0, 5, 5},
                               100,
                               lime},
                      TArcCase{"G19CentreCcw",
                               "G19 G3 Y10 Z0 J5 K0",
                               19,
                               {0, 5, 0},
                               5,
                               {0, 0, 0},
                               {0, 10, 0},
                               {0, 5, -5},
                               100,
                               red},
                      TArcCase{"FullCircle",
                               "G2 X0 Y0 I10 J0",
                               17,
                               {10, 0, 0},
                               10,
                               {0, 0, 0},
                               {0, 0, 0},
                               {20, 0, 0},
                               100,
                               lime},
                      TArcCase{"Helix",
                               "G2 X10 Y0 Z-2 R5",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, -2},
                               {5, 5, -1},
                               100,
                               lime},
                      TArcCase{"SwappedG2",
                               "G2 X10 Y0 R5",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, -5, 0},
                               100,
                               red,
                               Swap()},
                      TArcCase{"SwappedG3",
                               "G3 X10 Y0 I5",
                               17,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 5, 0},
                               100,
                               lime,
                               Swap()},
                      TArcCase{"LatheStartsInG18",
                               "G2 X10 Z0 R5",
                               18,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 0, -5},
                               100,
                               lime,
                               Lathe(TMachine::LatheA)},
                      TArcCase{"LatheIgnoresG17",
                               "G17 G2 X10 Z0 R5",
                               18,
                               {5, 0, 0},
                               5,
                               {0, 0, 0},
                               {10, 0, 0},
                               {5, 0, -5},
                               100,
                               lime,
                               Lathe(TMachine::LatheB)}),
    [](const auto& info) { return std::string(info.param.name); });

// In G91 the X0 Y0 end is the start itself, so L3 makes three full turns about (5, 0); record 99,
// after the first turn, sits at Z -1, and the last at Z -3.
TEST(Arcs, IncrementalTurnsMakeAHelix) {
    TProgramRun run("G91 G3 X0 Y0 Z-1 I5 L3");
    run.Run();
    const auto r = run.Records();
    // 298 is the start record plus 3 × 99 chords.
    ASSERT_EQ(r.size(), 298u); // 297 chords
    EXPECT_TRUE(Near(PointOf(r.front()), {0, 0, 0}));
    EXPECT_TRUE(Near(PointOf(r.back()), {0, 0, -3}, 1e-9));
    EXPECT_NEAR(r[99].z, -1, 1e-12);
    for (const auto& rec : r)
        EXPECT_NEAR(std::hypot(rec.x - 5, rec.y), 5, 1e-9);
    // The interpreter's position ends where the last chord does, at Z -3.
    EXPECT_TRUE(Near({run.interpreter.position()[axX], run.interpreter.position()[axY],
                      run.interpreter.position()[axZ]},
                     {0, 0, -3}));
}

// Without G91 the same block draws the same three turns down to Z -3, yet the position afterwards
// is the programmed Z -1, so the drawing and the position part ways.
TEST(Arcs, AbsoluteTurnsKeepTheProgrammedEnd) {
    TProgramRun run("G3 X0 Y0 Z-1 I5 L3");
    run.Run();
    const auto r = run.Records();
    ASSERT_EQ(r.size(), 298u);
    EXPECT_NEAR(r.back().z, -3, 1e-9);
    EXPECT_EQ(run.interpreter.position()[axZ], -1);
}

// A G2 with neither I/J/K nor R records no chords but still moves to (10, 3), so the only record
// is the G1's, at (10, 3, 1).
TEST(Arcs, WithoutCentreOrRadiusNothingIsDrawnButThePositionMoves) {
    TProgramRun run("G2 X10 Y3\nG1 Z1");
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{10, 3, 1}}));
}

// L0 asks for no turns: no chords are recorded, and the position stays at (0, 0), as the G1's
// record at (0, 0, 1) shows.
TEST(Arcs, ZeroTurnsDrawNothing) {
    TProgramRun run("G2 X0 Y0 I5 L0\nG1 Z1");
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{0, 0, 1}}));
}

// The block with R[10**200] draws nothing but does not stop the run: the run still reaches the end
// of the text, and the position moves to (10, 0).
TEST(Arcs, AnArcThatCannotBeComputedIsSkipped) {
    TProgramRun run("G2 X10 Y0 R[10**200]\nG1 Z1");
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::EndOfText);
    EXPECT_TRUE(NearAll(Points(run.Records()), {{10, 0, 1}}));
}

// Record 0 is the G1; the loop checks the 100 chords, which keep A 30 and U 2 from that move and
// take B 4 from the arc block itself.
TEST(Arcs, ChordsCarryTheCurrentRotaryAndSecondaryAxes) {
    const auto r = RunProgram("G1 A30 U2\nG2 X10 Y0 R5 B4");
    ASSERT_EQ(r.size(), 101u);
    for (std::size_t i = 1; i < r.size(); ++i) {
        EXPECT_EQ(r[i].a, 30);
        EXPECT_EQ(r[i].b, 4);
        EXPECT_EQ(r[i].u, 2);
    }
}

// With ijkModal the second block reuses I5 from its own start (10, 0), so records 100 to 199
// circle (15, 0) at radius 5.
TEST(Arcs, ModalCentreOffsets) {
    TInterpreterOptions o;
    o.ijkModal = true;
    const auto r = RunProgram("G2 X10 Y0 I5\nG2 X20", o);
    ASSERT_EQ(r.size(), 200u);
    for (std::size_t i = 100; i < 200; ++i)
        EXPECT_NEAR(std::hypot(r[i].x - 15, r[i].y), 5, 1e-9);
    // Without the option the second block has no centre.
    EXPECT_EQ(RunProgram("G2 X10 Y0 I5\nG2 X20").size(), 100u);
}

// From (10, 0) the kept I5 puts the centre at (15, 0), and the end equals the start: a full circle
// of 100 more records after the first arc's 100.
TEST(Arcs, ModalOffsetsMakeEveryBlockMove) {
    TInterpreterOptions o;
    o.ijkModal = true;
    // "F100" gives no axis word, but the kept I counts as given: an arc back to the start.
    EXPECT_EQ(RunProgram("G2 X10 Y0 I5\nF100", o).size(), 200u);
}

// The R10 arc from (10, 0) to (30, 0) has its centre at (20, 0) and leaves I = 10, J = 0 relative
// to its start; the third block, starting at (30, 0), uses them for a centre at (40, 0) and radius
// 10.
TEST(Arcs, RadiusArcsLeaveTheirCentreInIAndJ) {
    TInterpreterOptions o;
    o.ijkModal = true;
    const auto r = RunProgram("G2 X10 Y0 I5\nG2 X30 Y0 R10\nG2 X40 Y0", o);
    ASSERT_EQ(r.size(), 300u);
    for (std::size_t i = 200; i < 300; ++i)
        EXPECT_NEAR(std::hypot(r[i].x - 40, r[i].y), 10, 1e-9);
}

TEST(Arcs, IncrementalCentreWordsAdd) {
    TInterpreterOptions o;
    o.ijkIncremental = true;
    const auto r = RunProgram("G2 X10 Y0 I2.5 I2.5", o);
    ASSERT_EQ(r.size(), 100u);
    EXPECT_NEAR(std::hypot(r[50].x - 5, r[50].y), 5, 1e-9);
}

// With ijkAbsolute, I20 J0 is the centre itself, (20, 0), not the start plus the offset, (30, 0);
// from (10, 0) that gives radius 10. Record 0 is the G0 and is skipped.
TEST(Arcs, AbsoluteCentres) {
    TInterpreterOptions o;
    o.ijkAbsolute = true;
    const auto r = RunProgram("G0 X10\nG2 X30 Y0 I20 J0", o);
    ASSERT_EQ(r.size(), 101u);
    for (std::size_t i = 1; i < r.size(); ++i)
        EXPECT_NEAR(std::hypot(r[i].x - 20, r[i].y), 10, 1e-9);
}

// There are 101 records: one for the G0, and the arc's 100, whose first is compared with the rapid
// move's dotted one.
TEST(Arcs, ThePenStyleStaysAsItIs) {
    const auto r = RunProgram("G0 X1\nG2 X3 Y1 R2");
    ASSERT_EQ(r.size(), 101u);
    EXPECT_EQ(r[0].style, psDot);
    EXPECT_EQ(r[1].style, psSolid); // reset after the rapid move
}

} // namespace
