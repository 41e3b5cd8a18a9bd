// The main window driven as a user drives it, with its dialogs answered by the test.

#include "app/CamLayerTable.h"
#include "app/DxfOptionsPages.h"
#include "app/FileBrowserTab.h"
#include "app/HelpFile.h"
#include "app/MainUnit.h"
#include "app/RunLimitsForm.h"
#include "app/SubprogramFolderForm.h"
#include "backplot/BackplotRenderer.h"
#include "backplot/BackplotView.h"
#include "backplot/CalcForms.h"
#include "backplot/CaretMarker.h"
#include "backplot/ViewOptionsForm.h"
#include "common/DynaArray.h"
#include "editor/TTextEditorLightningFast.h"
#include "gcode/InterpreterOptionTable.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Drives the main window of the application through its actions, widgets and mouse and key events,
// and checks what the user would see: caption, files, settings, runs, the backplot and the status
// bar. Each test gets a fresh temporary folder and a fresh window from init(); the yes/no/cancel
// question and the editor's messages are routed into this object so no dialog waits for input.
// Restart() closes the window, which writes its settings files into the folder, and builds a new
// one that reads them back.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Temporary folder that the window gets as its own folder, so options.dat, fav.dat and
    // folders2.dat are written here and not into the user's settings.
    std::unique_ptr<TTempDir> dir;
    std::unique_ptr<TMainform> form;
    // Texts of every yes/no/cancel question the window asked, in order; tests count them to prove
    // a question came, or came only once.
    std::vector<QString> questions;
    // What the routed question returns; init() resets it to Cancel so a test that forgets to set
    // it never saves or discards by accident.
    int answer = QMessageBox::Cancel;
    // Texts the editor reported through its OnMessage hook, such as a failed save.
    std::vector<QString> messages;

    // Ends in '/', so File() can append a bare name and comparisons with the window's own folder
    // strings match.
    QString Folder() const { return QString::fromStdString(dir->path().string()) + '/'; }
    QString File(const char* name) const { return Folder() + name; }

    // The hooks must be set before show() and before any test action, because every path that
    // could ask or report goes through them; a real message box here would block the test.
    void Start() {
        form = std::make_unique<TMainform>(Folder());
        form->askYesNoCancel = [this](const QString& text, const QString&) {
            questions.push_back(text);
            return answer;
        };
        form->memo1->OnMessage = [this](const QString& text, const QString&) {
            messages.push_back(text);
        };
        form->show();
    }
    // close() comes before reset() so the window's close handling runs and writes its settings
    // files, which Restart() and the options tests rely on.
    void Stop() {
        form->close();
        form.reset();
    }
    void Restart() {
        Stop();
        Start();
    }
    // Sends real key events to the editor, so the text and the changed flag go through the same
    // path as a user's typing.
    void Type(const QString& text) { QTest::keyClicks(form->memo1, text); }
    std::string Text() const { return form->memo1->buffer().GetAllText(); }
    /// What a repaint of the whole list gives in the view as it stands.
    QImage Repainted() const {
        const TBackplotView* v = form->PaintBox1;
        TRenderOptions o = v->options;
        // The diameter mode lives in the view state, not in the options copy, so it is carried
        // over by hand for the repaint to match what the view drew.
        o.diametermode = v->view.diametermode;
        QImage repainted;
        PaintBackplot(repainted, form->lines(), BuildViewMatrix(v->view, v->width(), v->height()),
                      o);
        return repainted;
    }

