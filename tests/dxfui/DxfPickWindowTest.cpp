// The DXF window as a CAD user handles it, offscreen: what a click picks, the selection
// window while it is dragged, the array of exactly the selection, undo and redo, the wheel
// zoom at any depth, the middle-button pan, and the order list beside the drawing.

#include "DxfTestSupport.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfModifyToolsUi.h"
#include "dxfui/DxfOrderPanel.h"
#include "dxfui/DxfToolsUi.h"
#include "widgets/NumberField.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string circleBlock =
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nRAD\n70\n0\n10\n0\n20\n0\n3\nRAD\n"
    "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n2\n0\nENDBLK\n0\nENDSEC\n";

std::string Insert(double x, double y, double rotation = 0) {
    return "0\nINSERT\n8\n0\n2\nRAD\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) +
           "\n50\n" + std::to_string(rotation) + "\n";
}

/// A window showing `doc` after zoom all.
struct TWindow {
    TDXFMainForm form;
    explicit TWindow(TDxfDocument doc) {
        form.resize(900, 600);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.SetDocument(std::move(doc));
        form.ZoomFullIn();
    }
    TDxfEditor& ed() { return form.tools()->editor(); }
    QPoint At(double x, double y) const {
        const TDxfScreen s = form.editUi()->Screen();
        return QPoint(int(std::lround(s.SX(x))), int(std::lround(s.SY(y))));
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseMove(form.paintBox(), p);
        QTest::mouseClick(form.paintBox(), Qt::LeftButton, mods, p);
    }
    std::vector<std::int32_t> Selected() { return ed().Selection(); }
    void Trigger(const char* name) {
        QAction* a = form.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
};

} // namespace

TEST(DxfPickWindow, ClickPicksTextsAndInsertsOnWhatTheyShow) {
    // TEXT "HALLO" of height 5 at the origin; an insert of a circle of radius 2 at (40, 0).
    TWindow w(Parse(Groups(circleBlock) +
                    InEntities("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n5\n1\nHALLO\n" + Insert(40, 0))));
    ASSERT_EQ(w.form.document().anzpoly, 3); // the block's circle, the text, the insert
    w.Click(w.At(8, 2));                     // inside the text, far from its insertion point
    EXPECT_EQ(w.Selected(), std::vector<std::int32_t>{1});
    w.ed().SelectNone();
    w.Click(w.At(42, 0)); // on the circle the insert shows, 2 from its insertion point
    EXPECT_EQ(w.Selected(), std::vector<std::int32_t>{2});
    w.ed().SelectNone();
    w.Click(w.At(25, 12)); // on nothing: a selection window starts, nothing is picked
    EXPECT_TRUE(w.Selected().empty());
}

TEST(DxfPickWindow, ClickPicksOneOfObjectsOnTheSamePointAndTheArrayCopiesOnlyIt) {
    // Four inserts on one insertion point, turned by 0, 90, 180 and 270 degrees.
    TWindow w(Parse(Groups(circleBlock) + InEntities(Insert(0, 0) + Insert(0, 0, 90) +
                                                     Insert(0, 0, 180) + Insert(0, 0, 270))));
    ASSERT_EQ(w.form.document().anzpoly, 5);
    w.Click(w.At(2, 0)); // on the circle all four show
    ASSERT_EQ(w.Selected().size(), 1u);
    auto* ui = w.form.findChild<TDxfModifyToolsUi*>();
    ASSERT_NE(ui, nullptr);
    ui->execDialog = [](QDialog& d) {
        auto* a = qobject_cast<TArrayForm*>(&d);
        EXPECT_NE(a, nullptr); // no question: two new objects are few
        if (!a) return false;
        a->SpaltenEd->setValue(3);
        a->ZeilenEd->setValue(1);
        return true;
    };
    ui->Button(TDxfModifyKind::Array)->trigger();
    EXPECT_EQ(w.form.document().anzpoly, 5 + 2);
}

