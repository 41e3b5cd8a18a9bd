/*
 * Builds the DXF conversion tabs from the option table: each shown row becomes a control of its
 * kind on one of three scrollable pages, preset from a default-constructed TDxfGCodeOptions and
 * given the row's name as object name. The stored entries and the reading back of the options both
 * go through that same table. TFileNameEdit and TOperationBox expose their value as a text-like Qt
 * property, so they can be stored like the other controls. The milling page ends with the CAM
 * layer table.
 */
#include "app/DxfOptionsPages.h"

#include "app/CamLayerTable.h"
#include "app/OptionControls.h"
#include "dxf/DxfGCodeOptionTable.h"
#include "widgets/NumberField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Filter for the save dialog of TFileNameEdit: the CNC extensions first, then every file.
const char* const cncSaveFilter = "CNC Dateien (*.cnc *.nc *.tap *.din *.txt);;Alle Dateien (*)";

} // namespace

// The line edit and a fixed-width "..." button sit side by side with no margins. The button opens
// a save dialog at the current text without an overwrite question, because only a name is picked
// here.
TFileNameEdit::TFileNameEdit(const QString& filter, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), filter_(filter) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setFixedWidth(30);
    layout->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getSaveFileName(
            this, QString(), edit_->text(), filter_, nullptr, QFileDialog::DontConfirmOverwrite);
        // A cancelled dialog returns an empty name, which leaves the field as it was.
        if (!name.isEmpty()) edit_->setText(name);
    });
}

QString TFileNameEdit::fileName() const {
    return edit_->text();
}
void TFileNameEdit::setFileName(const QString& name) {
    edit_->setText(name);
}

// Each item's data is the operation word that text() returns and setText looks up. Item 0, "on",
// is the fallback of setText.
TOperationBox::TOperationBox(QWidget* parent) : QComboBox(parent) {
    addItem(QStringLiteral("auf der Linie"), QStringLiteral("on"));
    addItem(QStringLiteral("außen"), QStringLiteral("outside"));
    addItem(QStringLiteral("innen"), QStringLiteral("inside"));
    addItem(QStringLiteral("automatisch (Umrisse außen, Löcher innen)"), QStringLiteral("auto"));
    addItem(QStringLiteral("links der Linie"), QStringLiteral("left"));
    addItem(QStringLiteral("rechts der Linie"), QStringLiteral("right"));
}

QString TOperationBox::text() const {
    return currentData().toString();
}

void TOperationBox::setText(const QString& operation) {
    // findData gives -1 for a word that no item carries.
    const int i = findData(operation);
    setCurrentIndex(i >= 0 ? i : 0); // an unknown word (an old setting): along the line
}

// Three scroll areas are made, and p = 0, 1, 2 assigns them to first, second and milling in that
// order. Their form layouts keep fields at their size hint.
TDxfOptionsPages TDxfOptionsPages::Create(QWidget* parent) {
    TDxfOptionsPages pages;
    QWidget* content[3];
    QFormLayout* forms[3];
    for (int p = 0; p < 3; ++p) {
        auto* scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        content[p] = new QWidget(scroll);
        forms[p] = new QFormLayout(content[p]);
        forms[p]->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        scroll->setWidget(content[p]);
        (p == 0 ? pages.first : p == 1 ? pages.second : pages.milling) = scroll;
    }
    // A single group for every Choice row, whatever page it is on, so those radio buttons exclude
    // one another.
    auto* widthGroup = new QButtonGroup(content[0]);
    const TDxfGCodeOptions defaults;
    for (const TOption<TDxfGCodeOptions>& o : dxfGCodeOptions) {
        // Rows placed as not shown get no control at all.
        if (o.place == DxfGCodeOptionNotShown) continue;
        // The second tab is page 1 and the milling tab page 2. Any other shown place goes to the
        // first page.
        const int page = o.place == DxfGCodeOptionSecondTab    ? 1
                         : o.place == DxfGCodeOptionMillingTab ? 2
                                                               : 0;
        QWidget* parentWidget = content[page];
        QFormLayout* form = forms[page];
        const QString caption = QString::fromUtf8(o.caption);
        // A null stored property becomes an empty view, which matches neither "Lines" nor
        // "FileName".
        const std::string_view stored = o.storedProperty ? o.storedProperty : "";
        QWidget* control = nullptr;
        switch (o.kind) {
        case TOptionKind::Check: {
            auto* box = new QCheckBox(caption, parentWidget);
            box->setChecked(o.IsOn(defaults));
            form->addRow(box);
            control = box;
            break;
        }
        case TOptionKind::Choice: {
            auto* radio = new QRadioButton(caption, parentWidget);
            radio->setChecked(o.IsOn(defaults));
            widthGroup->addButton(radio);
            form->addRow(radio);
            control = radio;
            break;
        }
        case TOptionKind::Real:
        case TOptionKind::Count: {
            auto* spin = new TNumberField(parentWidget);
            // Count rows show no decimals, and their integer member is shown as a double.
            spin->setDecimals(o.kind == TOptionKind::Count ? 0 : o.decimals);
            spin->setRange(o.minimum, o.maximum);
            spin->setSingleStep(o.step);
            spin->setValue(o.kind == TOptionKind::Count ? double(defaults.*(o.count))
                                                        : defaults.*(o.real));
            // Only the row named "WarteED" gets the " ms" suffix.
            if (std::string_view(o.name) == "WarteED") spin->setSuffix(QStringLiteral(" ms"));
            form->addRow(caption, spin);
            control = spin;
            break;
        }
        case TOptionKind::Text: {
            const QString value = QString::fromUtf8(defaults.*(o.text));
            // The operation member gets the combo box. A "Lines" row gets a multi-line edit below
            // a caption label, a "FileName" row a file name field, and any other text row a line
            // edit.
            if (o.text == &TDxfGCodeOptions::operation) {
                auto* box = new TOperationBox(parentWidget);
                box->setText(value);
                form->addRow(caption, box);
                control = box;
            } else if (stored == "Lines") {
                auto* edit = new QPlainTextEdit(value, parentWidget);
                edit->setMaximumHeight(90);
                form->addRow(new QLabel(caption, parentWidget));
                form->addRow(edit);
                control = edit;
            } else if (stored == "FileName") {
                auto* edit = new TFileNameEdit(QString::fromLatin1(cncSaveFilter), parentWidget);
                edit->setFileName(value);
                // The file name field is added without its caption.
                form->addRow(edit);
                control = edit;
            } else {
                auto* edit = new QLineEdit(value, parentWidget);
                form->addRow(caption, edit);
                control = edit;
            }
            break;
        }
        }
        // The row's name identifies the control, as in the stored entries such as
        // "SicherEd.Value".
        control->setObjectName(QString::fromLatin1(o.name));
    }
    // The layer table is the last row of the milling page.
    forms[2]->addRow(new TCamLayerTable(content[2]));
    return pages;
}

// Lists the stored properties of the rows placed on the three tabs only.
QStringList DxfOptionStoredProperties() {
    // "X Koordinaten spiegeln" is off at every start.
    return OptionStoredProperties(dxfGCodeOptions, {DxfGCodeOptionFirstTab, DxfGCodeOptionSecondTab,
                                                    DxfGCodeOptionMillingTab});
}

TDxfGCodeOptions ReadDxfGCodeOptions(const QObject& root) {
    // Starts from the defaults, which ReadOptionControls fills from the controls under root.
    TDxfGCodeOptions o;
    ReadOptionControls(root, dxfGCodeOptions, o);
    return o;
}
