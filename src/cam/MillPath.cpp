#include "cam/MillPath.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
/// Lengths and heights closer than this are the same.
constexpr double eps = 1e-9;

std::string Num(double v) {
    return FormatNumber(std::round(v * 10000) / 10000);
}

/// Walks stretches of one path and writes them as moves, rising to the tab top over tabs.
class TPathWalker {
public:
    TPathWalker(const TContour& path, std::vector<std::pair<double, double>> tabs, double hTab,
                const TMillOptions& o, std::vector<TMillMove>& moves, double& h)
        : path_(path), tabs_(std::move(tabs)), hTab_(hTab), o_(o), moves_(moves), h_(h) {
        TCamPoint p = path.start;
        cum_.push_back(0);
        for (const TContourSegment& s : path.segments) {
            starts_.push_back(p);
            cum_.push_back(cum_.back() + SegmentLength(p, s));
            p = {s.x, s.y};
        }
        length_ = cum_.back();
    }
    double Length() const { return length_; }

    double Z(double h) const { return o_.top + Dir() * h; }
    double Dir() const { return o_.depth >= o_.top ? 1.0 : -1.0; }

    /// From path length a to b (b > a; past the length it goes round again on a closed
    /// path), the depth going evenly from ha to hb.
    void Walk(double a, double b, double ha, double hb) {
        if (!(length_ > eps) || !(b > a + eps)) return;
        const double total = b - a;
        double turn = std::floor(a / length_);
        double u = a;
        std::size_t k = SegmentAt(a - turn * length_);
        for (std::size_t guard = 0; u < b - eps && guard < 100000000; ++guard) {
            const double segA = turn * length_ + cum_[k], segB = turn * length_ + cum_[k + 1];
            double next = std::min(segB, b);
            // Tabs matter only below their top.
            if (std::max(ha, hb) > hTab_ + eps)
                for (const auto& t : tabs_)
                    for (const double edge : {t.first, t.second}) {
                        const double e = turn * length_ + edge;
                        if (e > u + eps && e < next) next = e;
                    }
            const double len = segB - segA;
            if (len > eps && next > u + eps) {
                const double mid = (u + next) / 2 - turn * length_;
                const bool inTab = InTab(mid);
                double h0 = ha + (hb - ha) * (u - a) / total;
                double h1 = ha + (hb - ha) * (next - a) / total;
                if (inTab) h0 = std::min(h0, hTab_), h1 = std::min(h1, hTab_);
                Vertical(h0);
                Piece(k, (next - segA) / len, h1);
            }
            u = next;
            if (u >= segB - eps) {
                if (++k == path_.segments.size()) {
                    if (!path_.closed) break;
                    k = 0;
                    turn += 1;
                }
            }
        }
    }

    /// Straight down (at the plunge feed) or up to depth h where the tool is.
    void Vertical(double h) {
        if (std::fabs(h - h_) <= eps) return;
        TMillMove m;
        m.kind = TMillMove::Line;
        m.x = moves_.back().x, m.y = moves_.back().y;
        m.z = Z(h);
        m.plunge = h > h_;
        moves_.push_back(m);
        h_ = h;
    }

    void PointAt(double s, TCamPoint& p, TCamPoint& dir) const { ::PointAt(path_, s, p, dir); }

private:
    std::size_t SegmentAt(double s) const {
        const auto it = std::upper_bound(cum_.begin(), cum_.end(), s);
        std::size_t k = it == cum_.begin() ? 0 : std::size_t(it - cum_.begin()) - 1;
        return std::min(k, path_.segments.size() - 1);
    }
    bool InTab(double s) const {
        for (const auto& t : tabs_)
            if (s > t.first && s < t.second) return true;
        return false;
    }
    /// Segment k from where the tool is to its fraction t, ending at depth h.
    void Piece(std::size_t k, double t, double h) {
        const TContourSegment& s = path_.segments[k];
        const TCamPoint a = starts_[k];
        TMillMove m;
        m.z = Z(h);
        t = std::clamp(t, 0.0, 1.0);
        if (s.arc) {
            const double r = std::hypot(a.x - s.cx, a.y - s.cy);
            const double a0 = std::atan2(a.y - s.cy, a.x - s.cx);
            const double ang = a0 + (s.clockwise ? -1 : 1) * s.sweep * t;
            m.kind = TMillMove::Arc;
            m.x = t >= 1 ? s.x : s.cx + r * std::cos(ang);
            m.y = t >= 1 ? s.y : s.cy + r * std::sin(ang);
            m.cx = s.cx, m.cy = s.cy;
            m.clockwise = s.clockwise;
        } else {
            m.kind = TMillMove::Line;
            m.x = a.x + t * (s.x - a.x);
            m.y = a.y + t * (s.y - a.y);
        }
        moves_.push_back(m);
        h_ = h;
    }