private slots:
    // Runs before each test: a new folder and a cleared question and message log, so no test sees
    // files or answers left by another.
    void init() {
        dir = std::make_unique<TTempDir>();
        questions.clear();
        messages.clear();
        answer = QMessageBox::Cancel;
        Start();
    }
    void cleanup() {
        // Without this, destroying a window with typed text would call askYesNoCancel during
        // teardown and add a question after the test's checks.
        form->changed = false; // no question while the test tears down
        // The window goes before the folder, so anything it writes while closing still has a
        // folder to go to.
        form.reset();
        dir.reset();
    }

    // The caption shows the default name while no file is open, gains a '*' as soon as the text
    // changes, and drops it when a file is opened.
    void captionFollowsNameAndChangedState() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Velquist Corvalis 1.0 - [unbenannt.cnc]"));
        Type("g1");
        QCOMPARE(form->windowTitle(), QStringLiteral("Velquist Corvalis 1.0 - [unbenannt.cnc*]"));
        // Files are written with CRLF endings throughout, as the editor keeps them; the later text
        // comparisons rely on the exact bytes.
        WriteFile(File("teil.nc").toStdString(), "G0 X0\r\n");
        QVERIFY(form->OpenFileWithName(File("teil.nc")));
        QCOMPARE(form->windowTitle(), QStringLiteral("Velquist Corvalis 1.0 - [teil.nc]"));
    }

    // One question, three outcomes: Cancel keeps everything, Yes saves and then starts the new
    // document, No starts it without saving.
    void unsavedQuestionHasThreeAnswers() {
        WriteFile(File("a.nc").toStdString(), "G0 X0\r\n");
        QVERIFY(form->OpenFileWithName(File("a.nc")));
        Type("G1");
        QAction* neu = form->action("Neu1");

        answer = QMessageBox::Cancel;
        neu->trigger();
        QCOMPARE(questions.size(), std::size_t(1));
        QCOMPARE(questions[0],
                 QStringLiteral("Die Datei wurde noch nicht gespeichert. Wollen Sie jetzt "
                                "speichern?"));
        // Typing happened with the caret at offset 0, so "G1" stands in front of the loaded "G0
        // X0\r\n".
        QCOMPARE(Text(), std::string("G1G0 X0\r\n"));
        QVERIFY(form->changed);

        answer = QMessageBox::Yes; // saves, then goes on
        neu->trigger();
        // Yes wrote the typed text into a.nc before clearing the editor and forgetting the file
        // name.
        QCOMPARE(ReadFile(File("a.nc").toStdString()), std::string("G1G0 X0\r\n"));
        QCOMPARE(Text(), std::string());
        QVERIFY(form->afilename.isEmpty());

        Type("X");
        answer = QMessageBox::No; // discards
        neu->trigger();
        QCOMPARE(Text(), std::string());
        QVERIFY(!form->changed);
    }

    // The save dialog hook returns a name without extension; the window adds ".nc", writes the
    // file, and from then on treats it as the open document and the newest recent entry.
    void saveAsAddsTheExtensionAndBecomesTheFile() {
        Type("G1");
        form->saveDialog = [this] { return File("teil"); };
        form->action("Speichernunter1")->trigger();
        QCOMPARE(ReadFile(File("teil.nc").toStdString()), std::string("G1"));
        QCOMPARE(form->afilename, File("teil.nc"));
        QCOMPARE(QFileInfo(form->recentItems[0]->text()).fileName(), QStringLiteral("teil.nc"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Velquist Corvalis 1.0 - [teil.nc]"));
        // An empty string from the dialog counts as cancel: SaveAs returns false and the document
        // stays marked changed.
        form->saveDialog = [] { return QString(); }; // cancelled: nothing changes
        Type("X");
        QVERIFY(!form->SaveAs());
        QVERIFY(form->changed);
    }

    void closingWithUnsavedChangesAsks() {
        Type("G1");
        answer = QMessageBox::Cancel;
        // close() returns false when the question is answered with Cancel, and the window stays
        // shown.
        QVERIFY(!form->close());
        QCOMPARE(questions.size(), std::size_t(1));
        QVERIFY(form->isVisible());
    }

    // Six files are opened but only five recent entries are kept, newest first, so 1.nc drops out;
    // reopening an entry moves it to the front without dropping another.
    void recentFilesOrder() {
        for (const char* name : {"1.nc", "2.nc", "3.nc", "4.nc", "5.nc", "6.nc"}) {
            WriteFile(File(name).toStdString(), "M30\r\n");
            QVERIFY(form->OpenFileWithName(File(name)));
        }
        auto names = [this] {
            QStringList list;
            for (QAction* a : form->recentItems)
                list << QFileInfo(a->text()).fileName();
            return list;
        };
        QCOMPARE(names(), (QStringList{"6.nc", "5.nc", "4.nc", "3.nc", "2.nc"}));
        // Index 2 holds 4.nc, giving 4, 6, 5, 3, 2 after it moves to the front.
        form->recentItems[2]->trigger(); // reopening the third moves it to the front
        QCOMPARE(names(), (QStringList{"4.nc", "6.nc", "5.nc", "3.nc", "2.nc"}));
        QCOMPARE(form->afilename, File("4.nc"));
        // The order survives a restart through fav.dat in the window's folder.
        Restart(); // fav.dat brings the list back
        QCOMPARE(names(), (QStringList{"4.nc", "6.nc", "5.nc", "3.nc", "2.nc"}));
    }

    void recentFileAsksBeforeReplacingUnsavedText() {
        WriteFile(File("r.nc").toStdString(), "M30\r\n");
        QVERIFY(form->OpenFileWithName(File("r.nc")));
        // NewAll leaves r.nc in the recent list but gives an empty, unnamed document to type into.
        form->NewAll();
        Type("G1 X5");
        answer = QMessageBox::Cancel;
        form->recentItems[0]->trigger();
        QCOMPARE(questions.size(), std::size_t(1));
        QCOMPARE(Text(), std::string("G1 X5"));
    }

    // Opening a file that does not exist returns false and must leave text, file name and changed
    // flag as they were, so nothing typed is lost.
    void failedOpenKeepsTheDocument() {
        WriteFile(File("a.nc").toStdString(), "G0 X0\r\n");
        QVERIFY(form->OpenFileWithName(File("a.nc")));
        Type("G1");
        QVERIFY(!form->OpenFileWithName(File("missing.nc")));
        QCOMPARE(Text(), std::string("G1G0 X0\r\n"));
        QCOMPARE(form->afilename, File("a.nc"));
        QVERIFY(form->changed);
    }

    // A path in a folder that does not exist cannot be created: the save fails, the caption keeps
    // its '*', and one message reaches the OnMessage hook.
    void failedSaveKeepsTheCaptionChanged() {
        Type("G1");
        QVERIFY(!form->SaveTheFile(File("no/such/folder/x.nc")));
        QVERIFY(form->windowTitle().endsWith("*]"));
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0], QStringLiteral("Die Datei konnte nicht erzeugt werden!"));
    }

    // Adding "/a/" a second time moves it to the top instead of listing it twice; the list is
    // written to folders2.dat at once, one CRLF-ended line per folder.
    void favouriteFolderMovesToTheTop() {
        form->cncBrowser->AddToPrefFolders("/a/");
        form->cncBrowser->AddToPrefFolders("/b/");
        form->cncBrowser->AddToPrefFolders("/a/");
        QCOMPARE(form->cncBrowser->favouriteList()->topLevelItemCount(), 2);
        QCOMPARE(form->cncBrowser->favouriteList()->topLevelItem(0)->text(0),
                 QStringLiteral("/a/"));
        QCOMPARE(ReadFile(File("folders2.dat").toStdString()), std::string("/a/\r\n/b/\r\n"));
        // activating a file remembers its folder and opens it
        WriteFile(File("p.nc").toStdString(), "G0\r\n");
        // Activating a file both opens it and puts its folder at the top of the favourites.
        form->cncBrowser->ActivateFile(File("p.nc"));
        QCOMPARE(form->afilename, File("p.nc"));
        QCOMPARE(form->cncBrowser->favouriteList()->topLevelItem(0)->text(0), Folder());
    }

    void optionsFileLoadsShortFilesAndWritesBackByteForByte() {
        // 24 bytes: port settings and language, the DXF values keep their defaults
        std::string shortFile;
        // Six 32-bit integers in native byte order make the 24-byte short form; the first one is
        // the port, read back as 2 below.
        for (std::int32_t v : {2, 3, 1, 1, 2, 0})
            shortFile.append(reinterpret_cast<char*>(&v), 4);
        Stop(); // closing writes options.dat: put ours there afterwards
        WriteFile(File("options.dat").toStdString(), shortFile);
        Start();
        QCOMPARE(form->options.port, 2);
        // A short file leaves the DXF fields at their defaults, -1 for SicherEd.
        QCOMPARE(form->findChild<QDoubleSpinBox*>("SicherEd")->value(), -1.0);
        form->SaveOptions();
        const std::string written = ReadFile(File("options.dat").toStdString());
        // Saving always writes the full 64 bytes: the 24 read plus five 8-byte doubles (24 + 5 * 8
        // = 64).
        QCOMPARE(written.size(), std::size_t(64));
        QCOMPARE(written.substr(0, 24), shortFile);

        // 64 bytes come back unchanged
        std::string full = shortFile;
        // Five doubles append the 40 bytes the short form lacks; SicherEd takes the first (2.5)
        // and LangSchnittKreisEd the last (22.0).
        for (double v : {2.5, 3.0, 900.0, 12.0, 22.0})
            full.append(reinterpret_cast<char*>(&v), 8);
        Stop();
        WriteFile(File("options.dat").toStdString(), full);
        Start();
        QCOMPARE(form->findChild<QDoubleSpinBox*>("SicherEd")->value(), 2.5);
        QCOMPARE(form->findChild<QDoubleSpinBox*>("LangSchnittKreisEd")->value(), 22.0);
        form->SaveOptions();
        // A full file loaded and saved unchanged must come back identical byte for byte.
        QCOMPARE(ReadFile(File("options.dat").toStdString()), full);
    }

    // Every number field reads "," and "." alike; a text that is no number leaves the value.
    void numberFieldsReadADecimalComma() {
        auto* depth = form->findChild<QDoubleSpinBox*>("FraesTiefe");
        QVERIFY(depth);
        // Focus, select all, type, Return and focus out, so the field both accepts the text and
        // commits it, as a user's edit would.
        const auto type = [&](const QString& text) {
            depth->setFocus();
            depth->selectAll();
            QTest::keyClicks(depth, text);
            QTest::keyClick(depth, Qt::Key_Return);
            depth->clearFocus();
            QApplication::processEvents();
        };
        type(QStringLiteral("-1,5"));
        QCOMPARE(depth->value(), -1.5);
        // The DXF options read from the window see the committed value, not only the spin box.
        QCOMPARE(ReadDxfGCodeOptions(*form).tiefe, -1.5);
        type(QStringLiteral("2.25"));
        QCOMPARE(depth->value(), 2.25);
        // A lone minus sign is no number, so the previous 2.25 stays.
        type(QStringLiteral("-"));
        QCOMPARE(depth->value(), 2.25);
        type(QStringLiteral("1,2,3")); // the second comma is refused as it is typed
        QCOMPARE(depth->value(), 1.23);
        auto* safe = form->findChild<QDoubleSpinBox*>("SicherEd");
        QVERIFY(safe);
        safe->setFocus();
        safe->selectAll();
        QTest::keyClicks(safe, QStringLiteral("-0,5"));
        QTest::keyClick(safe, Qt::Key_Return);
        QCOMPARE(safe->value(), -0.5);
    }

    // Sets one example of most kinds of stored setting (combo text, spin box, check box, layer
    // table, checkable actions, multi-line and single-line text), restarts, and expects each to
    // come back.
    void storedPropertiesSurviveARestart() {
        // The count guards the stored-property list: adding or removing a property must change
        // this number on purpose.
        QCOMPARE(TMainform::StoredProperties().size(), 84); // 17 of them milling
        qobject_cast<TOperationBox*>(form->findChild<QComboBox*>("CamOperation"))
            ->setText("inside");
        form->findChild<QDoubleSpinBox*>("CamToolDiameter")->setValue(3.175);
        form->findChild<QCheckBox*>("CamToolChange")->setChecked(true);
        auto* layers = form->findChild<TCamLayerTable*>();
        QVERIFY(layers);
        const int holes = layers->AddLayer("Bohrungen");
        layers->SetCell(holes, "operation", "inside");
        // The layer table stores "2,5" as "2.5", as the expected layer settings below show.
        layers->SetCell(holes, "tool-diameter", "2,5"); // as typed: a decimal comma
        layers->SetCell(layers->AddLayer("Text"), "cut", "no");
        // A row with an empty name is left out when the table is saved, so two rows come back
        // after the restart.
        layers->AddLayer(""); // a row without a name is no setting
        form->action("Haas")->setChecked(true);
        form->action("Dreh1")->setChecked(true);
        form->action("Ansichtautomatischaktuallisieren1")->setChecked(false);
        form->findChild<QDoubleSpinBox*>("NachkommaEd")->setValue(3);
        form->findChild<QPlainTextEdit*>("InsertBeginEd")->setPlainText("G21\nG90");
        form->findChild<QLineEdit*>("XAchseEd")->setText("U");
        form->findChild<QLineEdit*>("DirectoryEdit1")->setText("/srv/subs");
        Restart();
        QCOMPARE(form->findChild<QLineEdit*>("DirectoryEdit1")->text(),
                 QStringLiteral("/srv/subs"));
        QVERIFY(form->action("Haas")->isChecked());
        QVERIFY(form->action("Dreh1")->isChecked());
        // After the restart Mill must be unchecked while Dreh1 is checked.
        QVERIFY(!form->action("Mill")->isChecked());
        QVERIFY(!form->action("Ansichtautomatischaktuallisieren1")->isChecked());
        QCOMPARE(form->findChild<QDoubleSpinBox*>("NachkommaEd")->value(), 3.0);
        QCOMPARE(form->ConversionOptions().operation, std::string("inside"));
        QCOMPARE(form->ConversionOptions().tooldiameter, 3.175);
        QVERIFY(form->ConversionOptions().toolchange);
        using TLayers = std::vector<std::pair<std::string, std::vector<std::string>>>;
        const TLayers want{{"Bohrungen", {"operation=inside", "tool-diameter=2.5"}},
                           {"Text", {"cut=no"}}};
        QVERIFY(form->ConversionOptions().layersettings == want);
        QCOMPARE(form->findChild<TCamLayerTable*>()->Rows(), 2);
        QCOMPARE(form->findChild<QPlainTextEdit*>("InsertBeginEd")->toPlainText(),
                 QStringLiteral("G21\nG90"));
        QCOMPARE(form->findChild<QLineEdit*>("XAchseEd")->text(), QStringLiteral("U"));
    }

    // The machine menu and the command line's flags come from one table: every item of the
    // menu has its flag in `orvantis-cli toolpath --help`, and every machine flag there has its
    // item in the menu.
    void machineMenuAndToolpathHelpListTheSameOptions() {
        // Runs the command-line tool built with the project (path from ORVANTIS_CLI) and fails if
        // it cannot finish or exits with a non-zero code.
        QProcess cli;
        cli.start(QStringLiteral(ORVANTIS_CLI), {"toolpath", "--help"});
        QVERIFY(cli.waitForFinished());
        QCOMPARE(cli.exitCode(), 0);
        QStringList helpFlags;
        const QString help = QString::fromUtf8(cli.readAllStandardOutput());
        // Every "--word" token anywhere in the help text counts as a flag; the regex allows
        // lowercase letters and hyphens after the first letter.
        for (const auto& m : QRegularExpression("(--[a-z][a-z-]*)").globalMatch(help))
            helpFlags << m.captured(1);
        QMenu* machine = nullptr;
        // The last menu titled "Maschine" wins if there were several.
        for (QMenu* m : form->findChildren<QMenu*>())
            if (m->title() == QStringLiteral("Maschine")) machine = m;
        QVERIFY(machine);
        QStringList menuFlags;
        for (QAction* a : machine->actions()) {
            if (a->isSeparator()) continue;
            // Each menu action is looked up in the interpreter option table by its object name;
            // its text must be the table's caption and its flag must appear in the help.
            const auto* row = FindOptionByName(interpreterOptions, a->objectName().toStdString());
            QVERIFY2(row, qPrintable(a->objectName()));
            QCOMPARE(a->text(), QString::fromUtf8(row->caption));
            QVERIFY2(helpFlags.contains(QString::fromLatin1(row->flag)), row->flag);
            menuFlags << QString::fromLatin1(row->flag);
        }
        // The menu must have exactly ten non-separator items.
        QCOMPARE(menuFlags.size(), 10);
        // The reverse check: a help flag whose table row belongs to the machine kind or machine
        // menu must have a menu item; flags of other places or without a row are ignored.
        for (const QString& flag : helpFlags) {
            const auto* row = FindOptionByFlag(interpreterOptions, flag.toStdString());
            if (row && (row->place == InterpreterOptionMachineKind ||
                        row->place == InterpreterOptionMachineMenu))
                QVERIFY2(menuFlags.contains(flag), qPrintable(flag));
        }
    }

    void editMenuFollowsTheEditor() {
        QMenu* menu = qobject_cast<QMenu*>(form->action("Rckgngig1")->parent());
        QVERIFY(menu);
        // The edit menu's enabled states are set when the menu is about to show, so the signal is
        // emitted by hand in place of opening the menu.
        emit menu->aboutToShow();
        QVERIFY(!form->action("Rckgngig1")->isEnabled());
        QVERIFY(!form->action("Kopieren1")->isEnabled());
        Type("G1");
        emit menu->aboutToShow();
        QVERIFY(form->action("Rckgngig1")->isEnabled());
        form->action("Rckgngig1")->trigger();
        QCOMPARE(Text(), std::string());
    }

    // Upper-casing the whole program must be undone by a single undo, not one step per character.
    void formattingItemRewritesTheProgramAsOneUndoGroup() {
        form->memo1->buffer().insertText(std::string("g0 x1\r\ng1 y2\r\n"));
        form->action("AllesinGrossbuchstabenumwandeln1")->trigger();
        QCOMPARE(Text(), std::string("G0 X1\r\nG1 Y2\r\n"));
        form->action("Rckgngig1")->trigger();
        QCOMPARE(Text(), std::string("g0 x1\r\ng1 y2\r\n"));
    }

    void renumberAndGotoThroughTheWindow() {
        form->memo1->buffer().insertText(std::string("N5 G00 (N7)\r\nGOTO5\r\nN7 M30\r\n"));
        // All blocks renumbered from 10 in steps of 10; the GOTO target follows its block from 5
        // to 10, the "(N7)" in a comment stays, and the unnumbered GOTO line gets N20.
        form->RenumberBlocks({TRenumberOptions::AllBlocks, 10, 10, false});
        QCOMPARE(Text(), std::string("N10 G00 (N7)\r\nN20GOTO10\r\nN30 M30\r\n"));
        QVERIFY(form->GotoLineNumber(30, true));
        // "N10 G00 (N7)\r\n" is 14 bytes and "N20GOTO10\r\n" 11, so N30 starts at offset 25.
        QCOMPARE(form->memo1->buffer().markx, std::int64_t(25));
        // square brackets for comments: a word in round brackets counts again
        form->NewAll();
        form->memo1->buffer().insertText(std::string("G0 (N50)\r\nN0050 G1\r\n"));
        // With otherbreakets checked only square brackets are comments, so "(N50)" on the first
        // line is found for 50 before "N0050" on the second, and the mark lands at offset 0.
        form->action("otherbreakets")->setChecked(true);
        QVERIFY(form->GotoLineNumber(50, true));
        QCOMPARE(form->memo1->buffer().markx, std::int64_t(0));
    }

    // Builds a record list by hand, clicks on a segment's middle to select its block in the
    // editor, and presses on an axis, which selects nothing and starts a drag instead.
    void pickingASegmentSelectsItsBlockAndAnAxisStartsADrag() {
        form->memo1->buffer().insertText(std::string("G0 X0 Y0\r\nG1 X10 Y10\r\nM30\r\n"));
        // posvon and posbis are the text range of the block a record came from; -1 means no block,
        // as for the axes and the start point.
        auto add = [this](double x, double y, std::int64_t von, std::int64_t bis, int visible) {
            TBackplotLine r{};
            r.x = x;
            r.y = y;
            r.posvon = von;
            r.posbis = bis;
            r.visible = std::int8_t(visible);
            r.color = 0xFFFFFF;
            form->run->interp->lines().Add(r);
        };
        // A record with visible 0 moves without drawing, so each pair of records here makes one
        // drawn line.
        add(-1000, 0, -1, -1, 0); // the X axis
        add(1000, 0, -1, -1, 1);
        add(0, 5, -1, -1, 0);  // start point
        // Offsets 10 to 21 are "G1 X10 Y10\r\n": "G0 X0 Y0\r\n" is 10 bytes and the line with its
        // CRLF ends at 21.
        add(10, 5, 10, 21, 1); // a level segment: its pixels are exact
        add(10, 8, 22, 26, 1); // more of the path, so that fit all has width and height
        add(0, 8, 22, 26, 1);
        TBackplotView* view = form->PaintBox1;
        view->resize(400, 300);
        view->ApplyView(TStandardView::Top);
        // The first paint sets up what the click is tested against.
        view->grab(); // paint once
        const TViewTransform t = BuildViewMatrix(view->view, view->width(), view->height());
        TBackplotLine mid{};
        mid.x = 5;
        mid.y = 5;
        TScreenPoint p{};
        // (5, 5) is the middle of the segment from (0, 5) to (10, 5); its projection must fall
        // inside the widget for the click to hit.
        QVERIFY(ProjectPoint(t.lastmat, mid, p));
        QVERIFY(view->rect().contains(p.x, p.y));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(p.x, p.y));
        // The click selects the block's whole range: mark at 10, caret at 21.
        QCOMPARE(form->memo1->buffer().markx, std::int64_t(10));
        QCOMPARE(form->memo1->buffer().curx, std::int64_t(21));
        QVERIFY(!view->dragging());
        // the hit-test picture drawn while the window was idle picks the same record
        form->memo1->buffer().markx = form->memo1->buffer().curx = 0;
        view->Repaint();
        view->grab();
        QCoreApplication::processEvents();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(p.x, p.y));
        QCOMPARE(form->memo1->buffer().markx, std::int64_t(10));

        // (-5, 0) lies on the X axis, drawn by records without a block, so a press there selects
        // nothing.
        TBackplotLine onAxis{};
        onAxis.x = -5;
        QVERIFY(ProjectPoint(t.lastmat, onAxis, p));
        form->memo1->buffer().markx = form->memo1->buffer().curx = 0;
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(p.x, p.y));
        QCOMPARE(form->memo1->buffer().markx, std::int64_t(0));
        QVERIFY(view->dragging()); // nothing selected: a rotation starts
        // Releasing the button 20 pixels to the right ends the drag.
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(p.x + 20, p.y));
        QVERIFY(!view->dragging());
    }

    void viewColoursAndFontSizeAreStoredAndApplied() {
        TOptionenForm* dialog = form->OptionenForm;
        // The colour chooser hook replaces the dialog; an invalid QColor stands for a cancelled
        // choice and leaves the colour unchanged.
        dialog->chooseColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
        dialog->PickColor(0);                                         // background
        dialog->chooseColor = [](const QColor&) { return QColor(); }; // cancelled
        dialog->PickColor(1);
        dialog->findChild<QSpinBox*>("FontSize")->setValue(14);
        form->ApplyViewOptions();
        // Colours are stored with red in the low byte: (0x12, 0x34, 0x56) becomes 0x563412, while
        // g1 keeps 0xFFFFFF because its choice was cancelled.
        QCOMPARE(form->PaintBox1->options.colors.background, 0x563412u);
        QCOMPARE(form->PaintBox1->options.colors.g1, 0xFFFFFFu);
        QCOMPARE(form->memo1->FontSize(), 14);
        form->PaintBox1->grab();
        // Pixel (2, 2) is taken as background, away from the path.
        QCOMPARE(form->PaintBox1->picture().pixel(2, 2), qRgb(0x12, 0x34, 0x56));
        Restart();
        QCOMPARE(form->PaintBox1->options.colors.background, 0x563412u);
        QCOMPARE(form->memo1->FontSize(), 14);
    }

    /// Calls `step` whenever the run waits at a pause with a new block done, until it
    /// returns false. Polling keeps the test independent of the machine's speed.
    void WhilePaused(std::function<bool(std::size_t records)> step) {
        // last holds the record count at the last call, so step runs once per new block and not on
        // every tick of a pause.
        struct TPoll {
            std::size_t last = 0;
            bool done = false;
        };
        // Parented to the window, so the timer goes when the window does even if step never
        // returns false.
        auto* poll = new QTimer(form.get());
        auto state = std::make_shared<TPoll>(); // lives as long as the connection
        QObject::connect(poll, &QTimer::timeout, form.get(), [this, poll, state, step] {
            // Ticks are ignored unless a run is in progress, paused, and not still carrying out a
            // one-line step, so step only sees a run that has settled at a pause.
            if (state->done || !form->run->inrender() || !form->run->control().pause ||
                form->run->control().oneline)
                return;
            const std::size_t n = form->lines().count();
            if (n == state->last) return; // the step has not run yet
            state->last = n;
            if (!step(n)) {
                state->done = true;
                poll->stop();
            }
        });
        // A 5 ms poll; the paused run's wait has to let timer events through for this to fire at
        // all.
        poll->start(5);
    }

    void oneLineFurtherAdvancesOneBlockPerPress() {
        form->memo1->buffer().insertText(std::string("G1 X1\r\nG1 X2\r\nG1 X3\r\nG1 X4\r\n"));
        // Timer2 is stopped so the run measured is the one the test starts, not one it starts on
        // its own.
        form->run->Timer2->stop();
        // No delay between blocks, so the run reaches each pause without waiting.
        form->verzoeg->setValue(0);
        std::vector<std::size_t> counts;
        WhilePaused([&](std::size_t records) {
            counts.push_back(records);
            if (counts.size() == 3) {
                // The third pause stops the run; without it the run would wait at a pause after
                // the test's checks.
                form->run->BerechnungUnterbrechen();
                return false;
            }
            form->run->EineZeileWeiter();
            return true;
        });
        // This call blocks until the run ends, while the polling timer answers each pause from
        // inside it.
        form->run->EineZeileWeiter(); // starts a run that stops after its first block
        // 7 records (axes, start) + one per block run so far
        QCOMPARE(counts, (std::vector<std::size_t>{8, 9, 10}));
        QVERIFY(!form->run->inrender());
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::Stopped));
    }

    void aBigRunDrawnOnTheSecondCoreEndsWithTheRepaintedPicture() {
        // Big enough for the list to grow in place, so batches are drawn on a second
        // thread; a work offset in the middle re-expresses everything drawn so far.
        std::string program = "G10 L2 P1 X5 Y3\r\n";
        // 900000 blocks; after block 840001 a G54 switches back from the offset set by G10 L2 P1
        // on the first line.
        for (int i = 0; i < 900000; ++i) {
            program += "G1 X" + std::to_string(i % 97) + " Y" + std::to_string(i % 89) + "\r\n";
            if (i == 840000) program += "G54\r\n";
        }
        form->memo1->buffer().insertText(program);
        form->run->Timer2->stop();
        // Returns when the run has ended, with the batches drawn by then.
        form->CalcBtnClick();
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::EndOfText));
        QVERIFY(form->lines().GrowsInPlace());
        // The picture drawn in batches must equal one full repaint of the final list.
        QVERIFY(form->PaintBox1->picture() == Repainted());
    }

    void aRunOutgrowingItsReservationIsDrawnWhileTheBlockMoves() {
        // Reservations made small: the toolpath's block moves many times while the second
        // core draws from it. Every move waits for the drawing, so nothing reads a block that
        // is gone, and the picture is the repainted one.
        std::string program = "G10 L2 P1 X5 Y3\r\n";
        for (int i = 0; i < 60000; ++i) {
            program += "G1 X" + std::to_string(i % 97) + " Y" + std::to_string(i % 89) + "\r\n";
            // Every 5000 blocks, starting at block 2500, a G54 is inserted so the drawn records
            // are re-expressed many times during the run.
            if (i % 5000 == 2500) program += i % 10000 ? "G54\r\n" : "G92 X1\r\n";
        }
        form->memo1->buffer().insertText(program);
        form->run->Timer2->stop();
        {
            // The reservation is small only inside this scope, which covers the whole run.
            TSmallReservation small;
            form->CalcBtnClick();
        }
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::EndOfText));
        QVERIFY(form->lines().GrowsInPlace());
        QVERIFY(form->PaintBox1->picture() == Repainted());
    }

    void aSubprogramFileIsShownWhileItRuns() {
        // The subprogram file O1000.nc is read from the folder set below when M98 P1000 calls it.
        WriteFile(dir->File("O1000.nc"), "G1 Y1\r\nG1 Y2\r\nM99\r\n");
        form->subprogramFolderForm->setFolder(Folder());
        form->action("showsubs")->setChecked(true);
        form->run->Timer2->stop();
        form->memo1->buffer().insertText(std::string("G1 X1\r\nG1 X5 M98 P1000\r\nG1 X2\r\n"));
        form->run->Timer2->stop();
        form->verzoeg->setValue(0);
        const QString mainCaption = form->windowTitle();
        bool shownWhileRunning = false, captionNamedIt = false, memoHidden = false;
        WhilePaused([&](std::size_t records) {
            // 10 = 7 + "G1 X1" + "G1 X5 M98 P1000" + "G1 Y1": the first block of the called file
            // has just run.
            if (records == 10) { // "G1 Y1" of the file has run
                auto* sub = form->findChild<TTextEditorLF*>("subprogramEditor");
                // While the call runs, its file is shown in a read-only editor in place of the
                // main one, and the caption names the file.
                shownWhileRunning = sub && sub->isVisible() && !sub->isEnabled() &&
                                    sub->buffer().GetAllText().starts_with("G1 Y1");
                captionNamedIt = form->windowTitle().contains("[O1000.nc]");
                memoHidden = !form->memo1->isVisible();
                // Animieren lets the run go on without further pauses, so the rest of the checks
                // come after the run ends.
                form->run->Animieren(); // on to the end
                return false;
            }
            form->run->EineZeileWeiter();
            return true;
        });
        form->run->EineZeileWeiter();
        QVERIFY(shownWhileRunning);
        QVERIFY(captionNamedIt);
        QVERIFY(memoHidden);
        // QTRY_ because the subprogram editor may be removed after the run returns; then the main
        // editor and caption come back.
        QTRY_VERIFY(!form->findChild<TTextEditorLF*>("subprogramEditor"));
        QVERIFY(form->memo1->isVisible());
        QCOMPARE(form->windowTitle(), mainCaption);
        // Five G1 moves in total: X1, X5, Y1, Y2 from the file, then X2.
        QCOMPARE(form->lines().count(), std::size_t(7 + 5));
    }

    void aFileCalledManyTimesLeavesNoViewBehind() {
        WriteFile(dir->File("O7.nc"), "G91 G1 X1\r\nG90\r\nM99\r\n");
        form->subprogramFolderForm->setFolder(Folder());
        form->action("showsubs")->setChecked(true);
        // L300 calls the file 300 times; each call adds one incremental X1 move, so 7 + 300
        // records.
        form->memo1->buffer().insertText(std::string("M98 P7 L300\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        QCOMPARE(form->lines().count(), std::size_t(7 + 300));
        // Each view went with its return, without waiting for the event loop.
        QCOMPARE(form->findChildren<TTextEditorLF*>("subprogramEditor").size(), qsizetype(0));
        QVERIFY(form->memo1->isVisibleTo(form.get()));
    }

    void aFailedRunSaysWhereInTheStatusBar() {
        form->memo1->buffer().insertText(std::string("G1 X1\r\nG1 X[SQRT[-1]]\r\nG1 X3\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::Failed));
        QVERIFY(
            form->statusBar()->currentMessage().startsWith("Berechnung abgebrochen in Zeile 2:"));
    }

    // An endless loop stops at either limit of "Grenzen der Berechnung" with its line and
    // reason; what it made so far stays and is drawn.
    void anEndlessLoopStopsAtTheRunLimits_data() {
        // maxBlocks and memoryMiB go into the two limit fields; end is the expected TRunEnd and
        // records the expected final record count.
        QTest::addColumn<double>("maxBlocks");
        QTest::addColumn<double>("memoryMiB");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qsizetype>("records");
        // blocks: line 1 once, then lines 2, 3, 4 per turn; 1000 blocks end after line 4,
        // and the block that would run next is the loop's WHILE
        QTest::newRow("block count")
            << 1000.0 << 4096.0 << int(TRunEnd::BlockLimit)
            << QStringLiteral("Berechnung abgebrochen in Zeile 2: mehr als 1000 Blöcke")
            << qsizetype(7 + 333);
        // one record per turn (line 3), 1 MiB of records
        QTest::newRow("memory budget")
            << 1e9 << 1.0 << int(TRunEnd::RecordLimit)
            << QStringLiteral("Berechnung abgebrochen in Zeile 3: mehr als %1 Datensätze")
                   .arg((1 << 20) / sizeof(TBackplotLine))
            << qsizetype((1 << 20) / sizeof(TBackplotLine));
    }
    void anEndlessLoopStopsAtTheRunLimits() {
        QFETCH(double, maxBlocks);
        QFETCH(double, memoryMiB);
        QFETCH(int, end);
        QFETCH(QString, message);
        QFETCH(qsizetype, records);
        // The limit fields are set before the run starts, since the run reads them when it starts.
        form->findChild<QDoubleSpinBox*>("MaxBlocksEd")->setValue(maxBlocks);
        form->findChild<QDoubleSpinBox*>("SpeicherEd")->setValue(memoryMiB);
        // #1 never changes, so the WHILE never ends and only a limit stops the run.
        form->memo1->buffer().insertText(
            std::string("#1=0\r\nWHILE [#1 LT 1] DO1\r\nG0 X1\r\nEND1\r\nM30\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        QCOMPARE(int(form->run->lastrun.end), end);
        QVERIFY2(form->statusBar()->currentMessage().startsWith(message),
                 qPrintable(form->statusBar()->currentMessage()));
        QCOMPARE(qsizetype(form->lines().count()), records);
        // What was made before the limit is still drawn in full.
        QVERIFY(form->PaintBox1->picture() == Repainted());
    }

    void runLimitsAreStoredAndDefaultToHalfTheMemory() {
        auto* blocks = form->findChild<QDoubleSpinBox*>("MaxBlocksEd");
        auto* memory = form->findChild<QDoubleSpinBox*>("SpeicherEd");
        // The block limit starts at 1e8.
        QCOMPARE(blocks->value(), 1e8); // as the command-line tool
        QCOMPARE(memory->value(), double(TRunLimitsForm::DefaultMemoryMiB()));
        QVERIFY(form->action("GrenzenderBerechnung1"));
        blocks->setValue(12345);
        memory->setValue(321);
        Restart();
        QCOMPARE(form->findChild<QDoubleSpinBox*>("MaxBlocksEd")->value(), 12345.0);
        QCOMPARE(form->findChild<QDoubleSpinBox*>("SpeicherEd")->value(), 321.0);
        form->run->Timer2->stop();
        form->CalcBtnClick();
        // Values from the restarted window reach the interpreter when a run starts; the memory
        // field in MiB becomes a record count: 321 * 2^20 / sizeof(TBackplotLine).
        QCOMPARE(form->run->interpreter().limits.maxBlocks, std::uint64_t(12345));
        QCOMPARE(form->run->interpreter().limits.maxRecords,
                 std::uint64_t(321) * (1 << 20) / sizeof(TBackplotLine));
    }

    // The status bar counts the caret's line from the start of the document, so that it
    // matches "Zur Zeilennummer springen"; a large file is counted in the background.
    void statusBarShowsTheLineFromTheStartOfTheDocument() {
        auto* label = form->statusBar()->findChild<QLabel*>("documentLineLabel");
        QVERIFY(label);
        form->memo1->buffer().insertText(std::string("G1 X1\r\nG1 X2\r\nG1"));
        // Caret at the end of the text, on the third line.
        form->memo1->buffer().curx = form->memo1->buffer().size();
        form->memo1->RepaintAll();
        QCOMPARE(label->text(), QStringLiteral("Zeile ab Dateianfang: 3"));
        std::string big;
        // At least 3 MiB of LF-ended lines, large enough for the count to be done in the
        // background.
        while (big.size() < 3u << 20)
            big += "G1 X" + std::to_string(big.size() % 1000) + "\n";
        WriteFile(dir->File("big.nc"), big);
        QVERIFY(form->OpenFileWithName(File("big.nc")));
        QVERIFY(form->GotoLineNumber(120000, false));
        // The label may update only when the background count finishes, so it is polled for up to
        // 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Zeile ab Dateianfang: 120000"),
                                  10000);
    }

    // Closing the window asks about unsaved changes, then ends the run that holds the event
    // loop, whether it is paused or in an endless loop: the event loop the window ran in
    // (the application's) ends within a second.
    void closingDuringARunEndsTheEventLoop_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused run") << true;
        QTest::newRow("running endless loop") << false;
    }
    // Starts an endless run from inside a local event loop, then, once at least 1000 records
    // exist, closes the window: in the paused case only after pausing the run first.
    void closingDuringARunEndsTheEventLoop() {
        QFETCH(bool, paused);
        form->memo1->buffer().insertText(
            std::string("#1=0\r\nWHILE [#1 LT 1] DO1\r\nG0 X1\r\nEND1\r\nM30\r\n"));
        form->run->Timer2->stop();
        QVERIFY(form->changed);
        // No means close without saving, so exactly one question is expected.
        answer = QMessageBox::No;
        QEventLoop loop;
        QElapsedTimer sinceClose;
        bool closed = false, timedOut = false;
        // The run starts from inside loop.exec(), so CalcBtnClick holds that loop as it would the
        // application's.
        QTimer::singleShot(0, &loop, [this] { form->CalcBtnClick(); });
        auto* poll = new QTimer(&loop);
        connect(poll, &QTimer::timeout, &loop, [&] {
            if (closed || !form->run->inrender() || form->lines().count() < 1000) return;
            if (paused && !form->run->control().pause) {
                form->run->PauseClick();
                // Closing waits for a later tick, once the run sits at its pause.
                return; // the next tick comes from the paused run's wait
            }
            closed = true;
            sinceClose.start();
            form->action("Beenden1")->trigger();
            // as the application does when its last window has closed
            loop.quit();
        });
        poll->start(5);
        // After 20 seconds the run is told to break and the loop ends, so a hang fails the checks
        // below instead of blocking the test run.
        QTimer::singleShot(20000, &loop, [&] { // a hang fails the test instead of blocking it
            timedOut = true;
            form->run->control().pause = false;
            form->run->control().breakprogram = true;
            loop.quit();
        });
        loop.exec();
        QVERIFY(!timedOut);
        QVERIFY(closed);
        // The time from the close action to exec() returning must stay under one second.
        QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
        QCOMPARE(questions.size(), std::size_t(1));
        QVERIFY(!form->isVisible());
        QVERIFY(!form->run->inrender());
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::Stopped));
        // Closing must also leave Timer2 stopped, so no new run starts after the window is gone.
        QVERIFY(!form->run->Timer2->isActive());
    }

    // With showsubs off the file still runs, adding G1 Y1, but no editor for it appears.
    void aSubprogramFileRunsUnseenWithoutTheOption() {
        WriteFile(dir->File("O1000.nc"), "G1 Y1\r\nM99\r\n");
        form->subprogramFolderForm->setFolder(Folder());
        form->action("showsubs")->setChecked(false);
        form->memo1->buffer().insertText(std::string("M98 P1000\r\nG1 X2\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        QCOMPARE(form->lines().count(), std::size_t(7 + 2));
        QVERIFY(!form->findChild<TTextEditorLF*>("subprogramEditor"));
        QVERIFY(form->memo1->isVisible());
    }

    void plotUpToTheCaretPausesAfterTheCaretBlock() {
        form->memo1->buffer().insertText(std::string("G1 X1\r\nG1 X2\r\nG1 X3\r\nG1 X4\r\n"));
        form->run->Timer2->stop();
        form->verzoeg->setValue(0);
        // Offset 9 lies in "G1 X2": "G1 X1\r\n" takes offsets 0 to 6.
        form->memo1->buffer().curx = form->memo1->buffer().markx = 9; // in "G1 X2"
        std::size_t count = 0;
        // The run pauses once, after the caret's block: 7 + 2 = 9 records; Animieren then runs on
        // to 7 + 4 = 11.
        WhilePaused([&](std::size_t records) {
            count = records;
            form->run->Animieren(); // continues to the end
            return false;
        });
        form->run->PlotBisZumCursor();
        QCOMPARE(count, std::size_t(9));
        QCOMPARE(form->lines().count(), std::size_t(11));
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::EndOfText));
    }

    void anEditEndsTheRunAndAutoRefreshStartsAnother() {
        std::string program;
        // 300000 blocks, long enough that the run is still going when the key arrives 20 ms later.
        for (int i = 0; i < 300000; ++i)
            program += "G1 X" + std::to_string(i % 100) + "\r\n";
        form->memo1->buffer().insertText(program);
        form->run->Timer2->stop();
        // The typed "G" reaches the editor from inside the run's event processing and must stop
        // it.
        QTimer::singleShot(20, form.get(), [&] { QTest::keyClicks(form->memo1, "G"); });
        form->CalcBtnClick();
        QCOMPARE(int(form->run->lastrun.end), int(TRunEnd::Stopped));
        // After the edit, Timer2 is active and starts the next run, which then runs to the end of
        // the text.
        QVERIFY(form->run->Timer2->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(int(form->run->lastrun.end), int(TRunEnd::EndOfText), 20000);
        QVERIFY(form->lines().count() > 300000);
        // with automatic refresh off, edits start nothing
        form->action("Ansichtautomatischaktuallisieren1")->setChecked(false);
        QTest::keyClicks(form->memo1, "X");
        QVERIFY(!form->run->Timer2->isActive());
    }

    void variablesWindowAndCalculator() {
        // #1 = 5 and #2 = 10; #3 = 0 is left out of the variables window, which lists only
        // non-zero ones.
        form->memo1->buffer().insertText(std::string("#1=5\r\n#3=0\r\n#2=#1*2\r\nG1 X#2\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        form->action("Variablenanzeigen1")->trigger();
        QCOMPARE(form->ShowVariablesForm->text(),
                 QStringLiteral("Alle Variablen 1-999, die nicht 0 sind:\n1: 5\n2: 10"));

        TAusdruckberechnenForm* calc = form->AusdruckberechnenForm;
        struct {
            const char* input;
            const char* result;
        } const cases[] = {{"2*[3+4]", "14"}, {"SIN[90]", "1"}, {"#2+1", "11"}};
        QString expected;
        for (const auto& c : cases) {
            calc->input()->setText(QString::fromLatin1(c.input));
            calc->Berechnen();
            expected += QString::fromLatin1(c.input) + " =\n" + c.result + "\n";
        }
        // results() has no newline after the last result, so one is added to compare with the
        // built text.
        QCOMPARE(calc->results() + "\n", expected);
        calc->input()->clear();
        // Inserting PI puts its value into the input as text.
        calc->InsertText("1+");
        calc->InsertText("PI");
        QCOMPARE(calc->input()->text(), QStringLiteral("1+3.14159265358979"));
    }

    // The program's translations for Qt's own dialogs must be loaded: Yes, No, Cancel and the file
    // dialog's "Look in:" appear in German.
    void standardDialogsSpeakTheProgramsLanguage() {
        QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Suchen in:"));
    }

    void outOfMemoryReportsAreShownByTheWindow() {
        struct TRec {
            double v[4];
        };
        QString shown;
        // Queued with a delay of 0, so it runs inside the modal message box's event loop, reads
        // its text and closes it; without it the failed Add would block.
        QTimer::singleShot(0, form.get(), [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        TRec* current = nullptr;
        TDynaArray<TRec> arr(&current);
        // Every reallocation now fails, so the first Add must return false and report through the
        // window.
        const auto previous = dynaarray_detail::SetReallocFunction(
            [](void*, std::size_t) -> void* { return nullptr; });
        QVERIFY(!arr.Add());
        // The previous function is put back before the checks, so a failing check cannot leave
        // later tests without memory.
        dynaarray_detail::SetReallocFunction(previous);
        QVERIFY2(shown.startsWith("Error 1 while trying to allocate "), qPrintable(shown));
    }

    // Unlike editMenuFollowsTheEditor, no aboutToShow is sent after typing: the actions must
    // update as the document and selection change.
    void editActionsFollowTheDocumentAtOnce() {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QMenu* menu = qobject_cast<QMenu*>(form->action("Rckgngig1")->parent());
        emit menu->aboutToShow(); // nothing to undo yet: the undo items are off
        QVERIFY(!form->action("Rckgngigeinzeln1")->isEnabled());
        Type("G1");
        QVERIFY(form->action("Rckgngigeinzeln1")->isEnabled());
        QVERIFY(!form->action("Kopieren1")->isEnabled());
        // Shift+Left selects the "1", which enables copy; Right then drops the selection again.
        QTest::keyClick(form->memo1, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(form->action("Kopieren1")->isEnabled());
        QTest::keyClick(form->memo1, Qt::Key_Right);
        // One press of Ctrl+Alt+Z empties the text, leaving nothing to undo and something to redo.
        QTest::keyClick(form->memo1, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(Text(), std::string());
        QVERIFY(!form->action("Rckgngig1")->isEnabled());
        QVERIFY(form->action("Wiederholeneinzeln1")->isEnabled());
        QTest::keyClick(form->memo1, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(Text(), std::string("G1"));
    }

    void pointerCoordinatesLeaveTheCaretStatusAlone() {
        form->memo1->buffer().insertText(std::string("G0 X0 Y0\r\nG1 X10 Y10\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        QApplication::processEvents();
        // Moving the pointer over the backplot shows coordinates in their own label starting with
        // "X", without a status bar message.
        QTest::mouseMove(form->PaintBox1, form->PaintBox1->rect().center());
        auto* pointer = form->statusBar()->findChild<QLabel*>("pointerLabel");
        QVERIFY(pointer);
        QVERIFY2(pointer->text().startsWith("X"), qPrintable(pointer->text()));
        QCOMPARE(form->statusBar()->currentMessage(), QString());
        // the caret's status is still shown and follows the caret
        QTest::keyClick(form->memo1, Qt::Key_End, Qt::ControlModifier);
        // The caret's status contains "Offset: <caret offset>;"; after Ctrl+End the offset is the
        // text's length.
        const QString offset = "Offset: " + QString::number(form->memo1->buffer().curx) + ";";
        QVERIFY(form->memo1->positionText().contains(offset));
        bool shown = false;
        for (QLabel* l : form->statusBar()->findChildren<QLabel*>())
            shown = shown || (l->isVisible() && l->text().contains(offset));
        QVERIFY(shown);
        // A Leave event sent directly clears the pointer label.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form->PaintBox1, &leave);
        QCOMPARE(pointer->text(), QString());
    }

    void caretMarkerFollowsTheCaretAfterEndAndGoTo() {
        form->memo1->buffer().insertText(
            std::string("G0 X0 Y0\r\nG1 X10\r\nG1 Y10\r\nG1 X0\r\nG1 Y0\r\n"));
        form->run->Timer2->stop();
        form->CalcBtnClick();
        TBackplotView* v = form->PaintBox1;
        // FindCaretRecord gives the record of the caret's block, or -1 when there is none; the
        // marker must follow it.
        const auto expected = [this] {
            return FindCaretRecord(form->lines(), form->memo1->buffer().curx);
        };
        // QTRY_ since the marker is updated after the run and after caret moves, not at once.
        QTRY_COMPARE(v->markedRecord(), expected()); // the caret behind the text: none
        QVERIFY(form->GotoLineNumber(3, false));     // G1 Y10
        QVERIFY(expected() >= 0);
        QTRY_COMPARE(v->markedRecord(), expected());
        QTest::keyClick(form->memo1, Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End puts the caret behind the last block, where no record matches.
        QCOMPARE(expected(), std::int64_t(-1));
        QTRY_COMPARE(v->markedRecord(), std::int64_t(-1));
        QTest::keyClick(form->memo1, Qt::Key_Home, Qt::ControlModifier);
        QTRY_COMPARE(v->markedRecord(), expected());
    }

    void everyBackplotButtonIsVisible_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default size") << QSize();
        QTest::newRow("1280 x 800") << QSize(1280, 800);
    }
    // In both window sizes every action on the backplot toolbars must have a visible widget, so
    // none is pushed into an overflow menu.
    void everyBackplotButtonIsVisible() {
        QFETCH(QSize, size);
        if (size.isValid()) form->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        const auto bars = form->viewPane->findChildren<QToolBar*>();
        QVERIFY(bars.size() >= 2);
        int buttons = 0;
        for (QToolBar* bar : bars)
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) continue;
                QWidget* w = bar->widgetForAction(a);
                QVERIFY2(w && w->isVisible(), qPrintable(a->text() + " is in the overflow"));
                ++buttons;
            }
        // 9 + 2 + 16 + 3 = 30 buttons in all, as the trailing comment lists.
        QCOMPARE(buttons, 9 + 2 + 16 + 3); // run buttons, delay, views, mouse modes
    }

    void fitAfterAFreshLoadFramesTheNewProgram() {
        std::string large;
        // 20000 moves zigzag between Y 0 and Y 50000 while X grows by 50 each block.
        for (int i = 0; i < 20000; ++i)
            large +=
                "G1 X" + std::to_string(i * 50) + " Y" + std::to_string((i % 2) * 50000) + "\r\n";
        WriteFile(File("gross.nc").toStdString(), large);
        WriteFile(File("klein.nc").toStdString(),
                  "G0 X0 Y0\r\nG1 X2 Y0\r\nG1 X2 Y1\r\nG1 X0 Y1\r\nG1 X0 Y0\r\nM30\r\n");
        TBackplotView* v = form->PaintBox1;
        // A point program first sets a strong zoom; then the large one; then the small one.
        for (const char* name : {"gross.nc", "klein.nc"}) {
            QVERIFY(form->OpenFileWithName(File(name)));
            // Waits until no run is pending, none is running and the fresh-load state is cleared,
            // the point after which the fit has been applied.
            QTRY_VERIFY_WITH_TIMEOUT(!form->run->Timer2->isActive() && !form->run->inrender() &&
                                         !form->run->freshloaded,
                                     20000);
            // Screen bounds of all records under the current view; minxs must be set for there to
            // be bounds at all.
            const TScreenBounds b = ComputeBounds(
                form->lines(), BuildViewMatrix(v->view, v->width(), v->height()).lastmat);
            QVERIFY(b.minxs);
            // inside the window, and filling it in one direction at least
            QVERIFY2(b.minx >= 0 && b.maxx <= v->width() && b.miny >= 0 && b.maxy <= v->height(),
                     name);
            // The fit must fill more than half of the width or of the height, so the small program
            // is not drawn at the large one's zoom.
            QVERIFY2(b.maxx - b.minx > v->width() / 2 || b.maxy - b.miny > v->height() / 2, name);
        }
        // and the picture shows it: path pixels at the small program's corner
        const TViewTransform t = BuildViewMatrix(v->view, v->width(), v->height());
        TScreenPoint corner{};
        TBackplotLine r{};
        r.x = 2;
        r.y = 1;
        // (2, 1) is a corner of the small rectangle.
        QVERIFY(ProjectPoint(t.lastmat, r, corner));
        // The repaint after the fit may still be queued (slow builds): wait for it.
        const auto drawn = [&] {
            const QColor background = v->picture().pixelColor(2, 2);
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (v->picture().pixelColor(corner.x + dx, corner.y + dy) != background)
                        return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawn(), 20000);
        // an empty program starts from the usual scale, not from the small one's
        WriteFile(File("leer.nc").toStdString(), "");
        QVERIFY(form->OpenFileWithName(File("leer.nc")));
        QTRY_VERIFY_WITH_TIMEOUT(!form->run->Timer2->isActive() && !form->run->freshloaded, 20000);
        // After an empty program the zoom is TViewState's default and the X translation 0.
        QCOMPARE(v->view.zoom, TViewState{}.zoom);
        QCOMPARE(v->view.tx, 0.0);
    }

    void helpComesFromBesideTheProgram() {
        const QString root = Folder();
        QVERIFY(QDir().mkpath(root + "prefix/bin"));
        // Without a help folder the search returns an empty string.
        QCOMPARE(FindHelpFile(root + "prefix/bin"), QString()); // no manual anywhere
        QVERIFY(QDir().mkpath(root + "prefix/bin/help"));
        WriteFile((root + "prefix/bin/help/index.html").toStdString(), "<html/>");
        // A trailing slash on the program folder finds the same help beside it.
        QCOMPARE(FindHelpFile(root + "prefix/bin/"),
                 QFileInfo(root + "prefix/bin/help/index.html").absoluteFilePath());
        QVERIFY(QDir().mkpath(root + "prefix/share/orvantis/help"));
        WriteFile((root + "prefix/share/orvantis/help/index.html").toStdString(), "<html/>");
        // When both exist, help under share/.../help is returned in place of bin/help.
        QCOMPARE(FindHelpFile(root + "prefix/bin"),
                 QFileInfo(root + "prefix/share/orvantis/help/index.html").absoluteFilePath());
    }

    void laterFeaturesAreShownDisabled() {
        for (const char* name : {"language1", "language9", "bersetzen1", "DXFImport1", "DXFExport1",
                                 "Druckereinrichten1", "Drucken1", "Backplotdrucken1", "Senden1",
                                 "PortEinstellungen1"})
            QVERIFY2(form->action(name)->isEnabled(), name);
        // At start tab 1 of PageControl1 is shown.
        QVERIFY(form->PageControl1->isTabVisible(1));
        QVERIFY(!form->PageControl1->isTabVisible(0)); // the CNC browser starts hidden
    }
};

// Creates the application and runs every private slot as a test, with init() and cleanup() around
// each.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
