// Viewports of the paper-space layouts: the default one a layout gets, writing one, and
// reshaping one through its handles (frame corners, view centre, view height).

#include "common/NumberText.h"
#include "dxf/DxfWalk.h"
#include "dxfeditor/DxfEditStep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace dxfedit;

namespace {

// Formats with std::to_chars, which ignores the locale; 16 bytes hold any 32-bit value, sign
// included.
std::string IdText(std::int32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

/// The value lines of a viewport's frame and view (0 when absent). Newer files keep the view
/// in codes 12, 22 and 45; R12 files only in the extended data, whose second, third and
/// fourth 1040 values are the view height and the view centre.
struct TViewportLines {
    std::int32_t l10 = 0, l20 = 0, l40 = 0, l41 = 0, l12 = 0, l22 = 0, l45 = 0;
};

// Walks the object's code/value pairs and records the value line of the first occurrence of each
// code. The extended data's 1040 values fill l45, l12 and l22 only where codes 45, 12 and 22 are
// missing. For example, an R12 list 1040 0.0, 1040 h, 1040 cx, 1040 cy gives l45 = the h line, l12
// = cx and l22 = cy, which is the order AddViewport writes.
TViewportLines FindViewportLines(const TDxfDocument& doc, std::int32_t k) {
    TViewportLines v;
    const tpoly& p = doc.polys[std::size_t(k)];
    const std::int32_t bis = LastLine(doc, k);
    std::int32_t x1040[3] = {0, 0, 0};
    int n1040 = 0;
    bool xdata = false;
    int code = 0;
    // Starts two lines after linefrom and steps one pair at a time. A code line that does not
    // parse is skipped, and the next code 0 ends the object.
    for (std::int32_t i = p.linefrom + 2; i + 1 <= bis; i += 2) {
        if (!CodeOf(doc.dxf[std::size_t(i)], code)) continue;
        if (code == 0) break;
        const std::int32_t val = i + 1;
        if (code == 1001) xdata = true;
        if (xdata) {
            // Every 1040 after a 1001 is counted, but only the second, third and fourth are kept.
            // The first one and any after the fourth are passed over.
            if (code == 1040 && ++n1040 >= 2 && n1040 <= 4) x1040[n1040 - 2] = val;
            continue;
        }
        std::int32_t* slot = code == 10   ? &v.l10
                             : code == 20 ? &v.l20
                             : code == 40 ? &v.l40
                             : code == 41 ? &v.l41
                             : code == 12 ? &v.l12
                             : code == 22 ? &v.l22
                             : code == 45 ? &v.l45
                                          : nullptr;
        // A repeated code keeps the line of its first occurrence.
        if (slot && *slot == 0) *slot = val;
    }
    // A line number of 0 still means "absent" after these fall-backs.
    if (v.l45 == 0) v.l45 = x1040[0];
    if (v.l12 == 0) v.l12 = x1040[1];
    if (v.l22 == 0) v.l22 = x1040[2];
    return v;
}

// False for an absent line (0), a value that does not parse, or a non-finite value.
bool ReadAt(const TDxfDocument& doc, std::int32_t line, double& v) {
    return line > 0 && ReadDxfReal(Trim(doc.dxf[std::size_t(line)]), v) && std::isfinite(v);
}

} // namespace

// The frame is the page minus its margins and 12 mm on each side, in layout units. For example,
// with a 297 mm page, a 10 mm margin, mmPerUnit 1 and paper 1, the width is 297 - 20 - 24 = 253
// and cx is 126.5 + 12 = 138.5.
TDxfEditor::TViewportFrame TDxfEditor::DefaultViewport() {
    TViewportFrame f;
    // An inch layout counts its paper in inches.
    const double paper = TabView(doc_, currenttab).mmperunit;
    const double s =
        (page.mmPerUnit > 0 && std::isfinite(page.mmPerUnit) ? page.mmPerUnit : 1) * paper;
    f.width = std::max(1.0, page.width - 2 * page.margin - 24) / s;
    f.height = std::max(1.0, page.height - 2 * page.margin - 24) / s;
    f.cx = f.width / 2 + 12 / paper;
    f.cy = f.height / 2 + 12 / paper;
    // The model extents.
    double minx = std::numeric_limits<double>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
    // currenttab is set to 0 for the loop, so InTab picks the model-space objects; viewports,
    // hidden points and non-finite points are skipped. The old tab is restored afterwards.
    const std::int32_t tab = currenttab;
    currenttab = 0;
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k) {
        if (!InTab(k) || doc_.polys[std::size_t(k)].isviewport) continue;
        for (const Tmypoi& q : doc_.ps(k)) {
            if (q.donotdraw || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
            minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
            miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
        }
    }
    currenttab = tab;
    f.mcx = 0, f.mcy = 0, f.mheight = 100;
    if (minx <= maxx) {
        f.mcx = (minx + maxx) / 2, f.mcy = (miny + maxy) / 2;
        // A drawing without height (one line along x) still shows something.
        f.mheight = 2 * std::max(maxy - miny, (maxx - minx) * f.height / f.width);
        if (!(f.mheight > 0)) f.mheight = 100;
    }
    return f;
}

void TDxfEditor::AddViewport(bool first, const double* frame) {
    TViewportFrame f = DefaultViewport();
    // frame holds cx, cy, width and height in that order; the model view keeps the default values.
    if (frame) f.cx = frame[0], f.cy = frame[1], f.width = frame[2], f.height = frame[3];
    AddViewport(f, first);
}

void TDxfEditor::AddViewport(const TViewportFrame& f, bool first) {
    // The counter goes up even for the first viewport, which always takes id 1.
    ++doc_.maxviewportid;
    const std::int32_t id = first ? 1 : doc_.maxviewportid;
    // A non-finite value is written as 0.
    auto n = [](double v) { return FormatDxfNumber(std::isfinite(v) ? v : 0); };
    std::vector<std::string> l;
    Head(l, "VIEWPORT", "AcDbViewport");
    Handle(l);
    l.insert(l.end(), {"  10", n(f.cx), "  20", n(f.cy), "  30", "0", "  40", n(f.width), "  41",
                       n(f.height)});
    // Newer files hold the view in codes 12, 22 and 45. Older ones get it in the ACAD MVIEW
    // extended data, where the second to fourth 1040 values are mheight, mcx and mcy.
    if (Newer()) {
        l.insert(l.end(),
                 {" 68", IdText(id), " 69", IdText(id), "  12", n(f.mcx), "  22", n(f.mcy)});
        l.insert(l.end(),
                 {"  13", "0.0",  "  23", "0.0",   "  14",       "10.0", "  24", "10.0", "  15",
                  "10.0", "  25", "10.0", "  16",  "0.0",        "  26", "0.0",  "  36", "1.0",
                  "  17", "0.0",  "  27", "0.0",   "  37",       "0.0",  "  42", "50.0", "  43",
                  "0.0",  "  44", "0.0",  "  45",  n(f.mheight), "  50", "0.0",  "  51", "0.0",
                  " 72",  "1000", " 90",  "33056", "  1",        "",     "281",  "0",    " 71",
                  "1",    " 74",  "0",    "110",   "0.0",        "120",  "0.0",  "130",  "0.0",
                  "111",  "1.0",  "121",  "0.0",   "131",        "0.0",  "112",  "0.0",  "122",
                  "1.0",  "132",  "0.0",  " 79",   "0",          "146",  "0.0",  "170",  "0"});
    } else {
        l.insert(l.end(), {" 68", IdText(id), " 69", IdText(id)});
        l.insert(l.end(),
                 {"1001",   "ACAD", "1000", "MVIEW", "1002", "{",          "1070", "    16", "1010",
                  "0.0",    "1020", "0.0",  "1030",  "0.0",  "1010",       "0.0",  "1020",   "0.0",
                  "1030",   "1.0",  "1040", "0.0",   "1040", n(f.mheight), "1040", n(f.mcx), "1040",
                  n(f.mcy), "1040", "50.0", "1040",  "0.0",  "1040",       "0.0"});
        for (const char* v :
             {"     0", "  1000", "     1", "     3", "     0", "     0", "     0", "     0"})
            l.insert(l.end(), {"1070", v});
        l.insert(l.end(), {"1040", "0.0",  "1040", "0.0",  "1040", "0.0",  "1040", "10.0",
                           "1040", "10.0", "1040", "10.0", "1040", "10.0", "1070", "     0",
                           "1002", "{",    "1002", "}",    "1002", "}"});
    }
    // The selection is taken before InsertCode adds the lines and handed to Reselect afterwards.
    const std::vector<std::int32_t> keep = SelectedLines();
    InsertCode(l);
    Reselect(keep);
}

bool TDxfEditor::ViewportFrame(std::int32_t k, TViewportFrame& f) const {
    if (k < 0 || k >= doc_.anzpoly || !doc_.polys[std::size_t(k)].isviewport) return false;
    const TViewportLines v = FindViewportLines(doc_, k);
    // Reset first, so a value whose line is absent or unreadable stays 0 unless ReadAt set it.
    f = {};
    ReadAt(doc_, v.l10, f.cx);
    ReadAt(doc_, v.l20, f.cy);
    ReadAt(doc_, v.l40, f.width);
    ReadAt(doc_, v.l41, f.height);
    ReadAt(doc_, v.l12, f.mcx);
    ReadAt(doc_, v.l22, f.mcy);
    ReadAt(doc_, v.l45, f.mheight);
    return true;
}

bool TDxfEditor::SetViewport(std::int32_t k, const TViewportFrame& f) {
    if (k < 0 || k >= doc_.anzpoly || !doc_.polys[std::size_t(k)].isviewport) return false;
    for (double d : {f.width, f.height, f.cx, f.cy, f.mcx, f.mcy, f.mheight})
        if (!std::isfinite(d)) return false;
    // A frame or view without size cannot be shown (and would divide by zero when dragged).
    if (!(f.width > 0 && f.height > 0 && f.mheight > 0)) return false;
    const TViewportLines v = FindViewportLines(doc_, k);
    // rec collects the line replacements into step, and FinishStep commits them as one undo step
    // with the selection kept.
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    const std::pair<std::int32_t, double> values[] = {
        {v.l10, f.cx},  {v.l20, f.cy},  {v.l40, f.width},   {v.l41, f.height},
        {v.l12, f.mcx}, {v.l22, f.mcy}, {v.l45, f.mheight},
    };
    for (const auto& [line, value] : values) {
        double old = 0;
        // Lines that already hold the value keep their bytes.
        if (line > 0 && !(ReadAt(doc_, line, old) && old == value))
            rec.Replace(line, FormatDxfNumber(value));
    }
    return FinishStep(std::move(step), keep);
}

bool TDxfEditor::MoveViewportPoint(std::int32_t k, std::int32_t pointnr, double x, double y,
                                   double dx, double dy) {
    TViewportFrame f;
    if (!ViewportFrame(k, f)) return false;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(dx) && std::isfinite(dy)))
        return false;
    switch (pointnr) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // The opposite corner stays where it is.
        const double sx = pointnr == 0 || pointnr == 3 ? -1 : 1;
        const double sy = pointnr == 0 || pointnr == 1 ? -1 : 1;
        f.width += sx * dx;
        f.height += sy * dy;
        f.cx += dx / 2;
        f.cy += dy / 2;
        break;
    }
    case 5:
        // The screen drag is turned into model units by mheight / height. With a frame height of
        // 100 and mheight 400, dx = 10 moves mcx by 40.
        if (!(f.height > 0)) return false;
        f.mcx += dx * f.mheight / f.height;
        f.mcy += dy * f.mheight / f.height;
        break;
    case 6: {
        // The handle sits a quarter of the frame height from the centre: dragging it twice
        // as far shows half the model height.
        const double d = std::hypot(x - f.cx, y - f.cy), q = f.height / 4;
        if (!(d > 0) || !(q > 0)) return false;
        f.mheight /= d / q;
        break;
    }
    default:
        return false;
    }
    // SetViewport refuses the result if a corner was dragged past the opposite one (width or
    // height 0 or less).
    return SetViewport(k, f);
}
