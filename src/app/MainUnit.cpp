/*
 * Runs the main window, which connects the file browsers, the editor memo1, the backplot
 * PaintBox1, the run controller and the DXF pages through menus, a toolbar and signals. The
 * constructor sets up the translation rules and store, then the run controller and dialogs, then
 * the pages, menus and toolbar, and finally the form storages. The toolbar and several handlers
 * find menu actions by object name, so these names must stay stable. Saved settings are applied
 * only on the first showEvent, while nosavenow blocks SaveOptions. closeEvent asks about unsaved
 * work, ends any run and writes the settings back. The changed flag, afilename and maincap make up
 * the window title through SetCaption.
 */
#include "app/MainUnit.h"

#include "app/CamLayerTable.h"
#include "app/DxfConversion.h"
#include "app/DxfOptionsPages.h"
#include "app/FileBrowserTab.h"
#include "app/FormStorage.h"
#include "app/FormatDialogs.h"
#include "app/FormatTools.h"
#include "app/HelpFile.h"
#include "app/OptionControls.h"
#include "app/OutputActions.h"
#include "app/QtTranslations.h"
#include "app/QtUserDialogs.h"
#include "app/RunController.h"
#include "app/RunLimitsForm.h"
#include "app/SettingsFolder.h"
#include "app/SubprogramFolderForm.h"
#include "app/WindowOptions.h"
#include "backplot/BackplotView.h"
#include "backplot/CalcForms.h"
#include "backplot/ViewOptionsForm.h"
#include "common/MessageTable.h"
#include "common/Translate.h"
#include "dxfui/DXFMainUnit.h"
#include "editor/SourceFile.h"
#include "editor/TTextEditorLightningFast.h"
#include "gcode/InterpreterOptionTable.h"
#include "l10n/ComponentWalker.h"
#include "l10n/TranslateForm.h"
#include "l10n/TranslationStore.h"
#include "widgets/NumberField.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Looks up a text of the message table by its number.
QString Text(int n) {
    return QString::fromStdString(GetMessageText(n));
}

const char* const openFilter = "CNC Dateien (*.cnc *.nc *.tap *.din *.txt *.ngc);;Alle Dateien (*)";
const char* const saveFilter = "CNC Dateien (*.cnc *.nc *.tap *.din *.txt);;Alle Dateien (*)";

// Each name's index is its language number. The language%1 actions, ChangeLanguage and the saved
// options all use this index, so the order must stay.
const char* const languages[] = {"Deutsch",  "English", "Nederlands", "Español",      "Italiano",
                                 "Français", "Русский", "Português",  "Język polski", "Česky"};

/// The DXF conversion values kept in options.dat, in file order.
const char* const optionValueControls[] = {"SicherEd", "FraesTiefe", "VorschubEd",
                                           "LangAnschnittEd", "LangSchnittKreisEd"};

} // namespace

