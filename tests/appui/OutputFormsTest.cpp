// The output dialogs: "Bild drucken..." (coupled percentages, the picture through a printer)
// and "Port Einstellungen" (defaults, choices, where the window keeps them).

#include "app/DncPort.h"
#include "app/OutputActions.h"
#include "app/PicturePrintForm.h"
#include "app/PortConfigForm.h"
#include "app/PrintPages.h"
#include "app/SettingsFiles.h"
#include "editor/EditBuffer.h"
#include "widgets/PdfFileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Tests for the picture print form: how the custom width and height percentages follow each other,
// how the PDF file is chosen for each print, and how an empty picture is handled.
class PicturePrintFormTest : public QObject {
    Q_OBJECT

private slots:
    void percentagesFollowThePictureAndPageProportions() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // With zero margins the percentages are shares of the whole 210 x 297 mm sheet, which the
        // worked numbers below rely on.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        TPicturePrintForm form(printer);
        // An 800 x 400 picture is twice as wide as high, so a width of w mm needs a height of w /
        // 2 mm.
        QImage picture(800, 400, QImage::Format_RGB32);
        picture.fill(Qt::black);
        form.SetImage(picture);
        form.Benutzerdefiniert->setChecked(true);
        // Width 50 % of an A4 page is 105 mm; the picture is half as high: 52.5 mm of 297.
        QCOMPARE(form.Breite->value(), 50);
        // 52.5 / 297 is 17.7 %, which is rounded to 18.
        QCOMPARE(form.Hoehe->value(), 18);
        // 80 % of the height would need 226 % of the width: the width stops at 100.
        form.Hoehe->setValue(80);
        QCOMPARE(form.Breite->value(), 100);
        // At the 100 % width cap of 210 mm the picture is 105 mm high, and 105 / 297 is 35.4 %, so
        // the height falls back from 80 to 35.
        QCOMPARE(form.Hoehe->value(), 35);
        // Without the kept aspect ratio the fields are free.
        form.Seitenverhaeltnis->setChecked(false);
        form.Breite->setValue(20);
        // With the aspect ratio off, the height keeps its 35 while the width changes.
        QCOMPARE(form.Hoehe->value(), 35);
        const TPicturePrintOptions o = form.Options();
        // Centring stays on even though custom sizing is chosen and the aspect ratio is off.
        QVERIFY(!o.fullPage && !o.keepAspect && o.centred);
        QCOMPARE(o.widthPercent, 20);
    }

    // Every print asks for its file (the last one preset): a second print never replaces the
    // first one's file unasked, and a name always gets ".pdf".
    void everyPrintAsksForItsPdfFile() {
        // The file hook below is reached only on the PDF path, so the test cannot run where an
        // installed printer takes over.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("a printer is installed: prints ask in the print dialog instead");
        QTemporaryDir dir;
        QWidget window;
        QStringList asked;
        QString answer = dir.filePath(QStringLiteral("eins.pdf"));
        // The hook stands in for the file dialog. It records the preset it is given and returns
        // whatever `answer` holds at call time, because `answer` is captured by reference and
        // reassigned before the second print.
        pdfFileAnswer = [&](const QString& last) {
            asked << last;
            return answer;
        };
        TEditBuffer doc;
        doc.insertText("G1 X1\r\n");
        Drucken1Click(&window, doc, 11);
        const QFileInfo first(dir.filePath(QStringLiteral("eins.pdf")));
        QVERIFY(first.size() > 0);
        // The first file's bytes are kept so the check at the end can prove that the second print
        // left that file unchanged.
        const QByteArray firstBytes = [&] {
            QFile f(first.filePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // This name has no extension, so the check below expects "zwei.pdf" to appear.
        answer = dir.filePath(QStringLiteral("zwei"));
        Drucken1Click(&window, doc, 11);
        // The hook is cleared because it captures `asked` and `answer` by reference, and both go
        // out of scope when the test ends.
        pdfFileAnswer = {};
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1], first.filePath()); // the last file preset
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("zwei.pdf"))).size() > 0);
        QFile again(first.filePath());
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), firstBytes);
    }

    void anEmptyPictureCouplesNothingAndPrintsAnEmptyPage() {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("empty.pdf")));
        TPicturePrintForm form(printer);
        // A null image has no proportions, so changing the width must not recompute the height.
        form.SetImage(QImage());
        form.Benutzerdefiniert->setChecked(true);
        form.Breite->setValue(70);
        // The height keeps 50 although the width moved to 70.
        QCOMPARE(form.Hoehe->value(), 50);
        // PaintPicture still reports success for the null image and writes a non-empty PDF.
        QVERIFY(PaintPicture(printer, form.Image(), form.Options()));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("empty.pdf"))).size() > 0);
    }
};

