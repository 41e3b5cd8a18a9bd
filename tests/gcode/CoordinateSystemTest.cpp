// Coordinate systems: rotation, scaling and mirroring of what is drawn; work offsets, the
// local shift, the position preset and inch/metric, which re-express the path drawn so far;
// machine coordinates (G53, G28) and polar coordinates.

#include "GcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The factor the tests expect a unit change to apply to every linear axis: G21 turns an inch value
// of 1 into this many, G20 divides by it again.
constexpr double inch = 25.39995;

// Builds options from the defaults with one change applied; a captureless lambda converts to the
// function pointer, so each preset below is one line.
TInterpreterOptions With(void (*set)(TInterpreterOptions&)) {
    TInterpreterOptions o;
    set(o);
    return o;
}

// Lathe code system A, where G50 is the position preset and takes U and W into the path.
const TInterpreterOptions latheA =
    With([](TInterpreterOptions& o) { o.machine = TMachine::LatheA; });
// Lathe code system B, where G92 is the preset and the mill codes G68 and G16 are ordinary words.
const TInterpreterOptions latheB =
    With([](TInterpreterOptions& o) { o.machine = TMachine::LatheB; });

// Keeps only X, Y and Z of the interpreter's axes so that the position compares with drawn points;
// the other axes are dropped.
TPoint PositionOf(const TInterpreter& interpreter) {
    const TAxes& p = interpreter.position();
    return {p[axX], p[axY], p[axZ]};
}

/// Runs `program`: its last record lies at `drawn`, and the run's position is `position`.
void ExpectDrawnAndPosition(const std::string& program, const TInterpreterOptions& options,
                            const TPoint& drawn, const TPoint& position) {
    // The last record shows the transformed point while the position stays in program coordinates,
    // so the two are checked apart; the assertion stops the test before back() is read on an empty
    // list.
    TProgramRun run(program, options);
    run.Run();
    const auto r = run.Records();
    ASSERT_FALSE(r.empty()) << program;
    EXPECT_TRUE(Near(PointOf(r.back()), drawn)) << program;
    EXPECT_TRUE(Near(PositionOf(run.interpreter), position)) << program;
}

/// One run kept for a test that looks at the whole list and at the host.
class CoordinateRun : public ::testing::Test {
protected:
    // Empty until Run is called; every accessor below dereferences it, so each test calls Run
    // first.
    std::optional<TProgramRun> run;

    void Run(const std::string& text, const TInterpreterOptions& options = {}) {
        // emplace replaces any earlier run, so a second Run in one test starts from a new program
        // and host.
        run.emplace(text, options);
        run->Run();
    }
    // Indexes every line, including the leading ones that Records() leaves out: in these tests
    // index 0 has Z -1000, index 1 has Z 1000, index 6 is the start point and index 7 is the
    // program's first record.
    TBackplotLine Line(std::size_t i) const { return run->lines()[i]; }
    std::vector<TPoint> RecordPoints() const { return Points(run->Records()); }
    TPoint Position() const { return PositionOf(run->interpreter); }
    const TInterpreter& interpreter() const { return run->interpreter; }
    /// How often the records already drawn were moved.
    int Moves() const { return run->host.moved; }
};

// ---- rotation, scaling, mirroring -----------------------------------------------------------

struct TTransformCase {
    // Used as the test name, so it must be a valid identifier.
    const char* name;
    const char* program; ///< ends with a move
    TPoint drawn;        ///< the last record
    TPoint position;     ///< untransformed
    // Mill by default; only the lathe case sets it.
    TInterpreterOptions options = {};
};

class TransformTest : public ::testing::TestWithParam<TTransformCase> {};

// Each case checks the last record in transformed coordinates and the position untransformed, so a
// transform may move nothing but what is drawn.
TEST_P(TransformTest, ActsOnTheRecordsOnly) {
    const TTransformCase& c = GetParam();
    ExpectDrawnAndPosition(c.program, c.options, c.drawn, c.position);
}

