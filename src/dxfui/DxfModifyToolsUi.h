#pragma once
// The modify tools in the DXF window: the right-hand tool bar ("Löschen", "Kopieren",
// "Spiegeln", "Array", "Verschieben", "Rotieren", "Skalieren"), the keyboard variants of the
// "Optionen" menu and their dialogs, and the array dialog. The logic is the core modify tool;
// this class starts it and answers its questions.

#include "dxfeditor/DxfModifyTools.h"

#include <QDialog>
#include <QObject>

#include <functional>

class QAction;
class QDoubleSpinBox;
class QSpinBox;
class TDXFMainForm;

/// The rotation dialog: the angle in degrees, turning clockwise.
class TRotationsForm : public QDialog {
    Q_OBJECT
public:
    explicit TRotationsForm(QWidget* parent = nullptr);
    QDoubleSpinBox* RotEd = nullptr;
};

/// The scale dialog: the factor in percent.
class TSkalierungForm : public QDialog {
    Q_OBJECT
public:
    explicit TSkalierungForm(QWidget* parent = nullptr);
    QDoubleSpinBox* SkalEd = nullptr;
};

/// "Array erstellen": columns and rows, their spacings and the grid's angle.
class TArrayForm : public QDialog {
    Q_OBJECT
public:
    explicit TArrayForm(QWidget* parent = nullptr);
    TDxfArrayParams Params() const;
    QSpinBox* SpaltenEd = nullptr;
    QSpinBox* ZeilenEd = nullptr;
    QDoubleSpinBox* SpaltenAbstandEd = nullptr;
    QDoubleSpinBox* ZeilenAbstandEd = nullptr;
    QDoubleSpinBox* RotierenEd = nullptr;
};

class TDxfModifyToolsUi : public QObject, public TDxfModifyHost {
    Q_OBJECT
public:
    explicit TDxfModifyToolsUi(TDXFMainForm* form);

    /// The tool bar button of a tool.
    QAction* Button(TDxfModifyKind kind) const;
    QAction* Rotationsrichtung1 = nullptr; ///< "Rotationsrichtung per Tastatur eingeben"
    QAction* Skalierungsfaktor1 = nullptr; ///< "Skalierungsfaktor per Tastatur eingeben"

    /// For tests: runs instead of showing a dialog modally (the dialog is made and filled as
    /// for the user; the function's result stands for OK).
    std::function<bool(QDialog&)> execDialog;

    // TDxfModifyHost.
    bool KeyboardRotation() const override;
    bool KeyboardScale() const override;
    bool AskRotation(double& degrees) override;
    bool AskScale(double& percent) override;
    bool AskArray(TDxfArrayParams& params) override;
    bool ConfirmLargeArray(std::int64_t objects) override;
    void RefuseArray(std::int64_t objects) override;
    void SelectionChanged() override;
    int AskMirrorKeepsOriginal() override;
    std::int32_t DrawnObjectAt(double x, double y, double tolerance) override;

private:
    void Start(TDxfModifyKind kind);
    /// The button of the running tool shows pressed.
    void ShowPressed();
    bool Exec(QDialog& d);

    TDXFMainForm* form_;
    QAction* buttons_[7] = {};
};
