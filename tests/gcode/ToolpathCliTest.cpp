// orvantis-cli toolpath: its output format and exit statuses, which scripts depend on.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// status stays -1 when the process did not exit normally, for example on a signal.
struct TCliResult {
    int status = -1;
    std::string out, err;
};

// Runs the tool through the shell, with stdout and stderr sent to files in dir. args go to the
// shell as written, so callers wrap paths in single quotes.
TCliResult RunCli(const TTempDir& dir, const std::string& args) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const std::string command =
        std::string("'") + ORVANTIS_CLI + "' toolpath " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    TCliResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

// Every full listing begins with these seven records before the program's own, and --count
// includes them: two moves give 9.
const char* const startRecords = "-1 -1 0 0 0 -1000 0 0 0 0 0 0 16775920 4\n"
                                 "-1 -1 1 0 0 1000 0 0 0 0 0 0 16775920 4\n"
                                 "-1 -1 0 0 -1000 0 0 0 0 0 0 0 16775920 4\n"
                                 "-1 -1 1 0 1000 0 0 0 0 0 0 0 16775920 4\n"
                                 "-1 -1 0 -1000 0 0 0 0 0 0 0 0 16775920 4\n"
                                 "-1 -1 1 1000 0 0 0 0 0 0 0 0 16775920 4\n"
                                 "0 -1 0 0 0 0 0 0 0 0 0 0 16775920 0\n";

// The first two fields are the block's character range: G1 X1.5 Y-2 (c) is 15 characters, 0 to 15.
// The next block starts at 16 and is 18 long, ending at 34. -0.00001 is printed as given.
TEST(ToolpathCli, PrintsOneLinePerRecord) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1.5 Y-2 (c)\nG0 Z0.25 A-0.00001\n");
    const TCliResult r = RunCli(dir, "'" + dir.File("p.nc") + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(startRecords) +
                         "0 15 1 1.5 -2 0 0 0 0 0 0 0 16777215 0\n"
                         "16 34 1 1.5 -2 0.25 -0.00001 0 0 0 0 0 16755712 2\n");
    EXPECT_EQ(r.err, "");
}

// With --semicolon-comments the Y3 after the semicolon is dropped, while --mill reads it, so its
// second record ends at X20 Y3; both second records span 11 to 19.
TEST(ToolpathCli, Options) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G91 G1 X10\nX10 ; Y3\n");
    const std::string file = " '" + dir.File("p.nc") + "'";
    EXPECT_EQ(RunCli(dir, "--count" + file).out, "9\n");
    const TCliResult lathe = RunCli(dir, "--lathe-a --semicolon-comments" + file);
    EXPECT_EQ(lathe.status, 0);
    EXPECT_NE(lathe.out.find("0 10 1 10 0 0 "), std::string::npos);
    EXPECT_NE(lathe.out.find("11 19 1 10 0 0 "), std::string::npos);
    const TCliResult mill = RunCli(dir, "--mill" + file);
    EXPECT_NE(mill.out.find("11 19 1 20 3 0 "), std::string::npos);

    // --essi reads the line +10+0 as a move to X10.
    WriteFile(dir.File("e.nc"), "+10+0\n");
    EXPECT_NE(RunCli(dir, "--essi '" + dir.File("e.nc") + "'").out.find("0 5 1 10 0 0 "),
              std::string::npos);
}

TEST(ToolpathCli, SubprogramFolder) {
    TTempDir dir, folder;
    WriteFile(folder.File("O1000.nc"), "G1 X7\nM99\n");
    WriteFile(dir.File("p.nc"), "M98 P1000\nM30\nO1000\nG1 X5\nM99\n");
    const std::string file = " '" + dir.File("p.nc") + "'";
    // The file in the folder wins; its record carries the range of the calling line.
    const TCliResult r = RunCli(dir, "--subprograms '" + folder.path().string() + "'" + file);
    // The record spans 0 to 9, the calling line M98 P1000.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(startRecords) + "0 9 1 7 0 0 0 0 0 0 0 0 16777215 0\n");
    // Without the folder the program in the text runs.
    EXPECT_NE(RunCli(dir, file).out.find("20 25 1 5 0 0 "), std::string::npos);
    // --subprograms followed only by the file exits with status 1, the status of the usage errors
    // below.
    EXPECT_EQ(RunCli(dir, "--subprograms" + file).status, 1);
}

// No block moves, so the count is the 7 start records; #3 holds 0 and is not listed.
TEST(ToolpathCli, Variables) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "#1=5\n#2=-1.5\n#1000=3\n#3=0\n#4=1\n");
    const TCliResult r = RunCli(dir, "--variables --count '" + dir.File("p.nc") + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "7\n");
    EXPECT_EQ(r.err, "1: 5\n2: -1.5\n"); // before the last block; #1000 is not listed
}

// A cap of two blocks ends the run with status 3 after 7 start records and 2 moves, 9 in all. A
// cap of 3 lets all three blocks run.
TEST(ToolpathCli, MaxBlocks) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\nG1 X2\nG1 X3\n");
    const TCliResult r = RunCli(dir, "--max-blocks 2 --count '" + dir.File("p.nc") + "'");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "9\n");
    EXPECT_NE(r.err.find("2 blocks"), std::string::npos);
    EXPECT_EQ(RunCli(dir, "--max-blocks 3 --count '" + dir.File("p.nc") + "'").status, 0);
}

