// The DXF window's layouts and page offscreen: the view each tab keeps, the page dialog and
// the print preview, the viewport dialog and handle, the new line type dialog.

#include "DxfTestSupport.h"
#include "TestSupport.h"
#include "common/MessageTable.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfPageForms.h"
#include "dxfui/DxfToolsUi.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

/// Model, "Layout1" (paper-space block *Paper_Space) and "Layout2" (its own block, which
/// holds its objects), each with a line.
const char* const layoutsText =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n0\nLTYPE\n5\n14\n2\nContinuous\n70\n0\n"
    "0\nENDTAB\n0\nTABLE\n2\nLAYER\n0\nLAYER\n5\n10\n2\n0\n70\n0\n62\n7\n6\nContinuous\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n5\n20\n330\n1F\n2\n*Model_Space\n0\nENDBLK\n5\n21\n"
    "0\nBLOCK\n5\n22\n330\n2F\n2\n*Paper_Space\n0\nENDBLK\n5\n23\n"
    "0\nBLOCK\n5\n24\n330\n3F\n2\n*Paper_Space0\n"
    "0\nLINE\n5\n32\n330\n3F\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n5\n31\n0\n"
    "0\nENDBLK\n5\n25\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n30\n330\n1F\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n"
    "0\nLINE\n5\n31\n330\n2F\n67\n1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n10\n31\n0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nOBJECTS\n"
    "0\nLAYOUT\n5\n40\n1\nModel\n71\n0\n330\n1F\n"
    "0\nLAYOUT\n5\n41\n1\nLayout1\n71\n1\n330\n2F\n"
    "0\nLAYOUT\n5\n42\n1\nLayout2\n71\n2\n330\n3F\n"
    "0\nENDSEC\n0\nEOF\n";

// Window fixture for the page tests, built one of two ways: from the three-tab layouts text, or as
// a new drawing holding one line from (0, 0) to (40, 20). Either way it ends zoomed to everything,
// and the page UI's error hook is redirected into errors, so nothing modal is shown.
struct TWindow {
    TDXFMainForm form;
    // Bound in the initialiser list through form.editUi(). This works only because form is
    // declared before page; swapping the two fields would bind the reference through a form not
    // yet constructed.
    TDxfPageUi& page;
    std::vector<QString> errors;
    explicit TWindow(bool layouts) : page(*form.editUi()->pageUi()) {
        form.resize(640, 480);
        form.show();
        if (layouts) {
            TDxfDocument doc;
            doc.LoadBytes(Groups(layoutsText));
            // The loaded document is moved into the window, so the local doc is not used after
            // this line.
            form.SetDocument(std::move(doc));
        } else {
            form.editUi()->NewDrawing(true);
            ed().AddLine({0, 0, 0}, {40, 20, 0});
            form.editUi()->Edited();
        }
        form.ZoomFullIn();
        // Replaces the error message box with a recorder; the line type tests check how many
        // messages arrive and their text.
        page.showError = [this](const QString& s) { errors.push_back(s); };
    }
    TDxfEditor& ed() { return form.tools()->editor(); }
    void Trigger(const char* name) {
        QAction* a = form.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Switches tabs by bar index: with the layouts text, 0 is the model, 1 is "Layout1" and 2 is
    // "Layout2".
    void Tab(int t) { form.tabs()->setCurrentIndex(t); }
    /// Scrolls and zooms: a view of the user's own.
    void Look() {
        // The scroll bar is found by object name and moved 3000 past its value before a zoom in,
        // so the view surely differs from the fit a fresh tab gets.
        auto* bar = form.findChild<QScrollBar*>(QStringLiteral("HorzScrollbar"));
        bar->setValue(bar->value() + 3000);
        form.ZoomIn();
    }
    // Index of the last viewport in file order whose Details viewid is not 1, or -1 when there is
    // none.
    std::int32_t LastViewport() const {
        std::int32_t k = -1;
        for (std::int32_t i = 0; i < form.document().anzpoly; ++i)
            if (form.document().polys[std::size_t(i)].isviewport &&
                form.document().Details(i).viewid != 1)
                k = i;
        return k;
    }
};

// Exact comparison of zoom and both scroll positions; what names the comparison in a failure
// message.
void ExpectSameView(const TDxfPaintView& a, const TDxfPaintView& b, const char* what) {
    EXPECT_DOUBLE_EQ(a.zoomedvalue, b.zoomedvalue) << what;
    EXPECT_DOUBLE_EQ(a.scrollx, b.scrollx) << what;
    EXPECT_DOUBLE_EQ(a.scrolly, b.scrolly) << what;
}

} // namespace

