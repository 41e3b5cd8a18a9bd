#include "cam/CamGCode.h"

#include "cam/ContourSink.h"
#include "common/NumberText.h"
#include "dxf/DxfGCode.h"

#include <charconv>
#include <cmath>

namespace {

void DropNegativeZero(std::string& s) {
    if (s.empty() || s[0] != '-') return;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] != '0' && s[i] != '.') return;
    s.erase(0, 1);
}

void AppendLine(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

} // namespace

bool IsCamOperation(const std::string& op) {
    return op == "outside" || op == "inside" || op == "auto" || op == "left" || op == "right";
}

std::string CamOptionsProblem(const TDxfGCodeOptions& o) {
    if (o.operation == "on") return {};
    if (!IsCamOperation(o.operation))
        return "unknown operation '" + o.operation + "' (on, outside, inside, auto, left or right)";
    if (o.relativekoordinaten) return "--operation works with absolute coordinates only";
    if (o.islathe || o.islaser || !o.zoutput)
        return "--operation mills with Z: not with --lathe, --laser or --no-z";
    if (o.setstart || o.setwidth() || o.DoInvertXCoordinates || o.skalierenprozent != 100)
        return "--operation takes the drawing's own coordinates: not with --set-start, "
               "--set-width, --mirror-x or --scale";
    if (o.includewait) return "--operation does not write dwell lines";
    return {};
}

TCamWriter::TCamWriter(const TDxfGCodeOptions& o, std::string& out) : o_(o), out_(out) {
    const std::string zero = o.mainformAddAdditional0Checkchecked ? "0" : "";
    g0_ = "G" + zero + "0", g1_ = "G" + zero + "1", g2_ = "G" + zero + "2", g3_ = "G" + zero + "3";
    xl_ = o.useownaxes ? o.xaxisname : "X";
    yl_ = o.useownaxes ? o.yaxisname : "Y";
    zl_ = o.useownaxes ? o.zaxisname : "Z";
}

std::string TCamWriter::XY(double v) const {
    std::string s;
    if (o_.setnachkomma) {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed,
                                     int(std::min<std::uint64_t>(o_.nachkomma, 20)));
        s.assign(buf, r.ec == std::errc() ? r.ptr : buf);
    } else {
        s = FormatDxfNumber(v);
    }
    DropNegativeZero(s);
    return s;
}

std::string TCamWriter::ZText(double z) const {
    // Z as the plain conversion writes it (shortest form), of the value rounded as X and Y are.
    const double p = std::pow(10.0, double(std::min<std::uint64_t>(o_.nachkomma, 15)));
    if (std::fabs(z) < 1e12) z = std::round(z * p) / p;
    std::string s = FormatDxfNumber(z + 0.0);
    DropNegativeZero(s);
    return s;
}

void TCamWriter::Word(std::string& line, const std::string& letter, const std::string& value,
                      std::string& last) {
    if (o_.DoNotCreateDoubleCoordCheck && value == last) return;
    last = value;
    line += letter;
    line += value;
}

void TCamWriter::Write(const TMillMove& m) {
    std::string line;
    const std::string x = XY(m.x), y = XY(m.y), z = ZText(m.z);
    if (m.kind == TMillMove::Arc) {
        line = m.clockwise ? g2_ : g3_;
        const std::size_t words = line.size();
        Word(line, xl_, x, lastX_);
        Word(line, yl_, y, lastY_);
        Word(line, zl_, z, lastZ_);
        if (line.size() == words) return; // no move at all
        const double i = o_.mainformabsolutecheckchecked ? m.cx : m.cx - x_;
        const double j = o_.mainformabsolutecheckchecked ? m.cy : m.cy - y_;
        line += "I" + XY(i) + "J" + XY(j);
    } else {
        line = m.kind == TMillMove::Rapid ? g0_ : g1_;
        const std::size_t words = line.size();
        Word(line, xl_, x, lastX_);
        Word(line, yl_, y, lastY_);
        Word(line, zl_, z, lastZ_);
        if (line.size() == words) return;
        // The plunge feed on moves into the material, the cutting feed back after them.
        if (m.kind == TMillMove::Line && o_.plungefeed > 0 && o_.plungefeed != o_.vorschub) {
            if (m.plunge && !plungeFeed_) {
                line += "F" + FormatNumber(o_.plungefeed);
                plungeFeed_ = true;
            } else if (!m.plunge && plungeFeed_) {
                line += "F" + FormatNumber(o_.vorschub);
                plungeFeed_ = false;
            }
        }
    }
    if (m.kind == TMillMove::Arc && plungeFeed_) {
        line += "F" + FormatNumber(o_.vorschub);
        plungeFeed_ = false;
    }
    // The centre is relative to where the last move ended as written.
    std::from_chars(x.data(), x.data() + x.size(), x_);
    std::from_chars(y.data(), y.data() + y.size(), y_);
    AppendLine(out_, line);
}

