/*
 * Two spin boxes, one for real and one for whole numbers, read typed text through shared helpers.
 * Bare strips the prefix and suffix, Partial tests by pattern whether the text could still grow
 * into a number, and Refuse shows a tooltip below the field. validate sorts the text into Invalid
 * (the keystroke is refused), Intermediate (kept, but not yet a number in range) or Acceptable. On
 * focus loss, and on Return or Enter, text that is not Acceptable gets the tooltip before the base
 * class handles the event.
 */
#include "widgets/NumberField.h"

#include "common/NumberText.h"
#include "common/Translate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

#include <cmath>

namespace {

/// The text without the field's prefix and suffix, trimmed.
QString Bare(const QAbstractSpinBox& box, const QString& prefix, const QString& suffix,
             QString text) {
    (void)box;
    // Each end is cut only when present, so text typed without the prefix or suffix still reaches
    // the checks.
    if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix)) text.chop(suffix.size());
    return text.trimmed();
}

/// A text on its way to a number: a sign, digits, one decimal separator, an exponent.
bool Partial(const QString& s, bool whole) {
    // Both patterns accept empty text and a lone sign; the real one also accepts "1," and "1e".
    // This keeps half-typed input from being refused. The real pattern takes a point or a comma as
    // separator.
    static const QRegularExpression real(
        QStringLiteral("^[+-]?[0-9]*([.,][0-9]*)?([eE][+-]?[0-9]*)?$"));
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]*$"));
    return (whole ? integer : real).match(s).hasMatch();
}

/// Says at the field that its text is no number; the field goes back to its value.
void Refuse(QAbstractSpinBox& box, const QString& text) {
    QToolTip::showText(box.mapToGlobal(QPoint(0, box.height())),
                       QString::fromStdString(TranslateText("Keine gültige Zahl: ")) + text, &box);
}

} // namespace

TNumberField::TNumberField(QWidget* parent) : QDoubleSpinBox(parent) {}

QValidator::State TNumberField::validate(QString& text, int&) const {
    const QString s = Bare(*this, prefix(), suffix(), text);
    if (!Partial(s, false)) return QValidator::Invalid;
    double v = 0;
    if (!ReadUserNumber(s.toStdString(), v)) return QValidator::Intermediate;
    // Rounded to the shown decimals, as the field keeps it.
    const double scale = std::pow(10.0, decimals());
    // With 2 decimals and a maximum of 10, 10.004 becomes 10 and is Acceptable, while 10.006
    // becomes 10.01 and stays Intermediate.
    v = std::round(v * scale) / scale;
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

double TNumberField::valueFromText(const QString& text) const {
    // v starts as the shown value, so a read that leaves it unset returns that value.
    double v = value();
    ReadUserNumber(Bare(*this, prefix(), suffix(), text).toStdString(), v);
    return v;
}

void TNumberField::focusOutEvent(QFocusEvent* event) {
    if (!hasAcceptableInput()) Refuse(*this, text());
    QDoubleSpinBox::focusOutEvent(event);
}

void TNumberField::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hasAcceptableInput())
        Refuse(*this, text());
    QDoubleSpinBox::keyPressEvent(event);
}

TWholeNumberField::TWholeNumberField(QWidget* parent) : QSpinBox(parent) {}

QValidator::State TWholeNumberField::validate(QString& text, int&) const {
    const QString s = Bare(*this, prefix(), suffix(), text);
    if (!Partial(s, true)) return QValidator::Invalid;
    bool ok = false;
    // toInt fails on empty text, a lone sign or a value beyond int's range; such text stays
    // Intermediate.
    const int v = s.toInt(&ok);
    if (!ok) return QValidator::Intermediate;
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TWholeNumberField::focusOutEvent(QFocusEvent* event) {
    if (!hasAcceptableInput()) Refuse(*this, text());
    QSpinBox::focusOutEvent(event);
}

void TWholeNumberField::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hasAcceptableInput())
        Refuse(*this, text());
    QSpinBox::keyPressEvent(event);
}
