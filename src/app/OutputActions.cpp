/*
 * Implements the main window's output actions: DXF export through a save dialog, printing the
 * program text or the backplot picture, and configuring and sending to the serial port. The
 * printer and the picture dialog live in one TPrintState child of the window, found by object name
 * and made on first use, so every print action of a window shares the same printer and dialog
 * choices. Port settings come from two stores: the item indexes in TOptionsData and the typed port
 * name and flow control in the INI file at iniPath. WindowPortSettings reads both stores and
 * PortEinstellungen1Click writes both back. Senden1Click drives SendProgram with a progress
 * callback that keeps the UI responsive and reports cancellation.
 */
#include "app/OutputActions.h"

#include "app/DncPort.h"
#include "app/PicturePrintForm.h"
#include "app/PortConfigForm.h"
#include "app/PrintPages.h"
#include "app/SettingsFiles.h"
#include "common/MessageTable.h"
#include "dxf/ToolpathExport.h"
#include "l10n/ComponentWalker.h"
#include "widgets/PdfFileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSettings>

#include <string>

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
    // printer is declared before form, so it is constructed first and form is handed a printer
    // that already exists.
    explicit TPrintState(QWidget* window)
        : QObject(window), printer(QPrinter::HighResolution), form(printer, window) {
        setObjectName(QStringLiteral("printState"));
    }
    QPrinter printer;
    TPicturePrintForm form;
};

// Only direct children are searched. The first call creates a state parented to the window, so Qt
// deletes it with the window, and later calls return that same printer and form.
TPrintState& StateFor(QWidget* window) {
    auto* state =
        window->findChild<TPrintState*>(QStringLiteral("printState"), Qt::FindDirectChildrenOnly);
    return state ? *state : *new TPrintState(window);
}

/// Every print asks where it goes: the print dialog (the last choice preselected), or where no
/// printer is installed the PDF file (the last one preset). False when the user cancels.
bool ReadyToPrint(QWidget* window, QPrinter& printer) {
    // With no printer installed, output goes to a PDF file that is asked for on every print and
    // preset with the last file. An empty answer counts as cancel.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const QString file = AskPdfFile(window, printer.outputFileName());
        if (file.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    QPrintDialog dialog(&printer, window);
    return dialog.exec() == QDialog::Accepted;
}

void PrintJobFailed(QWidget* window) {
    ShowError(window, TrText("Der Druckauftrag konnte nicht gestartet werden."));
}

} // namespace

QPrinter& WindowPrinter(QWidget* window) {
    return StateFor(window).printer;
}

void Druckereinrichten1Click(QWidget* window) {
    QPrinter& printer = WindowPrinter(window);
    // Only when no printer exists and no PDF file has been chosen yet does setup ask for a file.
    // In every other case, including no printer with a file already set, the print dialog edits
    // the shared printer.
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
    // The document name is message 6 from the message table.
    printer.setDocName(Text(6));
    if (!PaintProgramText(printer, doc, ProgramPrintFont(fontPoints))) PrintJobFailed(window);
}

void Backplotdrucken1Click(QWidget* window, const QImage& picture) {
    TPrintState& state = StateFor(window);
    state.form.SetImage(picture);
    // The picture dialog comes first and the destination second; cancelling either one prints
    // nothing.
    if (state.form.exec() != QDialog::Accepted) return;
    if (!ReadyToPrint(window, state.printer)) return;
    state.printer.setDocName(QStringLiteral("Orvantis"));
    if (!PaintPicture(state.printer, state.form.Image(), state.form.Options()))
        PrintJobFailed(window);
}

void DXFExport1Click(QWidget* parent, const TDynaArray<TBackplotLine>& lines,
                     const QString& folder) {
    QFileDialog SaveDialog2(parent);
    if (!folder.isEmpty()) SaveDialog2.setDirectory(folder);
    SaveDialog2.setObjectName(QStringLiteral("SaveDialog2"));
    SaveDialog2.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog2.setNameFilter(QStringLiteral("DXF Dateien (*.dxf)"));
    SaveDialog2.setDefaultSuffix(QStringLiteral("dxf"));
    // Cancel or an empty selection returns without writing anything.
    if (SaveDialog2.exec() != QDialog::Accepted || SaveDialog2.selectedFiles().isEmpty()) return;
    ExportToolpathWithMessage(parent, lines, SaveDialog2.selectedFiles().constFirst());
}

