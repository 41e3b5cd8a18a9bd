/*
 * Runs the drawing editor's interactive mouse tools. TDxfToolMachine takes mouse, wheel and Escape
 * events and passes them to the current tool: a TDrawTool for shapes made of a fixed run of
 * clicks, a TPolyTool for polylines, freehand strokes and splines, or a TViewTool for panning and
 * zooming. Tools collect drawing points through ClickPoint, which applies alignment and object
 * snapping, and redraw a rubber-band preview on each move as pixel segments gathered by AddBand
 * and AddBandPath. Finished shapes go to the editor inside Write calls. A tool ends itself through
 * SetAlltoFalse, which parks it in retired_ until the current event handler returns, and
 * AfterWrite keeps the snap index in step with newly written objects.
 */
#include "dxfeditor/DxfTools.h"

#include "common/MessageTable.h"
#include "common/NumberText.h"
#include "dxf/DxfWalk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

double Dist(TPt a, TPt b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

/// An angle brought into [0, 2 pi).
double Positive(double a) {
    // fmod keeps the sign of a, so -pi / 2 stays -pi / 2 here and becomes 3 pi / 2 on the next
    // line.
    a = std::fmod(a, 2 * pi);
    if (a < 0) a += 2 * pi;
    // Adding 2 pi to a tiny negative value can round to exactly 2 pi, which is folded to 0 to keep
    // the range half-open.
    return a >= 2 * pi ? 0 : a;
}

} // namespace

// Keeps the drawing point under the pixel (mx, my) in place while the zoom changes. The point is
// read before the zoom, the new zoom is clamped to [minZoom, maxZoom], and both scroll offsets are
// recomputed from it, with y counted up from the bottom pixel row. zoomedvalue is a percentage,
// hence the division by 100: zoom 100, factor 2 and world x 10 under mx 50 give zoom 200 and
// scrollx 10 * 200 / 100 - 50 = -30.
void ZoomAbout(TDxfScreen& s, double factor, double mx, double my) {
    const double x = s.X(mx), y = s.Y(my);
    s.zoomedvalue = std::clamp(s.zoomedvalue * factor, minZoom, maxZoom);
    s.scrollx = x * s.zoomedvalue / 100 - mx;
    s.scrolly = s.height - 1 - y * s.zoomedvalue / 100 - my;
}

// Typed coordinate text goes through the shared user-number reader, whose result and failure rules
// apply unchanged.
bool ReadTypedCoordinate(std::string_view text, double& value) {
    return ReadUserNumber(text, value);
}

// ---------------------------------------------------------------------------------------
// The drawing tools.

namespace prompt {
// Status-line prompts returned by the tools' Prompt methods; ToolPrompts lists every one of them.
const char* const start = "Startpunkt angeben";
const char* const end = "Endpunkt angeben";
const char* const through = "Durchgangspunkt angeben";
const char* const direction = "Richtung angeben";
const char* const point = "Punkt angeben";
const char* const textAt = "Einfügepunkt des Textes angeben";
const char* const corner1 = "Erste Ecke angeben";
const char* const corner2 = "Gegenüberliegende Ecke angeben";
const char* const centre = "Mittelpunkt angeben";
const char* const radius = "Radius angeben";
const char* const diameter = "Durchmesser angeben";
const char* const first = "Ersten Punkt angeben";
const char* const second = "Zweiten Punkt angeben";
const char* const third = "Dritten Punkt angeben";
const char* const onArc = "Punkt auf dem Bogen angeben";
const char* const axis1 = "Erstes Achsenende angeben";
const char* const axis2 = "Zweites Achsenende angeben";
const char* const axisEnd = "Achsenende angeben";
const char* const minor = "Länge der zweiten Halbachse angeben";
const char* const angle0 = "Startwinkel angeben";
const char* const angle1 = "Endwinkel angeben";
const char* const corner = "Ecke angeben";
const char* const next = "Nächsten Punkt angeben (rechte Maustaste: beenden)";
const char* const freehand = "Mit gedrückter Maustaste zeichnen";
const char* const pan = "Zeichnung mit der Maus ziehen";
const char* const zoom = "Nach oben ziehen vergrößert, nach unten verkleinert";
} // namespace prompt

namespace {

/// Points of a circle or ellipse outline: centre, major-axis vector, ratio, from a0 to a1.
std::vector<TPt> EllipsePoints(TPt c, TPt major, double ratio, double a0, double a1, int n) {
    std::vector<TPt> v;
    const double mx = major.x, my = major.y;
    for (int i = 0; i <= n; ++i) {
        // There are n + 1 samples from a0 to a1 inclusive, so n must be positive; a full turn
        // repeats the first point and closes the outline.
        const double a = a0 + (a1 - a0) * i / n;
        const double ca = std::cos(a), sa = std::sin(a);
        // The minor axis is the major vector turned a quarter turn counter-clockwise and scaled by
        // ratio: with major (2, 0) and ratio 0.5, a = pi / 2 gives c + (0, 1).
        v.push_back({c.x + mx * ca - my * ratio * sa, c.y + my * ca + mx * ratio * sa, 0});
    }
    return v;
}

std::vector<TPt> CirclePoints(TPt c, double r) {
    // A full circle sampled in 100 steps: 101 points, the last equal to the first.
    return EllipsePoints(c, {r, 0, 0}, 1, 0, 2 * pi, 100);
}

/// Points of the arc of a polyline segment with the stored bulge (negative: counter-
/// clockwise).
void BulgeSegment(std::vector<TPt>& out, TPt a, TPt b, double storedBulge) {
    // Negating turns the stored sign convention into one where positive turns counter-clockwise;
    // the turn angle is four times the arctangent, so a stored bulge of -1 gives theta = pi, a
    // semicircle.
    const double bulge = -storedBulge;
    // No bulge, or a non-finite one, is a straight segment: only the end point is added, since the
    // caller has already put the start into out.
    if (bulge == 0 || !std::isfinite(bulge)) {
        out.push_back(b);
        return;
    }
    const double theta = 4 * std::atan(bulge);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    // A zero-length or NaN chord has no arc through it and is drawn straight as well.
    if (!(chord > 0)) {
        out.push_back(b);
        return;
    }
    // r carries the sign of theta. For the semicircle above, r is half the chord and h = r cos(pi
    // / 2) = 0, so the centre is the chord's midpoint.
    const double r = chord / (2 * std::sin(theta / 2));
    // Centre: from the chord's middle along its left normal.
    const double h = r * std::cos(theta / 2);
    const TPt c{(a.x + b.x) / 2 - dy / chord * h, (a.y + b.y) / 2 + dx / chord * h, 0};
    const double a0 = std::atan2(a.y - c.y, a.x - c.x);
    // The radius is taken again from the computed centre, so the samples start at a.
    const double rr = std::hypot(a.x - c.x, a.y - c.y);
    // Each arc segment is drawn as 24 chords.
    for (int i = 1; i <= 24; ++i) {
        const double t = a0 + theta * i / 24;
        out.push_back({c.x + rr * std::cos(t), c.y + rr * std::sin(t), 0});
    }
    // The last sample is replaced by the exact end point, so rounding in the sampled angle leaves
    // no gap to the next segment.
    out.back() = b;
}

// Tool for shapes made of a fixed run of clicks. Each left click adds a drawing point to pts_,
// Next writes the shape once enough points exist, and RubberBand previews the shape from the
// points so far and the cursor. arcmode_ picks the variant of a kind, such as three-point,
// diameter or radius circles, and corners_ is the polygon's corner count.
class TDrawTool final : public TDxfMouseTool {
public:
    TDrawTool(TDxfToolKind kind, int arcmode, int corners)
        : kind_(kind), arcmode_(arcmode), corners_(corners) {}

