#pragma once
// The dialogs of the formatting tools: renumbering blocks and going to a line number.

#include "app/FormatTools.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

/// "Blöcke neu nummerieren": keeps its settings between runs.
class TNummerBlocksForm : public QDialog {
    Q_OBJECT
public:
    explicit TNummerBlocksForm(QWidget* parent = nullptr);
    TRenumberOptions options() const;

private:
    QRadioButton* all_;
    QRadioButton* skipEmpty_;
    QRadioButton* onlyGoto_;
    QDoubleSpinBox* start_;
    QDoubleSpinBox* increment_;
    QCheckBox* space_;
};

/// "Zur Zeilennummer springen".
class TGotoLineForm : public QDialog {
    Q_OBJECT
public:
    explicit TGotoLineForm(QWidget* parent = nullptr);
    std::int64_t number() const;
    bool fromNBlocks() const;

private:
    QDoubleSpinBox* number_;
    QRadioButton* nblocks_;
};
