#include "app/OutputActions.h"

#include "app/MessageTable.h"
#include "app/PicturePrintForm.h"
#include "app/PrintPages.h"
#include "dxf/ToolpathExport.h"

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QString Text(int n) {
    return QString::fromStdString(GetMessageText(n));
}

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

/// The printer and the picture dialog of one window, kept as a child of it so that the
/// window needs no member for them.
class TPrintState : public QObject {
public:
    explicit TPrintState(QWidget* window)
        : QObject(window), printer(QPrinter::HighResolution), form(printer, window) {
        setObjectName(QStringLiteral("printState"));
    }
    QPrinter printer;
    TPicturePrintForm form;
};

TPrintState& StateFor(QWidget* window) {
    auto* state =
        window->findChild<TPrintState*>(QStringLiteral("printState"), Qt::FindDirectChildrenOnly);
    return state ? *state : *new TPrintState(window);
}

/// Where no printer is installed, the pages go to a PDF file the user names; false when the
/// user cancels.
bool ReadyToPrint(QWidget* window, QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return true;
    if (!QPrinterInfo::availablePrinters().isEmpty()) return true;
    QFileDialog dialog(window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.selectedFiles().constFirst());
    return true;
}

void PrintJobFailed(QWidget* window) {
    ShowError(window, QStringLiteral("Der Druckauftrag konnte nicht gestartet werden."));
}

} // namespace

QPrinter& WindowPrinter(QWidget* window) {
    return StateFor(window).printer;
}

void Druckereinrichten1Click(QWidget* window) {
    QPrinter& printer = WindowPrinter(window);
    if (QPrinterInfo::availablePrinters().isEmpty() && printer.outputFileName().isEmpty()) {
        ReadyToPrint(window, printer);
        return;
    }
    QPrintDialog dialog(&printer, window);
    dialog.exec();
}

void Drucken1Click(QWidget* window, TEditBuffer& doc, int fontPoints) {
    QPrinter& printer = WindowPrinter(window);
    if (!ReadyToPrint(window, printer)) return;
    printer.setDocName(Text(6));
    if (!PaintProgramText(printer, doc, ProgramPrintFont(fontPoints))) PrintJobFailed(window);
}

void Backplotdrucken1Click(QWidget* window, const QImage& picture) {
    TPrintState& state = StateFor(window);
    state.form.SetImage(picture);
    if (state.form.exec() != QDialog::Accepted) return;
    if (!ReadyToPrint(window, state.printer)) return;
    state.printer.setDocName(QStringLiteral("Orvantis"));
    if (!PaintPicture(state.printer, state.form.Image(), state.form.Options()))
        PrintJobFailed(window);
}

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