    bool Busy() const override { return busy_; }
    bool ButtonDown() const override { return down_; }

    // The prompt follows the number of points already clicked, which counts as none while idle.
    // pick returns the step at that index and stays on the last step once the list runs out, so a
    // Solid with three or more points keeps asking for the next point.
    const char* Prompt() const override {
        using namespace prompt;
        const std::size_t n = busy_ ? pts_.size() : 0;
        const auto pick = [n](std::initializer_list<const char*> steps) {
            return n < steps.size() ? *(steps.begin() + n) : *(steps.end() - 1);
        };
        switch (kind_) {
        case TDxfToolKind::Point:
            return point;
        case TDxfToolKind::Text:
            return textAt;
        case TDxfToolKind::Line:
            if (arcmode_ != 0) return pick({through, direction});
            return pick({start, end});
        case TDxfToolKind::Arrow:
        case TDxfToolKind::Dimension:
            return pick({start, end});
        case TDxfToolKind::Rectangle:
            return pick({corner1, corner2});
        case TDxfToolKind::Circle:
            if (arcmode_ == 1) return pick({first, second, third});
            if (arcmode_ == 3) return pick({first, second});
            return pick({centre, arcmode_ == 2 ? diameter : radius});
        case TDxfToolKind::Polygon:
            return pick({centre, corner});
        case TDxfToolKind::Arc:
            if (arcmode_ == 1) return pick({centre, start, end});
            if (arcmode_ == 3) return pick({start, end, onArc});
            return pick({start, onArc, end});
        case TDxfToolKind::Ellipse:
            if (arcmode_ == 2 || arcmode_ == 3)
                return pick({centre, axisEnd, minor, angle0, angle1});
            return pick({axis1, axis2, minor, angle0, angle1});
        case TDxfToolKind::Solid:
            return pick({first, second, third, next});
        default:
            return "";
        }
    }

    void Press(TDxfToolMachine& m, const TDxfMouse& e) override {
        if (e.button == TDxfMouse::Right) {
            // A right click after three Solid points writes a triangle by repeating the third
            // point as the fourth; the tool ends in every right-click case.
            if (kind_ == TDxfToolKind::Solid && busy_ && pts_.size() == 3) {
                const TPt p3 = pts_[2];
                m.Write([&] { return m.editor().AddSolid(pts_[0], pts_[1], p3, p3); });
            }
            Cancel(m);
            return;
        }
        if (e.button != TDxfMouse::Left) return;
        // While a shape is under way, the last point's pixel is the reference for horizontal,
        // vertical and diagonal alignment in snapping. Before that the reference is the mouse
        // itself, which aligns nothing.
        const TPt p = m.ClickPoint(e, RefX(m, e), RefY(m, e));
        // Points need one click each, and the tool stays selected for the next one.
        if (kind_ == TDxfToolKind::Point) {
            m.Write([&] { return m.editor().AddPoint(p); });
            return;
        }
        if (kind_ == TDxfToolKind::Text) {
            // The text and its height come from a host dialog, with a height of 1 unless the host
            // changes it. A declined or empty text writes nothing, and the tool ends either way.
            std::string text;
            double height = 1;
            down_ = false;
            m.host().ToolButtonChanged();
            if (m.host().AskText(text, height) && !text.empty())
                m.Write([&] { return m.editor().AddText(p, height, 0, text); });
            m.SetAlltoFalse();
            return;
        }
        // The first click only starts the shape and clears any preview, and the host is notified.
        if (!busy_) {
            pts_ = {p};
            busy_ = true;
            down_ = false;
            m.removeall();
            m.host().ToolButtonChanged();
            return;
        }
        // Later clicks are collected, and Next decides whether the shape is complete.
        pts_.push_back(p);
        Next(m);
    }