// Worked examples: G68 X0 Y0 R90 then X10 draws (0, 10) while the position is (10, 0); G68 with no
// X or Y rotates about the current point, so (6, 5) about (5, 5) draws (5, 6); G51 I5 J1 K-1 P2
// maps X 10 to 5 + 2·(10 − 5) = 15, Y 0 to 1 + 2·(0 − 1) = −1 and Z 0 to −1 + 2·1 = 1; G51 P3
// after G0 X4 Y4 still scales about zero; G51.1 X5 maps X 10 to 0; G51 moves to its own X and Y,
// but G68 and G51.1 do not.
INSTANTIATE_TEST_SUITE_P(
    Programs, TransformTest,
    ::testing::Values(
        TTransformCase{"Rotation", "G68 X0 Y0 R90\nG1 X10", {0, 10, 0}, {10, 0, 0}},
        TTransformCase{
            "RotationAboutTheBlocksPoint", "G68 X10 Y0 R90\nG1 X20", {10, 10, 0}, {20, 0, 0}},
        TTransformCase{
            "RotationCentreDoesNotMove", "G1 X5 Y5\nG68 X0 Y0 R90\nG1 Z1", {-5, 5, 1}, {5, 5, 1}},
        TTransformCase{
            "RotationAboutTheCurrentPoint", "G1 X5 Y5\nG68 R90\nG1 X6", {5, 6, 0}, {6, 5, 0}},
        TTransformCase{"RotationLeavesZ", "G68 X0 Y0 R180\nG1 X1 Y2 Z3", {-1, -2, 3}, {1, 2, 3}},
        TTransformCase{
            "G69EndsRotation", "G68 X0 Y0 R90\nG1 X10\nG69\nG1 X20", {20, 0, 0}, {20, 0, 0}},
        TTransformCase{"Scaling", "G51 X0 Y0 P2\nG1 X10", {20, 0, 0}, {10, 0, 0}},
        TTransformCase{"ScalingWordsMove", "G51 X5 Y3 P2", {5, 3, 0}, {5, 3, 0}},
        TTransformCase{"ScalingAboutTheWordsPoint", "G51 X5 Y0 P2\nG1 X10", {15, 0, 0}, {10, 0, 0}},
        TTransformCase{
            "ScalingCentreFromIJK", "G51 I5 J1 K-1 P2\nG1 X10 Y0 Z0", {15, -1, 1}, {10, 0, 0}},
        TTransformCase{"ScalingCentreZ", "G51 X0 Y0 Z1 P2\nG1 Z-3", {0, 0, -7}, {0, 0, -3}},
        TTransformCase{
            "ScalingCentreDefaultsToZero", "G0 X4 Y4\nG51 P3\nG1 X5 Y1 Z1", {15, 3, 3}, {5, 1, 1}},
        TTransformCase{"ScalingFactorDefaultsToOne", "G51 X2 Y2\nG1 X10", {10, 2, 0}, {10, 2, 0}},
        TTransformCase{"G50EndsScaling", "G51 X0 Y0 P2\nG50\nG1 X10", {10, 0, 0}, {10, 0, 0}},
        TTransformCase{"MirrorX", "G51.1 X5\nG1 X10", {0, 0, 0}, {10, 0, 0}},
        TTransformCase{"MirrorY", "G51.1 Y2\nG1 X1 Y5", {1, -1, 0}, {1, 5, 0}},
        TTransformCase{"MirrorZ", "G51.1 Z0\nG1 Z3", {0, 0, -3}, {0, 0, 3}},
        TTransformCase{"MirrorWordsDoNotMove", "G1 X1\nG51.1 X5 Y7\nG1 Z1", {9, 14, 1}, {1, 0, 1}},
        TTransformCase{
            "G50Point1EndsMirroring", "G51.1 X5 Y2\nG50.1\nG1 X10 Y1", {10, 1, 0}, {10, 1, 0}},
        TTransformCase{"M87MirrorsX", "M87\nG1 X10 Y3", {-10, 3, 0}, {10, 3, 0}},
        TTransformCase{"M88MirrorsY", "M88\nG1 X10 Y3", {10, -3, 0}, {10, 3, 0}},
        TTransformCase{"M87AndM88", "M87\nM88\nG1 X10 Y3", {-10, -3, 0}, {10, 3, 0}},
        TTransformCase{"M89EndsMirroring", "M87\nM88\nM89\nG1 X10 Y3", {10, 3, 0}, {10, 3, 0}},
        // Mill codes: in a lathe the words are ordinary moves.
        TTransformCase{
            "NoRotationInALathe", "G68 X0 Y0 R90\nG1 X10", {10, 0, 0}, {10, 0, 0}, latheB}),
    [](const auto& info) { return std::string(info.param.name); });

