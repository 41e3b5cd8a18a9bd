#pragma once
// The editor's search, replace and go-to dialogs. They live as long as the editor and keep
// their values between uses, so that "find next" repeats the last search.

#include "editor/ByteSearch.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* parent = nullptr);
    TSearchSettings Settings() const;
    /// Writes back what a search changed (the start-at-the-beginning option acts once).
    void Keep(const TSearchSettings& s);

    QLineEdit* Edit1;
    QCheckBox* HexCheck;
    QCheckBox* CaseSensCheck;
    QCheckBox* StartBegCheck;
    QCheckBox* SearchBackwardsCheck;

protected:
    void showEvent(QShowEvent* e) override;
};

class TSearchRepForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchRepForm(QWidget* parent = nullptr);
    TSearchSettings Settings() const;
    void Keep(const TSearchSettings& s);

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QCheckBox* HexCheck;
    QCheckBox* CaseSensCheck;
    QCheckBox* RepAllCheck;
    QCheckBox* StartBegCheck;

protected:
    void showEvent(QShowEvent* e) override;
};

class TPosForm : public QDialog {
    Q_OBJECT
public:
    explicit TPosForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;
    QCheckBox* HexCheck;

protected:
    void showEvent(QShowEvent* e) override;
};
