// "Bild drucken...": the coupled percentages and the picture printed through a printer.

#include "app/PicturePrintForm.h"
#include "app/PrintPages.h"

#include <QCheckBox>
#include <QImage>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

class PicturePrintFormTest : public QObject {
    Q_OBJECT

private slots:
    void percentagesFollowThePictureAndPageProportions() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        TPicturePrintForm form(printer);
        QImage picture(800, 400, QImage::Format_RGB32);
        picture.fill(Qt::black);
        form.SetImage(picture);
        form.Benutzerdefiniert->setChecked(true);
        // Width 50 % of an A4 page is 105 mm; the picture is half as high: 52.5 mm of 297.
        QCOMPARE(form.Breite->value(), 50);
        QCOMPARE(form.Hoehe->value(), 18);
        // 80 % of the height would need 226 % of the width: the width stops at 100.
        form.Hoehe->setValue(80);
        QCOMPARE(form.Breite->value(), 100);
        QCOMPARE(form.Hoehe->value(), 35);
        // Without the kept aspect ratio the fields are free.
        form.Seitenverhaeltnis->setChecked(false);
        form.Breite->setValue(20);
        QCOMPARE(form.Hoehe->value(), 35);
        const TPicturePrintOptions o = form.Options();
        QVERIFY(!o.fullPage && !o.keepAspect && o.centred);
        QCOMPARE(o.widthPercent, 20);
    }

    void anEmptyPictureCouplesNothingAndPrintsAnEmptyPage() {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("empty.pdf")));
        TPicturePrintForm form(printer);
        form.SetImage(QImage());
        form.Benutzerdefiniert->setChecked(true);
        form.Breite->setValue(70);
        QCOMPARE(form.Hoehe->value(), 50);
        QVERIFY(PaintPicture(printer, form.Image(), form.Options()));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("empty.pdf"))).size() > 0);
    }
};

QTEST_MAIN(PicturePrintFormTest)
#include "PicturePrintFormTest.moc"