// Each tab must restore its own zoom and scroll after switching away, after an edit re-parses the
// layouts, and a tab never shown must come up fitted.
TEST(DxfPageWindow, EachLayoutTabKeepsItsView) {
    TWindow w(true);
    ASSERT_EQ(w.form.tabs()->count(), 3);
    w.Look();
    const TDxfPaintView model = w.form.view();
    w.Tab(1);
    w.Look();
    const TDxfPaintView layout1 = w.form.view();
    // Only looked at: the viewport the layout got does not make the drawing changed.
    EXPECT_GE(w.LastViewport(), 0);
    EXPECT_FALSE(w.ed().changed);
    w.Tab(0);
    ExpectSameView(w.form.view(), model, "model again");
    // An edit parses the layouts again; their views stay.
    w.ed().AddLine({1, 1, 0}, {2, 2, 0});
    w.form.editUi()->Edited();
    w.Tab(1);
    ExpectSameView(w.form.view(), layout1, "Layout1 again");
    // A tab not seen yet shows everything, as "Alles zeigen" does.
    w.Tab(2);
    const TDxfPaintView layout2 = w.form.view();
    w.Trigger("ZoomAll1");
    // The fit rounds from the zoom it starts at: equal to a percent, placed to a few pixels.
    EXPECT_NEAR(w.form.view().zoomedvalue, layout2.zoomedvalue, layout2.zoomedvalue / 100);
    EXPECT_NEAR(w.form.view().scrollx, layout2.scrollx, 5);
    EXPECT_NEAR(w.form.view().scrolly, layout2.scrolly, 5);
    // Layout2's fitted zoom must differ from the zoom Look left on Layout1, or the "not seen yet"
    // check above would prove nothing.
    EXPECT_GT(std::fabs(layout2.zoomedvalue - layout1.zoomedvalue), 1);
}

// A new drawing has no LAYOUT records, yet tab 1 (the paper tab) still keeps a view of its own.
TEST(DxfPageWindow, WithoutLayoutRecordsThePaperTabKeepsItsView) {
    TWindow w(false);
    w.Tab(1);
    w.Look();
    const TDxfPaintView paper = w.form.view();
    w.Tab(0);
    // The model tab was never looked at here, so its zoom must not be the paper tab's.
    EXPECT_NE(w.form.view().zoomedvalue, paper.zoomedvalue);
    w.Tab(1);
    ExpectSameView(w.form.view(), paper, "paper tab again");
    // Another drawing forgets the views.
    w.form.editUi()->fixedAnswer = QMessageBox::No;
    w.form.editUi()->NewDrawing(true);
    w.Tab(1);
    // After the new drawing the paper tab starts afresh instead of reusing the remembered zoom.
    EXPECT_NE(w.form.view().zoomedvalue, paper.zoomedvalue);
}

namespace {

// One way of opening and closing the page dialog, with what must hold once it is closed.
struct TPageCase {
    const char* name;
    const char* action; ///< the menu entry
    int answer;         ///< how the page dialog closes
    bool preview;       ///< the preview is on afterwards
    bool kept;          ///< the values typed are in use afterwards
};

// Preview and OK keep the typed values, and only Preview turns the preview on; Cancel drops them,
// leaving scale 1, margin 10 and offsets 0.
const TPageCase pageCases[] = {
    {"SetupPreview", "Seiteeinrichten1", TDruckenForm::Preview, true, true},
    {"SetupOk", "Seiteeinrichten1", QDialog::Accepted, false, true},
    {"SetupCancel", "Seiteeinrichten1", QDialog::Rejected, false, false},
    {"PrintPreview", "DxfDrucken1", TDruckenForm::Preview, true, true},
    {"PrintCancel", "DxfDrucken1", QDialog::Rejected, false, false},
};

class DxfPageDialog : public testing::TestWithParam<TPageCase> {};

} // namespace