    // MouseMove calls this only while Busy, after clearing the band; cx and cy are the cursor
    // pixel and c is its drawing point. Cases that return draw their own preview; the rest fall
    // through to a plain segment from the last point to the cursor.
    void RubberBand(TDxfToolMachine& m, double cx, double cy) override {
        if (!busy_) return;
        const TPt c{m.screen.X(cx), m.screen.Y(cy), 0};
        std::vector<TPt> v = pts_;
        const TPt p1 = pts_[0];
        switch (kind_) {
        case TDxfToolKind::Rectangle:
            m.AddBandPath({p1, {c.x, p1.y, 0}, c, {p1.x, c.y, 0}}, true);
            return;
        case TDxfToolKind::Circle:
            // Three-point circle: once a circle through both points and the cursor is found it is
            // drawn; until then, or when none is found, the points and cursor are joined by lines.
            if (arcmode_ == 1) {
                if (v.size() == 2) {
                    TArc3 a;
                    if (ArcDurch3Punkte(v[0].x, v[0].y, v[1].x, v[1].y, c.x, c.y, a)) {
                        m.AddBandPath(CirclePoints({a.mx, a.my, 0}, a.radius), false);
                        return;
                    }
                }
                v.push_back(c);
                m.AddBandPath(v, false);
                return;
            }
            // Mode 3 draws the circle on the diameter from the first point to the cursor, mode 2
            // uses half that distance about the first point, and the other modes use the full
            // distance as the radius.
            if (arcmode_ == 3)
                m.AddBandPath(
                    CirclePoints({(p1.x + c.x) / 2, (p1.y + c.y) / 2, 0}, Dist(p1, c) / 2), false);
            else
                m.AddBandPath(CirclePoints(p1, arcmode_ == 2 ? Dist(p1, c) / 2 : Dist(p1, c)),
                              false);
            // A guide line from the first point to the cursor in band style 1.
            m.AddBand(m.screen.SX(p1.x), m.screen.SY(p1.y), cx, cy, 1);
            return;
        case TDxfToolKind::Polygon: {
            const double d = Dist(p1, c);
            const double a0 = std::atan2(c.y - p1.y, c.x - p1.x);
            std::vector<TPt> poly;
            // This makes corners_ + 1 points, the last repeating the first, on the circle about
            // the centre through the cursor, starting at the cursor's angle; for 6 corners they
            // lie 60 degrees apart.
            for (int k = 0; k <= corners_; ++k) {
                const double a = a0 + 2 * pi * k / corners_;
                poly.push_back({p1.x + d * std::cos(a), p1.y + d * std::sin(a), 0});
            }
            m.AddBandPath(poly, false);
            return;
        }
        case TDxfToolKind::Arc:
            if (v.size() == 2) {
                ArcPreview(m, v[0], v[1], c);
                return;
            }
            break;
        case TDxfToolKind::Ellipse:
            if (v.size() >= 2) {
                EllipsePreview(m, c);
                return;
            }
            break;
        case TDxfToolKind::Solid:
            v.push_back(c);
            m.AddBandPath(v, true);
            return;
        case TDxfToolKind::Dimension:
            if (v.size() == 2) {
                // The path runs up one extension line, along the dimension line through the cursor
                // parallel to the measured points, and down the other extension line.
                const TPt o = DimensionOffset(v[0], v[1], c);
                const TPt e1{v[0].x + o.x, v[0].y + o.y, 0}, e2{v[1].x + o.x, v[1].y + o.y, 0};
                m.AddBandPath({v[0], e1, e2, v[1]}, false);
                return;
            }
            break;
        default:
            break;
        }
        m.AddBandPath({pts_.back(), c}, false);
    }

    void Escape(TDxfToolMachine& m) override { Cancel(m); }

private:
    // The last clicked point in pixels is the reference SnapPoints aligns to; without one the
    // mouse position is used, which leaves the point unchanged.
    double RefX(TDxfToolMachine& m, const TDxfMouse& e) const {
        return busy_ && !pts_.empty() ? m.screen.SX(pts_.back().x) : e.x;
    }
    double RefY(TDxfToolMachine& m, const TDxfMouse& e) const {
        return busy_ && !pts_.empty() ? m.screen.SY(pts_.back().y) : e.y;
    }

    // Cancel and Finish both reset the machine, which drops this tool as the current one; the
    // object stays alive until the event handler that called it has returned.
    void Cancel(TDxfToolMachine& m) { m.SetAlltoFalse(); }

    void Finish(TDxfToolMachine& m) { m.SetAlltoFalse(); }

    // Returns the part of C - P perpendicular to PQ, the offset of the dimension line from the
    // measured points. With P (0, 0), Q (10, 0) and C (3, 4), t = 0.3 and the offset is (0, 4). A
    // zero-length PQ gives no offset.
    static TPt DimensionOffset(TPt p, TPt q, TPt c) {
        // The foot of the perpendicular from P onto the line through C parallel to PQ.
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double l2 = dx * dx + dy * dy;
        if (!(l2 > 0)) return {0, 0, 0};
        const double t = ((c.x - p.x) * dx + (c.y - p.y) * dy) / l2;
        return {c.x - p.x - t * dx, c.y - p.y - t * dy, 0};
    }

    /// The ellipse's centre, major-axis vector and ratio from the points so far and `c`.
    void EllipseOf(TPt c3, TPt& centre, TPt& major, double& ratio) const {
        // Modes 0 and 1 take the first two points as the ends of the major axis and use their
        // midpoint as the centre; modes 2 and 3 take the first point as the centre and the second
        // as an axis end. Ends (0, 0) and (10, 0) with c3 at (5, 2) give centre (5, 0), major (5,
        // 0) and ratio 0.4; a zero axis falls back to ratio 1.
        const TPt p1 = pts_[0], p2 = pts_[1];
        centre = arcmode_ == 0 || arcmode_ == 1 ? TPt{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0} : p1;
        major = {p2.x - centre.x, p2.y - centre.y, 0};
        const double len = std::hypot(major.x, major.y);
        ratio = len > 0 ? Dist(c3, centre) / len : 1;
    }

    /// The parameter of an elliptic arc end from the cursor: its angle about the centre in
    /// whole pixels, measured from the major axis.
    double EllipseAngle(TDxfToolMachine& m, TPt at) const {
        TPt c, major;
        double ratio;
        // Needs at least three points, the third fixing the minor axis.
        EllipseOf(pts_[2], c, major, ratio);
        const double axis = std::atan2(major.y, major.x);
        const double dx = m.screen.SX(at.x) - m.screen.SX(c.x);
        // Screen y is negated so the angle turns the same way as in the drawing; the pixel offset
        // is then rotated into the major-axis frame.
        const double dy = -(m.screen.SY(at.y) - m.screen.SY(c.y));
        const double rx = std::round(dx * std::cos(-axis) - dy * std::sin(-axis));
        const double ry = std::round(dx * std::sin(-axis) + dy * std::cos(-axis));
        return Positive(std::atan2(ry, rx));
    }

    void EllipsePreview(TDxfToolMachine& m, TPt cursor) {
        // With only the axis clicked, the cursor sets the minor half-axis and the whole ellipse is
        // shown.
        if (pts_.size() == 2) {
            TPt c, major;
            double ratio;
            EllipseOf(cursor, c, major, ratio);
            m.AddBandPath(EllipsePoints(c, major, ratio, 0, 2 * pi, 100), false);
            return;
        }
        TPt c, major;
        double ratio;
        EllipseOf(pts_[2], c, major, ratio);
        double a0 = 0, a1 = 2 * pi;
        // With three points the cursor chooses the start angle: a style-1 guide from the centre
        // and a full outline starting at that angle are shown.
        if (pts_.size() == 3) {
            a0 = EllipseAngle(m, cursor);
            m.AddBandPath({c, cursor}, false, 1);
            a1 = a0 + 2 * pi;
        } else {
            // With four points the arc runs counter-clockwise from the clicked start to the
            // cursor's angle: a start of 3 pi / 2 and a cursor at pi / 2 become 4.71 to 7.85, half
            // a turn.
            a0 = EllipseAngle(m, pts_[3]);
            a1 = EllipseAngle(m, cursor);
            if (a1 <= a0) a1 += 2 * pi;
        }
        m.AddBandPath(EllipsePoints(c, major, ratio, a0, a1, 100), false);
    }

