// Program flow: IF, GOTO, WHILE ... DO n, END n and DO.

#include "GcodeTestSupport.h"

#include <algorithm>

namespace {

// One program and the points of the records it must make; the run must end at the end of the text
// unless a case says otherwise.
struct TFlowCase {
    const char* name;
    const char* program;
    std::vector<TPoint> points;
    TRunEnd end = TRunEnd::EndOfText;
};

class FlowTest : public ::testing::TestWithParam<TFlowCase> {};

TEST_P(FlowTest, RunsTheBlocksItShould) {
    const TFlowCase& c = GetParam();
    TProgramRun run(c.program);
    // Raises the block limit so the endless loop case ends at a known limit within a bounded time.
    run.interpreter.limits.maxBlocks = 10000;
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), c.points)) << c.program;
    EXPECT_EQ(run.result.end, c.end);
}

// GOTO matches a block number by value, so GOTO10 passes N100 and lands on N0010. An N inside a
// comment is not a label, and a missing label ends the run. WHILE jumps past the END with its own
// number, skipping END1 when it is DO2. A WHILE without DO, an END without DO and a DO alone do
// not stop the run. A block number may come before IF, WHILE or END.
INSTANTIATE_TEST_SUITE_P(
    Programs, FlowTest,
    ::testing::Values(
        TFlowCase{"TrueIfJumps", "IF[1EQ1]GOTO5\nG1 X1\nN5 G1 X7\nG1 X2", {{2, 0, 0}}},
        TFlowCase{"FalseIfIsEmptied", "IF[1EQ2]GOTO5\nG1 X1\nN5\nG1 X2", {{1, 0, 0}, {2, 0, 0}}},
        TFlowCase{"TrueIfThenAssigns", "#1=3\nIF[#1GT2]THEN#1=7\nG1 X#1", {{7, 0, 0}}},
        TFlowCase{"FalseIfThenDoesNotAssign", "#1=3\nIF[#1GT5]THEN #1=7\nG1 X#1", {{3, 0, 0}}},
        TFlowCase{"TrueIfRunsTheRestAsWords", "IF[2GT1]G1X4", {{4, 0, 0}}},
        TFlowCase{"IfWithNestedBrackets", "IF[[1+1]EQ[4/2]]GOTO9\nG1X1\nN9\nG1X2", {{2, 0, 0}}},
        TFlowCase{"GotoNeverMatchesALongerNumber",
                  "GOTO10\nN100 G1 X1\nG1 X2\nN0010\nG1 X3",
                  {{3, 0, 0}}},
        TFlowCase{"GotoBackwards",
                  "#1=0\nN1\n#1=#1+1\nG1 X#1\nIF[#1LT3]GOTO1\nG1 Y1",
                  {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}}},
        TFlowCase{"GotoLabelInACommentDoesNotCount", "GOTO5\nG1 X1 (N5)\nN5\nG1 X2", {{2, 0, 0}}},
        TFlowCase{"GotoWithoutLabelEndsTheRun", "G1 X1\nGOTO99\nG1 X2", {{1, 0, 0}}},
        TFlowCase{"GotoThatIsNoNumberIsReadAsWords", "GOTO#1\nG1 X1", {{1, 0, 0}}},
        TFlowCase{"LowerCaseKeywords",
                  "#1=0\nwhile[#1lt2]do1\n#1=#1+1\nG91 G1 X1\nend1\ngoto7\nX5\nn7\nG90 X9",
                  {{1, 0, 0}, {2, 0, 0}, {9, 0, 0}}},
        TFlowCase{"WhileLoopRunsItsBody",
                  "#1=0\nWHILE[#1LT3]DO1\n#1=#1+1\nG1 X#1\nEND1\nG1 Y5",
                  {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 5, 0}}},
        TFlowCase{"FalseWhileSkipsTheLoop", "WHILE[1EQ2]DO1\nG1 X1\nEND1\nG1 X2", {{2, 0, 0}}},
        TFlowCase{
            "WhileSkipsToItsOwnEnd", "WHILE[0]DO2\nG1 X1\nEND1\nG1 X2\nEND2\nG1 X3", {{3, 0, 0}}},
        TFlowCase{"NestedLoops",
                  "#1=0\nWHILE[#1LT2]DO1\n#2=0\nWHILE[#2LT3]DO2\n#2=#2+1\nG91 G1 X1\nEND2\n"
                  "#1=#1+1\nG1 Y1\nEND1",
                  {{1, 0, 0},
                   {2, 0, 0},
                   {3, 0, 0},
                   {3, 1, 0},
                   {4, 1, 0},
                   {5, 1, 0},
                   {6, 1, 0},
                   {6, 2, 0}}},
        TFlowCase{"WhileWithoutDoRunsOn", "WHILE[0]\nG1 X1", {{1, 0, 0}}},
        TFlowCase{"WhileWithoutItsEndRunsToTheEnd", "G1 X1\nWHILE[0]DO1\nG1 X2", {{1, 0, 0}}},
        TFlowCase{"EndWithoutDoGoesOn", "G1 X1\nEND3\nG1 X2", {{1, 0, 0}, {2, 0, 0}}},
        TFlowCase{"DoAloneDoesNothing", "DO1\nG1 X1", {{1, 0, 0}}},
        TFlowCase{"BlockNumberBeforeTheStatement",
                  "N1 #1=0\nN2 WHILE[#1LT2]DO1\nN3 #1=#1+1\nN4 G1 X#1\nN5 END1",
                  {{1, 0, 0}, {2, 0, 0}}},
        TFlowCase{
            "EndlessLoopRunsUntilTheBlockLimit", "WHILE[1]DO1\nEND1", {}, TRunEnd::BlockLimit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flow, TheWhileLineIsEvaluatedOnceMoreThanTheBodyRuns) {
    // Animation marks every block run, so the marks count the passes.
    const std::string program = "#1=0\nWHILE[#1LT3]DO1\n#1=#1+1\nEND1\n";
    // The loop runs three times, so the WHILE line is checked four times, the last check being
    // false.
    TProgramRun run(program);
    run.interpreter.control.animatesleep = 1;
    run.Run();
    // Marks hold each block's character position, so the offset of the text finds its line.
    const std::int64_t whileLine = std::int64_t(program.find("WHILE"));
    const std::int64_t bodyLine = std::int64_t(program.find("#1=#1"));
    const auto& m = run.host.marked;
    EXPECT_EQ(std::count(m.begin(), m.end(), whileLine), 4);
    EXPECT_EQ(std::count(m.begin(), m.end(), bodyLine), 3);
    EXPECT_EQ(run.interpreter.variables().va(1), 3);
}

