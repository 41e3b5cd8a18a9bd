// The DXF conversion as a user runs it: the drawing in the DXF window, the order list, the
// per-object dialog, OK or Cancel, and the program in the editor.

#include "app/DxfConversion.h"
#include "app/CamLayerTable.h"
#include "app/DxfOptionsPages.h"
#include "app/FileBrowserTab.h"
#include "app/MainUnit.h"
#include "backplot/BackplotView.h"
#include "backplot/ViewState.h"
#include "dxf/DxfDocument.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfModifyToolsUi.h"
#include "dxfui/DxfOrderPanel.h"
#include "dxfui/DxfPageForms.h"
#include "dxfui/DxfToolsUi.h"
#include "dxfui/SetLaserPowerForm.h"
#include "editor/TTextEditorLightningFast.h"
#include "gcode/BackplotLine.h"
#include "widgets/PdfFileDialog.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

// Drives the DXF-to-program conversion through its widgets, with a new main form and temporary
// folder for each test, made in init and dropped in cleanup. Each test writes a small DXF into
// that folder, queues the user's steps with WhenShown, then calls OpentheDXFnow, which blocks
// while the DXF window is modal. The queued timer fires inside that modal loop, so the steps click
// buttons, answer the save question through fixedAnswer hooks and end with OK (BitBtn1), going
// back or closing. Once the call returns, the test checks the editor text, tempout.cnc, the saved
// drawing or the settings files. Helpers for screen points, pixel counts and order-list rows are
// shared by several tests.
class DxfConversionTest : public QObject {
    Q_OBJECT

private:
    // A fresh temporary folder per test; the form is given it as its folder, so tempout.cnc,
    // orvantis.ini and the favourite lists are read from there.
    std::unique_ptr<TTempDir> dir;
    // Reset before dir in cleanup, so the form is gone before its folder is removed.
    std::unique_ptr<TMainform> form;

    // Ends with a slash so that File can append a bare name.
    QString Folder() const { return QString::fromStdString(dir->path().string()) + '/'; }
    QString File(const char* name) const { return Folder() + name; }
    // Whole text of the main editor, memo1, where an accepted conversion puts its program.
    std::string Text() const { return form->memo1->buffer().GetAllText(); }

    /// Two lines, the second far from the first.
    QString Drawing() {
        // Both lines lie on y 0, the first from x 0 to 10 and the second from x 20 to 30; this is
        // why programs are searched for G1X10.0000 and G1X30.0000. Each call writes teil.dxf
        // again.
        const std::string dxf =
            "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10\r\n21\r\n0\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n20\r\n20\r\n0\r\n11\r\n30\r\n21\r\n0\r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("teil.dxf").toStdString(), dxf);
        return File("teil.dxf");
    }

    /// A line on layer "0" and one on layer "TEIL2", which the layer table lists.
    QString TwoLayers() {
        // The same two lines as in Drawing, with the second on TEIL2, so hiding TEIL2 must remove
        // every X20 and X30 coordinate.
        const std::string dxf =
            "0\r\nSECTION\r\n2\r\nTABLES\r\n0\r\nTABLE\r\n2\r\nLAYER\r\n70\r\n2\r\n"
            "0\r\nLAYER\r\n2\r\n0\r\n70\r\n0\r\n62\r\n7\r\n6\r\nCONTINUOUS\r\n"
            "0\r\nLAYER\r\n2\r\nTEIL2\r\n70\r\n0\r\n62\r\n1\r\n6\r\nCONTINUOUS\r\n"
            "0\r\nENDTAB\r\n0\r\nENDSEC\r\n"
            "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10\r\n21\r\n0\r\n"
            "0\r\nLINE\r\n8\r\nTEIL2\r\n10\r\n20\r\n20\r\n0\r\n11\r\n30\r\n21\r\n0\r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("ebenen.dxf").toStdString(), dxf);
        return File("ebenen.dxf");
    }

    /// Pixels unlike the background in the right half of the picture (where the second line
    /// lies after zoom all).
    static int RightHalfInk(const QImage& img) {
        int n = 0;
        // The top-left pixel is taken as background, and pixels from the middle column rightward
        // that differ from it are counted; a blank right half gives 0.
        const QRgb background = img.pixel(0, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = img.width() / 2; x < img.width(); ++x)
                n += img.pixel(x, y) != background;
        return n;
    }

    /// Runs `user` on the DXF window once it is shown modally.
    void WhenShown(std::function<void(TDXFMainForm&, TDxfOrderPanel&)> user) {
        // A zero-delay timer runs in the next event-loop pass, which is the loop OpentheDXFnow
        // spins while the window is modal. A failed QVERIFY here returns only from the lambda, so
        // the window stays open unless the steps close it.
        QTimer::singleShot(0, form.get(), [this, user] {
            // Looked up by object name among the form's children; the same window object is reused
            // by later imports in one test.
            auto* dxf = form->findChild<TDXFMainForm*>(QStringLiteral("DXFMainForm"));
            QVERIFY(dxf && dxf->isVisible());
            QCOMPARE(dxf->windowModality(), Qt::ApplicationModal);
            auto* panel = dxf->findChild<TDxfOrderPanel*>();
            QVERIFY(panel);
            user(*dxf, *panel);
        });
    }

