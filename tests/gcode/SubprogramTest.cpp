// Subprogram and macro calls: M98/M97, G65, G66/G67, M99, and subprogram files.

#include "../TestSupport.h"
#include "GcodeTestSupport.h"

#include <dirent.h>

namespace {

// One program, the points its records must pass through in order, and how its run must end.
struct TCallCase {
    const char* name;
    const char* program;
    std::vector<TPoint> points;
    TRunEnd end = TRunEnd::EndOfText;
};

class CallTest : public ::testing::TestWithParam<TCallCase> {};

// The block cap keeps a looping case from running on. After every case the call depth must be back
// at 0, so each call was returned from or unwound.
TEST_P(CallTest, RunsTheCalledBlocks) {
    const TCallCase& c = GetParam();
    TProgramRun run(c.program);
    run.interpreter.limits.maxBlocks = 10000;
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), c.points)) << c.program;
    EXPECT_EQ(run.result.end, c.end);
    EXPECT_EQ(run.interpreter.callDepth(), 0u);
}

// A subprogram that moves one step up in Y.
#define STEP_UP "O1000\nG91 G1 Y1\nG90\nM99\n"

// P31000 without L means three runs of O1000, the digits in front of the last four being the
// count, while with L1 the same P names O31000. A P matching a block number N20 calls from that
// block, but an O20 label wins over it. The calling line N20 M98 O20 is passed over as a label, so
// the call lands on the later N20. A call with no matching program is skipped and the run goes on.
INSTANTIATE_TEST_SUITE_P(
    Programs, CallTest,
    ::testing::Values(
        TCallCase{"M98RunsTheSubprogramThenTheLineAfter",
                  "M98 P1000\nG1 X5\nM30\n" STEP_UP,
                  {{0, 1, 0}, {5, 1, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"M97IsTheSame",
                  "M97 P1000\nG1 X5\nM30\n" STEP_UP,
                  {{0, 1, 0}, {5, 1, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{
            "ProgramNumberFromO", "M98 O1000\nM30\n" STEP_UP, {{0, 1, 0}}, TRunEnd::ProgramEnd},
        TCallCase{"RepeatedWithL",
                  "M98 P1000 L2\nG1 X5\nM30\n" STEP_UP,
                  {{0, 1, 0}, {0, 2, 0}, {5, 2, 0}},
                  TRunEnd::ProgramEnd},
        // K, like I and J, also makes the block a move (here one of no length).
        TCallCase{"RepeatedWithK",
                  "M98 P1000 K3\nM30\n" STEP_UP,
                  {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"RepetitionsInFrontOfTheProgramNumber",
                  "M98 P31000\nM30\n" STEP_UP,
                  {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"LBeatsTheLongProgramNumber",
                  "M98 P31000 L1\nG1 X5\nM30\nO31000\nG1 Y9\nM99",
                  {{0, 9, 0}, {5, 9, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"L0CallsNothing",
                  "M98 P1000 L0\nG1 X5\nM30\n" STEP_UP,
                  {{5, 0, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"LocalSubprogramByBlockNumber",
                  "M98 P20\nG1 X9\nM30\nN20\nG1 Y4\nM99",
                  {{0, 4, 0}, {9, 4, 0}},
                  TRunEnd::ProgramEnd},
        // The calling block is no label of the program it calls.
        TCallCase{"CallingLineIsNoLabel",
                  "N20 M98 O20\nG1 X1\nM30\nN20\nG1 Y4\nM99",
                  {{0, 4, 0}, {1, 4, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"OBeatsN",
                  "M98 P20\nM30\nN20\nG1 Y4\nM99\nO20\nG1 Y6\nM99",
                  {{0, 6, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"MissingSubprogramIsIgnored", "G1 X1\nM98 P77\nG1 X2", {{1, 0, 0}, {2, 0, 0}}},
        TCallCase{"NestedCalls",
                  "M98 P1\nG1 X9\nM30\nO1\nG1 X1\nM98 P2 L2\nG1 X3\nM99\nO2\nG91 G1 Y1\nG90\nM99",
                  {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {3, 2, 0}, {9, 2, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{
            "M99WithoutACallEndsTheProgram", "G1 X1\nM99\nG1 X2", {{1, 0, 0}}, TRunEnd::ProgramEnd},
        TCallCase{"ReturnAfterALoopLandsOnTheRightLine",
                  "#1=0\nWHILE[#1LT2]DO1\nG1 X#1\n#1=#1+1\nEND1\nM98 P100\nG1 X9\nM30\n"
                  "O100\nG91 G1 Y1\nG90\nM99",
                  {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {9, 1, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"CallInsideALoopReturnsIntoTheLoop",
                  "#1=0\nWHILE[#1LT3]DO1\nM98 P100\n#1=#1+1\nEND1\nG1 X9\nM30\n"
                  "O100\nG91 G1 Y1\nG90\nM99",
                  {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {9, 3, 0}},
                  TRunEnd::ProgramEnd},
        TCallCase{"LoopInsideASubprogram",
                  "M98 P5\nG1 X9\nM30\nO5\n#1=0\nWHILE[#1LT2]DO1\n#1=#1+1\nG91 G1 Y1\nG90\nEND1\n"
                  "M99",
                  {{0, 1, 0}, {0, 2, 0}, {9, 2, 0}},
                  TRunEnd::ProgramEnd}),
    [](const auto& info) { return std::string(info.param.name); });

// After the return, #24 and #1 read 3 and 11 again although the macro set them to 98 and 99,
// giving the point (3, 11, 2). Z keeps the 2 the macro moved to.
TEST(MacroCall, ArgumentsAreSeenInsideAndRestoredAfter) {
    TProgramRun run("#1=11\n#24=3\nG65 P9010 X5 Y7 A2\nG1 X#24 Y#1\nM30\n"
                    "O9010\nG1 X#24 Y#25 Z#1\n#1=99\n#24=98\nM99\n");
    run.Run();
    // Inside: #24 = X, #25 = Y, #1 = A. After the return #0 ... #99 are as before.
    EXPECT_TRUE(NearAll(Points(run.Records()), {{5, 7, 2}, {3, 11, 2}}));
}

// The macro O9 is empty, so the only record is the G1 X1 before the call; the X5 Y5 of the G65
// block are arguments, not a target.
TEST(MacroCall, TheBlockOfTheCallDoesNotMove) {
    EXPECT_TRUE(NearAll(Points(RunProgram("G1 X1\nG65 P9 X5 Y5\nM30\nO9\nM99")), {{1, 0, 0}}));
}

// Inside, D gives #7 = 5 and F gives #9 = 300, hence the point (5, 300). After the return #9 no
// longer holds 300, and the last move goes to Y0.
TEST(MacroCall, RegistersOnceGivenStayArguments) {
    // D and F were given in earlier blocks; they still count as given at the call.
    TProgramRun run("D5\nG1 F300 X1\nG65 P9\nG1 Y#9\nM30\nO9\nG1 X#7 Y#9\nM99");
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{1, 0, 0}, {5, 300, 0}, {5, 0, 0}}));
}

// #100 keeps the 4 set in the macro, while #5 loses its 6 at the return, so the one point is (4,
// 0, 0).
TEST(MacroCall, VariablesAboveNinetyNineAreNotRestored) {
    TProgramRun run("G65 P9\nG1 X#100 Y#5\nM30\nO9\n#100=4\n#5=6\nM99");
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{4, 0, 0}}));
}

// R gives #18 = -2. Each of the moves X10 and X20 is followed by a plunge to Z-2 and a return to
// Z0. The F100 block makes no move and so no call, and X30 after G67 runs plain.
TEST(ModalCall, RunsAfterEveryMoveUntilG67) {
    TProgramRun run("G66 P9010 R-2\nG1 X10\nX20\nF100\nG67\nX30\nM30\n"
                    "O9010\nG91 G1 Z#18\nZ2\nG90\nM99\n");
    run.Run();
    EXPECT_TRUE(NearAll(
        Points(run.Records()),
        {{10, 0, 0}, {10, 0, -2}, {10, 0, 0}, {20, 0, 0}, {20, 0, -2}, {20, 0, 0}, {30, 0, 0}}));
    EXPECT_EQ(run.interpreter.callDepth(), 0u);
}

TEST(ModalCall, ArgumentsAreThoseOfTheG66Block) {
    // #18 is R of the G66 block even after it was changed in between.
    TProgramRun run("G66 P9 R-2\n#18=-7\nG1 X10\nM30\nO9\nG1 Z#18\nM99\n");
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{10, 0, 0}, {10, 0, -2}}));
}

// O1 calls O2, which loops forever; the block cap of 100 ends the run inside both calls, and both
// must be unwound.
TEST(Calls, AllCallsAreUnwoundWhenTheRunEndsInside) {
    TProgramRun run("M98 P1\nM30\nO1\nM98 P2\nO2\nG1 X1\nWHILE[1]DO1\nEND1");
    run.interpreter.limits.maxBlocks = 100;
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::BlockLimit);
    EXPECT_EQ(run.interpreter.callDepth(), 0u);
}

// Plain, macro and modal calls that call themselves must each fail with a message naming the
// nesting limit 10000. Each must leave no call open and leave inrender() false.
TEST(Calls, AProgramCallingItselfEndsAtTheNestingLimit) {
    for (const char* program : {"M98 P1\nO1\nG91 G1 X1\nM98 P1\n", "G65 P1\nO1\nG65 P1\n",
                                "G66 P1\nG1 X1\nO1\nG66 P1\nG91 G1 X1\n"}) {
        TProgramRun run(program);
        run.Run();
        EXPECT_EQ(run.result.end, TRunEnd::Failed) << program;
        EXPECT_NE(run.result.failure.find("10000"), std::string::npos) << program;
        EXPECT_EQ(run.interpreter.callDepth(), 0u);
        EXPECT_FALSE(run.interpreter.inrender());
    }
}

// A subprogram found in the text gives its records the range of its own block, unlike a subprogram
// file, whose records carry the range of the call.
TEST(Calls, RecordsOfASubprogramInTheTextCarryTheirOwnLines) {
    const std::string program = "M98 P1\nM30\nO1\nG1 X1\nM99\n";
    TProgramRun run(program);
    run.Run();
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].posvon, std::int64_t(program.find("G1 X1")));
}

// ---- subprogram files -------------------------------------------------------------------

/// Open file descriptors of this process.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

// Each test gets a fresh temporary folder, set as the subprogram folder in options.
struct SubprogramFiles : ::testing::Test {
    TTempDir dir;
    TInterpreterOptions options;
    SubprogramFiles() { options.subprogramFolder = dir.path().string(); }
    void Write(const std::string& name, const std::string& text) {
        WriteFile(dir.File(name), text);
    }
};

// Both the file and the text define O1000; the file's X77 is drawn instead of the text's X55.
TEST_F(SubprogramFiles, AFileWinsOverTheTextAndItsRecordsPointAtTheCall) {
    Write("O1000.NC", "G1 X77\nM99\n");
    const std::string program = "G1 X1\nM98 P1000\nG1 X2\nM30\nO1000\nG1 X55\nM99\n";
    TProgramRun run(program, options);
    run.doc.afilename = "main.nc";
    run.doc.changed = true;
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{1, 0, 0}, {77, 0, 0}, {2, 0, 0}}));
    // The record from the file spans the call line: M98 P1000 is 9 characters, so posbis is the
    // offset of its newline.
    const std::int64_t call = std::int64_t(program.find("M98"));
    EXPECT_EQ(run.Records()[1].posvon, call);
    EXPECT_EQ(run.Records()[1].posbis, call + 9); // its line end included
    ASSERT_EQ(run.host.opened.size(), 1u);
    EXPECT_EQ(run.host.opened[0], dir.File("O1000.NC"));
    // At the close the caption goes back to the main program, changed as it was.
    ASSERT_EQ(run.host.closed.size(), 1u);
    EXPECT_EQ(run.host.closed[0], dir.File("O1000.NC") + "|main.nc|1");
    EXPECT_TRUE(run.doc.changed); // the main text itself is untouched
    EXPECT_EQ(run.doc.GetAllText(), program);
}

// The cases show the match ignores case and allows leading zeros, any extension and text before
// the O. It rejects a longer number after the digits and a P in place of O.
TEST_F(SubprogramFiles, FileNamesMatchTheProgramNumberAnywhere) {
    struct TName {
        const char* file;
        bool matches;
    };
    for (const TName& n : {TName{"o01000.txt", true}, TName{"PART_O1000.CNC", true},
                           TName{"O10000.NC", false}, TName{"P1000.NC", false}}) {
        TTempDir own;
        WriteFile(own.File(n.file), "G1 X77\nM99\n");
        TInterpreterOptions o;
        o.subprogramFolder = own.path().string();
        TProgramRun run("M98 P1000\nM30\nO1000\nG1 X55\nM99\n", o);
        run.Run();
        EXPECT_TRUE(NearAll(Points(run.Records()), {{n.matches ? 77.0 : 55.0, 0, 0}})) << n.file;
    }
}

// Only the file defines O2; with L3 it is opened and closed once for each of the three
// repetitions.
TEST_F(SubprogramFiles, AFileIsFoundWithoutTheProgramInTheText) {
    Write("O2.nc", "G1 Y2\nM99\n");
    TProgramRun run("M98 P2 L3\nG1 X4\n", options);
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{0, 2, 0}, {0, 2, 0}, {0, 2, 0}, {4, 2, 0}}));
    EXPECT_EQ(run.host.opened.size(), 3u);
    EXPECT_EQ(run.host.closed.size(), 3u);
    EXPECT_EQ(run.interpreter.subprogramFilesOpen(), 0);
}

// One opening is for the G65 call and one for the modal call after X5; the G66 block itself opens
// none.
TEST_F(SubprogramFiles, MacroCallsAndModalCallsOpenFilesToo) {
    Write("O9010.nc", "G1 Z#26\nM99\n");
    TProgramRun run("G65 P9010 Z-3\nG66 P9010 Z-1\nG1 X5\nG67\n", options);
    run.Run();
    // The G66 block moves to Z-1 itself; after X5 the macro plunges to its Z argument.
    EXPECT_TRUE(NearAll(Points(run.Records()), {{0, 0, -3}, {0, 0, -1}, {5, 0, -1}, {5, 0, -1}}));
    EXPECT_EQ(run.host.opened.size(), 2u);
    EXPECT_EQ(run.host.openNow, 0);
}

// A directory named like a match is passed over, so the run falls back to O1000 in the text and
// opens nothing.
TEST_F(SubprogramFiles, DirectoriesAndUnreadableEntriesAreSkipped) {
    std::filesystem::create_directory(dir.path() / "O1000.dir");
    TProgramRun run("M98 P1000\nM30\nO1000\nG1 X55\nM99\n", options);
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{55, 0, 0}}));
    EXPECT_TRUE(run.host.opened.empty());
}

