#include "app/MainUnit.h"

#include "app/DxfOptionsPages.h"
#include "app/FileBrowserTab.h"
#include "app/FormStorage.h"
#include "app/FormatDialogs.h"
#include "app/FormatTools.h"
#include "app/SettingsFolder.h"
#include "app/SubprogramFolderForm.h"
#include "backplot/BackplotView.h"
#include "backplot/CalcForms.h"
#include "backplot/ViewOptionsForm.h"
#include "common/MessageTable.h"
#include "editor/SourceFile.h"
#include "editor/TTextEditorLightningFast.h"

#include <QActionGroup>
#include <QApplication>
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

QString Text(int n) {
    return QString::fromStdString(GetMessageText(n));
}

const char* const openFilter = "CNC Dateien (*.cnc *.nc *.tap *.din *.txt *.ngc);;Alle Dateien (*)";
const char* const saveFilter = "CNC Dateien (*.cnc *.nc *.tap *.din *.txt);;Alle Dateien (*)";

// The menu items whose checked state is stored, with their captions.
struct TCheckItem {
    const char* name;
    const char* caption;
    bool checked;
};

const TCheckItem machineRadios[] = {
    {"Mill", "Fräsmachine/Mill", true},
    {"Dreh1", "Drehmaschine/Lathe (G-Codesystem  A)", false},
    {"Dreh2", "Drehmaschine/Lathe (G-Codesystem  B)", false},
    {"ESSICode1", "ESSI Code", false},
};

const TCheckItem machineChecks[] = {
    {"DurchmesserstattRadiusModusfrLathe1", "Durchmesser statt Radius Modus für Lathe", false},
    {"Haas", "HAAS Fräsmaschine (Bohrungen entlang Kreis/Arc/Line G70/G71/G72 anstatt G34,G36,G35)",
     false},
    {"absolutecheck", "Absolute Koordinaten für Kreisbögen Mittelpunkte", false},
    {"IJKsindModal1", "I, J, K sind Modal", false},
    {"IJKsindInkremental1", "I, J, K sind Inkremental", false},
    {"G2undG3vertauschen1", "G2 und G3 vertauschen", false},
};

const TCheckItem optionChecks[] = {
    {"Ansichtautomatischaktuallisieren1", "Ansicht automatisch aktuallisieren", true},
    {"allcaps", "Eingaben alle als Großbuchstaben", true},
    {"Automatischrotieren1", "Automatisch rotieren", false},
    {"showsubs", "Zeige gelandene Unterprogramme im Editor", false},
    {"otherbreakets", "[] für Kommentare anstatt ()", false},
    {"frKommentarebenutzenFagorcontrol1", "; für Kommentare benutzen (Fagor control)", false},
    {"donotprocessdeletedlines", "/Gelöschte Blöcke  nicht verarbeiten", false},
    {"Show4decimalplacesinsteadof21", "Zeige 4 Nachkommastellen anstatt 2 an", false},
};

const char* const languages[] = {"Deutsch",  "English", "Nederlands", "Español",      "Italiano",
                                 "Français", "Русский", "Português",  "Język polski", "Česky"};

/// The DXF conversion values kept in options.dat, in file order.
const char* const optionValueControls[] = {"SicherEd", "FraesTiefe", "VorschubEd",
                                           "LangAnschnittEd", "LangSchnittKreisEd"};

} // namespace

