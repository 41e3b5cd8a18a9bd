// The inputs the DXF fuzz target once failed on (tests/dxf/fuzz-regressions) run through its
// steps again; the sanitizer build reports what a fault would do there.

#include "CaseNames.h"
#include "DxfFuzzSteps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> RegressionFiles() {
    return FilesIn(ORVANTIS_FUZZ_REGRESSIONS, ".dxf");
}

class DxfFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfFuzzRegression, RunsThroughTheFuzzSteps) {
    EXPECT_TRUE(
        RunDxfFuzzSteps(ReadFile(std::string(ORVANTIS_FUZZ_REGRESSIONS) + "/" + GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DxfFuzzRegression, ::testing::ValuesIn(RegressionFiles()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
