// The special codes of TEXT and the inline codes of MTEXT, read into paragraphs of runs.

#include "dxf/DxfRichText.h"

#include <gtest/gtest.h>

#include <string>

// Each TEXT string goes through ParseDxfText, and its single paragraph is compared as plain text.
// %%c, %%d and %%p become the UTF-8 sequences listed, %%% gives one percent sign, and %%nnn gives
// the character of that decimal number. A code that is cut off or unknown stays as written.
TEST(DxfTextCodes, SpecialCodesAreDecoded) {
    struct TCase {
        const char* text;
        const char* plain;
    } cases[] = {
        {"%%c20", "\xC3\x98"
                  "20"},
        {"45%%d", "45\xC2\xB0"},
        {"%%p0.1", "\xC2\xB1"
                   "0.1"},
        {"100%%%", "100%"},
        {"%%065BC", "ABC"},
        {"A^JB", "A B"},    // a line break: TEXT holds one line
        {"A^MB^AC", "ABC"}, // a carriage return and other control characters: nothing
        {"x^ y", "x^y"},    // "^ " is the caret itself
        {"50%", "50%"},     // a lone percent sign stays
        {"%%", "%%"},       // cut off
        {"^", "^"},
        {"%%z", "%%z"}, // unknown
    };
    // PlainText takes a list of paragraphs, so the one paragraph is wrapped in braces; streaming
    // c.text names the failing input.
    for (const TCase& c : cases)
        EXPECT_EQ(PlainText({ParseDxfText(c.text)}), c.plain) << c.text;
}

TEST(DxfTextCodes, UnderlineAndOverlineToggleRuns) {
    // %%u and %%o toggle their flag rather than set it. The second %%u switches underline off
    // again, so "a%%ub%%uc%%od" gives four runs a, b, c, d, with underline only on b and overline
    // from d on.
    const TTextParagraph p = ParseDxfText("a%%ub%%uc%%od");
    ASSERT_EQ(p.runs.size(), 4u);
    EXPECT_EQ(p.runs[0].text, "a");
    EXPECT_FALSE(p.runs[0].underline);
    EXPECT_EQ(p.runs[1].text, "b");
    EXPECT_TRUE(p.runs[1].underline);
    EXPECT_FALSE(p.runs[2].underline);
    EXPECT_TRUE(p.runs[3].overline);
}

// Each MTEXT case checks both the joined plain text and the paragraph count. \P, \N and ^J start a
// new paragraph, which PlainText joins with '\n'. Formatting codes vanish together with their
// arguments, and \\, \{ and \} give the literal characters. Even empty or cut-off input yields one
// paragraph.
TEST(DxfMText, ParagraphsColumnsAndEscapes) {
    struct TCase {
        const char* text;
        const char* plain;
        std::size_t paragraphs;
    } cases[] = {
        {"eins\\Pzwei\\Pdrei", "eins\nzwei\ndrei", 3},
        {"a\\Nb", "a\nb", 2},
        {"a\\~b",
         "a\xC2\xA0"
         "b",
         1},
        {"\\\\ \\{ \\}", "\\ { }", 1},
        {"{\\C1;rot} schwarz", "rot schwarz", 1},
        {"\\fArial|b1|i0|c0|p34;fett", "fett", 1},
        {"\\H2.5x;gross\\H1;klein", "grossklein", 1},
        {"\\A1;mitte", "mitte", 1},
        // A number without its ';' ends where the number does.
        {"\\C1invidunt; ut", "invidunt; ut", 1},
        {"\\H2xgross", "gross", 1},
        {"\\pxqc;zentriert", "zentriert", 1},
        {"\\U+00D8 10", "\xC3\x98 10", 1},
        {"%%c12 mm",
         "\xC3\x98"
         "12 mm",
         1},
        {"1^J2", "1\n2", 2},
        {"1^M2", "12", 1},
        // Bad input: unbalanced braces, unknown and cut-off codes.
        {"}}a{{b", "ab", 1},
        {"{\\C1;a", "a", 1},
        {"\\X5;x", "x", 1},
        {"ende\\", "ende", 1},
        {"\\H", "", 1},
        {"\\S1/", "1/", 1},
    };
    for (const TCase& c : cases) {
        const auto p = ParseMText(c.text);
        EXPECT_EQ(PlainText(p), c.plain) << c.text;
        EXPECT_EQ(p.size(), c.paragraphs) << c.text;
    }
}