TMainform::TMainform(const QString& settingsFolder, QWidget* parent)
    : QMainWindow(parent), settingsFolder_(settingsFolder) {
    setObjectName(QStringLiteral("Mainform"));
    nosavenow = true;
    progpath = QCoreApplication::applicationDirPath() + '/';
    setWindowTitle(QStringLiteral("Orvantis"));
    maincap = windowTitle();

    interp = std::make_unique<TInterpreter>(static_cast<TInterpreterHost&>(*this));
    gotoLineForm = new TGotoLineForm(this);
    nummerBlocksForm = new TNummerBlocksForm(this);
    OptionenForm = new TOptionenForm(this);
    subprogramFolderForm = new TSubprogramFolderForm(this);
    ShowVariablesForm = new TShowVariablesForm(this);
    AusdruckberechnenForm = new TAusdruckberechnenForm(
        interp->evaluator(), [this] { return CommentBrackets(); }, this);
    CreatePages();
    CreateMenus();
    CreateToolBar();
    memo1->SetInfoStatusBar(statusBar());
    memo1->doCNCHilight = true;
    memo1->insertuppercase = true;
    memo1->SetOwnerWindow(this);
    memo1->setdonotsetcaption0(true); // the caption is this window's business
    connect(memo1, &TTextEditorLF::OnChange, this, &TMainform::Memo1Change);
    auto timer = [this](int interval) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(interval);
        return t;
    };
    Timer2 = timer(1000);
    connect(Timer2, &QTimer::timeout, this, [this] {
        CalcBtnClick();
        if (freshloaded) {
            freshloaded = false;
            PaintBox1->FitAll();
        }
    });
    Timer3 = new QTimer(this);
    Timer3->setInterval(30);
    connect(Timer3, &QTimer::timeout, this, [this] {
        PaintBox1->view.rotxv += M_PI / 100;
        PaintBox1->view.rotzv += M_PI / 50;
        PaintBox1->Repaint();
    });
    connect(action("Automatischrotieren1"), &QAction::toggled, this, [this](bool on) {
        if (on)
            Timer3->start();
        else
            Timer3->stop();
    });
    // The plot commands pressed during a run wait for it to end, then put the editor's
    // view back as it was when the button was pressed.
    auto restoreEditor = [this] {
        memo1->buffer().posy = oposy2;
        memo1->buffer().curx = memo1->buffer().markx = ocurx2;
    };
    Timer5 = timer(100);
    connect(Timer5, &QTimer::timeout, this, [this, restoreEditor] {
        restoreEditor();
        PlotBisZumCursor();
    });
    Timer6 = timer(1000);
    connect(Timer6, &QTimer::timeout, this, [this, restoreEditor] {
        restoreEditor();
        PlotAbDemCursor();
    });
    Timer7 = timer(100);
    connect(Timer7, &QTimer::timeout, this, [this, restoreEditor] {
        restoreEditor();
        auswahlDeferred_ = true;
        AuswahlPlotten();
    });
    Timer8 = timer(100);
    connect(Timer8, &QTimer::timeout, this, &TMainform::EineZeileWeiter);
    // Every machine and reading option starts a new run.
    for (const char* name :
         {"Mill", "Dreh1", "Dreh2", "ESSICode1", "DurchmesserstattRadiusModusfrLathe1", "Haas",
          "absolutecheck", "IJKsindModal1", "IJKsindInkremental1", "G2undG3vertauschen1",
          "otherbreakets", "frKommentarebenutzenFagorcontrol1", "donotprocessdeletedlines"}) {
        connect(action(name), &QAction::triggered, this, [this] {
            if (notfirst) DarstellungAktuallisieren();
        });
    }
    Timer4 = new QTimer(this);
    Timer4->setSingleShot(true);
    Timer4->setInterval(10);
    connect(Timer4, &QTimer::timeout, PaintBox1, qOverload<>(&QWidget::update));
    connect(memo1, &TTextEditorLF::OnLineChange, Timer4, qOverload<>(&QTimer::start));
    PaintBox1->caret = [this] { return memo1->buffer().curx; };
    connect(PaintBox1, &TBackplotView::blockPicked, this,
            [this](std::int64_t posvon, std::int64_t posbis) {
                TEditBuffer& doc = memo1->buffer();
                doc.markx = posvon;
                doc.curx = posbis;
                doc.posy = posvon;
                memo1->RepaintAll();
            });
    connect(PaintBox1, &TBackplotView::pointerText, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    storage_ = std::make_unique<TFormStorage>(this, QStringLiteral("Mainform"), StoredProperties());
    optionenStorage_ = std::make_unique<TFormStorage>(
        OptionenForm, QStringLiteral("OptionenForm"),
        QStringList{"Shape1.Color", "Shape2.Color", "Shape3.Color", "Shape4.Color", "Shape5.Color",
                    "Shape6.Color", "FontSize.Value"});
    subprogramStorage_ =
        std::make_unique<TFormStorage>(subprogramFolderForm, QStringLiteral("SubprogramFolderForm"),
                                       QStringList{"DirectoryEdit1.Text"});
    resize(1200, 800);
    nosavenow = false;
}

TMainform::~TMainform() = default;

QString TMainform::SettingsFile(const char* name) const {
    const QString folder = settingsFolder_.isEmpty() ? GetProgramDir(true) : settingsFolder_;
    return folder + QString::fromLatin1(name);
}