// The dialog hook types 2 mm per 4 units (scale 0.5), an X offset of 1 inch in its inch box
// (25.39995 mm), Y offset 5 and a margin of 25.39995 mm. Before closing, it checks that the inch
// box shows 1 for that margin.
TEST_P(DxfPageDialog, ValuesAndPreview) {
    const TPageCase& c = GetParam();
    TWindow w(false);
    int runs = 0;
    w.page.runDialog = [&](QDialog& d) {
        ++runs;
        // A dialog that is not the page form makes dynamic_cast throw std::bad_cast, which fails
        // the test.
        auto& f = dynamic_cast<TDruckenForm&>(d);
        f.mmEd->setValue(2);
        f.UnitsEd->setValue(4);
        f.RxSpinEdit1->setValue(1); // X offset typed in inches
        f.YOffsetEd->setValue(5);
        f.RandEd->setValue(25.39995);
        EXPECT_NEAR(f.XOffsetEd->value(), 25.39995, 1e-9);
        EXPECT_DOUBLE_EQ(f.RxSpinEdit3->value(), 1);
        return c.answer;
    };
    w.Trigger(c.action);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w.form.Druckvorschau1->isChecked(), c.preview);
    EXPECT_EQ(w.form.view().printpreview, c.preview);
    const TDxfPageSetup& s = w.page.setup();
    // The typed values must reach three places alike: the page UI's setup, the editor's page and
    // the paint view.
    EXPECT_DOUBLE_EQ(s.MmPerUnit(), c.kept ? 0.5 : 1);
    EXPECT_DOUBLE_EQ(w.ed().page.mmPerUnit, c.kept ? 0.5 : 1);
    EXPECT_NEAR(w.form.view().margin, c.kept ? 25.39995 : 10, 1e-9);
    EXPECT_NEAR(w.ed().page.xoffset, c.kept ? 25.39995 : 0, 1e-9);
    EXPECT_DOUBLE_EQ(w.form.view().yoffset, c.kept ? 5 : 0);
    // The dialog shows the values in use the next time.
    EXPECT_NEAR(w.page.DruckenForm->RandEd->value(), c.kept ? 25.39995 : 10, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, DxfPageDialog, testing::ValuesIn(pageCases),
                         [](const testing::TestParamInfo<TPageCase>& i) {
                             return std::string(i.param.name);
                         });

// Printer setup runs its dialog once, reports by info message when the system has no printer, and
// never changes the page size.
TEST(DxfPageWindow, PrinterSetupWithoutPrinterSaysSoAndKeepsThePage) {
    TWindow w(false);
    std::vector<QString> infos;
    w.page.showInfo = [&](const QString& s) { infos.push_back(s); };
    int dialogs = 0;
    // The comma expression counts the call, then answers Rejected.
    w.page.runDialog = [&](QDialog&) { return ++dialogs, int(QDialog::Rejected); };
    const TDxfEditor::TPage before = w.ed().page;
    w.Trigger("Druckereinrichten1");
    EXPECT_EQ(dialogs, 1);
    // Only on a machine without printers is the info message certain, so the count is checked only
    // there.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_EQ(infos.size(), 1u);
    }
    EXPECT_NEAR(w.ed().page.width, before.width, 1e-9);
    EXPECT_NEAR(w.ed().page.height, before.height, 1e-9);
    // The page dialog's button does the same.
    w.page.DruckenForm->findChild<QPushButton*>(QStringLiteral("DruckerBtn"))->click();
    EXPECT_EQ(dialogs, 2);
}

