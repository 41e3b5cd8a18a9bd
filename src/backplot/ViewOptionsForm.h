#pragma once
// "Optionen": the six colours of the backplot and the editor's font size.

#include "gcode/BackplotLine.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <array>
#include <cstdint>
#include <functional>

class QSpinBox;

/// A colour swatch: shows its colour as its fill.
class TColorShape : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit TColorShape(QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);

private:
    QColor color_;
};

class TOptionenForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionenForm(QWidget* parent = nullptr);

    /// The swatches as view colours (0x00BBGGRR), and back.
    TViewColors colors() const;
    void setColors(const TViewColors& colors);
    int fontSize() const;

    /// Chooses a colour for a swatch; empty (invalid) keeps it. Tests answer instead of
    /// the colour dialog.
    std::function<QColor(const QColor& current)> chooseColor;
    TColorShape* shape(int i) const { return shapes_[std::size_t(i)]; }
    void PickColor(int i); ///< what the swatch's button does

private:
    std::array<TColorShape*, 6> shapes_{};
    QSpinBox* fontsize_;
};

/// 0x00BBGGRR to QColor and back.
QColor ToQColor(std::uint32_t bgr);
std::uint32_t ToBgr(const QColor& c);