QAction* TMainform::action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

QAction* TMainform::AddItem(QMenu* menu, const char* name, const QString& caption,
                            const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

void TMainform::CreatePages() {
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

    auto* split = new QSplitter(Qt::Horizontal, PageControl1);
    memo1 = new TTextEditorLF(split);
    memo1->setObjectName(QStringLiteral("memo1"));
    viewPane = CreateViewPane(split);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({560, 640});
    PageControl1->addTab(split, QStringLiteral("G-Code ansehen"));

    const TDxfOptionsPages pages = TDxfOptionsPages::Create(PageControl1);
    PageControl1->addTab(pages.first, QStringLiteral("Optionen für DXF Umwandlung"));
    PageControl1->addTab(pages.second, QStringLiteral("Optionen für DXF Umwandlung"));
    setCentralWidget(PageControl1);
    PageControl1->setCurrentWidget(split);

    connect(cncBrowser, &TFileBrowserTab::fileActivated, this, [this](const QString& path) {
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
    PaintBox1 = new TBackplotView(pane);
    PaintBox1->SetLines(&interp->lines());
    layout->addWidget(runBar);
    layout->addWidget(viewBar);
    layout->addWidget(PaintBox1, 1);

    struct TRunButton {
        const char* hint;
        const char* caption;
        void (TMainform::*act)();
    };
    const TRunButton runButtons[] = {
        {"Darstellung aktuallisieren", "Neu", &TMainform::DarstellungAktuallisieren},
        {"Berechnung unterbrechen", "Stop", &TMainform::BerechnungUnterbrechen},
        {"Zum Anfang des Programms", "|<", &TMainform::ZumAnfang},
        {"Animieren", ">", &TMainform::Animieren},
        {"Pause", "||", &TMainform::PauseClick},
        {"Eine Zeile weiter", ">|", &TMainform::EineZeileWeiter},
        {"Plot bis zum Cursor", "bis", &TMainform::PlotBisZumCursor},
        {"Plot ab dem Cursor", "ab", &TMainform::PlotAbDemCursor},
        {"Auswahl bzw aktuelle Zeile plotten", "Auswahl", &TMainform::AuswahlPlotten},
    };
    for (const auto& b : runButtons) {
        QAction* a = runBar->addAction(QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.hint));
        a->setObjectName(QString::fromUtf8(b.hint));
        connect(a, &QAction::triggered, this, b.act);
    }
    runBar->addWidget(new QLabel(QStringLiteral(" Verzögerung: "), runBar));
    verzoeg = new QDoubleSpinBox(runBar);
    verzoeg->setObjectName(QStringLiteral("verzoeg"));
    verzoeg->setDecimals(0);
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
             const bool wasOn = CurrentOptions().DiameterMode();
             diameterView = TDiameterView::Radius;
             PaintBox1->ApplyView(TStandardView::LatheRadius);
             PaintBox1->view.diametermode = false;
             if (wasOn) DarstellungAktuallisieren();
         }},
        {"Drehmaschine Durchmesser", "D",
         [this] {
             const bool wasOn = CurrentOptions().DiameterMode();
             diameterView = TDiameterView::Diameter;
             PaintBox1->ApplyView(TStandardView::LatheDiameter);
             PaintBox1->view.diametermode = true;
             if (!wasOn) DarstellungAktuallisieren();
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
        QAction* a = viewBar->addAction(QString::fromUtf8(v.caption));
        a->setToolTip(QString::fromUtf8(v.hint));
        a->setObjectName(QString::fromUtf8(v.hint));
        connect(a, &QAction::triggered, this, v.act);
    }
    viewBar->addSeparator();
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
        QAction* a = viewBar->addAction(QString::fromUtf8(m.caption));
        a->setObjectName(QString::fromLatin1(m.name));
        a->setToolTip(QString::fromUtf8(m.hint));
        a->setCheckable(true);
        a->setChecked(m.mode == TBackplotView::TMouseMode::Rotate);
        modes->addAction(a);
        const auto mode = m.mode;
        connect(a, &QAction::triggered, this, [this, mode] { PaintBox1->mousemode = mode; });
    }
    return pane;
}

