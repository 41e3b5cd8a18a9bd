/*
 * Tests the expression evaluator outside a program run. HandleExpression reduces a text in place
 * to its value. VariablenEinsetzen replaces # references. AssignMacroVariables takes assignments
 * off the front of a block, and ReplaceBracketGroups evaluates every bracket group in a block. A
 * fixture holds the variables, a recording macro host with a fixed clock, and an evaluator bound
 * to both. A value becomes readable through va only after BeginBlock, Assign and Commit; until
 * Commit, assignments wait in nva.
 */
#include "gcode/Expression.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A macro host with a fixed tick count and local time, so the clock variables give known values.
// It keeps every macro output and every reported assignment for the tests to check.
class TRecordingMacroHost : public TMacroHost {
public:
    std::uint64_t TickCount() override { return 0x1234ABCD; }
    // tm_year counts from 1900 and tm_mon from 0, so this is the 3rd of December 2024 at 07:08:09,
    // which the clock variables give as 20241203 and 70809.
    std::tm LocalTime() override {
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 3;
        t.tm_hour = 7;
        t.tm_min = 8;
        t.tm_sec = 9;
        return t;
    }
    void MacroOutput(const std::string& caption, const std::string& text) override {
        output.push_back(caption + "|" + text);
    }
    // Keeps each reported assignment in order; the report test checks the third one.
    void VariableAssigned(int n, double value) override { assigned.emplace_back(n, value); }
    std::vector<std::string> output;
    std::vector<std::pair<int, double>> assigned;
};

class ExpressionFixture {
protected:
    TVariables vars;
    TRecordingMacroHost host;
    // Declared after vars and host, so both exist when the evaluator is built from them.
    TExpressionEvaluator eval{vars, host};

    // Runs a whole block, so the value is committed and readable through va at once; a bare Assign
    // would stay in nva.
    void SetVariable(int n, double v) {
        vars.BeginBlock();
        vars.Assign(n, v);
        vars.Commit();
    }
    // HandleExpression rewrites its argument, so the copy taken here comes back as the reduced
    // text. A false return is marked as a test failure, with the text attached.
    std::string Evaluate(std::string text) {
        EXPECT_TRUE(eval.HandleExpression(text)) << text;
        return text;
    }
};

struct TExprCase {
    const char* expression;
    const char* result;
};

struct ExprCaseName {
    std::string operator()(const ::testing::TestParamInfo<TExprCase>& info) const {
        // CaseName turns the expression and its expected result into a valid gtest case name.
        return CaseName(std::string(info.param.expression) + " is " + info.param.result);
    }
};

class HandleExpressionTest : public ExpressionFixture,
                             public ::testing::TestWithParam<TExprCase> {};

TEST_P(HandleExpressionTest, ReducesToItsValue) {
    EXPECT_EQ(Evaluate(GetParam().expression), GetParam().result) << GetParam().expression;
}

// The expected results show the rules kept: operators of equal rank group from the left (10-3-2 is
// 5), ** and ^ both raise to a power, MOD keeps the sign of the left operand (-7MOD3 is -1), and a
// unary minus may follow another operator. Division by zero gives 0 instead of failing. A missing
// closing bracket is tolerated, and an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, HandleExpressionTest,
    ::testing::Values(TExprCase{"[1+2]*3", "9"}, TExprCase{"2*3+4", "10"},
                      TExprCase{"10-3+5", "12"}, TExprCase{"10-3-2", "5"}, TExprCase{"8/2/2", "2"},
                      TExprCase{"6*2/4", "3"}, TExprCase{"2**3", "8"}, TExprCase{"2^3", "8"},
                      TExprCase{"2^-1", "0.5"}, TExprCase{"7MOD3", "1"}, TExprCase{"5.5MOD2", "0"},
                      TExprCase{"-7MOD3", "-1"}, TExprCase{"-5+3", "-2"}, TExprCase{"5--2", "7"},
                      TExprCase{"3*-2", "-6"}, TExprCase{"5-2*3", "-1"}, TExprCase{"1/0", "0"},
                      TExprCase{"-3", "-3"}, TExprCase{"1 + 2", "3"}, TExprCase{"[[2]]", "2"},
                      TExprCase{"[1+2", "3"}, TExprCase{"", ""}),
    ExprCaseName());

// Comparisons give 1 or 0 and bind tighter than AND, so 1LT2AND1 is 1. AND, OR and XOR work bit by
// bit: 6 is 110 and 3 is 011, giving 2, 7 and 5. Keywords are matched in any case.
INSTANTIATE_TEST_SUITE_P(Comparisons, HandleExpressionTest,
                         ::testing::Values(TExprCase{"1+2EQ3", "1"}, TExprCase{"2NE2", "0"},
                                           TExprCase{"5GT3", "1"}, TExprCase{"5GE5", "1"},
                                           TExprCase{"3LT2", "0"}, TExprCase{"3LE2", "0"},
                                           TExprCase{"1LT2AND1", "1"}, TExprCase{"6AND3", "2"},
                                           TExprCase{"6OR3", "7"}, TExprCase{"6XOR3", "5"},
                                           TExprCase{"6xor3", "5"}, TExprCase{"1eq1", "1"}),
                         ExprCaseName());

// Angles are in degrees both ways, for example ATAN[1] is 45. FIX rounds down and FUP rounds up,
// so -2.5 becomes -3 and -2. LN of a negative number gives 0 rather than failing, and a function
// with an empty group, or with none, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Functions, HandleExpressionTest,
    ::testing::Values(
        TExprCase{"SIN[30]", "0.5"}, TExprCase{"COS[60]", "0.5"}, TExprCase{"TAN[45]", "1"},
        TExprCase{"ATAN[1]", "45"}, TExprCase{"ATN[1]", "45"}, TExprCase{"ASIN[0.5]", "30"},
        TExprCase{"ACOS[0.5]", "60"}, TExprCase{"FIX[-2.5]", "-3"}, TExprCase{"FUP[-2.5]", "-2"},
        TExprCase{"ROUND[2.5]", "2"}, TExprCase{"RND[3.5]", "4"}, TExprCase{"SQRT[16]", "4"},
        TExprCase{"SQR[2.25]", "1.5"}, TExprCase{"ABS[-3]", "3"}, TExprCase{"EXP[0]", "1"},
        TExprCase{"LN[1]", "0"}, TExprCase{"LN[-1]", "0"}, TExprCase{"sin[30]", "0.5"},
        TExprCase{"2*SIN[30]+1", "2"}, TExprCase{"SIN[ASIN[1]]", "1"}, TExprCase{"ABS[]", "0"},
        TExprCase{"ABS", "0"}),
    ExprCaseName());

// The plain TMacroHost base is enough because this expression reads no clock and makes no output.
TEST(HandleExpression, ATextThatIsNoNumberStays) {
    TVariables vars;
    TMacroHost host;
    TExpressionEvaluator eval(vars, host);
    std::string t = "A+B";
    ASSERT_TRUE(eval.HandleExpression(t));
    EXPECT_EQ(t, "A0B"); // the operands cannot be read: both count as 0
}

class ExpressionFailureTest : public ExpressionFixture,
                              public ::testing::TestWithParam<const char*> {};

TEST_P(ExpressionFailureTest, Fails) {
    std::string t = GetParam();
    // A false return must come with a failure text, which a run later reports.
    EXPECT_FALSE(eval.HandleExpression(t)) << GetParam();
    EXPECT_FALSE(eval.failure().empty());
}

// These fail instead of giving a value: a root or logarithm-free domain error (SQRT, ACOS and ASIN
// out of range), MOD by zero, a number too large for MOD, and results that overflow, including the
// product 10**300*10**300 of two finite factors.
INSTANTIATE_TEST_SUITE_P(Failures, ExpressionFailureTest,
                         ::testing::Values("SQRT[-1]", "5MOD0", "ACOS[2]", "ASIN[-1.5]", "2**2000",
                                           "EXP[1000]", "1+SQRT[-4]", "99999999999999999999999MOD2",
                                           "10**300*10**300"),
                         [](const auto& info) { return CaseName(info.param); });

