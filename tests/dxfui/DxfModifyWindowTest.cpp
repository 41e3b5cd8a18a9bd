// The modify tools in the DXF window, offscreen: the right-hand buttons driven by mouse
// events on the paint box (selection, base point, target point), Escape, the keyboard scale,
// and the array with its question. Results are checked by reading the window's text again.

#include "DxfTestSupport.h"
#include "dxf/DxfCodes.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfModifyToolsUi.h"
#include "dxfui/DxfToolsUi.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

/// Line A from (0, 0) to (10, 0), line B from (20, 5) to (30, 5) and a circle about (15, -10)
/// of radius 2, shown after zoom all.
struct TWindow {
    TDXFMainForm form;
    TDxfModifyToolsUi* ui = nullptr;
    TWindow() {
        form.resize(800, 600);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.editUi()->NewDrawing(true);
        ed().AddLine({0, 0, 0}, {10, 0, 0});
        ed().AddLine({20, 5, 0}, {30, 5, 0});
        ed().AddCircle({15, -10, 0}, 2);
        form.editUi()->Edited();
        form.ZoomFullIn();
        ui = form.findChild<TDxfModifyToolsUi*>();
    }
    TDxfEditor& ed() { return form.tools()->editor(); }
    QWidget* box() { return form.paintBox(); }
    QPoint At(double x, double y) const {
        const TDxfScreen s = form.editUi()->Screen();
        return QPoint(int(std::lround(s.SX(x))), int(std::lround(s.SY(y))));
    }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseMove(box(), p);
        QTest::mouseClick(box(), b, {}, p);
    }
    void Button(TDxfModifyKind k) { ui->Button(k)->trigger(); }
    TDxfDocument Reread() const {
        TDxfDocument d;
        d.LoadBytes(form.document().dxf.Bytes());
        return d;
    }
    /// End points of the lines, in file order.
    std::vector<std::vector<double>> Lines() const { return LineEnds(Reread()); }
};

struct TCase {
    const char* name;
    TDxfModifyKind kind;
    bool keepOriginal = false; ///< the mirror's answer
};

class DxfModifyWindow : public ::testing::TestWithParam<TCase> {};

} // namespace

// Line A is picked in the selection phase, the right button ends it, then B is A's start and
// E is line B's start, each clicked a pixel beside and snapped onto it.
TEST_P(DxfModifyWindow, ToolByClicksOnThePaintBox) {
    const TDxfModifyKind kind = GetParam().kind;
    const bool keep = GetParam().keepOriginal;
    TWindow w;
    int questions = 0;
    w.ui->execDialog = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("MirrorKeepOriginal"));
        ++questions;
        d.done(keep ? QMessageBox::Yes : QMessageBox::No);
        return true;
    };
    w.ui->Skalierungsfaktor1->setChecked(false); // the scale tool takes its second click
    const std::size_t steps = w.ed().undos.size();
    w.Button(kind);
    EXPECT_TRUE(w.ui->Button(kind)->isChecked());
    w.Click(w.At(5, 0));
    EXPECT_EQ(w.ed().Selection().size(), 1u);
    w.Click(w.At(50, 50), Qt::RightButton);
    w.Click(w.At(0, 0) + QPoint(1, 1));
    w.Click(w.At(20, 5) + QPoint(-1, 1));
    EXPECT_FALSE(w.ui->Button(kind)->isChecked());
    EXPECT_EQ(w.ed().undos.size(), steps + 1);
    EXPECT_EQ(questions, kind == TDxfModifyKind::Mirror ? 1 : 0);

    const double len = std::hypot(20.0, 5.0), ux = 20 / len, uy = 5 / len;
    std::vector<double> want;
    switch (kind) {
    case TDxfModifyKind::Move:
    case TDxfModifyKind::Copy:
        want = {20, 5, 30, 5};
        break;
    case TDxfModifyKind::Rotate:
        want = {0, 0, 10 * ux, 10 * uy};
        break;
    case TDxfModifyKind::Scale:
        want = {0, 0, 10 * len, 0};
        break;
    default: // the mirror line through (0, 0) and (20, 5)
        want = {0, 0, 20 * ux * ux - 10, 20 * ux * uy};
        break;
    }
    const auto lines = w.Lines();
    const bool copy = kind == TDxfModifyKind::Copy || keep;
    ASSERT_EQ(lines.size(), copy ? 3u : 2u);
    ExpectLine(copy ? lines.back() : lines.front(), want);
    if (keep) ExpectLine(lines.front(), {0, 0, 10, 0});
    // The picture follows: undo puts A back.
    w.form.findChild<QAction*>(QStringLiteral("Rckgngig1"))->trigger();
    ExpectLine(w.Lines().front(), {0, 0, 10, 0});
}