void TMainform::CreateMenus() {
    QMenu* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    connect(AddItem(datei, "Neu1", QStringLiteral("Neu"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [this] {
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
    AddItem(datei, "DXFImport1", QStringLiteral("DXF Import..."))->setEnabled(false);
    AddItem(datei, "DXFExport1", QStringLiteral("DXF Export..."))->setEnabled(false);
    datei->addSeparator();
    AddItem(datei, "Druckereinrichten1", QStringLiteral("Drucker einrichten..."))
        ->setEnabled(false);
    AddItem(datei, "Drucken1", QStringLiteral("Drucken"), QKeySequence(Qt::CTRL | Qt::Key_D))
        ->setEnabled(false);
    AddItem(datei, "Backplotdrucken1", QStringLiteral("Backplot drucken"))->setEnabled(false);
    datei->addSeparator();
    QMenu* recentMenu = datei->addMenu(QStringLiteral("Zuletzt geöffnete Dateien"));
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
                if (gotoLineForm->exec() == QDialog::Accepted)
                    GotoLineNumber(gotoLineForm->number(), gotoLineForm->fromNBlocks());
            });
    connect(b, &QMenu::aboutToShow, this, &TMainform::UpdateEditMenu);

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
            [this] { ShowVariablesForm->ShowVariables(interp->variables()); });
    connect(AddItem(berechnen, "Ausdruckberechnen1", QStringLiteral("Ausdruck berechnen...")),
            &QAction::triggered, this, [this] { AusdruckberechnenForm->exec(); });

    QMenu* maschine = menuBar()->addMenu(QStringLiteral("Maschine"));
    auto* machineGroup = new QActionGroup(this);
    for (const auto& r : machineRadios) {
        QAction* a = AddItem(maschine, r.name, QString::fromUtf8(r.caption));
        a->setCheckable(true);
        a->setChecked(r.checked);
        machineGroup->addAction(a);
    }
    maschine->addSeparator();
    for (const auto& c : machineChecks) {
        QAction* a = AddItem(maschine, c.name, QString::fromUtf8(c.caption));
        a->setCheckable(true);
        a->setChecked(c.checked);
    }

    QMenu* optionen = menuBar()->addMenu(QStringLiteral("Optionen"));
    for (const auto& c : optionChecks) {
        QAction* a = AddItem(optionen, c.name, QString::fromUtf8(c.caption));
        a->setCheckable(true);
        a->setChecked(c.checked);
    }
    connect(action("allcaps"), &QAction::toggled, this,
            [this](bool on) { memo1->insertuppercase = on; });
    optionen->addSeparator();
    connect(AddItem(optionen, "OrdnerfrUnterprogramme1",
                    QStringLiteral("Ordner für Unterprogramme...")),
            &QAction::triggered, this, [this] {
                const QString before = subprogramFolderForm->folder();
                if (subprogramFolderForm->exec() != QDialog::Accepted)
                    subprogramFolderForm->setFolder(before);
            });
    connect(AddItem(optionen, "Ansichteinstellungen1", QStringLiteral("Ansichteinstellungen....")),
            &QAction::triggered, this, [this] {
                OptionenForm->exec();
                ApplyViewOptions(); // whichever button closed it
            });

    QMenu* dnc = menuBar()->addMenu(QStringLiteral("DNC"));
    AddItem(dnc, "Senden1", QStringLiteral("Senden"))->setEnabled(false);
    AddItem(dnc, "PortEinstellungen1", QStringLiteral("Port Einstellungen..."))->setEnabled(false);

    QMenu* sprache = menuBar()->addMenu(QStringLiteral("Sprache"));
    auto* languageGroup = new QActionGroup(this);
    for (int i = 0; i < 10; ++i) {
        QAction* a = sprache->addAction(QString::fromUtf8(languages[i]));
        a->setObjectName(QStringLiteral("language%1").arg(i));
        a->setCheckable(true);
        a->setChecked(i == 0);
        a->setEnabled(i == 0);
        languageGroup->addAction(a);
    }
    sprache->addSeparator();
    AddItem(sprache, "bersetzen1", QStringLiteral("Übersetzen..."))->setEnabled(false);

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    connect(AddItem(hilfe, "Hilfe2", QStringLiteral("Hilfe...")), &QAction::triggered, this,
            &TMainform::ShowHelp);
    connect(AddItem(hilfe, "berdasProgramm1", QStringLiteral("Über das Programm...")),
            &QAction::triggered, this, &TMainform::ShowAbout);
}

void TMainform::CreateToolBar() {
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
        QAction* menuItem = action(b.item);
        QAction* button = bar->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.hint));
        button->setToolTip(QString::fromUtf8(b.hint));
        connect(button, &QAction::triggered, menuItem, &QAction::trigger);
    }
}

