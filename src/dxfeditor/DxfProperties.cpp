// Layers, line types and the properties of selected objects; texts; layout tabs and
// viewports. All written as line edits with one undo step each.

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "dxf/DxfWalk.h"
#include "dxfeditor/DxfEditStep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace dxfedit;

namespace {

// Writes v in decimal with std::to_chars, which uses no locale; 24 bytes hold any 64-bit value
// with its sign.
std::string IntText(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Trims, then lowercases only ASCII A to Z, leaving other bytes such as UTF-8 sequences as they
// are; used to compare table names without regard to case or surrounding blanks.
std::string Lower(std::string_view s) {
    std::string o(Trim(s));
    for (char& c : o)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return o;
}

// Moves from byte i to the start of the next UTF-8 character by skipping continuation bytes
// (10xxxxxx); for "é" (C3 A9) at 0 it returns 2, and it never returns more than s.size().
std::size_t Utf8Next(std::string_view s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

/// One change at a line position; applied from the last position to the first so that the
/// positions of the others stay valid.
struct TOp {
    std::int32_t pos;
    int typ; ///< 0 insert before pos, 1 erase the pair at pos, 2 overwrite line pos
    std::vector<std::string> lines;
};

void Apply(TStepRecorder& rec, std::vector<TOp>& ops) {
    // Descending positions let each change act before all lines already changed; stable_sort keeps
    // changes at one position in the order they were pushed.
    std::stable_sort(ops.begin(), ops.end(),
                     [](const TOp& a, const TOp& b) { return a.pos > b.pos; });
    for (const TOp& o : ops) {
        if (o.typ == 0)
            rec.Insert(o.pos, o.lines);
        else if (o.typ == 1)
            rec.Erase(o.pos, o.pos + 1);
        else
            rec.Replace(o.pos, o.lines.front());
    }
}

} // namespace

bool TDxfEditor::ValidTableName(std::string_view name) {
    // Names that are blank after trimming, or that hold a control byte (below 32 or 127) or one of
    // the listed characters, are refused; bytes from 128 up, as in UTF-8, pass. Example: "A:B" is
    // refused.
    if (Trim(name).empty()) return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
        if (std::string_view("<>/\\\":;?*|=").find(c) != std::string_view::npos) return false;
    }
    return true;
}

namespace {

/// Sets the group `code` of every segment of object k (a POLYLINE's header, vertices and
/// end marker; the object itself otherwise) to `value`; a segment without it gets the
/// pair after its entity line (after "100 AcDbEntity" in newer files).
void SetGroup(const TDxfDocument& doc, std::int32_t k, int code, std::string_view codeText,
              const std::string& value, bool dropTrueColor, std::vector<TOp>& ops) {
    // Code lines are walked in pairs from the one after the object's type pair up to its last
    // line; a line whose code does not parse is skipped. Every occurrence of `code` is
    // overwritten, not only the first.
    const tpoly& p = doc.polys[std::size_t(k)];
    const std::int32_t bis = LastLine(doc, k);
    const bool segmented = p.ispolyline;
    std::int32_t segStart = p.linefrom;
    bool found = false, stop = false;
    std::int32_t insertAt = p.linefrom + 2;
    auto endSegment = [&]() {
        if (!found) ops.push_back({insertAt, 0, {std::string(codeText), value}});
    };
    for (std::int32_t i = p.linefrom + 2; i + 1 <= bis; i += 2) {
        int c;
        if (!CodeOf(doc.dxf[std::size_t(i)], c)) continue;
        // A code 0 ends a plain object; in a POLYLINE it starts the next vertex or end marker, so
        // the segment just left gets its missing pair and the search starts over.
        if (c == 0) {
            if (!segmented) break;
            endSegment();
            segStart = i;
            found = stop = false;
            insertAt = i + 2;
            continue;
        }
        if (stop) continue;
        if (c == 101) { // an embedded object's groups are not the entity's
            stop = true;
            continue;
        }
        if (c == 100 && Trim(doc.dxf[std::size_t(i + 1)]) == "AcDbEntity") insertAt = i + 2;
        if (c == code) {
            found = true;
            ops.push_back({i + 1, 2, {value}});
        } else if (dropTrueColor && (c == 420 || c == 430)) {
            // True-colour pairs are removed as they are met; Apply sorts all collected ops, so
            // their positions still match the lines as they were read.
            ops.push_back({i, 1, {}});
        }
    }
    (void)segStart;
    // Closes the last segment: a plain object, or the end marker of a POLYLINE, gets its pair here
    // when it had none.
    endSegment();
}

} // namespace

bool TDxfEditor::SetLayerForObjects(std::string_view layer) {
    if (!ValidTableName(layer)) return false;
    // Nothing changes without a selection; keep holds the selected indexes before the edit so
    // FinishStep can restore them.
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty()) return false;
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    const std::string v = doc_.EncodeText(layer);
    // Objects are edited from the last selected to the first, so when the selection is in line
    // order, the line numbers read for the objects still to come are not shifted by the edits
    // already made.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        std::vector<TOp> ops;
        SetGroup(doc_, *it, 8, "  8", v, false, ops);
        Apply(rec, ops);
    }
    return FinishStep(std::move(step), keep);
}

