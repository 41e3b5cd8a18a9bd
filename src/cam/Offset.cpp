#include "cam/Offset.h"

#include "cam/ExactOffset.h"

#include "common/NumberText.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

double Cross(TCamPoint a, TCamPoint b) {
    return a.x * b.y - a.y * b.x;
}
TCamPoint Sub(TCamPoint a, TCamPoint b) {
    return {a.x - b.x, a.y - b.y};
}
double Dot(TCamPoint a, TCamPoint b) {
    return a.x * b.x + a.y * b.y;
}
double Dist(TCamPoint a, TCamPoint b) {
    // Coordinates here are small (about a contour's middle): no need for hypot's care.
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

double SegDistance(TCamPoint a, TCamPoint b, TCamPoint p) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

struct TArcFit {
    bool ok = false;
    TCamPoint c;
    bool clockwise = false;
    double sweep = 0;
};

/// The circle through the first, middle and last of pts[i..j], if every point and every chord
/// between them stays within tol/2 of it (then the arc stays within tol of the polyline).
TArcFit FitArc(const std::vector<TCamPoint>& p, std::size_t i, std::size_t j, double tol) {
    TArcFit f;
    if (j < i + 2) return f;
    const std::size_t m = (i + j) / 2;
    // Relative to the first point: small numbers, whatever the place.
    const TCamPoint o = p[i], b = Sub(p[m], o), c = Sub(p[j], o);
    const double d = 2 * Cross(b, c);
    const double chord = std::hypot(c.x, c.y);
    if (!(std::fabs(d) > 1e-12 * (chord * chord + 1e-300))) return f;
    const double b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const TCamPoint u{(c.y * b2 - b.y * c2) / d, (b.x * c2 - c.x * b2) / d};
    const double r = std::hypot(u.x, u.y);
    if (!std::isfinite(r) || r > 1e4 * std::max(chord, tol)) return f; // a line does it
    f.clockwise = d < 0;
    const double dir = f.clockwise ? -1 : 1;
    // The sweep roughly as the sum of chord angles (chords are short: l / r is close to the
    // angle), made exact below from the end points' angle.
    double rough = 0;
    const double lo = r - tol / 2, hi = r + tol / 2, sag = tol / 2;
    for (std::size_t k = i; k <= j; ++k) {
        const TCamPoint v = Sub(Sub(p[k], o), u);
        const double rv2 = v.x * v.x + v.y * v.y;
        if (rv2 < lo * lo || rv2 > hi * hi) return f;
        if (k == j) break;
        const TCamPoint w = Sub(Sub(p[k + 1], o), u);
        if (dir * Cross(v, w) < -1e-12 * rv2) return f; // turns back
        const double l2 = (p[k + 1].x - p[k].x) * (p[k + 1].x - p[k].x) +
                          (p[k + 1].y - p[k].y) * (p[k + 1].y - p[k].y);
        if (l2 > 4 * r * r) return f;
        // The sagitta r - sqrt(r^2 - l^2/4) <= sag, without the root.
        if (sag < r && l2 / 4 > r * r - (r - sag) * (r - sag)) return f;
        if (Dot(v, w) < 0) return f; // a chord of more than a quarter turn: no arc of ours
        rough += std::sqrt(l2) / r;
    }
    const TCamPoint v0 = Sub(Sub(p[i], o), u), v1 = Sub(Sub(p[j], o), u);
    double sweep = dir * std::atan2(Cross(v0, v1), Dot(v0, v1));
    if (sweep < 0) sweep += twoPi;
    sweep += twoPi * std::round((rough - sweep) / twoPi);
    if (!(sweep > 0) || sweep > twoPi - 1e-3) return f;
    f.ok = true;
    f.c = {u.x + o.x, u.y + o.y};
    f.sweep = sweep;
    return f;
}

bool FitsLine(const std::vector<TCamPoint>& p, std::size_t i, std::size_t j, double tol) {
    for (std::size_t k = i + 1; k < j; ++k)
        if (SegDistance(p[i], p[j], p[k]) > tol) return false;
    return true;
}

/// The largest j <= last for which fits(j) holds, searched from `from` (which must fit) by
/// doubling and halving steps.
template <typename F> std::size_t Grow(std::size_t from, std::size_t last, F fits) {
    std::size_t good = from, bad = last + 1, step = 1;
    while (good < last) {
        const std::size_t t = std::min(last, good + step);
        if (!fits(t)) {
            bad = t;
            break;
        }
        good = t;
        step *= 2;
    }
    while (bad > good + 1) {
        const std::size_t t = good + (bad - good) / 2;
        if (fits(t))
            good = t;
        else
            bad = t;
    }
    return good;
}

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

/// Drawing coordinates to Clipper's integers: about the contour's own middle, at the finest
/// step that keeps the numbers in Clipper's fast range.
struct TFrame {
    double ox = 0, oy = 0, scale = 1;
    IntPoint To(TCamPoint p) const {
        return IntPoint(cInt(std::llround((p.x - ox) * scale)),
                        cInt(std::llround((p.y - oy) * scale)));
    }
    TCamPoint From(const IntPoint& q) const {
        return {double(q.X) / scale + ox, double(q.Y) / scale + oy};
    }
};

std::string Size(double w, double h) {
    return FormatNumber(std::round(w * 1000) / 1000) + " x " +
           FormatNumber(std::round(h * 1000) / 1000);
}

/// The most chords the general way takes from one contour (or area): beyond, Clipper's memory
/// and time grow out of all proportion (a drawing a million kilometres wide, a thousandth fine).
constexpr std::size_t maxChords = 400000;

/// Consecutive repeats dropped (and a closed ring's repeated first point).
std::vector<TCamPoint> Distinct(const std::vector<TCamPoint>& pts, bool closed, double eps) {
    std::vector<TCamPoint> out;
    for (const TCamPoint& p : pts)
        if (out.empty() || Dist(out.back(), p) > eps) out.push_back(p);
    while (closed && out.size() > 1 && Dist(out.front(), out.back()) <= eps)
        out.pop_back();
    return out;
}

} // namespace