void TMainform::UpdateEditMenu() {
    action("Rckgngig1")->setEnabled(memo1->CanUndo());
    action("Rckgngigeinzeln1")->setEnabled(memo1->CanUndo());
    action("Wiederholen1")->setEnabled(memo1->CanRedo());
    action("Wiederholeneinzeln1")->setEnabled(memo1->CanRedo());
    const bool selected = memo1->IsSomethingSelected();
    for (const char* name : {"Lschen1", "Ausschneiden1", "Kopieren1", "KopierenmitBinrdaten1"})
        action(name)->setEnabled(selected);
    action("Einfgen1")->setEnabled(memo1->CanPaste());
}

TBracketPairs TMainform::CommentBrackets() const {
    return TBracketPairs::For(action("otherbreakets")->isChecked());
}

void TMainform::ApplyViewOptions() {
    PaintBox1->options.colors = OptionenForm->colors();
    memo1->SetFontSize(OptionenForm->fontSize());
    PaintBox1->Repaint();
}

void TMainform::RenumberBlocks(const TRenumberOptions& options) {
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
    if (!changed) return true;
    const QString text = Text(3);
    const QString caption = Text(4);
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
    const QString name = openDialog ? openDialog()
                                    : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                   QString::fromLatin1(openFilter));
    if (!name.isEmpty()) OpenFileWithName(name);
}

bool TMainform::OpenFileWithName(const QString& sfn) {
    freshloaded = true;
    // Try the file first: a file that cannot be opened must not cost the open document.
    TSourceFile probe;
    if (!probe.Open(QFile::encodeName(sfn).toStdString())) {
        QMessageBox box(QMessageBox::Critical, QString(), memo1->GetTranslation(12),
                        QMessageBox::Ok, this);
        if (!askYesNoCancel) box.exec(); // tests answer dialogs themselves
        return false;
    }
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
    if (!afilename.isEmpty()) return SaveTheFile(afilename);
    return SaveAs();
}

bool TMainform::SaveAs() {
    const QString name = saveDialog ? saveDialog()
                                    : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                                   QString::fromLatin1(saveFilter));
    if (name.isEmpty()) return false;
    QString target = name;
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".nc");
    if (!SaveTheFile(target)) return false;
    afilename = target;
    AddtoFavorites(target);
    SetUnChanged();
    return true;
}

void TMainform::SetChanged() {
    changed = true;
    UpdateCaption();
}

void TMainform::SetUnChanged() {
    changed = false;
    memo1->SetUnChanged();
    UpdateCaption();
}

void TMainform::UpdateCaption() {
    SetCaption(afilename, changed);
}

void TMainform::AddtoFavorites(const QString& s) {
    recent.AddtoFavorites(QFile::encodeName(s).toStdString());
    WriteSettingsFile(QFile::encodeName(SettingsFile("fav.dat")).toStdString(), recent.Serialize());
    UpdateRecentItems();
}

void TMainform::UpdateRecentItems() {
    for (std::size_t i = 0; i < recentItems.size(); ++i) {
        const QString entry = QFile::decodeName(recent.entries()[i].c_str());
        recentItems[i]->setText(entry);
        recentItems[i]->setVisible(!entry.isEmpty());
    }
}

// ---- settings ----------------------------------------------------------------------------

void TMainform::LoadOptions0() {
    languagesetto = 0;
    action("language0")->setChecked(true);
    std::string bytes;
    if (!ReadSettingsFile(QFile::encodeName(SettingsFile("options.dat")).toStdString(), bytes))
        return;
    double* const values[] = {&options.SicherEd, &options.FraesTiefe, &options.VorschubEd,
                              &options.LangAnschnittEd, &options.LangSchnittKreisEd};
    for (int i = 0; i < 5; ++i)
        *values[i] = findChild<QDoubleSpinBox*>(optionValueControls[i])->value();
    options.Parse(bytes);
    languagesetto = options.language;
    dontchlang = true;
    if (QAction* lang = action(QStringLiteral("language%1").arg(languagesetto).toLatin1()))
        lang->setChecked(true);
    dontchlang = false;
    for (int i = 0; i < 5; ++i)
        findChild<QDoubleSpinBox*>(optionValueControls[i])->setValue(*values[i]);
}

