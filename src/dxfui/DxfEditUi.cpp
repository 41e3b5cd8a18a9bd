/*
 * Builds the editing side of the DXF window: a layer dialog and a controller that adds menus and
 * property boxes to the main form and watches its close and paint-box mouse events. The layer
 * dialog copies every layer's state into `rows_`, changes only those copies, and writes them back
 * in `Apply`, merging the resulting undo steps into one. The controller reaches the document
 * through the tools UI's editor. Most changes end in `Edited`, which resets the tool machine,
 * repaints everything, updates the caption and refills the property boxes. `page_` is created last
 * in the constructor, and the menu handlers use it only when triggered.
 */
#include "dxfui/DxfEditUi.h"
#include "widgets/UiText.h"

#include "common/MessageTable.h"
#include "common/Translate.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfPageForms.h"
#include "dxfui/DxfToolsUi.h"
#include "widgets/NumberField.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

// Line weights in hundredths of a millimetre, so 25 is shown as "0.25 mm". Box index i maps to
// entry i, except that index 0 is sent to the editor as -1.
const int dxfLineWeightCodes[23] = {-3, 0,  5,  9,  13,  15,  20,  25,  30,  35,  40, 50,
                                    60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

namespace {

// The text of numbered message `n` from the message table.
QString Msg(int n) {
    return QString::fromStdString(GetMessageText(n));
}

// Negative codes give the translated "Standard"; other codes are divided by 100 with two decimals,
// so 211 becomes "2.11 mm".
QString WeightText(int code) {
    if (code < 0) return Tr("Standard");
    return QString::number(code / 100.0, 'f', 2) + QStringLiteral(" mm");
}

// Colors 1 to 9 take messages 32 to 40; any other value is shown as its number, e.g. 256 as "256".
QString ColorName(int c) {
    return c >= 1 && c <= 9 ? Msg(31 + c) : QString::number(c);
}

// Column indexes of the layer table; cCount (8) is the column count. Fill writes columns 1 to 7 in
// this order.
enum TColumn { cName, cColor, cVisible, cFrozen, cLocked, cLtype, cWeight, cPlot, cCount };

} // namespace

// ---------------------------------------------------------------------------------------
// Layer dialog

TLayerForm::TLayerForm(TDxfEditor& editor, const TDxfDocument& doc, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setWindowTitle(QStringLiteral("Ebenen"));
    setObjectName(QStringLiteral("LayerForm"));
    // Row i holds the state of layer i; Apply writes row i back to layer index i, so this order
    // must be kept.
    for (std::int32_t i = 0; i < std::int32_t(doc.layers.size()); ++i)
        rows_.push_back(editor.LayerState(i));
    auto* column = new QVBoxLayout(this);
    LayerList = new QTableWidget(int(rows_.size()), cCount, this);
    LayerList->setObjectName(QStringLiteral("LayerList"));
    LayerList->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Farbe"), QStringLiteral("Sichtbar"),
         QStringLiteral("Gefroren"), QStringLiteral("Gesperrt"), QStringLiteral("Linienstil"),
         QStringLiteral("Linienbreite"), QStringLiteral("Plotten")});
    LayerList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LayerList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be typed into: the buttons change `rows_`, and Fill rewrites the cells from it.
    LayerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The name column is filled only here; Fill never touches column 0.
    for (std::size_t i = 0; i < doc.layers.size(); ++i)
        LayerList->setItem(int(i), cName,
                           new QTableWidgetItem(QString::fromStdString(doc.layers[i].name)));
    column->addWidget(LayerList);

    auto* colors = new QComboBox(this);
    for (int c = 1; c <= 9; ++c)
        colors->addItem(ColorName(c), c);
    auto* ltypes = new QComboBox(this);
    // ByLayer and ByBlock are left out, ignoring case; `compare` returns nonzero when the strings
    // differ.
    for (const TLineType& t : doc.linetype)
        if (QString::fromStdString(t.name).compare(QStringLiteral("ByLayer"),
                                                   Qt::CaseInsensitive) &&
            QString::fromStdString(t.name).compare(QStringLiteral("ByBlock"), Qt::CaseInsensitive))
            ltypes->addItem(QString::fromStdString(t.name));
    auto* weights = new QComboBox(this);
    // Each entry's data is the code itself, including -3 for the first entry.
    for (int code : dxfLineWeightCodes)
        weights->addItem(WeightText(code), code);
    auto* row = new QHBoxLayout;
    // Adds a button to whatever layout `row` points to at call time; `row` is captured by
    // reference, so buttons made after the reassignment go into the second row.
    auto button = [&](const char* name, const QString& text, auto&& f) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, f);
        row->addWidget(b);
    };
    // Pointer into `rows_` for the selected row, or null when nothing is selected. The pointer
    // stays valid because `rows_` is never resized after the constructor.
    auto current = [this]() -> TDxfEditor::TLayerChange* {
        const int r = LayerList->currentRow();
        return r >= 0 && std::size_t(r) < rows_.size() ? &rows_[std::size_t(r)] : nullptr;
    };
    row->addWidget(colors);
    // The set buttons change only the copy in `rows_`; the document is not written until Apply.
    button("FarbeBtn", QStringLiteral("Farbe setzen"), [this, current, colors] {
        if (auto* c = current()) c->color = colors->currentData().toInt();
        Fill();
    });
    row->addWidget(ltypes);
    button("LinienstilBtn", QStringLiteral("Linienstil setzen"), [this, current, ltypes] {
        // An empty line-type text is ignored. The box is empty when the document has only ByLayer
        // and ByBlock.
        if (auto* c = current(); c && !ltypes->currentText().isEmpty())
            c->ltname = ltypes->currentText().toStdString();
        Fill();
    });
    row->addWidget(weights);
    button("LinienbreiteBtn", QStringLiteral("Linienbreite setzen"), [this, current, weights] {
        if (auto* c = current()) c->lineweight = weights->currentData().toInt();
        Fill();
    });
    column->addLayout(row);
    row = new QHBoxLayout;
    button("SichtbarBtn", QStringLiteral("Sichtbar/Unsichtbar"), [this] { Toggle(cVisible); });
    button("FrierenBtn", QStringLiteral("Frieren/Tauen"), [this] { Toggle(cFrozen); });
    button("SperrenBtn", QStringLiteral("Sperren/Entsperren"), [this] { Toggle(cLocked); });
    button("PlottenBtn", QStringLiteral("Plotten an/aus"), [this] { Toggle(cPlot); });
    // LayerDialog calls Apply after exec however the dialog was closed.
    button("OkBtn", QStringLiteral("OK"), [this] { accept(); });
    column->addLayout(row);
    Fill();
    // Selects the first layer so the buttons act on something straight away.
    if (!rows_.empty()) LayerList->selectRow(0);
    resize(900, 400);
}