    void ArcPreview(TDxfToolMachine& m, TPt a, TPt b, TPt c) {
        // The three points in the order start, a point on the arc, end.
        TPt s = a, mid = b, e = c;
        // Mode 3 clicks start, end, then a point on the arc, so the last two are swapped.
        if (arcmode_ == 3) mid = c, e = b;
        // Mode 1 is centre, start, end. The radius comes from the start, the arc turns
        // counter-clockwise from the start's angle to the end's, and both radii are shown in band
        // style 1.
        if (arcmode_ == 1) {
            const double r = Dist(a, b);
            double a0 = std::atan2(b.y - a.y, b.x - a.x), a1 = std::atan2(c.y - a.y, c.x - a.x);
            if (a1 <= a0) a1 += 2 * pi;
            m.AddBandPath(EllipsePoints(a, {r, 0, 0}, 1, a0, a1, 100), false);
            m.AddBandPath({b, a, c}, false, 1);
            return;
        }
        TArc3 arc;
        // When ArcDurch3Punkte finds no circle, the three points are joined by straight lines.
        if (!ArcDurch3Punkte(s.x, s.y, mid.x, mid.y, e.x, e.y, arc)) {
            m.AddBandPath({a, b, c}, false);
            return;
        }
        // The end angle is raised by a full turn where needed, so the sampled sweep is positive.
        double a0 = arc.winkel1, a1 = arc.winkel2;
        if (a1 <= a0) a1 += 2 * pi;
        m.AddBandPath(EllipsePoints({arc.mx, arc.my, 0}, {arc.radius, 0, 0}, 1, a0, a1, 100),
                      false);
    }

    // Runs after every click past the first, so pts_ holds at least two points. Kinds that need
    // more points return early and wait; the others write their shape and finish.
    void Next(TDxfToolMachine& m) {
        TDxfEditor& ed = m.editor();
        const std::size_t n = pts_.size();
        const TPt p1 = pts_[0], p2 = pts_[1];
        switch (kind_) {
        case TDxfToolKind::Line:
        case TDxfToolKind::Arrow:
            // Line modes are passed to the editor as given. An Arrow also gets its arrowhead and
            // then goes on as an ordinary line chain. The line tool never finishes here; it stays
            // busy until a right click or Escape.
            m.Write([&] { return ed.AddLine(p1, p2, arcmode_); });
            if (kind_ == TDxfToolKind::Arrow) {
                m.Write([&] { return ed.AddArrowToLine(p1, p2); });
                kind_ = TDxfToolKind::Line;
                arcmode_ = 0;
            }
            // A line chain goes on from the click; construction lines and rays keep their
            // base point.
            pts_ = {arcmode_ == 0 ? p2 : p1};
            m.removeall();
            return;
        // An axis-parallel rectangle from two opposite corners, written as a closed polyline of
        // four vertices.
        case TDxfToolKind::Rectangle:
            m.Write([&] {
                return ed.AddPolyLine({{p1.x, p1.y, 0, 0},
                                       {p2.x, p1.y, 0, 0},
                                       {p2.x, p2.y, 0, 0},
                                       {p1.x, p2.y, 0, 0}},
                                      true);
            });
            return Finish(m);
        // Mode 1 waits for a third point. Mode 3 centres the circle between the two clicks, mode 2
        // takes the distance as a diameter about the first click, and the other modes take it as a
        // radius.
        case TDxfToolKind::Circle:
            if (arcmode_ == 1) {
                if (n < 3) return;
                m.Write([&] { return ed.AddCircleDurch3Punkte(p1, p2, pts_[2]); });
            } else if (arcmode_ == 3) {
                const TPt c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0};
                m.Write([&] { return ed.AddCircle(c, Dist(c, p2)); });
            } else {
                const double r = arcmode_ == 2 ? Dist(p1, p2) / 2 : Dist(p1, p2);
                m.Write([&] { return ed.AddCircle(p1, r); });
            }
            return Finish(m);
        case TDxfToolKind::Polygon:
            // The editor builds the polygon from its centre, one corner and corners_.
            m.Write([&] { return ed.AddPolyGon(p1, p2, corners_); });
            return Finish(m);
        case TDxfToolKind::Arc:
            // Arcs take three points, whose meaning arcmode_ sets as in ArcPreview.
            if (n < 3) return;
            m.Write([&] { return ed.AddArc(p1, p2, pts_[2], arcmode_); });
            return Finish(m);
        case TDxfToolKind::Ellipse: {
            const bool arc = arcmode_ == 1 || arcmode_ == 3;
            // A full ellipse (modes 0 and 2) is done after three points. An elliptic arc (modes 1
            // and 3) needs two more, whose pixel angles become w1 and w2.
            if (n < (arc ? 5u : 3u)) return;
            double w1 = 0, w2 = 0;
            if (arc) {
                w1 = EllipseAngle(m, pts_[3]);
                w2 = EllipseAngle(m, pts_[4]);
            }
            m.Write([&] { return ed.AddEllipseByPoints(p1, p2, pts_[2], arcmode_, w1, w2); });
            return Finish(m);
        }
        case TDxfToolKind::Solid:
            // A solid written from four clicks; Press writes a three-point one on a right click.
            if (n < 4) return;
            m.Write([&] { return ed.AddSolid(p1, p2, pts_[2], pts_[3]); });
            return Finish(m);
        case TDxfToolKind::Dimension: {
            if (n < 3) return;
            // The dimension needs a third point, which sets its offset.
            const TPt o = DimensionOffset(p1, p2, pts_[2]);
            m.Write([&] { return ed.AddDimension(p1, p2, o); });
            return Finish(m);
        }
        default:
            return Finish(m);
        }
    }

    TDxfToolKind kind_;
    int arcmode_;
    int corners_;
    // True from the first click until the machine drops the tool; Busy reports it, and Prompt
    // counts points only while it is set.
    bool busy_ = false;
    // Starts true and turns false at the first click and before the text dialog; ButtonDown
    // reports it.
    bool down_ = true;
    // Clicked drawing points of the shape under way; a line chain keeps only the start of its next
    // segment.
    std::vector<TPt> pts_;
};