void TMainform::SaveOptions() {
    if (nosavenow) return;
    double* const values[] = {&options.SicherEd, &options.FraesTiefe, &options.VorschubEd,
                              &options.LangAnschnittEd, &options.LangSchnittKreisEd};
    for (int i = 0; i < 5; ++i)
        *values[i] = findChild<QDoubleSpinBox*>(optionValueControls[i])->value();
    options.language = languagesetto;
    // A settings file that cannot be written is skipped without a message.
    WriteSettingsFile(QFile::encodeName(SettingsFile("options.dat")).toStdString(),
                      options.Serialize());
}

QStringList TMainform::StoredProperties() {
    QStringList list;
    for (const auto& r : machineRadios)
        list << QString::fromLatin1(r.name) + ".Checked";
    for (const auto& c : machineChecks)
        list << QString::fromLatin1(c.name) + ".Checked";
    for (const auto& c : optionChecks)
        list << QString::fromLatin1(c.name) + ".Checked";
    list << DxfOptionStoredProperties();
    return list;
}

void TMainform::RestoreStoredProperties() {
    QSettings settings(SettingsFile("orvantis.ini"), QSettings::IniFormat);
    storage_->Restore(settings);
    optionenStorage_->Restore(settings);
    subprogramStorage_->Restore(settings);
    ApplyViewOptions();
    memo1->insertuppercase = action("allcaps")->isChecked();
}

void TMainform::SaveStoredProperties() {
    QSettings settings(SettingsFile("orvantis.ini"), QSettings::IniFormat);
    storage_->Save(settings);
    optionenStorage_->Save(settings);
    subprogramStorage_->Save(settings);
    settings.sync();
}

void TMainform::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!notfirst) {
        notfirst = true;
        nosavenow = true;
        RestoreStoredProperties();
        LoadOptions0();
        memo1->InitTranslation();
        std::string bytes;
        if (ReadSettingsFile(QFile::encodeName(SettingsFile("fav.dat")).toStdString(), bytes))
            recent.Parse(bytes);
        UpdateRecentItems();
        maincap = Text(58);
        PageControl1->setTabVisible(0, false);
        SetUnChanged();
        nosavenow = false;
        if (!startfile.isEmpty()) OpenFileWithName(startfile);
    }
    memo1->setFocus();
}

void TMainform::closeEvent(QCloseEvent* event) {
    if (!AskToSave()) {
        event->ignore();
        return;
    }
    SaveOptions();
    SaveStoredProperties();
    event->accept();
}

void TMainform::ShowHelp() {
    // The manual is installed beside the program, or found in the source tree.
    const QStringList candidates = {
        progpath + "../share/orvantis/help/index.html",
        progpath + "help/index.html",
        QStringLiteral(ORVANTIS_SOURCE_DIR "/resources/help/index.html"),
    };
    for (const QString& c : candidates)
        if (QFileInfo::exists(c)) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(c).absoluteFilePath()));
            return;
        }
}

void TMainform::ShowAbout() {
    QMessageBox::about(this, QStringLiteral("Info"),
                       QStringLiteral("<h3>Orvantis</h3><p>Werkbank für CNC-Programme: "
                                      "Editor, Backplot, DXF-Umwandlung und DNC.</p>"));
}

// ---- the interpreter run -----------------------------------------------------------------

void TMainform::StandardView(TStandardView which) {
    const bool wasOn = CurrentOptions().DiameterMode();
    diameterView = TDiameterView::FromMenu;
    PaintBox1->ApplyView(which);
    PaintBox1->view.diametermode = CurrentOptions().DiameterMode();
    PaintBox1->Repaint();
    if (wasOn) DarstellungAktuallisieren();
}