bool TDxfEditor::SetColorForObjects(std::int32_t color) {
    // Values 0 to 256 are accepted as they stand; anything else leaves the drawing untouched.
    if (color < 0 || color > 256) return false;
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty()) return false;
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        std::vector<TOp> ops;
        // A true colour would win over the number: it goes.
        SetGroup(doc_, *it, 62, " 62", IntText(color), true, ops);
        Apply(rec, ops);
    }
    return FinishStep(std::move(step), keep);
}

bool TDxfEditor::SetLineTypeForObjects(std::string_view ltname) {
    if (!ValidTableName(ltname)) return false;
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty()) return false;
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    const std::string v = doc_.EncodeText(ltname);
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        std::vector<TOp> ops;
        SetGroup(doc_, *it, 6, "  6", v, false, ops);
        Apply(rec, ops);
    }
    return FinishStep(std::move(step), keep);
}

bool TDxfEditor::SetLeineWeightForObjects(std::int32_t weight) {
    // Line weights are written only in newer files and only within -3 to 211.
    if (!Newer()) return false;
    if (weight < -3 || weight > 211) return false;
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty()) return false;
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        std::vector<TOp> ops;
        SetGroup(doc_, *it, 370, "370", IntText(weight), false, ops);
        Apply(rec, ops);
    }
    return FinishStep(std::move(step), keep);
}