// Each millimetre box has an inch twin, and setting either updates the other: 2 inches become
// 50.7999 mm, and 25.39995 mm become 1 inch.
TEST(DxfPageWindow, InchTwinsFollowTheirMillimetres) {
    TDruckenForm f;
    struct TCase {
        QDoubleSpinBox *set, *twin;
        double value, want;
    };
    const TCase cases[] = {
        {f.RandEd, f.RxSpinEdit3, 25.39995, 1},     {f.RxSpinEdit3, f.RandEd, 2, 50.7999},
        {f.XOffsetEd, f.RxSpinEdit1, -50.7999, -2}, {f.RxSpinEdit2, f.YOffsetEd, 0.5, 12.7},
        {f.mmEd, f.RxSpinEdit4, 25.39995, 1},       {f.RxSpinEdit4, f.mmEd, 0.1, 2.54},
    };
    for (const TCase& c : cases) {
        c.set->setValue(c.value);
        EXPECT_NEAR(c.twin->value(), c.want, 1e-4) << c.set->objectName().toStdString();
        // The twin did not write back over the value typed.
        EXPECT_DOUBLE_EQ(c.set->value(), c.value) << c.set->objectName().toStdString();
    }
}

// Samples every fourth pixel across and down for the exact grey (192, 192, 192) that the preview
// draws around the page.
TEST(DxfPageWindow, PreviewShowsThePageOnTheModel) {
    TWindow w(false);
    auto grey = [&] {
        const QImage& img = w.form.Picture();
        int n = 0;
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4)
                n += img.pixel(x, y) == qRgb(192, 192, 192);
        return n;
    };
    w.form.SetViewPosition(20, -100, -100);
    EXPECT_EQ(grey(), 0);
    w.Trigger("Druckvorschauanaus1");
    EXPECT_TRUE(w.form.Druckvorschau1->isChecked());
    // The same view position as before the toggle, so only the preview can account for the grey.
    w.form.SetViewPosition(20, -100, -100); // the whole page and grey around it
    EXPECT_GT(grey(), 100);
    w.Trigger("Druckvorschauanaus1");
    EXPECT_EQ(grey(), 0);
}

