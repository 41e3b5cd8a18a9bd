#pragma once
// "Ordner für Unterprogramme": the folder where called subprograms are looked up.

#include <QDialog>

class QLineEdit;

class TSubprogramFolderForm : public QDialog {
    Q_OBJECT
public:
    explicit TSubprogramFolderForm(QWidget* parent = nullptr);
    QString folder() const;
    void setFolder(const QString& folder);

private:
    QLineEdit* DirectoryEdit1;
};
