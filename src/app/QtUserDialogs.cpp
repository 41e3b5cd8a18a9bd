/*
 * Shows core messages and questions as modal QMessageBox dialogs, registered through
 * SetUserDialogs for as long as the object lives.
 */
#include "app/QtUserDialogs.h"

#include <QMessageBox>
#include <QString>

// SetUserDialogs returns the dialogs registered before, which the destructor puts back; nested
// instances must therefore end in reverse order.
TQtUserDialogs::TQtUserDialogs() : previous_(SetUserDialogs(this)) {}

TQtUserDialogs::~TQtUserDialogs() {
    SetUserDialogs(previous_);
}

void TQtUserDialogs::ShowMessage(const std::string& text) {
    // No owner and no caption of its own: the toolkit shows the application's name.
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

TDialogAnswer TQtUserDialogs::AskYesNoCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString(), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TDialogAnswer::Yes;
    case QMessageBox::No:
        return TDialogAnswer::No;
    // Any other result, Cancel included, counts as Cancel.
    default:
        return TDialogAnswer::Cancel;
    }
}
