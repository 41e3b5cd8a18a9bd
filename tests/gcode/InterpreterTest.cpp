// The run as a whole: the start records, the block pipeline, words, straight moves, pens,
// text ranges and run control.

#include "GcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The expected default pen colours for feed and rapid moves, and the colour of the axis cross.
constexpr std::uint32_t white = 0xFFFFFF, rapid = 0xFFAC00, axisColour = 0xFFFAF0;

// An empty program still gives seven records: three pairs that go to one end of an axis without
// drawing and then draw to the other end, followed by the start point.
TEST(Interpreter, StartsWithTheAxisCrossAndTheStartPoint) {
    TProgramRun run("");
    run.Run();
    const auto& l = run.lines();
    ASSERT_EQ(l.count(), 7u);
    const std::vector<TPoint> want = {{0, 0, -1000}, {0, 0, 1000}, {0, -1000, 0}, {0, 1000, 0},
                                      {-1000, 0, 0}, {1000, 0, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(Near(PointOf(l[i]), want[i])) << i;
        EXPECT_EQ(l[i].color, axisColour) << i;
        // Only the second record of each axis pair draws; the start point is invisible.
        EXPECT_EQ(l[i].visible, i % 2 == 1 && i < 6 ? 1 : 0) << i;
        EXPECT_EQ(l[i].style, i < 6 ? psDashDotDot : psSolid) << i;
        EXPECT_EQ(l[i].a + l[i].b + l[i].c + l[i].u + l[i].v + l[i].w, 0) << i;
        if (i < 6) {
            EXPECT_EQ(l[i].posvon, -1);
            EXPECT_EQ(l[i].posbis, -1);
        }
    }
    EXPECT_EQ(l[6].posvon, 0); // the line cursor before the first line
    EXPECT_EQ(l[6].posbis, -1);
    EXPECT_EQ(run.result.end, TRunEnd::EndOfText);
    EXPECT_EQ(run.host.started, 1);
    EXPECT_EQ(run.host.finished, 1);
}

TEST(Interpreter, TheAxisColourComesFromTheOptions) {
    TInterpreterOptions o;
    o.colors.axis = 0x123456;
    TProgramRun run("", o);
    run.Run();
    EXPECT_EQ(run.lines()[0].color, 0x123456u);
}

// One program, the points of its records, and the options it needs; the default options stand for
// a mill with G-code.
struct TMoveCase {
    const char* name;
    const char* program;
    std::vector<TPoint> points;
    TInterpreterOptions options = {};
};

// Builds options by applying a setter to default options; the captureless lambdas below convert to
// this function pointer.
TInterpreterOptions With(void (*set)(TInterpreterOptions&)) {
    TInterpreterOptions o;
    set(o);
    return o;
}

class StraightMoveTest : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(StraightMoveTest, EndsWhereExpected) {
    const TMoveCase& c = GetParam();
    EXPECT_TRUE(NearAll(Points(RunProgram(c.program, c.options)), c.points)) << c.program;
}

const TInterpreterOptions fagor = With([](TInterpreterOptions& o) { o.semicolonComments = true; });
const TInterpreterOptions square = With([](TInterpreterOptions& o) { o.squareComments = true; });
const TInterpreterOptions blockDelete = With([](TInterpreterOptions& o) { o.skipDeleted = true; });
const TInterpreterOptions noM = With([](TInterpreterOptions& o) { o.ignoreMCodes = true; });
const TInterpreterOptions latheA =
    With([](TInterpreterOptions& o) { o.machine = TMachine::LatheA; });
const TInterpreterOptions latheB =
    With([](TInterpreterOptions& o) { o.machine = TMachine::LatheB; });
const TInterpreterOptions latheDiameter = With([](TInterpreterOptions& o) {
    o.machine = TMachine::LatheB;
    o.diameter = true;
});
const TInterpreterOptions millDiameter = With([](TInterpreterOptions& o) { o.diameter = true; });
const TInterpreterOptions forcedDiameter =
    With([](TInterpreterOptions& o) { o.diameterView = TDiameterView::Diameter; });

// The rules shown here: a comment ends at a semicolon only with the Fagor option, and a
// block-delete slash counts only with skipDeleted. G33 and G38 move without drawing. G28 draws
// through its point to home. M30, M2 and M99 end the run unless M codes are ignored. Lathe A has
// no G91, and its G90 starts a cycle. Diameter halves X only on a lathe or when forced. An
// assignment takes effect in the next block, so X#1 in the same block is still 0.
INSTANTIATE_TEST_SUITE_P(
    Programs, StraightMoveTest,
    ::testing::Values(
        TMoveCase{"Comment", "G1 X10 (comment) Y5", {{10, 5, 0}}},
        TMoveCase{"FagorComment", "G1 X10 ; Y5", {{10, 0, 0}}, fagor},
        TMoveCase{"SemicolonWithoutOption", "G1 X10 ; Y5", {{10, 5, 0}}},
        TMoveCase{"SquareComments", "G1 X10 [Y5]\nG1 X(1+2)", {{10, 0, 0}, {3, 0, 0}}, square},
        TMoveCase{"ExpressionBrackets", "G1 X[1+2] (Y5)", {{3, 0, 0}}},
        TMoveCase{"DeletedBlockRuns", "/G1 X10", {{10, 0, 0}}},
        TMoveCase{"DeletedBlockSkipped", "/G1 X10\nG1 Y2", {{0, 2, 0}}, blockDelete},
        TMoveCase{"BlockNumber", "N0010 G1 X5\nG1X7", {{5, 0, 0}, {7, 0, 0}}},
        TMoveCase{"XBeforeAnyMotionCode", "X50", {}},
        TMoveCase{"YBeforeAnyMotionCode", "Y50", {{0, 50, 0}}},
        TMoveCase{"XAfterY", "Y50\nX10", {{0, 50, 0}}},
        TMoveCase{"XAfterG0", "G0\nX10", {{10, 0, 0}}},
        TMoveCase{"Incremental", "G91 G1 X10\nG1 X10", {{10, 0, 0}, {20, 0, 0}}},
        TMoveCase{"BackToAbsolute", "G91 G1 X10\nG90 X3", {{10, 0, 0}, {3, 0, 0}}},
        TMoveCase{"FeedOnly", "G1 X1\nF1000\nS200 T3", {{1, 0, 0}}},
        TMoveCase{"Modal", "G1 X1\nY2\nZ3", {{1, 0, 0}, {1, 2, 0}, {1, 2, 3}}},
        TMoveCase{"NoSeparators", "G1X10Y-5Z+2", {{10, -5, 2}}},
        TMoveCase{"LowerCase", "g1 x10 y5", {{10, 5, 0}}},
        TMoveCase{"WordExpression", "G1 X10+5 Y2-3", {{15, -1, 0}}},
        TMoveCase{"UnreadableWordIsDropped", "G1 X1\nG1 X. Y2", {{1, 0, 0}, {1, 2, 0}}},
        TMoveCase{"G33DoesNotDraw", "G33 X10\nG1 Y5", {{10, 5, 0}}},
        TMoveCase{"G38DoesNotDraw", "G38.2 Z-5\nG1 X1", {{1, 0, -5}}},
        TMoveCase{"G28TwoLegs", "G1 X5\nG28 X10 Y4", {{5, 0, 0}, {10, 4, 0}, {0, 0, 0}}},
        TMoveCase{"G28Incremental", "G1 X5\nG91 G28 X1", {{5, 0, 0}, {6, 0, 0}, {0, 0, 0}}},
        TMoveCase{"G53", "G91 G1 X5\nG53 X2", {{5, 0, 0}, {2, 0, 0}}},
        TMoveCase{"G4IsNoMotion", "G1 X1\nG4 P2\nX2", {{1, 0, 0}, {2, 0, 0}}},
        TMoveCase{"M30Ends", "G1 X1\nM30\nG1 X2", {{1, 0, 0}}},
        TMoveCase{"M2Ends", "G1 X1 M2\nG1 X2", {{1, 0, 0}}},
        TMoveCase{"M99Ends", "G1 X1\nM99\nG1 X2", {{1, 0, 0}}},
        TMoveCase{"OtherMCodes", "G1 X1 M3\nM8\nG1 X2", {{1, 0, 0}, {2, 0, 0}}},
        TMoveCase{"IgnoredMCodes", "G1 X1\nM30\nG1 X2", {{1, 0, 0}, {2, 0, 0}}, noM},
        TMoveCase{"LatheAHasNoG91", "G91 G1 X10\nX10", {{10, 0, 0}, {10, 0, 0}}, latheA},
        TMoveCase{"LatheBHasG91", "G91 G1 X10\nX10", {{10, 0, 0}, {20, 0, 0}}, latheB},
        // G90 starts a cycle: a rapid move, then a plunge that has no depth yet.
        TMoveCase{"LatheAG90IsACycleWord",
                  "G91 G1 X10\nG90 X10",
                  {{10, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}},
                  latheA},
        TMoveCase{"Diameter", "G1 X20 Z-5", {{10, 0, -5}}, latheDiameter},
        TMoveCase{"DiameterNeedsALathe", "G1 X20", {{20, 0, 0}}, millDiameter},
        TMoveCase{"DiameterViewButton", "G1 X20", {{10, 0, 0}}, forcedDiameter},
        TMoveCase{"VariablesActNextBlock", "#1=5 G1 X#1\nG1 X#1", {{0, 0, 0}, {5, 0, 0}}},
        TMoveCase{"Expressions", "#1=3\n#2=#1*2+1\nG1 X[#2-1] Y[SQRT[#1*12]]", {{6, 6, 0}}},
        TMoveCase{"Indirection", "#1=2\n#2=7\nG1 X##1", {{7, 0, 0}}},
        TMoveCase{"RadiusWordCR", "G1 X1 CR=5", {{1, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Interpreter, RecordsCarryAllNineAxes) {
    const auto r = RunProgram("G0 X1 Y2 Z3 A4 B5 C6 U7 V8 W9");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, 1);
    EXPECT_EQ(r[0].y, 2);
    EXPECT_EQ(r[0].z, 3);
    EXPECT_EQ(r[0].a, 4);
    EXPECT_EQ(r[0].b, 5);
    EXPECT_EQ(r[0].c, 6);
    EXPECT_EQ(r[0].u, 7);
    EXPECT_EQ(r[0].v, 8);
    EXPECT_EQ(r[0].w, 9);
}

// I, J and K alone also count as moving words, so each of these blocks makes exactly one record.
TEST(Interpreter, RotaryAndSecondaryAxesAloneMove) {
    EXPECT_EQ(RunProgram("G1 A30").size(), 1u);
    EXPECT_EQ(RunProgram("G1 W2").size(), 1u);
    EXPECT_EQ(RunProgram("G1 I2").size(), 1u); // I, J, K count as moving words too
}

TEST(Interpreter, PensOfStraightMoves) {
    // G28 X4 makes two records, so the four lines give five. Its pen follows the active G1.
    const auto r = RunProgram("G1 X1\nG0 X2\nG1 X3\nG28 X4");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].color, white);
    EXPECT_EQ(r[0].style, psSolid);
    EXPECT_EQ(r[1].color, rapid);
    EXPECT_EQ(r[1].style, psDot);
    EXPECT_EQ(r[2].color, white);
    EXPECT_EQ(r[2].style, psSolid); // the dot style ends with the rapid move
    // G28 draws as G1 while G1 is active
    EXPECT_EQ(r[3].color, white);
    EXPECT_EQ(r[4].color, white);
    for (const auto& rec : r)
        EXPECT_EQ(rec.visible, 1);
}

TEST(Interpreter, PenColoursComeFromTheOptions) {
    TInterpreterOptions o;
    o.colors.g0 = 1;
    o.colors.g1 = 2;
    const auto r = RunProgram("G0 X1\nG1 X2", o);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].color, 1u);
    EXPECT_EQ(r[1].color, 2u);
}