bool TDxfEditor::ChangeText(std::int32_t k, std::string_view text, double height, double degrees) {
    // Only TEXT and MTEXT objects with a "1" group can be changed; the scan stops at an embedded
    // object (101) and records the first height, angle and direction lines, plus every "3" line of
    // an MTEXT.
    if (k < 0 || k >= doc_.anzpoly) return false;
    const tpoly& p = doc_.polys[std::size_t(k)];
    if (!p.istext) return false;
    const std::int32_t bis = LastLine(doc_, k);
    std::vector<std::int32_t> chunkLines; // code lines of "3"
    std::int32_t oneLine = -1;            // code line of "1"
    std::int32_t heightLine = -1, angleLine = -1, dirxLine = -1, diryLine = -1;
    for (std::int32_t i = p.linefrom + 2; i + 1 <= bis; i += 2) {
        int c;
        if (!CodeOf(doc_.dxf[std::size_t(i)], c)) continue;
        if (c == 101) break;
        if (c == 3 && p.ismtext) chunkLines.push_back(i);
        if (c == 1 && oneLine < 0) oneLine = i;
        if (c == 40 && heightLine < 0) heightLine = i;
        if (c == 50 && angleLine < 0) angleLine = i;
        if (c == 11 && p.ismtext && dirxLine < 0) dirxLine = i;
        if (c == 21 && p.ismtext && diryLine < 0) diryLine = i;
    }
    if (oneLine < 0) return false;
    // A height is set only when finite, positive and already present; an angle needs an existing
    // 40 or 50 line, the 40 giving a place to insert a 50 after.
    const bool newHeight = std::isfinite(height) && height > 0 && heightLine >= 0;
    const bool newAngle = std::isfinite(degrees) && (heightLine >= 0 || angleLine >= 0);
    std::vector<std::string> chunks;
    if (!p.ismtext) {
        // A TEXT holds one line.
        std::string_view first = text.substr(0, text.find('\n'));
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        chunks.push_back(doc_.EncodeText(first));
    } else {
        // Carriage returns are dropped and each line feed becomes the MTEXT paragraph code \P.
        std::string joined;
        for (const char ch : text) {
            if (ch == '\r') continue;
            if (ch == '\n')
                joined += "\\P";
            else
                joined += ch;
        }
        // Chunks hold at most 250 characters and are never cut inside a UTF-8 sequence. Example:
        // 600 characters give 250, 250 and 100; an empty text still gives one empty chunk.
        std::size_t i = 0;
        do {
            std::size_t j = i;
            for (int n = 0; n < 250 && j < joined.size(); ++n)
                j = Utf8Next(joined, j);
            chunks.push_back(doc_.EncodeText(std::string_view(joined).substr(i, j - i)));
            i = j;
        } while (i < joined.size());
    }
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    std::vector<TOp> ops;
    // All chunks but the last go to "3" groups and the last to the "1" group. With three chunks
    // need is 2: the first two existing "3" lines are overwritten, further ones erased, and
    // missing ones inserted before the "1" pair.
    const std::size_t need = chunks.size() - 1;
    for (std::size_t c = 0; c < chunkLines.size(); ++c) {
        if (c < need)
            ops.push_back({chunkLines[c] + 1, 2, {chunks[c]}});
        else
            ops.push_back({chunkLines[c], 1, {}});
    }
    std::vector<std::string> more;
    for (std::size_t c = chunkLines.size(); c < need; ++c) {
        more.emplace_back("  3");
        more.push_back(chunks[c]);
    }
    if (!more.empty()) ops.push_back({oneLine, 0, more});
    ops.push_back({oneLine + 1, 2, {chunks.back()}});
    if (newHeight) ops.push_back({heightLine + 1, 2, {FormatDxfNumber(height)}});
    if (newAngle) {
        // An MTEXT that gives its direction as a vector keeps that form.
        const double r = degrees * 3.14159265358979323846 / 180;
        if (dirxLine >= 0 && diryLine >= 0) {
            ops.push_back({dirxLine + 1, 2, {FormatDxfNumber(std::cos(r))}});
            ops.push_back({diryLine + 1, 2, {FormatDxfNumber(std::sin(r))}});
        } else if (angleLine >= 0) {
            ops.push_back({angleLine + 1, 2, {FormatDxfNumber(degrees)}});
        } else if (degrees != 0) {
            ops.push_back({heightLine + 2, 0, {" 50", FormatDxfNumber(degrees)}});
        }
    }
    Apply(rec, ops);
    return FinishStep(std::move(step), keep);
}

// ---------------------------------------------------------------------------------------
// Tables