// Status 2 means an input file that cannot be read, with a single line on stderr. Status 1 covers
// an unknown option, no file and a bad number; --help gives 0.
TEST(ToolpathCli, ErrorsAndHelp) {
    TTempDir dir;
    const TCliResult missing = RunCli(dir, "'" + dir.File("none.nc") + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
    EXPECT_EQ(RunCli(dir, "--no-such-option x").status, 1);
    EXPECT_EQ(RunCli(dir, "").status, 1);
    EXPECT_EQ(RunCli(dir, "--max-blocks x y").status, 1);
    const TCliResult help = RunCli(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--max-blocks"), std::string::npos);
}

TEST(ToolpathCli, AFailedRunPrintsWhatItMadeAndSaysWhy) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\nG1 X[SQRT[-1]]\nG1 X3\n#3000=7\n");
    const TCliResult r = RunCli(dir, "--count '" + dir.File("p.nc") + "'");
    EXPECT_EQ(r.status, 4); // scripts tell a failed run from a good one
    EXPECT_EQ(r.out, "8\n");
    EXPECT_NE(r.err.find("line 2"), std::string::npos);
    WriteFile(dir.File("m.nc"), "#3000=7 (hello)\n");
    EXPECT_EQ(RunCli(dir, "--count '" + dir.File("m.nc") + "'").err,
              "Makro Ausgabe 7: #3000=7 (hello)\n");
}

/// A program that overflows or asks for too many records: how the run ends.
struct TBoundsCase {
    const char* name;
    std::string program;
    std::string options;
    // 3 for a run stopped at a limit, 4 for a failed one, 0 for one that ends normally.
    int status;
    std::string message; ///< standard error, after "orvantis-cli: FILE: "
};

class ToolpathBounds : public ::testing::TestWithParam<TBoundsCase> {};

// Whatever the end, stdout holds only finite numbers and is never empty, since the start records
// come first.
TEST_P(ToolpathBounds, EndsWithItsStatusAndPrintsOnlyNumbers) {
    const TBoundsCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.File("p.nc");
    WriteFile(file, c.program);
    const TCliResult r = RunCli(dir, c.options + " '" + file + "'");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.message.empty() ? "" : "orvantis-cli: " + file + ": " + c.message + "\n");
    EXPECT_EQ(r.out.find("INF"), std::string::npos);
    EXPECT_EQ(r.out.find("NAN"), std::string::npos);
    EXPECT_FALSE(r.out.empty()); // what the run made is printed
}

const std::string e308 = "1" + std::string(308, '0');
const std::string notFinite = "the run ended: coordinate is not finite";

INSTANTIATE_TEST_SUITE_P(
    Programs, ToolpathBounds,
    ::testing::Values(TBoundsCase{"Helix", "G3 J0 Z" + e308 + "\n", "", 0, ""},
                      TBoundsCase{"MetricOverflow", "G1 Z1" + std::string(307, '0') + "\nG21\n", "",
                                  4, "line 2: " + notFinite},
                      TBoundsCase{"IncrementalThenRotation",
                                  "G91 G1 X" + e308 + " Y" + e308 + "\nX" + e308 + " Y" + e308 +
                                      "\nG68 R45\nX0\n",
                                  "", 4, "line 2: " + notFinite},
                      TBoundsCase{"LineOfHoles", "G36 K2147483648 I1 P1\n", "--max-records 1000000",
                                  4, "line 1: the run ended: hole count beyond the record limit"},
                      TBoundsCase{"ManyTurns", "G2 I1 L100000000\n", "--max-records 1000000", 4,
                                  "line 1: the run ended: turn count beyond the record limit"},
                      TBoundsCase{"TurnsToTheLimit", "G2 I1 L400\nG2 I1 L400\n",
                                  "--max-records 50000", 3,
                                  "line 2: stopped at 50000 records (--max-records)"},
                      TBoundsCase{"CirclesInALoop", "#1=0\nWHILE [#1 LT 1] DO1\nG12 I5\nEND1\n",
                                  "--max-records 100000 --count", 3,
                                  "line 3: stopped at 100000 records (--max-records)"},
                      TBoundsCase{"Expression", "G1 X[SQRT[-1]]\n", "", 4,
                                  "line 1: the run ended: function outside its domain"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both tiny values are printed as 0, the negative one not as -0; the block is 59 characters long,
// hence the range 0 to 59.
TEST(ToolpathCli, AValueZeroInAllDecimalsIsWrittenAsZero) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X0.0000000000000000000000001 Y-0.00000000000000000000001\n");
    const TCliResult r = RunCli(dir, "'" + dir.File("p.nc") + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(startRecords) + "0 59 1 0 0 0 0 0 0 0 0 0 16777215 0\n");
}

// Three moves plus 7 start records make 10. A limit of 9 stops with status 3, and a limit of
// exactly 10 lets the run finish with 0.
TEST(ToolpathCli, MaxRecords) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\nG1 X2\nG1 X3\n");
    const std::string file = " '" + dir.File("p.nc") + "'";
    const TCliResult r = RunCli(dir, "--max-records 9 --count" + file);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "9\n");
    EXPECT_EQ(RunCli(dir, "--max-records 10 --count" + file).status, 0);
    EXPECT_EQ(RunCli(dir, "--max-records x" + file).status, 1);
    EXPECT_NE(RunCli(dir, "--help").out.find("--max-records"), std::string::npos);
}

} // namespace