namespace {
TContour FitPoints(const std::vector<TCamPoint>& in, bool closed, double tol, bool resumed);
TContour FitRing(const std::vector<TCamPoint>& q, double tol) {
    return FitPoints(q, true, tol, true);
}
} // namespace

TContour FitContour(const std::vector<TCamPoint>& in, bool closed, double tol) {
    return FitPoints(in, closed, tol, false);
}

namespace {
TContour FitPoints(const std::vector<TCamPoint>& in, bool closed, double tol, bool resumed) {
    TContour c;
    c.closed = closed;
    if (in.empty()) return c;
    std::vector<TCamPoint> p = in;
    if (closed && resumed && p.size() >= 3) p.push_back(p.front());
    if (closed && p.size() >= 3 && !resumed) {
        // Start at the sharpest corner, so that no arc is split where the ring happens to start.
        std::size_t best = 0;
        double sharpest = -1;
        const std::size_t n = p.size();
        for (std::size_t k = 0; k < n; ++k) {
            const TCamPoint a = Sub(p[k], p[(k + n - 1) % n]), b = Sub(p[(k + 1) % n], p[k]);
            const double turn = std::fabs(std::atan2(Cross(a, b), a.x * b.x + a.y * b.y));
            if (turn > sharpest) sharpest = turn, best = k;
        }
        std::rotate(p.begin(), p.begin() + std::ptrdiff_t(best), p.end());
        p.push_back(p.front());
    }
    c.start = p.front();
    const std::size_t last = p.size() - 1;
    // Straight stretches of an offset are straight to the last digit: a tight test keeps the
    // first points of a following arc off the line.
    const double lineTol = tol / 20;
    std::size_t firstEnd = 0;
    for (std::size_t i = 0; i < last;) {
        if (i > 0 && firstEnd == 0) firstEnd = i;
        const std::size_t jl =
            Grow(i + 1, last, [&](std::size_t j) { return FitsLine(p, i, j, lineTol); });
        std::size_t ja = i;
        if (i + 2 <= last && FitArc(p, i, i + 2, tol).ok)
            ja = Grow(i + 2, last, [&](std::size_t j) { return FitArc(p, i, j, tol).ok; });
        if (ja > jl) {
            const TArcFit f = FitArc(p, i, ja, tol);
            c.ArcTo(p[ja].x, p[ja].y, f.c.x, f.c.y, f.clockwise, f.sweep);
            i = ja;
        } else {
            c.LineTo(p[jl].x, p[jl].y);
            i = jl;
        }
    }
    // A last short chord of a circle (too few points for an arc of its own) goes on the arc
    // before it.
    for (std::size_t k = 1; k < c.segments.size(); ++k) {
        TContourSegment& a = c.segments[k - 1];
        const TContourSegment& l = c.segments[k];
        if (!a.arc || l.arc) continue;
        const TCamPoint from{a.x, a.y}, to{l.x, l.y};
        const double r = Dist(from, {a.cx, a.cy});
        const double len = Dist(from, to);
        if (std::fabs(Dist(to, {a.cx, a.cy}) - r) > tol / 2 || len > 2 * r ||
            r - std::sqrt(r * r - len * len / 4) > tol / 2)
            continue;
        const TCamPoint v = Sub(from, {a.cx, a.cy}), w = Sub(to, {a.cx, a.cy});
        const double step = (a.clockwise ? -1 : 1) * std::atan2(Cross(v, w), v.x * w.x + v.y * w.y);
        if (!(step > 0) || a.sweep + step > twoPi - 1e-3) continue;
        a.x = to.x, a.y = to.y;
        a.sweep += step;
        c.segments.erase(c.segments.begin() + std::ptrdiff_t(k));
        --k;
    }
    if (closed && !resumed && firstEnd > 0 && firstEnd < last) {
        // Once more from where the first piece ended: a place where a piece really ends, so
        // that the piece the ring happened to start in is not cut in two.
        std::vector<TCamPoint> q(p.begin(), p.end() - 1);
        std::rotate(q.begin(), q.begin() + std::ptrdiff_t(firstEnd), q.end());
        return FitRing(q, tol);
    }
    return c;
}

/// The closed rings of a Clipper result as contours of object `object`, fitted back to lines
/// and arcs.
void AddRings(const Paths& rings, const TFrame& frame, double step, double fitTol,
              std::int32_t object, const std::string& name, std::vector<TContour>& out) {
    for (const Path& s : rings) {
        std::vector<TCamPoint> ring;
        ring.reserve(s.size());
        for (const IntPoint& q : s)
            ring.push_back(frame.From(q));
        ring = Distinct(ring, true, step);
        if (ring.size() < 3) continue;
        TContour loop = FitContour(ring, true, fitTol);
        loop.object = object;
        loop.name = name;
        out.push_back(std::move(loop));
    }
}
} // namespace

