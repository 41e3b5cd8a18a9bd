/*
 * Tests the format tools on an edit buffer: RunTool loads text into a fresh TEditBuffer, runs one
 * TFormatTools action with the given bracket pairs and returns the whole text. The table suites
 * give each case a name, a tool and the text before and after, and name each test after its case.
 * ToolLineEnds crosses every tool with three line ends by rewriting "\n" in both texts. Separate
 * tests cover swapped brackets, one undo step per run, renumbering options, and jumping to a block
 * or an editor line.
 */
#include "app/FormatTools.h"

#include "editor/EditBuffer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The default brackets are an empty TBracketPairs. The whole document is compared after the tool
// runs, so a change anywhere in it is seen.
std::string RunTool(const std::string& text, const std::function<void(TFormatTools&)>& tool,
                    const TBracketPairs& brackets = {}) {
    TEditBuffer doc;
    doc.insertText(text);
    TFormatTools tools(doc, brackets);
    tool(tools);
    return doc.GetAllText();
}

struct TLineToolCase {
    const char* name;
    // A pointer to a member function without arguments, called in the test as (t.*c.tool)().
    void (TFormatTools::*tool)();
    std::string before;
    std::string after;
};

class LineTools : public ::testing::TestWithParam<TLineToolCase> {};

TEST_P(LineTools, RewriteAsExpected) {
    const auto& c = GetParam();
    EXPECT_EQ(RunTool(c.before, [&](TFormatTools& t) { (t.*c.tool)(); }), c.after);
}