/// Polyline, spline and freehand: vertices until "Fertig", "Linienzug schließen" or Escape.
class TPolyTool final : public TDxfMouseTool {
public:
    // SelectTool uses arcmode 0 for a polyline, 1 for a freehand stroke and 2 for a spline.
    explicit TPolyTool(int arcmode) : arcmode(arcmode) {}

    bool Busy() const override { return inpoly; }
    const char* Prompt() const override {
        if (arcmode == 1) return prompt::freehand;
        return inpoly ? prompt::next : prompt::start;
    }
    bool ButtonDown() const override { return down_; }

    void Press(TDxfToolMachine& m, const TDxfMouse& e) override {
        // A right click before any vertex ends the tool. During a freehand stroke it writes the
        // stroke; otherwise the host opens its polyline menu at the mouse.
        if (e.button == TDxfMouse::Right) {
            if (!inpoly) {
                m.SetAlltoFalse();
                return;
            }
            if (arcmode == 1)
                Fertig(m, false);
            else
                m.host().PolylineMenu(e.x, e.y);
            return;
        }
        if (e.button != TDxfMouse::Left) return;
        // After the first vertex, the last vertex's pixel is the alignment reference for snapping.
        double rx = e.x, ry = e.y;
        if (inpoly) {
            rx = m.screen.SX(polyline0.back().x);
            ry = m.screen.SY(polyline0.back().y);
        }
        const TPt p = m.ClickPoint(e, rx, ry);
        // The first click starts the outline and resets the segment mode to straight and the
        // pending bulge to zero.
        if (!inpoly) {
            polyline0 = {{p.x, p.y, 0, 0}};
            inpoly = true;
            down_ = false;
            addmode = 0;
            lastcalcbulge = 0;
            m.host().ToolButtonChanged();
            return;
        }
        // In the spline's tangent stage the first click stores the start tangent point, and the
        // second writes the spline with both tangents and ends the tool.
        if (arcmode == 2 && splinemode == 1) {
            tangent1 = p;
            splinemode = 2;
            return;
        }
        if (arcmode == 2 && splinemode == 2) {
            inpoly = false;
            WriteSpline(m, &p);
            m.SetAlltoFalse();
            return;
        }
        // In arc mode, the segment ending at this click gets the bulge computed for the clicked
        // pixel, stored on the vertex the segment starts from.
        if (addmode == 1) polyline0.back().bulge = Bulge(m, m.screen.SX(p.x), m.screen.SY(p.y));
        polyline0.push_back({p.x, p.y, 0, 0});
    }

    void Move(TDxfToolMachine& m, const TDxfMouse& e) override {
        if (!inpoly) return;
        // A freehand stroke adds every mouse position as a vertex, without snapping.
        if (arcmode == 1) {
            polyline0.push_back({m.screen.X(e.x), m.screen.Y(e.y), 0, 0});
            return;
        }
        // In arc mode the preview bulge is kept scaled by pi / 2, and RubberBand divides that back
        // out.
        if (addmode == 1) lastcalcbulge = Bulge(m, e.x, e.y) * (pi / 2);
    }

    void Release(TDxfToolMachine& m, const TDxfMouse& e) override {
        (void)e;
        // Lifting the button writes the stroke. SelectTool then installs a fresh freehand tool,
        // while this one lives on in the machine's retired list until the event returns.
        if (arcmode == 1 && inpoly) {
            Fertig(m, false);
            // The pen re-arms, so the next stroke starts at once.
            m.SelectTool(TDxfToolKind::Freehand, 1);
        }
    }

    void Escape(TDxfToolMachine& m) override {
        // For a spline, Escape goes through Fertig as an open outline.
        if (inpoly && arcmode == 2) {
            Fertig(m, false);
            return;
        }
        // A polyline under way is kept: two or more vertices are written open, and fewer are
        // dropped.
        if (inpoly) {
            inpoly = false;
            if (polyline0.size() >= 2)
                m.Write([&] { return m.editor().AddPolyLine(polyline0, false); });
        }
        m.SetAlltoFalse();
    }

    void RubberBand(TDxfToolMachine& m, double cx, double cy) override {
        // A freehand stroke shows only the stroke so far, with no cursor segment; nothing is shown
        // before the first vertex.
        if (!inpoly || arcmode == 1) {
            if (inpoly) Outline(m, {}, 0);
            return;
        }
        const TPt c{m.screen.X(cx), m.screen.Y(cy), 0};
        // In the spline's tangent stage a style-1 guide joins the cursor to the first vertex for
        // the start tangent and to the last vertex for the end tangent.
        if (arcmode == 2 && splinemode > 0) {
            Outline(m, {}, 0);
            const TVertex& v = splinemode == 1 ? polyline0.front() : polyline0.back();
            m.AddBandPath({{v.x, v.y, 0}, c}, false, 1);
            return;
        }
        // Otherwise the outline continues to the cursor, straight or with the pending arc bulge.
        Outline(m, c, addmode == 1 ? lastcalcbulge / (pi / 2) : 0, true);
    }

    /// "Fertig" (closed false) and "Linienzug schließen" (closed true).
    void Fertig(TDxfToolMachine& m, bool closed) {
        // Polylines and freehand strokes are written when they have two or more vertices, and the
        // tool ends.
        if (!inpoly) return;
        if (arcmode != 2) {
            inpoly = false;
            if (polyline0.size() >= 2)
                m.Write([&] { return m.editor().AddPolyLine(polyline0, closed); });
            m.SetAlltoFalse();
            return;
        }
        // A spline with more than two fit points moves to the tangent stage, and a closed one
        // first repeats its first point at the end. With two or fewer fit points the tool ends and
        // writes nothing.
        if (splinemode == 0) {
            if (polyline0.size() > 2) {
                splineshouldclose = closed;
                if (closed) polyline0.push_back(polyline0.front());
                splinemode = 1;
                m.removeall();
                return; // the next two clicks give the tangent points
            }
            inpoly = false;
            m.SetAlltoFalse();
            return;
        }
        // Called again in the tangent stage, Fertig writes the spline without tangents.
        splinemode = 0;
        inpoly = false;
        WriteSpline(m, nullptr);
        m.SetAlltoFalse();
    }

    // Switches the following segments between straight (0) and arc (1). The newest vertex's bulge
    // is cleared, so the next segment stays straight until it is clicked.
    void SetAddMode(int mode) {
        addmode = mode;
        lastcalcbulge = 0;
        if (!polyline0.empty()) polyline0.back().bulge = 0;
    }

