#pragma once
// The keyboard-entry dialogs of the drawing tools: a line, a rectangle, a circle or an ellipse
// given by numbers. Fields depend on each other (a line's length on its points, a circle's
// points on its centre and radius ...); OK hands the points to the tool as typed clicks.

#include <QDialog>

class QDoubleSpinBox;
class TDxfToolMachine;

class TDxfKeyboardForm : public QDialog {
    Q_OBJECT
public:
    enum TKind { Line, Rectangle, Circle, Ellipse };
    TDxfKeyboardForm(TKind kind, QWidget* parent = nullptr);

    /// Runs the tool with the dialog's points (after OK).
    void Apply(TDxfToolMachine& m) const;

    QDoubleSpinBox *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr;
    QDoubleSpinBox* length = nullptr;                       // line
    QDoubleSpinBox *widthed = nullptr, *heighted = nullptr; // rectangle, ellipse
    QDoubleSpinBox *diameter = nullptr, *radius = nullptr;  // circle
    QDoubleSpinBox *centerx = nullptr, *centery = nullptr;  // all but the line

private:
    QDoubleSpinBox* Field(const char* name, const QString& label, class QFormLayout* form);
    void PointChanged(QDoubleSpinBox* which);
    void SizeChanged(QDoubleSpinBox* which);
    void CentreChanged();
    void LengthLeft();
    void Set(QDoubleSpinBox* f, double v);

    TKind kind_;
    bool ined = false; ///< an update is running: the fields it sets do not update again
    double oldcx_ = 0, oldcy_ = 0;
};