TEST(Interpreter, RecordsCarryTheTextRangeOfTheirLine) {
    // line 0: "%\r\n" (0-2), line 1: "G1 X1\r\n" (3-9), line 2: "(c)\n" (10-13), line 3:
    // "G0 Y2" (14-18, no line end)
    TProgramRun run("%\r\nG1 X1\r\n(c)\nG0 Y2");
    run.Run();
    const auto r = run.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].posvon, 3);
    EXPECT_EQ(r[0].posbis, 9);
    EXPECT_EQ(r[1].posvon, 14);
    EXPECT_EQ(r[1].posbis, 18);
    // The comment line and the % line count as blocks without making records.
    EXPECT_EQ(run.result.blocks, 4u);
}

TEST(Interpreter, LiveRecordsMatchTheList) {
    TProgramRun run("G1 X1\nG2 X3 R1\nG0 Z5");
    run.host.live = true;
    run.Run();
    // In live mode every record, the seven start records among them, goes to the host as it is
    // made, with an index equal to its position in the list.
    ASSERT_EQ(run.host.segments.size(), run.lines().count());
    for (std::size_t i = 0; i < run.lines().count(); ++i) {
        const TBackplotLine listed = run.lines()[i];
        // Compares bytes, so the record handed over live must match the listed one field for
        // field.
        EXPECT_EQ(std::memcmp(&run.host.segments[i], &listed, sizeof(TBackplotLine)), 0);
    }
}

TEST(Interpreter, MacroOutputGoesToTheHostWithTheProgramLine) {
    TProgramRun run("G1 X1\nN20 #3000=1 (hello)\n");
    run.Run();
    ASSERT_EQ(run.host.macroOutput.size(), 1u);
    EXPECT_EQ(run.host.macroOutput[0], "Makro Ausgabe 1|N20 #3000=1 (hello)");
    // The output still carries the whole line text, with its block number and comment.
    EXPECT_TRUE(run.host.assigned.empty()); // reported only while animating
}

TEST(Interpreter, ABlockSeesTheVariablesOfTheBlockBefore) {
    // #1=#1+1 reads 0 and gives 1, and #2=#1 then sees that committed 1. ova keeps the value from
    // before the last block.
    TProgramRun run("#1=#1+1\n#2=#1\n#1=5");
    run.Run();
    const TVariables& v = run.interpreter.variables();
    EXPECT_EQ(v.va(1), 5);
    EXPECT_EQ(v.va(2), 1);
    EXPECT_EQ(v.ova(1), 1); // before the last block
    run.Run();
    EXPECT_EQ(v.va(2), 1); // a second run starts from zero again
}

// ---- run control ------------------------------------------------------------------------

TEST(RunControl, BreakprogramStopsAfterTheCurrentBlock) {
    // ProcessMessages runs after each block, so breaking on its second call stops the run after
    // two blocks.
    TProgramRun run("G1 X1\nG1 X2\nG1 X3\nG1 X4");
    run.host.onBlock = [&](TRunControl& c) {
        if (run.host.processed == 2) c.breakprogram = true;
    };
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::Stopped);
    EXPECT_EQ(run.result.blocks, 2u);
    EXPECT_EQ(run.Records().size(), 2u);
    EXPECT_FALSE(run.interpreter.inrender());
    // The next run starts afresh.
    run.host.onBlock = nullptr;
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::EndOfText);
    EXPECT_EQ(run.Records().size(), 4u);
}

TEST(RunControl, PauseWaitsForASingleStepPerBlock) {
    // Pause makes the run wait after each block, and each oneline lets exactly one more block run.
    // The waits see 8, 9 and 10 records: the seven start records plus one per block run.
    TProgramRun run("G1 X1\nG1 X2\nG1 X3");
    std::vector<std::size_t> recordsAtWait;
    run.host.onBlock = [](TRunControl& c) { c.pause = true; };
    run.host.onWait = [&](TRunControl& c) {
        recordsAtWait.push_back(run.lines().count());
        c.oneline = true; // the user presses "single step"
    };
    run.Run();
    EXPECT_EQ(recordsAtWait, (std::vector<std::size_t>{8, 9, 10}));
    EXPECT_FALSE(run.interpreter.control.oneline);
}

TEST(RunControl, StopWhilePausedEndsTheRun) {
    TProgramRun run("G1 X1\nG1 X2\nG1 X3");
    run.host.onBlock = [](TRunControl& c) { c.pause = true; };
    run.host.onWait = [](TRunControl& c) { c.breakprogram = true; };
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::Stopped);
    EXPECT_EQ(run.Records().size(), 1u);
    EXPECT_EQ(run.host.waits, 1);
}

// Marks fall on every line start, the empty line and the assignment included: 0, 6, 7 and 12. Each
// sleep uses verzoeg, with 12.7 passed as 12, not the animatesleep value.
TEST(RunControl, AnimationMarksEveryBlockAndSleeps) {
    TProgramRun run("G1 X1\n\n#1=2\nG1 X2");
    run.interpreter.control.animatesleep = 5;
    run.interpreter.control.verzoeg = 12.7;
    run.Run();
    EXPECT_EQ(run.host.marked, (std::vector<std::int64_t>{0, 6, 7, 12}));
    EXPECT_EQ(run.host.sleeps, (std::vector<int>{12, 12, 12, 12}));
    ASSERT_EQ(run.host.assigned.size(), 1u); // assignments are reported while animating
    EXPECT_EQ(run.host.assigned[0], (std::pair<int, double>{1, 2}));
    EXPECT_EQ(run.interpreter.control.animatesleep, 0); // cleared at the end of the run
}

TEST(RunControl, PlotFromStartsDrawingAtItsBlock) {
    TProgramRun run("G1 X1\nG1 X2\nG1 X3\n");
    // Position 7 lies inside the second line, so only its record and later ones are drawn; the
    // start record is hidden too, and plotvon is cleared afterwards.
    run.interpreter.control.plotvon = 7; // inside line 1 ("G1 X2\n", 6-11)
    run.Run();
    const auto r = run.Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].visible, 0);
    EXPECT_EQ(r[1].visible, 1);
    EXPECT_EQ(r[2].visible, 1);
    EXPECT_EQ(run.lines()[6].visible, 0);
    EXPECT_EQ(run.interpreter.control.plotvon, 0);
}

