// orvantis-cli dxf-plot FILE.dxf -o OUT.png: the drawing as the DXF window shows it after
// zoom all, or a window of it.

#include "cli/Commands.h"
#include "dxfdraw/DxfPainter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

// Printed after the usage line for --help or -h.
const char* const dxfPlotUsage =
    "  dxf-plot FILE.dxf -o OUT.png [--size WxH] [--layout NAME] [--weights]\n"
    "               draw the drawing after zoom all as a PNG picture\n"
    "    --size WxH          picture size in pixels (default 1280x800)\n"
    "    --layout NAME       the tab to draw: Model (default) or a layout's name\n"
    "    --weights           draw line weights (\"Linienbreite zeigen\")\n"
    "    --window X0 Y0 X1 Y1\n"
    "                        show exactly this drawing area (aspect kept, centred)\n"
    "    --background white|black\n"
    "                        the background (default: as the window, white for the model,\n"
    "                        black sheets for layouts); colour 7 takes the other one\n"
    "    --no-origin         leave out the origin mark (in a layout: the sheet's frame)\n"
    "    --accept-truncated  go on with a file cut off before its end (else: exit 6)\n";

namespace {

// Splits at the first 'x'; both parts must be whole decimal numbers from 1 to 20000, so "1280x800"
// gives 1280 and 800, while "1280x", "0x800" and "1280x800px" fail.
bool ParseDxfSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const char* s = text.data();
    const auto a = std::from_chars(s, s + x, w);
    const auto b = std::from_chars(s + x + 1, s + text.size(), h);
    return a.ec == std::errc() && a.ptr == s + x && b.ec == std::errc() &&
           b.ptr == s + text.size() && w > 0 && h > 0 && w <= 20000 && h <= 20000;
}

// Prints the reason, the optional detail and a short usage line, and returns 1 so callers can
// return it directly.
int DxfPlotFail(const char* why, const std::string& what = {}) {
    std::fprintf(stderr,
                 "orvantis-cli dxf-plot: %s%s\nusage: orvantis-cli dxf-plot FILE.dxf -o OUT.png "
                 "[--size WxH] [--layout NAME] [--weights]\n",
                 why, what.c_str());
    return 1;
}

} // namespace

// The whole text must be one number, and it must be finite: "1e999" is out of range, and "nan" or
// "inf" parse but are refused by isfinite.
bool ReadCoordinate(const std::string& text, double& v) {
    const char* s = text.data();
    const auto r = std::from_chars(s, s + text.size(), v);
    return r.ec == std::errc() && r.ptr == s + text.size() && std::isfinite(v);
}

// Returns 0 when the PNG is saved, 1 for bad arguments or an unknown layout, 2 when rendering or
// saving fails, and otherwise OpenDrawingFile's status.
int DxfPlotCommand(const std::vector<std::string>& args) {
    TDxfPlotOptions plot;
    bool acceptTruncated = false;
    std::string file, out, layout;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help is answered at once, before the arguments after it are checked.
        if (a == "--help" || a == "-h") {
            std::fputs("usage: orvantis-cli dxf-plot FILE.dxf -o OUT.png [options]\n\n", stdout);
            std::fputs(dxfPlotUsage, stdout);
            return 0;
        }
        if (a == "--weights") {
            plot.weights = true;
        } else if (a == "--no-origin") {
            plot.originmark = false;
        } else if (a == "--window") {
            // All four values must follow: with --window at index 0, args needs at least five
            // entries.
            if (i + 4 >= args.size()) return DxfPlotFail("--window needs X0 Y0 X1 Y1");
            double* v[4] = {&plot.x0, &plot.y0, &plot.x1, &plot.y1};
            // Each read advances i, so after the loop i is at Y1 and the outer ++i moves past it;
            // the error shows the value that failed.
            for (double* c : v)
                if (!ReadCoordinate(args[++i], *c)) return DxfPlotFail("bad coordinate ", args[i]);
            // Only a zero width or height is refused; corners given in either order pass this
            // check.
            if (plot.x0 == plot.x1 || plot.y0 == plot.y1)
                return DxfPlotFail("the window has no area");
            plot.window = true;
        } else if (a == "--background") {
            if (i + 1 >= args.size()) return DxfPlotFail("a value is missing after ", a);
            const std::string& v = args[++i];
            if (v == "white")
                plot.background = TDxfPaintView::White;
            else if (v == "black")
                plot.background = TDxfPaintView::Black;
            else
                return DxfPlotFail("background is white or black, not ", v);
        } else if (a == "--accept-truncated") {
            acceptTruncated = true;
        } else if (a == "-o" || a == "--size" || a == "--layout") {
            // -o, --size and --layout each take the next argument; when one is repeated, the last
            // value is kept.
            if (i + 1 >= args.size()) return DxfPlotFail("a value is missing after ", a);
            const std::string& v = args[++i];
            if (a == "-o")
                out = v;
            else if (a == "--layout")
                layout = v;
            else if (!ParseDxfSize(v, plot.width, plot.height))
                return DxfPlotFail("bad size ", v);
        } else if (a.size() > 1 && a[0] == '-') {
            return DxfPlotFail("unknown option ", a);
        } else if (file.empty()) {
            file = a;
        } else {
            return DxfPlotFail("more than one FILE");
        }
    }
    if (file.empty()) return DxfPlotFail("no FILE");
    if (out.empty()) return DxfPlotFail("no -o OUT.png");
    TDxfDocument doc;
    if (const int status = OpenDrawingFile(doc, file, acceptTruncated)) return status;
    // Without --layout, plot.tab keeps its default from TDxfPlotOptions; FindTab returns a
    // negative value when no tab has that name.
    if (!layout.empty()) {
        plot.tab = FindTab(doc, layout);
        if (plot.tab < 0) {
            std::fprintf(stderr, "orvantis-cli dxf-plot: no layout named %s\n", layout.c_str());
            return 1;
        }
    }
    const QImage img = RenderDxfPlot(doc, plot);
    // A null image and a failed save both give exit 2.
    if (img.isNull() || !img.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "orvantis-cli: cannot write %s\n", out.c_str());
        return 2;
    }
    return 0;
}
