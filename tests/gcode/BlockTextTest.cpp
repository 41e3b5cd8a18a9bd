/*
 * Checks the helpers that prepare a block's text. CleanBlock strips spaces and comments into an
 * output string, and StripBlockNumber removes an N word and returns its number.
 * nospacesandcomments returns the stripped text, and FindLabel finds where a key's number lies.
 * The TBracketPairs value chooses the comment brackets: with For(true) square brackets are
 * comments and parentheses stay, otherwise parentheses are comments and square brackets stay as
 * expressions.
 */
#include "gcode/BlockText.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

namespace {

// `squareComments` is passed to TBracketPairs::For; `semicolon` makes ';' start a comment, which
// the cases show also ends at a ')'.
struct TCleanCase {
    const char* line;
    bool squareComments;
    bool semicolon;
    const char* block;
};

// Builds the name from the line plus its flags, so the same line under different options gets
// distinct names.
struct CleanCaseName {
    std::string operator()(const ::testing::TestParamInfo<TCleanCase>& info) const {
        const TCleanCase& c = info.param;
        return CaseName(std::string(c.line) + (c.squareComments ? " square" : "") +
                        (c.semicolon ? " semicolon" : ""));
    }
};

class CleanBlockTest : public ::testing::TestWithParam<TCleanCase> {};

TEST_P(CleanBlockTest, DropsSpacesAndComments) {
    const TCleanCase& c = GetParam();
    // Preset so the cases show that CleanBlock overwrites `out` rather than appending; the blank
    // and empty lines must leave it empty.
    std::string out = "old";
    CleanBlock(c.line, TBracketPairs::For(c.squareComments), c.semicolon, out);
    EXPECT_EQ(out, c.block);
}

// Comments do not nest: in "((a) b) c" the first ')' closes, 'b' survives and the stray ')' is
// dropped; an unclosed '(' drops the rest of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CleanBlockTest,
    ::testing::Values(TCleanCase{"G1 X10 (comment) Y5", false, false, "G1X10Y5"},
                      TCleanCase{"G1 X10 ; Y5", false, true, "G1X10"},
                      TCleanCase{"G1 X10 ; Y5", false, false, "G1X10;Y5"},
                      TCleanCase{"G1 X10 ; Y5 ) Z3", false, true, "G1X10Z3"},
                      TCleanCase{"G1 X[1 + 2] (c)", false, false, "G1X[1+2]"},
                      TCleanCase{"G1 X(1 + 2) [c]", true, false, "G1X(1+2)"},
                      TCleanCase{"((a) b) c", false, false, "bc"},
                      TCleanCase{"(unclosed X5", false, false, ""},
                      TCleanCase{"  ", false, false, ""}, TCleanCase{"", false, false, ""}),
    CleanCaseName());

struct TStripCase {
    const char* in;
    const char* out;
    std::int64_t number;
};

class StripBlockNumberTest : public ::testing::TestWithParam<TStripCase> {};

TEST_P(StripBlockNumberTest, RemovesTheBlockNumber) {
    std::string s = GetParam().in;
    // Returns -1 when no block number is removed; a decimal such as N12.7 is removed whole and
    // returns 12.
    EXPECT_EQ(StripBlockNumber(s, TBracketPairs{}), GetParam().number);
    EXPECT_EQ(s, GetParam().out);
}

// N1N2 removes only the first N word, and (N5)N6 skips the N inside the comment.
INSTANTIATE_TEST_SUITE_P(
    Blocks, StripBlockNumberTest,
    ::testing::Values(TStripCase{"N10G1X5", "G1X5", 10}, TStripCase{"N0010G1X5", "G1X5", 10},
                      TStripCase{"n20X1", "X1", 20}, TStripCase{"N-5X1", "X1", -5},
                      TStripCase{"N12.7X1", "X1", 12}, TStripCase{"N+X1", "N+X1", -1},
                      TStripCase{"G1X5N30", "G1X5", 30}, TStripCase{"G1X5", "G1X5", -1},
                      // after a letter: part of a name, not a block number
                      TStripCase{"#1=LN[5]", "#1=LN[5]", -1},
                      // without a number: the operator NE
                      TStripCase{"IF[#1NE2]", "IF[#1NE2]", -1}, TStripCase{"N1N2", "N2", 1},
                      TStripCase{"(N5)N6", "(N5)", 6}),
    [](const auto& info) { return CaseName(info.param.in); });

TEST(NoSpacesAndComments, KeepsTheRest) {
    EXPECT_EQ(nospacesandcomments("N10 G1 (move) X5 ; Y3", TBracketPairs{}), "N10G1X5;Y3");
    EXPECT_EQ(nospacesandcomments("O100 [sub] (x)", TBracketPairs::For(true)), "O100(x)");
}

struct TLabelCase {
    const char* text;
    char key;
    std::int64_t number;
    std::size_t position;
};

class FindLabelTest : public ::testing::TestWithParam<TLabelCase> {};

TEST_P(FindLabelTest, FindsTheLastLabel) {
    const TLabelCase& c = GetParam();
    // FindLabel returns the index just after the key of the last matching label, or 0 when none
    // matches: in G1N10X5N10 the second N is at 7, so 8.
    EXPECT_EQ(FindLabel(c.text, c.key, c.number), c.position) << c.text;
}

// The key's case is ignored ('o' finds O1000), and leading zeros match. A longer number (N100 for
// 10), a bare N and a negative number find nothing.
INSTANTIATE_TEST_SUITE_P(
    Labels, FindLabelTest,
    ::testing::Values(TLabelCase{"N10G1", 'N', 10, 1}, TLabelCase{"N010G1", 'N', 10, 1},
                      TLabelCase{"n0010", 'N', 10, 1}, TLabelCase{"N100", 'N', 10, 0},
                      TLabelCase{"N1", 'N', 10, 0}, TLabelCase{"G1N10X5N10", 'N', 10, 8},
                      TLabelCase{"O1000", 'o', 1000, 1}, TLabelCase{"PART_O1000.CNC", 'O', 1000, 6},
                      TLabelCase{"N0", 'N', 0, 1}, TLabelCase{"N00", 'N', 0, 1},
                      TLabelCase{"N", 'N', 0, 0}, TLabelCase{"N5", 'N', -5, 0},
                      TLabelCase{"END1", 'D', 1, 3}),
    [](const auto& info) {
        return CaseName(std::string(1, info.param.key) + " in " + info.param.text);
    });

} // namespace
