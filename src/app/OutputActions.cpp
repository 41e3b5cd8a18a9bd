#include "app/OutputActions.h"

#include "app/MessageTable.h"
#include "dxf/ToolpathExport.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QString Text(int n) {
    return QString::fromStdString(GetMessageText(n));
}

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void DXFExport1Click(QWidget* parent, const TDynaArray<TBackplotLine>& lines) {
    QFileDialog SaveDialog2(parent);
    SaveDialog2.setObjectName(QStringLiteral("SaveDialog2"));
    SaveDialog2.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog2.setNameFilter(QStringLiteral("DXF Dateien (*.dxf)"));
    SaveDialog2.setDefaultSuffix(QStringLiteral("dxf"));
    if (SaveDialog2.exec() != QDialog::Accepted || SaveDialog2.selectedFiles().isEmpty()) return;
    ExportToolpathWithMessage(parent, lines, SaveDialog2.selectedFiles().constFirst());
}

bool ExportToolpathWithMessage(QWidget* parent, const TDynaArray<TBackplotLine>& lines,
                               const QString& path) {
    if (ExportToolpathDxf(lines, path.toStdString()) == TWriteResult::Ok) return true;
    ShowError(parent, Text(24) + path);
    return false;
}