TEST(DxfPickWindow, SelectionWindowIsDrawnWhileDraggedSolidToTheRightDashedToTheLeft) {
    TWindow w(Parse(InEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
                               "0\nLINE\n8\n0\n10\n20\n20\n5\n11\n30\n21\n5\n")));
    QWidget* box = w.form.paintBox();
    struct TCase {
        double x0, y0, x1, y1;
        bool dashed;
        std::size_t selected;
    } cases[] = {{-1, -1, 12, 1, false, 1}, {31, 6, -1, -1, true, 2}};
    for (const TCase& c : cases) {
        w.ed().SelectNone();
        const QPoint a = w.At(c.x0, c.y0), b = w.At(c.x1, c.y1);
        QTest::mousePress(box, Qt::LeftButton, {}, a);
        QTest::mouseMove(box, (a + b) / 2);
        QTest::mouseMove(box, b);
        const QRectF band = w.form.editUi()->SelectionBand();
        EXPECT_NEAR(band.left(), std::min(a.x(), b.x()), 1);
        EXPECT_NEAR(band.right(), std::max(a.x(), b.x()), 1);
        EXPECT_NEAR(band.top(), std::min(a.y(), b.y()), 1);
        EXPECT_NEAR(band.bottom(), std::max(a.y(), b.y()), 1);
        EXPECT_EQ(w.form.editUi()->SelectionBandDashed(), c.dashed);
        QTest::mouseRelease(box, Qt::LeftButton, {}, b); // the drag closes the window
        EXPECT_EQ(w.Selected().size(), c.selected);
        EXPECT_TRUE(w.form.editUi()->SelectionBand().isNull());
    }
}