// One string covers group scope, stacked fractions and run-level codes. Inside the braces \L and
// \l toggle underline between b and c. The closing brace restores colour -1 and height 1 for d.
// Each \S...; becomes one stacked run, split at '/', '#' or '^' into text and lower, with the
// separator kept in stack. \Q, \W and \T after the Times group apply to f, which is no longer
// bold.
TEST(DxfMText, FormatsGroupsAndStackedFractions) {
    const auto p = ParseMText(
        "a{\\C1;\\H2x;\\Lb\\lc}d\\S1/2;\\S3#4;\\Stol^-0.1;{\\fTimes|b1|i1;e}\\Q15;\\W0.8;\\T2;f");
    ASSERT_EQ(p.size(), 1u);
    const auto& r = p[0].runs;
    // The nine runs are a, b, c, d, 1/2, 3#4, tol^-0.1, e and f, in that order.
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].text, "a");
    EXPECT_EQ(r[1].text, "b");
    EXPECT_EQ(r[1].colour, 1);
    EXPECT_DOUBLE_EQ(r[1].height, 2);
    EXPECT_TRUE(r[1].underline);
    EXPECT_EQ(r[2].text, "c");
    EXPECT_FALSE(r[2].underline);
    EXPECT_EQ(r[3].text, "d"); // the group's format ends with it
    EXPECT_EQ(r[3].colour, -1);
    EXPECT_DOUBLE_EQ(r[3].height, 1);
    EXPECT_TRUE(r[4].stacked);
    EXPECT_EQ(r[4].text, "1");
    EXPECT_EQ(r[4].lower, "2");
    EXPECT_EQ(r[4].stack, '/');
    EXPECT_EQ(r[5].stack, '#');
    EXPECT_EQ(r[6].stack, '^');
    EXPECT_EQ(r[6].lower, "-0.1");
    EXPECT_EQ(r[7].text, "e");
    EXPECT_TRUE(r[7].bold);
    EXPECT_TRUE(r[7].italic);
    EXPECT_EQ(r[7].font, "Times");
    EXPECT_EQ(r[8].text, "f");
    EXPECT_FALSE(r[8].bold);
    EXPECT_DOUBLE_EQ(r[8].oblique, 15);
    EXPECT_DOUBLE_EQ(r[8].width, 0.8);
    EXPECT_DOUBLE_EQ(r[8].tracking, 2);
}

TEST(DxfMText, ParagraphSettingsCarryOn) {
    // \p settings belong to the paragraph and carry into the next one. The second paragraph keeps
    // indentLeft 3, and \pql; inside it sets its align to 0 without starting a third paragraph, so
    // "zwei" and "drei" join.
    const auto p = ParseMText("\\pxi-3,l3,qr;eins\\Pzwei\\pql;drei");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].align, 2);
    EXPECT_DOUBLE_EQ(p[0].indentFirst, -3);
    EXPECT_DOUBLE_EQ(p[0].indentLeft, 3);
    EXPECT_EQ(p[1].align, 0); // changed inside the second paragraph
    EXPECT_DOUBLE_EQ(p[1].indentLeft, 3);
    EXPECT_EQ(PlainText(p), "eins\nzweidrei");
}

TEST(DxfMText, DeepAndLongInputStaysBounded) {
    // 100000 nested braces around one character must still parse to just "x".
    const std::string deep = std::string(100000, '{') + "x" + std::string(100000, '}');
    EXPECT_EQ(PlainText(ParseMText(deep)), "x");
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "\\P";
    // n \P codes give n + 1 paragraphs, so 20000 give 20001.
    EXPECT_EQ(ParseMText(many).size(), 20001u);
}
