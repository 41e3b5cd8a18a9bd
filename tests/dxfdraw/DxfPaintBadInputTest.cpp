// Bad drawings through the picture: the inputs the DXF fuzz target once failed on, and
// drawings made to cost without end (text codes, hatch patterns, scales, mesh faces). Each is
// painted as the fuzz target paints it; a fault shows under the sanitizers, a hang as the
// test's timeout.

#include "CaseNames.h"
#include "DxfPaintFuzzStep.h"
#include "DxfTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::vector<std::string> RegressionFiles() {
    return FilesIn(ORVANTIS_FUZZ_REGRESSIONS, ".dxf");
}

class DxfPaintRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfPaintRegression, IsPainted) {
    RunDxfPaintFuzzStep(ReadFile(std::string(ORVANTIS_FUZZ_REGRESSIONS) + "/" + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DxfPaintRegression, ::testing::ValuesIn(RegressionFiles()),
                         [](const auto& info) { return CaseName(info.param); });

std::string Hatch(const std::string& family) {
    return "0\nHATCH\n62\n1\n70\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n1e6\n"
           "20\n0\n10\n1e6\n20\n1e6\n10\n0\n20\n1e6\n97\n0\n75\n0\n76\n1\n78\n1\n" +
           family;
}

std::string ScaledInsert(const char* scale) {
    return std::string("0\nINSERT\n2\nB\n10\n1\n20\n1\n41\n") + scale + "\n42\n" + scale + "\n";
}

} // namespace

// Each drawing is painted in bounded time (seconds, where a pattern line by line or a text
// laid out without end would take hours) and without a fault.
TEST(DxfPaintBadInput, CostlyDrawingsStayBounded) {
    const std::string block = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n"
                              "3\nB\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"
                              "0\nMTEXT\n10\n0\n20\n0\n40\n1\n1\nText\n"
                              "0\nHATCH\n70\n1\n91\n1\n92\n2\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n"
                              "10\n1\n20\n0\n10\n1\n20\n1\n97\n0\n0\nENDBLK\n"
                              // A block holding a multileader whose content and arrows are
                              // the block itself.
                              "0\nBLOCK\n330\n50\n8\n0\n2\nSELF\n70\n0\n10\n0\n20\n0\n"
                              "0\nMULTILEADER\n300\nCONTEXT_DATA{\n140\n1\n296\n1\n341\n50\n"
                              "302\nLEADER{\n10\n1\n20\n1\n304\nLEADER_LINE{\n10\n0\n20\n0\n"
                              "305\n}\n303\n}\n301\n}\n342\n50\n0\nENDBLK\n0\nENDSEC\n";
    struct TCase {
        const char* name;
        std::string entities;
    } cases[] = {
        {"MTEXT with unbalanced braces and cut-off codes",
         "0\nMTEXT\n10\n0\n20\n0\n40\n1\n1\n{{{{\\H\\C\\S1/\\p\\f{}}}\\\n"},
        {"MTEXT of an enormous width and height codes",
         "0\nMTEXT\n10\n0\n20\n0\n40\n1e200\n41\n1e300\n1\n\\H1e300x;\\W1e300;a b c\n"},
        {"MTEXT with a tiny width: one word a line",
         "0\nMTEXT\n10\n0\n20\n0\n40\n1\n41\n1e-300\n1\n" + std::string(3000, 'a') + " b c d\n"},
        {"hatch lines 1e-9 apart over a million units", Hatch("53\n45\n43\n0\n44\n0\n45\n-1e-9\n"
                                                              "46\n1e-9\n79\n0\n")},
        {"hatch lines on each other", Hatch("53\n0\n43\n0\n44\n0\n45\n0\n46\n0\n79\n0\n")},
        {"hatch dashes of 1e-12", Hatch("53\n0\n43\n0\n44\n0\n45\n0\n46\n1\n79\n2\n49\n1e-12\n"
                                        "49\n-1e-12\n")},
        {"an insert scaled by 1e-300", ScaledInsert("1e-300")},
        {"an insert scaled by 1e300", ScaledInsert("1e300")},
        {"a polyface whose faces point past its vertices",
         "0\nPOLYLINE\n66\n1\n70\n64\n71\n2\n72\n1\n0\nVERTEX\n10\n0\n20\n0\n70\n192\n"
         "0\nVERTEX\n10\n1\n20\n0\n70\n192\n0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n1\n72\n2000000000"
         "\n"
         "73\n-2147483648\n0\nSEQEND\n"},
        {"a multileader whose nesting never closes, with vertices far out and not numbers",
         "0\nMULTILEADER\n300\nCONTEXT_DATA{\n302\nLEADER{\n304\nLEADER_LINE{\n10\n1e308\n"
         "20\n-1e308\n10\nnan\n20\ninf\n10\n0\n"},
        {"a multileader of spline leaders through one point again and again, arrows of 1e300",
         "0\nMULTILEADER\n300\nCONTEXT_DATA{\n140\n1e300\n41\n1e300\n290\n1\n304\nx\n"
         "302\nLEADER{\n10\n1\n20\n1\n11\n0\n21\n0\n40\n1e308\n304\nLEADER_LINE{\n10\n1\n"
         "20\n1\n10\n1\n20\n1\n10\n1\n20\n1\n305\n}\n303\n}\n301\n}\n170\n2\n"},
        {"a multileader in a block shows that block", "0\nINSERT\n2\nSELF\n10\n0\n20\n0\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        RunDxfPaintFuzzStep(
            Groups(block + "0\nSECTION\n2\nENTITIES\n" + c.entities + "0\nENDSEC\n0\nEOF\n"));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 20); // generous for the sanitizers: the point is that it ends
    }
}