// The preview belongs to the drawing it was asked for: another drawing opens without it.
TEST(DxfPageWindow, AnotherDrawingOpensWithoutThePreview) {
    TWindow w(false);
    w.Trigger("Druckvorschauanaus1");
    ASSERT_TRUE(w.form.Druckvorschau1->isChecked());
    ASSERT_TRUE(w.form.view().printpreview);
    // A document read from plain entity text replaces the drawing, and the preview must be
    // switched off for it.
    w.form.SetDocument(Parse(InEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5000\n21\n3000\n")));
    EXPECT_FALSE(w.form.Druckvorschau1->isChecked());
    EXPECT_FALSE(w.form.view().printpreview);
}

// Runs once closing with OK and once with Cancel. The added viewport must take the dialog's values
// either way, as exactly one undo step.
TEST(DxfPageWindow, AddedViewportTakesTheDialogValuesWhicheverButton) {
    for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        TWindow w(true);
        w.Tab(1);
        const std::size_t steps = w.ed().undos.size();
        TDxfEditor::TViewportFrame shown;
        // Records the frame the dialog offers, then sets width 50, height 40, centre (30, 25),
        // model centre (7, 8) and model height 60.
        w.page.runDialog = [&](QDialog& d) {
            auto& f = dynamic_cast<TViewPortForm&>(d);
            shown = f.Values();
            f.SetValues({50, 40, 30, 25, 7, 8, 60});
            return answer;
        };
        w.Trigger("Viewporthinzufgen1");
        // The dialog offered the default frame.
        const TDxfEditor::TViewportFrame def = w.ed().DefaultViewport();
        // Compared to 1e-4 instead of exactly, since the values have passed through the dialog's
        // fields.
        EXPECT_NEAR(shown.width, def.width, 1e-4);
        EXPECT_NEAR(shown.mheight, def.mheight, 1e-4);
        EXPECT_EQ(w.ed().undos.size(), steps + 1);
        TDxfEditor::TViewportFrame f;
        ASSERT_TRUE(w.ed().ViewportFrame(w.LastViewport(), f));
        EXPECT_DOUBLE_EQ(f.width, 50);
        EXPECT_DOUBLE_EQ(f.height, 40);
        EXPECT_DOUBLE_EQ(f.cx, 30);
        EXPECT_DOUBLE_EQ(f.cy, 25);
        EXPECT_DOUBLE_EQ(f.mcx, 7);
        EXPECT_DOUBLE_EQ(f.mcy, 8);
        EXPECT_DOUBLE_EQ(f.mheight, 60);
    }
}

// Clicks on point 7 of a layout viewport open its dialog only once the viewport is selected;
// dragging corner 2 reshapes it.
TEST(DxfPageWindow, ViewportHandlesByMouse) {
    TWindow w(true);
    w.Tab(1);
    w.form.ZoomFullIn();
    const std::int32_t k = w.LastViewport();
    ASSERT_GE(k, 0);
    // Pixel of a viewport point: the point's drawing coordinates mapped through the current screen
    // transform and rounded.
    auto at = [&](std::int32_t point) {
        const TDxfScreen s = w.form.editUi()->Screen();
        const Tmypoi q = w.form.document().ps(k)[point];
        return QPoint(int(std::lround(s.SX(q.x))), int(std::lround(s.SY(q.y))));
    };
    auto click = [&](QPoint p) { QTest::mouseClick(w.form.paintBox(), Qt::LeftButton, {}, p); };
    // The first click selects, the second on point 7 opens the dialog; OK writes it back.
    int runs = 0;
    w.page.runDialog = [&](QDialog& d) {
        ++runs;
        // The model height field; the frame read afterwards must carry 123 as mheight.
        dynamic_cast<TViewPortForm&>(d).HeiContEd->setValue(123);
        return int(QDialog::Accepted);
    };
    click(at(7));
    EXPECT_EQ(runs, 0);
    click(at(7));
    EXPECT_EQ(runs, 1);
    TDxfEditor::TViewportFrame f;
    ASSERT_TRUE(w.ed().ViewportFrame(k, f));
    EXPECT_DOUBLE_EQ(f.mheight, 123);
    EXPECT_TRUE(w.ed().changed);
    // Dragging the selected viewport's corner 2 keeps corner 0 in place (one undo step).
    w.ed().SelectNone();
    // Selects just this viewport by its handle, so the press on corner 2 grabs a handle instead of
    // picking.
    w.ed().SelectHandle(w.form.document().polys[std::size_t(k)].han);
    const Tmypoi corner0 = w.form.document().ps(k)[0];
    const TDxfEditor::TViewportFrame before = f;
    const std::size_t steps = w.ed().undos.size();
    QTest::mousePress(w.form.paintBox(), Qt::LeftButton, {}, at(2));
    // A 20 pixel left and 15 pixel vertical drag of corner 2; the checks below require corner 0 to
    // stay exactly and both sides to shrink.
    QTest::mouseRelease(w.form.paintBox(), Qt::LeftButton, {}, at(2) + QPoint(-20, 15));
    EXPECT_EQ(w.ed().undos.size(), steps + 1);
    const Tmypoi moved0 = w.form.document().ps(k)[0];
    EXPECT_NEAR(moved0.x, corner0.x, 1e-9);
    EXPECT_NEAR(moved0.y, corner0.y, 1e-9);
    ASSERT_TRUE(w.ed().ViewportFrame(k, f));
    EXPECT_LT(f.width, before.width);
    EXPECT_LT(f.height, before.height);
}

namespace {

// One submission of the new line type dialog and the result it must give.
struct TLineTypeCase {
    const char* name;
    const char* typed;   ///< the name field
    const char* pattern; ///< the memo
    int message;         ///< message table entry expected, 0 = added, -1 = another error
};

// The message numbers are message table entries. The cases cover a blank name, a memo with no
// numbers, a name already present once trimmed (in any case), a name DXF does not allow (some
// other error), and a valid pattern using decimal commas among skipped text lines.
const TLineTypeCase lineTypeCases[] = {
    {"EmptyName", "  ", "6.4", 49},
    {"NoLengths", "Dash", "abc\n\nx", 48},
    {"ExistsTrimmedAnyCase", " continuous ", "1", 47},
    {"NotAllowedInDxf", "A/B", "1", -1},
    {"DecimalComma", "Komma", "6,4\nfoo\n-1,27\n", 0},
};

class DxfLineTypeDialog : public testing::TestWithParam<TLineTypeCase> {};

} // namespace

// Every case fills the same description, with spaces around it that must be trimmed away, and
// closes with OK.
TEST_P(DxfLineTypeDialog, ChecksAndAdds) {
    const TLineTypeCase& c = GetParam();
    TWindow w(true);
    const std::size_t steps = w.ed().undos.size();
    w.page.runDialog = [&](QDialog& d) {
        auto& f = dynamic_cast<TLinienstilForm&>(d);
        f.Edit1->setText(QString::fromUtf8(c.typed));
        f.Edit2->setText(QStringLiteral(" Strich-Punkt "));
        f.Memo1->setPlainText(QString::fromUtf8(c.pattern));
        return int(QDialog::Accepted);
    };
    w.Trigger("Linienstile1");
    if (c.message == 0) {
        EXPECT_TRUE(w.errors.empty());
        EXPECT_EQ(w.ed().undos.size(), steps + 1);
        const TDxfDocument& d = w.form.document();
        ASSERT_EQ(d.linetype.size(), 2u);
        EXPECT_EQ(d.linetype[1].name, "Komma");
        EXPECT_EQ(d.linetype[1].desc, "Strich-Punkt");
        // "6,4" and "-1,27" become 6.4 and -1.27, and the line "foo" is dropped, leaving two
        // parts.
        EXPECT_EQ(d.linetype[1].parts, (std::vector<float>{6.4f, -1.27f}));
        // The total pattern length: the sum of the lengths without their signs.
        double total = 0;
        bool after = false;
        // After the line holding the name, the first " 40" group code marks the total length on
        // the next line: 6.4 + 1.27 = 7.67.
        for (std::size_t i = 0; i + 1 < d.dxf.size(); ++i) {
            after = after || d.dxf[i] == "Komma";
            if (after && d.dxf[i] == " 40") {
                total = std::stod(std::string(d.dxf[i + 1]));
                break;
            }
        }
        EXPECT_NEAR(total, 7.67, 1e-9);
        // The property box offers it at once.
        EXPECT_GE(w.form.editUi()->LineCombo->findText(QStringLiteral("Komma")), 0);
        return;
    }
    // Every refused case shows exactly one error, leaves no undo step, and keeps the table at its
    // single Continuous entry.
    ASSERT_EQ(w.errors.size(), 1u);
    // For the -1 case only the message count is checked, not its text.
    if (c.message > 0) {
        EXPECT_EQ(w.errors[0].toStdString(), GetMessageText(c.message));
    }
    EXPECT_EQ(w.ed().undos.size(), steps);
    EXPECT_EQ(w.form.document().linetype.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DxfLineTypeDialog, testing::ValuesIn(lineTypeCases),
                         [](const testing::TestParamInfo<TLineTypeCase>& i) {
                             return std::string(i.param.name);
                         });

// The form opens with the Center pattern, and each preset button replaces the whole pattern;
// Center2x is Center with every length doubled.
TEST(DxfPageWindow, LineTypePresetsFillThePattern) {
    TLinienstilForm f;
    EXPECT_EQ(f.Pattern(), (std::vector<double>{6.4, -1.27, 1.27, -1.27}));
    struct TCase {
        const char* button;
        std::vector<double> want;
    };
    const TCase cases[] = {
        {"PunkteBtn", {0.0, -0.635}},
        {"StricheBtn", {1.27, -0.635}},
        {"CenterBtn", {6.4, -1.27, 1.27, -1.27}},
        {"Center2xBtn", {12.7, -2.54, 2.54, -2.54}},
        {"PhantomBtn", {6.4, -1.27, 1.27, -1.27, 1.27, -1.27}},
    };
    for (const TCase& c : cases) {
        auto* b = f.findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr) << c.button;
        b->click();
        EXPECT_EQ(f.Pattern(), c.want) << c.button;
    }
}
