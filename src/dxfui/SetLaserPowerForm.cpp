/*
 * Dialog that edits one object's laser settings: a pass count of 1 to 3 and, for each of three
 * passes, a power of 5 to 100 and a feed of 1 to 1000. Preset fills the fields from a tpoly,
 * replacing values that are out of use with defaults; Store writes all seven values back. The only
 * button is OK.
 */
#include "dxfui/SetLaserPowerForm.h"

#include "dxf/DxfDocument.h"
#include "widgets/NumberField.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// setRange runs before setValue, so the start value is kept within the range; the
// TWholeNumberField is returned as a QSpinBox.
QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* s = new TWholeNumberField(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

} // namespace

TSetLaserPowerForm::TSetLaserPowerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetLaserPowerForm"));
    setWindowTitle(QStringLiteral("Setze Laserstärke für Objekt"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    RoundsEd = Spin(this, "RoundsEd", 1, 3, 1);
    top->addRow(QStringLiteral("Druchgänge:"), RoundsEd);
    column->addLayout(top);
    // Pointers to the member pointers let one loop create and store all six pass fields; the group
    // titles read "Durchgang 1:" to "Durchgang 3:".
    QSpinBox** powers[3] = {&LaserPower1Ed, &LaserPower2Ed, &LaserPower3Ed};
    QSpinBox** feeds[3] = {&Vorschub1Ed, &Vorschub2Ed, &Vorschub3Ed};
    static const char* const powerNames[3] = {"LaserPower1Ed", "LaserPower2Ed", "LaserPower3Ed"};
    static const char* const feedNames[3] = {"Vorschub1Ed", "Vorschub2Ed", "Vorschub3Ed"};
    for (int i = 0; i < 3; ++i) {
        auto* group = new QGroupBox(QStringLiteral("Durchgang %1:").arg(i + 1), this);
        auto* form = new QFormLayout(group);
        *powers[i] = Spin(group, powerNames[i], 5, 100, 5);
        *feeds[i] = Spin(group, feedNames[i], 1, 1000, 70);
        form->addRow(QStringLiteral("Laserstärke für Objekt (5-100):"), *powers[i]);
        form->addRow(QStringLiteral("Vorschub:"), *feeds[i]);
        column->addWidget(group);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    // The dialog keeps the size of its layout and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TSetLaserPowerForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // On each showing, focus goes to the first pass's power.
    LaserPower1Ed->setFocus();
}

void TSetLaserPowerForm::Preset(const tpoly& p) {
    // A power of 4 or less, including 0, shows as 100, e.g. 3 becomes 100 and 50 stays 50; a feed
    // of 0 or less shows as 70.
    LaserPower1Ed->setValue(p.power > 4 ? p.power : 100);
    LaserPower2Ed->setValue(p.power2 > 4 ? p.power2 : 100);
    LaserPower3Ed->setValue(p.power3 > 4 ? p.power3 : 100);
    Vorschub1Ed->setValue(p.feedrate1 > 0 ? p.feedrate1 : 70);
    Vorschub2Ed->setValue(p.feedrate2 > 0 ? p.feedrate2 : 70);
    Vorschub3Ed->setValue(p.feedrate3 > 0 ? p.feedrate3 : 70);
    RoundsEd->setValue(p.repetitions > 0 ? p.repetitions : 1);
}

// All three passes are stored even when the pass count is lower, so unused passes keep the values
// shown.
void TSetLaserPowerForm::Store(tpoly& p) const {
    p.power = LaserPower1Ed->value();
    p.power2 = LaserPower2Ed->value();
    p.power3 = LaserPower3Ed->value();
    p.feedrate1 = Vorschub1Ed->value();
    p.feedrate2 = Vorschub2Ed->value();
    p.feedrate3 = Vorschub3Ed->value();
    p.repetitions = RoundsEd->value();
}
