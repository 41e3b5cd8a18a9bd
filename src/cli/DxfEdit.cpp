// orvantis-cli dxf-edit [FILE.dxf] SCRIPT -o OUT.dxf: editing commands applied to a drawing
// through the editor's own operations, one undo step per command.

#include "cli/Commands.h"
#include "common/AtomicFile.h"
#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "dxfeditor/DxfEditor.h"

#include <cmath>
#include <cstdio>
#include <fstream>

const char* const dxfEditUsage =
    "  dxf-edit [FILE.dxf] SCRIPT -o OUT.dxf\n"
    "               apply the editing commands of SCRIPT to FILE (or to a new drawing) and\n"
    "               write the result to OUT (see README for the commands)\n";

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i) w.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

struct TScriptError {
    std::string what;
};

double Number(const std::string& s) {
    double v = 0;
    if (!ReadNumber(s, v)) throw TScriptError{"bad number '" + s + "'"};
    return v;
}

/// Reads exactly `n` numbers from w[from...]; `optional` more may follow.
std::vector<double> Numbers(const std::vector<std::string>& w, std::size_t from, std::size_t n,
                            std::size_t optional = 0) {
    const std::size_t have = w.size() - from;
    if (have != n && have != n + optional)
        throw TScriptError{"'" + w[0] + "' takes " + std::to_string(n) +
                           (optional ? " or " + std::to_string(n + optional) : "") + " numbers"};
    std::vector<double> v;
    for (std::size_t i = from; i < w.size(); ++i)
        v.push_back(Number(w[i]));
    return v;
}

/// "[closed] X Y [B] , X Y [B] , ..." (with `bulges`) or "[closed] X Y , X Y , ...".
std::vector<TVertex> Vertices(std::vector<std::string> w, bool bulges, bool& closed) {
    std::size_t i = 1;
    closed = i < w.size() && w[i] == "closed";
    if (closed) ++i;
    // Commas may stand alone or stick to a number.
    std::vector<std::vector<std::string>> groups(1);
    for (; i < w.size(); ++i) {
        std::string s = w[i];
        std::size_t c;
        while ((c = s.find(',')) != std::string::npos) {
            if (c > 0) groups.back().push_back(s.substr(0, c));
            groups.emplace_back();
            s.erase(0, c + 1);
        }
        if (!s.empty()) groups.back().push_back(s);
    }
    std::vector<TVertex> pts;
    for (const auto& g : groups) {
        if (g.size() < 2 || g.size() > (bulges ? 3u : 2u))
            throw TScriptError{"a point needs X Y" + std::string(bulges ? " [B]" : "")};
        TVertex v;
        v.x = Number(g[0]);
        v.y = Number(g[1]);
        // The script's bulge is the file's; the editor's vertices hold it negated.
        if (g.size() == 3) v.bulge = -Number(g[2]);
        pts.push_back(v);
    }
    return pts;
}

