/*
 * Draws program text and the backplot picture onto a paged paint device, with one QPainter per
 * call and all positions taken from PrintLayout. PaintProgramText walks the editor buffer line by
 * line and asks TTextPager where each line goes. PaintPicture asks PicturePrintRect for its single
 * rectangle.
 */
#include "app/PrintPages.h"
#include "fonts/PictureFonts.h"

#include "editor/EditBuffer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

QFont ProgramPrintFont(int points) {
    // The program's own fixed-pitch font: printed pages look the same on every machine.
    QFont f = PictureFont(TPictureFont::Mono);
    // A zero or negative size falls back to 11 points.
    f.setPointSize(points > 0 ? points : 11);
    return f;
}

bool PaintProgramText(QPagedPaintDevice& device, TEditBuffer& doc, const QFont& font) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setFont(font);
    // Metrics for the device itself, so heights are in printer pixels, the same units as the page
    // height and the margin.
    const QFontMetrics metrics(font, &device);
    // The margin comes from the horizontal resolution and is used both at the left and as the top
    // and bottom margin in the pager.
    const int m = PrintMarginPixels(device.logicalDpiX());
    TTextPager pager(device.height(), m, metrics.height());
    int page = 0;
    doc.FirstLine();
    while (doc.NextLine()) {
        const std::string_view bytes = doc.line();
        // Bytes are read as Latin-1, one character per byte.
        const QString text = bytes.empty()
                                 ? QStringLiteral(" ")
                                 : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        const TTextPlacement at = pager.Next(metrics.height());
        // The pager advances one page at a time, so each change of page needs exactly one newPage.
        if (at.page != page) {
            device.newPage();
            page = at.page;
        }
        // drawText takes a baseline, so the ascent is added to put the top of the line at at.y.
        painter.drawText(m, at.y + metrics.ascent(), text);
    }
    return painter.end();
}

bool PaintPicture(QPagedPaintDevice& device, const QImage& image,
                  const TPicturePrintOptions& options) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const TPrintRect r =
        PicturePrintRect(device.width(), device.height(), image.width(), image.height(), options);
    if (!r.empty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(r.x, r.y, r.width, r.height), image);
    }
    return painter.end();
}