// Rebuilds the cells so the translated texts (Tr) follow the new language.
void TLayerForm::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) Fill();
    QDialog::changeEvent(e);
}

// Creates fresh items for columns 1 to 7 of every row; the table deletes the items they replace.
void TLayerForm::Fill() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TDxfEditor::TLayerChange& c = rows_[i];
        const QString cells[] = {
            ColorName(c.color),
            c.visible ? Msg(42) : Msg(41),
            c.frozen ? Tr("Gefroren") : Tr("Getaut"),
            c.locked ? Msg(43) : Msg(44),
            QString::fromStdString(c.ltname),
            WeightText(c.lineweight),
            c.plot ? Tr("Ja") : Tr("Nein"),
        };
        // Offset by one because column 0 holds the name.
        for (int k = 0; k < 7; ++k)
            LayerList->setItem(int(i), k + 1, new QTableWidgetItem(cells[k]));
    }
}

// Only the four toggle columns change a flag; any other column value just refills the table.
void TLayerForm::Toggle(int column) {
    const int r = LayerList->currentRow();
    if (r < 0 || std::size_t(r) >= rows_.size()) return;
    TDxfEditor::TLayerChange& c = rows_[std::size_t(r)];
    if (column == cVisible) c.visible = !c.visible;
    if (column == cFrozen) c.frozen = !c.frozen;
    if (column == cLocked) c.locked = !c.locked;
    if (column == cPlot) c.plot = !c.plot;
    Fill();
}

// Returns a copy; later changes in the dialog do not reach it.
std::vector<TDxfEditor::TLayerChange> TLayerForm::Changes() const {
    return rows_;
}

