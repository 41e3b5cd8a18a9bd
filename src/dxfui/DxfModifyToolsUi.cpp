/*
 * Builds the modify tool bar and the "Optionen" toggles, starts the core modify tool with the
 * window's current view, and answers the tool's host questions with dialogs and message boxes.
 * Every question passes through `execDialog` when it is set, so a test can answer the dialog
 * instead of running it modally. `ShowPressed` keeps the running modify tool's button checked and
 * all others unchecked. It runs after `Start` and whenever the tools UI reports a tool change.
 */
#include "dxfui/DxfModifyToolsUi.h"
#include "widgets/UiText.h"

#include "common/Translate.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfToolsUi.h"
#include "widgets/NumberField.h"

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QToolBar>

#include <string>

namespace {

// The range is set before the value, so a value outside it is clamped by the spin box.
QDoubleSpinBox* RealField(QDialog* d, const char* name, double lo, double hi, double value) {
    auto* f = new TNumberField(d);
    f->setObjectName(QString::fromLatin1(name));
    f->setDecimals(4);
    f->setRange(lo, hi);
    f->setValue(value);
    return f;
}

// OK accepts and Cancel rejects; the buttons become the form's last row.
void AddButtons(QDialog* d, QFormLayout* form) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
}

} // namespace

TRotationsForm::TRotationsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RotationsForm"));
    setWindowTitle(QStringLiteral("Rotieren"));
    auto* form = new QFormLayout(this);
    // ±36000 degrees allows up to 100 full turns either way.
    RotEd = RealField(this, "RotEd", -36000, 36000, 0);
    form->addRow(QStringLiteral("Winkel in Grad (im Uhrzeigersinn)"), RotEd);
    AddButtons(this, form);
}

TSkalierungForm::TSkalierungForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SkalierungForm"));
    setWindowTitle(QStringLiteral("Skalieren"));
    auto* form = new QFormLayout(this);
    // A factor of 0 would collapse the objects: the smallest one is kept above it.
    SkalEd = RealField(this, "SkalEd", 0.0001, 1e9, 100);
    form->addRow(QStringLiteral("Faktor in Prozent"), SkalEd);
    AddButtons(this, form);
}

TArrayForm::TArrayForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ArrayForm"));
    setWindowTitle(QStringLiteral("Array erstellen"));
    auto* form = new QFormLayout(this);
    // Column and row counts are whole numbers from 1 to 10000, starting at 4, so an array always
    // has at least one column and one row.
    auto count = [this](const char* name) {
        auto* f = new TWholeNumberField(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setRange(1, 10000);
        f->setValue(4);
        return f;
    };
    SpaltenEd = count("SpaltenEd");
    ZeilenEd = count("ZeilenEd");
    // Both spacings accept negative values and start at 4.
    SpaltenAbstandEd = RealField(this, "SpaltenAbstandEd", -1e9, 1e9, 4);
    ZeilenAbstandEd = RealField(this, "ZeilenAbstandEd", -1e9, 1e9, 4);
    RotierenEd = RealField(this, "RotierenEd", -36000, 36000, 0);
    form->addRow(QStringLiteral("Spalten"), SpaltenEd);
    form->addRow(QStringLiteral("Zeilen"), ZeilenEd);
    form->addRow(QStringLiteral("Spaltenabstand"), SpaltenAbstandEd);
    form->addRow(QStringLiteral("Zeilenabstand"), ZeilenAbstandEd);
    form->addRow(QStringLiteral("Winkel in Grad"), RotierenEd);
    AddButtons(this, form);
}

// The values are copied as the fields show them; this does no further checking.
TDxfArrayParams TArrayForm::Params() const {
    TDxfArrayParams a;
    a.columns = SpaltenEd->value();
    a.rows = ZeilenEd->value();
    a.columnSpacing = SpaltenAbstandEd->value();
    a.rowSpacing = ZeilenAbstandEd->value();
    a.degrees = RotierenEd->value();
    return a;
}