// The nesting depth has a limit somewhere between 50 and 500 levels; 50 levels still reduce to
// "1".
TEST(HandleExpression, TooDeepNestingFails) {
    TVariables vars;
    TMacroHost host;
    TExpressionEvaluator eval(vars, host);
    std::string deep = std::string(500, '[') + "1" + std::string(500, ']');
    EXPECT_FALSE(eval.HandleExpression(deep));
    std::string fine = std::string(50, '[') + "1" + std::string(50, ']');
    EXPECT_TRUE(eval.HandleExpression(fine));
    EXPECT_EQ(fine, "1");
}

TEST(HandleExpression, RoundBracketsWithSquareComments) {
    TVariables vars;
    TMacroHost host;
    TExpressionEvaluator eval(vars, host);
    // With TBracketPairs::For(true), round brackets group expressions and square brackets are left
    // for comments, so (1+2)*SIN(30) is 3*0.5.
    eval.SetBrackets(TBracketPairs::For(true));
    std::string t = "(1+2)*SIN(30)";
    ASSERT_TRUE(eval.HandleExpression(t));
    EXPECT_EQ(t, "1.5");
}

class ReferenceTest : public ExpressionFixture, public ::testing::Test {};

// #1 is 2, so ##1 reads #2, which is 7.5. In the longer text, #7000 is out of range, and ##3
// points through #3 = 7000 to the same out-of-range number, so both references vanish.
TEST_F(ReferenceTest, ReplacesReferencesByValues) {
    SetVariable(1, 2);
    SetVariable(2, 7.5);
    SetVariable(3, 7000);
    std::string t = "#1";
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "2");
    t = "##1"; // the variable whose number is #1
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "7.5");
    t = "X#1Y#2Z#7000W##3";
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "X2Y7.5ZW"); // out of range: the reference disappears
    t = "#1#2";
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "27.5");
    t = "# 1+#";
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "2+0"); // spaces are skipped; "#" alone is #0
    t = "#99999999999";
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "0"); // not a 32-bit integer: #0
    // Evaluate also replaces references before reducing, so #1*#2 is 2*7.5.
    EXPECT_EQ(Evaluate("#1*#2"), "15");
}

TEST_F(ReferenceTest, ClockVariables) {
    // #3011 and #3012 give the date and time from LocalTime as digits, and #3001 comes from the
    // tick count 0x1234ABCD.
    std::string t = "#3001/#3002/#3011/#3012";
    eval.VariablenEinsetzen(t);
    EXPECT_EQ(t, "43981/7/20241203/70809"); // 0xABCD
    // Reading a clock variable also stores its value, so #3002 keeps the hour 7 afterwards.
    EXPECT_EQ(vars.va(3002), 7);
}

TEST_F(ReferenceTest, AssignmentsGoToNvaAndLeaveTheRest) {
    vars.BeginBlock();
    std::string block = "#1=5G1X#1";
    // The assignment is taken off the front, and the rest of the block stays unexpanded, so X#1
    // still reads the old value 0 until Commit.
    eval.AssignMacroVariables(block, "line", false);
    EXPECT_EQ(block, "G1X#1");
    EXPECT_EQ(vars.nva(1), 5);
    EXPECT_EQ(vars.va(1), 0);
    eval.VariablenEinsetzen(block);
    EXPECT_EQ(block, "G1X0");
    vars.Commit();
    EXPECT_EQ(vars.va(1), 5);
}

struct TAssignCase {
    const char* block;
    const char* rest;
    int n;
    double value;
};

class AssignmentTest : public ExpressionFixture, public ::testing::TestWithParam<TAssignCase> {};

// #9 is set to 3 before each case, so the indirect case ##9=5 assigns #3.
TEST_P(AssignmentTest, EndsTheExpressionAtTheNextWord) {
    SetVariable(9, 3);
    vars.BeginBlock();
    std::string block = GetParam().block;
    eval.AssignMacroVariables(block, "", false);
    EXPECT_EQ(block, GetParam().rest);
    EXPECT_EQ(vars.nva(GetParam().n), GetParam().value);
}

// An assignment's expression runs up to the next address letter or #, and each following
// assignment is taken as well. #7000 is out of range and changes nothing, and a bare # means #0. A
// failing expression such as 5MOD0 assigns 0 and still removes itself from the block. A block
// without a leading assignment stays unchanged, and a comment after the value stays in the rest.
INSTANTIATE_TEST_SUITE_P(
    Blocks, AssignmentTest,
    ::testing::Values(TAssignCase{"#1=5", "", 1, 5}, TAssignCase{"#1=1+2X5", "X5", 1, 3},
                      TAssignCase{"#1=5MOD2X1", "X1", 1, 1}, TAssignCase{"#1=1EQ1", "", 1, 1},
                      TAssignCase{"#1=1#2=3*4X5", "X5", 2, 12},
                      TAssignCase{"#1=1#2=3*4X5", "X5", 1, 1},
                      TAssignCase{"#1=#9+1G1X#1", "G1X#1", 1, 4}, TAssignCase{"##9=5", "", 3, 5},
                      TAssignCase{"#7000=1X1", "X1", 0, 0}, TAssignCase{"#=2", "", 0, 2},
                      TAssignCase{"#1=SQRT5", "", 1, 5} /* SQRT of no group is 0, then "05" */,
                      TAssignCase{"#1=5MOD0Y1", "Y1", 1, 0}, TAssignCase{"X#9Y2", "X#9Y2", 9, 3},
                      TAssignCase{"#1=2(c)", "(c)", 1, 2}),
    [](const auto& info) {
        return CaseName(std::string(info.param.block) + " sets #" + std::to_string(info.param.n));
    });

TEST_F(ReferenceTest, MacroOutputAndReports) {
    vars.BeginBlock();
    std::string block = "#3000=1#3006=2.5#5=1";
    // With the last argument true, every assignment is reported to the host, the output variables
    // included. #3000 and #3006 also send output whose caption carries the value and whose text is
    // the line text passed in.
    eval.AssignMacroVariables(block, "N10 #3000=1 (msg)", true);
    ASSERT_EQ(host.output.size(), 2u);
    EXPECT_EQ(host.output[0], "Makro Ausgabe 1|N10 #3000=1 (msg)");
    EXPECT_EQ(host.output[1], "Makro Ausgabe 2.5|N10 #3000=1 (msg)");
    ASSERT_EQ(host.assigned.size(), 3u);
    EXPECT_EQ(host.assigned[2], (std::pair<int, double>{5, 1}));
}

struct TGroupCase {
    const char* block;
    const char* result;
};

class BracketGroupTest : public ExpressionFixture, public ::testing::TestWithParam<TGroupCase> {};

TEST_P(BracketGroupTest, ReplacesEveryGroup) {
    std::string block = GetParam().block;
    ASSERT_TRUE(eval.ReplaceBracketGroups(block));
    EXPECT_EQ(block, GetParam().result);
}

// Each bracket group is evaluated, including the groups after function names and the one in an IF
// condition. An unclosed opening bracket is still evaluated, while a stray closing bracket is left
// in place.
INSTANTIATE_TEST_SUITE_P(Blocks, BracketGroupTest,
                         ::testing::Values(TGroupCase{"G1X[1+2]Y[SIN[30]]", "G1X3Y0.5"},
                                           TGroupCase{"G1XSIN[30]", "G1X0.5"},
                                           TGroupCase{"G1XCOS[0]YACOS[1]", "G1X1Y0"},
                                           TGroupCase{"G1XACOS[1]YCOS[0]", "G1X0Y1"},
                                           TGroupCase{"IF[1EQ1]GOTO5", "IF1GOTO5"},
                                           TGroupCase{"X[2", "X2"}, TGroupCase{"X1]", "X1]"}),
                         [](const auto& info) { return CaseName(info.param.block); });

TEST(BracketGroups, AFailingGroupFails) {
    TVariables vars;
    TMacroHost host;
    TExpressionEvaluator eval(vars, host);
    std::string block = "G1X[SQRT[-1]]";
    // A failing group inside another group makes the whole replacement fail.
    EXPECT_FALSE(eval.ReplaceBracketGroups(block));
}

} // namespace
