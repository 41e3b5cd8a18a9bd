// orvantis-cli plot [options] FILE -o OUT.png: the backplot of FILE as a picture.

#include "backplot/PlotToPng.h"
#include "cli/Commands.h"
#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"
#include "gcode/InterpreterOptionTable.h"

#include <charconv>
#include <cstdio>
#include <string>

// Builds the plot usage text and implements the plot command. Each argument is offered first to
// the interpreter option table, then to the run-limit table, and only then matched against the
// command's own value flags, filling TInterpreterOptions, TRunLimitFlags and TPlotOptions. The
// file is loaded into a TEditBuffer, one interpreter run fills the backplot lines, and RenderToPng
// draws them into OUT.png with the interpreter's colours. Argument errors exit with 1 and open or
// write failures with 2. Otherwise the status comes from ReportRunEnd, so a picture is written
// even for a run that failed or hit a limit.
std::string PlotUsage() {
    std::string out =
        "  plot [options] FILE -o OUT.png\n"
        "               run the interpreter on FILE and write its backplot as a PNG picture\n"
        "    the machine and interpreter options of 'toolpath', and:\n"
        "    --view V            xy yx xz zx yz zy iso lathe-radius lathe-diameter (default iso)\n"
        "    --size WxH          picture size in pixels (default 1280x800)\n"
        "    --caret OFFSET      mark the record of the block at this byte offset\n"
        "    --squares M         squares at segment ends: all, rapid or none (default none)\n"
        "    --decimals D        2 or 4 decimals in the caret label (default 2)\n";
    AppendOptionUsage(runLimitFlags, out);
    return out;
}

namespace {

// Accepts the text only when from_chars consumes all of it: "12" reads 12, while "12px" or an
// empty string fails.
template <typename T> bool ReadNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first 'x': "1280x800" gives w 1280 and h 800, while "x800", "1280" and "1280x0"
// fail. Each side must lie in 1 to 20000, so a negative side is read and then rejected by the
// range test.
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    return x != std::string::npos && ReadNumber(text.substr(0, x), w) &&
           ReadNumber(text.substr(x + 1), h) && w > 0 && h > 0 && w <= 20000 && h <= 20000;
}

int Fail(const char* why, const std::string& what = {}) {
    std::fprintf(stderr,
                 "orvantis-cli plot: %s%s\nusage: orvantis-cli plot [options] FILE -o OUT.png\n",
                 why, what.c_str());
    return 1;
}

} // namespace

int PlotCommand(const std::vector<std::string>& args) {
    TInterpreterOptions options;
    TPlotOptions plot;
    TRunLimitFlags limits;
    std::string file, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs("usage: orvantis-cli plot [options] FILE -o OUT.png\n\n", stdout);
            std::fputs(PlotUsage().c_str(), stdout);
            return 0;
        }
        std::string error;
        TOptionParse parsed = ParseOption(interpreterOptions, args, i, options, error);
        if (parsed == TOptionParse::NotMine)
            parsed = ParseOption(runLimitFlags, args, i, limits, error);
        if (parsed == TOptionParse::Failed) return Fail(error.c_str());
        if (parsed == TOptionParse::Done) continue;
        // Each of these consumes the next argument even when it begins with '-', so '-o --view'
        // sets the output file to '--view'.
        const bool takesValue = a == "-o" || a == "--view" || a == "--size" || a == "--caret" ||
                                a == "--squares" || a == "--decimals";
        if (takesValue) {
            if (i + 1 >= args.size()) return Fail("a value is missing after ", a);
            const std::string& v = args[++i];
            if (a == "-o") {
                out = v;
            } else if (a == "--view") {
                if (!ParseStandardView(v, plot.view)) return Fail("unknown view ", v);
            } else if (a == "--size") {
                if (!ParseSize(v, plot.width, plot.height)) return Fail("bad size ", v);
            } else if (a == "--caret") {
                if (!ReadNumber(v, plot.caret)) return Fail("bad offset ", v);
            } else if (a == "--squares") {
                if (v == "all")
                    plot.render.squares = TSquareMode::All;
                else if (v == "rapid")
                    plot.render.squares = TSquareMode::Rapid;
                else if (v == "none")
                    plot.render.squares = TSquareMode::None;
                else
                    return Fail("--squares takes all, rapid or none, not ", v);
            } else if (a == "--decimals") {
                if (v != "2" && v != "4") return Fail("--decimals takes 2 or 4, not ", v);
                plot.render.decimals = v == "4" ? 4 : 2;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone '-' falls through and is taken as FILE.
            return Fail("unknown option ", a);
        } else if (file.empty()) {
            file = a;
        } else {
            return Fail("more than one FILE");
        }
    }
    if (file.empty()) return Fail("no FILE");
    if (out.empty()) return Fail("no -o OUT.png");

    TEditBuffer doc;
    if (doc.OpenFileWithName(file) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli: cannot open %s\n", file.c_str());
        return 2;
    }
    TCliHost host(options);
    TInterpreter interpreter(host);
    limits.ApplyTo(interpreter.limits);
    const TRunResult result = interpreter.CalcBtnClick(doc);
    // The colours chosen through the interpreter options are handed to the renderer; the plot
    // options have no flag of their own for them.
    plot.render.colors = options.colors;
    // The picture is rendered whatever the run result was, and a write failure exits with 2 before
    // the run result is reported.
    if (!RenderToPng(interpreter.lines(), plot, out)) {
        std::fprintf(stderr, "orvantis-cli: cannot write %s\n", out.c_str());
        return 2;
    }
    // The picture shows what the run made; the status says whether it is all.
    return ReportRunEnd(file, result, interpreter.lines().count());
}