TDxfModifyToolsUi::TDxfModifyToolsUi(TDXFMainForm* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("DxfModifyToolsUi"));
    QToolBar* bar = new QToolBar(QStringLiteral("Ändern"), form);
    bar->setObjectName(QStringLiteral("ModifyToolBar"));
    form->addToolBar(Qt::RightToolBarArea, bar);
    // `buttons_` is indexed by `int(kind)` and has seven entries, so the kinds listed here must
    // have values from 0 to 6.
    const struct {
        TDxfModifyKind kind;
        const char* name;
        const char* text;
    } tools[] = {
        {TDxfModifyKind::Delete, "DelBtn", "Löschen"},
        {TDxfModifyKind::Copy, "CopyBtn", "Kopieren"},
        {TDxfModifyKind::Mirror, "MirrorBtn", "Spiegeln"},
        {TDxfModifyKind::Array, "ArrayBtn", "Array"},
        {TDxfModifyKind::Move, "MoveBtn", "Verschieben"},
        {TDxfModifyKind::Rotate, "RotateBtn", "Rotieren"},
        {TDxfModifyKind::Scale, "ScaleBtn", "Skalieren"},
    };
    for (const auto& t : tools) {
        QAction* a = bar->addAction(QString::fromUtf8(t.text));
        a->setObjectName(QString::fromLatin1(t.name));
        a->setCheckable(true);
        const TDxfModifyKind kind = t.kind;
        // The buttons are checkable, so a click toggles its own check; `Start` then calls
        // `ShowPressed`, which sets the checks to match the running tool.
        connect(a, &QAction::triggered, this, [this, kind] { Start(kind); });
        buttons_[int(kind)] = a;
    }

    QMenu* optionen = form->menuBar()->addMenu(QStringLiteral("Optionen"));
    optionen->setObjectName(QStringLiteral("DxfOptionen1"));
    // Keyboard entry of the rotation starts off and of the scale factor starts on; the core tool
    // reads both through `KeyboardRotation` and `KeyboardScale`.
    Rotationsrichtung1 =
        optionen->addAction(QStringLiteral("Rotationsrichtung per Tastatur eingeben"));
    Rotationsrichtung1->setObjectName(QStringLiteral("Rotationsrichtungpertastatureingeben1"));
    Rotationsrichtung1->setCheckable(true);
    Rotationsrichtung1->setChecked(false);
    Skalierungsfaktor1 =
        optionen->addAction(QStringLiteral("Skalierungsfaktor per Tastatur eingeben"));
    Skalierungsfaktor1->setObjectName(QStringLiteral("Skalierungsfaktorpertastatureingeben1"));
    Skalierungsfaktor1->setCheckable(true);
    Skalierungsfaktor1->setChecked(true);

    // Keeps the buttons in step when a tool is changed from elsewhere.
    connect(form->tools(), &TDxfToolsUi::toolChanged, this, &TDxfModifyToolsUi::ShowPressed);
}

QAction* TDxfModifyToolsUi::Button(TDxfModifyKind kind) const {
    return buttons_[int(kind)];
}

void TDxfModifyToolsUi::Start(TDxfModifyKind kind) {
    TDxfToolMachine& m = form_->tools()->machine();
    // The machine's view and tab as the window shows them.
    const TDxfPaintView& v = form_->view();
    m.screen.zoomedvalue = v.zoomedvalue;
    m.screen.scrollx = v.scrollx;
    m.screen.scrolly = v.scrolly;
    // The size is kept at least 1, so a collapsed paint box never gives the machine a zero screen.
    m.screen.width = std::max(1, form_->paintBox()->width());
    m.screen.height = std::max(1, form_->paintBox()->height());
    m.editor().currenttab = v.tab;
    // The view must be copied in before the tool starts; afterwards the buttons, prompt, cursor
    // and repaint show the new tool.
    TDxfModifyTool::Start(m, *this, kind);
    ShowPressed();
    form_->tools()->ShowPrompt();
    form_->paintBox()->setCursor(Qt::CrossCursor);
    form_->paintBox()->update();
}

