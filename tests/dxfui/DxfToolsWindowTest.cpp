// The drawing tools in the DXF window, offscreen, driven by synthesized mouse and key events;
// every result is checked by reading the window's `dxf` text again.

#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfKeyboardForms.h"
#include "dxfui/DxfToolsUi.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A window at 800 by 600 pixels that holds the drawing read from DxfTemplate(true), with helpers
// that choose tools, click, pick popup menu entries and read the result back from the window's dxf
// text.
struct TWindow {
    TDXFMainForm form;
    // The document is set after show(), and the test waits until the window is exposed, so the
    // paint box already has its final size when X and Y map pixels.
    TWindow() {
        form.resize(800, 600);
        form.show();
        TDxfDocument d;
        d.LoadBytes(DxfTemplate(true));
        form.SetDocument(std::move(d));
        (void)QTest::qWaitForWindowExposed(&form);
    }
    QWidget* box() { return form.paintBox(); }
    /// The drawing point of pixel (px, py).
    double X(int px) const { return (px + form.view().scrollx) * 100 / form.view().zoomedvalue; }
    // Pixel rows grow downward while drawing y grows upward, so the row is counted up from the
    // bottom row: with a height of 600, scrolly 0 and zoomedvalue 100, row 100 gives 600 - 1 - 100
    // = 499.
    double Y(int py) const {
        return (form.paintBox()->height() - 1 - (form.view().scrolly + py)) * 100 /
               form.view().zoomedvalue;
    }
    // The ASSERT only leaves this helper, not the test, so a missing action is reported and the
    // test goes on.
    void Tool(const char* name) {
        QAction* a = form.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        EXPECT_TRUE(a->isChecked()) << name;
    }
    // The move comes first, so hover state such as the snap and the preview already belongs to the
    // clicked point when the click arrives.
    void Click(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseMove(box(), QPoint(x, y));
        QTest::mouseClick(box(), b, {}, QPoint(x, y));
    }
    // The popup must already be open, usually after a right click. The entry is found by object
    // name and triggered, then the menu is hidden.
    void Menu(const char* name) {
        QMenu* menu = form.tools()->PopupMenu1;
        EXPECT_TRUE(menu->isVisible());
        menu->findChild<QAction*>(QString::fromLatin1(name))->trigger();
        menu->hide();
    }
    /// The drawing read again from the window's text, and the codes of its object k.
    TDxfDocument Reread() const {
        TDxfDocument d;
        d.LoadBytes(form.document().dxf.Bytes());
        return d;
    }
    // Reads object k's lines from linefrom to linebis in code and value pairs; i + 1 <= linebis
    // keeps each value line inside the object. Codes 0, 5, 8, 100 and 330 hold text in DXF, so
    // they are stored as 0, and every other value is parsed with stod. The multimap keeps repeated
    // codes, such as one 10/20 pair per vertex.
    static std::multimap<std::string, double> Codes(const TDxfDocument& d, std::int32_t k) {
        std::multimap<std::string, double> out;
        const tpoly& p = d.polys[std::size_t(k)];
        for (std::int32_t i = p.linefrom; i + 1 <= p.linebis; i += 2) {
            std::string code(d.dxf[std::size_t(i)]);
            code.erase(0, code.find_first_not_of(' '));
            double v = 0;
            const std::string value(d.dxf[std::size_t(i + 1)]);
            if (code != "0" && code != "5" && code != "8" && code != "100" && code != "330")
                v = std::stod(value);
            out.emplace(code, v);
        }
        return out;
    }
    // When the code is absent, a non-fatal failure is recorded and NAN is returned, so any
    // comparison with the result fails as well.
    static double First(const std::multimap<std::string, double>& c, const char* code) {
        const auto it = c.find(code);
        EXPECT_NE(it, c.end()) << code;
        return it == c.end() ? NAN : it->second;
    }
};

} // namespace