std::vector<int> NestingDepths(const std::vector<TContour>& contours, double tolerance) {
    struct TRing {
        std::vector<TCamPoint> pts;
        double box[4];
    };
    std::vector<TRing> rings(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (!contours[i].closed) continue;
        Box(contours[i], rings[i].box);
        rings[i].pts = Flatten(contours[i], tolerance);
    }
    std::vector<int> depth(contours.size(), 0);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (!contours[i].closed) continue;
        // A point of the contour's own: the middle of its first piece, off the corners.
        const std::vector<TCamPoint>& own = rings[i].pts;
        const TCamPoint p = own.size() > 1
                                ? TCamPoint{(own[0].x + own[1].x) / 2, (own[0].y + own[1].y) / 2}
                                : contours[i].start;
        for (std::size_t j = 0; j < contours.size(); ++j) {
            if (j == i || !contours[j].closed) continue;
            const double* b = rings[j].box;
            const double* a = rings[i].box;
            if (a[0] < b[0] || a[1] < b[1] || a[2] > b[2] || a[3] > b[3]) continue;
            if (Inside(rings[j].pts, p)) ++depth[i];
        }
    }
    return depth;
}

TCamProgram MakeCamGCode(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o) {
    TCamProgram prog;
    std::string& t = prog.text;
    for (const std::string& line : SplitTextLines(o.insertbegin))
        AppendLine(t, line);
    if (!o.donotaddg90) AppendLine(t, "G90");
    if (o.unitsfromdrawing && (doc.insunits == 1 || doc.insunits == 4))
        AppendLine(t, doc.insunits == 1 ? "G20" : "G21");
    if (!o.donotaddvorschub) AppendLine(t, "F" + FormatNumber(o.vorschub));
    const std::string zl = o.useownaxes ? o.zaxisname : "Z";
    AppendLine(t, "G0" + zl + FormatNumber(o.sicher));
    const std::size_t header = t.size();

    TContourSink sink(doc, o);
    DrawTab(doc, tab, sink);
    std::vector<TContour>& contours = sink.Contours();

    TMillOptions mo;
    mo.toolRadius = o.tooldiameter / 2;
    mo.safe = o.sicher;
    mo.top = o.top;
    mo.depth = o.tiefe;
    mo.stepDown = o.stepdown;
    mo.rampAngle = o.rampangle;
    mo.tabCount = int(std::min<std::uint64_t>(o.tabs, 10000));
    mo.tabSpacing = o.tabspacing;
    mo.tabWidth = o.tabwidth;
    mo.tabHeight = o.tabheight;
    mo.leadIn = o.leadinradius;
    mo.leadOut = o.leadoutradius;
    mo.climb = o.climb;
    mo.tolerance = o.tolerance;

    std::vector<int> depth;
    if (o.operation == "auto") depth = NestingDepths(contours, o.tolerance);
    TCamWriter writer(o, t);
    bool started = false;
    std::vector<TMillMove> moves;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const TContour& c = contours[i];
        TOffsetSide side = TOffsetSide::Outside;
        if (o.operation == "left" || o.operation == "right") {
            side = o.operation == "left" ? TOffsetSide::Left : TOffsetSide::Right;
        } else if (!c.closed) {
            prog.messages.push_back(c.name + ": an open contour has no outside or inside: left "
                                             "out (--operation left or right cuts beside it)");
            continue;
        } else if (o.operation == "inside" || (o.operation == "auto" && depth[i] % 2 == 1)) {
            side = TOffsetSide::Inside;
        }
        moves.clear();
        for (const TCutPath& cut : CutPaths(c, side, mo, prog.messages))
            MillPath(cut, c, mo, moves, prog.messages);
        if (moves.empty()) continue;
        if (!started && o.toolchange) {
            AppendLine(t, "T" + std::to_string(o.toolnumber) + "M6");
            AppendLine(t, "S" + FormatNumber(o.spindlespeed) + "M3");
        }
        started = true;
        for (const TMillMove& m : moves)
            writer.Write(m);
    }
    prog.cut = started && t.size() > header;
    AppendLine(t, "G0" + zl + FormatNumber(o.sicher));
    if (o.toolchange) {
        AppendLine(t, "M5");
        AppendLine(t, "M30");
    }
    for (const std::string& line : SplitTextLines(o.insertend))
        AppendLine(t, line);
    return prog;
}