void TDxfModifyToolsUi::ShowPressed() {
    // The cast gives null when no tool or a non-modify tool runs, and then every button is
    // unchecked.
    const auto* t = dynamic_cast<const TDxfModifyTool*>(form_->tools()->machine().tool());
    for (int k = 0; k < 7; ++k)
        if (buttons_[k]) buttons_[k]->setChecked(t && int(t->kind()) == k);
}

bool TDxfModifyToolsUi::Exec(QDialog& d) {
    if (execDialog) return execDialog(d);
    return d.exec() == QDialog::Accepted;
}

bool TDxfModifyToolsUi::KeyboardRotation() const {
    return Rotationsrichtung1->isChecked();
}

bool TDxfModifyToolsUi::KeyboardScale() const {
    return Skalierungsfaktor1->isChecked();
}

bool TDxfModifyToolsUi::AskRotation(double& degrees) {
    TRotationsForm d(form_);
    // On Cancel, `degrees` is left unchanged; the same holds for `AskScale` and `AskArray`.
    if (!Exec(d)) return false;
    degrees = d.RotEd->value();
    return true;
}

bool TDxfModifyToolsUi::AskScale(double& percent) {
    TSkalierungForm d(form_);
    if (!Exec(d)) return false;
    percent = d.SkalEd->value();
    return true;
}

bool TDxfModifyToolsUi::AskArray(TDxfArrayParams& params) {
    TArrayForm d(form_);
    if (!Exec(d)) return false;
    params = d.Params();
    return true;
}

bool TDxfModifyToolsUi::ConfirmLargeArray(std::int64_t objects) {
    QMessageBox box(QMessageBox::Question, Tr("Array erstellen"),
                    Tr("Das Array erzeugt %1 neue Objekte. Trotzdem erstellen?")
                        .arg(QString::fromStdString(std::to_string(objects))),
                    QMessageBox::Yes | QMessageBox::No, form_);
    box.setObjectName(QStringLiteral("ArrayQuestion"));
    // No is the default, so pressing Enter declines the large array.
    box.setDefaultButton(QMessageBox::No);
    if (execDialog) return execDialog(box);
    return box.exec() == QMessageBox::Yes;
}

void TDxfModifyToolsUi::RefuseArray(std::int64_t objects) {
    QMessageBox box(QMessageBox::Critical, Tr("Array erstellen"),
                    Tr("Das Array würde %1 neue Objekte erzeugen; mehr als %2 sind nicht möglich.")
                        .arg(QString::fromStdString(std::to_string(objects)),
                             QString::fromStdString(std::to_string(arrayHardLimit))),
                    QMessageBox::Ok, form_);
    box.setObjectName(QStringLiteral("ArrayRefused"));
    // The message shows the count and `arrayHardLimit`; its answer is not used.
    Exec(box);
}

int TDxfModifyToolsUi::AskMirrorKeepsOriginal() {
    QMessageBox box(QMessageBox::Question, form_->windowTitle(), Tr("Originalobjekte behalten?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, form_);
    box.setObjectName(QStringLiteral("MirrorKeepOriginal"));
    box.setDefaultButton(QMessageBox::Yes);
    // Returns 1 to keep the originals, 0 to drop them and -1 to cancel.
    int r = 0;
    if (execDialog) {
        // A test answers through done(button); a bare true is the default button.
        if (!execDialog(box)) return -1;
        // Any result other than No counts as Yes.
        r = box.result() == QMessageBox::No ? QMessageBox::No : QMessageBox::Yes;
    } else {
        r = box.exec();
    }
    // Cancel, or any other result of the modal run, gives -1.
    return r == QMessageBox::Yes ? 1 : r == QMessageBox::No ? 0 : -1;
}

void TDxfModifyToolsUi::SelectionChanged() {
    // A changed selection is shown by redrawing the window.
    form_->DrawingChanged();
}

std::int32_t TDxfModifyToolsUi::DrawnObjectAt(double x, double y, double tolerance) {
    // The hit test uses the tab shown and the window's walk index.
    return ::DrawnObjectAt(form_->document(), form_->view().tab, x, y, tolerance,
                           form_->walkIndex());
}