/// Runs one script line; false when the operation refused its arguments.
bool RunLine(TDxfDocument& doc, TDxfEditor& ed, const std::vector<std::string>& w,
             std::string_view rawline) {
    const std::string& c = w[0];
    auto ok = [](TEditResult r) {
        if (r == TEditResult::NotInThisVersion)
            throw TScriptError{"this drawing's DXF version cannot hold that object"};
        if (r == TEditResult::Degenerate) throw TScriptError{"the points give no object"};
        return true;
    };
    if (c == "new") {
        if (w.size() != 2 || (w[1] != "0" && w[1] != "1")) throw TScriptError{"new 0|1"};
        ed.NewDrawing(w[1] == "1");
        return true;
    }
    if (c == "undo") {
        if (w.size() != 1) throw TScriptError{"undo takes no arguments"};
        ed.Rckgngig1Click();
        return true;
    }
    if (c == "line" || c == "xline" || c == "ray") {
        auto v = Numbers(w, 1, 4);
        if (c == "line") return ok(ed.AddLine({v[0], v[1], 0}, {v[2], v[3], 0}, 0));
        return ok(ed.AddLine({v[0], v[1], 0}, {v[0] + v[2], v[1] + v[3], 0}, c == "xline" ? 1 : 2));
    }
    if (c == "circle") {
        auto v = Numbers(w, 1, 3);
        return ok(ed.AddCircle({v[0], v[1], 0}, v[2]));
    }
    if (c == "circle3" || c == "arc") {
        auto v = Numbers(w, 1, 6);
        if (c == "arc") return ok(ed.AddArc({v[0], v[1], 0}, {v[2], v[3], 0}, {v[4], v[5], 0}, 0));
        return ok(ed.AddCircleDurch3Punkte({v[0], v[1], 0}, {v[2], v[3], 0}, {v[4], v[5], 0}));
    }
    if (c == "ellipse") {
        auto v = Numbers(w, 1, 5, 2);
        return ok(ed.AddEllipse({v[0], v[1], 0}, {v[2], v[3], 0}, v[4], v.size() == 7,
                                v.size() == 7 ? v[5] : 0, v.size() == 7 ? v[6] : 0));
    }
    if (c == "polyline") {
        bool closed = false;
        const std::vector<TVertex> pts = Vertices(w, true, closed);
        return ok(ed.AddPolyLine(pts, closed));
    }
    if (c == "spline") {
        bool closed = false;
        std::vector<TPt> fit;
        for (const TVertex& v : Vertices(w, false, closed))
            fit.push_back({v.x, v.y, 0});
        return ok(ed.AddSPLINE(fit, closed));
    }
    if (c == "polygon") {
        auto v = Numbers(w, 1, 5);
        if (v[4] != std::floor(v[4]) || v[4] < 3 || v[4] > 1000)
            throw TScriptError{"a polygon has 3 to 1000 corners"};
        return ok(ed.AddPolyGon({v[0], v[1], 0}, {v[2], v[3], 0}, int(v[4])));
    }
    if (c == "point") {
        auto v = Numbers(w, 1, 2);
        return ok(ed.AddPoint({v[0], v[1], 0}));
    }
    if (c == "solid") {
        auto v = Numbers(w, 1, 6, 2);
        const TPt p4 = v.size() == 8 ? TPt{v[6], v[7], 0} : TPt{v[4], v[5], 0};
        return ok(ed.AddSolid({v[0], v[1], 0}, {v[2], v[3], 0}, {v[4], v[5], 0}, p4));
    }
    if (c == "dimension") {
        auto v = Numbers(w, 1, 6);
        return ok(ed.AddDimension({v[0], v[1], 0}, {v[2], v[3], 0}, {v[4], v[5], 0}));
    }
    if (c == "text") {
        if (w.size() < 5) throw TScriptError{"text X Y HEIGHT TEXT..."};
        const double x = Number(w[1]), y = Number(w[2]), h = Number(w[3]);
        // The text is the rest of the line as written, after the height.
        std::size_t pos = 0;
        for (int k = 0; k < 4; ++k) {
            pos = rawline.find_first_not_of(" \t", pos);
            pos = rawline.find_first_of(" \t", pos);
        }
        std::string_view text = rawline.substr(rawline.find_first_not_of(" \t", pos));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        return ok(ed.AddText({x, y, 0}, h, 0, text));
    }
    (void)doc;
    throw TScriptError{"unknown command '" + c + "'"};
}

} // namespace

int DxfEditCommand(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size())
            out = args[++i];
        else if (!(args[i].size() > 1 && args[i][0] == '-'))
            files.push_back(args[i]);
        else
            files.clear(), out.clear(), i = args.size();
    }
    if (out.empty() || files.empty() || files.size() > 2) {
        std::fprintf(stderr, "usage: orvantis-cli dxf-edit [FILE.dxf] SCRIPT -o OUT.dxf\n");
        return 1;
    }
    const std::string script = files.back();
    TDxfDocument doc;
    TDxfEditor ed(doc);
    if (files.size() == 2) {
        if (doc.openfilewithname(files[0]) != TDxfLoadResult::Ok) {
            std::fprintf(stderr, "%s%s\n", GetMessageText(50).c_str(), files[0].c_str());
            return 2;
        }
        ed.afilename = files[0];
    } else {
        ed.NewDrawing(true);
    }
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orvantis-cli: cannot read %s\n", script.c_str());
        return 2;
    }
    std::string line;
    for (long lineno = 1; std::getline(in, line); ++lineno) {
        std::string_view code(line);
        const std::size_t hash = code.find('#');
        if (hash != std::string_view::npos) code = code.substr(0, hash);
        const std::vector<std::string> w = Words(code);
        if (w.empty()) continue;
        try {
            RunLine(doc, ed, w, code);
        } catch (const TScriptError& e) {
            std::fprintf(stderr, "%s:%ld: %s\n", script.c_str(), lineno, e.what.c_str());
            return 1;
        }
    }
    if (WriteFileAtomically(out, doc.dxf.Bytes()) != TWriteResult::Ok) {
        std::fprintf(stderr, "orvantis-cli: cannot write %s\n", out.c_str());
        return 2;
    }
    return 0;
}