// The angle is stored in radians, the scaling centre keeps all three of I, J and K, and only the
// axis named in G51.1 is flagged as mirrored.
TEST(Transforms, TheStateAfterTheRun) {
    TProgramRun run("G68 X1 Y2 R30\nG51 I3 J4 K5 P1.5\nG51.1 Y6");
    run.Run();
    const TTransforms& t = run.interpreter.transforms();
    EXPECT_TRUE(t.rotation);
    EXPECT_DOUBLE_EQ(t.rotCx, 1);
    EXPECT_DOUBLE_EQ(t.rotCy, 2);
    EXPECT_DOUBLE_EQ(t.rotAngle, 30 * M_PI / 180);
    EXPECT_TRUE(t.scaling);
    EXPECT_DOUBLE_EQ(t.scaleCx, 3);
    EXPECT_DOUBLE_EQ(t.scaleCy, 4);
    EXPECT_DOUBLE_EQ(t.scaleCz, 5);
    EXPECT_DOUBLE_EQ(t.scaleFactor, 1.5);
    EXPECT_EQ(t.mirror, (std::array<bool, 3>{false, true, false}));
    EXPECT_DOUBLE_EQ(t.mirrorCentre[axY], 6);
}

// ---- work offsets -------------------------------------------------------------------------

TEST_F(CoordinateRun, SelectingAWorkOffsetMovesThePathDrawnSoFar) {
    // Selecting an offset of X 100 shifts everything drawn by −100: the X 50 record goes to −50,
    // the start point to −100 and the leading line at X 1000 to 900; the following G0 X0 is then
    // in the new coordinates.
    Run("G1 X50\nG10 L2 P1 X100\nG54\nG0 X0");
    // The axis cross and the start record move too.
    EXPECT_TRUE(Near(PointOf(Line(0)), {-100, 0, -1000}));
    EXPECT_TRUE(Near(PointOf(Line(5)), {900, 0, 0}));
    EXPECT_TRUE(Near(PointOf(Line(6)), {-100, 0, 0}));
    EXPECT_TRUE(NearAll(RecordPoints(), {{-50, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(interpreter().workOffset()[axX], 100);
    EXPECT_TRUE(Near(Position(), {0, 0, 0}));
    EXPECT_EQ(Moves(), 1);
}

// G10 only stores entry 1: the active offset stays zero and nothing drawn moves.
TEST_F(CoordinateRun, SettingAnOffsetNeitherMovesNorSelectsIt) {
    Run("G1 X50 Y1\nG10 L2 P1 X100 Y20 Z3");
    EXPECT_TRUE(NearAll(RecordPoints(), {{50, 1, 0}}));
    EXPECT_TRUE(Near(Position(), {50, 1, 0}));
    EXPECT_EQ(interpreter().workOffset(), TAxes{});
    EXPECT_EQ(Moves(), 0);
}

TEST_F(CoordinateRun, AxesMissingFromTheSettingAreZero) {
    // A second G10 for the same entry replaces it whole, so X and Y drop to zero while Z and B
    // take 7 and 9; G54 then puts the position at Z 0 − 7.
    Run("G10 L2 P1 X100 Y50 Z5\nG10 L2 P1 Z7 B9\nG54");
    EXPECT_EQ(interpreter().workOffset(), (TAxes{0, 0, 7, 0, 9, 0, 0, 0, 0}));
    EXPECT_TRUE(Near(Position(), {0, 0, -7}));
}

TEST_F(CoordinateRun, SwitchingBetweenOffsetsMovesByTheirDifference) {
    // G55 moves by −10 (1 → −9) and G54 by the further −20 between the entries (−9 → −29): two
    // moves, each by a difference and not by a full offset.
    Run("G1 X1\nG10 L2 P1 X30\nG10 L2 P2 X10\nG55\nG54");
    EXPECT_TRUE(NearAll(RecordPoints(), {{-29, 0, 0}}));
    EXPECT_TRUE(Near(Position(), {-29, 0, 0}));
    EXPECT_EQ(Moves(), 2);
}

TEST_F(CoordinateRun, SelectingTheActiveOffsetAgainMovesNothing) {
    // The first G54 changes nothing (its entry is still zero), the second applies the 30 stored
    // meanwhile (1 → −29), and the third finds no difference, so only one move is counted.
    Run("G1 X1\nG54\nG10 L2 P1 X30\nG54\nG54");
    EXPECT_TRUE(NearAll(RecordPoints(), {{-29, 0, 0}}));
    EXPECT_EQ(Moves(), 1);
}

class WorkOffsetEntryTest : public ::testing::TestWithParam<int> {};

// Entry k is set by P k and selected by G53+k; the other entries stay zero.
TEST_P(WorkOffsetEntryTest, EachEntryHasItsOwnCode) {
    // For k from 1 to 6 the entry set by P k must be the one that G(53 + k) selects; selecting X
    // 10, Y −4 puts the origin position at (−10, 4).
    const int k = GetParam();
    TProgramRun run("G10 L2 P" + std::to_string(k) + " X10 Y-4\nG" + std::to_string(53 + k));
    run.Run();
    EXPECT_EQ(run.interpreter.workOffset()[axX], 10);
    EXPECT_EQ(run.interpreter.workOffset()[axY], -4);
    EXPECT_TRUE(Near(PositionOf(run.interpreter), {-10, 4, 0}));
    // Each of the other five codes, run after the same G10, must select an entry that is still
    // zero.
    for (int other = 54; other <= 59; ++other) {
        if (other == 53 + k) continue;
        TProgramRun back("G10 L2 P" + std::to_string(k) + " X10 Y-4\nG" + std::to_string(other));
        back.Run();
        EXPECT_EQ(back.interpreter.workOffset(), TAxes{}) << "G" << other;
    }
}

// Range(1, 7) stops before 7, so the cases are k = 1 … 6, named G54 … G59.
INSTANTIATE_TEST_SUITE_P(Entries, WorkOffsetEntryTest, ::testing::Range(1, 7),
                         [](const auto& info) { return "G" + std::to_string(53 + info.param); });

// ---- machine coordinates ------------------------------------------------------------------

struct TMachineCase {
    const char* name;
    const char* program;
    TPoint drawn;
    TPoint position;
};

class MachineCoordinateTest : public ::testing::TestWithParam<TMachineCase> {};

// The programmed point counts from machine zero, but drawn point and position are both given in
// work coordinates.
TEST_P(MachineCoordinateTest, CountsFromMachineZero) {
    const TMachineCase& c = GetParam();
    ExpectDrawnAndPosition(c.program, {}, c.drawn, c.position);
}

// Worked example: with offset X 100, Y 7 and shift X 5, G53 X1 Y1 lands at X 1 − 100 − 5 = −104
// and Y 1 − 7 = −6; G28 X0 Y0 with offset X 100, Y 20 and shift X 5 ends at (−105, −20); G28 moves
// only the axes it names, so X stays 1; after G53 the next G1 X0 is read in work coordinates
// again.
INSTANTIATE_TEST_SUITE_P(
    Programs, MachineCoordinateTest,
    ::testing::Values(
        TMachineCase{
            "G53WithAWorkOffset", "G0\nG10 L2 P1 X100\nG54\nG53 X0", {-100, 0, 0}, {-100, 0, 0}},
        TMachineCase{"G53WithAShift",
                     "G10 L2 P1 X100 Y7\nG54\nG52 X5\nG53 X1 Y1",
                     {-104, -6, 0},
                     {-104, -6, 0}},
        TMachineCase{
            "G53IsOneBlockOnly", "G10 L2 P1 X100\nG54\nG53 X0\nG1 X0", {0, 0, 0}, {0, 0, 0}},
        TMachineCase{"G28EndsAtMachineZero",
                     "G10 L2 P1 X100 Y20\nG54\nG52 X5\nG1 X1 Y1\nG28 X0 Y0",
                     {-105, -20, 0},
                     {-105, -20, 0}},
        TMachineCase{"G28OnlyTheGivenAxes",
                     "G10 L2 P1 X100 Y20\nG54\nG1 X1 Y1\nG28 Y0",
                     {1, -20, 0},
                     {1, -20, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- local shift and position preset ------------------------------------------------------

TEST_F(CoordinateRun, LocalShiftMovesThePathAndTheToolStaysOnItsEnd) {
    // G52 X4 shifts what is drawn by −4: (10, 10) becomes (6, 10) and the start point becomes (−4,
    // 0, 0), so the tool stays on the end of the path; the next G1 X0 counts from the shifted
    // origin.
    Run("G1 X10 Y10\nG52 X4\nG1 X0");
    EXPECT_TRUE(Near(PointOf(Line(6)), {-4, 0, 0}));
    EXPECT_TRUE(NearAll(RecordPoints(), {{6, 10, 0}, {0, 10, 0}}));
    EXPECT_EQ(interpreter().localShift()[axX], 4);
    EXPECT_EQ(interpreter().localShift()[axY], 0);
    EXPECT_EQ(Moves(), 1);
}

TEST_F(CoordinateRun, ALocalShiftBlockDoesNotMove) {
    // A shift of Z −2 raises the drawn Z by 2; the block's words are the shift itself, so no
    // record is added.
    Run("G1 X10 Y10\nG52 X4 Z-2");
    EXPECT_TRUE(NearAll(RecordPoints(), {{6, 10, 2}}));
    EXPECT_TRUE(Near(Position(), {6, 10, 2}));
    EXPECT_EQ(interpreter().localShift()[axZ], -2);
}

TEST_F(CoordinateRun, LocalShiftBackToZero) {
    // G52 X0 undoes the earlier shift, which takes a second move of the drawn path, and the record
    // is back at X 10.
    Run("G1 X10\nG52 X4\nG52 X0");
    EXPECT_TRUE(NearAll(RecordPoints(), {{10, 0, 0}}));
    EXPECT_TRUE(Near(Position(), {10, 0, 0}));
    EXPECT_EQ(interpreter().localShift(), TAxes{});
    EXPECT_EQ(Moves(), 2);
}

struct TPresetCase {
    const char* name;
    // The program ends with the preset, so its records are those of the earlier blocks after they
    // were moved.
    const char* program; ///< ends with the preset block
    std::vector<TPoint> records;
    TPoint position;
    // Mill by default; the lathe cases choose the preset code of their code system.
    TInterpreterOptions options = {};
};

class PositionPresetTest : public ::testing::TestWithParam<TPresetCase> {};

// The point where the tool stands gets the declared coordinates; the path moves along.
TEST_P(PositionPresetTest, DeclaresThePosition) {
    const TPresetCase& c = GetParam();
    TProgramRun run(c.program, c.options);
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), c.records)) << c.program;
    EXPECT_TRUE(Near(PositionOf(run.interpreter), c.position)) << c.program;
}

// Worked example: after G1 X10 Y5, G92 X0 Y0 moves the path by (−10, −5), so the record lies at
// (0, 0); G92 X2 moves X only, by −8; Z100 lifts the record to Z 100 and the next G1 X1 starts
// there; in lathe A the same preset is written G50.
INSTANTIATE_TEST_SUITE_P(
    Programs, PositionPresetTest,
    ::testing::Values(
        TPresetCase{"G92", "G1 X10 Y5\nG92 X0 Y0", {{0, 0, 0}}, {0, 0, 0}},
        TPresetCase{"G92OnlyTheGivenAxes", "G1 X10 Y5\nG92 X2", {{2, 5, 0}}, {2, 5, 0}},
        TPresetCase{"G92ThenAMove",
                    "G1 X10 Y5\nG92 X0 Y0 Z100\nG1 X1",
                    {{0, 0, 100}, {1, 0, 100}},
                    {1, 0, 100}},
        TPresetCase{"G92InALatheB", "G1 X10 Z-5\nG92 X0 Z0", {{0, 0, 0}}, {0, 0, 0}, latheB},
        TPresetCase{"G50InALatheA", "G1 X10 Z-5\nG50 X0 Z0", {{0, 0, 0}}, {0, 0, 0}, latheA}),
    [](const auto& info) { return std::string(info.param.name); });

// The leading lines move by the same (−10, −5): the start point at the origin goes to (−10, −5, 0)
// and the line at Z 1000 keeps its Z.
TEST_F(CoordinateRun, PresetMovesTheStartRecords) {
    Run("G1 X10 Y5\nG92 X0 Y0");
    EXPECT_TRUE(Near(PointOf(Line(6)), {-10, -5, 0}));
    EXPECT_TRUE(Near(PointOf(Line(1)), {-10, -5, 1000}));
    EXPECT_EQ(Moves(), 1);
}

struct TSecondaryCase {
    const char* name;
    const char* program;
    // The amounts that every line's U and W must gain compared with the run without the G50 block.
    double u, w; ///< added to every record
};

class LatheSecondaryAxesTest : public ::testing::TestWithParam<TSecondaryCase> {};

// G50 with U or W in lathe code system A: the current U and W go into every record and the
// position's U and W become zero, so that the drawn path does not jump.
TEST_P(LatheSecondaryAxesTest, TakesUAndWIntoThePath) {
    const TSecondaryCase& c = GetParam();
    const std::string program = std::string("G1 U3 W2 X1\n") + c.program;
    TProgramRun before("G1 U3 W2 X1", latheA);
    before.Run();
    TProgramRun run(program, latheA);
    run.Run();
    // Equal counts show that G50 adds no line of its own.
    ASSERT_EQ(run.lines().count(), before.lines().count());
    for (std::size_t i = 0; i < run.lines().count(); ++i) {
        EXPECT_DOUBLE_EQ(run.lines()[i].u, before.lines()[i].u + c.u) << i;
        EXPECT_DOUBLE_EQ(run.lines()[i].w, before.lines()[i].w + c.w) << i;
        // X must not change, since the preset here names only U and W.
        EXPECT_DOUBLE_EQ(run.lines()[i].x, before.lines()[i].x) << i;
    }
    EXPECT_EQ(run.interpreter.position()[axU], 0);
    EXPECT_EQ(run.interpreter.position()[axW], 0);
    EXPECT_EQ(run.interpreter.position()[axX], 1);
}

// With the first block at U 3, W 2: G50 U3 adds 3 and 2, G50 W5 adds 3 and 5, and G50 U1 W2 adds 1
// and 2.
INSTANTIATE_TEST_SUITE_P(Programs, LatheSecondaryAxesTest,
                         ::testing::Values(TSecondaryCase{"U", "G50 U3", 3, 2},
                                           TSecondaryCase{"W", "G50 W5", 3, 5},
                                           TSecondaryCase{"UAndW", "G50 U1 W2", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- polar coordinates --------------------------------------------------------------------

struct TPolarCase {
    const char* name;
    const char* program;
    std::vector<TPoint> points;
    TInterpreterOptions options = {};
};

class PolarTest : public ::testing::TestWithParam<TPolarCase> {};

// The tolerance 1e-9 allows for the sine and cosine of the angle, which are not exact for 90 or
// 180 degrees.
TEST_P(PolarTest, RadiusAndAngleInThePlane) {
    const TPolarCase& c = GetParam();
    EXPECT_TRUE(NearAll(Points(RunProgram(c.program, c.options)), c.points, 1e-9)) << c.program;
}

// Worked example: in G17, X is the radius and Y the angle in degrees, so X10 Y90 gives (0, 10); in
// G18, Z is the radius and X the angle, measured from Z towards X, so Z10 X90 gives X 10; in G19,
// Y and Z in the same way; a position of (0, 10) becomes radius 10 at 90 degrees when G16 is read,
// so X20 alone gives (0, 20); after G15, X5 keeps Y 10; in lathe B the words stay Cartesian.
INSTANTIATE_TEST_SUITE_P(
    Programs, PolarTest,
    ::testing::Values(
        TPolarCase{"G17", "G17 G16\nG1 X10 Y90", {{0, 10, 0}}},
        TPolarCase{"G17Modal",
                   "G16\nG1 X10 Y0\nY90\nY180\nX5",
                   {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {-5, 0, 0}}},
        TPolarCase{"G18AngleFromZTowardsX", "G18 G16\nG1 Z10 X90", {{10, 0, 0}}},
        TPolarCase{"G18ZeroAngleIsOnZ", "G18 G16\nG1 Z10 X0", {{0, 0, 10}}},
        TPolarCase{"G19AngleFromYTowardsZ", "G19 G16\nG1 Y10 Z90", {{0, 0, 10}}},
        TPolarCase{"G19ZeroAngleIsOnY", "G19 G16\nG1 Y10 Z0", {{0, 10, 0}}},
        // The position is taken into polar form when G16 is read, once.
        TPolarCase{"KeepsTheAngleOfThePosition", "G1 X0 Y10\nG16\nX20", {{0, 10, 0}, {0, 20, 0}}},
        TPolarCase{"G16Twice", "G1 X0 Y10\nG16\nG16\nX20", {{0, 10, 0}, {0, 20, 0}}},
        TPolarCase{"G15BackToCartesian", "G16\nG1 X10 Y90\nG15\nG1 X5", {{0, 10, 0}, {5, 10, 0}}},
        TPolarCase{"MillOnly", "G16\nG1 X10 Z5", {{10, 0, 5}}, latheB}),
    [](const auto& info) { return std::string(info.param.name); });

// After G15 the position is Cartesian again: radius 10 at 90 degrees reads as (0, 10, 0).
TEST(Polar, TheStateAfterTheRun) {
    TProgramRun on("G16\nG1 X10 Y90");
    on.Run();
    EXPECT_TRUE(on.interpreter.polar());
    TProgramRun off("G16\nG1 X10 Y90\nG15");
    off.Run();
    EXPECT_FALSE(off.interpreter.polar());
    EXPECT_TRUE(Near(PositionOf(off.interpreter), {0, 10, 0}));
}

// ---- units --------------------------------------------------------------------------------

TEST_F(CoordinateRun, MetricConvertsTheInchPathDrawnSoFar) {
    // One conversion moves every line, the leading ones too: the Z of −1000 becomes −1000 · inch,
    // and the six linear axes of the record are each multiplied by the factor.
    Run("G1 X1 Y2 Z3 A4 B5 C6 U7 V8 W9\nG21");
    EXPECT_TRUE(interpreter().metric());
    EXPECT_EQ(Moves(), 1);
    EXPECT_DOUBLE_EQ(Line(0).z, -1000 * inch);
    const TBackplotLine& r = Line(7);
    EXPECT_DOUBLE_EQ(r.x, 1 * inch);
    EXPECT_DOUBLE_EQ(r.y, 2 * inch);
    EXPECT_DOUBLE_EQ(r.z, 3 * inch);
    EXPECT_DOUBLE_EQ(r.u, 7 * inch);
    EXPECT_DOUBLE_EQ(r.v, 8 * inch);
    EXPECT_DOUBLE_EQ(r.w, 9 * inch);
    // Rotary axes are angles.
    EXPECT_EQ(r.a, 4);
    EXPECT_EQ(r.b, 5);
    EXPECT_EQ(r.c, 6);
}

struct TUnitsCase {
    const char* name;
    const char* program;
    double x; ///< the first record after the start records
    // How many times the drawn lines were converted; a switch to the units already active adds
    // none.
    int moves;
    bool metric;
};

// Takes the fixture for its run and accessors and adds the case parameter.
class UnitsTest : public CoordinateRun, public ::testing::WithParamInterface<TUnitsCase> {};

TEST_P(UnitsTest, ConvertsOnlyWhenSwitching) {
    const TUnitsCase& c = GetParam();
    Run(c.program);
    // Seven leading lines plus one record; a unit code must add no line.
    ASSERT_EQ(interpreter().lines().count(), 8u);
    EXPECT_NEAR(Line(7).x, c.x, 1e-12) << c.program;
    EXPECT_EQ(interpreter().metric(), c.metric);
    EXPECT_EQ(Moves(), c.moves);
}

// Inch is the starting units: G20 then converts nothing, G21 multiplies X 1 by the factor, a
// second G21 does nothing, and after G21 a G1 X1 in millimetres turns into 1 / inch under G20,
// with two conversions counted.
INSTANTIATE_TEST_SUITE_P(
    Programs, UnitsTest,
    ::testing::Values(TUnitsCase{"InchToInch", "G1 X1\nG20", 1, 0, false},
                      TUnitsCase{"ToMetric", "G1 X1\nG21", inch, 1, true},
                      TUnitsCase{"MetricTwice", "G1 X1\nG21\nG21", inch, 1, true},
                      TUnitsCase{"AndBack", "G1 X1\nG21\nG20", 1, 2, false},
                      TUnitsCase{"MetricToInch", "G21\nG1 X1\nG20", 1 / inch, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

/// A unit change rescales the position with the path: the next move starts where the drawn
/// path ends, and the path holds no jump that the program does not make.
struct TUnitPathCase {
    const char* name;
    const char* program;
    // Records in their final units, after all conversions the program made.
    std::vector<TPoint> drawn; ///< every record the blocks made, after all unit changes
    TInterpreterOptions options = {};
};

class UnitPathTest : public ::testing::TestWithParam<TUnitPathCase> {};

// The position must equal the last record, so the next move would start where the drawn path ends.
TEST_P(UnitPathTest, TheNextMoveStartsWhereThePathEnds) {
    const TUnitPathCase& c = GetParam();
    TProgramRun run(c.program, c.options);
    run.Run();
    const auto r = run.Records();
    EXPECT_TRUE(NearAll(Points(r), c.drawn, 1e-9)) << c.program;
    ASSERT_FALSE(r.empty());
    EXPECT_TRUE(Near(PositionOf(run.interpreter), PointOf(r.back()), 1e-9)) << c.program;
}

// Worked example for InchBetweenMetric: G0 X10 Y10 in millimetres, G20 divides it by the factor,
// G1 X1 adds a record at X 1 and Y 10 / inch, and G21 multiplies everything back, giving (inch,
// 10) without a jump, then X 20.
INSTANTIATE_TEST_SUITE_P(Programs, UnitPathTest,
                         ::testing::Values(
                             // The G1 X1 block stays at Y 10 instead of jumping to Y 254.
                             TUnitPathCase{"InchBetweenMetric",
                                           "G21\nG0 X10 Y10\nG20\nG1 X1\nG21\nG1 X20",
                                           {{10, 10, 0}, {inch, 10, 0}, {20, 10, 0}}},
                             // No diagonal from the rescaled path back to (3, 1).
                             TUnitPathCase{"MetricAfterInch",
                                           "G0 X1 Y1\nG1 X2\nG21\nG1 X3",
                                           {{inch, inch, 0}, {2 * inch, inch, 0}, {3, inch, 0}}},
                             TUnitPathCase{"Incremental",
                                           "G91 G1 X1 Y1 Z1\nG21\nG1 X1",
                                           {{inch, inch, inch}, {inch + 1, inch, inch}}},
                             TUnitPathCase{"ToInchAndBack",
                                           "G21\nG1 X25.39995\nG20\nG1 Y1\nG21",
                                           {{25.39995, 0, 0}, {25.39995, inch, 0}}},
                             // In polar form the radius is rescaled and the angle stays.
                             TUnitPathCase{"Polar",
                                           "G16\nG1 X10 Y90\nG21\nG1 Y0",
                                           {{0, 10 * inch, 0}, {10 * inch, 0, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- every run starts afresh --------------------------------------------------------------

TEST(CoordinateSystems, ASecondRunStartsFromTheSameState) {
    // The program sets a work offset, a shift, rotation, scaling, mirroring, metric units, polar
    // mode, a cycle and a preset, so a second run that kept any of these would draw differently.
    TProgramRun run("G1 X1\nG10 L2 P1 X100\nG54\nG52 Y3\nG68 R30\nG51 P2\nG51.1 Z1\nG21\nG16\n"
                    "G81 X10 Y45 Z-5\nG92 X1\n");
    run.Run();
    std::vector<TBackplotLine> first;
    for (std::size_t i = 0; i < run.lines().count(); ++i)
        first.push_back(run.lines()[i]);
    const TAxes position = run.interpreter.position();
    // Runs the same program again on the same object; every line must match the first run byte for
    // byte, and the position must match too.
    run.Run();
    ASSERT_EQ(run.lines().count(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const TBackplotLine again = run.lines()[i];
        EXPECT_EQ(std::memcmp(&again, &first[i], sizeof(TBackplotLine)), 0) << i;
    }
    EXPECT_EQ(run.interpreter.position(), position);
}

} // namespace