// Each SetLayer call is written before `|| any`, so every row is written even after an earlier row
// reported a change.
bool TLayerForm::Apply() {
    // One layer after another; each write parses again, layer indexes stay.
    bool any = false;
    const std::size_t before = editor_.undos.size();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        any = editor_.SetLayer(std::int32_t(i), rows_[i]) || any;
    // One undo step for the whole dialog.
    if (editor_.undos.size() > before + 1) {
        // Example: before = 4 and three layers changed gives 7 steps. The actions of steps 4, 5
        // and 6 are moved into one step in order, the list is cut back to 4, and the merged step
        // is pushed, giving 5. A single new step is left alone.
        tundo merged;
        for (std::size_t s = before; s < editor_.undos.size(); ++s)
            for (taction& a : editor_.undos[s].actions)
                merged.actions.push_back(std::move(a));
        editor_.undos.resize(before);
        editor_.PushStep(std::move(merged));
    }
    return any;
}

// ---------------------------------------------------------------------------------------
// Menus

TDxfEditUi::TDxfEditUi(TDXFMainForm* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("DxfEditUi"));
    // Hit test for the picker in the tab shown, using the form's walk index; x and y are drawing
    // coordinates.
    picker.outline = [this](double x, double y, double tolerance) {
        return DrawnObjectAt(form_->document(), form_->view().tab, x, y, tolerance,
                             form_->walkIndex());
    };
    QMenuBar* bar = form->menuBar();
    // Object names with "Dxf" where the main window has the same entry: the main window
    // finds its own actions by name among all its children, this window included.
    QMenu* datei = new QMenu(QStringLiteral("Datei"), form);
    datei->setObjectName(QStringLiteral("Datei1"));
    // Puts "Datei" before the first existing menu so it comes first; on an empty bar, nullptr
    // appends it.
    bar->insertMenu(bar->actions().isEmpty() ? nullptr : bar->actions().front(), datei);
    // Returns the action so a shortcut can be set on it.
    auto add = [this](QMenu* m, const char* name, const QString& text, auto&& f) {
        QAction* a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    add(datei, "NeueDXFDatei1", QStringLiteral("Neue DXF Datei"), [this] { NewDrawing(true); });
    add(datei, "NeueDXFDateiR12ohneSplineohneEllipseusw1",
        QStringLiteral("Neue DXF Datei (R12 ohne Spline/ohne Ellipse usw.)"),
        [this] { NewDrawing(false); });
    // The save question comes first. The boxes are refilled only when a file was chosen and
    // opened, since only then do the document's tables change.
    add(datei, "DxfOeffnen1", QStringLiteral("Öffnen..."), [this] {
        if (!AskSave()) return;
        const QString name = QFileDialog::getOpenFileName(
            form_, QStringLiteral("Öffnen"), QString(), QStringLiteral("DXF-Dateien (*.dxf)"));
        if (!name.isEmpty() && form_->OpenFile(name)) FillBoxes();
    });
    add(datei, "DxfSpeichern1", QStringLiteral("Speichern"), [this] {
        SaveFile();
    })->setShortcut(QKeySequence::Save);
    add(datei, "DxfSpeichernunter1", QStringLiteral("Speichern unter..."),
        [this] { SaveFileAs(); });
    datei->addSeparator();
    // `page_` is still null while this runs; the handler reads it only when the menu entry is
    // triggered.
    add(datei, "Seiteeinrichten1", QStringLiteral("Seite einrichten..."),
        [this] { page_->Seiteeinrichten1Click(); });
    add(datei, "DxfDrucken1", QStringLiteral("Drucken..."), [this] { page_->Drucken1Click(); });

    // Reuses an existing "Bearbeiten" menu, found by its text, or adds one at the end.
    QMenu* bearbeiten = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == QStringLiteral("Bearbeiten")) bearbeiten = a->menu();
    if (!bearbeiten) bearbeiten = bar->addMenu(QStringLiteral("Bearbeiten"));
    add(bearbeiten, "DxfLschen1", QStringLiteral("Löschen"), [this] {
        if (editor().Loeschen()) Edited();
    })->setShortcut(QKeySequence::Delete);
    // Selecting changes only what is drawn, so the handler repaints all objects without going
    // through Edited.
    add(bearbeiten, "AllesAuswhlen1", QStringLiteral("Alles Auswählen"), [this] {
        editor().SelectAll();
        form_->DocumentEdited(-1);
    })->setShortcut(QKeySequence::SelectAll);
    add(bearbeiten, "Nichtsauswhlen1", QStringLiteral("Nichts auswählen"), [this] {
        editor().SelectNone();
        form_->DocumentEdited(-1);
    });

    QMenu* format = bar->addMenu(QStringLiteral("Format"));
    format->setObjectName(QStringLiteral("Format1"));
    add(format, "LayerBtn", QStringLiteral("Ebenen..."), [this] { LayerDialog(); });
    add(format, "Viewporthinzufgen1", QStringLiteral("Viewport hinzufügen..."),
        [this] { page_->Viewporthinzufgen1Click(); });

    // The property boxes: they show the drawing's tables and apply to the selection.
    QToolBar* props = new QToolBar(QStringLiteral("Eigenschaften"), form);
    props->setObjectName(QStringLiteral("PropertyBar"));
    form->addToolBar(Qt::TopToolBarArea, props);
    LayerCombo = new QComboBox(props);
    LayerCombo->setObjectName(QStringLiteral("LayerCombo"));
    ColorComboBox = new QComboBox(props);
    ColorComboBox->setObjectName(QStringLiteral("ColorComboBox"));
    LineCombo = new QComboBox(props);
    LineCombo->setObjectName(QStringLiteral("LineCombo"));
    LineWeightBox = new QComboBox(props);
    LineWeightBox->setObjectName(QStringLiteral("LineWeightBox"));
    for (QComboBox* b : {LayerCombo, ColorComboBox, LineCombo, LineWeightBox})
        props->addWidget(b);
    // The `filling_` check keeps the rebuild in FillBoxes from being taken as a user choice.
    connect(LayerCombo, &QComboBox::activated, this, [this](int) {
        if (!filling_ && editor().SetLayerForObjects(LayerCombo->currentText().toStdString()))
            Edited();
    });
    connect(ColorComboBox, &QComboBox::activated, this, [this](int i) {
        if (filling_) return;
        // Matches the order in FillBoxes: index 0 ("Wie Ebene") gives 256, index 1 ("Wie Block")
        // gives 0, and indexes 2 to 10 give colors 1 to 9, e.g. index 4 gives 3.
        const int color = i == 0 ? 256 : i == 1 ? 0 : i - 1;
        if (editor().SetColorForObjects(color)) Edited();
    });
    connect(LineCombo, &QComboBox::activated, this, [this](int) {
        if (!filling_ && editor().SetLineTypeForObjects(LineCombo->currentText().toStdString()))
            Edited();
    });
    connect(LineWeightBox, &QComboBox::activated, this, [this](int i) {
        // With a document version of 1009 or lower, message 27 is shown and nothing changes.
        // Otherwise index 7 sends code 25, and index 0 sends -1.
        if (filling_ || i < 0 || i >= 23) return;
        if (form_->document().cadver <= 1009) {
            QMessageBox::critical(form_, form_->windowTitle(), Msg(27));
            return;
        }
        if (editor().SetLeineWeightForObjects(i == 0 ? -1 : dxfLineWeightCodes[i])) Edited();
    });
    // Tab switches go through TabShown, which may record an undo step.
    connect(form->tabs(), &QTabBar::currentChanged, this, &TDxfEditUi::TabShown);
    // The form filter handles the close question; the paint-box filter handles picking, the
    // selection window and double clicks on texts.
    form->installEventFilter(this);
    box_ = form->paintBox();
    box_->installEventFilter(this);
    // The boxes are filled before the page UI exists. The page UI gets Edited as its callback, so
    // its changes refresh the window the same way.
    FillBoxes();
    page_ = new TDxfPageUi(*form, this, [this] { Edited(); });
}