// The first click releases the tool button while the line is still being drawn. The second click
// ends the line, and the right click leaves the tool.
TEST(DxfToolsWindow, LineFromTwoClicks) {
    TWindow w;
    w.Tool("LineBtn");
    w.Click(100, 100);
    EXPECT_FALSE(w.form.findChild<QAction*>("LineBtn")->isChecked()); // released
    w.Click(300, 250);
    w.Click(300, 250, Qt::RightButton);
    const TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_TRUE(d.polys[0].isline);
    const auto c = TWindow::Codes(d, 0);
    EXPECT_NEAR(TWindow::First(c, "10"), w.X(100), 1e-9);
    EXPECT_NEAR(TWindow::First(c, "20"), w.Y(100), 1e-9);
    EXPECT_NEAR(TWindow::First(c, "11"), w.X(300), 1e-9);
    EXPECT_NEAR(TWindow::First(c, "21"), w.Y(250), 1e-9);
    // A title ending in "*]" shows that the drawing was changed.
    EXPECT_TRUE(w.form.windowTitle().endsWith(QStringLiteral("*]")));
    // Undo takes it away again.
    w.form.tools()->Rckgngig1->trigger();
    EXPECT_EQ(w.Reread().anzpoly, 0);
}

// The arc is drawn through start (100,300), mid (200,200) and end (300,300). The circle through
// these points has its centre at pixel (200,300) and a radius of 100 pixels, which is where the
// expected codes 10, 20 and 40 come from.
TEST(DxfToolsWindow, ThreePointArc) {
    TWindow w;
    w.Tool("ArcBtn");
    w.Click(100, 300);
    w.Click(200, 200); // a point on the arc
    QTest::mouseMove(w.box(), QPoint(300, 300));
    EXPECT_GT(w.form.tools()->machine().anzrem(), 50u); // the arc previewed
    w.Click(300, 300);
    const TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_TRUE(d.polys[0].isarc);
    const auto c = TWindow::Codes(d, 0);
    EXPECT_NEAR(TWindow::First(c, "10"), w.X(200), 1e-9);
    EXPECT_NEAR(TWindow::First(c, "20"), w.Y(300), 1e-9);
    EXPECT_NEAR(TWindow::First(c, "40"), w.X(200) - w.X(100), 1e-9);
    // After the last click the preview is taken away completely.
    EXPECT_EQ(w.form.tools()->machine().anzrem(), 0u);
}

// The polyline goes right from (100,300) to (300,300), makes a tangent arc to (300,150), draws a
// line to (100,150) and is then closed. That gives 4 vertices, code 70 equal to 1 for closed, and
// a single bulge. The arc turns the heading by 180 degrees, and tan(180/4) = 1.
TEST(DxfToolsWindow, ClosedPolylineWithOneBulgeArc) {
    TWindow w;
    w.Tool("PolyLineBtn");
    w.Click(100, 300);
    w.Click(300, 300);
    w.Click(300, 300, Qt::RightButton);
    w.Menu("Kreisbogen2");
    QTest::mouseMove(w.box(), QPoint(300, 150)); // a quarter turn left of the heading
    w.Click(300, 150);
    w.Click(300, 150, Qt::RightButton);
    w.Menu("Linie2");
    w.Click(100, 150);
    w.Click(100, 150, Qt::RightButton);
    w.Menu("Linienzugschlieen1");
    const TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 1);
    const auto c = TWindow::Codes(d, 0);
    EXPECT_EQ(TWindow::First(c, "70"), 1);
    EXPECT_EQ(TWindow::First(c, "90"), 4);
    EXPECT_EQ(c.count("42"), 1u);
    EXPECT_NEAR(TWindow::First(c, "42"), 1, 1e-12); // counter-clockwise half circle
}

// The second line starts 3 pixels right of and 4 pixels above the first line's end. This is sqrt(9
// + 16) = 5 pixels away, right at the snap distance. The codes are compared exactly, so the
// snapped start must copy the end point.
TEST(DxfToolsWindow, SecondLineSnapsToTheFirstLinesEndPoint) {
    TWindow w;
    w.Tool("LineBtn");
    w.Click(100, 100);
    w.Click(250, 170);
    w.Click(250, 170, Qt::RightButton);
    w.Tool("LineBtn");
    w.Click(253, 166); // within 5 pixels of the end point
    w.Click(400, 300);
    w.Click(400, 300, Qt::RightButton);
    const TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 2);
    const auto first = TWindow::Codes(d, 0), second = TWindow::Codes(d, 1);
    EXPECT_EQ(TWindow::First(second, "10"), TWindow::First(first, "11"));
    EXPECT_EQ(TWindow::First(second, "20"), TWindow::First(first, "21"));
}