// The empty first argument gives the suite no prefix, and the generator uses each case's name, so
// names must be valid gtest names and unique. The cases expect the following. Spaces inside
// round-bracket comments stay. A line the tool leaves alone keeps its end. Upper case leaves a
// non-ASCII byte as it is and ends the last line. RemoveBlockNumbers keeps N10 because GOTO10
// jumps to it, while N20 goes and leaves its space.
INSTANTIATE_TEST_SUITE_P(
    , LineTools,
    ::testing::Values(
        TLineToolCase{"AddSpacesNotInComments", &TFormatTools::AddSpaces,
                      "N10G01X5.5Y-3(KOMMENTAR1A)\n", "N10 G01 X5.5 Y-3(KOMMENTAR1A)\n"},
        TLineToolCase{"AddSpacesUnchangedLineKeepsItsEnd", &TFormatTools::AddSpaces,
                      "G1 X1\nG1X2\n", "G1 X1\nG1 X2\n"},
        TLineToolCase{"RemoveSpacesKeepsCommentSpaces", &TFormatTools::RemoveSpaces,
                      "G01 X 5 (A B)\n", "G01X5(A B)\n"},
        TLineToolCase{"RemoveLeadingSpaces", &TFormatTools::RemoveLeadingSpaces,
                      "   G0 X1 \n\tG1\n", "G0 X1 \n\tG1\n"},
        TLineToolCase{"RemoveTrailingSpaces", &TFormatTools::RemoveTrailingSpaces,
                      "G0 X1   \n   \nG1", "G0 X1\n\nG1"},
        TLineToolCase{"RemoveEmptyLinesKeepsBlankLines", &TFormatTools::RemoveEmptyLines,
                      "G0\n\n  \r\n\r\nM30", "G0\n  \r\nM30"},
        TLineToolCase{"RemoveCommentsLeavesEmptyLine", &TFormatTools::RemoveComments,
                      "(TOOL 1)\nG0 X1 (RAPID) Y2\n", "\nG0 X1  Y2\n"},
        TLineToolCase{"UpperCaseEveryLine", &TFormatTools::ToUpperCase, "g1 x\xe4\nM30",
                      "G1 X\xe4\nM30\n"},
        TLineToolCase{"RemoveBlockNumbersKeepsJumpTargets", &TFormatTools::RemoveBlockNumbers,
                      "N10 G00\nN20 GOTO10\n", "N10 G00\n GOTO10\n"},
        TLineToolCase{"RemoveBlockNumbersLeavesWordsEndingInN", &TFormatTools::RemoveBlockNumbers,
                      "N5 END1\nWHILE[#1LT3]DO1\n", " END1\nWHILE[#1LT3]DO1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With For(true), text in square brackets counts as a comment: RemoveSpaces keeps the space in [A
// B], and AddSpaces leaves [C1D] alone.
TEST(FormatTools, SquareBracketCommentsWhenSwapped) {
    EXPECT_EQ(RunTool(
                  "G01X5[A B](1+2)\n", [](TFormatTools& t) { t.RemoveSpaces(); },
                  TBracketPairs::For(true)),
              "G01X5[A B](1+2)\n");
    EXPECT_EQ(RunTool(
                  "G1X1[C1D]\n", [](TFormatTools& t) { t.AddSpaces(); }, TBracketPairs::For(true)),
              "G1 X1[C1D]\n");
}

// One Undo brings back the text from before the run, although the tool changed three lines.
TEST(FormatTools, ToolRunIsOneUndoGroup) {
    TEditBuffer doc;
    const std::string text = "g0\ng1\ng2\n";
    doc.insertText(text);
    TFormatTools(doc, {}).ToUpperCase();
    EXPECT_EQ(doc.GetAllText(), "G0\nG1\nG2\n");
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), text);
}

struct TRenumberCase {
    const char* name;
    // Judging by the cases, the fields are the mode, the first number, the step and whether a
    // space follows an inserted number. With true, "G0 X1" becomes "N1 G0 X1"; with false, "GOTO5"
    // becomes "N20GOTO10".
    TRenumberOptions options;
    std::string before;
    std::string after;
};

class Renumber : public ::testing::TestWithParam<TRenumberCase> {};

TEST_P(Renumber, Numbers) {
    const auto& c = GetParam();
    EXPECT_EQ(RunTool(c.before, [&](TFormatTools& t) { t.RenumberBlocks(c.options); }), c.after);
}

// OnlyGotoTargets with start 100 and step 5 drops N1 (no jump uses it), turns N2 into N100 and N3
// into N105, and rewrites the GOTOs to match. In the last case, with start 20 and step 10, N10
// becomes N20 and N20 becomes N30. GOTO10 turns into GOTO20 and GOTO20 into GOTO30, each rewritten
// once rather than GOTO10 being carried on to GOTO30. "1=2" starts with a digit, so its number
// goes at the end.
INSTANTIATE_TEST_SUITE_P(
    , Renumber,
    ::testing::Values(TRenumberCase{"JumpsFollowTheirTargets",
                                    {TRenumberOptions::AllBlocks, 10, 10, false},
                                    "N5 G00\nGOTO5\nN7 M30\n",
                                    "N10 G00\nN20GOTO10\nN30 M30\n"},
                      TRenumberCase{"OnlyJumpTargetsCountOnlyNumberedLines",
                                    {TRenumberOptions::OnlyGotoTargets, 100, 5, false},
                                    "N1 G0\nN2 G1\nGOTO2\nN3 M30\nGOTO3\n",
                                    " G0\nN100 G1\nGOTO100\nN105 M30\nGOTO105\n"},
                      TRenumberCase{"SkipEmptyAndCommentLines",
                                    {TRenumberOptions::SkipEmptyAndComments, 1, 1, true},
                                    "(HEADER)\n\nG0 X1\nN8\nGOTO8\n",
                                    "(HEADER)\n\nN1 G0 X1\nN2 \nN3 GOTO2\n"},
                      TRenumberCase{"BlockDeleteLine",
                                    {TRenumberOptions::AllBlocks, 10, 10, true},
                                    "/G01 X1\n",
                                    "/N10 G01 X1\n"},
                      TRenumberCase{"LineStartingWithADigitGetsItsNumberAtTheEnd",
                                    {TRenumberOptions::AllBlocks, 10, 10, false},
                                    "1=2\n#1=5\n",
                                    "1=2N10\nN20#1=5\n"},
                      TRenumberCase{"TwoJumpsInOneLineAreRenamedOnce",
                                    {TRenumberOptions::AllBlocks, 20, 10, false},
                                    "N10 G0\nN20 G1\nIF[#1EQ1]GOTO10 GOTO20\n",
                                    "N20 G0\nN30 G1\nN40IF[#1EQ1]GOTO20 GOTO30\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatTools, GotoLineNumber) {
    TEditBuffer doc;
    doc.insertText("N10 G0\nN500 G1\nN0050 G2\nN50 G3\n");
    TFormatTools t(doc, {});
    ASSERT_TRUE(t.GotoLineNumber(50, true)); // N0050 comes first; N500 is not 50
    // markx is the line's start offset: 7 characters for "N10 G0\n" plus 8 for "N500 G1\n" make
    // 15, the start of the N0050 line.
    EXPECT_EQ(doc.markx, 15);
    ASSERT_TRUE(t.GotoLineNumber(2, false)); // line 2 of the editor
    EXPECT_EQ(doc.markx, 7);
    ASSERT_TRUE(t.GotoLineNumber(3, true)); // no N3 block: line 3 instead
    EXPECT_EQ(doc.markx, 15);
    EXPECT_FALSE(t.GotoLineNumber(9, false));
    EXPECT_FALSE(t.GotoLineNumber(0, false));
}

// Every line the tools write ends as the document's lines do: its first line's end.
struct TLineEndToolCase {
    const char* name;
    std::function<void(TFormatTools&)> tool;
    std::string before; ///< "\n" stands for the document's line end
    std::string after;
};

struct TLineEndKind {
    const char* name;
    const char* end;
};

// Readable test names in ctest's list.
void PrintTo(const TLineEndToolCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const TLineEndKind& k, std::ostream* os) {
    *os << k.name;
}

class ToolLineEnds : public ::testing::TestWithParam<std::tuple<TLineEndToolCase, TLineEndKind>> {};

// Each '\n' becomes end and every other character is copied, so "G1\n\nG2" with "\r\n" becomes
// "G1\r\n\r\nG2".
std::string WithLineEnds(const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? end : std::string(1, c);
    return out;
}

TEST_P(ToolLineEnds, KeepTheDocumentsLineEnd) {
    const auto& [c, kind] = GetParam();
    // Input and expected text get the same end, so a tool that writes '\n' into a "\r" document
    // fails here.
    EXPECT_EQ(RunTool(WithLineEnds(c.before, kind.end), c.tool), WithLineEnds(c.after, kind.end));
}

// Combine runs each of the 9 tools with each of the 3 ends, 27 tests in all. Most expectations end
// the last line, which had no end in the input; RemoveEmptyLines keeps it without one.
INSTANTIATE_TEST_SUITE_P(
    , ToolLineEnds,
    ::testing::Combine(
        ::
            testing::Values(TLineEndToolCase{"AddSpaces", [](TFormatTools& t) { t.AddSpaces(); },
                                             "G1X1\nG1 X2\ng0x3", "G1 X1\nG1 X2\ng0 x3\n"},
                            TLineEndToolCase{"RemoveSpaces",
                                             [](TFormatTools& t) { t.RemoveSpaces(); },
                                             "G1 X1\nG1X2\nG0 X3", "G1X1\nG1X2\nG0X3\n"},
                            TLineEndToolCase{"RemoveLeadingSpaces",
                                             [](TFormatTools& t) { t.RemoveLeadingSpaces(); },
                                             "  G1\nG2\n G3", "G1\nG2\nG3\n"},
                            TLineEndToolCase{"RemoveTrailingSpaces",
                                             [](TFormatTools& t) { t.RemoveTrailingSpaces(); },
                                             "G1  \nG2\nG3 ", "G1\nG2\nG3\n"},
                            TLineEndToolCase{"RemoveEmptyLines",
                                             [](TFormatTools& t) { t.RemoveEmptyLines(); },
                                             "G1\n\nG2\n\nG3", "G1\nG2\nG3"},
                            TLineEndToolCase{"RemoveComments",
                                             [](TFormatTools& t) { t.RemoveComments(); },
                                             "(A)G1\nG2\nG3(B)", "G1\nG2\nG3\n"},
                            TLineEndToolCase{
                                "ToUpperCase",
                                [](TFormatTools& t) { t.ToUpperCase(); }, "g1\ng2\ng3",
                                "G1\nG2\nG3\n"},
                            TLineEndToolCase{
                                "RemoveBlockNumbers",
                                [](TFormatTools& t) { t.RemoveBlockNumbers(); },
                                "N1 G1\nN2 G2\nN3 G3", " G1\n G2\n G3\n"},
                            TLineEndToolCase{
                                "RenumberBlocks",
                                [](TFormatTools& t) {
                                    t.RenumberBlocks({TRenumberOptions::AllBlocks, 10, 10, false});
                                },
                                "G1\nN5 G2\nG3", "N10G1\nN20 G2\nN30G3\n"}),
        ::testing::Values(TLineEndKind{"Lf", "\n"}, TLineEndKind{"CrLf", "\r\n"},
                          TLineEndKind{"Cr", "\r"})),
    [](const auto& info) {
        // Each name joins the case and the line end kind, for example "AddSpaces_CrLf".
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace
