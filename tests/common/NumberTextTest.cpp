/*
 * Checks the number text routines. FormatNumber and AppendNumber write the shortest decimal text
 * and never an exponent. ReadNumber accepts only plain decimals. FormatDxfNumber writes general
 * form or twenty fixed decimals, and ReadDxfReal accepts exponents but refuses values that are not
 * finite. The format suites share TFormatCase, and each parameterized case is named by CaseName
 * from the value's to_chars text or from the input text.
 */
#include "common/NumberText.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace {

struct TFormatCase {
    double value;
    const char* text;
};

struct FormatCaseName {
    std::string operator()(const ::testing::TestParamInfo<TFormatCase>& info) const {
        // The shortest to_chars text of a double is at most 24 characters, so 32 is enough room.
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, info.param.value);
        return CaseName(std::string(buf, res.ptr));
    }
};

class FormatNumberTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatNumberTest, WritesTheShortestText) {
    EXPECT_EQ(FormatNumber(GetParam().value), GetParam().text);
}

// Rules fixed here: negative zero prints as "0". Output is rounded to twenty decimals, so 4e-21
// becomes "0" while 6e-21 keeps one digit at the twentieth place. From 1e15 on, whole numbers get
// a trailing point, but 1e14 gets none. 0.1 + 0.2 keeps all 17 digits. Infinities and NaN print as
// INF, -INF and NAN.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatNumberTest,
    ::testing::Values(TFormatCase{0.5, "0.5"}, TFormatCase{2, "2"}, TFormatCase{-3.25, "-3.25"},
                      TFormatCase{0, "0"}, TFormatCase{-0.0, "0"}, TFormatCase{1e-5, "0.00001"},
                      TFormatCase{1e-6, "0.000001"}, TFormatCase{-1.5e-7, "-0.00000015"},
                      TFormatCase{1e-21, "0"}, TFormatCase{-1e-25, "0"}, TFormatCase{4e-21, "0"},
                      TFormatCase{6e-21, "0.00000000000000000001"},
                      TFormatCase{1e14, "100000000000000"}, TFormatCase{1e15, "1000000000000000."},
                      TFormatCase{1e20, "100000000000000000000."},
                      TFormatCase{-1.25e16, "-12500000000000000."},
                      TFormatCase{1234567890123456.7, "1234567890123456.8"},
                      TFormatCase{-2.5e15 - 0.5, "-2500000000000000.5"},
                      TFormatCase{123456.789, "123456.789"},
                      TFormatCase{0.1 + 0.2, "0.30000000000000004"},
                      TFormatCase{std::numeric_limits<double>::infinity(), "INF"},
                      TFormatCase{-std::numeric_limits<double>::infinity(), "-INF"},
                      TFormatCase{std::numeric_limits<double>::quiet_NaN(), "NAN"}),
    FormatCaseName());

TEST(FormatNumber, AppendsToWhatIsThere) {
    std::string s = "X";
    AppendNumber(s, -2.5);
    EXPECT_EQ(s, "X-2.5");
}

// The fixed seed 5 makes the 20000 draws repeat on every run. Draws span 1e-5 to 1e22 in both
// signs and must read back bit for bit. Smaller values are left out because rounding to twenty
// decimals drops their digits.
TEST(FormatNumber, ReadsBackToTheSameValueFrom1eMinus5On) {
    std::mt19937_64 rnd(5);
    std::uniform_real_distribution<double> exponent(-5, 22);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::pow(10.0, exponent(rnd)) * (i % 2 ? -1 : 1);
        double back = 0;
        ASSERT_TRUE(ReadNumber(FormatNumber(v), back)) << FormatNumber(v);
        ASSERT_EQ(back, v) << FormatNumber(v);
    }
}

struct TReadCase {
    const char* text;
    bool ok;
    double value;
};

class ReadNumberTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ReadNumberTest, ReadsDecimalNumbersOnly) {
    // Presetting -999 shows that a refused text leaves the output untouched.
    double v = -999;
    EXPECT_EQ(ReadNumber(GetParam().text, v), GetParam().ok) << GetParam().text;
    EXPECT_EQ(v, GetParam().ok ? GetParam().value : -999) << GetParam().text;
}

// Accepted: one optional sign, surrounding blanks, a leading or trailing point, leading zeros, and
// overlong digit strings rounded to the nearest double. Refused: empty or blank text, a lone point
// or sign, a second point, exponents, inf or nan, doubled signs, inner blanks, commas, and a sign
// after the digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberTest,
    ::testing::Values(TReadCase{"5", true, 5}, TReadCase{"+5", true, 5}, TReadCase{"-5", true, -5},
                      TReadCase{" 5 ", true, 5}, TReadCase{"5.", true, 5},
                      TReadCase{".5", true, 0.5}, TReadCase{"-.5", true, -0.5},
                      TReadCase{"1.390", true, 1.39}, TReadCase{"0010", true, 10},
                      TReadCase{"12345678901234567890123", true, 1.2345678901234568e22},
                      TReadCase{"0.1234567890123456789012345", true, 0.12345678901234568},
                      TReadCase{"", false, 0}, TReadCase{" ", false, 0}, TReadCase{".", false, 0},
                      TReadCase{"-", false, 0}, TReadCase{"1.2.3", false, 0},
                      TReadCase{"1e5", false, 0}, TReadCase{"inf", false, 0},
                      TReadCase{"nan", false, 0}, TReadCase{"--5", false, 0},
                      TReadCase{"+-5", false, 0}, TReadCase{"1 0", false, 0},
                      TReadCase{"1,5", false, 0}, TReadCase{"10+5", false, 0}),
    [](const auto& info) { return CaseName(info.param.text); });

TEST(ReadNumber, FailsOnNumbersTooLargeForADouble) {
    double v = 0;
    // Four hundred nines lie beyond the largest double, so the read fails instead of yielding
    // infinity.
    EXPECT_FALSE(ReadNumber(std::string(400, '9'), v));
}

} // namespace

namespace {

class FormatDxfNumberTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatDxfNumberTest, WritesGeneralFormOrTwentyDecimals) {
    EXPECT_EQ(FormatDxfNumber(GetParam().value), GetParam().text);
}

// General form keeps 15 significant digits, so 1/3 stops after fifteen 3s and 0.1 + 0.2 prints
// "0.3". 1e-5 and 1e20 are written with twenty fixed decimals instead, and NaN and infinity both
// become "0".
INSTANTIATE_TEST_SUITE_P(
    Values, FormatDxfNumberTest,
    ::testing::Values(TFormatCase{0, "0"}, TFormatCase{1, "1"}, TFormatCase{0.1, "0.1"},
                      TFormatCase{12.5, "12.5"}, TFormatCase{-3, "-3"},
                      TFormatCase{1.0 / 3, "0.333333333333333"}, TFormatCase{0.1 + 0.2, "0.3"},
                      TFormatCase{123456.789, "123456.789"},
                      TFormatCase{1e-5, "0.00001000000000000000"},
                      TFormatCase{-2.5e-7, "-0.00000025000000000000"},
                      TFormatCase{1e20, "100000000000000000000.00000000000000000000"},
                      TFormatCase{std::numeric_limits<double>::quiet_NaN(), "0"},
                      TFormatCase{std::numeric_limits<double>::infinity(), "0"}));

struct TDxfRealCase {
    const char* text;
    bool ok;
    double value;
};

class ReadDxfRealTest : public ::testing::TestWithParam<TDxfRealCase> {};

TEST_P(ReadDxfRealTest, ReadsDxfRealsAndRefusesTheRest) {
    double v = 99;
    EXPECT_EQ(ReadDxfReal(GetParam().text, v), GetParam().ok) << GetParam().text;
    EXPECT_EQ(v, GetParam().ok ? GetParam().value : 99) << GetParam().text;
}

// Unlike ReadNumber, an exponent such as 1.5E-05 is read. Non-finite results are refused,
// including 1e999, which overflows, and so is trailing text such as "x" or ",5".
INSTANTIATE_TEST_SUITE_P(
    Values, ReadDxfRealTest,
    ::testing::Values(TDxfRealCase{"1.5", true, 1.5}, TDxfRealCase{"  -2.25  ", true, -2.25},
                      TDxfRealCase{"+3", true, 3}, TDxfRealCase{"1.5E-05", true, 1.5e-5},
                      TDxfRealCase{".5", true, 0.5}, TDxfRealCase{"nan", false, 0},
                      TDxfRealCase{"inf", false, 0}, TDxfRealCase{"-inf", false, 0},
                      TDxfRealCase{"1e999", false, 0}, TDxfRealCase{"", false, 0},
                      TDxfRealCase{"abc", false, 0}, TDxfRealCase{"1.5x", false, 0},
                      TDxfRealCase{"1,5", false, 0}));

} // namespace
