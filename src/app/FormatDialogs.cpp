/*
 * Builds the two modal dialogs of the formatting tools and turns their controls back into plain
 * values. Each constructor lays out radio buttons and whole-number fields from WholeNumberField,
 * and ends with the button box from OkCancel, which closes the dialog through accept or reject.
 * Callers run exec() and, on Accepted, read options() or number() and fromNBlocks(). Nothing
 * resets the widgets between runs, so a reused dialog opens with the last choices.
 */
#include "app/FormatDialogs.h"

#include "widgets/NumberField.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The range is set before the value because setValue clamps to whatever range is current at the
// time. With zero decimals the spin box rounds its value, so it always holds a whole number.
QDoubleSpinBox* WholeNumberField(QWidget* parent, double minimum, double maximum, double value) {
    auto* spin = new TNumberField(parent);
    spin->setDecimals(0);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// The dialog becomes the parent and owner of the box. The accepted and rejected signals go to
// accept and reject, so exec() returns Accepted or Rejected.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TNummerBlocksForm::TNummerBlocksForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NummerBlocksForm"));
    setWindowTitle(QStringLiteral("Blöcke neu nummerieren"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* choices = new QVBoxLayout(group);
    all_ = new QRadioButton(QStringLiteral("Alle Blöcke neu nummerieren"), group);
    skipEmpty_ =
        new QRadioButton(QStringLiteral("Leerzeilen und Kommentarblöcke nicht nummerieren"), group);
    onlyGoto_ =
        new QRadioButton(QStringLiteral("Nur GOTO referenzierte Blöcke nummerieren"), group);
    // The three buttons share the group box as parent and are auto-exclusive, so starting with one
    // checked keeps exactly one checked.
    all_->setChecked(true);
    for (auto* r : {all_, skipEmpty_, onlyGoto_})
        choices->addWidget(r);
    layout->addWidget(group);
    auto* form = new QFormLayout;
    // The defaults of 1 and 2 and the upper bound of 1000000 match the documented TRenumberOptions
    // fields.
    start_ = WholeNumberField(this, 1, 1000000, 1);
    start_->setObjectName(QStringLiteral("StartEd"));
    increment_ = WholeNumberField(this, 1, 1000000, 2);
    increment_->setObjectName(QStringLiteral("IncrementEd"));
    form->addRow(QStringLiteral("Startnummer:"), start_);
    form->addRow(QStringLiteral("Pro Zeile Blocknummer erhöhen um:"), increment_);
    layout->addLayout(form);
    space_ = new QCheckBox(QStringLiteral("Leerzeichen einfügen"), this);
    layout->addWidget(space_);
    layout->addWidget(OkCancel(this));
}

TRenumberOptions TNummerBlocksForm::options() const {
    TRenumberOptions o;
    // Falls back to AllBlocks when neither of the other two buttons is checked.
    o.mode = onlyGoto_->isChecked()    ? TRenumberOptions::OnlyGotoTargets
             : skipEmpty_->isChecked() ? TRenumberOptions::SkipEmptyAndComments
                                       : TRenumberOptions::AllBlocks;
    // The field holds a value already rounded to zero decimals, so the integer conversion loses
    // nothing.
    o.start = std::int64_t(start_->value());
    o.increment = std::int64_t(increment_->value());
    o.insertSpace = space_->isChecked();
    return o;
}

TGotoLineForm::TGotoLineForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GotoLineForm"));
    setWindowTitle(QStringLiteral("Zur Zeilennummer springen"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The range runs from 0 to 1e15. Every whole number in it is exact as a double and fits an
    // int64.
    number_ = WholeNumberField(this, 0, 1e15, 1);
    form->addRow(QStringLiteral("Zeilennummer:"), number_);
    layout->addLayout(form);
    nblocks_ = new QRadioButton(QStringLiteral("Zeilennummern aus N Blöcken suchen"), this);
    // This button needs no member: it is auto-exclusive with nblocks_, so its state is always the
    // opposite of nblocks_.
    auto* editor = new QRadioButton(QStringLiteral("Zeilennummern im Editor"), this);
    nblocks_->setChecked(true);
    layout->addWidget(nblocks_);
    layout->addWidget(editor);
    layout->addWidget(OkCancel(this));
}

std::int64_t TGotoLineForm::number() const {
    return std::int64_t(number_->value());
}
bool TGotoLineForm::fromNBlocks() const {
    return nblocks_->isChecked();
}