namespace {

/// The code-0 line of layer l's record and the line after it; false when not found.
bool LayerRecord(const TDxfDocument& doc, const TLayer& l, std::int32_t& from, std::int32_t& to) {
    // The layer's recorded line numbers point at value lines; the smallest positive one lies
    // inside the record, and known - 1 is a code line, so stepping back by two finds the record's
    // code-0 line.
    std::int32_t known = 0;
    for (std::int32_t n : {l.flaglinenr, l.colorlinenr, l.ltnamelinenr, l.lineweightlinenr})
        if (n > 0) known = known ? std::min(known, n) : n;
    if (known <= 0 || std::size_t(known) >= doc.dxf.size()) return false;
    from = -1;
    for (std::int32_t i = known - 1; i >= 0; i -= 2) {
        int c;
        if (CodeOf(doc.dxf[std::size_t(i)], c) && c == 0) {
            from = i;
            break;
        }
    }
    if (from < 0) return false;
    // The record ends at the next code-0 line or, when none follows, at the end of the file.
    to = std::int32_t(doc.dxf.size());
    for (std::int32_t i = from + 2; i + 1 < std::int32_t(doc.dxf.size()); i += 2) {
        int c;
        if (CodeOf(doc.dxf[std::size_t(i)], c) && c == 0) {
            to = i;
            break;
        }
    }
    return true;
}

} // namespace

TDxfEditor::TLayerChange TDxfEditor::LayerState(std::int32_t li) const {
    TLayerChange c;
    const TLayer& l = doc_.layers[std::size_t(li)];
    // A missing colour, or one that is 0 or above 255, reads as 7; a negative colour number reads
    // as not visible. Flag bit 1 is frozen, bit 4 locked.
    c.color = l.colorpresent ? std::abs(l.colornr) : 7;
    if (c.color == 0 || c.color > 255) c.color = 7;
    c.visible = !(l.colorpresent && l.colornr < 0);
    c.frozen = (l.flag & 1) != 0;
    c.locked = (l.flag & 4) != 0;
    c.ltname = l.ltnamepresent ? l.ltname : "Continuous";
    c.lineweight = l.linweightpresent ? l.lineweight : -3;
    std::int32_t from, to;
    // Plot comes from the record's 290 group; with several, the last that parses wins, and without
    // one the value stays at the TLayerChange default.
    if (LayerRecord(doc_, l, from, to))
        for (std::int32_t i = from + 2; i + 1 < to; i += 2) {
            int code;
            std::int32_t v;
            const std::string_view val = Trim(doc_.dxf[std::size_t(i + 1)]);
            if (CodeOf(doc_.dxf[std::size_t(i)], code) && code == 290 &&
                std::from_chars(val.data(), val.data() + val.size(), v).ec == std::errc())
                c.plot = v != 0;
        }
    return c;
}

bool TDxfEditor::SetLayer(std::int32_t li, const TLayerChange& ch) {
    if (li < 0 || std::size_t(li) >= doc_.layers.size()) return false;
    if (ch.color < 1 || ch.color > 255 || !ValidTableName(ch.ltname)) return false;
    const TLayer& l = doc_.layers[std::size_t(li)];
    std::int32_t from, to;
    if (!LayerRecord(doc_, l, from, to)) return false;
    std::int32_t flag = l.flagpresent ? l.flag : 0;
    // Bits 1 and 4 are replaced, all others kept. Example: flag 6 with frozen set and locked clear
    // gives (6 & ~5) | 1 = 3.
    flag = (flag & ~5) | (ch.frozen ? 1 : 0) | (ch.locked ? 4 : 0);
    struct TWant {
        int code;
        const char* codeText;
        std::string value;
        bool wanted;
    };
    const bool newer = Newer();
    // A hidden layer is written as its negative colour; line weight and plot pairs are wanted only
    // in newer files.
    std::vector<TWant> wants = {
        {62, " 62", IntText(ch.visible ? ch.color : -ch.color), true},
        {70, " 70", IntText(flag), true},
        {6, "  6", doc_.EncodeText(ch.ltname), true},
        {370, "370", IntText(ch.lineweight), newer},
        {290, "290", ch.plot ? "1" : "0", newer},
    };
    std::vector<TOp> ops;
    std::int32_t insertAt = -1;
    std::vector<bool> seen(wants.size(), false);
    for (std::int32_t i = from + 2; i + 1 < to; i += 2) {
        int code;
        if (!CodeOf(doc_.dxf[std::size_t(i)], code)) continue;
        // New pairs go after the last 70 pair, else after the first name (2) pair, else after the
        // record's 0 pair.
        if (code == 2 && insertAt < 0) insertAt = i + 2;
        if (code == 70) insertAt = i + 2;
        for (std::size_t w = 0; w < wants.size(); ++w)
            if (wants[w].code == code && wants[w].wanted && !seen[w]) {
                seen[w] = true;
                const std::string_view old = Trim(doc_.dxf[std::size_t(i + 1)]);
                bool same = old == wants[w].value;
                if (code == 6) same = Lower(doc_.DecodeText(old)) == Lower(ch.ltname);
                if (!same) ops.push_back({i + 1, 2, {wants[w].value}});
            }
    }
    if (insertAt < 0) insertAt = from + 2;
    // Read before Apply runs, so it describes the record as it is in the file now.
    const TLayerChange now = LayerState(li);
    std::vector<std::string> add;
    for (std::size_t w = 0; w < wants.size(); ++w) {
        if (seen[w] || !wants[w].wanted) continue;
        // A missing line means the default: only a different value is written.
        const bool differs = wants[w].code == 62    ? !(ch.color == 7 && ch.visible)
                             : wants[w].code == 70  ? flag != 0
                             : wants[w].code == 6   ? Lower(ch.ltname) != Lower(now.ltname)
                             : wants[w].code == 370 ? ch.lineweight != -3
                                                    : !ch.plot;
        if (!differs) continue;
        add.emplace_back(wants[w].codeText);
        add.push_back(wants[w].value);
    }
    // All added pairs go in one insertion at insertAt, in the order of wants.
    if (!add.empty()) ops.push_back({insertAt, 0, add});
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    Apply(rec, ops);
    return FinishStep(std::move(step), SelectedIndexes());
}

