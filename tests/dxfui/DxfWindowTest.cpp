// The DXF window offscreen: its picture, zoom at the pointer, tabs and line weights.

#include "DxfTestSupport.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfOrderPanel.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

TDxfDocument RedLine() {
    return Parse(InEntities("0\nLINE\n62\n1\n370\n100\n10\n0\n20\n0\n11\n100\n21\n50\n"));
}

int RedPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120;
        }
    return n;
}

} // namespace

TEST(DxfWindow, ShowsTheDrawingAfterZoomAllAndWeightsOnlyWhenAsked) {
    TDXFMainForm form;
    form.resize(1200, 800); // the tool bars and the order list take their share of the width
    form.show();
    form.SetDocument(RedLine());
    const int thin = RedPixels(form.Picture());
    EXPECT_GT(thin, 200);
    EXPECT_EQ(form.tabs()->count(), 2);
    form.Linienbreitezeigen1->setChecked(true);
    EXPECT_GT(RedPixels(form.Picture()), thin * 2);
}

TEST(DxfWindow, WheelZoomKeepsThePointUnderThePointer) {
    TDXFMainForm form;
    form.resize(640, 480);
    form.show();
    form.SetDocument(RedLine());
    const TDxfPaintView before = form.view();
    const int h = form.paintBox()->height();
    const auto drawingX = [&](const TDxfPaintView& v, double px) {
        return (px + v.scrollx) / (v.zoomedvalue / 100);
    };
    const auto drawingY = [&](const TDxfPaintView& v, double py) {
        return (h - 1 - py - v.scrolly) / (v.zoomedvalue / 100);
    };
    form.ZoomAt(1.25, 100, 80);
    const TDxfPaintView after = form.view();
    EXPECT_NEAR(after.zoomedvalue, before.zoomedvalue * 1.25, 1e-9);
    EXPECT_NEAR(drawingX(after, 100), drawingX(before, 100), 1e-6);
    EXPECT_NEAR(drawingY(after, 80), drawingY(before, 80), 1e-6);
    form.ZoomOut();
    form.ZoomFullIn();
    EXPECT_NEAR(form.view().zoomedvalue, before.zoomedvalue, before.zoomedvalue * 0.02);
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(DxfOrderList, NamesAnInsertByItsBlock) {
    const TDxfDocument d =
        Parse(Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nSCHRAUBE\n70\n0\n10\n0\n20\n0\n"
                     "3\nSCHRAUBE\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n2\n0\nENDBLK\n0\nENDSEC\n") +
              InEntities("0\nINSERT\n8\n0\n2\nSCHRAUBE\n10\n5\n20\n5\n0\nLINE\n8\n0\n10\n0\n20\n0"
                         "\n11\n1\n21\n1\n"));
    ASSERT_EQ(d.anzpoly, 3);
    EXPECT_EQ(OrderListRowName(d, 1), QStringLiteral("Insert SCHRAUBE"));
    EXPECT_EQ(OrderListRowName(d, 2), QStringLiteral("Line"));
}

TEST(DxfOrderList, NamesAMultiLeaderAsOne) {
    const TDxfDocument d = Parse(InEntities(MLeaderGroups({})));
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_EQ(OrderListRowName(d, 0), QStringLiteral("MultiLeader"));
}