// The editor belongs to the tools UI, so `form_->tools()` must be set before any menu or event
// uses it.
TDxfEditor& TDxfEditUi::editor() {
    return form_->tools()->editor();
}

// `filling_` mutes the box handlers while the lists are cleared and filled. The boxes list the
// document's tables; they do not show the selection's values.
void TDxfEditUi::FillBoxes() {
    filling_ = true;
    const TDxfDocument& doc = form_->document();
    LayerCombo->clear();
    for (const TLayer& l : doc.layers)
        LayerCombo->addItem(QString::fromStdString(l.name));
    ColorComboBox->clear();
    ColorComboBox->addItem(QStringLiteral("Wie Ebene"));
    ColorComboBox->addItem(QStringLiteral("Wie Block"));
    // The same order that the ColorComboBox handler decodes.
    for (int c = 1; c <= 9; ++c)
        ColorComboBox->addItem(ColorName(c));
    LineCombo->clear();
    for (const TLineType& t : doc.linetype)
        LineCombo->addItem(QString::fromStdString(t.name));
    LineWeightBox->clear();
    LineWeightBox->addItem(QStringLiteral("Wie Ebene"));
    for (int i = 1; i < 23; ++i)
        LineWeightBox->addItem(WeightText(dxfLineWeightCodes[i]));
    filling_ = false;
}

