#pragma once
// The number fields of every window and dialog: one reader for what users type, so that
// "1,5" and "1.5" both mean one and a half everywhere (the toolkit's C locale would read the
// comma as a thousands separator and make 15 of it).

#include <QDoubleSpinBox>
#include <QSpinBox>

class TNumberField : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberField(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// A field of whole numbers: digits only, no separators.
class TWholeNumberField : public QSpinBox {
    Q_OBJECT
public:
    explicit TWholeNumberField(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
