// The command line has no QGuiApplication: RenderToPng makes one for the text and needs
// no display.
#include "RenderSupport.h"

#include "backplot/PlotToPng.h"

#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(PlotWithoutApplication, WritesThePictureWithItsLabels) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    TTempDir dir;
    std::vector<TBackplotLine> r = StartOfToolpath();
    r.push_back(Rec(10, 0, 0, 10, 1, 0x8080FF));
    r.push_back(Rec(10, 5, 0, 20, 1, 0x8080FF));
    TDynaArray<TBackplotLine> lines;
    Fill(lines, r);
    TPlotOptions o;
    o.view = TStandardView::Top;
    o.width = 400;
    o.height = 300;
    o.caret = 25;
    for (int run = 0; run < 2; ++run) { // a second plot in the same process works too
        const std::string path = dir.File("plot" + std::to_string(run) + ".png");
        ASSERT_TRUE(RenderToPng(lines, o, path));
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString(path), "PNG"));
        img = img.convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(Count(img, 0, 0, 399, 299, PixelFromColor(0x8080FF)), 100);
        EXPECT_GT(Count(img, 0, 0, 399, 299, 0xFFFFFFFFu), 60); // tripod and caret labels
    }
}

} // namespace
