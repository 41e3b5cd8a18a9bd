// orvantis-cli dxf-plot as scripts run it, and every corpus drawing drawn once.

#include "DxfTestSupport.h"
#include "TestSupport.h"
#include "dxfdraw/DxfPainter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int RunPlot(const std::string& args) {
    const std::string command =
        std::string("'") + ORVANTIS_CLI + "' dxf-plot " + args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

} // namespace

TEST(DxfPlotCli, WritesThePictureAndReportsErrors) {
    TTempDir dir;
    {
        std::ofstream f(dir.File("d.dxf"), std::ios::binary);
        f << InEntities("0\nLINE\n62\n1\n10\n0\n20\n0\n11\n100\n21\n0\n");
    }
    const std::string png = dir.File("out.png");
    ASSERT_EQ(RunPlot("'" + dir.File("d.dxf") + "' -o '" + png + "' --size 300x200"), 0);
    const QImage img(QString::fromStdString(png));
    ASSERT_EQ(img.size(), QSize(300, 200));
    int red = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const QRgb c = img.pixel(x, y);
            red += qRed(c) > 200 && qGreen(c) < 100;
        }
    EXPECT_GT(red, 200); // zoom all: the line spans most of the width
    struct Case {
        std::string args;
        int status;
    };
    for (const Case& c :
         {Case{"'" + dir.File("d.dxf") + "'", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --size 0x5", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --bogus", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --layout Nowhere", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --window 0 0 1", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --window 0 0 1 nan", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --window 0 0 0 1", 1},
          {"'" + dir.File("d.dxf") + "' -o x.png --background grey", 1},
          {"'" + dir.File("none.dxf") + "' -o '" + png + "'", 2},
          {"'" + dir.File("d.dxf") + "' -o '" + dir.File("no/such/dir.png") + "'", 2}})
        EXPECT_EQ(RunPlot(c.args), c.status) << c.args;
}

TEST(DxfPlotCli, EveryCorpusDrawingIsDrawnInEveryTab) {
    int files = 0;
    for (const std::string& f : DxfCorpusFiles()) {
        TDxfDocument d;
        ASSERT_EQ(d.openfilewithname(DxfCorpusPath(f)), TDxfLoadResult::Ok) << f;
        const int tabs = int(TabNames(d).size());
        for (int tab = 0; tab < tabs; ++tab) {
            const QImage img = RenderDxfPlot(d, 160, 100, tab, tab % 2 == 0);
            EXPECT_EQ(img.size(), QSize(160, 100)) << f << " tab " << tab;
        }
        ++files;
    }
    EXPECT_GT(files, 20);
}

namespace {

/// The columns and rows of the pixels of `img` that `pick` says yes to: their box.
template <class Pick> QRect Where(const QImage& img, Pick pick) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pick(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Antialiased: a line on a pixel border half in each of two rows.
bool Reddish(QRgb c) {
    return qRed(c) > 200 && qRed(c) - qGreen(c) > 80;
}

} // namespace

// A window shows exactly the area asked for, centred, whatever else the drawing holds; the
// background and the origin mark are the caller's to choose.
TEST(DxfPlotCli, WindowBackgroundAndOriginMark) {
    TTempDir dir;
    {
        std::ofstream f(dir.File("d.dxf"), std::ios::binary);
        f << InEntities("0\nLINE\n62\n1\n10\n0\n20\n0\n11\n100\n21\n0\n"
                        "0\nLINE\n62\n7\n10\n0\n20\n-80\n11\n100\n21\n-80\n"
                        "0\nCIRCLE\n62\n3\n10\n5000\n20\n5000\n40\n10\n");
    }
    const std::string png = dir.File("w.png");
    // 100 x 20 units in 200 x 200 pixels: 2 pixels a unit, the red line across the middle,
    // 50 units above and below it shown.
    ASSERT_EQ(RunPlot("'" + dir.File("d.dxf") + "' -o '" + png +
                      "' --size 200x200 --window 0 -10 100 10 --no-origin"),
              0);
    QImage img(QString::fromStdString(png));
    ASSERT_EQ(img.size(), QSize(200, 200));
    const QRect red = Where(img, Reddish);
    EXPECT_LE(red.left(), 1);
    EXPECT_GE(red.right(), 198);
    EXPECT_NEAR(red.center().y(), 100, 1.5);
    EXPECT_LE(red.height(), 3);
    // Nothing else: no circle far away, no origin mark, the lower line outside the window.
    EXPECT_EQ(Where(img, [](QRgb c) { return !Reddish(c) && qGray(c) < 200; }), QRect());

    // Black background: colour 7 turns white; the origin mark is there unless left out.
    for (const bool origin : {true, false}) {
        ASSERT_EQ(RunPlot("'" + dir.File("d.dxf") + "' -o '" + png +
                          "' --size 200x200 --window -10 -90 110 10 --background black" +
                          (origin ? "" : " --no-origin")),
                  0);
        img = QImage(QString::fromStdString(png));
        EXPECT_EQ(img.pixel(199, 0), qRgb(0, 0, 0));
        // The colour-7 line at y = -80, 10 units above the window's lower edge.
        const QRect white = Where(img, [](QRgb c) { return qGray(c) > 200; });
        ASSERT_FALSE(white.isNull());
        if (origin)
            EXPECT_GT(white.height(), 10); // the mark's arrows reach up from the origin
        else
            EXPECT_LE(white.height(), 3) << "only the line";
    }
}
