// The DXF window's editing menus offscreen: the layer dialog, selection commands, the save
// question on closing, printing and the viewport a layout tab gets.

#include "TestSupport.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfToolsUi.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

int RedPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120;
        }
    return n;
}

/// A window with a new drawing holding a red circle.
struct TWindow {
    TDXFMainForm form;
    TWindow() {
        form.resize(640, 480);
        form.show();
        form.editUi()->NewDrawing(true);
        TDxfEditor& ed = form.tools()->editor();
        ed.AddCircle({0, 0, 0}, 5);
        ed.SelectAll();
        ed.SetColorForObjects(1);
        ed.SelectNone();
        form.editUi()->Edited();
    }
    TDxfEditor& ed() { return form.tools()->editor(); }
    void Trigger(const char* name) {
        QAction* a = form.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
};

} // namespace

TEST(DxfEditWindow, LayerSwitchedOffDisappearsFromThePicture) {
    TWindow w;
    EXPECT_GT(RedPixels(w.form.Picture()), 50);
    TLayerForm d(w.ed(), w.form.document());
    d.LayerList->selectRow(0);
    d.Toggle(2); // visible
    ASSERT_TRUE(d.Apply());
    w.form.editUi()->Edited();
    EXPECT_LT(w.form.document().layers[0].colornr, 0);
    EXPECT_EQ(RedPixels(w.form.Picture()), 0);
    w.Trigger("Rckgngig1");
    EXPECT_GT(RedPixels(w.form.Picture()), 50);
}

TEST(DxfEditWindow, SelectAllDeleteAndUndo) {
    TWindow w;
    w.Trigger("AllesAuswhlen1");
    EXPECT_EQ(w.ed().Selection().size(), 1u);
    w.Trigger("DxfLschen1");
    EXPECT_EQ(w.form.document().anzpoly, 0);
    EXPECT_EQ(RedPixels(w.form.Picture()), 0);
    w.Trigger("Rckgngig1");
    EXPECT_EQ(w.form.document().anzpoly, 1);
}

TEST(DxfEditWindow, PropertyBoxesChangeTheSelection) {
    TWindow w;
    w.ed().SelectAll();
    QComboBox* color = w.form.editUi()->ColorComboBox;
    color->setCurrentIndex(4); // "Grün": colour 3
    emit color->activated(4);
    EXPECT_EQ(w.form.document().polys[0].colornr, 3);
    EXPECT_EQ(w.ed().Selection().size(), 1u);
}

TEST(DxfEditWindow, SaveQuestionOnClose) {
    TTempDir dir;
    {
        TWindow w;
        EXPECT_TRUE(w.ed().changed);
        w.form.editUi()->fixedAnswer = QMessageBox::Cancel;
        EXPECT_FALSE(w.form.close());
        EXPECT_TRUE(w.form.isVisible());
        // Yes with a cancelled save dialog: still open, still changed.
        w.form.editUi()->fixedAnswer = QMessageBox::Yes;
        w.form.editUi()->useFixedSaveName = true;
        EXPECT_FALSE(w.form.close());
        EXPECT_TRUE(w.ed().changed);
        // Yes and a name: saved, closed.
        w.form.editUi()->fixedSaveName = QString::fromStdString(dir.File("a"));
        EXPECT_TRUE(w.form.close());
        EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.File("a.dxf"))));
        EXPECT_FALSE(w.ed().changed);
    }
    {
        TWindow w;
        w.form.editUi()->fixedAnswer = QMessageBox::No;
        EXPECT_TRUE(w.form.close());
    }
    {
        // Only looked at: a layout tab gets its viewport, and closing asks nothing.
        TWindow w;
        w.form.editUi()->SaveFileUnder(QString::fromStdString(dir.File("b.dxf")));
        w.form.tabs()->setCurrentIndex(1);
        bool viewport = false;
        for (std::int32_t k = 0; k < w.form.document().anzpoly; ++k)
            viewport = viewport || w.form.document().polys[std::size_t(k)].isviewport;
        EXPECT_TRUE(viewport);
        EXPECT_FALSE(w.ed().changed);
        w.form.editUi()->fixedAnswer = QMessageBox::Cancel; // would keep it open if asked
        EXPECT_TRUE(w.form.close());
    }
}

TEST(DxfEditWindow, PrintsTheTabToPdf) {
    TTempDir dir;
    TWindow w;
    const QString pdf = QString::fromStdString(dir.File("p.pdf"));
    ASSERT_TRUE(w.form.editUi()->Print(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

namespace {

/// Two lines: A from (0, 0) to (10, 0), B from (20, 5) to (30, 5), shown after zoom all.
struct TTwoLines {
    TDXFMainForm form;
    TTwoLines() {
        form.resize(640, 480);
        form.show();
        form.editUi()->NewDrawing(true);
        form.tools()->editor().AddLine({0, 0, 0}, {10, 0, 0});
        form.tools()->editor().AddLine({20, 5, 0}, {30, 5, 0});
        form.editUi()->Edited();
        form.ZoomFullIn();
    }
    QPoint At(double x, double y) const {
        const TDxfScreen s = form.editUi()->Screen();
        return QPoint(int(std::lround(s.SX(x))), int(std::lround(s.SY(y))));
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(form.paintBox(), Qt::LeftButton, mods, p);
    }
    std::size_t Selected() { return form.tools()->editor().Selection().size(); }
};

} // namespace

TEST(DxfEditWindow, WindowSelectionInBothDirections) {
    TTwoLines w;
    // Left to right around line A only.
    w.Click(w.At(-1, -1));
    w.Click(w.At(12, 1));
    EXPECT_EQ(w.Selected(), 1u);
    EXPECT_TRUE(w.form.document().polys[0].selected);
    w.form.tools()->editor().SelectNone();
    // Right to left (and bottom up) around both.
    w.Click(w.At(31, 6));
    w.Click(w.At(-1, -1));
    EXPECT_EQ(w.Selected(), 2u);
    // Shift with a window deselects.
    w.Click(w.At(19, 4));
    w.Click(w.At(31, 6), Qt::ShiftModifier);
    EXPECT_EQ(w.Selected(), 1u);
}

TEST(DxfEditWindow, DragMoveSnapsOntoAnObjectPoint) {
    TTwoLines w;
    const QPoint a = w.At(5, 0);
    w.Click(a); // selects line A by its segment
    ASSERT_EQ(w.Selected(), 1u);
    // Drag it by its middle onto B's start (released a pixel beside it).
    QPoint target = w.At(20, 5) + QPoint(1, 1);
    QTest::mousePress(w.form.paintBox(), Qt::LeftButton, {}, a);
    QTest::mouseRelease(w.form.paintBox(), Qt::LeftButton, {}, target);
    const TDxfDocument& d = w.form.document();
    ASSERT_EQ(d.anzpoly, 2);
    // The release snapped onto B's start: the point of A under the press lands exactly there.
    const TDxfScreen s = w.form.editUi()->Screen();
    const TPointList pts = d.ps(0);
    EXPECT_NEAR(pts[0].x, 20 - s.X(a.x()), 1e-9);
    EXPECT_NEAR(pts[0].y, 5 - s.Y(a.y()), 1e-9);
    EXPECT_EQ(w.form.tools()->editor().undos.size(), 3u);
}