TEST(RunControl, PlotUpToPausesAfterItsBlock) {
    TProgramRun run("G1 X1\nG1 X2\nG1 X3\n");
    // Position 8 lies in the second line, so the run waits once after it, with 9 records, the
    // seven start records plus two. Animation is set to 100 from then on, so only the third block
    // is marked.
    run.interpreter.control.plotbis = 8; // line 1
    std::size_t recordsAtWait = 0;
    run.host.onWait = [&](TRunControl& c) {
        recordsAtWait = run.lines().count();
        EXPECT_EQ(c.animatesleep, 100);
        c.pause = false;
    };
    run.Run();
    EXPECT_EQ(recordsAtWait, 9u);
    EXPECT_EQ(run.host.waits, 1);
    EXPECT_EQ(run.host.marked.size(), 1u); // the last block ran animated
}

TEST(RunControl, ASecondRunIsRefusedWhileOneIsInProgress) {
    TProgramRun run("G1 X1\nG1 X2");
    TRunResult inner;
    // Calls CalcBtnClick again from inside a running block: the inner call is refused, and the
    // outer run finishes normally.
    run.host.onBlock = [&](TRunControl&) { inner = run.interpreter.CalcBtnClick(run.doc); };
    run.Run();
    EXPECT_EQ(inner.end, TRunEnd::AlreadyRunning);
    EXPECT_EQ(run.result.end, TRunEnd::EndOfText);
    EXPECT_EQ(run.Records().size(), 2u);
}

TEST(RunControl, AFailingExpressionEndsTheRunCleanly) {
    // The failure ends the run at line index 1, still tells the host the run finished, and leaves
    // the interpreter able to run again.
    TProgramRun run("G1 X1\nG1 X[SQRT[-1]]\nG1 X3");
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::Failed);
    EXPECT_EQ(run.result.failedLine, 1);
    EXPECT_FALSE(run.result.failure.empty());
    EXPECT_EQ(run.Records().size(), 1u);
    EXPECT_FALSE(run.interpreter.inrender());
    EXPECT_EQ(run.host.finished, 1);
    EXPECT_EQ(run.host.lastResult.end, TRunEnd::Failed);
    // A word whose value fails (here an overflow) is only dropped.
    const std::string huge(308, '9');
    // Each 308-digit number is about 1e308, so their sum overflows, but a failing word value only
    // drops that word; Y2 on the same line still moves.
    TProgramRun other("G1 X1\nG1 X" + huge + "+" + huge + " Y2\n");
    other.Run();
    EXPECT_EQ(other.result.end, TRunEnd::EndOfText);
    EXPECT_TRUE(NearAll(Points(other.Records()), {{1, 0, 0}, {1, 2, 0}}));
}

TEST(RunControl, BlockAndRecordLimits) {
    TProgramRun run("G1 X1\nG1 X2\nG1 X3");
    // With three blocks and a limit of two, the run stops before the third block; failedLine names
    // that block by its zero-based index 2.
    run.interpreter.limits.maxBlocks = 2;
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::BlockLimit);
    EXPECT_EQ(run.result.blocks, 2u);
    EXPECT_EQ(run.Records().size(), 2u);
    EXPECT_EQ(run.result.failedLine, 2); // the block that was not run

    // an endless loop names a line of the loop
    TProgramRun loop("#1=0\nWHILE [#1 LT 1] DO1\nG0 X1\nEND1\nM30\n");
    // With maxBlocks 100, the endless loop stops on one of its own lines, between 1 and 3.
    loop.interpreter.limits.maxBlocks = 100;
    loop.Run();
    EXPECT_EQ(loop.result.end, TRunEnd::BlockLimit);
    EXPECT_GE(loop.result.failedLine, 1);
    EXPECT_LE(loop.result.failedLine, 3);

    // A limit equal to the number of blocks still lets the run reach the end of the text.
    TProgramRun exact("G1 X1\nG1 X2");
    exact.interpreter.limits.maxBlocks = 2;
    exact.Run();
    EXPECT_EQ(exact.result.end, TRunEnd::EndOfText);

    // Inside one block: three turns are 298 records.
    TProgramRun arcs("G91 G2 X0 Y0 I1 L3");
    arcs.interpreter.limits.maxRecords = 300;
    arcs.Run();
    EXPECT_EQ(arcs.result.end, TRunEnd::RecordLimit);
    EXPECT_EQ(arcs.lines().count(), 300u);
}

} // namespace