TOffsetResult OffsetContour(const TContour& c, double radius, TOffsetSide side, double tolerance) {
    TOffsetResult res;
    if (!std::isfinite(radius) || radius < 0) {
        res.message = c.name + ": the tool radius " + FormatNumber(radius) + " is not usable";
        return res;
    }
    if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = 0.01;
    if (c.closed && (side == TOffsetSide::Left || side == TOffsetSide::Right)) {
        // Left of a counter-clockwise loop is its inside.
        const bool ccw = SignedArea(c) > 0;
        side = (side == TOffsetSide::Left) == ccw ? TOffsetSide::Inside : TOffsetSide::Outside;
    }
    const bool closedSide = side == TOffsetSide::Outside || side == TOffsetSide::Inside;
    if (closedSide && !c.closed) {
        res.message = c.name + ": an open contour has no outside or inside";
        return res;
    }
    // The tolerance is spent in parts: chords of the contour, Clipper's round joins and the fit
    // back to arcs. The offset grows by what the chords and the fit may take away, so the path
    // never comes closer than the radius.
    const double chordTol = tolerance / 10, fitTol = tolerance / 4;
    bool finite = std::isfinite(c.start.x) && std::isfinite(c.start.y);
    for (const TContourSegment& s : c.segments)
        finite = finite && std::isfinite(s.x) && std::isfinite(s.y) &&
                 (!s.arc || (std::isfinite(s.cx) && std::isfinite(s.cy) && std::isfinite(s.sweep)));
    if (!finite) {
        res.message = c.name + ": coordinates that are not finite";
        return res;
    }
    if (radius > 0 && closedSide) {
        // A circle offsets exactly to a concentric one: no need for chords and a fit.
        bool circle = !c.segments.empty();
        double sweep = 0;
        const TContourSegment& s0 = c.segments.front();
        const double rc = Dist(c.start, {s0.cx, s0.cy});
        for (const TContourSegment& s : c.segments) {
            circle = circle && s.arc && s.cx == s0.cx && s.cy == s0.cy &&
                     s.clockwise == s0.clockwise &&
                     std::fabs(Dist({s.x, s.y}, {s.cx, s.cy}) - rc) <= 1e-9 * std::max(1.0, rc);
            sweep += s.sweep;
        }
        if (circle && rc > 0 && std::fabs(sweep - twoPi) < 1e-9) {
            const double r = side == TOffsetSide::Outside ? rc + radius : rc - radius;
            if (!(r > tolerance / 10)) {
                res.message = c.name + ": the tool (diameter " + FormatNumber(2 * radius) +
                              ") does not fit (contour " + Size(2 * rc, 2 * rc) + ")";
                return res;
            }
            TContour loop;
            loop.closed = true;
            loop.object = c.object;
            loop.name = c.name;
            loop.start = {s0.cx + r, s0.cy};
            loop.ArcTo(s0.cx - r, s0.cy, s0.cx, s0.cy, false, std::numbers::pi);
            loop.ArcTo(s0.cx + r, s0.cy, s0.cx, s0.cy, false, std::numbers::pi);
            res.paths.push_back(std::move(loop));
            return res;
        }
    }
    if (radius > 0 && closedSide) {
        // Most contours offset to a loop that crosses nowhere: built from their own lines and
        // arcs, exact and cheap. The small extra covers the rounding of the written numbers.
        TContour loop;
        if (ExactOffset(c, radius + tolerance / 20, side == TOffsetSide::Outside, loop)) {
            res.paths.push_back(std::move(loop));
            return res;
        }
        // One that crosses itself: the edges of the area it encloses, offset each.
        if (ExactAreaOffset({&c}, {}, radius + tolerance / 20, side == TOffsetSide::Outside,
                            res.paths))
            return res;
    }
    double box[4];
    Box(c, box);
    const double extent = std::max({box[2] - box[0], box[3] - box[1], 0.0});
    TFrame frame;
    frame.ox = (box[0] + box[2]) / 2, frame.oy = (box[1] + box[3]) / 2;
    frame.scale = std::min(1e6, 1e9 / std::max(extent + 4 * radius, 1e-300));
    const double step = 1 / frame.scale;
    std::vector<TCamPoint> pts = Distinct(Flatten(c, chordTol), c.closed, step);
    if (pts.size() > maxChords) {
        res.message = c.name + ": too large to offset within the tolerance (" +
                      std::to_string(pts.size()) + " chords): left out";
        return res;
    }
    if (pts.size() < (c.closed ? 3u : 2u)) {
        res.message =
            c.name + ": too small to cut (" + Size(box[2] - box[0], box[3] - box[1]) + ")";
        return res;
    }
    if (radius == 0) {
        res.paths.push_back(c);
        return res;
    }
    const double delta = (radius + chordTol + fitTol + 2 * step) * frame.scale;
    Path path;
    path.reserve(pts.size());
    for (const TCamPoint& p : pts)
        path.push_back(frame.To(p));
    ClipperLib::ClipperOffset offset;
    // A round join's last step can be half again as long as the others: a finer tolerance
    // keeps its chords within what the fit back to arcs allows.
    offset.ArcTolerance = std::max(1.0, chordTol * frame.scale / 4);
    Paths solution;
    try {
        if (closedSide) {
            // A contour that crosses or touches itself becomes simple areas first.
            Paths simple;
            ClipperLib::SimplifyPolygon(path, simple, ClipperLib::pftNonZero);
            offset.AddPaths(simple, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            offset.Execute(solution, side == TOffsetSide::Outside ? delta : -delta);
        } else {
            offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenButt);
            offset.Execute(solution, delta);
        }
    } catch (const ClipperLib::clipperException&) {
        res.message = c.name + ": the offset failed (coordinates out of range)";
        return res;
    }
    const auto tooSmall = [&] {
        res.message = c.name + ": the tool (diameter " + FormatNumber(2 * radius) +
                      ") does not fit (contour " + Size(box[2] - box[0], box[3] - box[1]) + ")";
    };
    if (closedSide) {
        AddRings(solution, frame, step, fitTol, c.object, c.name, res.paths);
        if (res.paths.empty()) tooSmall();
        return res;
    }
    // One side of the band around an open contour: the band's outline between the ends of
    // that side (its butt ends are the contour's ends moved sideways by the offset).
    const auto normalAt = [&](TCamPoint a, TCamPoint b) {
        const double l = Dist(a, b);
        return TCamPoint{-(b.y - a.y) / l, (b.x - a.x) / l};
    };
    const double sgn = side == TOffsetSide::Left ? 1 : -1;
    const TCamPoint n0 = normalAt(pts[0], pts[1]);
    const TCamPoint n1 = normalAt(pts[pts.size() - 2], pts.back());
    const double d = delta / frame.scale;
    const TCamPoint first = pts[0];
    const TCamPoint sPt{first.x + sgn * d * n0.x, first.y + sgn * d * n0.y};
    const TCamPoint ePt{pts.back().x + sgn * d * n1.x, pts.back().y + sgn * d * n1.y};
    const Path* outer = nullptr;
    std::size_t is = 0, ie = 0;
    double bestScore = 1e300;
    for (const Path& s : solution) {
        if (!ClipperLib::Orientation(s) || s.size() < 3) continue;
        std::size_t a = 0, b = 0;
        double da = 1e300, db = 1e300;
        for (std::size_t k = 0; k < s.size(); ++k) {
            const TCamPoint q = frame.From(s[k]);
            if (Dist(q, sPt) < da) da = Dist(q, sPt), a = k;
            if (Dist(q, ePt) < db) db = Dist(q, ePt), b = k;
        }
        if (da + db < bestScore) bestScore = da + db, outer = &s, is = a, ie = b;
    }
    if (!outer) {
        tooSmall();
        return res;
    }
    // The outline runs counter-clockwise: the left side from the end back to the start, the
    // right side from the start to the end.
    std::vector<TCamPoint> chain;
    const std::size_t n = outer->size();
    std::size_t k = side == TOffsetSide::Left ? ie : is;
    const std::size_t stop = side == TOffsetSide::Left ? is : ie;
    for (std::size_t guard = 0; guard <= n; ++guard) {
        chain.push_back(frame.From((*outer)[k]));
        if (k == stop) break;
        k = (k + 1) % n;
    }
    if (side == TOffsetSide::Left) std::reverse(chain.begin(), chain.end());
    chain = Distinct(chain, false, step);
    // Where that side has no room (an arc tighter than the tool, bent towards it) the outline
    // found can run over a butt end, across the contour's end point: the chain is cut there, so
    // that no piece of it comes closer than the radius.
    std::vector<std::vector<TCamPoint>> runs(1);
    for (std::size_t k = 0; k < chain.size(); ++k) {
        if (k > 0) {
            const double near = std::min(SegDistance(chain[k - 1], chain[k], pts.front()),
                                         SegDistance(chain[k - 1], chain[k], pts.back()));
            if (near < d - chordTol - fitTol) runs.emplace_back();
        }
        runs.back().push_back(chain[k]);
    }
    for (const std::vector<TCamPoint>& run : runs) {
        if (run.size() < 2) continue;
        TContour p = FitContour(run, false, fitTol);
        p.object = c.object;
        p.name = c.name;
        res.paths.push_back(std::move(p));
    }
    if (res.paths.empty()) tooSmall();
    return res;
}