    /// Moves every object of the window's drawing 5 up: the drawing is changed, not saved.
    static void MoveAllUp(TDXFMainForm& dxf) {
        // MoveObjects(0, 5) shifts the selection 0 in x and 5 in y, so the line that started at
        // the origin now starts at y 5, as the tests expect (G0X0.0000Y5.0000).
        TDxfEditor& ed = dxf.tools()->editor();
        ed.SelectAll();
        QVERIFY(ed.MoveObjects(0, 5));
        // Edited tells the UI about the change; the changed flag is what makes OK, back and quit
        // ask the save question.
        dxf.editUi()->Edited();
        QVERIFY(ed.changed);
    }

    /// Accepts the next message box (shown modally) once it is up.
    static void AcceptMessageBoxSoon() {
        // Fires in the next event pass, which by then is the message box's own modal loop; every
        // visible box is accepted.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->accept();
        });
    }

    // Reads the first eight columns of row i; an index past the list gives an empty list.
    static QStringList Row(const TDxfOrderPanel& panel, int i) {
        QStringList cells;
        const QTreeWidgetItem* item = panel.ListView1->topLevelItem(i);
        for (int c = 0; item && c < 8; ++c)
            cells << item->text(c);
        return cells;
    }

    /// The newcomer's steps in the DXF window (see aNewcomersHour).
    void Hour(TDXFMainForm& dxf, QStringList& asked, bool noPrinter) {
        // Each step checks its effect at once, so a failure stops the script at the step that
        // broke.
        TDxfEditor& ed = dxf.tools()->editor();
        QWidget* box = dxf.paintBox();
        // Bytes and object count before any edit, so undo and the later counts can be checked
        // against them.
        const std::string original = dxf.document().dxf.Bytes();
        const std::int32_t objects = dxf.document().anzpoly;
        // Reads Screen on each call, so points follow the zoom below and any later view change.
        const auto at = [&](double x, double y) {
            const TDxfScreen s = dxf.editUi()->Screen();
            return QPoint(int(std::lround(s.SX(x))), int(std::lround(s.SY(y))));
        };
        // The pointer is moved before the click so tools that track it see it where the click
        // lands.
        const auto click = [&](QPoint p, Qt::MouseButton b = Qt::LeftButton) {
            QTest::mouseMove(box, p);
            QTest::mouseClick(box, b, {}, p);
        };
        // Far from the drawing's own objects, in the view after zoom all.
        const TDxfExtents e = GetDimension(dxf.document(), 0);
        // x0 lies a tenth into the drawing's width; y0 lies one full drawing height above its top
        // edge, in empty space for the new line and the text added later.
        const double x0 = e.minx + (e.maxx - e.minx) * 0.1, y0 = e.maxy + (e.maxy - e.miny);
        // Zooms by 0.5 about the centre of the paint box before any point is computed, so every
        // later screen point uses this view.
        dxf.ZoomAt(0.5, box->width() / 2.0, box->height() / 2.0);
        // Draw.
        dxf.findChild<QAction*>(QStringLiteral("LineBtn"))->trigger();
        // b is 80 pixels right of a, so the new line is horizontal on screen.
        const QPoint a = at(x0, y0), b = a + QPoint(80, 0);
        click(a);
        click(b);
        // The right click ends the line tool after two points; exactly one object must have been
        // added.
        click(b, Qt::RightButton);
        QCOMPARE(dxf.document().anzpoly, objects + 1);
        // Move it up by clicking on it, then base and target.
        auto* modify = dxf.findChild<TDxfModifyToolsUi*>();
        QVERIFY(modify);
        ed.SelectNone();
        // Clicking the midpoint of the new line selects only that line.
        click((a + b) / 2);
        QCOMPARE(ed.Selection().size(), std::size_t(1));
        modify->Button(TDxfModifyKind::Move)->trigger();
        click(a);
        // Base point a, target 30 pixels higher (screen y grows downward), so the line's midpoint
        // becomes (a+b)/2 minus 30 in y, where the next click selects it.
        click(a + QPoint(0, -30));
        // Mirror it, keeping the original.
        modify->execDialog = [](QDialog& d) {
            d.done(QMessageBox::Yes);
            return true;
        };
        ed.SelectNone();
        click((a + b) / 2 + QPoint(0, -30));
        QCOMPARE(ed.Selection().size(), std::size_t(1));
        modify->Button(TDxfModifyKind::Mirror)->trigger();
        // The mirror axis passes through points 50 pixels above a and b, a horizontal axis 20
        // pixels above the moved line.
        click(a + QPoint(0, -50));
        click(b + QPoint(0, -50));
        QCOMPARE(dxf.document().anzpoly, objects + 2);
        // Bytes after all edits, compared after redo and after saving.
        const std::string edited = dxf.document().dxf.Bytes();
        // Undo all, redo all.
        while (!ed.undos.empty())
            dxf.findChild<QAction*>(QStringLiteral("Rckgngig1"))->trigger();
        // The drawing as it was, but for the handle seed: handles once given are not given
        // again.
        const auto withoutSeed = [](std::string text) {
            // $HANDSEED's value is two lines after the name: past the end of the name's line, past
            // the group-code line, then erased up to its own line end. Text without the variable
            // is returned unchanged.
            const std::size_t at = text.find("$HANDSEED");
            const std::size_t value = text.find('\n', text.find('\n', at) + 1) + 1;
            return at == std::string::npos ? text
                                           : text.erase(value, text.find('\n', value) - value);
        };
        // Undoing everything gives back the original bytes, apart from the handle seed.
        QVERIFY(withoutSeed(dxf.document().dxf.Bytes()) == withoutSeed(original));
        // Redoing everything must then give back the edited bytes exactly, seed included.
        while (!ed.redos.empty())
            dxf.findChild<QAction*>(QStringLiteral("Wiederherstellen1"))->trigger();
        QVERIFY(dxf.document().dxf.Bytes() == edited);
        // Save, and open again: the same bytes.
        QVERIFY(dxf.editUi()->SaveFileUnder(File("neu.dxf")));
        const std::string saved = ReadFile(File("neu.dxf").toStdString());
        QVERIFY(saved == edited);
        QVERIFY(dxf.OpenFile(File("neu.dxf")));
        QVERIFY(dxf.document().dxf.Bytes() == saved);
        QCOMPARE(dxf.document().anzpoly, objects + 2);
        // Print twice, a text added between: two files, each with its own picture.
        if (noPrinter) {
            QString answer = File("erster.pdf");
            // The hook gets the path the PDF dialog would preset and returns the answer. Because
            // answer is captured by reference, changing it later sets the second print's file.
            pdfFileAnswer = [&](const QString& last) {
                asked << last;
                return answer;
            };
            QVERIFY(dxf.editUi()->Print());
            QVERIFY(ed.AddText({x0, y0, 0}, 5, 0, "ZWEITER DRUCK") == TEditResult::Ok);
            dxf.editUi()->Edited();
            // Given without an extension; the test later expects zweiter.pdf, so printing adds it.
            answer = File("zweiter");
            QVERIFY(dxf.editUi()->Print());
            // Cleared so that later PDF dialogs are no longer answered by the hook.
            pdfFileAnswer = {};
            // The second text change is saved before the conversion asks.
            QVERIFY(dxf.editUi()->SaveFileUnder(File("neu.dxf")));
        }
    }