// Escape must clear the circle preview, leave the tool machine idle and uncheck the button, so
// that a later click adds nothing.
TEST(DxfToolsWindow, EscapeCancelsTheCircleTool) {
    TWindow w;
    w.Tool("CircleBtn");
    w.Click(200, 200);
    QTest::mouseMove(w.box(), QPoint(260, 200));
    EXPECT_GT(w.form.tools()->machine().anzrem(), 50u);
    QTest::keyClick(w.box(), Qt::Key_Escape);
    EXPECT_EQ(w.form.tools()->machine().anzrem(), 0u);
    EXPECT_FALSE(w.form.tools()->machine().Busy());
    w.Click(300, 300);
    EXPECT_EQ(w.Reread().anzpoly, 0);
    EXPECT_FALSE(w.form.findChild<QAction*>("CircleBtn")->isChecked());
}

// "1,5" must be read as 1.5, so a comma is accepted as the decimal separator.
TEST(DxfToolsWindow, TypedCoordinatesClickWithCommaAndRefuseText) {
    TWindow w;
    w.Tool("LineBtn");
    w.form.tools()->Xed->setText(QStringLiteral("1,5"));
    w.form.tools()->YEd->setText(QStringLiteral("2"));
    w.form.tools()->BenutzenBtn->click();
    w.form.tools()->Xed->setText(QStringLiteral("7.25"));
    w.form.tools()->YEd->setText(QStringLiteral("-3"));
    w.form.tools()->BenutzenBtn->click();
    TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 1);
    const auto c = TWindow::Codes(d, 0);
    EXPECT_EQ(TWindow::First(c, "10"), 1.5);
    EXPECT_EQ(TWindow::First(c, "20"), 2);
    EXPECT_EQ(TWindow::First(c, "11"), 7.25);
    EXPECT_EQ(TWindow::First(c, "21"), -3);
    // A value that does not read: a message, and no click.
    bool shown = false;
    // The zero timer fires inside the event loop of the message box opened by the click, closes
    // that box and records that it was shown.
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            shown = true;
            m->close();
        }
    });
    w.form.tools()->Xed->setText(QStringLiteral("abc"));
    w.form.tools()->BenutzenBtn->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.Reread().anzpoly, 1);
}

// The full repaint is made with the same document and view and at the same size as the window's
// picture, and the two images must match pixel for pixel.
TEST(DxfToolsWindow, AnAppendedObjectPaintedAloneGivesTheFullRepaintsPicture) {
    // A drawing with objects of several kinds, then a circle appended by the tool: the
    // picture painted incrementally equals one painted from scratch.
    TWindow w;
    w.Tool("LineBtn");
    w.Click(100, 100);
    w.Click(300, 200);
    w.Click(150, 350);
    w.Click(150, 350, Qt::RightButton);
    w.Tool("CircleBtn");
    w.Click(400, 250);
    w.Click(460, 250);
    const QImage incremental = w.form.Picture().copy();
    QImage full;
    const TDxfWalkIndex index(w.form.document());
    PaintDxf(full, incremental.width(), incremental.height(), w.form.document(), w.form.view(),
             &index);
    ASSERT_EQ(full.size(), incremental.size());
    EXPECT_TRUE(full == incremental);
    // The circle has its centre at pixel (400,250) and a radius of 60 pixels, so its rightmost
    // point lies at column 460 of row 250. Columns 455 to 465 of that row are searched for a pixel
    // with a gray value below 128.
    int dark = 0; // and the circle is there
    for (int x = 455; x <= 465; ++x)
        dark += qGray(incremental.pixel(x, 250)) < 128;
    EXPECT_GT(dark, 0);
}