TDxfEditor::TTableResult TDxfEditor::AddNewLayer(std::string_view name, std::string_view ltname,
                                                 std::int32_t weight, std::int32_t color) {
    // Name checks come before the duplicate test, which trims and ignores ASCII case, so "layer1 "
    // is refused when "Layer1" exists.
    if (!ValidTableName(name) || !ValidTableName(ltname)) return TTableResult::BadName;
    // An out-of-range colour is replaced by 7 rather than refused.
    if (color < 1 || color > 255) color = 7;
    for (const TLayer& l : doc_.layers)
        if (Lower(l.name) == Lower(name)) return TTableResult::Exists;
    if (doc_.layerinsertlinenr < 0) return TTableResult::NoTable;
    // The handle counter is advanced only here, after every refusal test has passed.
    std::vector<std::string> l = {"  0", "LAYER", "  5", HandleText(++doc_.maxhandle)};
    if (Newer()) {
        l.insert(l.end(), {"100", "AcDbSymbolTableRecord", "100", "AcDbLayerTableRecord"});
    }
    l.insert(l.end(), {"  2", doc_.EncodeText(Trim(name)), " 70", "0", " 62", IntText(color), "  6",
                       doc_.EncodeText(Trim(ltname))});
    if (Newer()) {
        l.insert(l.end(), {"370", IntText(weight)});
        // An empty plot style handle would point nowhere.
        if (!doc_.plotstylereaded.empty()) l.insert(l.end(), {"390", doc_.plotstylereaded});
    }
    // The selection is saved by line and restored after the insertion through Reselect.
    const std::vector<std::int32_t> keep = SelectedLines();
    doc_.insertlinepos = doc_.layerinsertlinenr;
    InsertCode(l);
    Reselect(keep);
    return TTableResult::Ok;
}