TMainform::TMainform(const QString& settingsFolder, QWidget* parent)
    : QMainWindow(parent), settingsFolder_(settingsFolder),
      dialogs_(std::make_unique<TQtUserDialogs>()) {
    setObjectName(QStringLiteral("Mainform"));
    // nosavenow stays set until the end of the constructor, so no control made here can write
    // options.dat through SaveOptions.
    nosavenow = true;
    // The trailing '/' lets file names be appended directly.
    progpath = QCoreApplication::applicationDirPath() + '/';
    setWindowTitle(QStringLiteral("Orvantis"));
    // maincap is the title prefix used by SetCaption. Once translations are loaded it is replaced
    // by message 58.
    maincap = windowTitle();
    // The database first: every window made from here on is translated when it is shown.
    TWalkerRules& rules = WalkerRules();
    rules.skipTreeClasses << QStringLiteral("TTextEditorLF"); // the program and its own texts
    rules.keepTitleClasses << QStringLiteral("TMainform") << QStringLiteral("TDXFMainForm");
    for (int i = 0; i < 10; ++i) // each language under its own name
        rules.skipObjectNames << QStringLiteral("language%1").arg(i);
    for (std::size_t i = 1; i <= TRecentFiles::count; ++i) // file names
        rules.skipObjectNames << QStringLiteral("recent%1").arg(i);
    rules.skipObjectNames << QStringLiteral("StringGrid1"); // the language names as they stand
    // WalkerRules() returns shared rules by reference, so a second window would append the same
    // names again without this.
    rules.skipTreeClasses.removeDuplicates();
    rules.keepTitleClasses.removeDuplicates();
    rules.skipObjectNames.removeDuplicates();
    // Falls back to the program directory when no settings folder was given.
    translations_ = std::make_unique<TTranslationStore>(
        settingsFolder_.isEmpty() ? GetProgramDir(false) : settingsFolder_, progpath);

    // The run controller must exist before CreatePages: the view pane hands run->lines() to the
    // backplot and binds its buttons to run.
    run = new TRunController(*this, *this);
    gotoLineForm = new TGotoLineForm(this);
    nummerBlocksForm = new TNummerBlocksForm(this);
    OptionenForm = new TOptionenForm(this);
    subprogramFolderForm = new TSubprogramFolderForm(this);
    runLimitsForm = new TRunLimitsForm(this);
    ShowVariablesForm = new TShowVariablesForm(this);
    AusdruckberechnenForm = new TAusdruckberechnenForm(
        run->interpreter().evaluator(), [this] { return CommentBrackets(); }, this);
    // Pages come before menus because the menu handlers use memo1. The toolbar comes after the
    // menus because it looks up their actions by name.
    CreatePages();
    CreateMenus();
    CreateToolBar();
    // memo1, PaintBox1 and verzoeg exist only after CreatePages, so Attach has to wait until here.
    run->Attach(memo1, PaintBox1, verzoeg, ShowVariablesForm);
    memo1->SetInfoStatusBar(statusBar());
    memo1->doCNCHilight = true;
    memo1->insertuppercase = true;
    memo1->SetOwnerWindow(this);
    memo1->setdonotsetcaption0(true); // the caption is this window's business
    connect(memo1, &TTextEditorLF::OnChange, this, &TMainform::Memo1Change);
    memo1->OnNeedTranslation = [](const QString& s, QString& result) {
        result = QString::fromStdString(TranslateText(s.toStdString()));
    };
    Timer3 = new QTimer(this);
    // Each 30 ms tick turns the view by pi/100 around x and pi/50 around z. A full turn takes 200
    // ticks (6 s) around x and 100 ticks (3 s) around z.
    Timer3->setInterval(30);
    connect(Timer3, &QTimer::timeout, this, [this] {
        PaintBox1->view.rotxv += M_PI / 100;
        PaintBox1->view.rotzv += M_PI / 50;
        PaintBox1->Repaint();
    });
    connect(OptionAction(*this, windowOptions, &TWindowOptions::autoRotate), &QAction::toggled,
            this, [this](bool on) {
                if (on)
                    Timer3->start();
                else
                    Timer3->stop();
            });
    // Changing a run option redraws only after the window was first shown.
    for (QAction* a : NewRunActions(*this, interpreterOptions)) {
        connect(a, &QAction::triggered, this, [this] {
            if (notfirst) run->DarstellungAktuallisieren();
        });
    }
    // A single-shot timer restarted on each change merges a burst of line changes into one
    // backplot update 10 ms after the last one.
    Timer4 = new QTimer(this);
    Timer4->setSingleShot(true);
    Timer4->setInterval(10);
    connect(Timer4, &QTimer::timeout, PaintBox1, qOverload<>(&QWidget::update));
    connect(memo1, &TTextEditorLF::OnLineChange, Timer4, qOverload<>(&QTimer::start));
    // Every move of the caret to another row counts (keys, go-to, search), not only those
    // that report a line change. Typing within a row does not: finding the marked record
    // walks the whole list.
    connect(memo1, &TTextEditorLF::StatusChanged, this, [this] {
        // When the layout found the caret row, the key is that row's cell. Otherwise it is a
        // negative key from the caret position: curx 40 gives -41.
        const std::int64_t row =
            memo1->lay.pxfound ? memo1->cell(memo1->lay.py, 0) : -1 - memo1->buffer().curx;
        if (row == markedRow_) return;
        markedRow_ = row;
        Timer4->start();
    });
    PaintBox1->caret = [this] { return memo1->buffer().curx; };
    // A picked block is selected in the editor from posvon (markx) to posbis (curx), with the view
    // moved to posvon.
    connect(PaintBox1, &TBackplotView::blockPicked, this,
            [this](std::int64_t posvon, std::int64_t posbis) {
                TEditBuffer& doc = memo1->buffer();
                doc.markx = posvon;
                doc.curx = posbis;
                doc.posy = posvon;
                memo1->RepaintAll();
            });
    // The pointer's coordinates have a field of their own: the caret's status stays.
    pointerLabel_ = new QLabel(statusBar());
    pointerLabel_->setObjectName(QStringLiteral("pointerLabel"));
    statusBar()->addPermanentWidget(pointerLabel_);
    connect(PaintBox1, &TBackplotView::pointerText, pointerLabel_, &QLabel::setText);
    // Each storage binds named properties of one form under its own section. All of them are
    // restored and saved together in RestoreStoredProperties and SaveStoredProperties.
    storage_ = std::make_unique<TFormStorage>(this, QStringLiteral("Mainform"), StoredProperties());
    optionenStorage_ = std::make_unique<TFormStorage>(
        OptionenForm, QStringLiteral("OptionenForm"),
        QStringList{"Shape1.Color", "Shape2.Color", "Shape3.Color", "Shape4.Color", "Shape5.Color",
                    "Shape6.Color", "FontSize.Value"});
    subprogramStorage_ = std::make_unique<TFormStorage>(
        subprogramFolderForm, QStringLiteral("SubprogramFolderForm"),
        OptionStoredProperties(interpreterOptions, {InterpreterOptionSubprogramFolder}));
    runLimitsStorage_ =
        std::make_unique<TFormStorage>(runLimitsForm, QStringLiteral("RunLimitsForm"),
                                       QStringList{"MaxBlocksEd.Value", "SpeicherEd.Value"});
    resize(1200, 800);
    // Sets the edit actions once for the empty editor, before any caret event arrives.
    UpdateEditActions();
    nosavenow = false;
}

TDxfGCodeOptions TMainform::ConversionOptions() {
    // The options come from the DXF controls. The absolute check is taken from its action and the
    // layers from the layer table, each only when it exists.
    TDxfGCodeOptions options = ReadDxfGCodeOptions(*this);
    if (QAction* a = action("absolutecheck")) options.mainformabsolutecheckchecked = a->isChecked();
    if (const auto* layers = findChild<TCamLayerTable*>())
        options.layersettings = layers->Settings();
    return options;
}

void TMainform::ShowConvertedProgram(const TDxfGCodeOptions& options) {
    // Index 2 is the editor tab, the third one added in CreatePages.
    PageControl1->setCurrentIndex(2);
    memo1->setFocus();
    // Default options renumber all blocks, starting at 1 with step 2.
    if (options.numberblocks) RenumberBlocks(TRenumberOptions{});
    if (options.addspaces) {
        TFormatTools(memo1->buffer(), CommentBrackets()).AddSpaces();
        memo1->RepaintAll();
    }
    CalcBtnClick();
    StandardView(TStandardView::Top);
}

void TMainform::AutoSaveAs(const QString& name) {
    // Nothing changes when saving fails, so afilename keeps naming the last file that was saved.
    if (!SaveTheFile(name)) return;
    afilename = name;
    AddtoFavorites(name);
    SetUnChanged();
}

TMainform::~TMainform() = default;

QString TMainform::SettingsFile(const char* name) const {
    // The name is appended directly to the folder, so SettingsFile("") returns the folder itself.
    const QString folder = settingsFolder_.isEmpty() ? GetProgramDir(true) : settingsFolder_;
    return folder + QString::fromLatin1(name);
}

QAction* TMainform::action(const char* name) const {
    // Returns the child QAction with this object name, or nullptr when there is none.
    return findChild<QAction*>(QString::fromLatin1(name));
}