TEST(Flow, RecordsOfALoopCarryTheirOwnLines) {
    // "G1 X#1\n" is 7 characters, so each pass records posvon to posvon + 6 with the newline, the
    // same text range for both passes.
    const std::string program = "#1=0\nWHILE[#1LT2]DO1\n#1=#1+1\nG1 X#1\nEND1\n";
    TProgramRun run(program);
    run.Run();
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 2u);
    const std::int64_t move = std::int64_t(program.find("G1"));
    for (const auto& r : records) {
        EXPECT_EQ(r.posvon, move);
        EXPECT_EQ(r.posbis, move + 6);
    }
}

TEST(Flow, SquareBracketCommentsTakeConditionsInRoundBrackets) {
    TInterpreterOptions o;
    // With square comments, the IF condition sits in round brackets and [GOTO6] is only a comment.
    o.squareComments = true;
    EXPECT_TRUE(
        NearAll(Points(RunProgram("IF(1EQ1)GOTO5 [GOTO6]\nG1X1\nN5\nG1X2", o)), {{2, 0, 0}}));
    EXPECT_TRUE(NearAll(Points(RunProgram("IF(1EQ2)GOTO5 [GOTO6]\nG1X1\nN5\nG1X2", o)),
                        {{1, 0, 0}, {2, 0, 0}}));
}

TEST(Flow, AFailingConditionEndsTheRunCleanly) {
    // In both programs the second line (index 1) fails before it can jump, so only the X1 record
    // stays.
    for (const char* program :
         {"G1X1\nIF[SQRT[-1]GT0]GOTO1\nG1X2", "G1X1\nWHILE[SQRT[-4]GT0]DO1\nEND1"}) {
        TProgramRun run(program);
        run.Run();
        EXPECT_EQ(run.result.end, TRunEnd::Failed) << program;
        EXPECT_EQ(run.result.failedLine, 1) << program;
        EXPECT_EQ(run.Records().size(), 1u) << program;
        // The interpreter must leave its running state even when a run fails, or the next
        // CalcBtnClick would be refused.
        EXPECT_FALSE(run.interpreter.inrender());
        // A later run works.
        EXPECT_EQ(run.Run().end, TRunEnd::Failed);
    }
}

TEST(Flow, PlottingUpToABlockInsideASkippedLoopStopsDrawingAfterIt) {
    const std::string program = "G1 X1\nWHILE[0]DO1\nG1 X2\nEND1\nG1 X3\n";
    TProgramRun run(program);
    // The plot-up-to position lies on END1, a block the loop skips; the test expects drawing to
    // stop after it, so the later X3 record is kept but not drawn.
    run.interpreter.control.plotbis = std::int64_t(program.find("END1"));
    run.Run();
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].visible, 1);
    EXPECT_EQ(records[1].visible, 0); // X3, after the loop, is no longer drawn
}

} // namespace