TOffsetResult OffsetArea(const std::vector<const TContour*>& outlines,
                         const std::vector<const TContour*>& islands, double radius,
                         TOffsetSide side, double tolerance, const std::string& name,
                         std::int32_t object) {
    TOffsetResult res;
    if (outlines.empty()) return res;
    if (!std::isfinite(radius) || radius <= 0) {
        res.message = name + ": the tool radius " + FormatNumber(radius) + " is not usable";
        return res;
    }
    if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = 0.01;
    if (ExactAreaOffset(outlines, islands, radius + tolerance / 20, side == TOffsetSide::Outside,
                        res.paths)) {
        for (TContour& p : res.paths)
            p.name = name, p.object = object;
        return res;
    }
    const double chordTol = tolerance / 10, fitTol = tolerance / 4;
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (const auto* list : {&outlines, &islands})
        for (const TContour* c : *list) {
            double b[4];
            Box(*c, b);
            box[0] = std::min(box[0], b[0]), box[1] = std::min(box[1], b[1]);
            box[2] = std::max(box[2], b[2]), box[3] = std::max(box[3], b[3]);
        }
    const double extent = std::max({box[2] - box[0], box[3] - box[1], 0.0});
    if (!std::isfinite(extent)) {
        res.message = name + ": coordinates that are not finite";
        return res;
    }
    TFrame frame;
    frame.ox = (box[0] + box[2]) / 2, frame.oy = (box[1] + box[3]) / 2;
    frame.scale = std::min(1e6, 1e9 / std::max(extent + 4 * radius, 1e-300));
    const double step = 1 / frame.scale;
    std::size_t chords = 0;
    const auto paths = [&](const std::vector<const TContour*>& list) {
        Paths out;
        for (const TContour* c : list) {
            Path path;
            for (const TCamPoint& p : Distinct(Flatten(*c, chordTol), true, step))
                path.push_back(frame.To(p));
            chords += path.size();
            if (chords > maxChords) return Paths{};
            if (path.size() < 3) continue;
            // Each filled where it winds, on its own: then the union counts each once.
            Paths simple;
            ClipperLib::SimplifyPolygon(path, simple, ClipperLib::pftNonZero);
            for (Path& q : simple)
                out.push_back(std::move(q));
        }
        return out;
    };
    const double delta = (radius + chordTol + fitTol + 2 * step) * frame.scale;
    Paths area, solution;
    try {
        // The area each outline encloses (crossing itself or not), together, less the islands.
        ClipperLib::Clipper clip;
        const Paths subject = paths(outlines), clipping = paths(islands);
        if (chords > maxChords) {
            res.message = name + ": too large to offset within the tolerance (more than " +
                          std::to_string(maxChords) + " chords): left out";
            return res;
        }
        clip.AddPaths(subject, ClipperLib::ptSubject, true);
        clip.AddPaths(clipping, ClipperLib::ptClip, true);
        clip.Execute(islands.empty() ? ClipperLib::ctUnion : ClipperLib::ctDifference, area,
                     ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        ClipperLib::ClipperOffset offset;
        offset.ArcTolerance = std::max(1.0, chordTol * frame.scale / 4);
        offset.AddPaths(area, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        offset.Execute(solution, side == TOffsetSide::Inside ? -delta : delta);
    } catch (const ClipperLib::clipperException&) {
        res.message = name + ": the offset failed (coordinates out of range)";
        return res;
    }
    AddRings(solution, frame, step, fitTol, object, name, res.paths);
    if (res.paths.empty())
        res.message = name + ": the tool (diameter " + FormatNumber(2 * radius) +
                      ") does not fit (" + Size(box[2] - box[0], box[3] - box[1]) + ")";
    return res;
}