    int arcmode;
    bool inpoly = false;
    // addmode 1 draws arc segments. splinemode 0 collects fit points, 1 waits for the start
    // tangent point and 2 waits for the end one.
    int addmode = 0, splinemode = 0;
    bool splineshouldclose = false;
    // The pending arc bulge, scaled by pi / 2.
    double lastcalcbulge = 0;
    // Vertices with their bulges, in drawing coordinates.
    std::vector<TVertex> polyline0;
    TPt tangent1;

private:
    /// The stored bulge (counter-clockwise negative) of the arc segment from the last vertex
    /// to the pixel (x, y) that leaves it tangent to the preceding segment: the chord stands
    /// at half the arc's angle to that direction, and the bulge of an arc turning through
    /// theta is tan(theta / 4).
    double Bulge(TDxfToolMachine& m, double x, double y) const {
        const TDxfScreen& s = m.screen;
        double dir = 0; // +X before the first segment
        const std::size_t n = polyline0.size();
        if (n >= 2) {
            const TVertex& a = polyline0[n - 2];
            const TVertex& b = polyline0[n - 1];
            // The direction of the previous segment's chord on screen, with y negated so angles
            // turn as in the drawing.
            dir = std::atan2(-(s.SY(b.y) - s.SY(a.y)), s.SX(b.x) - s.SX(a.x));
            // An arc segment ends turned by half its angle beyond its chord.
            dir += 2 * std::atan(-a.bulge);
        }
        const TVertex& last = polyline0.back();
        const double chord = std::atan2(-(y - s.SY(last.y)), x - s.SX(last.x));
        // alpha is brought into (-pi, pi]. A chord turned counter-clockwise from dir gives a
        // negative alpha and so a negative, counter-clockwise bulge. After a segment along +X, a
        // cursor 45 degrees up gives alpha = -pi / 4 and a bulge of tan(-pi / 8), about -0.414, a
        // quarter arc.
        double alpha = dir - chord;
        while (alpha > pi)
            alpha -= 2 * pi;
        while (alpha <= -pi)
            alpha += 2 * pi;
        // Near-zero angles give a straight segment.
        if (std::fabs(alpha) < 0.001) alpha = 0;
        // A chord straight back would be a full circle: kept just short of one.
        alpha = std::clamp(alpha, -0.999 * pi, 0.999 * pi);
        return std::tan(alpha / 2);
    }

    // Rebuilds the whole preview from the first vertex on each call, each segment with its own
    // bulge, and can add a last segment to the cursor.
    void Outline(TDxfToolMachine& m, TPt cursor, double bulge, bool withCursor = false) {
        std::vector<TPt> path;
        path.push_back({polyline0[0].x, polyline0[0].y, 0});
        for (std::size_t i = 1; i < polyline0.size(); ++i)
            BulgeSegment(path, {polyline0[i - 1].x, polyline0[i - 1].y, 0},
                         {polyline0[i].x, polyline0[i].y, 0}, polyline0[i - 1].bulge);
        if (withCursor)
            BulgeSegment(path, {polyline0.back().x, polyline0.back().y, 0}, cursor, bulge);
        m.AddBandPath(path, false);
    }

    void WriteSpline(TDxfToolMachine& m, const TPt* tangent2) {
        std::vector<TPt> fit;
        for (const TVertex& v : polyline0)
            fit.push_back({v.x, v.y, 0});
        // Fewer than two fit points write nothing.
        if (fit.size() < 2) return;
        // A closed outline already repeats its first point.
        if (tangent2)
            m.Write([&] { return m.editor().AddSPLINE(fit, false, tangent1, *tangent2); });
        else
            m.Write([&] { return m.editor().AddSPLINE(fit, false); });
    }

    // Starts true and turns false when the first vertex is clicked; ButtonDown reports it.
    bool down_ = true;
};

/// Hand and zoom tools.
class TViewTool final : public TDxfMouseTool {
public:
    explicit TViewTool(bool zoom) : zoom_(zoom) {}
    bool Busy() const override { return false; }
    const char* Prompt() const override { return zoom_ ? prompt::zoom : prompt::pan; }
    // No snapping and no snap marks while panning or zooming.
    bool Snaps() const override { return false; }
    bool ButtonDown() const override { return true; }