// The tool machine is told first, then every object is repainted, then the caption and the boxes
// follow the new document.
void TDxfEditUi::Edited() {
    form_->tools()->machine().DocumentReplaced();
    form_->DocumentEdited(-1);
    form_->tools()->UpdateCaption();
    FillBoxes();
}

// The dialog lives on the stack. The extra button is appended to its layout and closes it with
// `wantNew` set.
void TDxfEditUi::LayerDialog() {
    TLayerForm d(editor(), form_->document(), form_);
    auto* neu = new QPushButton(Tr("Neue Ebene..."), &d);
    neu->setObjectName(QStringLiteral("NeueEbeneBtn"));
    bool wantNew = false;
    connect(neu, &QPushButton::clicked, &d, [&] {
        wantNew = true;
        d.accept();
    });
    d.layout()->addWidget(neu);
    d.exec();
    // Layer changes are written before the new name is asked for, so the dialog's edits and a new
    // layer both count toward `changed`.
    bool changed = d.Apply();
    if (wantNew) {
        const QString name = QInputDialog::getText(form_, Tr("Neue Ebene hinzufügen"), Tr("Name"));
        if (name.trimmed().isEmpty()) {
            QMessageBox::critical(form_, form_->windowTitle(), Msg(46));
        } else {
            // Defaults to "Continuous", but uses the document's own spelling when a line type
            // matches ignoring case.
            std::string lt = "Continuous";
            for (const TLineType& t : form_->document().linetype)
                if (QString::fromStdString(t.name).compare(QStringLiteral("Continuous"),
                                                           Qt::CaseInsensitive) == 0)
                    lt = t.name;
            // Ok marks the drawing changed; Exists shows message 45; any other result shows the
            // invalid-name message.
            switch (editor().AddNewLayer(name.toStdString(), lt, -3, 7)) {
            case TDxfEditor::TTableResult::Ok:
                changed = true;
                break;
            case TDxfEditor::TTableResult::Exists:
                QMessageBox::critical(form_, form_->windowTitle(), Msg(45));
                break;
            default:
                QMessageBox::critical(form_, form_->windowTitle(),
                                      QStringLiteral("Dieser Name ist als Ebene nicht möglich."));
                break;
            }
        }
    }
    if (changed) Edited();
}

// SwitchTab may record an undo step; only a change in the step count triggers Edited.
void TDxfEditUi::TabShown(int tab) {
    const std::size_t steps = editor().undos.size();
    editor().SwitchTab(tab);
    if (editor().undos.size() != steps) Edited();
}

// Unchanged drawings pass at once. A nonzero `fixedAnswer` replaces the question. Yes returns the
// save's result, No returns true, and Cancel or anything else returns false.
bool TDxfEditUi::AskSave() {
    if (!editor().changed) return true;
    int answer = fixedAnswer;
    if (!answer)
        answer = QMessageBox::question(form_, Msg(26), Msg(25),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) return SaveFile();
    return answer == QMessageBox::No;
}

// Without a file name this falls back to Save As.
bool TDxfEditUi::SaveFile() {
    if (editor().afilename.empty()) return SaveFileAs();
    return SaveFileUnder(QString::fromStdString(editor().afilename));
}

bool TDxfEditUi::SaveFileAs() {
    QString name = useFixedSaveName
                       ? fixedSaveName
                       : QFileDialog::getSaveFileName(form_, QStringLiteral("Speichern unter"),
                                                      QString::fromStdString(editor().afilename),
                                                      QStringLiteral("DXF Dateien (*.dxf)"));
    if (name.isEmpty()) return false; // cancelled: still changed, same name
    // "plan" becomes "plan.dxf"; "PLAN.DXF" is kept as is because the check ignores case.
    if (!name.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive)) name += QStringLiteral(".dxf");
    return SaveFileUnder(name);
}

