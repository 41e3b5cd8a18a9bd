/*
 * Geometry of contours built from lines and arcs: area, length, reversal, bounding box, flattening
 * to chords, the point at a distance along, distance to a point, an even-odd inside test, and the
 * joining of open contours into chains. A segment stores only its end, centre, direction and
 * sweep, so every walk carries the previous end point and recovers an arc's radius and start angle
 * from it through ArcOf. Inside works on the point rings that Flatten gives, not on contours.
 * JoinOpenContours buckets open ends in a hash grid of tolerance-sized cells, grows chains
 * greedily from each unused open contour, and then compacts the vector in place.
 */
#include "cam/Contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

/// Angle a reduced to [0, 2 pi).
double Wrap(double a) {
    // fmod keeps the sign of a, so a negative remainder is lifted by one turn; for example, -pi/2
    // becomes 3pi/2.
    a = std::fmod(a, twoPi);
    if (a < 0) a += twoPi;
    return a;
}

// Neither the radius nor the start angle is stored in a segment; both follow from the point where
// the arc begins.
struct TArcView {
    double r, a0, dir; ///< radius, start angle, +1 counter-clockwise / -1 clockwise
};

TArcView ArcOf(TCamPoint from, const TContourSegment& s) {
    return {std::hypot(from.x - s.cx, from.y - s.cy), std::atan2(from.y - s.cy, from.x - s.cx),
            s.clockwise ? -1.0 : 1.0};
}

// The projection parameter t is clamped to the segment, so points beyond either end measure to
// that end; a zero-length segment (l2 of zero) measures to a.
double SegDistance(TCamPoint a, TCamPoint b, TCamPoint p) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

} // namespace

// With no usable sweep (zero, negative or NaN all fail sweep > 0), the sweep is measured between
// the two end angles in the arc's direction: from angle 0 to pi/2 gives pi/2 counter-clockwise and
// 3pi/2 clockwise. A given sweep is capped at one turn.
void TContour::ArcTo(double x, double y, double cx, double cy, bool clockwise, double sweep) {
    const TCamPoint from = End();
    if (!(sweep > 0)) {
        const double a0 = std::atan2(from.y - cy, from.x - cx), a1 = std::atan2(y - cy, x - cx);
        sweep = Wrap(clockwise ? a0 - a1 : a1 - a0);
        if (sweep <= 1e-12) sweep = twoPi; // ends on its start: a whole circle
    }
    segments.push_back({x, y, cx, cy, true, clockwise, std::min(sweep, twoPi)});
}

// An arc's length is its radius, taken from its start point, times its sweep.
double SegmentLength(TCamPoint from, const TContourSegment& s) {
    if (!s.arc) return std::hypot(s.x - from.x, s.y - from.y);
    return std::hypot(from.x - s.cx, from.y - s.cy) * s.sweep;
}

// Adds the shoelace term of each chord and, for an arc, the circular segment between the chord and
// the arc, r²/2 (t - sin t), signed by direction. A counter-clockwise whole circle of radius 1 has
// a zero chord and gives 1/2 · 2pi = pi.
double SignedArea(const TContour& c) {
    double a = 0;
    TCamPoint p = c.start;
    for (const TContourSegment& s : c.segments) {
        a += (p.x * s.y - s.x * p.y) / 2;
        if (s.arc) {
            const double r = std::hypot(p.x - s.cx, p.y - s.cy);
            const double t = s.clockwise ? -s.sweep : s.sweep;
            a += r * r / 2 * (t - std::sin(t));
        }
        p = {s.x, s.y};
    }
    // The closing chord (zero when the contour already ends at its start).
    a += (p.x * c.start.y - c.start.x * p.y) / 2;
    return a;
}

double Length(const TContour& c) {
    double l = 0;
    TCamPoint p = c.start;
    for (const TContourSegment& s : c.segments) {
        l += SegmentLength(p, s);
        p = {s.x, s.y};
    }
    return l;
}