TInterpreterOptions TMainform::CurrentOptions() const {
    TInterpreterOptions o;
    if (action("Dreh1")->isChecked()) o.machine = TMachine::LatheA;
    if (action("Dreh2")->isChecked()) o.machine = TMachine::LatheB;
    if (action("ESSICode1")->isChecked()) o.machine = TMachine::Essi;
    o.diameter = action("DurchmesserstattRadiusModusfrLathe1")->isChecked();
    o.haas = action("Haas")->isChecked();
    o.ijkAbsolute = action("absolutecheck")->isChecked();
    o.ijkModal = action("IJKsindModal1")->isChecked();
    o.ijkIncremental = action("IJKsindInkremental1")->isChecked();
    o.swapArcs = action("G2undG3vertauschen1")->isChecked();
    o.semicolonComments = action("frKommentarebenutzenFagorcontrol1")->isChecked();
    o.squareComments = action("otherbreakets")->isChecked();
    o.skipDeleted = action("donotprocessdeletedlines")->isChecked();
    o.subprogramFolder = QFile::encodeName(subprogramFolderForm->folder()).toStdString();
    o.showSubprograms = action("showsubs")->isChecked();
    o.diameterView = diameterView;
    o.colors = PaintBox1->options.colors;
    return o;
}

void TMainform::CalcBtnClick() {
    if (interp->inrender()) return;
    control().verzoeg = verzoeg->value();
    lastrun = interp->CalcBtnClick(memo1->buffer());
}

void TMainform::Memo1Change() {
    SetChanged();
    // An edit ends a run at once; with automatic refresh a new one follows the last edit.
    if (interp->inrender()) {
        control().pause = false;
        control().breakprogram = true;
    }
    // The timer fires after the ended run has returned, so it may be started during one.
    if (action("Ansichtautomatischaktuallisieren1")->isChecked()) Timer2->start();
}

void TMainform::DarstellungAktuallisieren() {
    control().pause = false;
    control().animatesleep = 0;
    if (interp->inrender()) { // end this run; the new one starts once it has returned
        control().breakprogram = true;
        Timer2->start(10);
        return;
    }
    CalcBtnClick();
}

void TMainform::BerechnungUnterbrechen() {
    control().breakprogram = true;
    control().pause = false;
}

void TMainform::ZumAnfang() {
    control().pause = false;
    control().breakprogram = true;
    Timer8->start();
}

void TMainform::Animieren() {
    if (interp->inrender() && control().pause) {
        control().pause = false;
        return;
    }
    control().animatesleep = 100;
    CalcBtnClick();
}

void TMainform::PauseClick() {
    if (interp->inrender()) control().pause = true;
}

void TMainform::EineZeileWeiter() {
    control().pause = true;
    control().animatesleep = 100;
    if (interp->inrender())
        control().oneline = true;
    else
        CalcBtnClick();
}

bool TMainform::EndRunForPlot(QTimer* deferred) {
    if (!interp->inrender()) return false;
    control().pause = false;
    control().breakprogram = true;
    oposy2 = memo1->buffer().posy;
    ocurx2 = memo1->buffer().curx;
    deferred->start();
    return true;
}

void TMainform::PlotBisZumCursor() {
    if (EndRunForPlot(Timer5)) return;
    control().animatesleep = 0;
    control().plotbis = memo1->buffer().curx;
    CalcBtnClick();
}

void TMainform::PlotAbDemCursor() {
    if (EndRunForPlot(Timer6)) return;
    control().animatesleep = 0;
    control().plotvon = memo1->buffer().curx;
    CalcBtnClick();
}

void TMainform::AuswahlPlotten() {
    const bool deferred = auswahlDeferred_;
    auswahlDeferred_ = false;
    if (EndRunForPlot(Timer7)) return;
    control().pause = false;
    control().animatesleep = 0;
    const TEditBuffer& doc = memo1->buffer();
    control().plotvon = deferred ? doc.curx : std::min(doc.curx, doc.markx);
    control().plotbis = deferred ? doc.curx : std::max(doc.curx, doc.markx);
    CalcBtnClick();
}

void TMainform::RunStarted() {
    PaintBox1->BeginLive();
}

void TMainform::ProcessMessages(TRunControl& c) {
    // Events every block would cost more than the run itself on big programs: every 15 ms
    // is enough for typing and buttons; while animating or stepping every block counts.
    const bool everyBlock = c.animatesleep > 0 || c.pause;
    if (!everyBlock && (++blocksSinceClock_ & 63) != 0) return; // the clock costs too
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    const auto now = std::uint64_t(clock.elapsed());
    if (c.animatesleep <= 0 && !c.pause && now - lastEvents_ < 15) return;
    lastEvents_ = now;
    c.verzoeg = verzoeg->value();
    PaintBox1->FlushLive(everyBlock); // animating or stepping: show every block
    QCoreApplication::processEvents();
    // The records since this update are drawn on the second core while the run goes on.
    if (c.animatesleep <= 0 && !c.pause && !c.breakprogram) PaintBox1->StartLiveBatch();
}

