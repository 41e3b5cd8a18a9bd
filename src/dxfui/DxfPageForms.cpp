/*
 * Builds the DXF window's page, viewport and line type dialogs and the commands that run them.
 * TDruckenForm holds scale, offsets and margin in millimetres, and each of those fields has an
 * inch twin kept in step by Couple. TDxfPageUi owns the QPrinter and the page values in use
 * (setup_). RunPageDialog takes the dialog's values on OK or "Vorschau", and ApplyPage then copies
 * the printer's page size and those values into both the editor's page and the editable view. The
 * stored values are restored through `storage` on the window's first Show. Every dialog runs
 * through `runDialog` so that tests can answer it.
 */
#include "dxfui/DxfPageForms.h"
#include "widgets/UiText.h"

#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "common/Translate.h"
#include "dxfdraw/DxfPainter.h"
#include "dxfeditor/DxfEditor.h"
#include "dxfui/DxfWindowParts.h"
#include "widgets/NumberField.h"
#include "widgets/PdfFileDialog.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Fetches message n from the message table; fromStdString reads the text as UTF-8.
QString Msg(int n) {
    return QString::fromStdString(GetMessageText(n));
}

// The returned TNumberField is used through its QDoubleSpinBox base; the range is set before any
// value, so later setValue calls are clamped to [lo, hi] and rounded to `decimals`.
QDoubleSpinBox* Number(QWidget* parent, const char* name, double lo, double hi, int decimals) {
    auto* f = new TNumberField(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setRange(lo, hi);
    f->setDecimals(decimals);
    f->setMinimumWidth(130);
    return f;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without autoDefault, Enter in a number field does not press whichever button has focus; only
    // the button given setDefault reacts.
    b->setAutoDefault(false);
    return b;
}

/// The row "OK" (default) and "Abbrechen" at the foot of a dialog's form.
void AddOkCancel(QDialog* dialog, QFormLayout* form) {
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = Button(dialog, "OkBtn", QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = Button(dialog, "AbbrechenBtn", QStringLiteral("Abbrechen"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // accept and reject end exec with QDialog::Accepted or Rejected, which is what callers compare
    // against.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Page set-up

TDruckenForm::TDruckenForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DruckenForm"));
    setWindowTitle(QStringLiteral("Drucken/Seite einrichten"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    // Millimetres with 5 decimals: a whole number of inches is exact (1 inch = 25.39995).
    constexpr double big = 1e6; // far beyond any page
    mmEd = Number(this, "mmEd", TDxfPageSetup::minScale, TDxfPageSetup::maxScale, 5);
    UnitsEd = Number(this, "UnitsEd", TDxfPageSetup::minScale, TDxfPageSetup::maxScale, 4);
    XOffsetEd = Number(this, "XOffsetEd", -big, big, 5);
    YOffsetEd = Number(this, "YOffsetEd", -big, big, 5);
    RandEd = Number(this, "RandEd", 0, 100, 5);
    // Each inch twin's upper bound is its millimetre field's bound divided by dxfMmPerInch, so the
    // largest value allowed in one side is also allowed in the other.
    RxSpinEdit4 = Number(this, "RxSpinEdit4", 0, TDxfPageSetup::maxScale / dxfMmPerInch, 6);
    RxSpinEdit1 = Number(this, "RxSpinEdit1", -big / dxfMmPerInch, big / dxfMmPerInch, 4);
    RxSpinEdit2 = Number(this, "RxSpinEdit2", -big / dxfMmPerInch, big / dxfMmPerInch, 4);
    RxSpinEdit3 = Number(this, "RxSpinEdit3", 0, 100 / dxfMmPerInch, 4);
    struct TRow {
        const char* label;
        QDoubleSpinBox *mm, *inch;
    };
    // Each row holds a label, the millimetre field and its inch twin, and the rows fill the grid
    // from the top. Columns are 0 label, 1 mm field, 2 "mm", 3 inch field, 4 "Zoll". UnitsEd is in
    // drawing units and has no twin.
    const TRow rows[] = {
        {"Maßstab: mm auf dem Papier", mmEd, RxSpinEdit4},
        {"entsprechen Zeichnungseinheiten", UnitsEd, nullptr},
        {"X-Versatz", XOffsetEd, RxSpinEdit1},
        {"Y-Versatz", YOffsetEd, RxSpinEdit2},
        {"Rand", RandEd, RxSpinEdit3},
    };
    int r = 0;
    for (const TRow& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
        grid->addWidget(row.mm, r, 1);
        if (row.inch) {
            grid->addWidget(new QLabel(QStringLiteral("mm"), this), r, 2);
            grid->addWidget(row.inch, r, 3);
            grid->addWidget(new QLabel(QStringLiteral("Zoll"), this), r, 4);
            Couple(row.mm, row.inch);
        }
        ++r;
    }
    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    QPushButton* ok = Button(this, "OkBtn", QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* preview = Button(this, "VorschauBtn", QStringLiteral("Vorschau"));
    QPushButton* printer = Button(this, "DruckerBtn", QStringLiteral("Drucker einrichten"));
    QPushButton* cancel = Button(this, "AbbrechenBtn", QStringLiteral("Abbrechen"));
    for (QPushButton* b : {ok, preview, printer, cancel})
        buttons->addWidget(b);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // done(Preview) ends exec with 2, which is neither Accepted (1) nor Rejected (0), so callers
    // can tell the three apart.
    connect(preview, &QPushButton::clicked, this, [this] { done(Preview); });
    // Only emits printerSetup; the dialog stays open while TDxfPageUi runs the printer's page
    // dialog.
    connect(printer, &QPushButton::clicked, this, &TDruckenForm::printerSetup);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after Couple has joined the twins, so the defaults reach the inch fields as well.
    SetValues(TDxfPageSetup{});
}

void TDruckenForm::Couple(QDoubleSpinBox* mm, QDoubleSpinBox* inch) {
    // Each side sets the other; the flag keeps the other's change from coming back.
    connect(mm, &QDoubleSpinBox::valueChanged, this, [this, inch](double v) {
        if (coupling_) return;
        coupling_ = true;
        // The twin rounds to its own decimals, so without the flag its change would convert back
        // and could rewrite the field being edited.
        inch->setValue(DxfMmToInch(v));
        coupling_ = false;
    });
    connect(inch, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        if (coupling_) return;
        coupling_ = true;
        mm->setValue(DxfInchToMm(v));
        coupling_ = false;
    });
}

// Only the millimetre fields are read; the inch twins reach the result only through the millimetre
// fields they set. The order is mm, units, xoffset, yoffset, margin, as SetValues uses the
// members.
TDxfPageSetup TDruckenForm::Values() const {
    return {mmEd->value(), UnitsEd->value(), XOffsetEd->value(), YOffsetEd->value(),
            RandEd->value()};
}

void TDruckenForm::SetValues(const TDxfPageSetup& v) {
    mmEd->setValue(v.mm);
    UnitsEd->setValue(v.units);
    XOffsetEd->setValue(v.xoffset);
    YOffsetEd->setValue(v.yoffset);
    RandEd->setValue(v.margin);
    // A value equal to the field's already sets no twin.
    RxSpinEdit4->setValue(DxfMmToInch(mmEd->value()));
    RxSpinEdit1->setValue(DxfMmToInch(XOffsetEd->value()));
    RxSpinEdit2->setValue(DxfMmToInch(YOffsetEd->value()));
    RxSpinEdit3->setValue(DxfMmToInch(RandEd->value()));
}

// ---------------------------------------------------------------------------------------
// Viewport dialog

TViewPortForm::TViewPortForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ViewPortForm"));
    setWindowTitle(QStringLiteral("Viewport konfigurieren"));
    auto* form = new QFormLayout(this);
    // Width, height and content height must be positive (at least tiny); centres may take either
    // sign.
    constexpr double big = 1e12, tiny = 0.0001;
    breiteEd = Number(this, "breiteEd", tiny, big, 4);
    HoeheEd = Number(this, "HoeheEd", tiny, big, 4);
    MitteXEd = Number(this, "MitteXEd", -big, big, 4);
    MitteYEd = Number(this, "MitteYEd", -big, big, 4);
    InhaltX = Number(this, "InhaltX", -big, big, 4);
    InhaltY = Number(this, "InhaltY", -big, big, 4);
    HeiContEd = Number(this, "HeiContEd", tiny, big, 4);
    form->addRow(QStringLiteral("Breite"), breiteEd);
    form->addRow(QStringLiteral("Höhe"), HoeheEd);
    form->addRow(QStringLiteral("Mitte X"), MitteXEd);
    form->addRow(QStringLiteral("Mitte Y"), MitteYEd);
    form->addRow(QStringLiteral("Inhalt X"), InhaltX);
    form->addRow(QStringLiteral("Inhalt Y"), InhaltY);
    form->addRow(QStringLiteral("Höhe des Inhalts"), HeiContEd);
    AddOkCancel(this, form);
}

TDxfEditor::TViewportFrame TViewPortForm::Values() const {
    TDxfEditor::TViewportFrame f;
    f.width = breiteEd->value();
    f.height = HoeheEd->value();
    f.cx = MitteXEd->value();
    f.cy = MitteYEd->value();
    f.mcx = InhaltX->value();
    f.mcy = InhaltY->value();
    f.mheight = HeiContEd->value();
    return f;
}

void TViewPortForm::SetValues(const TDxfEditor::TViewportFrame& f) {
    const std::pair<QDoubleSpinBox*, double> fields[] = {
        {breiteEd, f.width}, {HoeheEd, f.height}, {MitteXEd, f.cx},       {MitteYEd, f.cy},
        {InhaltX, f.mcx},    {InhaltY, f.mcy},    {HeiContEd, f.mheight},
    };
    // A non-finite value leaves the field as it was, and setValue clamps the rest to the field's
    // range.
    for (const auto& [field, v] : fields)
        if (std::isfinite(v)) field->setValue(v);
}

// ---------------------------------------------------------------------------------------
// New line type

namespace {

// A preset button: its object name, its caption and the pattern lengths it writes into Memo1.
struct TPreset {
    const char* name;
    const char* text;
    std::vector<double> values;
};

const TPreset presets[] = {
    {"PunkteBtn", "Punkte", {0.0, -0.635}},
    {"StricheBtn", "Striche", {1.27, -0.635}},
    {"CenterBtn", "Center", {6.4, -1.27, 1.27, -1.27}},
    {"Center2xBtn", "Center 2x", {12.7, -2.54, 2.54, -2.54}},
    {"PhantomBtn", "Phantom", {6.4, -1.27, 1.27, -1.27, 1.27, -1.27}},
};

} // namespace

TLinienstilForm::TLinienstilForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LinienstilForm"));
    setWindowTitle(QStringLiteral("Linienstil hinzufügen"));
    auto* form = new QFormLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The starting pattern is the same as the "Center" preset.
    Memo1->setPlainText(QStringLiteral("6.4\n-1.27\n1.27\n-1.27"));
    form->addRow(QStringLiteral("Name"), Edit1);
    form->addRow(QStringLiteral("Beschreibung"), Edit2);
    form->addRow(QStringLiteral("Längen (Strich positiv, Lücke negativ)"), Memo1);
    auto* row = new QHBoxLayout;
    for (const TPreset& p : presets) {
        QPushButton* b = Button(this, p.name, QString::fromLatin1(p.text));
        // p refers into the namespace-scope array, which outlives every dialog, so the captured
        // reference stays valid when the button is clicked.
        connect(b, &QPushButton::clicked, this, [this, &p] { SetPattern(p.values); });
        row->addWidget(b);
    }
    form->addRow(row);
    AddOkCancel(this, form);
}

// Each line has its commas turned into points, is trimmed and parsed with ReadNumber. Lines that
// do not parse, or that give an infinite or NaN value, are dropped, so blank lines vanish. For
// example, "6,4", "", "abc", "-1.27" gives {6.4, -1.27}.
std::vector<double> TLinienstilForm::Pattern() const {
    std::vector<double> out;
    const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.replace(QLatin1Char(','), QLatin1Char('.'));
        double v = 0;
        if (ReadNumber(line.trimmed().toStdString(), v) && std::isfinite(v)) out.push_back(v);
    }
    return out;
}

// Writes one FormatDxfNumber text a line, in the form Pattern reads back.
void TLinienstilForm::SetPattern(const std::vector<double>& values) {
    QStringList lines;
    for (double v : values)
        lines << QString::fromStdString(FormatDxfNumber(v));
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------------------
// Commands

TDxfPageUi::TDxfPageUi(TDxfWindowParts& parts, QObject* parent, std::function<void()> edited)
    : QObject(parent), form_(parts), edited_(std::move(edited)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    QMainWindow* form = &parts.window();
    // Kept only for the pointer comparison in eventFilter.
    window_ = form;
    setObjectName(QStringLiteral("DxfPageUi"));
    // Starts on A4 portrait with zero margins. ApplyPage measures the full page rectangle, so
    // margins never change the page size it reports.
    printer_->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer_->setDocName(Msg(29));
    // These defaults run real modal dialogs and message boxes; tests replace them before calling
    // the commands.
    runDialog = [](QDialog& d) { return d.exec(); };
    showError = [form](const QString& why) {
        QMessageBox::critical(form, form->windowTitle(), why);
    };
    showInfo = [form](const QString& what) {
        QMessageBox::information(form, form->windowTitle(), what);
    };
    // Parented to the window, so Qt deletes it with the window; the same dialog object is reused
    // on every run.
    DruckenForm = new TDruckenForm(form);
    connect(DruckenForm, &TDruckenForm::printerSetup, this, &TDxfPageUi::Druckereinrichten1Click);

    // Inserts a named action before `before`; a null `before` appends it at the end of the menu.
    auto add = [this](QMenu* m, QAction* before, const char* name, const QString& text, auto&& f) {
        auto* a = new QAction(text, m);
        a->setObjectName(QString::fromLatin1(name));
        m->insertAction(before, a);
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    // Menus and actions are looked up by object name; when the menu is absent, nothing is added to
    // it.
    if (auto* datei = form->findChild<QMenu*>(QStringLiteral("Datei1"))) {
        QAction* print = form->findChild<QAction*>(QStringLiteral("DxfDrucken1"));
        // Goes directly before "DxfDrucken1". When that action is missing, `print` is null and the
        // new action is appended.
        add(datei, print, "Druckereinrichten1", QStringLiteral("Drucker einrichten..."),
            [this] { Druckereinrichten1Click(); });
        QAction* after = nullptr;
        const QList<QAction*> all = datei->actions();
        const qsizetype i = all.indexOf(print);
        // The preview toggle goes directly after the print action, by inserting it before the
        // print action's successor. When the print action is last or missing, `after` stays null
        // and the toggle is appended.
        if (i >= 0 && i + 1 < all.size()) after = all[i + 1];
        add(datei, after, "Druckvorschauanaus1", QStringLiteral("Druckvorschau  an/aus"),
            [this] { Druckvorschau1Click(); });
    }
    if (auto* format = form->findChild<QMenu*>(QStringLiteral("Format1")))
        add(format, nullptr, "Linienstile1", QStringLiteral("Linienstile..."),
            [this] { Linienstile1Click(); });
    form->installEventFilter(this);
    // Applies the default setup_ at once, so the editor and view have a page before the window is
    // shown.
    ApplyPage();
}

TDxfPageUi::~TDxfPageUi() = default;

TDxfEditor& TDxfPageUi::editor() {
    return form_.editor();
}

bool TDxfPageUi::eventFilter(QObject* o, QEvent* e) {
    // The stored page values come back the first time the window is shown.
    // Only pointers are compared: events also come while the window is being destroyed.
    if (o == window_ && e->type() == QEvent::Show && !shown_) {
        shown_ = true;
        if (storage) {
            // The stored values go into the dialog first, and setup_ is then taken from the
            // dialog, after its range clamping.
            storage(DruckenForm, false);
            setup_ = DruckenForm->Values();
            ApplyPage();
        }
    }
    return QObject::eventFilter(o, e);
}

void TDxfPageUi::SetSetup(const TDxfPageSetup& s) {
    setup_ = s;
    DruckenForm->SetValues(s);
    ApplyPage();
}

void TDxfPageUi::ApplyPage() {
    // The page as the printer has it, in millimetres counted as the page set-up counts them.
    const int res = std::max(1, printer_->resolution());
    const QRect full = printer_->pageLayout().fullRectPixels(res);
    // Pixels divided by dots per inch give inches, and inches times dxfMmPerInch give millimetres.
    // For example, 9921 px at 1200 dpi is 8.2675 inches, about 210 mm.
    double w = full.width() / double(res) * dxfMmPerInch;
    double h = full.height() / double(res) * dxfMmPerInch;
    // The negated test also catches NaN; the fallback is A4 portrait, 210 by 297 mm.
    if (!(w > 0 && h > 0)) w = 210, h = 297;
    // The editor's page and the editable view each hold their own copy of these values, so both
    // are written together.
    TDxfEditor::TPage& pg = editor().page;
    pg.width = w;
    pg.height = h;
    pg.margin = setup_.margin;
    pg.mmPerUnit = setup_.MmPerUnit();
    pg.xoffset = setup_.xoffset;
    pg.yoffset = setup_.yoffset;
    TDxfPaintView& v = form_.editableView();
    v.pagewidth = w;
    v.pageheight = h;
    v.margin = setup_.margin;
    v.xoffset = setup_.xoffset;
    v.yoffset = setup_.yoffset;
    v.mmperunit = setup_.MmPerUnit();
    form_.DrawingChanged();
}

// The dialog first shows the values in use, not edits left over from a cancelled run. "Vorschau"
// keeps the values just as OK does. Cancel puts setup_ back into the fields. ApplyPage runs in
// every case, because "Drucker einrichten" inside the dialog may have changed the printer's page.
int TDxfPageUi::RunPageDialog() {
    DruckenForm->SetValues(setup_);
    const int r = runDialog(*DruckenForm);
    if (r == QDialog::Accepted || r == TDruckenForm::Preview) {
        setup_ = DruckenForm->Values();
        if (storage) storage(DruckenForm, true);
    } else {
        DruckenForm->SetValues(setup_);
    }
    ApplyPage();
    return r;
}

void TDxfPageUi::Seiteeinrichten1Click() {
    // Redraws after any result; only "Vorschau" also switches the preview on.
    if (RunPageDialog() == TDruckenForm::Preview) form_.previewAction().setChecked(true);
    form_.DrawingChanged();
}

void TDxfPageUi::Drucken1Click() {
    const int r = RunPageDialog();
    // A cancelled dialog prints nothing. OK prints with an empty file name: to the printer, or to
    // a chosen PDF when there is no printer.
    if (r == TDruckenForm::Preview)
        form_.previewAction().setChecked(true);
    else if (r == QDialog::Accepted)
        PrintTo({});
}

void TDxfPageUi::Druckereinrichten1Click() {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Printing then goes to a PDF file; its page can still be chosen.
        showInfo(Tr("Es ist kein Drucker eingerichtet. Gedruckt wird in eine PDF-Datei."));
        // With no installed printer, the page dialog works on the PDF output, so a page size can
        // still be chosen.
        printer_->setOutputFormat(QPrinter::PdfFormat);
    }
    QPageSetupDialog d(printer_.get(), &form_.window());
    runDialog(d);
    ApplyPage();
}

void TDxfPageUi::Druckvorschau1Click() {
    form_.previewAction().setChecked(!form_.previewAction().isChecked());
}

void TDxfPageUi::Viewporthinzufgen1Click() {
    // Tab 0 is not a layout, so there is nothing to add to.
    if (editor().currenttab == 0) return; // viewports belong to layouts
    TViewPortForm d(&form_.window());
    d.SetValues(editor().DefaultViewport());
    runDialog(d);
    // Whichever button closed it: the dialog only places the viewport that is added anyway.
    editor().AddViewport(d.Values());
    // Reported as an edit unconditionally, since AddViewport's result is not checked here.
    edited_();
}

void TDxfPageUi::ViewportDialog(std::int32_t k) {
    TDxfEditor::TViewportFrame f;
    // When k is not a viewport the editor can read, no dialog is shown.
    if (!editor().ViewportFrame(k, f)) return;
    TViewPortForm d(&form_.window());
    d.SetValues(f);
    if (runDialog(d) != QDialog::Accepted) return;
    // edited_ is called only when SetViewport reports that it wrote the values.
    if (editor().SetViewport(k, d.Values())) edited_();
}

void TDxfPageUi::Linienstile1Click() {
    TLinienstilForm d(&form_.window());
    if (runDialog(d) != QDialog::Accepted) return;
    const QString name = d.Edit1->text().trimmed();
    const auto fail = [this](const QString& why) { showError(why); };
    // A name that is empty after trimming is refused before the pattern is read.
    if (name.isEmpty()) return fail(Msg(49));
    const std::vector<double> pattern = d.Pattern();
    // A pattern with no readable numbers is refused here, before the editor is asked.
    if (pattern.empty()) return fail(Msg(48));
    switch (editor().AddLineStil(name.toStdString(), d.Edit2->text().trimmed().toStdString(),
                                 pattern)) {
    case TDxfEditor::TTableResult::Ok:
        edited_();
        return;
    case TDxfEditor::TTableResult::Exists:
        return fail(Msg(47));
    case TDxfEditor::TTableResult::BadName:
        return fail(Tr("Dieser Name ist als Linienstil nicht möglich."));
    case TDxfEditor::TTableResult::NoPattern:
        return fail(Msg(48));
    // Any other result is reported as the drawing having no line type table.
    default:
        return fail(Tr("Diese Zeichnung hat keine Tabelle der Linienstile."));
    }
}

// An explicit pdf goes to that file. An empty pdf with printers installed goes through the print
// dialog. An empty pdf with no printer asks for a file, preset to the last one used; cancelling
// that question returns false without printing.
bool TDxfPageUi::PrintTo(const QString& pdf) {
    const bool noPrinter = QPrinterInfo::availablePrinters().isEmpty();
    QString file = pdf;
    if (file.isEmpty() && noPrinter) {
        file = AskPdfFile(&form_.window(), lastPdf_);
        if (file.isEmpty()) return false;
        lastPdf_ = file; // preset for the next print
    }
    if (!file.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(file);
    } else {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        QPrintDialog dialog(printer_.get(), &form_.window());
        // Cancelling the system print dialog ends the print with false.
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    form_.DrawingChanged();
    QPainter p;
    // When painting cannot start, the file name is cleared so that the next print does not reuse
    // it.
    if (!p.begin(printer_.get())) {
        printer_->setOutputFileName(QString());
        return false;
    }
    TDxfPrintSettings s;
    s.mmperunit = setup_.MmPerUnit();
    s.margin = setup_.margin;
    s.xoffset = setup_.xoffset;
    s.yoffset = setup_.yoffset;
    s.showweight = form_.view().showweight;
    // The drawable area inside the printer's margins, in printer pixels at the printer's
    // resolution; the tab shown is drawn with the page values in use and the view's line weight
    // setting.
    const QRect r = printer_->pageLayout().paintRectPixels(printer_->resolution());
    PrintDxfTab(p, r.width(), r.height(), printer_->resolution(), form_.document(),
                form_.view().tab, s);
    // The result of ending the painter is what the caller gets back.
    const bool ok = p.end();
    // The next print asks again where to.
    printer_->setOutputFileName(QString());
    return ok;
}
