// orvantis-cli dxf-edit [FILE.dxf] SCRIPT -o OUT.dxf: editing commands applied to a drawing
// through the editor's own operations, one undo step per command.

#include "cli/Commands.h"
#include "common/AtomicFile.h"
#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "dxfeditor/DxfEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

// Listed in the command-line help; the script commands it mentions are the ones RunLine and
// RunModifyLine accept below.
const char* const dxfEditUsage =
    "  dxf-edit [FILE.dxf] SCRIPT -o OUT.dxf\n"
    "               apply the editing commands of SCRIPT to FILE (or to a new drawing) and\n"
    "               write the result to OUT (see README for the commands)\n";

namespace {

// Splits a script line into words at spaces, tabs and carriage returns; commas are not separators
// here. Runs of blanks give no empty words, so "move  1\t2\r" yields {"move", "1", "2"}. The
// carriage return counts as a blank because the script is read in binary mode and getline leaves
// it on CRLF lines.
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

// Thrown by every check on a script line; DxfEditCommand catches it, prints it after the script
// name and line number, and stops with status 1.
struct TScriptError {
    std::string what;
};

// ReadNumber decides what counts as a number; a word it refuses stops the script and is quoted in
// the message.
double Number(const std::string& s) {
    double v = 0;
    if (!ReadNumber(s, v)) throw TScriptError{"bad number '" + s + "'"};
    return v;
}

/// Reads exactly `n` numbers from w[from...]; `optional` more may follow.
std::vector<double> Numbers(const std::vector<std::string>& w, std::size_t from, std::size_t n,
                            std::size_t optional = 0) {
    // The count is either exactly n or exactly n + optional, nothing between. With n 5 and
    // optional 2 (ellipse), 5 or 7 numbers pass but 6 are refused. Callers pass from = 1 and w
    // always holds the command word, so the subtraction cannot wrap.
    const std::size_t have = w.size() - from;
    if (have != n && have != n + optional)
        throw TScriptError{"'" + w[0] + "' takes " + std::to_string(n) +
                           (optional ? " or " + std::to_string(n + optional) : "") + " numbers"};
    // Every word after `from` is converted, and the first one that is not a number throws.
    std::vector<double> v;
    for (std::size_t i = from; i < w.size(); ++i)
        v.push_back(Number(w[i]));
    return v;
}

/// "[closed] X Y [B] , X Y [B] , ..." (with `bulges`) or "[closed] X Y , X Y , ...".
std::vector<TVertex> Vertices(std::vector<std::string> w, bool bulges, bool& closed) {
    // Word 0 is the command itself. "closed" is only recognised as the first word after it.
    std::size_t i = 1;
    closed = i < w.size() && w[i] == "closed";
    if (closed) ++i;
    // Commas may stand alone or stick to a number.
    std::vector<std::vector<std::string>> groups(1);
    for (; i < w.size(); ++i) {
        std::string s = w[i];
        std::size_t c;
        // The loop handles several commas in one word. "1,2" puts 1 and 2 in separate points, so
        // both of them are refused.
        while ((c = s.find(',')) != std::string::npos) {
            if (c > 0) groups.back().push_back(s.substr(0, c));
            groups.emplace_back();
            s.erase(0, c + 1);
        }
        if (!s.empty()) groups.back().push_back(s);
    }
    std::vector<TVertex> pts;
    for (const auto& g : groups) {
        // Each point needs exactly two numbers. With bulges a third is allowed.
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

// Only ASCII A to Z are folded, so names match without regard to case only for ASCII letters;
// other bytes must match exactly.
std::string LowerCase(std::string_view s) {
    std::string o(s);
    for (char& ch : o)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return o;
}

/// The rest of the line after `words` words.
std::string_view Rest(std::string_view rawline, int words) {
    // Each pass skips the blanks and then one word. When the line has fewer words, both finds
    // return npos and the result is empty. Inner spacing is kept: "set-text  Hello  world \r" with
    // one word skipped gives "Hello  world".
    std::size_t pos = 0;
    for (int k = 0; k < words; ++k) {
        pos = rawline.find_first_not_of(" \t", pos);
        pos = rawline.find_first_of(" \t", pos);
    }
    pos = rawline.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) return {};
    std::string_view text = rawline.substr(pos);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

/// The selection, or an error when it is empty.
void NeedSelection(TDxfEditor& ed) {
    // Callers check their arguments first, so a bad argument is reported even when nothing is
    // selected.
    if (ed.Selection().empty()) throw TScriptError{"nothing is selected"};
}

/// The line type of the drawing named so (any case), in the table's spelling.
std::string LineTypeName(const TDxfDocument& doc, std::string_view name) {
    const std::string want = LowerCase(name);
    // The two special names come back as they were typed and are not looked up in the table.
    if (want == "bylayer" || want == "byblock") return std::string(name);
    // The first table entry matching without regard to case gives the spelling that is returned.
    for (const TLineType& t : doc.linetype)
        if (LowerCase(t.name) == want) return t.name;
    throw TScriptError{"the drawing has no line type '" + std::string(name) + "'"};
}

/// The selection, transformation, property and layout commands.
bool RunModifyLine(TDxfDocument& doc, TDxfEditor& ed, const std::vector<std::string>& w,
                   std::string_view rawline) {
    // Returns false only when the command word is none of these; otherwise it returns true or
    // throws.
    const std::string& c = w[0];
    if (c == "select") {
        if (w.size() < 2) throw TScriptError{"select all|last|none|HANDLE ..."};
        // The keywords count only as the sole argument. "select all 1F" reads "all" as a handle,
        // and the 'l' makes it a bad handle.
        if (w.size() == 2 && w[1] == "all") {
            ed.SelectAll();
        } else if (w.size() == 2 && w[1] == "none") {
            ed.SelectNone();
        } else if (w.size() == 2 && w[1] == "last") {
            if (!ed.SelectLast()) throw TScriptError{"the tab shown has no object"};
        } else {
            for (std::size_t i = 1; i < w.size(); ++i) {
                std::uint64_t h = 0;
                // Handles are hexadecimal and the whole word must be consumed, so "0x1F" is
                // refused: parsing stops at the 'x'.
                auto r = std::from_chars(w[i].data(), w[i].data() + w[i].size(), h, 16);
                if (r.ec != std::errc() || r.ptr != w[i].data() + w[i].size())
                    throw TScriptError{"bad handle '" + w[i] + "'"};
                if (!ed.SelectHandle(h))
                    throw TScriptError{"no object with handle " + w[i] + " on the tab shown"};
            }
        }
        return true;
    }
    if (c == "delete") {
        if (w.size() != 1) throw TScriptError{"delete takes no arguments"};
        NeedSelection(ed);
        ed.Loeschen();
        return true;
    }
    if (c == "move" || c == "copy") {
        auto v = Numbers(w, 1, 2);
        NeedSelection(ed);
        if (c == "move")
            ed.MoveObjects(v[0], v[1]);
        else
            ed.CopyObjects(v[0], v[1]);
        return true;
    }
    if (c == "rotate" || c == "scale") {
        // The third number is the angle or the factor. Writing the check negated also refuses a
        // NaN factor.
        auto v = Numbers(w, 1, 3);
        NeedSelection(ed);
        if (c == "scale" && !(v[2] > 0)) throw TScriptError{"the factor must be above 0"};
        if (c == "rotate")
            ed.RotateObjects(v[0], v[1], v[2]);
        else
            ed.ScaleObjects(v[0], v[1], v[2]);
        return true;
    }
    if (c == "mirror") {
        auto v = Numbers(w, 1, 4);
        NeedSelection(ed);
        // Only exactly equal points are refused; points that are merely very close pass.
        if (v[0] == v[2] && v[1] == v[3]) throw TScriptError{"the two points must differ"};
        ed.MirrorObjects(v[0], v[1], v[2], v[3]);
        return true;
    }
    if (c == "array") {
        auto v = Numbers(w, 1, 4);
        // Copies are columns times rows minus one, because the selection itself stays. 100 by 100
        // gives 9999 copies and passes; 101 by 100 gives 10099 and is refused.
        if (v[0] != std::floor(v[0]) || v[1] != std::floor(v[1]) || v[0] < 1 || v[1] < 1)
            throw TScriptError{"columns and rows are whole numbers from 1"};
        // The window asks before it makes more; a script cannot be asked.
        if (v[0] * v[1] - 1 > 10000) throw TScriptError{"more than 10000 copies"};
        NeedSelection(ed);
        ed.MakeArray(std::int32_t(v[0]), std::int32_t(v[1]), v[2], v[3]);
        return true;
    }
    if (c == "layer") {
        if (w.size() < 2 || w.size() > 4) throw TScriptError{"layer NAME [COLOR] [LINETYPE]"};
        if (!TDxfEditor::ValidTableName(w[1]))
            throw TScriptError{"a layer name cannot hold <>/\\\":;?*|= or control characters"};
        // -1 means the colour is not given, so an existing layer keeps its colour.
        std::int32_t color = -1;
        if (w.size() >= 3) {
            const double v = Number(w[2]);
            if (v != std::floor(v) || v < 1 || v > 255) throw TScriptError{"colours are 1 to 255"};
            color = std::int32_t(v);
        }
        // The line type is resolved before the layer is looked up, so an unknown line type fails
        // even for an existing layer.
        const std::string lt = w.size() == 4 ? LineTypeName(doc, w[3]) : "";
        // A layer with the same name, ignoring case, is changed in place. Only the colour and line
        // type that were given replace its current state.
        for (std::size_t i = 0; i < doc.layers.size(); ++i)
            if (LowerCase(doc.layers[i].name) == LowerCase(w[1])) {
                TDxfEditor::TLayerChange ch = ed.LayerState(std::int32_t(i));
                if (color > 0) ch.color = color;
                if (!lt.empty()) ch.ltname = lt;
                ed.SetLayer(std::int32_t(i), ch);
                return true;
            }
        // A new layer gets the drawing's own spelling of Continuous, or the literal name when the
        // table has none, and colour 7 unless a colour was given.
        std::string ltname = lt;
        if (ltname.empty()) {
            ltname = "Continuous";
            for (const TLineType& t : doc.linetype)
                if (LowerCase(t.name) == "continuous") ltname = t.name;
        }
        // Any result other than Ok is reported as a missing LAYER table.
        if (ed.AddNewLayer(w[1], ltname, -3, color > 0 ? color : 7) != TDxfEditor::TTableResult::Ok)
            throw TScriptError{"the drawing has no LAYER table"};
        return true;
    }
    if (c == "set-layer") {
        if (w.size() != 2) throw TScriptError{"set-layer NAME"};
        bool known = false;
        std::string name = w[1];
        // The layer's stored spelling replaces the typed one; if several names match, the last one
        // found wins.
        for (const TLayer& l : doc.layers)
            if (LowerCase(l.name) == LowerCase(w[1])) known = true, name = l.name;
        if (!known) throw TScriptError{"the drawing has no layer '" + w[1] + "'"};
        NeedSelection(ed);
        ed.SetLayerForObjects(name);
        return true;
    }
    if (c == "set-color") {
        auto v = Numbers(w, 1, 1);
        // Colours 0 and 256 are allowed here, unlike "layer", which takes 1 to 255.
        if (v[0] != std::floor(v[0]) || v[0] < 0 || v[0] > 256)
            throw TScriptError{"colours are 0 (by block) to 256 (by layer)"};
        NeedSelection(ed);
        ed.SetColorForObjects(std::int32_t(v[0]));
        return true;
    }
    if (c == "set-linetype") {
        if (w.size() != 2) throw TScriptError{"set-linetype NAME"};
        const std::string name = LineTypeName(doc, w[1]);
        NeedSelection(ed);
        ed.SetLineTypeForObjects(name);
        return true;
    }
    if (c == "set-lineweight") {
        auto v = Numbers(w, 1, 1);
        static const int codes[] = {-3, -2, -1, 0,  5,  9,   13,  15,  20,  25,  30,  35, 40,
                                    50, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
        // A double is compared with the listed ints, so 25 passes while 25.5 and 24 are refused.
        if (std::find(std::begin(codes), std::end(codes), v[0]) == std::end(codes))
            throw TScriptError{"line weights are -3, -2, -1 or 0 to 211 hundredths of a mm"};
        // The value is checked before the version, so on a drawing whose cadver is 1009 or less a
        // wrong value gets the value message.
        if (doc.cadver <= 1009)
            throw TScriptError{"this drawing's DXF version has no line weights"};
        NeedSelection(ed);
        ed.SetLeineWeightForObjects(std::int32_t(v[0]));
        return true;
    }
    if (c == "set-text") {
        // The text is the rest of the raw line, so its spacing is kept and it may be empty.
        const std::string_view text = Rest(rawline, 1);
        std::vector<std::int32_t> texts;
        // Objects that are not text are ignored, so the selection may hold other objects as long
        // as it holds exactly one text.
        for (const std::int32_t k : ed.Selection())
            if (doc.polys[std::size_t(k)].istext) texts.push_back(k);
        if (texts.size() != 1) throw TScriptError{"select exactly one text first"};
        std::string t(text);
        // "\n" in the script stands for a line break.
        for (std::size_t i; (i = t.find("\\n")) != std::string::npos;)
            t.replace(i, 2, "\n");
        ed.ChangeText(texts.front(), t);
        return true;
    }
    if (c == "layout") {
        // The layout name is the rest of the line and may hold spaces. The first tab whose name
        // matches without regard to case is shown.
        const std::string name(Rest(rawline, 1));
        for (std::int32_t t = 0; t < ed.TabCount(); ++t)
            if (LowerCase(ed.TabName(t)) == LowerCase(name)) {
                ed.SwitchTab(t);
                return true;
            }
        throw TScriptError{"the drawing has no layout '" + name + "'"};
    }
    if (c == "viewport") {
        // Takes either no numbers or four. Tab 0 is the model, where no viewport may go.
        if (w.size() != 1 && w.size() != 5) throw TScriptError{"viewport [X Y WIDTH HEIGHT]"};
        if (ed.currenttab == 0) throw TScriptError{"viewports go on a layout, not the model"};
        if (w.size() == 5) {
            auto v = Numbers(w, 1, 4);
            if (!(v[2] > 0 && v[3] > 0)) throw TScriptError{"a viewport needs a size"};
            // The four numbers are passed together as an array.
            ed.AddViewport(false, v.data());
        } else {
            ed.AddViewport(false);
        }
        return true;
    }
    if (c == "drag-point") {
        // Reshaping through a handle, as a drag of it in the window.
        auto v = Numbers(w, 1, 3);
        const std::vector<std::int32_t> sel = ed.Selection();
        if (sel.size() != 1) throw TScriptError{"select exactly one object first"};
        const TPointList pts = doc.ps(sel.front());
        if (v[0] != std::floor(v[0]) || v[0] < 0 || v[0] >= pts.size())
            throw TScriptError{"the object has no point " + w[1]};
        const Tmypoi q = pts[std::int32_t(v[0])];
        // The target is the point's position plus the offset, and the offset is passed as well, as
        // a drag would give it.
        if (!ed.MovePoint(sel.front(), std::int32_t(v[0]), q.x + v[1], q.y + v[2], v[1], v[2]))
            throw TScriptError{"that point cannot be dragged so"};
        return true;
    }
    return false;
}

/// Runs one script line; false when the operation refused its arguments.
bool RunLine(TDxfDocument& doc, TDxfEditor& ed, const std::vector<std::string>& w,
             std::string_view rawline) {
    const std::string& c = w[0];
    // Only the two results listed are errors; any other result counts as success.
    auto ok = [](TEditResult r) {
        if (r == TEditResult::NotInThisVersion)
            throw TScriptError{"this drawing's DXF version cannot hold that object"};
        if (r == TEditResult::Degenerate) throw TScriptError{"the points give no object"};
        return true;
    };
    if (c == "new") {
        if (w.size() != 2 || (w[1] != "0" && w[1] != "1")) throw TScriptError{"new 0|1"};
        // The word 0 or 1 becomes the bool passed to NewDrawing.
        ed.NewDrawing(w[1] == "1");
        return true;
    }
    if (c == "undo") {
        if (w.size() != 1) throw TScriptError{"undo takes no arguments"};
        // The undo command calls Rckgngig1Click.
        ed.Rckgngig1Click();
        return true;
    }
    if (c == "line" || c == "xline" || c == "ray") {
        auto v = Numbers(w, 1, 4);
        if (c == "line") return ok(ed.AddLine({v[0], v[1], 0}, {v[2], v[3], 0}, 0));
        // An xline or ray takes a point and a direction, and its second point is their sum: "ray 1
        // 1 0 2" passes (1,1) and (1,3), with type 1 for xline and 2 for ray.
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
        // With 7 numbers the last two are passed and the flag is true; with 5 they are zero and
        // the flag is false.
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
        // With six numbers the fourth corner repeats the third.
        const TPt p4 = v.size() == 8 ? TPt{v[6], v[7], 0} : TPt{v[4], v[5], 0};
        return ok(ed.AddSolid({v[0], v[1], 0}, {v[2], v[3], 0}, {v[4], v[5], 0}, p4));
    }
    if (c == "dimension") {
        auto v = Numbers(w, 1, 6);
        return ok(ed.AddDimension({v[0], v[1], 0}, {v[2], v[3], 0}, {v[4], v[5], 0}));
    }
    if (c == "text") {
        // With at least five words, the fourth skip below cannot run off the line, so the find
        // that follows always finds the text.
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
    // Creation commands are tried first and then the modifying ones; a word matching neither is an
    // error.
    if (RunModifyLine(doc, ed, w, rawline)) return true;
    throw TScriptError{"unknown command '" + c + "'"};
}

} // namespace

int DxfEditCommand(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string out;
    // "-o" takes the next argument, and a later -o replaces an earlier one. Any other argument
    // that starts with '-' and is longer than one character clears everything and ends parsing, so
    // the usage line is printed. A lone "-" counts as a file.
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
    // The script is always the last positional argument; when there are two, the first is the
    // drawing.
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
        // Without a drawing file the script starts on a new drawing made with NewDrawing(true).
        ed.NewDrawing(true);
    }
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orvantis-cli: cannot read %s\n", script.c_str());
        return 2;
    }
    std::string line;
    // Blank and comment lines are counted too, so the line numbers in messages are the script's
    // own.
    for (long lineno = 1; std::getline(in, line); ++lineno) {
        std::string_view code(line);
        // A '#' starts a comment anywhere on the line, so no text given to "text" or "set-text"
        // can contain one.
        const std::size_t hash = code.find('#');
        if (hash != std::string_view::npos) code = code.substr(0, hash);
        const std::vector<std::string> w = Words(code);
        if (w.empty()) continue;
        // The first failing line ends the command with status 1, and OUT is not written.
        try {
            RunLine(doc, ed, w, code);
        } catch (const TScriptError& e) {
            std::fprintf(stderr, "%s:%ld: %s\n", script.c_str(), lineno, e.what.c_str());
            return 1;
        }
    }
    // The document's DXF bytes are written through WriteFileAtomically, and any result other than
    // Ok gives status 2.
    if (WriteFileAtomically(out, doc.dxf.Bytes()) != TWriteResult::Ok) {
        std::fprintf(stderr, "orvantis-cli: cannot write %s\n", out.c_str());
        return 2;
    }
    return 0;
}