// Segment k becomes one that ends where segment k-1 ended (or at the old start). It keeps its
// centre and sweep but turns the other way, and the segments are emitted last to first.
TContour Reversed(const TContour& c) {
    TContour r;
    r.closed = c.closed;
    r.object = c.object;
    r.top = c.top;
    r.name = c.name;
    r.start = c.End();
    // The condition k-- > 0 counts down to 0 without wrapping the unsigned index.
    for (std::size_t k = c.segments.size(); k-- > 0;) {
        const TCamPoint to = k == 0 ? c.start : TCamPoint{c.segments[k - 1].x, c.segments[k - 1].y};
        TContourSegment s = c.segments[k];
        s.x = to.x, s.y = to.y;
        s.clockwise = !s.clockwise;
        r.segments.push_back(s);
    }
    return r;
}

// Besides the ends, an arc adds each axis point (angles 0, pi/2, pi, 3pi/2) whose angular distance
// from the start, taken in the arc's direction, is within the sweep. A counter-clockwise arc from
// angle 0 with sweep pi adds the points at pi/2 and pi.
void Box(const TContour& c, double (&box)[4]) {
    box[0] = box[2] = c.start.x;
    box[1] = box[3] = c.start.y;
    const auto add = [&](double x, double y) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    };
    TCamPoint p = c.start;
    for (const TContourSegment& s : c.segments) {
        add(s.x, s.y);
        if (s.arc) {
            const TArcView v = ArcOf(p, s);
            // The axis points the arc passes.
            for (int q = 0; q < 4; ++q) {
                const double a = q * std::numbers::pi / 2;
                const double t = Wrap(v.dir > 0 ? a - v.a0 : v.a0 - a);
                if (t <= s.sweep) add(s.cx + v.r * std::cos(a), s.cy + v.r * std::sin(a));
            }
        }
        p = {s.x, s.y};
    }
}

// A chord over angle θ stands off its arc by r(1 - cos(θ/2)), so each chord may span at most 2
// acos(1 - tol/r). With r = 10 and tol = 0.1 that is about 0.283 rad, and a quarter circle needs
// ceil(5.55) = 6 chords. A radius at or below the tolerance gives one chord, and a tolerance that
// is not positive gives 64.
std::vector<TCamPoint> Flatten(const TContour& c, double tolerance) {
    std::vector<TCamPoint> pts;
    pts.reserve(c.segments.size() + 1);
    pts.push_back(c.start);
    TCamPoint p = c.start;
    for (const TContourSegment& s : c.segments) {
        if (s.arc) {
            const TArcView v = ArcOf(p, s);
            double n = 1;
            if (v.r > tolerance && tolerance > 0)
                n = std::ceil(s.sweep / (2 * std::acos(1 - tolerance / v.r)));
            else if (!(tolerance > 0))
                n = 64;
            // A NaN count, for example from a NaN sweep, becomes a single chord.
            n = std::clamp(std::isfinite(n) ? n : 1.0, 1.0, 4096.0);
            const auto count = int(n);
            // Only inner points are added here; the arc's stored end is pushed next, so chord ends
            // match segment ends exactly.
            for (int k = 1; k < count; ++k) {
                const double a = v.a0 + v.dir * s.sweep * k / n;
                pts.push_back({s.cx + v.r * std::cos(a), s.cy + v.r * std::sin(a)});
            }
        }
        pts.push_back({s.x, s.y});
        p = {s.x, s.y};
    }
    // A closed contour whose last segment stops short of its start gets the closing point, so the
    // ring returns to where it began.
    if (c.closed && (pts.back().x != c.start.x || pts.back().y != c.start.y))
        pts.push_back(c.start);
    return pts;
}

// Subtracts each segment's length from along until along falls within a segment, and t is the
// fraction there. The last segment takes any remainder, so along beyond Length clamps to the end,
// and a negative along clamps to the start of the first segment. An arc's direction is the tangent
// (-sin a, cos a), flipped for clockwise. A zero-length line, or a contour without segments,
// leaves the direction (1, 0).
void PointAt(const TContour& c, double along, TCamPoint& p, TCamPoint& dir) {
    TCamPoint from = c.start;
    p = c.start;
    dir = {1, 0};
    for (std::size_t k = 0; k < c.segments.size(); ++k) {
        const TContourSegment& s = c.segments[k];
        const double l = SegmentLength(from, s);
        if (along <= l || k + 1 == c.segments.size()) {
            const double t = l > 0 ? std::clamp(along / l, 0.0, 1.0) : 0;
            if (s.arc) {
                const TArcView v = ArcOf(from, s);
                const double a = v.a0 + v.dir * s.sweep * t;
                p = {s.cx + v.r * std::cos(a), s.cy + v.r * std::sin(a)};
                dir = {-std::sin(a) * v.dir, std::cos(a) * v.dir};
            } else {
                p = {from.x + t * (s.x - from.x), from.y + t * (s.y - from.y)};
                if (l > 0) dir = {(s.x - from.x) / l, (s.y - from.y) / l};
            }
            return;
        }
        along -= l;
        from = {s.x, s.y};
    }
}