    void Press(TDxfToolMachine& m, const TDxfMouse& e) override {
        if (e.button == TDxfMouse::Right) {
            m.SetAlltoFalse();
            return;
        }
        if (e.button != TDxfMouse::Left) return;
        // Records the drag start: the mouse pixel, the scroll offsets and the zoom, which every
        // later move is measured from.
        dragging_ = true;
        pansx = e.x, pansy = e.y;
        pansx0 = m.screen.scrollx, pansy0 = m.screen.scrolly;
        pansy2 = m.screen.zoomedvalue;
    }
    void Move(TDxfToolMachine& m, const TDxfMouse& e) override {
        if (!dragging_) return;
        TDxfScreen& s = m.screen;
        if (zoom_) {
            // Upwards zooms in, about the current mouse point.
            const double z = pansy2 - (e.y - pansy) * s.zoomedvalue / std::max(1, s.height);
            ZoomAbout(s, std::clamp(z, minZoom, maxZoom) / s.zoomedvalue, e.x, e.y);
        } else {
            // The drawing follows the mouse.
            s.scrollx = pansx0 - (e.x - pansx);
            s.scrolly = pansy0 - (e.y - pansy);
        }
        m.host().ViewChanged();
    }
    void Release(TDxfToolMachine& m, const TDxfMouse& e) override {
        (void)m, (void)e;
        dragging_ = false;
    }

private:
    bool zoom_;
    bool dragging_ = false;
    // pansx and pansy hold the mouse at the press, pansx0 and pansy0 the scroll offsets at that
    // moment, and pansy2 the zoom then.
    double pansx = 0, pansy = 0, pansx0 = 0, pansy0 = 0, pansy2 = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The machine.

TDxfToolMachine::TDxfToolMachine(TDxfEditor& editor, TDxfDocument& doc, TDxfToolHost& host)
    : editor_(editor), doc_(doc), host_(host) {}

TDxfToolMachine::~TDxfToolMachine() = default;

// Resets to no tool. It clears the band, trims its storage back, and moves the current tool to
// retired_ instead of destroying it. The host is told only when a tool was active.
void TDxfToolMachine::SetAlltoFalse() {
    removeall();
    remove_.shrink_to_fit();
    remove_.reserve(100);
    const bool had = tool_ != nullptr;
    // The tool may be calling this from inside itself: keep it alive until it returns.
    if (tool_) retired_.push_back(std::move(tool_));
    kind_ = TDxfToolKind::None;
    arcmode_ = 0;
    if (had) host_.ToolButtonChanged();
}

// Installs a tool built elsewhere after the reset; kind_ stays None.
void TDxfToolMachine::SetTool(std::unique_ptr<TDxfMouseTool> tool) {
    SetAlltoFalse();
    tool_ = std::move(tool);
    host_.ToolButtonChanged();
}

bool TDxfToolMachine::SelectTool(TDxfToolKind kind, int arcmode) {
    SetAlltoFalse();
    // Drawings with cadver below 1010 refuse ellipses, line modes 1 and 2, and splines, showing
    // the numbered message from the shared table.
    const bool r12 = doc_.cadver < 1010;
    int refusal = 0;
    if (r12 && kind == TDxfToolKind::Ellipse) refusal = 30;
    if (r12 && kind == TDxfToolKind::Line && arcmode == 1) refusal = 31;
    if (r12 && kind == TDxfToolKind::Line && arcmode == 2) refusal = 51;
    if (r12 && kind == TDxfToolKind::Spline) refusal = 28;
    if (refusal) {
        host_.ShowError(GetMessageText(refusal));
        return false;
    }
    int corners = 6;
    // The polygon asks for its corner count first, 6 unless the host changes it; declining leaves
    // no tool selected.
    if (kind == TDxfToolKind::Polygon && !host_.AskCorners(corners)) return false;
    switch (kind) {
    case TDxfToolKind::None:
        return true;
    case TDxfToolKind::PolyLine:
        tool_ = std::make_unique<TPolyTool>(0);
        break;
    case TDxfToolKind::Freehand:
        tool_ = std::make_unique<TPolyTool>(1);
        // Freehand and spline set their own arcmode, so arcmode_ matches the tool.
        arcmode = 1;
        break;
    case TDxfToolKind::Spline:
        tool_ = std::make_unique<TPolyTool>(2);
        arcmode = 2;
        break;
    case TDxfToolKind::Hand:
    case TDxfToolKind::Zoom:
        tool_ = std::make_unique<TViewTool>(kind == TDxfToolKind::Zoom);
        break;
    default:
        // Polygons are recorded with arcmode 5, and corner counts are held to 3 to 1000.
        if (kind == TDxfToolKind::Polygon) arcmode = 5;
        tool_ = std::make_unique<TDrawTool>(kind, arcmode, std::clamp(corners, 3, 1000));
        break;
    }
    kind_ = kind;
    arcmode_ = arcmode;
    host_.ToolButtonChanged();
    return true;
}

void TDxfToolMachine::DocumentReplaced() {
    snap_.Clear();
}

// before is the object count prior to the write.
void TDxfToolMachine::AfterWrite(std::int32_t before) {
    // The writers insert their lines at one place; when that lies after every object the
    // drawing had, the old objects keep their indexes and only the new ones need looking at.
    std::int32_t first = -1;
    if (!editor_.undos.empty() && doc_.anzpoly >= before) {
        std::int32_t start = INT32_MAX;
        // The lowest start line among the last undo step's type-0 actions marks where the new
        // lines went in.
        for (const taction& a : editor_.undos.back().actions)
            if (a.typ == 0) start = std::min(start, a.start);
        const bool oldBefore = before == 0 || doc_.polys[std::size_t(before - 1)].linefrom < start;
        const bool newAfter =
            before == doc_.anzpoly || doc_.polys[std::size_t(before)].linefrom >= start;
        if (oldBefore && newAfter) first = before;
    }
    // With a built index only the new objects are added; otherwise the index is dropped and
    // rebuilt at the next snap lookup. The host gets -1 when it must treat the whole drawing as
    // changed.
    if (first >= 0 && snap_.built())
        snap_.Append(doc_, first);
    else
        snap_.Clear();
    host_.DrawingChanged(first);
}

TPt TDxfToolMachine::ClickPoint(const TDxfMouse& e, double rx, double ry) {
    // A typed coordinate from ClickAt is used exactly, with no snapping.
    if (useexact) return {exactdx, exactdy, 0};
    double x = e.x, y = e.y, dx = 0, dy = 0;
    if (SnapPoints(x, y, dx, dy, rx, ry, e.ctrl)) return {dx, dy, 0};
    // Without an object hit, the mouse position, possibly aligned by SnapPoints, is turned into a
    // drawing point.
    return {screen.X(x), screen.Y(y), 0};
}

bool TDxfToolMachine::SnapPoints(double& x, double& y, double& dx, double& dy, double rx, double ry,
                                 bool ctrl) {
    // Ctrl turns snapping off altogether.
    if (ctrl) return false;
    const double x0 = x, y0 = y;
    const double tol = snapDistance;
    // Aligns to the reference pixel within snapDistance: same column, same row, or a 45-degree
    // diagonal when the horizontal and vertical offsets differ by at most the tolerance, taking
    // the horizontal offset for both.
    if (std::fabs(rx - x) <= tol) x = rx;
    if (std::fabs(ry - y) <= tol) y = ry;
    if (std::fabs(std::fabs(rx - x0) - std::fabs(ry - y0)) <= tol)
        y = ry <= y ? ry + std::fabs(rx - x) : ry - std::fabs(rx - x);
    // The index is built on first use and rebuilt when the editor's current tab changes.
    if (!snap_.built() || snap_.tab() != editor_.currenttab) snap_.Build(doc_, editor_.currenttab);
    TDxfSnapIndex::THit hit;
    lastsnap = TSnapKind::None;
    // Object points are searched near the raw mouse, not the aligned point. A hit replaces the
    // aligned point; with no hit the aligned point stays and the method returns false.
    if (!snap_.Nearest(doc_, screen, x0, y0, tol, hit)) return false;
    x = screen.SX(hit.x);
    y = screen.SY(hit.y);
    dx = hit.x, dy = hit.y;
    // The mark tells what was caught: a square on an end or corner, a circle on a centre
    // (points the object does not draw: the centres of circles, arcs and ellipses).
    const TPointList drawn = doc_.ps(hit.object);
    // A point index past the drawn points, or one marked donotdraw, counts as a centre.
    const bool centre = hit.point >= drawn.size() || (hit.point >= 0 && drawn[hit.point].donotdraw);
    lastsnap = centre ? TSnapKind::Centre : TSnapKind::End;
    if (centre) {
        // A circle of 12 chords with a radius of 6 pixels about the caught point.
        for (int k = 0; k < 12; ++k) {
            const double a0 = k * pi / 6, a1 = (k + 1) * pi / 6;
            AddBand(x + 6 * std::cos(a0), y + 6 * std::sin(a0), x + 6 * std::cos(a1),
                    y + 6 * std::sin(a1));
        }
    } else {
        // A 10-pixel square about the caught point.
        AddBand(x - 5, y - 5, x + 5, y - 5);
        AddBand(x + 5, y - 5, x + 5, y + 5);
        AddBand(x + 5, y + 5, x - 5, y + 5);
        AddBand(x - 5, y + 5, x - 5, y - 5);
    }
    return true;
}

void TDxfToolMachine::removeall() {
    remove_.clear();
}

void TDxfToolMachine::AddBand(double x1, double y1, double x2, double y2, int syl) {
    // Pixel values stay near the screen, so a far-away point never overflows the painter.
    const double lim = 4 * double(std::max(screen.width, screen.height)) + 1000;
    // An 800 by 600 view gives a limit of 4200 pixels; non-finite values become 0.
    const auto px = [&](double v) {
        return std::int32_t(std::lround(std::isfinite(v) ? std::clamp(v, -lim, lim) : 0.0));
    };
    const tremove r{px(x1), px(y1), px(x2), px(y2), syl};
    // Segments that round to a single pixel are dropped.
    if (r.x1 == r.x2 && r.y1 == r.y2) return;
    remove_.push_back(r);
}

void TDxfToolMachine::AddBandPath(const std::vector<TPt>& pts, bool closed, int syl) {
    for (std::size_t i = 1; i < pts.size(); ++i)
        AddBand(screen.SX(pts[i - 1].x), screen.SY(pts[i - 1].y), screen.SX(pts[i].x),
                screen.SY(pts[i].y), syl);
    // The closing segment is added only for more than two points.
    if (closed && pts.size() > 2)
        AddBand(screen.SX(pts.back().x), screen.SY(pts.back().y), screen.SX(pts.front().x),
                screen.SY(pts.front().y), syl);
}

void TDxfToolMachine::MouseDown(TDxfMouse e) {
    // Typed coordinates replace the mouse pixel, so the tool sees the click where the point lies.
    if (useexact) e.x = exactx, e.y = exacty;
    if (!tool_) return; // picking belongs to the selection tools
    TDxfMouseTool* t = tool_.get();
    t->Press(*this, e);
    // Tools reset during Press are destroyed only here, after Press has returned.
    retired_.clear();
}

void TDxfToolMachine::MouseMove(TDxfMouse e) {
    // Kept for StatusText.
    lastmousex = e.x, lastmousey = e.y;
    removeall();
    if (!tool_) return;
    tool_->Move(*this, e);
    // tool_ is tested again because Move can reset the machine.
    if (tool_ && tool_->Busy()) tool_->RubberBand(*this, e.x, e.y);
    lastsnap = TSnapKind::None;
    // The snap mark goes into the same band as the preview.
    if (tool_ && tool_->Snaps()) {
        // The mark of the point a click here would catch.
        double x = e.x, y = e.y, dx = 0, dy = 0;
        SnapPoints(x, y, dx, dy, e.x, e.y, e.ctrl);
    }
    retired_.clear();
}

void TDxfToolMachine::MouseUp(TDxfMouse e) {
    if (tool_) tool_->Release(*this, e);
    retired_.clear();
}

void TDxfToolMachine::DoubleClick(TDxfMouse e) {
    if (tool_) tool_->DoubleClick(*this, e);
    retired_.clear();
}

void TDxfToolMachine::Escape() {
    if (!tool_) {
        host_.ClearSelection();
        return;
    }
    tool_->Escape(*this);
    // If the tool's Escape did not end it, the machine ends it anyway.
    if (tool_) SetAlltoFalse();
    retired_.clear();
}

void TDxfToolMachine::Wheel(double notches, double mx, double my, bool shift, bool ctrl) {
    if (notches == 0) return;
    // Shift scrolls 20 pixels sideways and Ctrl 20 pixels vertically, the direction set by the
    // sign of notches. Otherwise each notch zooms by 1.2 about the mouse, so two notches zoom by
    // 1.44.
    if (shift) {
        screen.scrollx += notches > 0 ? -20 : 20;
    } else if (ctrl) {
        screen.scrolly += notches > 0 ? -20 : 20;
    } else {
        ZoomAbout(screen, std::pow(1.2, notches), mx, my);
    }
    host_.ViewChanged();
}

// Feeds a typed drawing point in as a left click: its pixel serves the tool's references and the
// exact coordinates become the point itself.
void TDxfToolMachine::ClickAt(double x, double y) {
    exactx = screen.SX(x);
    exacty = screen.SY(y);
    exactdx = x, exactdy = y;
    useexact = true;
    TDxfMouse e;
    e.x = exactx, e.y = exacty;
    e.button = TDxfMouse::Left;
    MouseDown(e);
    useexact = false;
}

namespace {
// Null for any tool but TPolyTool, so the menu commands below then do nothing.
TPolyTool* Poly(TDxfMouseTool* t) {
    return dynamic_cast<TPolyTool*>(t);
}
} // namespace

void TDxfToolMachine::Fertig1Click() {
    if (TPolyTool* p = Poly(tool_.get())) p->Fertig(*this, false);
    retired_.clear();
}

void TDxfToolMachine::Linienzugschlieen1Click() {
    if (TPolyTool* p = Poly(tool_.get())) p->Fertig(*this, true);
    retired_.clear();
}

// Makes the following polyline segments arcs; Linie2Click goes back to straight ones.
void TDxfToolMachine::Kreisbogen2Click() {
    if (TPolyTool* p = Poly(tool_.get())) p->SetAddMode(1);
}

void TDxfToolMachine::Linie2Click() {
    if (TPolyTool* p = Poly(tool_.get())) p->SetAddMode(0);
}

std::string TDxfToolMachine::StatusText() const {
    const auto fixed = [](double v) {
        char buf[64];
        // Prints the drawing coordinates of the last mouse position with four decimals; non-finite
        // values print as 0.
        if (!std::isfinite(v)) v = 0;
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        return std::string(buf, r.ptr);
    };
    return fixed(screen.X(lastmousex)) + ", " + fixed(screen.Y(lastmousey));
}

// Every prompt string, built once on first use.
const std::vector<const char*>& ToolPrompts() {
    using namespace prompt;
    static const std::vector<const char*> all = {
        start,  end,      through, direction, point, textAt,   corner1, corner2, centre,
        radius, diameter, first,   second,    third, onArc,    axis1,   axis2,   axisEnd,
        minor,  angle0,   angle1,  corner,    next,  freehand, pan,     zoom};
    return all;
}
