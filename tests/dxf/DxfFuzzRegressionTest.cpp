// The inputs the DXF fuzz target once failed on (tests/dxf/fuzz-regressions) run through its
// steps again; the sanitizer build reports what a fault would do there.

#include "CaseNames.h"
#include "DxfFuzzSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> RegressionFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(ORVANTIS_FUZZ_REGRESSIONS))
        if (e.is_regular_file() && e.path().extension() == ".dxf")
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class DxfFuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfFuzzRegression, RunsThroughTheFuzzSteps) {
    std::ifstream in(std::string(ORVANTIS_FUZZ_REGRESSIONS) + "/" + GetParam(), std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(RunDxfFuzzSteps(bytes.str()));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DxfFuzzRegression, ::testing::ValuesIn(RegressionFiles()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