// On failure shows message 24 followed by the name; the caption is updated only after a successful
// save.
bool TDxfEditUi::SaveFileUnder(const QString& name) {
    if (!editor().SaveFileUnder(name.toStdString())) {
        QMessageBox::critical(form_, form_->windowTitle(), Msg(24) + name);
        return false;
    }
    form_->tools()->UpdateCaption();
    return true;
}

// The template bytes are parsed into a new document that the form takes over. The boxes are
// refilled because its tables are new.
void TDxfEditUi::NewDrawing(bool newer) {
    if (!AskSave()) return;
    TDxfDocument doc;
    doc.LoadBytes(DxfTemplate(newer));
    form_->SetDocument(std::move(doc));
    FillBoxes();
}

bool TDxfEditUi::Print(const QString& pdf) {
    return page_->PrintTo(pdf);
}

// Width and height are at least 1, so a collapsed paint box never gives a zero size.
TDxfScreen TDxfEditUi::Screen() const {
    TDxfScreen s;
    s.zoomedvalue = form_->view().zoomedvalue;
    s.scrollx = form_->view().scrollx;
    s.scrolly = form_->view().scrolly;
    s.width = std::max(1, form_->paintBox()->width());
    s.height = std::max(1, form_->paintBox()->height());
    return s;
}

// Checks the bounds against `anzpoly` before indexing `polys`.
bool TDxfEditUi::ViewportAt(std::int32_t k) const {
    const TDxfDocument& d = form_->document();
    return k >= 0 && k < d.anzpoly && d.polys[std::size_t(k)].isviewport;
}

// Returns false for indexes out of range and for objects that are not texts. `\P` paragraph marks
// become line breaks in the editor. A height of 0 or less starts at 1, and a rotation that is not
// finite starts at 0.
bool TDxfEditUi::EditText(std::int32_t k) {
    const TDxfDocument& doc = form_->document();
    if (k < 0 || k >= doc.anzpoly || !doc.polys[std::size_t(k)].istext) return false;
    const tpoly& p = doc.polys[std::size_t(k)];
    QString text = QString::fromStdString(doc.Details(k).textstr);
    text.replace(QStringLiteral("\\P"), QStringLiteral("\n"));
    QDialog d(form_);
    d.setObjectName(QStringLiteral("EditTextForm"));
    d.setWindowTitle(QStringLiteral("Text bearbeiten"));
    auto* form = new QFormLayout(&d);
    auto* memo = new QPlainTextEdit(text, &d);
    memo->setObjectName(QStringLiteral("Memo1"));
    auto* height = new TNumberField(&d);
    height->setObjectName(QStringLiteral("HeightEd"));
    height->setRange(0.0001, 1e6);
    height->setDecimals(4);
    height->setValue(p.radius > 0 ? p.radius : 1);
    auto* angle = new TNumberField(&d);
    angle->setObjectName(QStringLiteral("AngleEd"));
    angle->setRange(-360, 360);
    angle->setDecimals(4);
    angle->setValue(std::isfinite(p.rotation) ? p.rotation : 0);
    form->addRow(memo);
    form->addRow(QStringLiteral("Höhe"), height);
    form->addRow(QStringLiteral("Winkel"), angle);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // A set `execTextDialog` answers instead of showing the dialog.
    const bool ok = execTextDialog ? execTextDialog(d) : d.exec() == QDialog::Accepted;
    if (!ok) return false;
    form_->tools()->machine().SetAlltoFalse();
    // A false result from ChangeText returns false without Edited, so nothing is repainted.
    if (!editor().ChangeText(k, memo->toPlainText().toStdString(), height->value(), angle->value()))
        return false;
    Edited();
    return true;
}

