// orvantis-cli plot: the picture it writes and its exit statuses.

#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

namespace {

int RunPlot(const TTempDir& dir, const std::string& args) {
    const std::string command = std::string("'") + ORVANTIS_CLI + "' plot " + args + " >'" +
                                dir.File("out") + "' 2>'" + dir.File("err") + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(PlotCli, WritesTheTopViewOfAProgram) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G0 X0 Y0\nG1 X40 Y0\nG1 X40 Y20\nG0 X0 Y20\n");
    const std::string png = dir.File("p.png");
    ASSERT_EQ(RunPlot(dir, "'" + dir.File("p.nc") + "' -o '" + png + "' --view xy --size 400x300"),
              0);
    QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(400, 300));
    // fit all puts the G1 corner (40, 20) near the upper right; the G1 colour is white
    int white = 0;
    for (int x = 200; x < 400; ++x)
        for (int y = 0; y < 150; ++y)
            white += picture.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 50);
}

TEST(PlotCli, ExitStatuses) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\n");
    const std::string file = "'" + dir.File("p.nc") + "'";
    const std::string out = " -o '" + dir.File("p.png") + "'";
    struct {
        std::string args;
        int status;
    } const cases[] = {
        {file, 1},                             // no -o
        {"-o '" + dir.File("x.png") + "'", 1}, // no FILE
        {file + out + " --view sideways", 1},
        {file + out + " --size 0x10", 1},
        {file + out + " --squares some", 1},
        {file + out + " --decimals 3", 1},
        {file + out + " --bogus", 1},
        {"'" + dir.File("missing.nc") + "'" + out, 2},
        {file + " -o '" + dir.File("no/folder/p.png") + "'", 2},
        {file + out + " --lathe-a --view lathe-diameter --caret 0 --squares all --decimals 4", 0},
        {file + out + " --max-records x", 1},
        {file + out + " --max-records 7", 3}, // the axis cross and the start point only
        {file + out + " --max-records 8", 0},
        {"'" + dir.File("f.nc") + "'" + out, 4}, // a failed run
    };
    WriteFile(dir.File("f.nc"), "G1 X1\nG1 X[SQRT[-1]]\n");
    for (const auto& c : cases)
        EXPECT_EQ(RunPlot(dir, c.args), c.status) << c.args;
    // A run that stopped early still writes its picture, and says why.
    std::filesystem::remove(dir.File("p.png"));
    EXPECT_EQ(RunPlot(dir, file + out + " --max-records 7"), 3);
    EXPECT_TRUE(std::filesystem::exists(dir.File("p.png")));
    EXPECT_NE(ReadFile(dir.File("err")).find("--max-records"), std::string::npos);
}

} // namespace