bool ExportToolpathWithMessage(QWidget* parent, const TDynaArray<TBackplotLine>& lines,
                               const QString& path) {
    if (ExportToolpathDxf(lines, path.toStdString()) == TWriteResult::Ok) return true;
    // The error text is message 24 followed directly by the path.
    ShowError(parent, Text(24) + path);
    return false;
}

TPortSettings WindowPortSettings(const TOptionsData& options, const QString& iniPath) {
    TPortSettings s;
    // options.port is a zero-based item index, so 0 gives "COM1" and 14 gives "COM15".
    s.port = "COM" + std::to_string(options.port + 1);
    s.baudItem = options.baud;
    s.dataBitsItem = options.databits;
    s.parityItem = options.parity;
    s.stopBitsItem = options.stopbits;
    QSettings ini(iniPath, QSettings::IniFormat);
    const QString typed = ini.value(QLatin1String(kPortNameKey)).toString();
    // A non-empty name typed earlier and stored in the INI file replaces the index-derived name.
    if (!typed.isEmpty()) s.port = typed.toStdString();
    const int flow = ini.value(QLatin1String(kFlowKey), 0).toInt();
    // A stored flow value outside 0..2 leaves the flow control of a default-constructed
    // TPortSettings.
    if (flow >= 0 && flow <= 2) s.flow = TFlowControl(flow);
    return s;
}

void PortEinstellungen1Click(QWidget* window, TOptionsData& options, const QString& iniPath) {
    TPortConfigForm form(window);
    form.SetSettings(WindowPortSettings(options, iniPath));
    form.exec();
    // The form's values are taken whether it closed with OK or Cancel.
    const TPortSettings s = form.Settings();
    // options.dat keeps the item indexes; a typed name that is not COM1 ... COM15 lives only
    // in the stored settings, and the file keeps its size.
    const std::string device = PortDevice(s.port);
    // The index is updated only when PortDevice turns the name into a different "/dev/ttyS"
    // device. For example, a result of "/dev/ttyS2" gives substr(9) == "2" and options.port 2.
    // Numbers outside 0..14 leave the old index.
    if (device.rfind("/dev/ttyS", 0) == 0 && device != s.port) {
        const int n = std::stoi(device.substr(9));
        if (n >= 0 && n < 15) options.port = n;
    }
    options.baud = s.baudItem;
    options.databits = s.dataBitsItem;
    options.parity = s.parityItem;
    options.stopbits = s.stopBitsItem;
    QSettings ini(iniPath, QSettings::IniFormat);
    // The full name is stored, so names outside COM1..COM15 survive the next WindowPortSettings.
    ini.setValue(QLatin1String(kPortNameKey), QString::fromStdString(s.port));
    ini.setValue(QLatin1String(kFlowKey), int(s.flow));
}

void Senden1Click(QWidget* window, TEditBuffer& doc, const TOptionsData& options,
                  const QString& iniPath) {
    QProgressDialog dialog(window);
    dialog.setWindowTitle(TrText("Senden"));
    dialog.setCancelButtonText(TrText("Abbrechen"));
    dialog.setRange(0, 100);
    // Modal: the program must not change while it is being sent.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    const TDncOutcome out = SendProgram(
        doc, WindowPortSettings(options, iniPath), 30000, [&dialog](const TDncProgress& p) {
            // With a total of zero bytes the bar shows 100. For example, 512 of 2048 bytes gives
            // 25.
            const int percent = p.totalBytes > 0 ? int(p.bytes * 100 / p.totalBytes) : 100;
            dialog.setValue(percent);
            dialog.setLabelText(TrText("%1 Zeilen, %2 von %3 Bytes gesendet (%4 %)")
                                    .arg(p.lines)
                                    .arg(p.bytes)
                                    .arg(p.totalBytes)
                                    .arg(percent));
            // Processing events lets the dialog repaint and register an "Abbrechen" click. The
            // callback returns false once that click has happened.
            QCoreApplication::processEvents();
            return !dialog.wasCanceled();
        });
    // The progress dialog is closed before any error box appears.
    dialog.reset();
    if (!out.message.empty()) ShowError(window, QString::fromStdString(out.message));
}