INSTANTIATE_TEST_SUITE_P(
    Tools, DxfModifyWindow,
    ::testing::Values(TCase{"Move", TDxfModifyKind::Move}, TCase{"Copy", TDxfModifyKind::Copy},
                      TCase{"Rotate", TDxfModifyKind::Rotate},
                      TCase{"Scale", TDxfModifyKind::Scale},
                      TCase{"Mirror", TDxfModifyKind::Mirror},
                      TCase{"MirrorKeepingTheOriginal", TDxfModifyKind::Mirror, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfModifyWindowKeys, EscapeCancelsTheToolWaitingForItsTarget) {
    TWindow w;
    const std::string before = w.form.document().dxf.Bytes();
    w.Click(w.At(5, 0)); // picked before the tool: straight to the base point
    w.Button(TDxfModifyKind::Move);
    w.Click(w.At(0, 0));
    QTest::mouseMove(w.box(), w.At(20, 20));
    EXPECT_GT(w.form.tools()->machine().anzrem(), 1u); // band and the line's preview
    QTest::keyClick(w.box(), Qt::Key_Escape);
    EXPECT_EQ(w.form.tools()->machine().tool(), nullptr);
    EXPECT_FALSE(w.ui->Button(TDxfModifyKind::Move)->isChecked());
    EXPECT_EQ(w.form.tools()->machine().anzrem(), 0u);
    w.Click(w.At(20, 5)); // no target any more: this only picks
    EXPECT_EQ(w.form.document().dxf.Bytes(), before);
}

TEST(DxfModifyWindowKeys, KeyboardScaleByFiftyPercentHalvesTheRadius) {
    TWindow w;
    EXPECT_TRUE(w.ui->Skalierungsfaktor1->isChecked()); // on by default
    EXPECT_FALSE(w.ui->Rotationsrichtung1->isChecked());
    int dialogs = 0;
    w.ui->execDialog = [&](QDialog& d) {
        ++dialogs;
        auto* f = qobject_cast<TSkalierungForm*>(&d);
        EXPECT_NE(f, nullptr);
        if (f) f->SkalEd->setValue(50);
        return f != nullptr;
    };
    w.Click(w.At(17, -10)); // the circle's right point
    ASSERT_EQ(w.ed().Selection().size(), 1u);
    w.Button(TDxfModifyKind::Scale);
    w.Click(w.At(15, -10)); // its centre
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.form.tools()->machine().tool(), nullptr);
    const TDxfDocument d = w.Reread();
    ASSERT_EQ(d.anzpoly, 3);
    EXPECT_NEAR(d.polys[2].radius, 1, 1e-9);
    EXPECT_NEAR(d.polys[2].cx, 15, 1e-9);
    EXPECT_NEAR(d.polys[2].cy, -10, 1e-9);
}

TEST(DxfModifyWindowKeys, ArrayAsksAboveTenThousandCopiesAndNoBuildsNothing) {
    struct TCase {
        int columns, rows;
        int questions;
        std::int32_t objects;
    } cases[] = {{101, 100, 1, 3}, {2, 2, 0, 3 + 3}};
    for (const TCase& c : cases) {
        TWindow w;
        const std::string before = w.form.document().dxf.Bytes();
        const std::size_t steps = w.ed().undos.size();
        int questions = 0;
        w.ui->execDialog = [&](QDialog& d) {
            if (auto* a = qobject_cast<TArrayForm*>(&d)) {
                EXPECT_EQ(a->SpaltenEd->value(), 4); // the defaults
                EXPECT_EQ(a->ZeilenEd->maximum(), 10000);
                EXPECT_EQ(a->ZeilenAbstandEd->value(), 4);
                a->SpaltenEd->setValue(c.columns);
                a->ZeilenEd->setValue(c.rows);
                return true;
            }
            EXPECT_NE(qobject_cast<QMessageBox*>(&d), nullptr);
            ++questions;
            return false; // No
        };
        w.Button(TDxfModifyKind::Array); // nothing selected: a selection phase first
        w.Click(w.At(17, -10));
        w.Click(w.At(50, 50), Qt::RightButton);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(w.form.document().anzpoly, c.objects);
        if (c.questions) {
            EXPECT_EQ(w.form.document().dxf.Bytes(), before);
            EXPECT_EQ(w.ed().undos.size(), steps);
        } else {
            EXPECT_EQ(w.ed().undos.size(), steps + 1);
        }
    }
}

TEST(DxfModifyWindowKeys, KeyboardRotationTurnsClockwiseAtTheBaseClick) {
    TWindow w;
    w.form.findChild<QAction*>(QStringLiteral("Rotationsrichtungpertastatureingeben1"))->trigger();
    ASSERT_TRUE(w.ui->KeyboardRotation());
    w.ui->execDialog = [](QDialog& d) {
        auto* f = qobject_cast<TRotationsForm*>(&d);
        EXPECT_NE(f, nullptr);
        if (f) f->RotEd->setValue(90);
        return f != nullptr;
    };
    w.Click(w.At(5, 0));
    w.Button(TDxfModifyKind::Rotate);
    w.Click(w.At(0, 0) + QPoint(1, -1)); // snapped onto A's start
    EXPECT_EQ(w.form.tools()->machine().tool(), nullptr);
    ExpectLine(w.Lines().front(), {0, 0, 0, -10});
}