void TMainform::WaitMessages(TRunControl&) {
    PaintBox1->FlushLive(true);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void TMainform::MarkLine(TEditBuffer& editor) {
    editor.MarkLine();
    if (&editor == &memo1->buffer()) {
        memo1->RepaintAll();
        return;
    }
    // A subprogram file: its shown editor reads the same file; select the same line there.
    for (const TShownSubprogram& s : subprograms_) {
        if (s.file != &editor || !s.editor) continue;
        TEditBuffer& shown = s.editor->buffer();
        const TLineCursor& c = editor.linecursor();
        shown.linecursor().SeekLine(c.olpos, c.alinenr);
        shown.linecursor().NextLine();
        shown.MarkLine();
        s.editor->RepaintAll();
    }
}

TTextEditorLF* TMainform::ShownEditor() const {
    for (auto it = subprograms_.rbegin(); it != subprograms_.rend(); ++it)
        if (it->editor) return it->editor;
    return memo1;
}

void TMainform::SetCaption(const QString& path, bool isChanged) {
    const QString name = path.isEmpty() ? Text(5) : QFileInfo(path).fileName();
    setWindowTitle(maincap + " - [" + name + (isChanged ? "*]" : "]"));
}

void TMainform::SubprogramOpened(TEditBuffer& file) {
    // The caption names the subprogram file while it runs. The window's own file name stays
    // the main program's, so that saving during a run still writes the main program.
    const QString path = QFile::decodeName(file.afilename.c_str());
    SetCaption(path, false);
    TTextEditorLF* shown = nullptr;
    if (action("showsubs")->isChecked()) {
        // A view of the file in place of the editor shown so far. It takes no input: the
        // file is only read, and edits in a view that closes with the return would be lost.
        TTextEditorLF* before = ShownEditor();
        auto* split = static_cast<QSplitter*>(memo1->parentWidget());
        shown = new TTextEditorLF(split);
        shown->setObjectName(QStringLiteral("subprogramEditor"));
        shown->doCNCHilight = true;
        shown->setdonotsetcaption0(true);
        shown->OpenFileWithName(path);
        shown->setEnabled(false);
        split->insertWidget(split->indexOf(before), shown);
        before->hide();
        shown->show();
    }
    subprograms_.push_back({&file, shown});
}

void TMainform::SubprogramClosed(TEditBuffer& file, TEditBuffer& back, const std::string& filename,
                                 bool isChanged) {
    if (subprograms_.empty() || subprograms_.back().file != &file) return;
    TTextEditorLF* shown = subprograms_.back().editor;
    subprograms_.pop_back();
    if (shown) {
        ShownEditor()->show();
        // At once, not later: a run may open and close a file many thousand times before
        // the event loop could delete them.
        delete shown;
    }
    if (&back == &memo1->buffer())
        UpdateCaption();
    else
        SetCaption(QFile::decodeName(filename.c_str()), isChanged);
}

void TMainform::ListWillChange() {
    PaintBox1->JoinLive();
}

void TMainform::RecordsMoved() {
    // A work offset, shift, preset or unit change re-expressed the path drawn so far.
    PaintBox1->RedrawLive();
}

void TMainform::Sleep(int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds && !control().breakprogram)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, milliseconds - t.elapsed())));
}

void TMainform::RunFinished(const TRunResult& result) {
    PaintBox1->EndLive();
    // The picture stops where the run failed: say where and why.
    if (result.end == TRunEnd::Failed)
        statusBar()->showMessage(QStringLiteral("Berechnung abgebrochen in Zeile %1: %2")
                                     .arg(result.failedLine + 1)
                                     .arg(QString::fromStdString(result.failure)),
                                 15000);
}

void TMainform::VariableAssigned(int n, double value) {
    ShowVariablesForm->VariableAssigned(n, value);
}

void TMainform::MacroOutput(const std::string& caption, const std::string& text) {
    if (askYesNoCancel) return; // tests: no modal boxes
    QMessageBox::information(this, QString::fromLatin1(caption.c_str()),
                             QString::fromLatin1(text.c_str()));
}