    const TContour& path_;
    std::vector<std::pair<double, double>> tabs_;
    double hTab_;
    const TMillOptions& o_;
    std::vector<TMillMove>& moves_;
    double& h_; ///< the tool's depth below the top (into the material)
    std::vector<double> cum_;
    std::vector<TCamPoint> starts_;
    double length_ = 0;
};

/// A tangent arc of radius r that ends at p going along t (lead-in) or starts there (lead-out),
/// on the side `left` of the direction of travel.
struct TLead {
    TCamPoint from, to, centre;
    bool clockwise = false;
};
TLead Lead(TCamPoint p, TCamPoint t, double r, bool left, bool in) {
    const TCamPoint n = left ? TCamPoint{-t.y, t.x} : TCamPoint{t.y, -t.x};
    TLead l;
    l.centre = {p.x + r * n.x, p.y + r * n.y};
    const TCamPoint other = in ? TCamPoint{l.centre.x - r * t.x, l.centre.y - r * t.y}
                               : TCamPoint{l.centre.x + r * t.x, l.centre.y + r * t.y};
    l.from = in ? other : p;
    l.to = in ? p : other;
    l.clockwise = !left;
    return l;
}

/// Whether the tool on the lead arc stays clear of the contour.
bool LeadClear(const TLead& l, const TContour& contour, double radius) {
    const double a0 = std::atan2(l.from.y - l.centre.y, l.from.x - l.centre.x);
    const double r = std::hypot(l.from.x - l.centre.x, l.from.y - l.centre.y);
    for (int k = 0; k <= 24; ++k) {
        const double a = a0 + (l.clockwise ? -1 : 1) * pi / 2 * k / 24;
        const TCamPoint p{l.centre.x + r * std::cos(a), l.centre.y + r * std::sin(a)};
        if (Distance(contour, p) < radius * (1 - 1e-6)) return false;
    }
    return true;
}

} // namespace

std::vector<double> PassDepths(double top, double depth, double stepDown, std::string* message) {
    const double total = std::fabs(depth - top);
    if (!std::isfinite(stepDown) || stepDown < 0) {
        if (message) *message = "the step-down " + Num(stepDown) + " is not usable: one pass";
        return {depth};
    }
    if (!(stepDown > 0) || !std::isfinite(total) || stepDown >= total) return {depth};
    const double dir = depth >= top ? 1 : -1;
    // Passes of equal steps from the top; the last lands exactly on the final depth.
    const double n = std::ceil(total / stepDown - 1e-9);
    if (n > 100000) {
        if (message)
            *message = "the step-down " + Num(stepDown) + " makes too many passes: one pass";
        return {depth};
    }
    std::vector<double> z;
    for (int k = 1; k < int(n); ++k)
        z.push_back(top + dir * stepDown * k);
    z.push_back(depth);
    return z;
}

std::vector<TCutPath> CutPaths(const TContour& c, TOffsetSide side, const TMillOptions& o,
                               std::vector<std::string>& messages) {
    return OrientCuts(OffsetContour(c, o.toolRadius, side, o.tolerance), c, side, o, messages);
}

