/*
 * Implements the options dialog: six colour swatches, each with a button that opens a colour
 * chooser, and a font size field from 1 to 100 that starts at 11. Colours travel as 0x00BBGGRR
 * integers. setColors unpacks them into the swatches and colors packs them back. Both use the
 * fixed order background, G1, G0, G2, G3, axis, which is also the order of the button captions and
 * grid rows.
 */
#include "backplot/ViewOptionsForm.h"

#include "widgets/NumberField.h"
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

QColor ToQColor(std::uint32_t bgr) {
    // Red is the low byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t ToBgr(const QColor& c) {
    // The inverse of ToQColor; the alpha channel is dropped.
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

TColorShape::TColorShape(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMinimumSize(40, 20);
    // Needed so that the Window colour set in setColor actually fills the frame.
    setAutoFillBackground(true);
}

void TColorShape::setColor(const QColor& c) {
    color_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

TOptionenForm::TOptionenForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionenForm"));
    setWindowTitle(QStringLiteral("Optionen"));
    auto* grid = new QGridLayout(this);
    const char* const captions[] = {"Hintergrundfarbe...", "Farbe für G1 Linien",
                                    "Farbe für G0 Linien", "Farbe für G2 Linien",
                                    "Farbe für G3 Linien", "Farbe für Achsen"};
    for (int i = 0; i < 6; ++i) {
        shapes_[std::size_t(i)] = new TColorShape(this);
        shapes_[std::size_t(i)]->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        auto* button = new QPushButton(QString::fromUtf8(captions[i]), this);
        // i is captured by value, so each button picks its own swatch.
        connect(button, &QPushButton::clicked, this, [this, i] { PickColor(i); });
        grid->addWidget(shapes_[std::size_t(i)], i, 0);
        grid->addWidget(button, i, 1);
    }
    fontsize_ = new TWholeNumberField(this);
    fontsize_->setObjectName(QStringLiteral("FontSize"));
    fontsize_->setRange(1, 100);
    fontsize_->setValue(11);
    grid->addWidget(new QLabel(QStringLiteral("Schriftgröße:"), this), 6, 0);
    grid->addWidget(fontsize_, 6, 1);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(ok, 7, 0, 1, 2);
    // Starting from a default TViewColors gives every swatch a colour before the caller sets any.
    setColors(TViewColors{});
}

void TOptionenForm::PickColor(int i) {
    TColorShape* s = shapes_[std::size_t(i)];
    const QColor chosen =
        chooseColor ? chooseColor(s->color()) : QColorDialog::getColor(s->color(), this);
    if (chosen.isValid()) s->setColor(chosen); // cancelling keeps the colour
}

TViewColors TOptionenForm::colors() const {
    TViewColors c;
    // Same order as the swatch rows and as setColors.
    std::uint32_t* const fields[] = {&c.background, &c.g1, &c.g0, &c.g2, &c.g3, &c.axis};
    for (int i = 0; i < 6; ++i)
        *fields[i] = ToBgr(shapes_[std::size_t(i)]->color());
    return c;
}

void TOptionenForm::setColors(const TViewColors& c) {
    const std::uint32_t values[] = {c.background, c.g1, c.g0, c.g2, c.g3, c.axis};
    for (int i = 0; i < 6; ++i)
        shapes_[std::size_t(i)]->setColor(ToQColor(values[i]));
}

int TOptionenForm::fontSize() const {
    return fontsize_->value();
}
