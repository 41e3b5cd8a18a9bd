// orvantis-cli dxf-print FILE.dxf -o OUT.pdf: a tab of the drawing printed to scale on an A4
// page, as the DXF window prints it when no printer is chosen.

#include "backplot/HeadlessGui.h"
#include "cli/Commands.h"
#include "common/AtomicFile.h"
#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "dxfdraw/DxfPainter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <string>

// Printed after the usage line for --help or -h.
const char* const dxfPrintUsage =
    "  dxf-print FILE.dxf -o OUT.pdf [--layout NAME] [--scale MM_PER_UNIT] [--margin MM]\n"
    "               print a tab of the drawing to scale on an A4 page (PDF)\n"
    "    --layout NAME       the tab: Model (default) or a layout's name\n"
    "    --scale MM          millimetres on paper for one drawing unit (default 1)\n"
    "    --margin MM         page margin (default 10); the drawing's origin lies on the\n"
    "                        lower left corner of the printable area\n"
    "    --xoffset MM        the drawing moved right on the page (default 0)\n"
    "    --yoffset MM        the drawing moved up on the page (default 0)\n"
    "    --landscape         the page lies on its long side\n";

namespace {

// Prints the reason and a usage line, and returns 1 so callers can return it directly.
int DxfPrintFail(const std::string& why) {
    std::fprintf(
        stderr,
        "orvantis-cli dxf-print: %s\nusage: orvantis-cli dxf-print FILE.dxf -o OUT.pdf "
        "[--layout NAME] [--scale MM_PER_UNIT] [--margin MM] [--xoffset MM] [--yoffset MM] "
        "[--landscape]\n",
        why.c_str());
    return 1;
}

} // namespace

// Returns 0 when the PDF is written, 1 for bad arguments or an unknown layout, and 2 when the file
// cannot be opened, painted or written.
int DxfPrintCommand(const std::vector<std::string>& args) {
    std::string file, out, layout;
    TDxfPrintSettings settings;
    bool landscape = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs("usage: orvantis-cli dxf-print FILE.dxf -o OUT.pdf [options]\n\n", stdout);
            std::fputs(dxfPrintUsage, stdout);
            return 0;
        }
        if (a == "--landscape") {
            landscape = true;
        } else if (a == "-o" || a == "--layout" || a == "--scale" || a == "--margin" ||
                   a == "--xoffset" || a == "--yoffset") {
            // Every option that takes a value checks here that one follows, before anything reads
            // it.
            if (i + 1 >= args.size()) return DxfPrintFail("a value is missing after " + a);
            const std::string& v = args[++i];
            // Holds the parsed value for the numeric options; -o and --layout keep their text as
            // it is.
            double n = 0;
            if (a == "-o") {
                out = v;
            } else if (a == "--layout") {
                layout = v;
            } else if (a == "--xoffset" || a == "--yoffset") {
                // The page dialog's range: far beyond any page.
                if (!ReadNumber(v, n) || !(n >= -1e6 && n <= 1e6))
                    return DxfPrintFail("bad value " + v + " for " + a);
                (a == "--xoffset" ? settings.xoffset : settings.yoffset) = n;
            } else if (!ReadNumber(v, n) ||
                       (a == "--scale" ? !(n >= 0.0001 && n <= 1e10) : !(n >= 0 && n <= 100))) {
                // Reached when ReadNumber fails or the value is out of range: --scale takes 0.0001
                // to 1e10 mm per unit and --margin takes 0 to 100 mm; because the range test is
                // negated, a NaN is refused as well.
                return DxfPrintFail("bad value " + v + " for " + a);
            } else {
                (a == "--scale" ? settings.mmperunit : settings.margin) = n;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return DxfPrintFail("unknown option " + a);
        } else if (file.empty()) {
            file = a;
        } else {
            return DxfPrintFail("more than one FILE");
        }
    }
    if (file.empty()) return DxfPrintFail("no FILE");
    if (out.empty()) return DxfPrintFail("no -o OUT.pdf");
    TDxfDocument doc;
    // The drawing is opened here with openfilewithname, and any result other than Ok ends with
    // message 50, the file name and exit 2.
    if (doc.openfilewithname(file) != TDxfLoadResult::Ok) {
        std::fprintf(stderr, "%s%s\n", GetMessageText(50).c_str(), file.c_str());
        return 2;
    }
    // Constructed before the tab is looked up and painted, and kept alive until the command
    // returns.
    TGuiForText gui;
    int tab = 0;
    if (!layout.empty()) {
        tab = FindTab(doc, layout);
        if (tab < 0) return DxfPrintFail("no layout named " + layout);
    }
    // The PDF is built in memory first, so OUT is written only once painting has finished.
    QByteArray pdf;
    {
        // The block ends the painter, writer and buffer before pdf is used, so the PDF is complete
        // when it is written out.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // writer.width() and writer.height() are in device pixels at this resolution; an A4
        // portrait page, 210 mm wide, is about 210 / 25.4 × 600 ≈ 4960 pixels across.
        constexpr int dpi = 600;
        writer.setResolution(dpi);
        // The page has zero margins, so the whole sheet is the paint device; --margin reaches
        // PrintDxfTab only through settings.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("Orvantis"));
        writer.setTitle(QString::fromStdString(GetMessageText(29)));
        QPainter painter;
        // When painting cannot start, the command ends with exit 2 and OUT is not touched.
        if (!painter.begin(&writer)) {
            std::fprintf(stderr, "orvantis-cli dxf-print: the document could not be started\n");
            return 2;
        }
        PrintDxfTab(painter, writer.width(), writer.height(), dpi, doc, tab, settings);
        painter.end();
    }
    // On failure, message 24 is printed with the path, and the command returns 2.
    if (WriteFileAtomically(out, std::string(pdf.constData(), std::size_t(pdf.size()))) !=
        TWriteResult::Ok) {
        std::fprintf(stderr, "orvantis-cli dxf-print: %s%s\n", GetMessageText(24).c_str(),
                     out.c_str());
        return 2;
    }
    return 0;
}