std::vector<TCutPath> OrientCuts(TOffsetResult r, const TContour& c, TOffsetSide side,
                                 const TMillOptions& o, std::vector<std::string>& messages) {
    std::vector<TCutPath> out;
    if (!r.message.empty()) messages.push_back(r.message);
    for (TContour& p : r.paths) {
        TCutPath cut;
        if (side == TOffsetSide::Left || side == TOffsetSide::Right) {
            if (p.closed) {
                // A closed contour's sides are its inside and outside.
                const bool ccw = SignedArea(c) > 0;
                side =
                    (side == TOffsetSide::Left) == ccw ? TOffsetSide::Inside : TOffsetSide::Outside;
            } else {
                // The material is taken to lie on the other side of the contour from the tool:
                // climb milling has it on the right, so the tool left of its direction.
                const bool toolLeft = side == TOffsetSide::Left;
                const bool reverse = toolLeft != o.climb;
                cut.path = reverse ? Reversed(p) : std::move(p);
                cut.awayLeft = toolLeft != reverse;
                out.push_back(std::move(cut));
                continue;
            }
        }
        const double area = SignedArea(p);
        const bool materialInside = (side == TOffsetSide::Outside) == (area > 0);
        // Climb: material on the right, so clockwise around it, counter-clockwise inside it.
        const bool wantCw = materialInside == o.climb;
        const bool isCw = area < 0;
        cut.path = wantCw == isCw ? std::move(p) : Reversed(p);
        const bool cw = wantCw;
        cut.awayLeft = materialInside ? cw : !cw;
        out.push_back(std::move(cut));
    }
    return out;
}

std::vector<std::pair<double, double>> PlaceTabs(const TContour& path, const TMillOptions& o,
                                                 std::vector<std::string>& messages) {
    std::vector<std::pair<double, double>> tabs;
    const double total = Length(path);
    if (!(total > 0) || !std::isfinite(total)) return tabs;
    int count = o.tabCount;
    if (o.tabSpacing > 0 && std::isfinite(o.tabSpacing))
        count = int(std::min(1e4, std::floor(total / o.tabSpacing)));
    if (count <= 0 || !(o.tabWidth > 0) || !(o.tabHeight > 0)) return tabs;
    // The tool rises over the bridge and its own diameter on both sides of it.
    const double raised = o.tabWidth + 2 * o.toolRadius;
    const double margin = std::max(o.toolRadius / 2, 1e-6);
    // Where a tab's middle may go: straight or gently curved stretches, clear of their ends.
    std::vector<std::pair<double, double>> allowed;
    TCamPoint p = path.start;
    double at = 0;
    for (const TContourSegment& s : path.segments) {
        const double l = SegmentLength(p, s);
        const double r = s.arc ? std::hypot(p.x - s.cx, p.y - s.cy) : 0;
        const bool gentle = !s.arc || r >= std::max(raised, 5 * o.toolRadius);
        if (gentle && l >= raised + 2 * margin)
            allowed.push_back({at + raised / 2 + margin, at + l - raised / 2 - margin});
        at += l;
        p = {s.x, s.y};
    }
    std::vector<double> centres;
    for (int i = 0; i < count && !allowed.empty(); ++i) {
        const double want = (i + 0.5) * total / count;
        double best = -1, bestDist = 1e300;
        for (const auto& a : allowed) {
            // The place in this stretch nearest to the even spacing, then nudged clear of the
            // tabs already placed.
            for (const double cand : {std::clamp(want, a.first, a.second), a.first, a.second}) {
                bool clear = true;
                for (const double c : centres)
                    if (std::fabs(c - cand) < raised + margin) clear = false;
                if (!clear) continue;
                const double d = std::fabs(cand - want);
                if (d < bestDist) bestDist = d, best = cand;
            }
        }
        if (best >= 0) centres.push_back(best);
    }
    if (int(centres.size()) < count)
        messages.push_back(path.name + ": only " + std::to_string(centres.size()) + " of " +
                           std::to_string(count) + " tabs fit");
    std::sort(centres.begin(), centres.end());
    for (const double c : centres)
        tabs.push_back({c - raised / 2, c + raised / 2});
    return tabs;
}