// Two loops of two over two give 2·2·2 = 8 unit steps in X, records 1 to 8, with record 8 at X8.
// O100 is opened once, O200 twice and O300 four times, 7 in all.
TEST_F(SubprogramFiles, ThreeLevelsDeepWithLoopsLeaveNothingOpen) {
    // Each level loops twice over a call of the next; the innermost draws one step.
    Write("O100.nc", "#1=0\nWHILE[#1LT2]DO1\nM98 P200\n#1=#1+1\nEND1\nM99\n");
    Write("O200.nc", "#2=0\nWHILE[#2LT2]DO1\nM98 P300\n#2=#2+1\nEND1\nM99\n");
    Write("O300.nc", "#3=0\nWHILE[#3LT2]DO1\nG91 G1 X1\nG90\n#3=#3+1\nEND1\nM99\n");
    const int descriptors = OpenDescriptors();
    const std::string program = "G1 Y1\nM98 P100\nG1 Y2\nM30\n";
    TProgramRun run(program, options);
    run.Run();
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 2u + 8u);
    EXPECT_TRUE(Near(PointOf(records[8]), {8, 1, 0}));
    EXPECT_TRUE(Near(PointOf(records[9]), {8, 2, 0}));
    // Every record made inside the files points at the outermost call.
    const std::int64_t call = std::int64_t(program.find("M98"));
    for (std::size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(records[i].posvon, call) << i;
    EXPECT_EQ(run.result.end, TRunEnd::ProgramEnd);
    EXPECT_EQ(run.host.opened.size(), 1u + 2u + 4u);
    EXPECT_EQ(run.host.closed.size(), run.host.opened.size());
    EXPECT_EQ(run.host.openNow, 0);
    EXPECT_EQ(run.interpreter.subprogramFilesOpen(), 0);
    EXPECT_EQ(run.interpreter.subprogramFilesOpened(), run.interpreter.subprogramFilesClosed());
    EXPECT_EQ(run.interpreter.callDepth(), 0u);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// The host stops the run at the 50th block, inside the endless loop of O2, two files deep.
TEST_F(SubprogramFiles, ARunStoppedInsideAFileClosesIt) {
    Write("O1.nc", "G1 X1\nM98 P2\nM99\n");
    Write("O2.nc", "G1 Y1\nWHILE[1]DO1\nEND1\n");
    const int descriptors = OpenDescriptors();
    TProgramRun run("M98 P1\nG1 X9\n", options);
    int blocks = 0;
    run.host.onBlock = [&](TRunControl& c) {
        if (++blocks == 50) c.breakprogram = true;
    };
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::Stopped);
    EXPECT_EQ(run.host.opened.size(), 2u);
    EXPECT_EQ(run.host.closed.size(), 2u);
    // Innermost first; each hands back the name of the text it returns to.
    EXPECT_EQ(run.host.closed[0], dir.File("O2.nc") + "|" + dir.File("O1.nc") + "|0");
    // O1 returns to the main program, which has no file name here, hence the empty middle field.
    EXPECT_EQ(run.host.closed[1], dir.File("O1.nc") + "||0");
    EXPECT_EQ(run.interpreter.subprogramFilesOpen(), 0);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // The next run reads the main program from its start again.
    run.host.onBlock = nullptr;
    run.interpreter.limits.maxBlocks = 1000;
    // The second run ends at the block cap in the same endless loop, and its first record is again
    // X1 from O1.nc.
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::BlockLimit);
    EXPECT_EQ(run.Records().front().x, 1);
}

// Reaching the end of a file without M99 ends the whole run: the G1 X9 after the call is never
// drawn, yet the file is closed.
TEST_F(SubprogramFiles, AFileWithoutM99EndsTheRun) {
    Write("O3.nc", "G1 X3\n");
    TProgramRun run("M98 P3\nG1 X9\n", options);
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{3, 0, 0}}));
    EXPECT_EQ(run.host.openNow, 0);
}

// A folder that does not exist is treated like one with no match: O1 from the text runs, and the
// run goes on.
TEST_F(SubprogramFiles, AMissingFolderIsNoFailure) {
    options.subprogramFolder = dir.File("missing");
    TProgramRun run("M98 P1\nG1 X2\nM30\nO1\nG1 X1\nM99", options);
    run.Run();
    EXPECT_TRUE(NearAll(Points(run.Records()), {{1, 0, 0}, {2, 0, 0}}));
}

} // namespace
