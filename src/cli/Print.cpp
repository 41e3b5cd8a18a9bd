// orvantis-cli print FILE -o OUT.pdf [--plot] [options]: the program text, or its backplot
// picture, printed to a PDF file as the window prints it.

#include "app/PrintPages.h"
#include "backplot/PlotToPng.h"
#include "cli/ProgramRun.h"
#include "common/AtomicFile.h"
#include "common/MessageTable.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cstdio>
#include <memory>
#include <string>

// Prints FILE to a PDF held in memory and then saves it with WriteFileAtomically. Without --plot
// the file is only opened and its text is painted by PaintProgramText. With --plot the interpreter
// runs through RunProgramFile and the picture from RenderPlot is painted instead. A
// QGuiApplication is created for the painting when none exists. Argument errors exit with 1, and
// failures to open, read, start the document or write exit with 2.
const char* const printUsage =
    "  print [options] FILE -o OUT.pdf\n"
    "               print the program text of FILE to a PDF file (A4, 25 mm margin)\n"
    "    --plot              print the backplot picture instead: the whole page, aspect\n"
    "                        ratio kept, centred\n"
    "    the machine and interpreter options of 'toolpath' (with --subprograms, --max-blocks)\n";

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr,
                 "orvantis-cli print: %s\nusage: orvantis-cli print [options] FILE -o OUT.pdf\n",
                 why.c_str());
    return 1;
}

/// Text on pages needs a QGuiApplication; the command line runs without a display.
std::unique_ptr<QGuiApplication> GuiForText() {
    // An application object that already exists is used as it is, and the null return leaves it
    // untouched.
    if (QCoreApplication::instance()) return nullptr;
    // These are static because Qt keeps the argc and argv it is given for the life of the
    // application object; the offscreen platform needs no display.
    static char name[] = "orvantis-cli", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static int argc = 3;
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int PrintCommand(const std::vector<std::string>& args) {
    TMachineArgs machine;
    std::string file, out;
    bool plot = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs("usage: orvantis-cli print [options] FILE -o OUT.pdf\n\n", stdout);
            std::fputs(printUsage, stdout);
            return 0;
        }
        std::string error;
        const TArgTake took = TakeMachineArg(args, i, machine, error);
        if (took == TArgTake::Failed) return Fail(error);
        if (took == TArgTake::Taken) continue;
        if (a == "-o") {
            if (i + 1 >= args.size()) return Fail("-o needs a value");
            out = args[++i];
        } else if (a == "--plot") {
            plot = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return Fail("more than one FILE");
        }
    }
    if (file.empty()) return Fail("no FILE");
    if (out.empty()) return Fail("no -o OUT.pdf");

    TProgramRun run(machine);
    // Only the plot needs a run; the text is printed from the opened buffer alone.
    if (plot) {
        if (int status = RunProgramFile("print", file, run)) return status;
    } else if (run.doc.OpenFileWithName(file) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli print: cannot open %s\n", file.c_str());
        return 2;
    }

    // Held until the function returns, so the application outlives the writer and all the
    // painting.
    const auto app = GuiForText();
    QByteArray pdf;
    bool painted = false;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("Orvantis"));
        if (plot) {
            writer.setTitle(QStringLiteral("Orvantis"));
            TPlotOptions options;
            options.render.colors = machine.options.colors;
            painted = PaintPicture(writer, RenderPlot(run.interpreter.lines(), options),
                                   TPicturePrintOptions{});
        } else {
            writer.setTitle(QString::fromStdString(GetMessageText(6)));
            painted = PaintProgramText(writer, run.doc, ProgramPrintFont());
        }
    }
    // PaintProgramText reads the buffer, so in text mode a change to FILE during printing is
    // caught only here, after painting.
    if (run.doc.linecursor().failed()) {
        std::fprintf(stderr, "orvantis-cli print: %s changed while it was read\n", file.c_str());
        return 2;
    }
    if (!painted) {
        std::fprintf(stderr, "orvantis-cli print: the document could not be started\n");
        return 2;
    }
    // This overload passes mayWriteInPlace as false, so the PDF reaches OUT only by renaming a
    // finished temporary file over it.
    if (WriteFileAtomically(out, std::string(pdf.constData(), std::size_t(pdf.size()))) !=
        TWriteResult::Ok) {
        std::fprintf(stderr, "orvantis-cli print: %s%s\n", GetMessageText(24).c_str(), out.c_str());
        return 2;
    }
    return 0;
}
