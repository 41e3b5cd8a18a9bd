/*
 * Turns mouse presses into object picks. Press tries object points first, then segments, then the
 * host's outline callback. When nothing is hit it opens a selection window, and its next press
 * closes the window through MassSelect. Release ends a point drag or object drag that Press
 * started, through the editor's move calls. The picker's fields carry the state between calls: the
 * window and drag flags, the anchor linesx and linesy in drawing units, the press pixel, and the
 * dragged object and point. Locked objects and objects outside the tab shown are never picked.
 */
#include "dxfeditor/DxfPick.h"

#include <algorithm>
#include <cmath>

// An object is taken when any of its drawn points lies inside the rectangle. With shift held it is
// deselected instead. Both corners are in drawing units and may come in any order.
bool MassSelect(TDxfEditor& ed, TDxfDocument& doc, double x1, double y1, double x2, double y2,
                bool shift) {
    const double minx = std::min(x1, x2), maxx = std::max(x1, x2);
    const double miny = std::min(y1, y2), maxy = std::max(y1, y2);
    bool changed = false;
    for (std::int32_t k = 0; k < doc.anzpoly; ++k) {
        tpoly& p = doc.polys[std::size_t(k)];
        if (p.locked || !ed.InTab(k)) continue;
        for (const Tmypoi& q : doc.ps(k)) {
            if (q.donotdraw) continue;
            if (q.x >= minx && q.x <= maxx && q.y >= miny && q.y <= maxy) {
                // Computed before the flags are set: an object that was already selected and
                // window-selected does not count as a change.
                changed = changed || p.selected != !shift || !p.massselected;
                p.selected = !shift;
                p.massselected = true;
                break;
            }
        }
    }
    return changed;
}

TDxfPicker::TResult TDxfPicker::Press(TDxfEditor& ed, TDxfDocument& doc, const TDxfScreen& s,
                                      double px, double py, double x, double y, bool shift) {
    inmove = inmovepoint = false;
    // A window is open, so this press is its second corner.
    if (inmassselect) {
        inmassselect = false;
        MassSelect(ed, doc, linesx, linesy, s.X(px), s.Y(py), shift);
        return TResult::WindowDone;
    }
    pressx = px, pressy = py;
    // One object per click, the nearest; on a tie the one drawn last (on top).
    // Points with a value line: 3 pixels, 5 around an object already selected.
    std::int32_t best = -1, bestPoint = -1;
    double bestDist = 1e300;
    for (std::int32_t k = 0; k < doc.anzpoly; ++k) {
        const tpoly& p = doc.polys[std::size_t(k)];
        if (p.locked || !ed.InTab(k)) continue;
        // Pixel tolerances, checked per axis on rounded screen positions. The wider box around
        // selected objects makes a drag easier to start.
        const double tol = p.selected ? 5 : 3;
        const TPointList pts = doc.ps(k);
        for (std::int32_t i = 0; i < pts.size(); ++i) {
            const Tmypoi q = pts[i];
            if (q.linex <= 0) continue;
            const double ex = std::fabs(std::round(s.SX(q.x)) - px);
            const double ey = std::fabs(std::round(s.SY(q.y)) - py);
            if (ex > tol || ey > tol) continue;
            // The <= makes a later object, drawn on top, win a tie at equal distance.
            if (const double d = std::hypot(ex, ey); d <= bestDist) {
                bestDist = d, best = k, bestPoint = i;
                linesx = q.x, linesy = q.y;
            }
        }
    }
    // Picks `best`; true when it was selected already (a drag starts then).
    const auto pick = [&] {
        tpoly& p = doc.polys[std::size_t(best)];
        const bool was = p.selected;
        p.selected = !shift;
        p.massselected = false;
        return was && !shift;
    };
    if (best >= 0) {
        if (!pick()) return TResult::Selected;
        inmovepoint = true;
        moveobjnr = best, movepointnr = bestPoint;
        return TResult::PointDrag;
    }
    // Segments: within 3 pixels of the line and not beyond its ends.
    for (std::int32_t k = 0; k < doc.anzpoly; ++k) {
        const tpoly& p = doc.polys[std::size_t(k)];
        if (p.locked || !ed.InTab(k)) continue;
        const TPointList pts = doc.ps(k);
        double near = 1e300;
        bool have = false;
        double ax = 0, ay = 0, fx = 0, fy = 0;
        // The distance to the line comes from the cross product divided by the segment's length. A
        // press more than 3 pixels past either end is rejected. For (0,0)–(10,0) and a press at
        // (5,2): dist 2, da = db ≈ 5.39 ≤ 13, so near becomes 2. A zero-length segment uses the
        // distance to its point.
        auto test = [&](double bx, double by) {
            const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
            const double da = std::hypot(px - ax, py - ay), db = std::hypot(px - bx, py - by);
            const double dist = len > 0 ? std::fabs((px - ax) * dy - (py - ay) * dx) / len : da;
            if (dist < 3 && da <= len + 3 && db <= len + 3) near = std::min(near, dist);
        };
        for (const Tmypoi& q : pts) {
            if (q.donotdraw) continue;
            const double bx = s.SX(q.x), by = s.SY(q.y);
            if (have)
                test(bx, by);
            else
                fx = bx, fy = by;
            ax = bx, ay = by, have = true;
        }
        // A closed object also tests its closing segment back to the first drawn point.
        if (have && p.isclosed) test(fx, fy);
        // Only reached when no point was hit, so bestDist is still 1e300 until the first segment
        // hit.
        if (near < 3 && near <= bestDist) bestDist = near, best = k;
    }
    // Texts, inserts and dimensions: on what they show.
    if (best < 0 && outline) {
        // The 3-pixel tolerance is divided by zoomedvalue / 100: at 200 it is 1.5, at 100 it is 3.
        const std::int32_t k = outline(s.X(px), s.Y(py), 3 / (s.zoomedvalue / 100));
        // The host's answer is checked for range, lock and tab like any other pick.
        if (k >= 0 && k < doc.anzpoly && !doc.polys[std::size_t(k)].locked && ed.InTab(k)) best = k;
    }
    if (best >= 0) {
        if (!pick()) return TResult::Selected;
        inmove = true;
        // An object drag is anchored at the snapped press point. A point drag is anchored at the
        // picked point's own coordinates.
        linesx = x, linesy = y;
        return TResult::ObjectDrag;
    }
    inmassselect = true;
    linesx = s.X(px), linesy = s.Y(py);
    return TResult::WindowStarted;
}

// The drag flags are cleared first, so every release ends the drag. A release at the press pixel
// or at the anchor point moves nothing: it was a plain click on a selected object. MovePoint gets
// both the target and the shift from the anchor.
bool TDxfPicker::Release(TDxfEditor& ed, double px, double py, double x, double y) {
    const bool move = inmove, point = inmovepoint;
    inmove = inmovepoint = false;
    if (!move && !point) return false;
    if (px == pressx && py == pressy) return false;
    if (x == linesx && y == linesy) return false;
    if (move) return ed.MoveObjects(x - linesx, y - linesy);
    return ed.MovePoint(moveobjnr, movepointnr, x, y, x - linesx, y - linesy);
}