TEST(DxfPickWindow, RedoMakesEveryUndoneStepAgainUntilANewEdit) {
    TWindow w(Parse(InEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n")));
    const std::string original = w.form.document().dxf.Bytes();
    w.ed().AddCircle({5, 5, 0}, 2);
    w.ed().SelectAll();
    w.ed().MoveObjects(3, 4);
    w.ed().MirrorObjects(0, 0, 0, 1, true);
    w.form.editUi()->Edited();
    const std::string edited = w.form.document().dxf.Bytes();
    for (int i = 0; i < 3; ++i)
        w.Trigger("Rckgngig1");
    EXPECT_EQ(w.form.document().dxf.Bytes(), original);
    for (int i = 0; i < 3; ++i)
        w.Trigger("Wiederherstellen1");
    EXPECT_EQ(w.form.document().dxf.Bytes(), edited);
    EXPECT_EQ(w.form.document().anzpoly, 4);
    // The shortcuts: Ctrl+Y and Ctrl+Shift+Z.
    QAction* redo = w.form.findChild<QAction*>(QStringLiteral("Wiederherstellen1"));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    // A new edit after an undo: nothing is left to redo.
    w.Trigger("Rckgngig1");
    w.ed().AddCircle({0, 0, 0}, 1);
    w.form.editUi()->Edited();
    const std::string now = w.form.document().dxf.Bytes();
    w.Trigger("Wiederherstellen1");
    EXPECT_EQ(w.form.document().dxf.Bytes(), now);
}

TEST(DxfPickWindow, WheelZoomKeepsTheDrawingPointUnderThePointerAtAnyDepth) {
    TWindow w(Parse(InEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n")));
    QWidget* box = w.form.paintBox();
    const QPointF at(137, 91);
    const TDxfScreen s0 = w.form.editUi()->Screen();
    const double x0 = s0.X(at.x()), y0 = s0.Y(at.y());
    for (int notch = 1; notch <= 80; ++notch) {
        const int delta = notch <= 60 ? 120 : -120; // 60 in, then 20 out
        QWheelEvent e(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &e);
        const TDxfScreen s = w.form.editUi()->Screen();
        ASSERT_NEAR(s.X(at.x()), x0, 1e-9 * (1 + std::fabs(x0))) << "notch " << notch;
        ASSERT_NEAR(s.Y(at.y()), y0, 1e-9 * (1 + std::fabs(y0))) << "notch " << notch;
    }
}

TEST(DxfPickWindow, MiddleButtonDragPans) {
    TWindow w(Parse(InEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n")));
    QWidget* box = w.form.paintBox();
    const QPoint a = w.At(10, 5);
    const double zoom = w.form.view().zoomedvalue;
    QTest::mousePress(box, Qt::MiddleButton, {}, a);
    QTest::mouseMove(box, a + QPoint(30, 20));
    QTest::mouseRelease(box, Qt::MiddleButton, {}, a + QPoint(30, 20));
    // The drawing point grabbed is under the pointer where it was let go.
    EXPECT_EQ(w.At(10, 5), a + QPoint(30, 20));
    EXPECT_EQ(w.form.view().zoomedvalue, zoom);
    EXPECT_TRUE(w.Selected().empty());
}

TEST(DxfOrderList, ShowsWhatTheTabCutsAndFollowsThePick) {
    // A block's circle, an insert of it, and a line; then a layout is looked at, which gives
    // it a viewport.
    TWindow w(Parse(Groups(circleBlock) +
                    InEntities(Insert(40, 0) + "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n")));
    auto* panel = w.form.findChild<TDxfOrderPanel*>();
    ASSERT_NE(panel, nullptr);
    const auto rows = [&] {
        QStringList names;
        for (int i = 0; i < panel->ListView1->topLevelItemCount(); ++i)
            names << panel->ListView1->topLevelItem(i)->text(0);
        return names;
    };
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Insert RAD"), QStringLiteral("Line")}));
    if (w.form.tabs()->count() > 1) {
        w.form.tabs()->setCurrentIndex(1);
        w.form.tabs()->setCurrentIndex(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("Insert RAD"), QStringLiteral("Line")}));
    }
    // A click on the line in the drawing makes its row the current one ...
    w.Click(w.At(5, 0));
    QCoreApplication::processEvents();
    ASSERT_NE(panel->ListView1->currentItem(), nullptr);
    EXPECT_EQ(panel->ListView1->currentItem()->text(0), QStringLiteral("Line"));
    // ... and a row picks its object.
    panel->SelectRow(0);
    EXPECT_EQ(w.Selected(), std::vector<std::int32_t>{1});
    // Moving a row moves the object in the order; an optimised order cannot be moved.
    panel->MoveDownBtnClick();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Line"), QStringLiteral("Insert RAD")}));
    panel->SetOrderOptimised(true);
    EXPECT_FALSE(panel->MoveUpBtn->isEnabled());
    EXPECT_FALSE(panel->MoveDownBtn->isEnabled());
    EXPECT_FALSE(panel->MoveUpBtn->toolTip().isEmpty());
    panel->SelectRow(1);
    panel->MoveUpBtnClick();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Line"), QStringLiteral("Insert RAD")}));
}

TEST(DxfPickWindow, DoubleClickOnATextEditsItsTextHeightAndAngleAsOneStep) {
    struct TCase {
        const char* name;
        std::string entity;
    } cases[] = {
        {"TEXT", "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n5\n1\nHALLO\n"},
        {"MTEXT", "0\nMTEXT\n8\n0\n10\n0\n20\n5\n40\n5\n1\nHALLO\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWindow w(Parse(InEntities(c.entity + "0\nLINE\n8\n0\n10\n0\n20\n-20\n11\n40\n21\n-20\n")));
        const std::string before = w.form.document().dxf.Bytes();
        int shown = 0;
        w.form.editUi()->execTextDialog = [&](QDialog& d) {
            ++shown;
            auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
            EXPECT_EQ(memo->toPlainText(), QStringLiteral("HALLO"));
            memo->setPlainText(QStringLiteral("WELT"));
            d.findChild<TNumberField*>(QStringLiteral("HeightEd"))->setValue(2.5);
            d.findChild<TNumberField*>(QStringLiteral("AngleEd"))->setValue(30);
            return true;
        };
        const TDxfScreen s = w.form.editUi()->Screen();
        const double y = std::string(c.name) == "TEXT" ? 2 : 3;
        const QPoint at(int(std::lround(s.SX(6))), int(std::lround(s.SY(y))));
        QTest::mouseDClick(w.form.paintBox(), Qt::LeftButton, {}, at);
        ASSERT_EQ(shown, 1);
        // Read back by the reader of a fresh document: text, height and angle.
        TDxfDocument again;
        again.LoadBytes(w.form.document().dxf.Bytes());
        ASSERT_EQ(again.anzpoly, 2);
        EXPECT_EQ(again.Details(0).textstr, "WELT");
        EXPECT_DOUBLE_EQ(again.polys[0].radius, 2.5);
        EXPECT_DOUBLE_EQ(again.polys[0].rotation, 30);
        // One step: one undo gives the drawing back.
        w.Trigger("Rckgngig1");
        EXPECT_EQ(w.form.document().dxf.Bytes(), before);
        // A double click on the line opens nothing.
        QTest::mouseDClick(w.form.paintBox(), Qt::LeftButton, {},
                           QPoint(int(std::lround(s.SX(20))), int(std::lround(s.SY(-20)))));
        EXPECT_EQ(shown, 1);
    }
}
