/*
 * Builds contours from the drawing walk's calls. MoveTo starts a figure in current_, lines and
 * arcs extend it, and Flush stores it (on a new figure, object start or end, Close, or Contours),
 * marking it closed when its end returns to its start. Objects the conversion does not cut set
 * skip_, and their calls are ignored. Successive arc calls about the same centre and direction
 * merge into one segment, an arc running past a whole turn becomes one whole circle, and smooth
 * curves are fitted with arcs and lines at a quarter of the tolerance.
 */
#include "cam/ContourSink.h"

#include "dxf/DxfCurves.h"
#include "dxf/DxfGCode.h"

#include <cmath>
#include <numbers>

namespace {

// Equal per axis within 1e-9 times the larger of 1 and a's coordinates, so large drawings tolerate
// proportionally larger rounding.
bool Near(double ax, double ay, double bx, double by) {
    const double scale = std::max({1.0, std::fabs(ax), std::fabs(ay)});
    return std::fabs(ax - bx) <= 1e-9 * scale && std::fabs(ay - by) <= 1e-9 * scale;
}

} // namespace

bool TContourSink::Cuts(const TDxfObjectProps& p) const {
    // What the conversion cuts, once: a repeated pass is the same contour.
    return !p.ispoint && p.pass <= 1 && CutsObject(p, o_);
}

void TContourSink::BeginObject(const TDxfObjectProps& props) {
    // Flushing first stores a figure still open from the previous object before object_ and top_
    // change.
    Flush();
    skip_ = !Cuts(props);
    object_ = props.index;
    top_ = props.top;
}

void TContourSink::EndObject() {
    Flush();
}

void TContourSink::Flush() {
    if (!open_) return;
    open_ = false;
    // A figure that is only a MoveTo, with no segments, is dropped.
    if (current_.segments.empty()) return;
    const TCamPoint e = current_.End();
    if (Near(e.x, e.y, current_.start.x, current_.start.y)) current_.closed = true;
    contours_.push_back(std::move(current_));
    current_ = {};
}

void TContourSink::MoveTo(double x, double y) {
    if (skip_) return;
    Flush();
    current_ = {};
    current_.start = {x, y};
    current_.object = object_;
    current_.top = top_;
    std::string name = "object " + std::to_string(object_);
    // The kind name of the document object is appended only when the index is in range; otherwise
    // the name stays "object N".
    if (object_ >= 0 && std::size_t(object_) < doc_.polys.size())
        name += " (" + std::string(KindName(doc_.polys[std::size_t(object_)])) + ")";
    current_.name = std::move(name);
    open_ = true;
}

void TContourSink::LineTo(double x, double y) {
    if (skip_) return;
    // A line or arc with no figure open starts one at its end point instead of drawing.
    if (!open_) {
        MoveTo(x, y);
        return;
    }
    const TCamPoint e = current_.End();
    // An exact repeat of the end point adds no zero-length line.
    if (e.x == x && e.y == y) return;
    current_.LineTo(x, y);
}

void TContourSink::ArcTo(double x, double y, double cx, double cy, bool clockwise) {
    if (skip_) return;
    if (!open_) {
        MoveTo(x, y);
        return;
    }
    const TCamPoint e = current_.End();
    // An arc to its own start point, within Near, is dropped, so a whole circle cannot be made
    // through this call.
    if (Near(e.x, e.y, x, y)) return;
    // The target must lie on the circle through the current end, within 1e-7 relative to the
    // radius.
    const double r = std::hypot(e.x - cx, e.y - cy);
    if (!(r > 0) || !std::isfinite(r) ||
        std::fabs(std::hypot(x - cx, y - cy) - r) > 1e-7 * std::max(1.0, r)) {
        current_.LineTo(x, y); // off the circle (an unevenly scaled insert): the chord
        return;
    }
    // A point of a tessellated arc continues the arc before it.
    if (!current_.segments.empty()) {
        TContourSegment& s = current_.segments.back();
        if (s.arc && s.cx == cx && s.cy == cy && s.clockwise == clockwise) {
            TContour step;
            step.start = e;
            step.ArcTo(x, y, cx, cy, clockwise);
            // A step under pi merges while the total stays within one turn; a circle tessellated
            // into 36 steps of 10° becomes one arc of 360°.
            if (step.segments[0].sweep < std::numbers::pi &&
                s.sweep + step.segments[0].sweep <= 2 * std::numbers::pi + 1e-9) {
                s.x = x, s.y = y;
                s.sweep += step.segments[0].sweep;
                return;
            }
            // If merging would pass a whole turn, the arc becomes the whole circle and the step is
            // dropped.
            if (RoundAgain(step.segments[0].sweep)) return;
        }
    }
    current_.ArcTo(x, y, cx, cy, clockwise);
}

bool TContourSink::RoundAgain(double more) {
    // An arc that goes round its circle more than once cuts nothing new after the first turn:
    // the contour becomes the whole circle (retraced circles would cost the offset dearly).
    TContourSegment& s = current_.segments.back();
    if (!(s.sweep + more > 2 * std::numbers::pi + 1e-9)) return false;
    // The whole circle must end where this arc began: the previous segment's end, or the contour
    // start.
    const TCamPoint from = current_.segments.size() > 1
                               ? TCamPoint{current_.segments[current_.segments.size() - 2].x,
                                           current_.segments[current_.segments.size() - 2].y}
                               : current_.start;
    s.x = from.x, s.y = from.y;
    s.sweep = 2 * std::numbers::pi;
    return true;
}

// The given turn becomes the sweep (capped at one turn) instead of being derived from the ends, so
// turns of pi or more keep their size. It returns false when no figure is open or the turn or
// radius is unusable, and true when the arc is handled or skipped.
bool TContourSink::ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                           double turn, int steps) {
    (void)radius, (void)steps;
    if (skip_) return true;
    if (!open_ || !(turn > 0) || !std::isfinite(turn)) return false;
    const TCamPoint e = current_.End();
    const double r = std::hypot(e.x - cx, e.y - cy);
    if (!(r > 0) || !std::isfinite(r)) return false;
    if (!current_.segments.empty()) {
        const TContourSegment& s = current_.segments.back();
        // Only a continuation past a whole turn folds into RoundAgain; otherwise the arc is added
        // as its own segment, without merging.
        if (s.arc && s.cx == cx && s.cy == cy && s.clockwise == clockwise && RoundAgain(turn))
            return true;
    }
    current_.ArcTo(x, y, cx, cy, clockwise, std::min(turn, 2 * std::numbers::pi));
    return true;
}

bool TContourSink::Curve(const TCurveFunction& f, const TCurveFunction& df, double t0, double t1,
                         int segments) {
    (void)segments;
    if (skip_) return true;
    if (!open_) return false;
    // Pieces go through ArcTo and LineTo so that the merge, chord and duplicate rules above apply
    // to them too.
    for (const TArcPiece& a : FitArcs(f, df, t0, t1, o_.tolerance / 4)) {
        if (a.arc)
            ArcTo(a.x, a.y, a.cx, a.cy, a.clockwise);
        else
            LineTo(a.x, a.y);
    }
    return true;
}

void TContourSink::Close() {
    if (skip_ || !open_) return;
    const TCamPoint e = current_.End();
    // The closing line is added only when the end is not Near the start, which avoids a near-zero
    // segment.
    if (!Near(e.x, e.y, current_.start.x, current_.start.y))
        current_.LineTo(current_.start.x, current_.start.y);
    current_.closed = true;
    Flush();
}