TDxfEditor::TTableResult TDxfEditor::AddLineStil(std::string_view name, std::string_view desc,
                                                 const std::vector<double>& pattern) {
    if (!ValidTableName(name)) return TTableResult::BadName;
    std::vector<double> vals;
    // Non-finite pattern entries are dropped; an empty pattern, or one with no finite entry, is
    // refused.
    for (double v : pattern)
        if (std::isfinite(v)) vals.push_back(v);
    if (vals.empty()) return TTableResult::NoPattern;
    for (const TLineType& t : doc_.linetype)
        if (Lower(t.name) == Lower(name)) return TTableResult::Exists;
    if (doc_.ltypeinsetlinenr < 0) return TTableResult::NoTable;
    // Total length is the sum of absolute dash and gap lengths. Example: {0.5, -0.25, 0} gives a
    // 73 of 3 and a 40 of 0.75; newer files follow each 49 with a 74 of 0.
    double total = 0;
    for (double v : vals)
        total += std::fabs(v);
    std::vector<std::string> l = {"  0", "LTYPE", "  5", HandleText(++doc_.maxhandle)};
    if (Newer())
        l.insert(l.end(), {"100", "AcDbSymbolTableRecord", "100", "AcDbLinetypeTableRecord"});
    l.insert(l.end(), {"  2", doc_.EncodeText(Trim(name)), " 70", "0", "  3",
                       doc_.EncodeText(Trim(desc)), " 72", "65", " 73",
                       IntText(std::int64_t(vals.size())), " 40", FormatDxfNumber(total)});
    for (double v : vals) {
        l.insert(l.end(), {" 49", FormatDxfNumber(v)});
        if (Newer()) l.insert(l.end(), {" 74", "0"});
    }
    const std::vector<std::int32_t> keep = SelectedLines();
    doc_.insertlinepos = doc_.ltypeinsetlinenr;
    InsertCode(l);
    Reselect(keep);
    return TTableResult::Ok;
}

// ---------------------------------------------------------------------------------------
// Files

bool TDxfEditor::SaveFileUnder(const std::string& name) {
    if (name.empty()) return false;
    // On a failed write the file name and the changed state stay as they were.
    if (WriteFileAtomically(name, doc_.dxf.Bytes()) != TWriteResult::Ok) return false;
    afilename = name;
    SetUnChanged();
    return true;
}

bool TDxfEditor::OpenFile(const std::string& name) {
    // A failed load returns before the undo list, file name and tab are touched.
    if (doc_.openfilewithname(name) != TDxfLoadResult::Ok) return false;
    FreeUndos();
    afilename = name;
    currenttab = 0;
    SetUnChanged();
    return true;
}

// ---------------------------------------------------------------------------------------
// Tabs and viewports

std::int32_t TDxfEditor::TabCount() const {
    // Tab names are recomputed from the document on every call.
    return std::int32_t(TabNames(doc_).size());
}

std::string TDxfEditor::TabName(std::int32_t t) const {
    const std::vector<std::string> names = TabNames(doc_);
    // An index out of range gives an empty name.
    return t >= 0 && std::size_t(t) < names.size() ? names[std::size_t(t)] : std::string();
}

bool TDxfEditor::SwitchTab(std::int32_t t) {
    if (t < 0 || t >= TabCount()) return false;
    currenttab = t;
    // Model space (tab 0) never gets viewports added.
    if (t == 0) return true;
    bool has1 = false, hasOther = false;
    // Records whether the tab already has a viewport with id 1 and one with any other id.
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k)
        if (doc_.polys[std::size_t(k)].isviewport && InTab(k))
            (doc_.Details(k).viewid == 1 ? has1 : hasOther) = true;
    bool ownBlock = false;
    // A layout index beyond doc_.layouts, or a layout whose block is "*Paper_Space", counts as
    // having no own block.
    if (std::size_t(t) < doc_.layouts.size())
        for (const tblock& b : doc_.blocks)
            if (b.hand == doc_.layouts[std::size_t(t)].layhan) {
                ownBlock = b.blockname != "*Paper_Space";
                break;
            }
    // Looking at a tab is not a change of the drawing: the viewports it gets are kept, but
    // the changed flag stays as it was.
    const bool was = changed;
    if (ownBlock && !has1) AddViewport(true);
    if (!hasOther) AddViewport(false);
    changed = was;
    return true;
}
