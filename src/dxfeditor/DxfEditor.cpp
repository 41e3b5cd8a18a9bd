/*
 * Builds the DXF text of new entities and applies each change to the drawing as one undo step.
 * Each writer first checks its input. It then builds code and value line pairs with Head, Handle
 * and AddXyz, and passes them to InsertCode. InsertCode inserts them at doc_.insertlinepos,
 * creating an ENTITIES section when there is none, rewrites $HANDSEED, pushes the step and parses
 * again. Revert replays a step's actions backwards and returns the step that reverses it, so undo
 * and redo only move steps between the two stacks. Newer() chooses between R12 forms and the later
 * forms with subclass markers.
 */
#include "dxfeditor/DxfEditor.h"
#include "dxf/DxfObjectSettings.h"

#include "common/NumberText.h"
#include "dxf/DxfGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// Every coordinate, length and angle the writers emit goes through FormatDxfNumber, so all numbers
// share one text form.
std::string Num(double v) {
    return FormatDxfNumber(v);
}

// A 24-byte buffer holds any long long: at most 19 digits plus a sign.
std::string Int(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A DXF group is two lines, the code line and then its value. The code is kept exactly as given,
// leading spaces included.
void Add(std::vector<std::string>& l, std::string_view code, std::string value) {
    l.emplace_back(code);
    l.push_back(std::move(value));
}

// `first` picks the code row: 0 gives 10/20/30, 1 gives 11/21/31, up to 3 for 13/23/33. Nothing
// checks its range, so callers pass only 0 to 3.
void AddXyz(std::vector<std::string>& l, int first, TPt p) {
    static const char* const codes[][3] = {{"  10", "  20", "  30"},
                                           {"  11", "  21", "  31"},
                                           {"  12", "  22", "  32"},
                                           {"  13", "  23", "  33"}};
    Add(l, codes[first][0], Num(p.x));
    Add(l, codes[first][1], Num(p.y));
    Add(l, codes[first][2], Num(p.z));
}

// Each writer refuses NaN or infinite coordinates with this check before any line is built.
bool Finite(TPt p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Dist(TPt a, TPt b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

/// Length in characters of UTF-8 text (a byte that starts no sequence counts as one).
std::size_t Utf8Next(std::string_view s, std::size_t i) {
    // Returns the index where the next character starts. It steps past byte i and then past every
    // following continuation byte (10xxxxxx). For example, with "é" (C3 A9) at index 0 it returns
    // 2.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

} // namespace

std::string HandleText(std::uint64_t h) {
    char buf[24];
    // to_chars in base 16 writes lower-case digits, which the loop below turns to upper case.
    auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    // Pads only to two digits: 0xA gives "0A", while 0x1F3 stays "1F3".
    if (s.size() < 2) s.insert(0, 1, '0');
    return s;
}

bool ArcDurch3Punkte(double x1, double y1, double x2, double y2, double x3, double y3, TArc3& arc) {
    arc = {};
    // d is twice the signed area of the triangle. Nearly collinear points, within an absolute
    // 1e-8, have no circle.
    const double d = x1 * y2 + x2 * y3 + x3 * y1 - x1 * y3 - x2 * y1 - y2 * x3;
    // Written as !(x > y) so that a NaN determinant is refused as well.
    if (!(std::fabs(d) > 1e-8)) return false;
    // Circumcentre relative to P1, to keep the arithmetic well conditioned.
    const double bx = x2 - x1, by = y2 - y1, cx = x3 - x1, cy = y3 - y1;
    const double den = 2 * (bx * cy - by * cx);
    if (den == 0) return false;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    // Circumcentre offset from P1. For P1 (0,0), P2 (1,1), P3 (2,0): b = (1,1), c = (2,0), den =
    // -4, b2 = 2, c2 = 4, u = (1,0). The centre is (1,0) with radius 1.
    const double ux = (cy * b2 - by * c2) / den, uy = (bx * c2 - cx * b2) / den;
    arc.mx = x1 + ux;
    arc.my = y1 + uy;
    arc.radius = std::hypot(ux, uy);
    // A finite determinant can still give an infinite centre for huge inputs. The arc is then
    // zeroed, as in the collinear case.
    if (!std::isfinite(arc.mx) || !std::isfinite(arc.my) || !(arc.radius > 0)) {
        arc = {};
        return false;
    }
    const double a1 = std::atan2(y1 - arc.my, x1 - arc.mx);
    const double a3 = std::atan2(y3 - arc.my, x3 - arc.mx);
    // s > 0 means P1, P2, P3 run counter-clockwise. In the example above s = -2, so the angles are
    // swapped to 0 and pi, and that counter-clockwise arc still passes through P2 at pi/2.
    const double s = bx * cy - by * cx;
    const double chord = std::hypot(x1 - x3, y1 - y3);
    // asin(chord / 2r) is half the central angle of the shorter arc, and halving it again gives
    // the bulge's quarter angle. Its magnitude is therefore at most 1. The clamp keeps rounding
    // just past 1 from making asin NaN. Example: chord 2, radius 1 gives tan(pi/4) = 1.
    const double h = std::tan(std::asin(std::clamp(chord / (2 * arc.radius), -1.0, 1.0)) / 2);
    // The bulge takes the sign of the turn from P1 to P3: negative (clockwise) when s <= 0. In the
    // example above it is -1.
    if (s <= 0) {
        arc.winkel1 = a3;
        arc.winkel2 = a1;
        arc.bulge = std::isfinite(h) ? -h : 0;
    } else {
        arc.winkel1 = a1;
        arc.winkel2 = a3;
        arc.bulge = std::isfinite(h) ? h : 0;
    }
    return true;
}

std::string TDxfEditor::Caption() const {
    std::string name = afilename;
    // Either separator ends the directory part. For example, "C:\\x\\b.dxf", when changed, gives
    // maincap + " - [b.dxf*]".
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty()) name = "unbenannt.dxf";
    return maincap + " - [" + name + (changed ? "*]" : "]");
}

void TDxfEditor::NewDrawing(bool newer) {
    // Loads the template first, then clears the name, the undo steps and the changed flag, so the
    // fresh drawing starts unchanged and unnamed.
    doc_.LoadBytes(DxfTemplate(newer));
    afilename.clear();
    FreeUndos();
    SetUnChanged();
}

std::string TDxfEditor::NewLayer() const {
    // A first layer record with an empty name falls back to "0", like a drawing without layers.
    if (!doc_.layers.empty() && !doc_.layers.front().name.empty()) return doc_.layers.front().name;
    return "0";
}

// As a side effect this can move doc_.insertlinepos. Writers therefore call it, through Head,
// before InsertCode reads that position.
void TDxfEditor::AddToLayout(std::vector<std::string>& lines, bool nopaperspacemarker) {
    const std::int32_t t = currenttab;
    bool paper = true;
    if (t >= 0 && std::size_t(t) < doc_.layouts.size()) {
        const std::uint64_t h = doc_.layouts[std::size_t(t)].layhan;
        if (t > 0) {
            // For a layout tab other than model, the new entity goes into the layout's own block
            // definition. The *Paper_Space block keeps the ordinary insertion line.
            for (const tblock& b : doc_.blocks)
                if (b.hand == h) {
                    if (b.blockname != "*Paper_Space") doc_.insertlinepos = b.linetoinsert;
                    break;
                }
        }
        paper = t != 0;
        Add(lines, "330", HandleText(h));
    } else {
        paper = t == 1;
    }
    // Group 67 with value 1 marks the entity as paper space.
    if (paper && !nopaperspacemarker) Add(lines, " 67", "1");
}

void TDxfEditor::Head(std::vector<std::string>& l, std::string_view name, std::string_view subclass,
                      bool always100) {
    Add(l, "  0", std::string(name));
    // Newer files, or writers passing always100 (the spline), get the AcDbEntity marker. R12
    // output goes without it.
    const bool newer = Newer() || always100;
    if (newer) Add(l, "100", "AcDbEntity");
    AddToLayout(l, false);
    Add(l, "  8", doc_.EncodeText(NewLayer()));
    if (newer && !subclass.empty()) Add(l, "100", std::string(subclass));
}

void TDxfEditor::Handle(std::vector<std::string>& l) {
    // Pre-increments, so each call gives a fresh handle. An R12 polyline calls it once per VERTEX
    // and once for SEQEND.
    ++doc_.maxhandle;
    Add(l, "  5", HandleText(doc_.maxhandle));
}

void TDxfEditor::InsertCode(const std::vector<std::string>& lines) {
    tundo step;
    if (doc_.insertlinepos < 0) {
        // No ENTITIES section: add one before EOF (or at the end), in the same step.
        std::int32_t at = std::int32_t(doc_.dxf.size());
        // Walks code and value pairs at even lines only. The ENTITIES section goes before the
        // first 0/EOF pair, or at the end when there is none.
        for (std::size_t i = 0; i + 1 < doc_.dxf.size(); i += 2) {
            std::string_view code = doc_.dxf[i], value = doc_.dxf[i + 1];
            while (!code.empty() && (code.front() == ' ' || code.front() == '\t'))
                code.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.remove_suffix(1);
            if (code == "0" && value == "EOF") {
                at = std::int32_t(i);
                break;
            }
        }
        const std::vector<std::string_view> section = {"  0",      "SECTION", "  2",
                                                       "ENTITIES", "  0",     "ENDSEC"};
        doc_.dxf.Insert(std::size_t(at), section);
        step.actions.push_back({0, at, std::int32_t(section.size()), 0, {}});
        // at + 4 points at the "  0" of ENDSEC, so entities are inserted inside the new section.
        doc_.insertlinepos = at + 4;
    }
    const std::int32_t at = doc_.insertlinepos;
    std::vector<std::string_view> views(lines.begin(), lines.end());
    doc_.dxf.Insert(std::size_t(at), views);
    step.actions.push_back({0, at, std::int32_t(lines.size()), 0, {}});
    if (doc_.handleseedpos >= 0) {
        // The header normally comes first, but a file may put it after the insertion line:
        // the line moved down by what was inserted before it.
        std::int32_t seedline = doc_.handleseedpos;
        for (const taction& a : step.actions)
            if (a.start <= seedline) seedline += a.len;
        // Writes maxhandle + 1, the next free handle. Every Handle call for these lines has
        // already advanced maxhandle.
        doc_.dxf.Replace(std::size_t(seedline), HandleText(doc_.maxhandle + 1));
    }
    // PushStep also empties the redo stack, since the new step makes the undone steps stale.
    PushStep(std::move(step));
    SetChanged();
    // Parsing again refreshes insertlinepos, handleseedpos and the objects for the next writer.
    ReparseKeepingObjectSettings(doc_);
}

tundo TDxfEditor::Revert(tundo&& step) {
    // Strictly in reverse: each action was recorded against the text its predecessors left.
    // What is done here is recorded the same way, so reverting the result restores the text.
    tundo back;
    back.actions.reserve(step.actions.size());
    for (auto a = step.actions.rbegin(); a != step.actions.rend(); ++a) {
        switch (a->typ) {
        case 0:
            if (a->len > 0) {
                taction erased{1, a->start, a->len, 0, {}};
                erased.ustrs.reserve(std::size_t(a->len));
                for (std::int32_t i = a->start; i < a->start + a->len; ++i)
                    erased.ustrs.emplace_back(doc_.dxf[std::size_t(i)]);
                // Erase takes an inclusive last index, hence -1.
                doc_.dxf.Erase(std::size_t(a->start), std::size_t(a->start + a->len - 1));
                back.actions.push_back(std::move(erased));
            }
            break;
        case 1: {
            std::vector<std::string_view> views(a->ustrs.begin(), a->ustrs.end());
            doc_.dxf.Insert(std::size_t(a->start), views);
            back.actions.push_back({0, a->start, std::int32_t(a->ustrs.size()), 0, {}});
            break;
        }
        case 2:
            if (!a->ustrs.empty()) {
                back.actions.push_back(
                    {2, a->start, 1, 0, {std::string(doc_.dxf[std::size_t(a->start)])}});
                doc_.dxf.Replace(std::size_t(a->start), a->ustrs.front());
            }
            break;
        }
    }
    ReparseKeepingObjectSettings(doc_);
    // Undo also marks the drawing changed, even when it returns to the saved text.
    SetChanged();
    return back;
}

bool TDxfEditor::Rckgngig1Click() {
    if (undos.empty()) return false;
    tundo step = std::move(undos.back());
    undos.pop_back();
    // The step that reverts the undone step becomes the redo step.
    redos.push_back(Revert(std::move(step)));
    return true;
}

bool TDxfEditor::Redo() {
    if (redos.empty()) return false;
    tundo step = std::move(redos.back());
    redos.pop_back();
    // Symmetric to undo: the reverting step returns to the undo stack.
    undos.push_back(Revert(std::move(step)));
    return true;
}

void TDxfEditor::LineLines(std::vector<std::string>& l, TPt p1, TPt p2) {
    Head(l, "LINE", "AcDbLine");
    Handle(l);
    // LINE start in 10/20/30, end in 11/21/31.
    AddXyz(l, 0, p1);
    AddXyz(l, 1, p2);
}

TEditResult TDxfEditor::AddLine(TPt p1, TPt p2, int mode) {
    if (!Finite(p1) || !Finite(p2)) return TEditResult::Degenerate;
    std::vector<std::string> l;
    if (mode == 0) {
        LineLines(l, p1, p2);
    } else {
        // Any mode other than 0 needs a newer drawing. Mode 1 gives XLINE, and every other value
        // gives RAY.
        if (!Newer()) return TEditResult::NotInThisVersion;
        const TPt dir{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        if (dir.x == 0 && dir.y == 0 && dir.z == 0) return TEditResult::Degenerate;
        Head(l, mode == 1 ? "XLINE" : "RAY", mode == 1 ? "AcDbXline" : "AcDbRay");
        Handle(l);
        AddXyz(l, 0, p1);
        // The direction is written as given, not normalised.
        AddXyz(l, 1, dir);
    }
    InsertCode(l);
    return TEditResult::Ok;
}

void TDxfEditor::SolidLines(std::vector<std::string>& l, TPt p1, TPt p2, TPt p3, TPt p4) {
    Head(l, "SOLID", "AcDbTrace");
    Handle(l);
    AddXyz(l, 0, p1);
    AddXyz(l, 1, p2);
    // SOLID stores its third and fourth corners swapped against outline order, so p4 is written
    // before p3.
    AddXyz(l, 2, p4);
    AddXyz(l, 3, p3);
}

TEditResult TDxfEditor::AddSolid(TPt p1, TPt p2, TPt p3, TPt p4) {
    if (!Finite(p1) || !Finite(p2) || !Finite(p3) || !Finite(p4)) return TEditResult::Degenerate;
    std::vector<std::string> l;
    SolidLines(l, p1, p2, p3, p4);
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddPoint(TPt p) {
    if (!Finite(p)) return TEditResult::Degenerate;
    std::vector<std::string> l;
    Head(l, "POINT", "AcDbPoint");
    Handle(l);
    AddXyz(l, 0, p);
    InsertCode(l);
    return TEditResult::Ok;
}

void TDxfEditor::TextLines(std::vector<std::string>& l, TPt p, double height, double angle,
                           std::string_view text) {
    if (!Newer()) {
        Head(l, "TEXT", "");
        Handle(l);
        AddXyz(l, 0, p);
        Add(l, "  40", Num(height));
        Add(l, "  50", Num(angle));
        // R12 TEXT holds one line: everything from the first '\n' on is dropped, along with a
        // trailing '\r'.
        const std::size_t nl = text.find('\n');
        std::string_view first = text.substr(0, nl);
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        Add(l, "  1", doc_.EncodeText(first));
        return;
    }
    Head(l, "MTEXT", "AcDbMText");
    Handle(l);
    AddXyz(l, 0, p);
    Add(l, "  40", Num(height));
    Add(l, "  50", Num(angle));
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        // Line breaks become the MTEXT paragraph code \P, and '\r' is dropped.
        if (text[i] == '\n')
            joined += "\\P";
        else
            joined += text[i];
    }
    // Chunks of 250 characters, never cut inside a character; each encoded on its own.
    std::vector<std::string> chunks;
    std::size_t i = 0;
    // A do-while, so empty text still yields one empty chunk and a code 1 line. Example: 600
    // characters become 250 and 250 as code 3 and the last 100 as code 1. Each \P counts as two
    // characters.
    do {
        std::size_t j = i;
        for (int n = 0; n < 250 && j < joined.size(); ++n)
            j = Utf8Next(joined, j);
        chunks.push_back(doc_.EncodeText(std::string_view(joined).substr(i, j - i)));
        i = j;
    } while (i < joined.size());
    for (std::size_t k = 0; k + 1 < chunks.size(); ++k)
        Add(l, "  3", chunks[k]);
    Add(l, "  1", chunks.back());
}

TEditResult TDxfEditor::AddText(TPt p, double height, double angle, std::string_view text) {
    // Only a positive finite height and a finite point are accepted. A non-finite angle is quietly
    // replaced by 0 rather than refused.
    if (!Finite(p) || !std::isfinite(height) || !(height > 0)) return TEditResult::Degenerate;
    if (!std::isfinite(angle)) angle = 0;
    std::vector<std::string> l;
    TextLines(l, p, height, angle, text);
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddPolyLine(const std::vector<TVertex>& pts, bool closed, bool leader) {
    // The leader check comes first, so an R12 drawing reports the version even for too few points.
    if (leader && !Newer()) return TEditResult::NotInThisVersion;
    if (pts.size() < 2) return TEditResult::Degenerate;
    for (const TVertex& v : pts)
        if (!Finite({v.x, v.y, v.z}) || !std::isfinite(v.bulge)) return TEditResult::Degenerate;
    const bool newer = Newer();
    const std::string layer = doc_.EncodeText(NewLayer());
    std::vector<std::string> l;
    Add(l, "  0", leader ? "LEADER" : newer ? "LWPOLYLINE" : "POLYLINE");
    if (newer)
        Add(l, "100", "AcDbEntity");
    else
        Add(l, " 66", "1");
    AddToLayout(l, false);
    Add(l, "  8", layer);
    if (newer) {
        Add(l, "100", leader ? "AcDbLeader" : "AcDbPolyline");
        Add(l, " 90", Int(std::int64_t(pts.size())));
    }
    if (closed) Add(l, " 70", "1");
    Handle(l);
    for (const TVertex& v : pts) {
        if (!newer) {
            Add(l, "  0", "VERTEX");
            Add(l, "  8", layer);
            Handle(l);
        }
        AddXyz(l, 0, {v.x, v.y, v.z});
        // Vertex bulges are stored with the opposite sign of the file's convention.
        if (v.bulge != 0) Add(l, "  42", Num(-v.bulge));
    }
    if (!newer) {
        Add(l, "  0", "SEQEND");
        Add(l, "  8", layer);
        Handle(l);
    }
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddCircle(TPt c, double radius) {
    if (!Finite(c) || !std::isfinite(radius) || !(radius > 0)) return TEditResult::Degenerate;
    std::vector<std::string> l;
    Head(l, "CIRCLE", "AcDbCircle");
    Handle(l);
    AddXyz(l, 0, c);
    Add(l, "  40", Num(radius));
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddCircleDurch3Punkte(TPt p1, TPt p2, TPt p3) {
    TArc3 a;
    if (!ArcDurch3Punkte(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, a)) return TEditResult::Degenerate;
    // The three points are taken in the xy plane, so the circle's centre gets z 0.
    return AddCircle({a.mx, a.my, 0}, a.radius);
}

TEditResult TDxfEditor::AddArc(TPt p1, TPt p2, TPt p3, int mode) {
    double mx, my, r, w1, w2;
    if (mode == 1) {
        mx = p1.x;
        my = p1.y;
        // Mode 1: the radius and start angle come from p2. Only the direction of p3 from the
        // centre is used.
        r = std::hypot(p2.x - p1.x, p2.y - p1.y);
        w1 = std::atan2(p2.y - p1.y, p2.x - p1.x);
        w2 = std::atan2(p3.y - p1.y, p3.x - p1.x);
        if (!std::isfinite(r) || !(r > 0) || !std::isfinite(w2)) return TEditResult::Degenerate;
    } else {
        TArc3 a;
        // Mode 3 passes the end before the point on the arc, so ArcDurch3Punkte still sees start,
        // middle, end.
        const bool ok = mode == 3 ? ArcDurch3Punkte(p1.x, p1.y, p3.x, p3.y, p2.x, p2.y, a)
                                  : ArcDurch3Punkte(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, a);
        if (!ok) return TEditResult::Degenerate;
        mx = a.mx;
        my = a.my;
        r = a.radius;
        w1 = a.winkel1;
        w2 = a.winkel2;
    }
    w1 *= 180 / std::numbers::pi;
    w2 *= 180 / std::numbers::pi;
    // atan2 gives (-180, 180] degrees, so one pass at most adds 360 to both. The difference is
    // kept: -90 and 45 become 270 and 405.
    while (w1 < 0 || w2 < 0) {
        w1 += 360;
        w2 += 360;
    }
    std::vector<std::string> l;
    Head(l, "ARC", "AcDbCircle");
    Handle(l);
    AddXyz(l, 0, {mx, my, 0});
    Add(l, "  40", Num(r));
    if (Newer()) Add(l, "100", "AcDbArc");
    Add(l, "  50", Num(w1));
    Add(l, "  51", Num(w2));
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddEllipse(TPt c, TPt major, double ratio, bool arc, double start,
                                   double end) {
    if (!Newer()) return TEditResult::NotInThisVersion;
    if (!Finite(c) || !Finite(major) || !std::isfinite(ratio) || !std::isfinite(start) ||
        !std::isfinite(end))
        return TEditResult::Degenerate;
    ratio = std::fabs(ratio);
    const double len = std::hypot(major.x, major.y, major.z);
    if (!(len > 0) || !(ratio > 0)) return TEditResult::Degenerate;
    if (ratio > 1) {
        // The file holds ratios up to 1: the minor axis becomes the major one, turned a
        // quarter counter-clockwise in the plane, and the parameters follow.
        major = {-major.y * ratio, major.x * ratio, major.z * ratio};
        ratio = 1 / ratio;
        start -= std::numbers::pi / 2;
        end -= std::numbers::pi / 2;
        // Scaling by the ratio can overflow a large axis to infinity.
        if (!Finite(major)) return TEditResult::Degenerate;
    }
    // A full ellipse always gets the parameters 0 to 2 pi, whatever start and end were.
    if (!arc) {
        start = 0;
        end = 2 * std::numbers::pi;
    }
    std::vector<std::string> l;
    Head(l, "ELLIPSE", "AcDbEllipse");
    Handle(l);
    AddXyz(l, 0, c);
    AddXyz(l, 1, major);
    Add(l, "  40", Num(ratio));
    Add(l, "  41", Num(start));
    Add(l, "  42", Num(end));
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddEllipseByPoints(TPt p1, TPt p2, TPt p3, int mode, double start,
                                           double end) {
    const TPt c =
        mode == 0 || mode == 1 ? TPt{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2} : p1;
    const TPt major{p2.x - c.x, p2.y - c.y, p2.z - c.z};
    // Example, mode 0: p1 (0,0), p2 (4,0), p3 (2,1) give centre (2,0), major (2,0,0) and ratio
    // 1/2. A ratio above 1 is turned by AddEllipse.
    double ratio = Dist(p3, c) / Dist(p2, c);
    // A ratio that cannot be computed is 1 (then a zero axis refuses the ellipse).
    if (!std::isfinite(ratio)) ratio = 1;
    return AddEllipse(c, major, ratio, mode == 1 || mode == 3, start, end);
}

TEditResult TDxfEditor::AddSPLINE(const std::vector<TPt>& fit, bool closed) {
    if (!Newer()) return TEditResult::NotInThisVersion;
    std::vector<TXyz> f;
    for (const TPt& p : fit) {
        if (!Finite(p)) return TEditResult::Degenerate;
        f.push_back({p.x, p.y, p.z});
    }
    // Closing repeats the first fit point at the end. With two points or fewer it is left open in
    // shape but still flagged closed.
    if (closed && f.size() > 2) f.push_back(f.front());
    int degree = 3;
    std::vector<TXyz> ctrl;
    std::vector<double> knots;
    InterpolateFitPoints(f, degree, ctrl, knots);
    return SplineLines(ctrl, knots, degree, closed);
}

TEditResult TDxfEditor::AddSPLINE(const std::vector<TPt>& fit, bool closed, TPt t1, TPt t2) {
    if (!Newer()) return TEditResult::NotInThisVersion;
    std::vector<TXyz> f;
    for (const TPt& p : fit) {
        if (!Finite(p)) return TEditResult::Degenerate;
        f.push_back({p.x, p.y, p.z});
    }
    if (!Finite(t1) || !Finite(t2) || f.empty()) return TEditResult::Degenerate;
    if (closed && f.size() > 2) f.push_back(f.front());
    // Away from the first tangent point, towards the second.
    const TXyz d0{f.front().x - t1.x, f.front().y - t1.y, f.front().z - t1.z};
    const TXyz d1{t2.x - f.back().x, t2.y - f.back().y, t2.z - f.back().z};
    std::vector<TXyz> ctrl;
    std::vector<double> knots;
    InterpolateWithEndTangents(f, d0, d1, ctrl, knots);
    return SplineLines(ctrl, knots, 3, closed);
}

TEditResult TDxfEditor::SplineLines(const std::vector<TXyz>& ctrl, const std::vector<double>& knots,
                                    int degree, bool closed) {
    // A clamped B-spline has control points + degree + 1 knots, for example 4 control points of
    // degree 3 need 8. Fewer than two control points are refused.
    if (ctrl.size() < 2 || knots.size() != ctrl.size() + std::size_t(degree) + 1)
        return TEditResult::Degenerate;
    std::vector<std::string> l;
    // always100 writes the subclass markers whatever the version; the callers have already refused
    // R12.
    Head(l, "SPLINE", "AcDbSpline", true);
    Add(l, " 72", Int(std::int64_t(knots.size())));
    Add(l, " 73", Int(std::int64_t(ctrl.size())));
    if (closed) Add(l, " 70", "1");
    Add(l, " 71", Int(degree));
    Handle(l);
    for (double k : knots)
        Add(l, "  40", Num(k));
    for (const TXyz& p : ctrl)
        AddXyz(l, 0, {p.x, p.y, p.z});
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddPolyGon(TPt c, TPt q, int n) {
    // n is clamped to 3 ... 1000 before any check, so 2 gives a triangle.
    n = std::clamp(n, 3, 1000);
    const double d = std::hypot(q.x - c.x, q.y - c.y);
    if (!Finite(c) || !Finite(q) || !(d > 0) || !std::isfinite(d)) return TEditResult::Degenerate;
    const double theta = -std::atan2(q.y - c.y, q.x - c.x);
    std::vector<TVertex> pts;
    for (int k = 0; k <= n; ++k) {
        // Measured from the y axis the other way round, so k = 0 lands on the clicked corner.
        const double phi = theta + k * 2 * std::numbers::pi / n + std::numbers::pi / 2;
        pts.push_back({c.x + d * std::sin(phi), c.y + d * std::cos(phi), c.z, 0});
    }
    // n + 1 points: the last one repeats the first, and the polyline is also flagged closed.
    return AddPolyLine(pts, true);
}

void TDxfEditor::ArrowLines(std::vector<std::string>& l, TPt t, TPt b) {
    const double vx = b.x - t.x, vy = b.y - t.y;
    const double len = std::hypot(vx, vy);
    // The head is 0.17 drawing units long whatever the line's length. Its half-width is a fifth of
    // that.
    const double ux = 0.17 * vx / len, uy = 0.17 * vy / len;
    const double wx = 0.2 * ux, wy = 0.2 * uy;
    const TPt p2{t.x + ux - wy, t.y + uy + wx, 0};
    const TPt p3{t.x + ux + wy, t.y + uy - wx, 0};
    // Example: t (0,0), b (10,0) gives base corners (0.17, 0.034) and (0.17, -0.034). The repeated
    // p3 turns the four-corner SOLID into a triangle.
    SolidLines(l, {t.x, t.y, 0}, p2, p3, p3);
}

TEditResult TDxfEditor::AddArrowToLine(TPt tip, TPt tail) {
    const double len = std::hypot(tail.x - tip.x, tail.y - tip.y);
    // ArrowLines divides by this length, so a zero or non-finite one is refused here.
    if (!(len > 0) || !std::isfinite(len)) return TEditResult::Degenerate;
    std::vector<std::string> l;
    ArrowLines(l, tip, tail);
    InsertCode(l);
    return TEditResult::Ok;
}

TEditResult TDxfEditor::AddDimension(TPt p, TPt q, TPt offset) {
    // Both ends of the dimension line take p's z.
    const TPt e1{p.x + offset.x, p.y + offset.y, p.z}, e2{q.x + offset.x, q.y + offset.y, p.z};
    if (!Finite(e1) || !Finite(e2) || !Finite(q)) return TEditResult::Degenerate;
    const double dist = Dist(p, q);
    if (!(dist > 0) || !std::isfinite(dist)) return TEditResult::Degenerate;
    std::vector<std::string> l;
    LineLines(l, p, e1);
    LineLines(l, q, e2);
    LineLines(l, e1, e2);
    ArrowLines(l, e1, e2);
    ArrowLines(l, e2, e1);
    char buf[64];
    // The measured 3D distance with two decimals, for example 12.3 gives "12.30".
    auto r = std::to_chars(buf, buf + sizeof buf, dist, std::chars_format::fixed, 2);
    const std::string text(buf, r.ptr);
    // Centred on the middle of the dimension line: characters about 0.6 of the height wide.
    const double height = 0.5;
    // Shifts left by half the estimated text width. "12.30", five characters at height 0.5, starts
    // 0.75 left of the middle and 0.25 above it.
    const TPt at{(e1.x + e2.x) / 2 - 0.3 * height * double(text.size()),
                 (e1.y + e2.y) / 2 + height / 2, p.z};
    TextLines(l, at, height, 0, text);
    // Three lines, two arrows and the text go in one insertion, so they form one undo step.
    InsertCode(l);
    return TEditResult::Ok;
}