namespace {

/// MillPath for a control that offsets the tool itself: each pass plunges at a point two
/// radii off the path's start on the tool's side (clear of the contour), switches the
/// compensation on with a straight move onto the start, follows the path (over the tabs at
/// their top) and switches it off moving back off the path's end.
/// `path` with no arc over half a turn (a control takes a whole circle written as one arc
/// for no move at all), and for a closed path started at `s` along it (a point on a segment
/// splits it).
TContour ForCompensation(const TContour& path, double s) {
    TContour split = path;
    split.segments.clear();
    TCamPoint from = path.start;
    for (const TContourSegment& g : path.segments) {
        if (g.arc && g.sweep > std::numbers::pi) {
            const double a0 = std::atan2(from.y - g.cy, from.x - g.cx);
            const double r = std::hypot(from.x - g.cx, from.y - g.cy);
            const double mid = a0 + (g.clockwise ? -1 : 1) * g.sweep / 2;
            split.segments.push_back({g.cx + r * std::cos(mid), g.cy + r * std::sin(mid), g.cx,
                                      g.cy, true, g.clockwise, g.sweep / 2});
            split.segments.push_back({g.x, g.y, g.cx, g.cy, true, g.clockwise, g.sweep / 2});
        } else {
            split.segments.push_back(g);
        }
        from = {g.x, g.y};
    }
    if (!path.closed || !(s > 0)) return split;
    // Round from s: the segment holding s split there, the rest after it, then the start.
    TContour out = split;
    out.segments.clear();
    double at = 0;
    from = split.start;
    std::size_t k = 0;
    for (; k < split.segments.size(); ++k) {
        const double len = SegmentLength(from, split.segments[k]);
        if (at + len > s || k + 1 == split.segments.size()) break;
        at += len;
        from = {split.segments[k].x, split.segments[k].y};
    }
    const TContourSegment& g = split.segments[k];
    if (g.arc) return split; // only lines are split for a start
    const double f = std::clamp((s - at) / std::max(1e-300, SegmentLength(from, g)), 0.0, 1.0);
    out.start = {from.x + f * (g.x - from.x), from.y + f * (g.y - from.y)};
    out.segments.push_back(g);
    for (std::size_t j = k + 1; j < split.segments.size(); ++j)
        out.segments.push_back(split.segments[j]);
    for (std::size_t j = 0; j < k; ++j)
        out.segments.push_back(split.segments[j]);
    out.LineTo(out.start.x, out.start.y);
    return out;
}

void CompensatedPath(const TCutPath& cut, const TContour& contour, const TMillOptions& o,
                     const std::vector<double>& passes, std::vector<TMillMove>& moves,
                     std::vector<std::string>& messages) {
    const double r = o.compRadius;
    // A closed path from the middle of its longest line: the control enters and leaves it
    // square to a straight stretch (started at a corner, it would leave the corner uncut).
    TContour path = ForCompensation(cut.path, 0);
    if (path.closed) {
        double best = -1, bestAt = 0, at = 0;
        TCamPoint from = path.start;
        for (const TContourSegment& g : path.segments) {
            const double len = SegmentLength(from, g);
            if (!g.arc && len > best) best = len, bestAt = at + len / 2;
            at += len;
            from = {g.x, g.y};
        }
        if (best > 0) path = ForCompensation(path, bestAt);
    }
    const double dir = o.depth >= o.top ? 1 : -1;
    const double hFinal = std::fabs(o.depth - o.top);
    const double hTab = hFinal - o.tabHeight;
    TMillOptions tabOptions = o;
    tabOptions.toolRadius = r; // a tab is raised over its width and the tool's diameter
    std::vector<std::pair<double, double>> tabs;
    if (hTab < hFinal - eps) tabs = PlaceTabs(path, tabOptions, messages);
    double h = 0;
    TPathWalker walker(path, tabs, std::max(hTab, 0.0), o, moves, h);
    const double total = walker.Length();
    if (!(total > eps)) return;
    // Off the path on the tool's side, along its normal at the start and at the end.
    const auto off = [&](double s) {
        TCamPoint p, t;
        walker.PointAt(s, p, t);
        const double nx = cut.awayLeft ? -t.y : t.y, ny = cut.awayLeft ? t.x : -t.x;
        return TCamPoint{p.x + nx * 2 * r, p.y + ny * 2 * r};
    };
    // The control enters square to the entry move, a radius short of the path's start: a
    // closed path goes on past its start by a radius and a half, then leaves.
    const double overlap = path.closed ? std::min(1.5 * r, 0.5 * total) : 0;
    TCamPoint p0, t0;
    walker.PointAt(0, p0, t0);
    const TCamPoint in = off(0), out = off(path.closed ? overlap : total);
    if (!std::isfinite(in.x + in.y + out.x + out.y) || !(Distance(contour, in) >= r * (1 - 1e-9)) ||
        !(Distance(contour, out) >= r * (1 - 1e-9))) {
        messages.push_back(path.name + ": no room beside it to switch the radius compensation "
                                       "on and off: left out");
        return;
    }
    const std::int8_t side = cut.awayLeft ? 41 : 42;
    for (const double zPass : passes) {
        const double hK = std::fabs(zPass - o.top) * (dir * (zPass - o.top) >= 0 ? 1 : -1);
        moves.push_back({TMillMove::Rapid, in.x, in.y, o.safe, 0, 0, false, false, 0});
        moves.push_back({TMillMove::Line, in.x, in.y, walker.Z(hK), 0, 0, false, true, 0});
        moves.push_back({TMillMove::Line, p0.x, p0.y, walker.Z(hK), 0, 0, false, false, side});
        h = hK;
        walker.Walk(0, total + overlap, hK, hK);
        walker.Vertical(hK);
        moves.push_back({TMillMove::Line, out.x, out.y, walker.Z(hK), 0, 0, false, false, 40});
        moves.push_back({TMillMove::Rapid, out.x, out.y, o.safe, 0, 0, false, false, 0});
    }
}

} // namespace