private slots:
    // Each test gets an empty folder and a new form on screen; askYesNoCancel answering No keeps
    // the form's own questions from blocking.
    void init() {
        dir = std::make_unique<TTempDir>();
        form = std::make_unique<TMainform>(Folder());
        form->askYesNoCancel = [](const QString&, const QString&) { return QMessageBox::No; };
        form->show();
    }
    void cleanup() {
        // Cleared before destruction, so closing the form does not ask about the editor's unsaved
        // text.
        form->changed = false;
        form.reset();
        dir.reset();
    }

    void orderListPassesAndOkPutTheProgramIntoTheEditor() {
        int presetPower = 0, presetFeed = 0;
        WhenShown([&](TDXFMainForm&, TDxfOrderPanel& panel) {
            // Two lines give two rows, each with the defaults: one round, 100 where no power is
            // set, and 70.
            QCOMPARE(panel.ListView1->topLevelItemCount(), 2);
            QCOMPARE(Row(panel, 0),
                     (QStringList{"Line", "1", "100", "70", "100", "70", "100", "70"}));
            panel.SelectRow(0);
            // MoveUpBtn on the top row changes nothing.
            panel.MoveUpBtn->click(); // the first row stays
            QCOMPARE(panel.SelectedRow(), 0);
            panel.SelectRow(1);
            // Row 1, the line from x 20 to 30, moves to the top, so it is converted first.
            panel.MoveUpBtn->click();
            QCOMPARE(panel.SelectedRow(), 0);
            // Runs in place of the power dialog: it records the preset values, then sets two
            // rounds and powers 80 and 40, and reports OK.
            panel.execSetPower = [&](TSetLaserPowerForm& d) {
                presetPower = d.LaserPower1Ed->value();
                presetFeed = d.Vorschub1Ed->value();
                d.RoundsEd->setValue(2);
                d.LaserPower1Ed->setValue(80);
                d.LaserPower2Ed->setValue(40);
                return true;
            };
            panel.SetPowerBtn->click();
            // The row now shows the dialog's values: two rounds, first power 80, second power 40,
            // the other columns unchanged.
            QCOMPARE(Row(panel, 0),
                     (QStringList{"Line", "2", "80", "70", "40", "70", "100", "70"}));
            // BitBtn1 is OK: the program goes to tempout.cnc and the editor.
            panel.BitBtn1->click();
        });
        QVERIFY(OpentheDXFnow(*form, Drawing(), Folder()));
        QCOMPARE(presetPower, 100); // an unset power shows 100
        QCOMPARE(presetFeed, 70);
        const std::string text = Text();
        // The editor holds exactly the file that was written.
        QCOMPARE(ReadFile(File("tempout.cnc").toStdString()), text);
        // The program opens with a travel to x 20, the start of the line moved to the top.
        QVERIFY(text.starts_with("G90\r\nF0.5\r\nG0Z-1\r\nG0X20.0000Y0.0000Z-1\r\n"));
        // The moved line comes first and is cut twice.
        const auto second = text.find("G1X30.0000"), first = text.find("G1X10.0000");
        QVERIFY(second < first && first != std::string::npos);
        // A second G1X30 ahead of G1X10 shows the two rounds.
        QVERIFY(text.find("G1X30.0000", second + 1) < first);
        QVERIFY(text.ends_with("G0Z-1\r\n"));
        // After OK the form shows page 2, where the backplot has run, and its view is the standard
        // top view.
        QCOMPARE(form->PageControl1->currentIndex(), 2);
        QVERIFY(form->lines().count() > 7); // the backplot ran
        TViewState xy;
        ApplyStandardView(xy, TStandardView::Top);
        QCOMPARE(form->PaintBox1->view.rotxv, xy.rotxv);
        QCOMPARE(form->PaintBox1->view.rotzv, xy.rotzv);
    }

    void aLayerSwitchedOffLeavesThePictureAndTheProgram() {
        int inkBefore = 0, inkAfter = -1;
        bool dialog = false;
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel& panel) {
            // Before hiding, the TEIL2 line from x 20 to 30 puts ink in the right half.
            inkBefore = RightHalfInk(dxf.Picture());
            // Queued before the layer action, so it fires inside the layer dialog's modal loop: it
            // finds the visible TLayerForm, selects the TEIL2 row, toggles its visibility and
            // confirms.
            QTimer::singleShot(0, &dxf, [&] {
                TLayerForm* d = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* f = qobject_cast<TLayerForm*>(w); f && f->isVisible()) d = f;
                QVERIFY(d);
                dialog = true;
                for (int r = 0; r < d->LayerList->rowCount(); ++r)
                    if (d->LayerList->item(r, 0)->text() == QStringLiteral("TEIL2"))
                        d->LayerList->selectRow(r);
                d->findChild<QPushButton*>(QStringLiteral("SichtbarBtn"))->click();
                d->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
            });
            dxf.findChild<QAction*>(QStringLiteral("LayerBtn"))->trigger();
            // Read after trigger returns, so after the dialog has closed.
            inkAfter = RightHalfInk(dxf.Picture());
            // Hiding a layer counts as a change, so OK asks the save question; No goes on without
            // saving.
            dxf.editUi()->fixedAnswer = QMessageBox::No; // the changed drawing is not saved
            panel.BitBtn1->click();
        });
        QVERIFY(OpentheDXFnow(*form, TwoLayers(), Folder()));
        QVERIFY(dialog);
        // More than 20 pixels before and none after: the hidden line has left the picture.
        QVERIFY(inkBefore > 20);
        QCOMPARE(inkAfter, 0);
        const std::string text = Text();
        // Only the layer 0 line is cut; neither end of the hidden line appears in the program.
        QVERIFY(text.find("G1X10.0000") != std::string::npos);
        QVERIFY(text.find("X30.0000") == std::string::npos);
        QVERIFY(text.find("X20.0000") == std::string::npos);
    }

    void okOnADrawingWithNothingToCutSaysSoAndLeavesTheEditor() {
        // Typed first, so the test can show that the editor is left as it was.
        QTest::keyClicks(form->memo1, "G1X5");
        const std::string before = Text();
        // Holds only an XLINE, which the conversion finds nothing to cut in.
        const std::string dxf = "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nXLINE\r\n8\r\n0\r\n10\r\n0"
                                "\r\n20\r\n0\r\n11\r\n1\r\n21\r\n0\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("leer.dxf").toStdString(), dxf);
        QString message;
        // The message comes after the window has closed: looked for until it is up.
        QTimer watch;
        // Polls every 10 ms instead of firing once, because the box comes only after the DXF
        // window has closed, at a moment not known in advance.
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    message = box->text();
                    box->accept();
                }
        });
        watch.start(10);
        WhenShown([&](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        // OK then gives false, a message containing "nichts", the typed text kept, and no
        // tempout.cnc.
        QVERIFY(!OpentheDXFnow(*form, File("leer.dxf"), Folder()));
        QVERIFY2(message.contains(QStringLiteral("nichts")), qPrintable(message));
        QCOMPARE(Text(), before);
        QVERIFY(!QFileInfo::exists(File("tempout.cnc")));
    }

    // Abbrechen in the save question keeps the window and its drawing; the drawing, still
    // unsaved after No, is asked about again before the next import replaces it.
    void cancelInTheSaveQuestionKeepsTheWindowAndTheNextImportAsks() {
        bool stayed = false;
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel&) {
            // MoveAllUp sets the changed flag, so leaving through Zurueck1 asks the save question.
            MoveAllUp(dxf);
            dxf.editUi()->fixedAnswer = QMessageBox::Cancel;
            dxf.findChild<QAction*>(QStringLiteral("Zurueck1"))->trigger();
            // Lets a pending close take effect before visibility is read.
            QApplication::processEvents();
            stayed = dxf.isVisible();
            dxf.editUi()->fixedAnswer = QMessageBox::No;
            // No leaves without saving; the drawing stays changed in the hidden window.
            dxf.findChild<QAction*>(QStringLiteral("Zurueck1"))->trigger();
        });
        QVERIFY(!OpentheDXFnow(*form, Drawing(), Folder()));
        QVERIFY(stayed);
        // The window survives hidden after the import and still holds the unsaved drawing.
        auto* dxf = form->findChild<TDXFMainForm*>(QStringLiteral("DXFMainForm"));
        QVERIFY(dxf && !dxf->isVisible());
        const std::string before = dxf->document().dxf.Bytes();
        // The question is asked before TwoLayers would replace the drawing; Cancel makes the
        // import give up, keeping the old bytes and the changed flag.
        dxf->editUi()->fixedAnswer = QMessageBox::Cancel;
        QVERIFY(!OpentheDXFnow(*form, TwoLayers(), Folder()));
        QCOMPARE(dxf->document().dxf.Bytes(), before);
        QVERIFY(dxf->tools()->editor().changed);
    }

    void cancelLeavesTheEditorAndWritesNoFile() {
        QTest::keyClicks(form->memo1, "G1X5");
        const std::string before = Text();
        // Closing the window and Zurueck1 are both ways out without a program; neither changes the
        // editor or writes tempout.cnc.
        WhenShown([](TDXFMainForm& dxf, TDxfOrderPanel&) { dxf.close(); });
        QVERIFY(!OpentheDXFnow(*form, Drawing(), Folder()));
        QCOMPARE(Text(), before);
        QVERIFY(!QFileInfo::exists(File("tempout.cnc")));

        WhenShown([](TDXFMainForm& dxf, TDxfOrderPanel&) {
            dxf.findChild<QAction*>(QStringLiteral("Zurueck1"))->trigger();
        });
        QVERIFY(!OpentheDXFnow(*form, Drawing(), Folder()));
        QCOMPARE(Text(), before);
        QVERIFY(!QFileInfo::exists(File("tempout.cnc")));
    }

    // OK on a changed drawing asks the save question first. Cancel stays in the window; Yes
    // whose save fails stays too; No goes on and leaves the file as it was.
    void okOnAChangedDrawingAsksFirstCancelAndAFailedSaveStay() {
        QStringList accepts;
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel& panel) {
            int accepted = 0;
            // Counts accepted signals, that is, the OKs that went through.
            connect(&panel, &TDxfOrderPanel::accepted, &panel, [&] { ++accepted; });
            MoveAllUp(dxf);
            TDxfEditUi* ui = dxf.editUi();
            ui->fixedAnswer = QMessageBox::Cancel;
            panel.BitBtn1->click();
            accepts << QString::number(accepted);
            // A path inside a folder that does not exist, so saving after Yes fails.
            dxf.tools()->editor().afilename = (Folder() + "missing/teil.dxf").toStdString();
            ui->fixedAnswer = QMessageBox::Yes;
            AcceptMessageBoxSoon(); // the message that the file cannot be written
            // Beenden1 with Yes and a failing save must keep the window too; the box queued above
            // is the write error.
            dxf.findChild<QAction*>(QStringLiteral("Beenden1"))->trigger();
            accepts << QString::number(accepted);
            ui->fixedAnswer = QMessageBox::No;
            // No then goes on: one accept in total, and the drawing file is untouched.
            panel.BitBtn1->click();
            accepts << QString::number(accepted);
        });
        const QString drawing = Drawing();
        const std::string before = ReadFile(drawing.toStdString());
        QVERIFY(OpentheDXFnow(*form, drawing, Folder()));
        QCOMPARE(accepts, (QStringList{"0", "0", "1"}));
        QCOMPARE(ReadFile(drawing.toStdString()), before);
        // The failed save must not have created the missing folder.
        QVERIFY(!QFileInfo::exists(Folder() + "missing"));
        // The program is made from the drawing as shown, moved.
        QVERIFY(Text().find("G0X0.0000Y5.0000Z-1\r\n") != std::string::npos);
        auto* dxf = form->findChild<TDXFMainForm*>(QStringLiteral("DXFMainForm"));
        // Never saved, so the drawing stays marked as changed.
        QVERIFY(dxf->tools()->editor().changed);
    }

    void okOnAChangedDrawingSavesItWithYes() {
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel& panel) {
            MoveAllUp(dxf);
            dxf.editUi()->fixedAnswer = QMessageBox::Yes;
            panel.BitBtn1->click();
        });
        const QString drawing = Drawing();
        QVERIFY(OpentheDXFnow(*form, drawing, Folder()));
        TDxfDocument saved;
        // The saved file, opened again, holds both lines, with the first point of the first line
        // moved to y 5; saving cleared the changed flag.
        QCOMPARE(saved.openfilewithname(drawing.toStdString()), TDxfLoadResult::Ok);
        QCOMPARE(saved.anzpoly, 2);
        QCOMPARE(saved.ps(0)[0].y, 5.0);
        QVERIFY(Text().find("G0X0.0000Y5.0000Z-1\r\n") != std::string::npos);
        auto* dxf = form->findChild<TDXFMainForm*>(QStringLiteral("DXFMainForm"));
        QVERIFY(!dxf->tools()->editor().changed);
    }

    void anUnchangedDrawingIsNotAskedAbout() {
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel& panel) {
            // Cancel would stop OK if the question came, so a successful conversion shows it was
            // not asked.
            dxf.editUi()->fixedAnswer = QMessageBox::Cancel; // would keep the window if asked
            panel.BitBtn1->click();
        });
        QVERIFY(OpentheDXFnow(*form, Drawing(), Folder()));
    }

    // A file opened from a browser tab: its folder goes to the top of that tab's favourites
    // (and their file), and both save dialogs open there afterwards, also when the DXF window
    // was left without a program.
    void browserFilesSetTheFavouritesAndTheSaveDialogsFolder() {
        struct TCase {
            TFileBrowserTab* browser;
            const char* subfolder;
            const char* file;
            const char* listFile;
            bool dxf;
        };
        // One case per browser tab: DXF files with folders.dat and CNC files with folders2.dat.
        // Both files hold the DXF bytes; only the DXF case opens the DXF window, which the queued
        // steps close at once.
        const TCase cases[] = {{form->dxfBrowser, "teile", "teil.dxf", "folders.dat", true},
                               {form->cncBrowser, "programme", "p.nc", "folders2.dat", false}};
        for (const TCase& c : cases) {
            QVERIFY(QDir(Folder()).mkpath(c.subfolder));
            const QString folder = Folder() + c.subfolder;
            const QString path = folder + '/' + c.file;
            WriteFile(path.toStdString(), ReadFile(Drawing().toStdString()));
            // The temp folder is added as an older favourite, so the test shows the new folder is
            // placed ahead of it.
            c.browser->AddToPrefFolders(Folder()); // an older favourite
            if (c.dxf) WhenShown([](TDXFMainForm& dxf, TDxfOrderPanel&) { dxf.close(); });
            c.browser->ActivateFile(path);
            // Favourites end with a slash; the dialog directories below do not, so those are
            // compared with folder alone.
            QCOMPARE(QFile::decodeName(c.browser->folders().entries().front().c_str()),
                     folder + '/');
            QVERIFY(
                ReadFile(File(c.listFile).toStdString()).starts_with((folder + '/').toStdString()));

            QStringList opened;
            // Queues a check that records the folder of any visible file dialog and rejects the
            // dialog, so SaveAs returns false.
            const auto seeDialog = [&opened] {
                QTimer::singleShot(0, [&opened] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                            opened << d->directory().absolutePath();
                            d->reject();
                        }
                });
            };
            seeDialog();
            QVERIFY(!form->SaveAs());
            seeDialog();
            // The DXF export dialog must open in the same folder as SaveAs.
            form->action("DXFExport1")->trigger();
            QCOMPARE(opened, (QStringList{folder, folder}));
        }
    }

    void anUnreadableFileShowsNoWindow() {
        // Accepts every message box inside the loop of the error message shown for the missing
        // file.
        QTimer::singleShot(0, [] {
            // The error message box of message 50.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w)) box->accept();
        });
        // No window and no program: the call gives false and writes no tempout.cnc.
        QVERIFY(!OpentheDXFnow(*form, File("missing.dxf"), Folder()));
        QVERIFY(!QFileInfo::exists(File("tempout.cnc")));
    }

    // The milling tab: a square drawn as four lines, milled outside with a tool of 2 (its path
    // a radius beyond the square), then along its lines again.
    void theMillingTabOffsetsTheContour() {
        // The square's corners are (0,0) and (10,10). A tool of diameter 2 cutting outside runs 1
        // beyond each side, so the path reaches y -1 and x 11.
        const std::string dxf =
            "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10\r\n21\r\n0\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n10\r\n20\r\n10\r\n11\r\n10\r\n21\r\n0\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n10\r\n20\r\n10\r\n11\r\n0\r\n21\r\n10\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n0\r\n21\r\n10\r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("quadrat.dxf").toStdString(), dxf);
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        QVERIFY(tabs);
        bool shown = false;
        // The tab is found by its German label.
        for (int i = 0; i < tabs->count(); ++i)
            shown = shown || tabs->tabText(i) == QStringLiteral("Konturen fräsen");
        QVERIFY(shown);
        auto* operation = form->findChild<TOperationBox*>(QStringLiteral("CamOperation"));
        auto* diameter = form->findChild<QDoubleSpinBox*>(QStringLiteral("CamToolDiameter"));
        QVERIFY(operation && diameter);
        // text and setText use the operation's key; currentText is the German label shown.
        QCOMPARE(operation->text(), QStringLiteral("on")); // along the lines by default
        operation->setText(QStringLiteral("outside"));
        QCOMPARE(operation->currentText(), QStringLiteral("außen"));
        diameter->setValue(2);
        // ConversionOptions reads the tab's widgets and gives the key just set.
        QCOMPARE(form->ConversionOptions().operation, std::string("outside"));
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        QVERIFY(OpentheDXFnow(*form, File("quadrat.dxf"), Folder()));
        QVERIFY2(Text().find("Y-1.000") != std::string::npos, Text().c_str());
        QVERIFY(Text().find("X11.000") != std::string::npos);
        // Back to on: the path follows the lines, so y -1 no longer appears.
        operation->setText(QStringLiteral("on"));
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        QVERIFY(OpentheDXFnow(*form, File("quadrat.dxf"), Folder()));
        QVERIFY(Text().find("Y-1.000") == std::string::npos);
    }

    // The layer table's settings reach the conversion: the hole's layer is cut inside with its
    // own tool, the outline outside with the tab's.
    void theLayerTableSetsALayersOperation() {
        // An outline from -5 to 15 on layer 0, and a circle of radius 3 about (5,5) on layer
        // HOLES.
        const std::string dxf =
            "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nLWPOLYLINE\r\n8\r\n0\r\n90\r\n4\r\n70\r\n1\r\n10\r\n-5\r\n20\r\n-5\r\n"
            "10\r\n15\r\n20\r\n-5\r\n10\r\n15\r\n20\r\n15\r\n10\r\n-5\r\n20\r\n15\r\n"
            "0\r\nCIRCLE\r\n8\r\nHOLES\r\n10\r\n5\r\n20\r\n5\r\n40\r\n3\r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("platte.dxf").toStdString(), dxf);
        qobject_cast<TOperationBox*>(form->findChild<QComboBox*>("CamOperation"))
            ->setText("outside");
        form->findChild<QDoubleSpinBox*>("CamToolDiameter")->setValue(2);
        auto* layers = form->findChild<TCamLayerTable*>();
        QVERIFY(layers);
        // The row is named in lower case while the drawing's layer is in upper case; the expected
        // inside cut needs them to match.
        const int row = layers->AddLayer(QStringLiteral("holes"));
        layers->SetCell(row, "operation", "inside");
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        QVERIFY(OpentheDXFnow(*form, File("platte.dxf"), Folder()));
        // An inside cut of the radius 3 circle starting at x 7 means a path at radius 2; an
        // outside cut would start at x 9. The outline cut outside reaches -5 minus 1, so y -6.
        QVERIFY2(Text().find("G0X7.0000Y5.0000") != std::string::npos, Text().c_str());
        QVERIFY(Text().find("X9.0000Y5.0000") == std::string::npos); // not outside
        QVERIFY(Text().find("Y-6.000") != std::string::npos);        // the outline outside
    }

    // The order list gives single objects an operation of their own: one circle cut inside,
    // the other not at all, the rest (the tab: along the lines) as it is.
    void anObjectSetToInsideInTheOrderListIsCutInside() {
        // Circles of radius 5 about (0,0) and (20,0), then a line at y 30 from x 0 to 20, giving
        // three rows in that order.
        const std::string dxf =
            "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nCIRCLE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n40\r\n5\r\n"
            "0\r\nCIRCLE\r\n8\r\n0\r\n10\r\n20\r\n20\r\n0\r\n40\r\n5\r\n"
            "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n30\r\n11\r\n20\r\n21\r\n30\r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("kreise.dxf").toStdString(), dxf);
        form->findChild<QDoubleSpinBox*>("CamToolDiameter")->setValue(2);
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) {
            QCOMPARE(panel.ListView1->topLevelItemCount(), 3);
            // Row 1 is the circle about (20,0); cut inside with diameter 2, its path runs at
            // radius 4 and starts at x 24. Row 0 is not cut, so x 5 never appears.
            panel.SetOperation(1, 3); // innen
            panel.SetOperation(0, 6); // nicht schneiden
            QCOMPARE(panel.ListView1->topLevelItem(1)->text(8), QStringLiteral("innen"));
            QCOMPARE(panel.ListView1->topLevelItem(0)->text(8), QStringLiteral("nicht schneiden"));
            // Column 8 holds a row's own operation; an empty cell means the tab's setting applies.
            QCOMPARE(panel.ListView1->topLevelItem(2)->text(8), QString());
            panel.BitBtn1->click();
        });
        QVERIFY(OpentheDXFnow(*form, File("kreise.dxf"), Folder()));
        QVERIFY2(Text().find("G0X24.0000Y0.0000") != std::string::npos, Text().c_str());
        QVERIFY(Text().find("X5.0000") == std::string::npos);  // the first circle is not cut
        QVERIFY(Text().find("Y30.0000") != std::string::npos); // the line along itself
    }

    // Tabs in the backplot: over each tab the tool runs at the tab's top (depth 1, tabs 0.3
    // high: Z 0.7) for the tab's width and the tool's diameter, between cuts at the depth.
    void theBackplotShowsTheRaisedTabMoves() {
        // A closed 60 by 40 rectangle, cut outside with four tabs, each 4 wide and 0.3 high.
        const std::string dxf =
            "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
            "0\r\nLWPOLYLINE\r\n8\r\n0\r\n90\r\n4\r\n70\r\n1\r\n10\r\n0\r\n20\r\n0\r\n"
            "10\r\n60\r\n20\r\n0\r\n10\r\n60\r\n20\r\n40\r\n10\r\n0\r\n20\r\n40\r\n"
            "0\r\nENDSEC\r\n0\r\nEOF\r\n";
        WriteFile(File("steg.dxf").toStdString(), dxf);
        qobject_cast<TOperationBox*>(form->findChild<QComboBox*>("CamOperation"))
            ->setText("outside");
        form->findChild<QDoubleSpinBox*>("CamToolDiameter")->setValue(2);
        form->findChild<QDoubleSpinBox*>("CamTabs")->setValue(4);
        form->findChild<QDoubleSpinBox*>("CamTabWidth")->setValue(4);
        form->findChild<QDoubleSpinBox*>("CamTabHeight")->setValue(0.3);
        QCOMPARE(form->ConversionOptions().tabs, std::uint64_t(4));
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        QVERIFY(OpentheDXFnow(*form, File("steg.dxf"), Folder()));
        const auto& lines = form->lines();
        int tabs = 0;
        double run = 0; // the length run at the tab's top so far
        // Walks consecutive backplot points. A visible segment with both ends at Z 0.7 adds to the
        // current run, and the first segment that does not ends it; each run must total 6, the tab
        // width 4 plus the diameter 2. A run still open at the last point is not counted.
        for (std::size_t i = 1; i < std::size_t(lines.count()); ++i) {
            const TBackplotLine& a = lines[i - 1];
            const TBackplotLine& b = lines[i];
            const bool atTop = std::fabs(a.z - 0.7) < 1e-6 && std::fabs(b.z - 0.7) < 1e-6;
            if (b.visible && atTop) {
                run += std::hypot(b.x - a.x, b.y - a.y);
            } else if (run > 0) {
                QVERIFY2(std::fabs(run - 6) < 1e-3, QByteArray::number(run));
                ++tabs;
                run = 0;
            }
        }
        QCOMPARE(tabs, 4);
    }

    void aSecondConversionReplacesTempoutWhileTheEditorHoldsIt() {
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        QVERIFY(OpentheDXFnow(*form, Drawing(), Folder()));
        const std::string first = Text();
        // With spaces added, the second program differs and has a space between words; the editor
        // already holds tempout.cnc from the first run.
        form->findChild<QCheckBox*>(QStringLiteral("AddSpacesCheck"))->setChecked(true);
        WhenShown([](TDXFMainForm&, TDxfOrderPanel& panel) { panel.BitBtn1->click(); });
        QVERIFY(OpentheDXFnow(*form, Drawing(), Folder()));
        QVERIFY(Text() != first);
        QVERIFY(Text().starts_with("G90\r\nF0.5\r\nG0 Z-1\r\n"));
    }

    // An hour of a newcomer, scripted: a real drawing opened for conversion; a line drawn,
    // moved and mirrored with the original kept, all undone and redone; saved and opened
    // again byte for byte; printed twice into two files; converted.
    void aNewcomersHour() {
        const QString drawing = File("zeichnung.dxf");
        // A real drawing from the test corpus, copied so that edits and saves leave the corpus
        // untouched.
        QVERIFY(QFile::copy(
            QStringLiteral(ORVANTIS_DXF_CORPUS "/ezdxf-examples/text_alignments.dxf"), drawing));
        // Decided once, passed to Hour, and used again to skip the PDF checks.
        const bool noPrinter = QPrinterInfo::availablePrinters().isEmpty();
        QStringList asked;
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel& panel) {
            Hour(dxf, asked, noPrinter);
            // A failed check in Hour leaves the window open; closing it with No lets OpentheDXFnow
            // return, so the test ends instead of blocking.
            if (QTest::currentTestFailed()) {
                dxf.editUi()->fixedAnswer = QMessageBox::No;
                dxf.close();
            } else {
                panel.BitBtn1->click();
            }
        });
        // False is accepted only when Hour failed, so that failure is the one reported.
        QVERIFY(OpentheDXFnow(*form, drawing, Folder()) || QTest::currentTestFailed());
        if (QTest::currentTestFailed()) return;
        QVERIFY(Text().find("G1") != std::string::npos);
        if (!noPrinter) QSKIP("a printer is installed: the prints ask in the print dialog");
        QCOMPARE(asked.size(), 2);
        // The second PDF dialog is preset with the file of the first print.
        QCOMPARE(asked[1], File("erster.pdf")); // the last file preset
        const auto pdfText = [](const QString& file) {
            QProcess p;
            // For "-" pdftotext writes the text to standard output; a run not finished within 30
            // seconds gives an empty string.
            p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput())
                                            : QString();
        };
        QVERIFY(QFileInfo(File("erster.pdf")).size() > 0);
        QVERIFY(QFileInfo(File("zweiter.pdf")).size() > 0);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: the prints are not read back");
        QVERIFY(!pdfText(File("erster.pdf")).contains(QStringLiteral("ZWEITER")));
        QVERIFY(pdfText(File("zweiter.pdf")).contains(QStringLiteral("ZWEITER")));
    }

    void thePageSettingsAreKeptBetweenRuns() {
        {
            // In its own scope, so the settings are written when QSettings is destroyed, before
            // the form reads them.
            QSettings ini(File("orvantis.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("DruckenForm/RandEd.Value"), 25.39995);
            ini.setValue(QStringLiteral("DruckenForm/mmEd.Value"), 2);
        }
        // Read while the window is shown, checked after it closed (a failed check in the
        // window would leave it open).
        bool shown = false;
        double margin = 0, inch = 0, scale = 0, viewMargin = 0;
        // Values are copied out here and compared after OpentheDXFnow returns.
        WhenShown([&](TDXFMainForm& dxf, TDxfOrderPanel&) {
            shown = true;
            TDxfPageUi& page = *dxf.editUi()->pageUi();
            margin = page.setup().margin;
            inch = page.DruckenForm->RxSpinEdit3->value();
            scale = page.setup().MmPerUnit();
            viewMargin = dxf.view().margin;
            // Runs in place of the page setup dialog: it sets the margin to 5 and accepts, so the
            // ini must then hold 5 while the mm value stays 2.
            page.runDialog = [](QDialog& d) {
                if (auto* f = dynamic_cast<TDruckenForm*>(&d)) f->RandEd->setValue(5);
                return int(QDialog::Accepted);
            };
            dxf.findChild<QAction*>(QStringLiteral("Seiteeinrichten1"))->trigger();
            dxf.findChild<QAction*>(QStringLiteral("Zurueck1"))->trigger();
        });
        QVERIFY(!OpentheDXFnow(*form, Drawing(), Folder()));
        QVERIFY(shown);
        // Restored the first time the window is shown, the inch twin with it.
        QCOMPARE(margin, 25.39995);
        // A margin of 25.39995 mm shows as 1.0 in the inch field.
        QCOMPARE(inch, 1.0);
        QCOMPARE(scale, 2.0);
        // The view's margin follows the page setup.
        QCOMPARE(viewMargin, 25.39995);
        QSettings ini(File("orvantis.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("DruckenForm/RandEd.Value")).toDouble(), 5.0);
        QCOMPARE(ini.value(QStringLiteral("DruckenForm/mmEd.Value")).toDouble(), 2.0);
    }
};

QTEST_MAIN(DxfConversionTest)
#include "DxfConversionTest.moc"