// XOR drawing shows the rectangle on any background; the normal composition mode is restored
// afterwards. A null band draws nothing.
void TDxfEditUi::PaintOverlay(QPainter& p) const {
    if (band_.isNull()) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, bandDashed_ ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Refusing the save question ignores the close event and consumes it, so the window stays open.
bool TDxfEditUi::eventFilter(QObject* o, QEvent* e) {
    if (o == form_ && e->type() == QEvent::Close && !AskSave()) {
        e->ignore();
        return true;
    }
    // Only pointers are compared: events also come while the window is being destroyed.
    if (o == box_ && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        !form_->tools()->machine().tool()) {
        // A double click on a text opens it for editing.
        const TDxfScreen s = Screen();
        const QPointF at = static_cast<QMouseEvent*>(e)->position();
        // The tolerance is 3 pixels in drawing units; `zoomedvalue` is a percentage, so at 200 it
        // is 1.5. Locked texts are not opened, and double clicks count only while no tool is
        // active.
        const std::int32_t k =
            DrawnObjectAt(form_->document(), form_->view().tab, s.X(at.x()), s.Y(at.y()),
                          3 / (s.zoomedvalue / 100), form_->walkIndex());
        if (k >= 0 && k < form_->document().anzpoly &&
            form_->document().polys[std::size_t(k)].istext &&
            !form_->document().polys[std::size_t(k)].locked) {
            EditText(k);
            return true;
        }
        return QObject::eventFilter(o, e);
    }
    if (o == box_ && e->type() == QEvent::MouseMove) {
        // The band is worked out again on every move; the box is repainted only when it changed.
        // It is dashed when the cursor is left of the start point.
        const QRectF was = band_;
        band_ = QRectF();
        if (picker.inmassselect && !form_->tools()->machine().tool()) {
            const TDxfScreen s = Screen();
            const QPointF at = static_cast<QMouseEvent*>(e)->position();
            const QPointF start(s.SX(picker.linesx), s.SY(picker.linesy));
            band_ = QRectF(start, at).normalized();
            bandDashed_ = at.x() < start.x();
        }
        if (band_ != was) form_->paintBox()->update();
        return QObject::eventFilter(o, e);
    }
    if (o == box_ &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
        TDxfToolMachine& m = form_->tools()->machine();
        auto* me = static_cast<QMouseEvent*>(e);
        // Only the left button is handled here.
        if (me->button() != Qt::LeftButton) return QObject::eventFilter(o, e);
        // A release ends a drag the picker started, and a selection window dragged open.
        const bool windowDragged =
            picker.inmassselect && !m.tool() &&
            std::hypot(me->position().x() - picker.pressx, me->position().y() - picker.pressy) > 4;
        // A release passes straight on unless the picker is moving an object or a point, or a
        // window was dragged open.
        if (e->type() == QEvent::MouseButtonRelease && !picker.inmove && !picker.inmovepoint &&
            !windowDragged)
            return QObject::eventFilter(o, e);
        // While a tool is active, presses are left to the tools.
        if (e->type() == QEvent::MouseButtonPress && m.tool()) return QObject::eventFilter(o, e);
        const TDxfScreen s = Screen();
        m.screen = s;
        const double px = me->position().x(), py = me->position().y();
        // The drawing point of the click, on an object point when one is near.
        double sx = px, sy = py, x = s.X(px), y = s.Y(py);
        double dx = 0, dy = 0;
        // Snapping replaces the drawing point with a nearby object point.
        if (m.SnapPoints(sx, sy, dx, dy, x, y, false)) x = dx, y = dy;
        const bool shift = me->modifiers() & Qt::ShiftModifier;
        // A press and a release that closes a dragged window both go to Press. Only a window just
        // being started skips the repaint.
        if (e->type() == QEvent::MouseButtonPress || windowDragged) {
            band_ = QRectF();
            const TDxfPicker::TResult r =
                picker.Press(editor(), form_->tools()->machine().doc(), s, px, py, x, y, shift);
            if (r != TDxfPicker::TResult::WindowStarted) form_->DocumentEdited(-1);
        } else if (picker.inmovepoint && picker.movepointnr == 7 && ViewportAt(picker.moveobjnr)) {
            // A viewport's point 7 is a button: a click opens its dialog.
            picker.inmovepoint = false;
            // Clears the picker's point move before opening the viewport dialog.
            page_->ViewportDialog(picker.moveobjnr);
        } else if (picker.Release(editor(), px, py, x, y)) {
            Edited();
        }
        // The tools see the event too (they keep their screen and band current).
        return QObject::eventFilter(o, e);
    }
    // All other events pass on unchanged.
    return QObject::eventFilter(o, e);
}
