/*
 * A dialog with one line edit for a folder path and a browse button. The caller sets the path with
 * setFolder, runs the dialog and reads folder() back after OK. The browse button opens a folder
 * picker that starts at the current text and writes the chosen path into the edit.
 */
#include "app/SubprogramFolderForm.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSubprogramFolderForm::TSubprogramFolderForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SubprogramFolderForm"));
    setWindowTitle(QStringLiteral("Ordner für Unterprogramme"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    DirectoryEdit1->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setFixedWidth(30);
    row->addWidget(DirectoryEdit1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // OK and Cancel only close the dialog; the text is neither checked nor stored here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), folder());
        // A cancelled picker returns an empty string, which leaves the typed path unchanged.
        if (!dir.isEmpty()) setFolder(dir);
    });
}

QString TSubprogramFolderForm::folder() const {
    return DirectoryEdit1->text();
}
void TSubprogramFolderForm::setFolder(const QString& folder) {
    DirectoryEdit1->setText(folder);
}
