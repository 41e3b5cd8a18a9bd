/*
 * Asks for the PDF file a print goes to: the hook pdfFileAnswer gives the name when it is set,
 * otherwise a save dialog filtered to *.pdf does. An empty name means cancel. A name without the
 * ending gets ".pdf", and because the dialog never saw that extended name, the replace question is
 * asked here, only when no hook is set.
 */
#include "widgets/PdfFileDialog.h"

#include "common/Translate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

std::function<QString(const QString& last)> pdfFileAnswer;

QString AskPdfFile(QWidget* parent, const QString& last) {
    QString name;
    if (pdfFileAnswer) {
        name = pdfFileAnswer(last);
    } else {
        QFileDialog dialog(parent,
                           QString::fromStdString(TranslateText("Drucken in eine PDF-Datei")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        if (!last.isEmpty()) dialog.selectFile(last);
        // The dialog asks before it names an existing file.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        name = dialog.selectedFiles().constFirst();
    }
    if (name.isEmpty()) return {};
    // Case is ignored, so "A.PDF" stays as it is while "a.txt" becomes "a.txt.pdf".
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        name += QStringLiteral(".pdf");
        // A name the dialog did not see: its question is asked here.
        if (QFileInfo::exists(name) && !pdfFileAnswer &&
            QMessageBox::question(parent, QString(),
                                  QString::fromStdString(TranslateText(
                                      "Die Datei besteht schon. Soll sie ersetzt werden? ")) +
                                      name) != QMessageBox::Yes)
            return {};
    }
    return name;
}
