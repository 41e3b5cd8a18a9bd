// Golden files: every tests/golden/<command>/NAME.<input> is run through orvantis-cli and its
// output compared with NAME.expected beside it. A NAME.args file beside the input adds flags
// (one line, separated by spaces). With ORVANTIS_UPDATE_GOLDEN=1 in the environment the test
// writes the expected files instead, after a deliberate change of output.

#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

enum class TCompare {
    Bytes,  ///< standard output, byte for byte
    Pixels, ///< the PNG written to the file after -o, pixel for pixel
};

/// How each command is run; a new command gets a row here and a folder of cases.
struct TGoldenCommand {
    const char* command;
    const char* input; ///< extension of the input files
    const char* flags; ///< put before the case's own flags
    TCompare compare;
};

const TGoldenCommand commands[] = {
    {"toolpath", ".nc", "", TCompare::Bytes},
    {"plot", ".nc", "--size 320x200", TCompare::Pixels},
    {"dxf2gcode", ".dxf", "", TCompare::Bytes},
};

struct TGoldenCase {
    std::string name; ///< "<command>_<NAME>"
    const TGoldenCommand* command;
    fs::path input;
};

std::vector<TGoldenCase> FindCases() {
    std::vector<TGoldenCase> cases;
    for (const TGoldenCommand& c : commands) {
        const fs::path folder = fs::path(ORVANTIS_GOLDEN_DIR) / c.command;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == c.input)
                cases.push_back(
                    {std::string(c.command) + "_" + e.path().stem().string(), &c, e.path()});
    }
    std::sort(cases.begin(), cases.end(),
              [](const TGoldenCase& a, const TGoldenCase& b) { return a.name < b.name; });
    return cases;
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string CaseFlags(const fs::path& input) {
    fs::path args = input;
    args.replace_extension(".args");
    std::string flags = fs::exists(args) ? ReadFile(args.string()) : std::string();
    for (char& ch : flags)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return flags;
}

class GoldenTest : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GoldenTest, OutputMatchesTheExpectedFile) {
    const TGoldenCase& c = GetParam();
    TTempDir dir;
    const fs::path expectedFile = fs::path(c.input).replace_extension(".expected");
    const std::string picture = dir.File("out.png");
    std::string command = Quoted(ORVANTIS_CLI) + " " + c.command->command + " " + c.command->flags +
                          " " + CaseFlags(c.input) + " " + Quoted(c.input);
    if (c.command->compare == TCompare::Pixels) command += " -o " + Quoted(picture);
    command += " >" + Quoted(dir.File("out")) + " 2>" + Quoted(dir.File("err"));
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command << "\n"
                                                         << ReadFile(dir.File("err"));
    const std::string output =
        ReadFile(c.command->compare == TCompare::Pixels ? picture : dir.File("out"));

    if (std::getenv("ORVANTIS_UPDATE_GOLDEN")) {
        WriteFile(expectedFile.string(), output);
        GTEST_SKIP() << "wrote " << expectedFile;
    }
    ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing: regenerate";
    const std::string expected = ReadFile(expectedFile.string());
    if (c.command->compare == TCompare::Bytes) {
        EXPECT_EQ(output, expected);
        return;
    }
    const QImage got =
        QImage::fromData(reinterpret_cast<const uchar*>(output.data()), int(output.size()), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    const QImage want = QImage::fromData(reinterpret_cast<const uchar*>(expected.data()),
                                         int(expected.size()), "PNG")
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(got.isNull());
    ASSERT_EQ(got.size(), want.size());
    int differ = 0;
    QPoint first;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0) first = QPoint(x, y);
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
}

INSTANTIATE_TEST_SUITE_P(, GoldenTest, ::testing::ValuesIn(FindCases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

} // namespace