// Tests for the serial port dialog's defaults and choices, and for how the window's port settings
// are built from options.dat and the ini file.
class PortConfigFormTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsAndChoices() {
        TPortConfigForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Port Einstellungen"));
        QCOMPARE(form.PortNummer->currentText(), QStringLiteral("COM1"));
        // Index 14 holds COM15, so the list starts at COM1 at index 0.
        QCOMPARE(form.PortNummer->itemText(14), QStringLiteral("COM15"));
        QCOMPARE(form.BaudRate->count(), 8);
        QCOMPARE(form.BaudRate->currentText(), QStringLiteral("9600"));
        QCOMPARE(form.DataBits->currentText(), QStringLiteral("7"));
        QCOMPARE(form.Parity->currentText(), QStringLiteral("Gerade/Even Parity"));
        QCOMPARE(form.StopBits->currentText(), QStringLiteral("1"));
        QCOMPARE(form.Flusssteuerung->currentIndex(), 0);

        // A device path that is not in the COM list is kept as entered and comes back through
        // Settings and SetSettings.
        form.PortNummer->setCurrentText(QStringLiteral("/dev/ttyUSB0"));
        // Parity index 4 maps to TParity::Space, and flow-control index 2 maps to RtsCts, as the
        // checks below show.
        form.Parity->setCurrentIndex(4);
        form.Flusssteuerung->setCurrentIndex(2);
        const TPortSettings s = form.Settings();
        QCOMPARE(QString::fromStdString(s.port), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(int(Parity(s)), int(TParity::Space));
        QCOMPARE(int(s.flow), int(TFlowControl::RtsCts));
        // A fresh form filled from the same settings must show the same port text and parity
        // index, so the two directions of conversion agree.
        TPortConfigForm again;
        again.SetSettings(s);
        QCOMPARE(again.PortNummer->currentText(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(again.Parity->currentIndex(), 4);
    }

    void windowSettingsComeFromOptionsAndTheStoredName() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("orvantis.ini"));
        TOptionsData options;
        // A port index of 11 becomes the name COM12 (index plus one), and PortDevice maps that
        // name to /dev/ttyS11. A baud index of 7 yields 38400.
        options.port = 11;
        options.baud = 7;
        TPortSettings s = WindowPortSettings(options, ini);
        QCOMPARE(QString::fromStdString(s.port), QStringLiteral("COM12"));
        QCOMPARE(QString::fromStdString(PortDevice(s.port)), QStringLiteral("/dev/ttyS11"));
        QCOMPARE(BaudRate(s), 38400);
        {
            // The QSettings object lives only inside this block, so its values are written to the
            // ini file before WindowPortSettings reads it.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QLatin1String(kPortNameKey), QStringLiteral("/dev/ttyACM0"));
            settings.setValue(QLatin1String(kFlowKey), 1);
        }
        s = WindowPortSettings(options, ini);
        // A port name stored in the ini overrides the COM name derived from options.port, and a
        // stored flow value of 1 gives XonXoff.
        QCOMPARE(QString::fromStdString(s.port), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(int(s.flow), int(TFlowControl::XonXoff));
        // options.dat keeps its 64 bytes whatever was typed.
        QCOMPARE(options.Serialize().size(), std::size_t(64));
    }
};

int main(int argc, char** argv) {
    // One QApplication serves both test objects, because widgets need it and QTEST_MAIN would
    // allow only one test class.
    QApplication app(argc, argv);
    PicturePrintFormTest print;
    PortConfigFormTest port;
    // qExec returns the number of failures, so the bitwise OR is non-zero if either suite failed.
    return QTest::qExec(&print, argc, argv) | QTest::qExec(&port, argc, argv);
}
#include "OutputFormsTest.moc"