void MillPath(const TCutPath& cut, const TContour& contour, const TMillOptions& o,
              std::vector<TMillMove>& moves, std::vector<std::string>& messages) {
    const TContour& path = cut.path;
    if (path.segments.empty()) return;
    if (o.compRadius > 0 && std::isfinite(o.compRadius)) {
        std::string message;
        const std::vector<double> passes = PassDepths(o.top, o.depth, o.stepDown, &message);
        if (!message.empty()) messages.push_back(path.name + ": " + message);
        CompensatedPath(cut, contour, o, passes, moves, messages);
        return;
    }
    std::string message;
    const std::vector<double> passes = PassDepths(o.top, o.depth, o.stepDown, &message);
    if (!message.empty()) messages.push_back(path.name + ": " + message);
    const double dir = o.depth >= o.top ? 1 : -1;
    const double hFinal = std::fabs(o.depth - o.top);
    const double hTab = hFinal - o.tabHeight;
    std::vector<std::pair<double, double>> tabs;
    if (hTab < hFinal - eps) tabs = PlaceTabs(path, o, messages);
    double h = 0;
    TPathWalker walker(path, tabs, std::max(hTab, 0.0), o, moves, h);
    const double total = walker.Length();
    if (!(total > eps)) return;
    // The reversed path, for the back legs of a ramp on an open path.
    // (A closed path needs none: an empty one costs nothing to walk over.)
    const TContour back = path.closed ? TContour{} : Reversed(path);
    std::vector<std::pair<double, double>> backTabs;
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it)
        backTabs.push_back({total - it->second, total - it->first});
    double hBack = 0;
    TPathWalker backWalker(back, backTabs, std::max(hTab, 0.0), o, moves, hBack);

    const bool ramp = o.rampAngle > 0 && o.rampAngle < 90;
    const double slope = std::tan(o.rampAngle * pi / 180);
    TCamPoint p0, t0;
    walker.PointAt(0, p0, t0);
    bool leadIn = o.leadIn > 0 && std::isfinite(o.leadIn);
    TLead in;
    if (leadIn) {
        in = Lead(p0, t0, o.leadIn, cut.awayLeft, true);
        if (!LeadClear(in, contour, o.toolRadius)) {
            messages.push_back(path.name + ": no room for the lead-in arc");
            leadIn = false;
        }
    }
    bool leadOutOk = o.leadOut > 0 && std::isfinite(o.leadOut);
    double hPrev = 0;
    bool steepNoted = false;
    for (const double zPass : passes) {
        const double hK = std::fabs(zPass - o.top) * (dir * (zPass - o.top) >= 0 ? 1 : -1);
        const TCamPoint entry = leadIn ? in.from : p0;
        moves.push_back({TMillMove::Rapid, entry.x, entry.y, o.safe, 0, 0, false, false});
        // A ramp that would go round (or back and forth) more than a hundred times over a
        // short path is a straight plunge instead: it writes no endless program.
        const bool ramped = ramp && hK > hPrev + eps && (hK - hPrev) / slope <= 100 * total;
        if (ramp && hK > hPrev + eps && !ramped && !steepNoted) {
            messages.push_back(path.name + ": too short for the ramp: plunged straight");
            steepNoted = true;
        }
        h = std::numeric_limits<double>::quiet_NaN();
        // From the safe height to where the material (or the last pass) begins, then on.
        TMillMove down{TMillMove::Line, entry.x, entry.y, walker.Z(ramped ? hPrev : hK), 0, 0,
                       false,           true};
        moves.push_back(down);
        h = ramped ? hPrev : hK;
        if (leadIn)
            moves.push_back({TMillMove::Arc, in.to.x, in.to.y, walker.Z(h), in.centre.x,
                             in.centre.y, in.clockwise, false});
        double end = total;
        if (ramped) {
            const double run = (hK - hPrev) / slope;
            if (path.closed) {
                // Down along the path, round once at the full depth, and over the ramp again.
                walker.Walk(0, run, hPrev, hK);
                walker.Walk(run, run + total, hK, hK);
                end = run;
            } else {
                // Back and forth over the start of the path until the depth is reached.
                const double leg = std::min(run, total);
                bool forward = true;
                double hh = hPrev;
                for (int legs = 0; hh < hK - eps && legs < 10000; ++legs) {
                    const double dh = leg * slope;
                    TPathWalker& w = forward ? walker : backWalker;
                    const double a = forward ? 0 : total - leg;
                    if (!forward) hBack = h;
                    if (hh + dh >= hK - eps) {
                        const double f = (hK - hh) / dh;
                        w.Walk(a, a + f * leg, hh, hK);
                        w.Walk(a + f * leg, a + leg, hK, hK);
                        hh = hK;
                    } else {
                        w.Walk(a, a + leg, hh, hh + dh);
                        hh += dh;
                    }
                    if (!forward) h = hBack;
                    forward = !forward;
                }
                if (!forward) {
                    hBack = h;
                    backWalker.Walk(total - leg, total, hK, hK);
                    h = hBack;
                }
                walker.Walk(0, total, hK, hK);
            }
        } else {
            walker.Walk(0, total, hK, hK);
        }
        if (leadOutOk) {
            TCamPoint pe, te;
            walker.PointAt(std::fmod(end, total) == 0 && end > 0 ? total : std::fmod(end, total),
                           pe, te);
            const TLead out = Lead(pe, te, o.leadOut, cut.awayLeft, false);
            if (LeadClear(out, contour, o.toolRadius)) {
                moves.push_back({TMillMove::Arc, out.to.x, out.to.y, walker.Z(h), out.centre.x,
                                 out.centre.y, out.clockwise, false});
            } else {
                messages.push_back(path.name + ": no room for the lead-out arc");
                leadOutOk = false;
            }
        }
        moves.push_back(
            {TMillMove::Rapid, moves.back().x, moves.back().y, o.safe, 0, 0, false, false});
        hPrev = hK;
    }
}