// Line: an end point of (3,4) gives a length of 5, and a length of 10 moves the end point to
// (6,8). Circle: a centre of (10,20) with radius 2.5 gives diameter 5, x1 = 7.5 and y2 = 22.5.
// Rectangle: x1 = 1 and width 4 give x2 = 5, and height 2 gives centre y = 1. A centre x of 0 then
// shifts the rectangle to x1 = -2 and x2 = 2.
TEST(DxfToolsWindow, KeyboardDialogsKeepTheirFieldsInStepAndClickTheirPoints) {
    TWindow w;
    TDxfToolMachine& m = w.form.tools()->machine();
    {
        TDxfKeyboardForm d(TDxfKeyboardForm::Line);
        d.x2->setValue(3);
        d.y2->setValue(4);
        EXPECT_DOUBLE_EQ(d.length->value(), 5);
        d.length->setValue(10);
        emit d.length->editingFinished();
        EXPECT_DOUBLE_EQ(d.x2->value(), 6);
        EXPECT_DOUBLE_EQ(d.y2->value(), 8);
        d.Apply(m);
        EXPECT_EQ(m.tool(), nullptr); // one line only
    }
    {
        TDxfKeyboardForm d(TDxfKeyboardForm::Circle);
        d.centerx->setValue(10);
        d.centery->setValue(20);
        d.radius->setValue(2.5);
        EXPECT_DOUBLE_EQ(d.diameter->value(), 5);
        EXPECT_DOUBLE_EQ(d.x1->value(), 7.5);
        EXPECT_DOUBLE_EQ(d.y2->value(), 22.5);
        d.Apply(m);
    }
    {
        TDxfKeyboardForm d(TDxfKeyboardForm::Rectangle);
        d.x1->setValue(1);
        d.widthed->setValue(4);
        d.heighted->setValue(2);
        EXPECT_DOUBLE_EQ(d.x2->value(), 5);
        EXPECT_DOUBLE_EQ(d.centery->value(), 1);
        d.centerx->setValue(0); // moves both points
        EXPECT_DOUBLE_EQ(d.x1->value(), -2);
        EXPECT_DOUBLE_EQ(d.x2->value(), 2);
        d.Apply(m);
    }
    const TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 3);
    const auto line = TWindow::Codes(d, 0), circle = TWindow::Codes(d, 1),
               rect = TWindow::Codes(d, 2);
    EXPECT_EQ(TWindow::First(line, "11"), 6);
    EXPECT_EQ(TWindow::First(line, "21"), 8);
    EXPECT_TRUE(d.polys[1].iscircle);
    EXPECT_EQ(TWindow::First(circle, "10"), 10);
    EXPECT_EQ(TWindow::First(circle, "40"), 2.5);
    EXPECT_EQ(TWindow::First(rect, "10"), -2);
    EXPECT_EQ(TWindow::First(rect, "20"), 0);
}

// The status line says what the tool wants next, and a snapped point is marked by what it
// caught: a square on an end, a circle on a centre.
namespace {
// Sends a move event with no button held straight to the paint box, so the tool machine snaps and
// marks the point as it does while hovering.
void Hover(QWidget* box, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}
} // namespace

TEST(DxfToolsWindow, PromptsAndSnapMarks) {
    TWindow w;
    QLabel* prompt = w.form.findChild<QLabel*>(QStringLiteral("StatusPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), QString());
    w.Tool("CircleBtn");
    EXPECT_EQ(prompt->text(), QStringLiteral("Mittelpunkt angeben"));
    w.Click(200, 200);
    EXPECT_EQ(prompt->text(), QStringLiteral("Radius angeben"));
    w.Click(240, 200);
    w.Tool("LineBtn");
    EXPECT_EQ(prompt->text(), QStringLiteral("Startpunkt angeben"));
    w.Click(100, 100);
    EXPECT_EQ(prompt->text(), QStringLiteral("Endpunkt angeben"));
    TDxfToolMachine& m = w.form.tools()->machine();
    // The pointer is one pixel from the circle's centre at (200,200).
    Hover(w.box(), {201, 199}); // beside the circle's centre
    EXPECT_EQ(m.lastsnap, TDxfToolMachine::TSnapKind::Centre);
    const std::size_t circleMark = m.remove_.size();
    // The pointer is one pixel from (240,200), the circle's point at 0 degrees with a radius of 40
    // pixels.
    Hover(w.box(), {239, 201}); // beside the circle's point at 0 degrees
    EXPECT_EQ(m.lastsnap, TDxfToolMachine::TSnapKind::End);
    EXPECT_LT(m.remove_.size(), circleMark); // four sides against the circle's twelve
    Hover(w.box(), {400, 400});              // on nothing
    EXPECT_EQ(m.lastsnap, TDxfToolMachine::TSnapKind::None);
    // The right click leaves the line tool before the move tool is tried.
    w.Click(300, 300, Qt::RightButton);
    // A modify tool without a selection asks for one.
    QAction* move = w.form.findChild<QAction*>(QStringLiteral("MoveBtn"));
    ASSERT_NE(move, nullptr);
    move->trigger();
    EXPECT_EQ(prompt->text(), QStringLiteral("Objekte wählen (rechte Maustaste: Auswahl beenden)"));
}