QAction* TMainform::AddItem(QMenu* menu, const char* name, const QString& caption,
                            const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    // An empty key sequence leaves the item without a shortcut.
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

void TMainform::CreatePages() {
    // The tab order is fixed: 0 CNC browser, 1 DXF browser, 2 editor with view, 3 to 5 DXF pages.
    // Index 2 is used elsewhere, and tab 0 is hidden on first show.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    cncBrowser = new TFileBrowserTab(
        QStringLiteral("CNC Datei öffnen - klicken Sie auf eine CNC Datei, um diese zu öffnen"),
        {"*.cnc", "*.nc", "*.tap", "*.din", "*.txt", "*.bas", "*.dat"},
        SettingsFile("folders2.dat"), PageControl1);
    dxfBrowser = new TFileBrowserTab(
        QStringLiteral("DXF Datei öffnen - klicken Sie auf eine DXF Datei, um diese zu öffnen"),
        {"*.dxf"}, SettingsFile("folders.dat"), PageControl1);
    PageControl1->addTab(cncBrowser, QStringLiteral("CNC Datei öffnen"));
    PageControl1->addTab(dxfBrowser, QStringLiteral("DXF Datei öffnen"));
    connect(dxfBrowser, &TFileBrowserTab::fileActivated, this, [this](const QString& path) {
        OpentheDXFnow(*this, path, SettingsFile(""));
        // The folder of an opened DXF becomes the starting folder for Save As.
        saveFolder = QFileInfo(path).absolutePath();
    });

    auto* split = new QSplitter(Qt::Horizontal, PageControl1);
    memo1 = new TTextEditorLF(split);
    memo1->setObjectName(QStringLiteral("memo1"));
    viewPane = CreateViewPane(split);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // Equal stretch factors share extra width evenly. 560 and 640 are only the starting widths.
    split->setSizes({560, 640});
    PageControl1->addTab(split, QStringLiteral("G-Code ansehen"));

    const TDxfOptionsPages pages = TDxfOptionsPages::Create(PageControl1);
    PageControl1->addTab(pages.first, QStringLiteral("Optionen für DXF Umwandlung"));
    PageControl1->addTab(pages.second, QStringLiteral("Weitere Optionen für DXF Umwandlung"));
    PageControl1->addTab(pages.milling, QStringLiteral("Konturen fräsen"));
    setCentralWidget(PageControl1);
    PageControl1->setCurrentWidget(split);

    connect(cncBrowser, &TFileBrowserTab::fileActivated, this, [this](const QString& path) {
        // The folder is taken even when the save question is then cancelled.
        saveFolder = QFileInfo(path).absolutePath();
        if (AskToSave()) {
            OpenFileWithName(path);
            PageControl1->setCurrentIndex(2);
        }
    });
}

QWidget* TMainform::CreateViewPane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("viewPane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* runBar = new QToolBar(pane);
    runBar->setObjectName(QStringLiteral("ToolBar2"));
    auto* viewBar = new QToolBar(pane);
    viewBar->setObjectName(QStringLiteral("ToolBar3"));
    // Zoom and the mouse modes get a row of their own: in one row with the views they
    // would not fit the pane at the usual window sizes and go behind the overflow button.
    auto* modeBar = new QToolBar(pane);
    modeBar->setObjectName(QStringLiteral("ToolBar4"));
    PaintBox1 = new TBackplotView(pane);
    PaintBox1->SetLines(&run->lines());
    layout->addWidget(runBar);
    layout->addWidget(viewBar);
    layout->addWidget(modeBar);
    // The stretch factor of 1 gives the backplot all spare height under the three toolbars.
    layout->addWidget(PaintBox1, 1);

    struct TRunButton {
        const char* hint;
        const char* caption;
        void (TRunController::*act)();
    };
    const TRunButton runButtons[] = {
        {"Darstellung aktuallisieren", "Neu", &TRunController::DarstellungAktuallisieren},
        {"Berechnung unterbrechen", "Stop", &TRunController::BerechnungUnterbrechen},
        {"Zum Anfang des Programms", "|<", &TRunController::ZumAnfang},
        {"Animieren", ">", &TRunController::Animieren},
        {"Pause", "||", &TRunController::PauseClick},
        {"Eine Zeile weiter", ">|", &TRunController::EineZeileWeiter},
        {"Plot bis zum Cursor", "bis", &TRunController::PlotBisZumCursor},
        {"Plot ab dem Cursor", "ab", &TRunController::PlotAbDemCursor},
        {"Auswahl bzw aktuelle Zeile plotten", "Auswahl", &TRunController::AuswahlPlotten},
    };
    for (const auto& b : runButtons) {
        QAction* a = runBar->addAction(QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.hint));
        a->setObjectName(QString::fromUtf8(b.hint));
        // Each button calls the TRunController member that the table names, on the run object.
        connect(a, &QAction::triggered, run, b.act);
    }
    runBar->addWidget(new QLabel(QStringLiteral(" Verzögerung: "), runBar));
    verzoeg = new TNumberField(runBar);
    verzoeg->setObjectName(QStringLiteral("verzoeg"));
    verzoeg->setDecimals(0);
    // The delay field takes whole numbers from 0 to 1000000000, stepping by 10, and starts at 50.
    verzoeg->setRange(0, 1000000000);
    verzoeg->setSingleStep(10);
    verzoeg->setValue(50);
    runBar->addWidget(verzoeg);

    struct TViewButton {
        const char* hint;
        const char* caption;
        std::function<void()> act;
    };
    const TViewButton views[] = {
        {"Oben", "xy", [this] { StandardView(TStandardView::Top); }},
        {"Unten", "yx", [this] { StandardView(TStandardView::Bottom); }},
        {"Von vorne", "xz", [this] { StandardView(TStandardView::Front); }},
        {"Von hinten", "zx", [this] { StandardView(TStandardView::Back); }},
        {"Von rechts", "yz", [this] { StandardView(TStandardView::Right); }},
        {"Von links", "zy", [this] { StandardView(TStandardView::Left); }},
        {"Isometische 3D Darstellung", "xyz", [this] { StandardView(TStandardView::Iso); }},
        {"Drehmaschine Radius", "R",
         [this] {
             // CurrentOptions copies diameterView, so the mode is read before it changes. A new
             // run happens only when diameter mode switches off here, or on in the entry below.
             const bool wasOn = CurrentOptions().DiameterMode();
             diameterView = TDiameterView::Radius;
             PaintBox1->ApplyView(TStandardView::LatheRadius);
             PaintBox1->view.diametermode = false;
             if (wasOn) run->DarstellungAktuallisieren();
         }},
        {"Drehmaschine Durchmesser", "D",
         [this] {
             const bool wasOn = CurrentOptions().DiameterMode();
             diameterView = TDiameterView::Diameter;
             PaintBox1->ApplyView(TStandardView::LatheDiameter);
             PaintBox1->view.diametermode = true;
             if (!wasOn) run->DarstellungAktuallisieren();
         }},
        {"Nach links rotieren", "<", [this] { PaintBox1->Rotate(TRotateStep::Left); }},
        {"Nach rechts rotieren", ">", [this] { PaintBox1->Rotate(TRotateStep::Right); }},
        {"Nach oben rotieren", "^", [this] { PaintBox1->Rotate(TRotateStep::Up); }},
        {"Nach unten rotieren", "v", [this] { PaintBox1->Rotate(TRotateStep::Down); }},
        {"Vergrößern", "Zoomin", [this] { PaintBox1->Zoom(true); }},
        {"Verkleinern", "Zoomout", [this] { PaintBox1->Zoom(false); }},
        {"Zoom so dass alles ins Fenster passt", "[ ]", [this] { PaintBox1->FitAll(); }},
    };
    for (const auto& v : views) {
        // The last three entries (zoom in, zoom out, fit) go to the mode bar, chosen by their
        // place in the array. Any entry added after them would land there too.
        const bool zoom = &v >= &views[std::size(views) - 3];
        QAction* a = (zoom ? modeBar : viewBar)->addAction(QString::fromUtf8(v.caption));
        a->setToolTip(QString::fromUtf8(v.hint));
        a->setObjectName(QString::fromUtf8(v.hint));
        connect(a, &QAction::triggered, this, v.act);
    }
    modeBar->addSeparator();
    auto* modes = new QActionGroup(pane);
    struct {
        const char* name;
        const char* caption;
        const char* hint;
        TBackplotView::TMouseMode mode;
    } const mouseModes[] = {
        {"RotBtn", "Rotieren", "Rotieren: rotieren, auswählen; rechte Maustaste: verschieben",
         TBackplotView::TMouseMode::Rotate},
        {"ZeigerBtn", "Zeiger", "Zeiger: Linien anklicken und auswählen",
         TBackplotView::TMouseMode::Pointer},
        {"HandBtn", "Hand", "Hand: verschieben", TBackplotView::TMouseMode::Hand},
    };
    for (const auto& m : mouseModes) {
        QAction* a = modeBar->addAction(QString::fromUtf8(m.caption));
        a->setObjectName(QString::fromLatin1(m.name));
        a->setToolTip(QString::fromUtf8(m.hint));
        a->setCheckable(true);
        // The QActionGroup makes the three modes exclusive, with Rotate checked at start.
        a->setChecked(m.mode == TBackplotView::TMouseMode::Rotate);
        modes->addAction(a);
        // The mode is copied because the lambda outlives the loop and the local array that m
        // refers to.
        const auto mode = m.mode;
        connect(a, &QAction::triggered, this, [this, mode] { PaintBox1->mousemode = mode; });
    }
    return pane;
}

