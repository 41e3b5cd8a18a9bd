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
