// The inputs the milling fuzz target once failed on (tests/cam/fuzz-regressions) run through
// its steps again; the sanitizer build reports what a fault would do there.

#include "CamFuzzSteps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> RegressionFiles() {
    return FilesIn(ORVANTIS_CAM_FUZZ_REGRESSIONS, ".dxf");
}

class CamFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(CamFuzzRegression, RunsThroughTheFuzzSteps) {
    EXPECT_TRUE(
        RunCamFuzzSteps(ReadFile(std::string(ORVANTIS_CAM_FUZZ_REGRESSIONS) + "/" + GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Inputs, CamFuzzRegression, ::testing::ValuesIn(RegressionFiles()),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum((unsigned char)ch); }, '_');
                             return name;
                         });

} // namespace