// An arc counts its radial gap only when p's angle lies within the sweep; otherwise its end points
// bound the distance, and its start is covered by the previous end. A closed contour also measures
// the closing chord, which has zero length when the contour already ends at its start.
double Distance(const TContour& c, TCamPoint p) {
    double best = std::hypot(p.x - c.start.x, p.y - c.start.y);
    TCamPoint from = c.start;
    for (const TContourSegment& s : c.segments) {
        if (s.arc) {
            const TArcView v = ArcOf(from, s);
            const double a = std::atan2(p.y - s.cy, p.x - s.cx);
            const double t = Wrap(v.dir > 0 ? a - v.a0 : v.a0 - a);
            if (t <= s.sweep)
                best = std::min(best, std::fabs(std::hypot(p.x - s.cx, p.y - s.cy) - v.r));
            best = std::min(best, std::hypot(p.x - s.x, p.y - s.y));
        } else {
            best = std::min(best, SegDistance(from, {s.x, s.y}, p));
        }
        from = {s.x, s.y};
    }
    if (c.closed) best = std::min(best, SegDistance(from, c.start, p));
    return best;
}

// Even-odd ray cast toward +x: each edge that straddles p's y and crosses to the right of p flips
// the result. The straddle test keeps b.y - a.y nonzero, and an empty ring gives false because the
// loop never runs.
bool Inside(const std::vector<TCamPoint>& ring, TCamPoint p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const TCamPoint a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// A leading "object " is dropped from each name. The last member is joined by " and " only when
// all members are shown; with six members the result reads "objects a, b, c, d and 2 more".
std::string NamesOf(const std::vector<const TContour*>& members) {
    std::string s = "objects ";
    const std::size_t shown = std::min<std::size_t>(members.size(), 4);
    for (std::size_t k = 0; k < shown; ++k) {
        std::string name = members[k]->name;
        if (name.rfind("object ", 0) == 0) name.erase(0, 7);
        if (k > 0) s += k + 1 == members.size() ? " and " : ", ";
        s += name;
    }
    if (members.size() > shown) s += " and " + std::to_string(members.size() - shown) + " more";
    return s;
}

void JoinOpenContours(std::vector<TContour>& contours, double tolerance) {
    // A tolerance that is not positive, or is NaN or infinite, falls back to 1e-9.
    const double tol = tolerance > 0 && std::isfinite(tolerance) ? tolerance : 1e-9;
    // The open contours' ends in cells of the tolerance: a match lies in one of the nine
    // cells around a point.
    struct TKey {
        std::int64_t x, y;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        std::size_t operator()(const TKey& k) const {
            // Unsigned: cells far out overflow the products, which must wrap, not break.
            return std::size_t(std::uint64_t(k.x) * 73856093u ^ std::uint64_t(k.y) * 19349663u);
        }
    };
    const auto key = [&](TCamPoint p) -> TKey {
        // The clamp keeps the floored value within int64 range, so the conversion is defined; huge
        // coordinates crowd into the edge cells.
        const double lim = 4e18;
        return {std::int64_t(std::clamp(std::floor(p.x / tol), -lim, lim)),
                std::int64_t(std::clamp(std::floor(p.y / tol), -lim, lim))};
    };
    // Each cell lists pairs of contour index and end, where end 0 is the start and 1 is the end.
    std::unordered_map<TKey, std::vector<std::pair<std::size_t, int>>, THash> ends;
    std::size_t open = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const TContour& c = contours[i];
        if (c.closed || c.segments.empty()) continue;
        const TCamPoint a = c.start, b = c.End();
        // Contours with non-finite ends enter no cell, so they are never matched.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
            !std::isfinite(b.y))
            continue;
        ends[key(a)].push_back({i, 0});
        ends[key(b)].push_back({i, 1});
        ++open;
    }
    // Fewer than two open contours cannot join.
    if (open < 2) return;
    std::vector<bool> used(contours.size(), false);
    const auto near = [&](TCamPoint p, TCamPoint q) {
        return std::hypot(p.x - q.x, p.y - q.y) <= tol;
    };
    // The nearest unused end at p (of another contour than `self`): its contour and which end.
    const auto match = [&](TCamPoint p, std::size_t self, std::size_t& j, int& end) {
        const TKey k = key(p);
        double best = HUGE_VAL;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = ends.find({k.x + dx, k.y + dy});
                if (it == ends.end()) continue;
                for (const auto& [c, e] : it->second) {
                    if (used[c] || c == self) continue;
                    const TCamPoint q = e == 0 ? contours[c].start : contours[c].End();
                    const double d = std::hypot(p.x - q.x, p.y - q.y);
                    // Equal distances go to the lower contour index, so the choice does not depend
                    // on hash order.
                    if (d <= tol && (d < best || (d == best && c < j))) best = d, j = c, end = e;
                }
            }
        return best <= tol;
    };
    std::vector<bool> drop(contours.size(), false);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (used[i] || contours[i].closed || contours[i].segments.empty()) continue;
        used[i] = true;
        std::vector<TContour> chain{contours[i]};
        std::vector<std::size_t> pieces{i};
        // On from the end, then back from the start, until nothing meets or the chain closes.
        for (int side = 0; side < 2; ++side)
            for (;;) {
                const TCamPoint head = chain.front().start, tail = chain.back().End();
                // A lone piece whose own ends nearly meet still looks for partners; only a chain
                // of two or more pieces stops here.
                if (pieces.size() > 1 && near(head, tail)) break;
                std::size_t j = 0;
                int end = 0;
                if (!match(side == 0 ? tail : head, i, j, end)) break;
                used[j] = true;
                pieces.push_back(j);
                // At the tail a piece must start there; at the head it must end there.
                const bool turn = side == 0 ? end == 1 : end == 0;
                TContour piece = turn ? Reversed(contours[j]) : contours[j];
                if (side == 0)
                    chain.push_back(std::move(piece));
                else
                    chain.insert(chain.begin(), std::move(piece));
            }
        // A piece that met nothing stays unchanged.
        if (pieces.size() < 2) continue;
        TContour joined;
        joined.start = chain.front().start;
        // The object and top come from the front of the chain, which may be a piece added on the
        // head side.
        joined.object = chain.front().object;
        joined.top = chain.front().top;
        // Ends that differ by rounding only are the same point; a real gap gets a line.
        const auto same = [](TCamPoint p, TCamPoint q) {
            // Within 1e-9 of the coordinates' magnitude, and never less than 1e-9 absolute.
            const double scale = std::max({1.0, std::fabs(p.x), std::fabs(p.y)});
            return std::hypot(p.x - q.x, p.y - q.y) <= 1e-9 * scale;
        };
        for (const TContour& piece : chain) {
            if (!same(joined.End(), piece.start)) joined.LineTo(piece.start.x, piece.start.y);
            joined.segments.insert(joined.segments.end(), piece.segments.begin(),
                                   piece.segments.end());
        }
        const TCamPoint last = joined.End();
        // Ends within the tolerance close the chain: a rounding gap is snapped shut, and a real
        // gap gets a closing line.
        if (near(last, joined.start)) {
            if (same(last, joined.start))
                joined.segments.back().x = joined.start.x,
                joined.segments.back().y = joined.start.y;
            else
                joined.LineTo(joined.start.x, joined.start.y);
            joined.closed = true;
        }
        std::vector<const TContour*> named;
        // Names are listed in index order; the joined contour takes the slot of the lowest index
        // among its pieces, and the other pieces are dropped.
        std::vector<std::size_t> sorted = pieces;
        std::sort(sorted.begin(), sorted.end());
        for (const std::size_t p : sorted)
            named.push_back(&contours[p]);
        joined.name = NamesOf(named);
        // The chain where its first piece stood.
        for (const std::size_t p : pieces)
            drop[p] = true;
        drop[sorted.front()] = false;
        contours[sorted.front()] = std::move(joined);
    }
    // A stable compaction keeps the remaining contours in their order.
    std::size_t n = 0;
    for (std::size_t i = 0; i < contours.size(); ++i)
        if (!drop[i]) {
            if (n != i) contours[n] = std::move(contours[i]);
            ++n;
        }
    contours.resize(n);
}