void TMainform::CreateMenus() {
    // Object names given here are what action() and the toolbar look up.
    QMenu* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    connect(AddItem(datei, "Neu1", QStringLiteral("Neu"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [this] {
                // AskToSave returns true when there is nothing to save, or when the user saved or
                // declined.
                if (AskToSave()) NewAll();
            });
    connect(
        AddItem(datei, "ffnen1", QStringLiteral("Öffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
        &QAction::triggered, this, &TMainform::OpenFile);
    connect(AddItem(datei, "Speichern1", QStringLiteral("Speichern"),
                    QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &TMainform::SaveFile);
    connect(AddItem(datei, "Speichernunter1", QStringLiteral("Speichern unter..."),
                    QKeySequence(Qt::CTRL | Qt::Key_U)),
            &QAction::triggered, this, &TMainform::SaveAs);
    datei->addSeparator();
    // Conversion, printing, DNC and languages come with their own windows later.
    connect(AddItem(datei, "DXFImport1", QStringLiteral("DXF Import...")), &QAction::triggered,
            this, [this] {
                const QString path = QFileDialog::getOpenFileName(
                    this, QStringLiteral("DXF Import"), {}, QStringLiteral("DXF (*.dxf *.DXF)"));
                if (!path.isEmpty()) OpentheDXFnow(*this, path, SettingsFile(""));
            });
    connect(AddItem(datei, "DXFExport1", QStringLiteral("DXF Export...")), &QAction::triggered,
            this, [this] { DXFExport1Click(this, lines(), saveFolder); });
    datei->addSeparator();
    connect(AddItem(datei, "Druckereinrichten1", QStringLiteral("Drucker einrichten...")),
            &QAction::triggered, this, [this] { Druckereinrichten1Click(this); });
    connect(
        AddItem(datei, "Drucken1", QStringLiteral("Drucken"), QKeySequence(Qt::CTRL | Qt::Key_D)),
        &QAction::triggered, this, [this] {
            // A run walks the same line cursor; the text is printed once it has ended.
            if (!run->inrender()) Drucken1Click(this, memo1->buffer(), memo1->FontSize());
        });
    connect(AddItem(datei, "Backplotdrucken1", QStringLiteral("Backplot drucken")),
            &QAction::triggered, this,
            [this] { Backplotdrucken1Click(this, PaintBox1->picture()); });
    datei->addSeparator();
    QMenu* recentMenu = datei->addMenu(QStringLiteral("Zuletzt geöffnete Dateien"));
    // Each item keeps only its index and reads recent.entries()[i] when triggered, so it follows
    // the list's current order.
    for (std::size_t i = 0; i < recentItems.size(); ++i) {
        recentItems[i] = recentMenu->addAction(QString());
        recentItems[i]->setObjectName(QStringLiteral("recent%1").arg(i + 1));
        connect(recentItems[i], &QAction::triggered, this, [this, i] {
            const QString file = QFile::decodeName(recent.entries()[i].c_str());
            // Unsaved work is never replaced without asking.
            if (!file.isEmpty() && AskToSave()) OpenFileWithName(file);
        });
    }
    datei->addSeparator();
    connect(AddItem(datei, "Beenden1", QStringLiteral("Beenden")), &QAction::triggered, this,
            &QWidget::close);

    bearbeiten_ = menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    QMenu* b = bearbeiten_;
    connect(AddItem(b, "Rckgngig1", QStringLiteral("Rückgängig (Gruppe)"),
                    QKeySequence(Qt::CTRL | Qt::Key_Z)),
            &QAction::triggered, this, [this] { memo1->Undo(); });
    connect(AddItem(b, "Wiederholen1", QStringLiteral("Wiederholen (Gruppe)"),
                    QKeySequence(Qt::CTRL | Qt::Key_Y)),
            &QAction::triggered, this, [this] { memo1->ReDo(); });
    connect(AddItem(b, "Rckgngigeinzeln1", QStringLiteral("Rückgängig (einzeln)"),
                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)),
            &QAction::triggered, this, [this] {
                // onlyonestep is set for a single Undo and cleared right away, so the usual Undo
                // stays grouped.
                memo1->buffer().onlyonestep = true;
                memo1->Undo();
                memo1->buffer().onlyonestep = false;
            });
    connect(AddItem(b, "Wiederholeneinzeln1", QStringLiteral("Wiederholen (einzeln)"),
                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y)),
            &QAction::triggered, this, [this] {
                memo1->buffer().onlyonestep = true;
                memo1->ReDo();
                memo1->buffer().onlyonestep = false;
            });
    b->addSeparator();
    connect(AddItem(b, "Ausschneiden1", QStringLiteral("Ausschneiden"),
                    QKeySequence(Qt::CTRL | Qt::Key_X)),
            &QAction::triggered, this, [this] { memo1->CutToClipBoard(); });
    connect(AddItem(b, "KopierenmitBinrdaten1", QStringLiteral("Kopieren mit Binärdaten"),
                    QKeySequence(Qt::CTRL | Qt::Key_K)),
            &QAction::triggered, this, [this] { memo1->copytoclipboard(); });
    connect(AddItem(b, "Kopieren1", QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, [this] { memo1->copytoclipboardasText(); });
    connect(AddItem(b, "Einfgen1", QStringLiteral("Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V)),
            &QAction::triggered, this, [this] { memo1->PasteFromClipBoard(); });
    connect(AddItem(b, "Lschen1", QStringLiteral("Löschen")), &QAction::triggered, this,
            [this] { memo1->DeleteSelected(); });
    b->addSeparator();
    connect(AddItem(b, "Allesmarkieren1", QStringLiteral("Alles markieren"),
                    QKeySequence(Qt::CTRL | Qt::Key_A)),
            &QAction::triggered, this, [this] {
                memo1->SelectAll();
                memo1->RepaintAll();
            });
    b->addSeparator();
    connect(AddItem(b, "Suchen1", QStringLiteral("Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, [this] { memo1->Suchen(); });
    connect(AddItem(b, "Weitersuchen1", QStringLiteral("Weitersuchen"), QKeySequence(Qt::Key_F3)),
            &QAction::triggered, this, [this] { memo1->Weitersuchen(); });
    connect(AddItem(b, "Suchenundersetzen1", QStringLiteral("Suchen und ersetzen..."),
                    QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, [this] { memo1->SuchenundErsetzen(); });
    connect(AddItem(b, "WeitersuchenundErsetzen1", QStringLiteral("Weiter suchen und ersetzen"),
                    QKeySequence(Qt::CTRL | Qt::Key_F3)),
            &QAction::triggered, this, [this] { memo1->WeiterSuchenundErsetzen(); });
    connect(AddItem(b, "AnPositioninDateispringen1",
                    QStringLiteral("An Position in Datei springen..."),
                    QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, [this] { memo1->AnPositionspringen(); });
    connect(AddItem(b, "ZurZeilennummerspringen1", QStringLiteral("Zur Zeilennummer springen..."),
                    QKeySequence(Qt::CTRL | Qt::Key_J)),
            &QAction::triggered, this, [this] {
                // The dialog is created once, so it opens with the values of the last run.
                if (gotoLineForm->exec() == QDialog::Accepted)
                    GotoLineNumber(gotoLineForm->number(), gotoLineForm->fromNBlocks());
            });
    // Paste is enabled here and on clipboard changes. UpdateEditActions covers the other edit
    // items.
    connect(b, &QMenu::aboutToShow, this, &TMainform::UpdateEditMenu);
    // The shortcuts act at once, not only after the menu was opened.
    connect(memo1, &TTextEditorLF::StatusChanged, this, &TMainform::UpdateEditActions);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { action("Einfgen1")->setEnabled(memo1->CanPaste()); });

    QMenu* formatieren = menuBar()->addMenu(QStringLiteral("Formatieren"));
    struct {
        const char* name;
        const char* caption;
        void (TFormatTools::*tool)();
    } const tools[] = {
        {"Leerzeichenhinzufgen1", "Leerzeichen hinzufügen", &TFormatTools::AddSpaces},
        {"Leerzeichenentfernen1", "Leerzeichen entfernen", &TFormatTools::RemoveSpaces},
        {"LeerzeichenamZeilenanfangentfernen1", "Leerzeichen am Zeilenanfang entfernen",
         &TFormatTools::RemoveLeadingSpaces},
        {"LeerzeichenamZeilenendeentfernen1", "Leerzeichen am Zeilenende entfernen",
         &TFormatTools::RemoveTrailingSpaces},
        {"LeereZeilenentfernen1", "Leere Zeilen entfernen", &TFormatTools::RemoveEmptyLines},
        {"Kommentareentfernen1", "Kommentare entfernen", &TFormatTools::RemoveComments},
        {"AllesinGrossbuchstabenumwandeln1", "Alles in Grossbuchstaben umwandeln",
         &TFormatTools::ToUpperCase},
        {"Blocknumierungentfernen1", "Blocknumierung entfernen", &TFormatTools::RemoveBlockNumbers},
    };
    for (const auto& t : tools) {
        auto tool = t.tool;
        connect(AddItem(formatieren, t.name, QString::fromUtf8(t.caption)), &QAction::triggered,
                this, [this, tool] {
                    // A fresh TFormatTools per click takes the comment brackets from the current
                    // option, so a change of square comments applies at once.
                    TFormatTools tools(memo1->buffer(), CommentBrackets());
                    (tools.*tool)();
                    memo1->RepaintAll();
                });
    }
    connect(AddItem(formatieren, "Blckeneunumerieren1", QStringLiteral("Blöcke neu numerieren")),
            &QAction::triggered, this, [this] {
                if (nummerBlocksForm->exec() == QDialog::Accepted)
                    RenumberBlocks(nummerBlocksForm->options());
            });

    QMenu* berechnen = menuBar()->addMenu(QStringLiteral("Berechnen"));
    connect(AddItem(berechnen, "Variablenanzeigen1", QStringLiteral("Variablen anzeigen...")),
            &QAction::triggered, this,
            [this] { ShowVariablesForm->ShowVariables(run->interpreter().variables()); });
    connect(AddItem(berechnen, "Ausdruckberechnen1", QStringLiteral("Ausdruck berechnen...")),
            &QAction::triggered, this, [this] { AusdruckberechnenForm->exec(); });

    QMenu* maschine = menuBar()->addMenu(QStringLiteral("Maschine"));
    auto* machineGroup = new QActionGroup(this);
    // The machine kinds share an exclusive group, so only one can be checked.
    AddOptionItems(maschine, interpreterOptions, InterpreterOptionMachineKind, machineGroup);
    maschine->addSeparator();
    AddOptionItems(maschine, interpreterOptions, InterpreterOptionMachineMenu);

    QMenu* optionen = menuBar()->addMenu(QStringLiteral("Optionen"));
    AddOptionItems(optionen, windowOptions, WindowOptionsMenuHead);
    AddOptionItems(optionen, interpreterOptions, InterpreterOptionOptionsMenu);
    AddOptionItems(optionen, windowOptions, WindowOptionsMenuTail);
    connect(OptionAction(*this, windowOptions, &TWindowOptions::upperCase), &QAction::toggled, this,
            [this](bool on) { memo1->insertuppercase = on; });
    optionen->addSeparator();
    connect(AddItem(optionen, "OrdnerfrUnterprogramme1",
                    QStringLiteral("Ordner für Unterprogramme...")),
            &QAction::triggered, this, [this] {
                // The form may change the folder while it is open. On Cancel the earlier value is
                // put back.
                const QString before = subprogramFolderForm->folder();
                if (subprogramFolderForm->exec() != QDialog::Accepted)
                    subprogramFolderForm->setFolder(before);
            });
    connect(AddItem(optionen, "GrenzenderBerechnung1", QStringLiteral("Grenzen der Berechnung...")),
            &QAction::triggered, this, [this] {
                // Same as above: a cancelled dialog gets its earlier limits back.
                const TWindowRunLimits before = runLimitsForm->limits();
                if (runLimitsForm->exec() != QDialog::Accepted) runLimitsForm->setLimits(before);
            });
    connect(AddItem(optionen, "Ansichteinstellungen1", QStringLiteral("Ansichteinstellungen....")),
            &QAction::triggered, this, [this] {
                OptionenForm->exec();
                ApplyViewOptions(); // whichever button closed it
            });

    QMenu* dnc = menuBar()->addMenu(QStringLiteral("DNC"));
    connect(AddItem(dnc, "Senden1", QStringLiteral("Senden")), &QAction::triggered, this, [this] {
        // A run walks the same line cursor; the program is sent once it has ended.
        if (!run->inrender())
            Senden1Click(this, memo1->buffer(), options, SettingsFile("orvantis.ini"));
    });
    connect(AddItem(dnc, "PortEinstellungen1", QStringLiteral("Port Einstellungen...")),
            &QAction::triggered, this, [this] {
                PortEinstellungen1Click(this, options, SettingsFile("orvantis.ini"));
                // The port dialog may change options, so they are written at once.
                SaveOptions();
            });

    QMenu* sprache = menuBar()->addMenu(QStringLiteral("Sprache"));
    auto* languageGroup = new QActionGroup(this);
    // The group keeps one language checked. ChangeLanguage ignores the language already set.
    for (int i = 0; i < 10; ++i) {
        QAction* a = sprache->addAction(QString::fromUtf8(languages[i]));
        a->setObjectName(QStringLiteral("language%1").arg(i));
        a->setCheckable(true);
        a->setChecked(i == 0);
        languageGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { ChangeLanguage(i); });
    }
    sprache->addSeparator();
    connect(AddItem(sprache, "bersetzen1", QStringLiteral("Übersetzen...")), &QAction::triggered,
            this, [this] {
                // The translation form is created on first use and then kept.
                if (!TranslateForm) TranslateForm = new TTranslateForm(*translations_, this);
                TranslateForm->exec();
                // Edited translations show at once.
                translations_->SetLanguage(languagesetto, true);
            });

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    connect(AddItem(hilfe, "Hilfe2", QStringLiteral("Hilfe...")), &QAction::triggered, this,
            &TMainform::ShowHelp);
    connect(AddItem(hilfe, "berdasProgramm1", QStringLiteral("Über das Programm...")),
            &QAction::triggered, this, &TMainform::ShowAbout);
}

void TMainform::CreateToolBar() {
    // Each button only triggers the menu action of the same name, so both share one handler. Null
    // entries become separators.
    QToolBar* bar = addToolBar(QStringLiteral("Werkzeuge"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(24, 24));
    struct {
        const char* item;
        const char* hint;
        QStyle::StandardPixmap icon;
    } const buttons[] = {
        {"Neu1", "Neu", QStyle::SP_FileIcon},
        {"ffnen1", "Öffnen", QStyle::SP_DialogOpenButton},
        {"Speichern1", "Speichern", QStyle::SP_DialogSaveButton},
        {"Speichernunter1", "Speichern unter...", QStyle::SP_DriveFDIcon},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {"Ausschneiden1", "Auschneiden", QStyle::SP_DialogDiscardButton},
        {"Kopieren1", "Kopieren", QStyle::SP_FileDialogDetailedView},
        {"Einfgen1", "Einfügen", QStyle::SP_FileDialogContentsView},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {"Rckgngig1", "Rückgängig", QStyle::SP_ArrowBack},
        {"Wiederholen1", "Wiederholen", QStyle::SP_ArrowForward},
    };
    for (const auto& b : buttons) {
        if (!b.item) {
            bar->addSeparator();
            continue;
        }
        // CreateMenus must have run, or the lookup finds no action.
        QAction* menuItem = action(b.item);
        QAction* button = bar->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.hint));
        button->setToolTip(QString::fromUtf8(b.hint));
        connect(button, &QAction::triggered, menuItem, &QAction::trigger);
    }
}

void TMainform::UpdateEditMenu() {
    UpdateEditActions();
    action("Einfgen1")->setEnabled(memo1->CanPaste());
}

void TMainform::UpdateEditActions() {
    // Called for every caret update: the actions are looked up once.
    if (editActions_.empty())
        for (const char* name :
             {"Rckgngig1", "Rckgngigeinzeln1", "Wiederholen1", "Wiederholeneinzeln1", "Lschen1",
              "Ausschneiden1", "Kopieren1", "KopierenmitBinrdaten1"})
            editActions_.push_back(action(name));
    const bool selected = memo1->IsSomethingSelected();
    // The order matches the names above: two undo items, two redo items, then four that need a
    // selection. A name added there needs a state at the same index.
    const bool states[] = {memo1->CanUndo(), memo1->CanUndo(), memo1->CanRedo(), memo1->CanRedo(),
                           selected,         selected,         selected,         selected};
    for (std::size_t i = 0; i < editActions_.size(); ++i)
        editActions_[i]->setEnabled(states[i]);
}

TBracketPairs TMainform::CommentBrackets() const {
    // The comment bracket pair is chosen by the square comments option.
    return TBracketPairs::For(
        OptionChecked(*this, interpreterOptions, &TInterpreterOptions::squareComments));
}

void TMainform::ApplyViewOptions() {
    // The colors and font size of the view options dialog take effect here.
    PaintBox1->options.colors = OptionenForm->colors();
    memo1->SetFontSize(OptionenForm->fontSize());
    PaintBox1->Repaint();
}

void TMainform::RenumberBlocks(const TRenumberOptions& options) {
    // The tools work on the buffer directly, so the editor is repainted afterwards.
    TFormatTools(memo1->buffer(), CommentBrackets()).RenumberBlocks(options);
    memo1->RepaintAll();
}

bool TMainform::GotoLineNumber(std::int64_t n, bool fromNBlocks) {
    const bool found =
        TFormatTools(memo1->buffer(), CommentBrackets()).GotoLineNumber(n, fromNBlocks);
    memo1->RepaintAll();
    return found;
}

// ---- files -----------------------------------------------------------------------------

bool TMainform::AskToSave() {
    // Returns true when the caller may go on. Yes returns the save result (a cancelled Save As
    // gives false), No returns true, and Cancel returns false.
    if (!changed) return true;
    const QString text = Text(3);
    const QString caption = Text(4);
    // When askYesNoCancel is set, it answers in place of the message box.
    const int answer =
        askYesNoCancel
            ? askYesNoCancel(text, caption)
            : QMessageBox::question(this, caption, text,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) return SaveFile();
    return answer == QMessageBox::No;
}

void TMainform::NewAll() {
    memo1->FileNew();
    afilename.clear();
    SetUnChanged();
}

void TMainform::OpenFile() {
    if (!AskToSave()) return;
    // The openDialog hook, when set, takes the place of the file dialog.
    const QString name = openDialog ? openDialog()
                                    : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                   QString::fromLatin1(openFilter));
    if (!name.isEmpty()) OpenFileWithName(name);
}

bool TMainform::OpenFileWithName(const QString& sfn) {
    // freshloaded is set even when the open then fails.
    run->freshloaded = true;
    // Try the file first: a file that cannot be opened must not cost the open document.
    TSourceFile probe;
    if (!probe.Open(QFile::encodeName(sfn).toStdString())) {
        QMessageBox box(QMessageBox::Critical, QString(), memo1->GetTranslation(12),
                        QMessageBox::Ok, this);
        if (!askYesNoCancel) box.exec(); // tests answer dialogs themselves
        return false;
    }
    // The probe is closed before the editor opens the same file.
    probe.Close();
    if (!memo1->OpenFileWithName(sfn)) return false;
    afilename = sfn;
    AddtoFavorites(sfn);
    SetUnChanged();
    return true;
}

bool TMainform::SaveTheFile(const QString& name) {
    const bool ok = memo1->SaveAsFile(name);
    if (ok) SetUnChanged();
    return ok;
}

bool TMainform::SaveFile() {
    // A document that has never been saved goes to Save As.
    if (!afilename.isEmpty()) return SaveTheFile(afilename);
    return SaveAs();
}

bool TMainform::SaveAs() {
    const QString name = saveDialog ? saveDialog()
                                    : QFileDialog::getSaveFileName(this, QString(), saveFolder,
                                                                   QString::fromLatin1(saveFilter));
    if (name.isEmpty()) return false;
    QString target = name;
    // A name without a suffix gets ".nc": "part" becomes "part.nc", while "part.tap" stays.
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".nc");
    if (!SaveTheFile(target)) return false;
    afilename = target;
    AddtoFavorites(target);
    SetUnChanged();
    return true;
}

void TMainform::SetChanged() {
    // Called from Memo1Change, so every edit updates the title.
    changed = true;
    UpdateCaption();
}

void TMainform::SetUnChanged() {
    changed = false;
    // The editor's own changed state is cleared too.
    memo1->SetUnChanged();
    UpdateCaption();
}

void TMainform::UpdateCaption() {
    SetCaption(afilename, changed);
}

void TMainform::AddtoFavorites(const QString& s) {
    // Each addition writes fav.dat at once and refreshes the menu.
    recent.AddtoFavorites(QFile::encodeName(s).toStdString());
    WriteSettingsFile(QFile::encodeName(SettingsFile("fav.dat")).toStdString(), recent.Serialize());
    UpdateRecentItems();
}

void TMainform::UpdateRecentItems() {
    // Assumes entries() holds at least as many slots as there are items. An empty slot hides its
    // item.
    for (std::size_t i = 0; i < recentItems.size(); ++i) {
        const QString entry = QFile::decodeName(recent.entries()[i].c_str());
        recentItems[i]->setText(entry);
        recentItems[i]->setVisible(!entry.isEmpty());
    }
}

// ---- settings ----------------------------------------------------------------------------

void TMainform::LoadOptions0() {
    // Language 0 is the default that stands when options.dat cannot be read.
    languagesetto = 0;
    action("language0")->setChecked(true);
    std::string bytes;
    if (!ReadSettingsFile(QFile::encodeName(SettingsFile("options.dat")).toStdString(), bytes))
        return;
    // The values are seeded from the DXF controls before parsing and written back to the controls
    // after it.
    double* const values[] = {&options.SicherEd, &options.FraesTiefe, &options.VorschubEd,
                              &options.LangAnschnittEd, &options.LangSchnittKreisEd};
    for (int i = 0; i < 5; ++i)
        *values[i] = findChild<QDoubleSpinBox*>(optionValueControls[i])->value();
    options.Parse(bytes);
    languagesetto = options.language;
    // ChangeLanguage ignores calls while dontchlang is set, so checking the saved language does
    // not switch or save again.
    dontchlang = true;
    if (QAction* lang = action(QStringLiteral("language%1").arg(languagesetto).toLatin1()))
        lang->setChecked(true);
    dontchlang = false;
    for (int i = 0; i < 5; ++i)
        findChild<QDoubleSpinBox*>(optionValueControls[i])->setValue(*values[i]);
}

void TMainform::ChangeLanguage(int language) {
    if (dontchlang || language == languagesetto) return;
    languagesetto = language;
    InstallQtTranslations(language);
    translations_->SetLanguage(language, true);
    memo1->InitTranslation();
    // The title prefix is taken again in the new language.
    maincap = Text(58);
    UpdateCaption();
    SaveOptions();
}

void TMainform::SaveOptions() {
    // Set while the constructor runs and during the first restore in showEvent.
    if (nosavenow) return;
    double* const values[] = {&options.SicherEd, &options.FraesTiefe, &options.VorschubEd,
                              &options.LangAnschnittEd, &options.LangSchnittKreisEd};
    for (int i = 0; i < 5; ++i)
        *values[i] = findChild<QDoubleSpinBox*>(optionValueControls[i])->value();
    // The language is saved as its index in languages.
    options.language = languagesetto;
    // A settings file that cannot be written is skipped without a message.
    WriteSettingsFile(QFile::encodeName(SettingsFile("options.dat")).toStdString(),
                      options.Serialize());
}

QStringList TMainform::StoredProperties() {
    // The main form stores the interpreter option menus, the window option menus and the DXF
    // option properties.
    return OptionStoredProperties(interpreterOptions,
                                  {InterpreterOptionMachineKind, InterpreterOptionMachineMenu,
                                   InterpreterOptionOptionsMenu}) +
           OptionStoredProperties(windowOptions, {WindowOptionsMenuHead, WindowOptionsMenuTail}) +
           DxfOptionStoredProperties();
}

void TMainform::RestoreStoredProperties() {
    QSettings settings(SettingsFile("orvantis.ini"), QSettings::IniFormat);
    storage_->Restore(settings);
    optionenStorage_->Restore(settings);
    subprogramStorage_->Restore(settings);
    runLimitsStorage_->Restore(settings);
    if (auto* layers = findChild<TCamLayerTable*>()) layers->Restore(settings);
    // Runs after optionenStorage_ has restored colors and font size, so these reach the view and
    // the editor.
    ApplyViewOptions();
    // The editor's upper-case mode is read back from the restored option.
    memo1->insertuppercase = OptionChecked(*this, windowOptions, &TWindowOptions::upperCase);
}

void TMainform::SaveStoredProperties() {
    QSettings settings(SettingsFile("orvantis.ini"), QSettings::IniFormat);
    storage_->Save(settings);
    optionenStorage_->Save(settings);
    subprogramStorage_->Save(settings);
    runLimitsStorage_->Save(settings);
    if (const auto* layers = findChild<TCamLayerTable*>()) layers->Save(settings);
    // sync writes the file before the window closes.
    settings.sync();
}

void TMainform::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Settings, translations and favourites load only on the first show. notfirst then also lets
    // option changes redraw.
    if (!notfirst) {
        notfirst = true;
        nosavenow = true;
        RestoreStoredProperties();
        LoadOptions0();
        // Standard buttons and dialogs speak the program's language too.
        InstallQtTranslations(languagesetto);
        // The database learns the message table, then every open window is translated.
        for (int n = 1; n <= messagecount; ++n)
            GetMessageText(n);
        translations_->SetLanguage(languagesetto, true);
        memo1->InitTranslation();
        std::string bytes;
        if (ReadSettingsFile(QFile::encodeName(SettingsFile("fav.dat")).toStdString(), bytes))
            recent.Parse(bytes);
        UpdateRecentItems();
        maincap = Text(58);
        // Hides the CNC file browser tab.
        PageControl1->setTabVisible(0, false);
        SetUnChanged();
        nosavenow = false;
        // The start file opens once nosavenow is clear, so its open can update the favourites and
        // settings.
        if (!startfile.isEmpty()) OpenFileWithName(startfile);
    }
    memo1->setFocus();
}

void TMainform::closeEvent(QCloseEvent* event) {
    if (!AskToSave()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    // A run holds the event loop inside its own (a paused one waits for events for good):
    // it must end, or the process would stay on without a window.
    run->EndForClose();
    SaveOptions();
    SaveStoredProperties();
    event->accept();
}

void TMainform::ShowHelp() {
    const QString help = FindHelpFile(progpath);
    // Without a help file nothing happens.
    if (!help.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TMainform::ShowAbout() {
    QMessageBox::about(
        this, TrText("Info"),
        QStringLiteral("<h3>Orvantis</h3><p>") +
            TrText("Werkbank für CNC-Programme: Editor, Backplot, DXF-Umwandlung und DNC.") +
            QStringLiteral("</p>"));
}

// ---- the interpreter run -----------------------------------------------------------------

void TMainform::StandardView(TStandardView which) {
    // A run repeats only when diameter mode was on before, since the menu options now decide it.
    const bool wasOn = CurrentOptions().DiameterMode();
    diameterView = TDiameterView::FromMenu;
    PaintBox1->ApplyView(which);
    PaintBox1->view.diametermode = CurrentOptions().DiameterMode();
    PaintBox1->Repaint();
    if (wasOn) run->DarstellungAktuallisieren();
}

TInterpreterOptions TMainform::CurrentOptions() const {
    // diameterView and the view colors are added to the options read from the controls.
    TInterpreterOptions o;
    ReadOptionControls(*this, interpreterOptions, o);
    o.diameterView = diameterView;
    o.colors = PaintBox1->options.colors;
    return o;
}

void TMainform::CalcBtnClick() {
    run->CalcBtnClick();
}

void TMainform::Memo1Change() {
    SetChanged();
    // The run controller decides what to do with the edit, given the auto refresh option.
    run->EditorChanged(OptionChecked(*this, windowOptions, &TWindowOptions::autoRefresh));
}

void TMainform::SetCaption(const QString& path, bool isChanged) {
    const QString name = path.isEmpty() ? Text(5) : QFileInfo(path).fileName();
    // The title is maincap plus the file name, with '*' when changed: "/x/part.nc" gives "… -
    // [part.nc*]". Without a path, message 5 takes the file name's place.
    setWindowTitle(maincap + " - [" + name + (isChanged ? "*]" : "]"));
}

// ---- what the run needs from the window ---------------------------------------------------------

TInterpreterOptions TMainform::RunOptions() const {
    // These members answer what the run controller asks of the window.
    return CurrentOptions();
}

TWindowRunLimits TMainform::RunLimits() const {
    return runLimitsForm->limits();
}

void TMainform::ShowFileCaption(const QString& path, bool isChanged) {
    SetCaption(path, isChanged);
}

void TMainform::ShowOwnCaption() {
    UpdateCaption();
}

bool TMainform::ShowSubprograms() const {
    return OptionChecked(*this, interpreterOptions, &TInterpreterOptions::showSubprograms);
}

bool TMainform::ModalBoxesAllowed() const {
    // While the askYesNoCancel hook is set, the run gets no modal boxes.
    return !askYesNoCancel; // tests answer dialogs themselves
}
