/*
 * Buffers the drawing commands sent to a TDxfSink and groups them into units, each unit being one
 * object with all its consecutive passes. Order then reorders the units to cut travel between
 * them. It finalises each unit's start, end, box and flags, and finds which closed contours hold
 * which units so that inner units are cut first. It then builds a nearest-neighbour tour on a
 * grid, where open single-pass figures may run backwards, and shortens it with 2-opt. Travel in
 * file order and travel of the tour are both totalled, and file order is kept if it is shorter.
 * Replay sends the ordered units to another sink.
 */
#include "dxf/DxfOrder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

double Dist(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

/// floor(v) within [0, hi]: far-off and non-finite values (extreme drawings) never reach an
/// integer conversion out of its range.
long long Within(double v, long long hi) {
    // The comparisons are negated so NaN fails both and maps to 0; e.g. v=2.7 with hi=10 gives 2,
    // and v=1e300 gives hi.
    if (!(v > 0)) return 0;
    if (!(v < double(hi))) return hi;
    return (long long)v;
}

/// A grid of the units that may be cut next, for the nearest-neighbour search.
class TGrid {
public:
    TGrid(double minx, double miny, double maxx, double maxy, std::size_t n)
        : x0_(minx), y0_(miny) {
        // A zero width or height is raised to 1e-9 so the divisions below stay finite.
        const double w = std::max(maxx - minx, 1e-9), h = std::max(maxy - miny, 1e-9);
        // Aims at about four units per cell: twice sqrt(area/n). E.g. a 100 by 100 box with 25
        // units gives cell 40, an area of 1600 against 400 per unit.
        cell_ = std::max(std::sqrt(w * h / double(std::max<std::size_t>(n, 1))) * 2, 1e-9);
        // At most 4096 columns and rows; e.g. 100/40 floors to 2, giving 3 columns.
        cols_ = Within(w / cell_, 4095) + 1;
        rows_ = Within(h / cell_, 4095) + 1;
        // The side is widened so cols_ by rows_ cells cover the box, and the 1.000001 keeps the
        // far edge inside the last cell; with 3 by 3 cells the side becomes about 33.33.
        cell_ = std::max(w / double(cols_), h / double(rows_)) * 1.000001;
        cells_.resize(std::size_t(cols_ * rows_));
    }
    // Points outside the box, such as a search from the origin, are clamped to the border cells.
    long long Col(double x) const { return Within((x - x0_) / cell_, cols_ - 1); }
    long long Row(double y) const { return Within((y - y0_) / cell_, rows_ - 1); }
    void Insert(std::size_t u, double x, double y) {
        cells_[std::size_t(Row(y) * cols_ + Col(x))].push_back(u);
        ++count_;
    }
    // Must get the same point as the matching Insert to reach the same cell. The found entry is
    // swapped with the last one, so order within a cell is not kept; a unit that is not there is
    // ignored.
    void Remove(std::size_t u, double x, double y) {
        auto& c = cells_[std::size_t(Row(y) * cols_ + Col(x))];
        const auto it = std::find(c.begin(), c.end(), u);
        if (it != c.end()) {
            *it = c.back();
            c.pop_back();
            --count_;
        }
    }
    std::size_t count() const { return count_; }
    /// Calls `visit(unit)` for the units in rings of cells around (x, y) until `done(ring
    /// radius)` says no nearer unit can follow.
    template <typename Visit, typename Done>
    void Search(double x, double y, Visit visit, Done done) const {
        const long long cc = Col(x), cr = Row(y);
        // Rings up to the larger grid dimension reach every cell from any start cell, so the
        // search ends even if done never says so.
        const long long most = std::max(cols_, rows_);
        for (long long ring = 0; ring <= most; ++ring) {
            for (long long r = cr - ring; r <= cr + ring; ++r) {
                if (r < 0 || r >= rows_) continue;
                const bool edge = r == cr - ring || r == cr + ring;
                // Top and bottom rows of a ring are walked in full; the rows between visit only
                // their two end columns, stepping 2*ring.
                for (long long c = cc - ring; c <= cc + ring; c += edge ? 1 : 2 * ring) {
                    if (c >= 0 && c < cols_)
                        for (std::size_t u : cells_[std::size_t(r * cols_ + c)])
                            visit(u);
                    if (ring == 0) break;
                }
            }
            // Everything outside the searched rings is at least this far away.
            const double dx = std::min(x - (x0_ + double(cc - ring) * cell_),
                                       x0_ + double(cc + ring + 1) * cell_ - x);
            const double dy = std::min(y - (y0_ + double(cr - ring) * cell_),
                                       y0_ + double(cr + ring + 1) * cell_ - y);
            // Clamped at 0 because a start point outside the grid can lie outside the searched
            // square.
            if (done(std::max(0.0, std::min(dx, dy)))) return;
        }
    }

private:
    double x0_, y0_, cell_ = 1;
    long long cols_ = 1, rows_ = 1;
    std::vector<std::vector<std::size_t>> cells_;
    std::size_t count_ = 0;
};

} // namespace

void TDxfOrderingSink::Add(TOp op, double x, double y, double cx, double cy, bool cw) {
    steps_.push_back({op, cw, x, y, cx, cy});
}

void TDxfOrderingSink::BeginObject(const TDxfObjectProps& props) {
    // The passes of one object come one after another: they stay one unit.
    if (units_.empty() || !open_ || units_.back().props.index != props.index ||
        props.pass <= units_.back().passes) {
        // A new unit starts for the first object, when the object index changes, or when the pass
        // number does not rise above the last one recorded.
        TUnit u;
        u.props = props;
        // first is the index of this Begin step, and EndObject moves last forward, so one unit
        // spans all passes of its object.
        u.first = steps_.size();
        units_.push_back(u);
    }
    units_.back().passes = props.pass;
    open_ = true;
    // The pass number travels in the Begin step's x; Emit gives it back to props.pass, and Inside
    // uses it to stop after the first pass.
    Add(TOp::Begin, double(props.pass), 0);
}

void TDxfOrderingSink::EndObject() {
    Add(TOp::End, 0, 0);
    if (!units_.empty()) units_.back().last = steps_.size();
}

void TDxfOrderingSink::MoveTo(double x, double y) {
    Add(TOp::Move, x, y);
}
void TDxfOrderingSink::LineTo(double x, double y) {
    Add(TOp::Line, x, y);
}
void TDxfOrderingSink::ArcTo(double x, double y, double cx, double cy, bool clockwise) {
    Add(TOp::Arc, x, y, cx, cy, clockwise);
}
void TDxfOrderingSink::Close() {
    Add(TOp::Close, 0, 0);
}

void TDxfOrderingSink::Finalise(TUnit& u) {
    int moves = 0, passes = 0;
    bool closes = false, have = false;
    double fx = 0, fy = 0, cx = 0, cy = 0;
    // Start is the first Move, or the first Line or Arc point; end is the current point after the
    // last step; the box covers every Move, Line and Arc point. Arcs add only their end points,
    // not the curve between.
    for (std::size_t i = u.first; i < u.last; ++i) {
        const TStep& s = steps_[i];
        switch (s.op) {
        case TOp::Begin:
            ++passes;
            break;
        case TOp::End:
            break;
        case TOp::Move:
            ++moves;
            // Each Move begins a figure, and fx, fy keep its first point for Close.
            fx = cx = s.x, fy = cy = s.y;
            if (!have) u.sx = s.x, u.sy = s.y, u.box[0] = u.box[2] = s.x, u.box[1] = u.box[3] = s.y;
            have = true;
            break;
        case TOp::Line:
        case TOp::Arc:
            if (!have) {
                u.sx = fx = s.x, u.sy = fy = s.y;
                u.box[0] = u.box[2] = s.x, u.box[1] = u.box[3] = s.y;
                have = true;
            }
            // A unit cuts only if some Line, Arc or Close moves the current point; e.g. a Move and
            // then a Line to the same point cuts nothing.
            if (cx != s.x || cy != s.y) u.cuts = true;
            cx = s.x, cy = s.y;
            break;
        case TOp::Close:
            closes = true;
            if (cx != fx || cy != fy) u.cuts = true;
            cx = fx, cy = fy;
            break;
        }
        if (s.op == TOp::Line || s.op == TOp::Arc || s.op == TOp::Move) {
            u.box[0] = std::min(u.box[0], s.x), u.box[1] = std::min(u.box[1], s.y);
            u.box[2] = std::max(u.box[2], s.x), u.box[3] = std::max(u.box[3], s.y);
        }
    }
    u.ex = cx, u.ey = cy;
    // Closed means it cuts and ends within 1e-9 of its start.
    u.closed = u.cuts && Dist(u.sx, u.sy, u.ex, u.ey) <= 1e-9;
    // Only one figure cut in one pass, with no Close step, can be run backwards by Emit.
    u.reversible = u.cuts && !u.closed && moves == 1 && passes == 1 && !closes;
}

bool TDxfOrderingSink::Inside(const TUnit& in, const TUnit& out) const {
    if (!out.closed) return false;
    // A quick reject: the inner box must lie within the outer box and have a strictly smaller
    // area, which also stops two equal boxes from each holding the other.
    if (!(in.box[0] >= out.box[0] && in.box[1] >= out.box[1] && in.box[2] <= out.box[2] &&
          in.box[3] <= out.box[3]))
        return false;
    const double ain = (in.box[2] - in.box[0]) * (in.box[3] - in.box[1]);
    const double aout = (out.box[2] - out.box[0]) * (out.box[3] - out.box[1]);
    if (!(ain < aout)) return false;
    // Even-odd test of the inner start against the outer's figures.
    const double px = in.sx, py = in.sy;
    bool inside = false;
    double x0 = 0, y0 = 0, fx = 0, fy = 0;
    bool have = false;
    const auto edge = [&](double x1, double y1) {
        // Ray cast to the right of the point: each edge crossing the horizontal through py right
        // of px flips the result. Arcs count as straight chords.
        if ((y0 > py) != (y1 > py) && px < x0 + (py - y0) * (x1 - x0) / (y1 - y0)) inside = !inside;
        x0 = x1, y0 = y1;
    };
    for (std::size_t i = out.first; i < out.last; ++i) {
        const TStep& s = steps_[i];
        if (s.op == TOp::Begin && s.x > 1) break; // one pass is the shape
        if (s.op == TOp::Move) {
            // A new Move closes the previous figure back to its first point before the next one
            // starts.
            if (have) edge(fx, fy);
            x0 = fx = s.x, y0 = fy = s.y;
            have = true;
        } else if (s.op == TOp::Line || s.op == TOp::Arc) {
            if (!have) {
                x0 = fx = s.x, y0 = fy = s.y;
                have = true;
            } else {
                edge(s.x, s.y);
            }
        }
    }
    if (have) edge(fx, fy);
    return inside;
}

void TDxfOrderingSink::Order() {
    // Runs once; later calls keep the first tour and travel totals.
    if (ordered_) return;
    ordered_ = true;
    tour_.clear();
    std::vector<std::size_t> cutting;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    for (std::size_t i = 0; i < units_.size(); ++i) {
        Finalise(units_[i]);
        if (!units_[i].cuts) {
            // These sit at the front of tour_, so the tour work below starts at index skipped.
            tour_.push_back(i); // nothing to cut: order does not matter
            continue;
        }
        const TUnit& u = units_[i];
        if (cutting.empty()) minx = u.box[0], miny = u.box[1], maxx = u.box[2], maxy = u.box[3];
        minx = std::min(minx, u.box[0]), miny = std::min(miny, u.box[1]);
        maxx = std::max(maxx, u.box[2]), maxy = std::max(maxy, u.box[3]);
        cutting.push_back(i);
    }
    const std::size_t skipped = tour_.size();
    {
        double x = 0, y = 0;
        for (std::size_t i : cutting) {
            // File-order travel starts at the origin and runs from each cutting unit's end to the
            // next one's start.
            before_ += Dist(x, y, units_[i].sx, units_[i].sy);
            x = units_[i].ex, y = units_[i].ey;
        }
    }
    if (cutting.empty()) {
        tour_.clear();
        for (std::size_t i = 0; i < units_.size(); ++i)
            tour_.push_back(i);
        return;
    }

    // Which closed contours hold which objects: found through a grid of the boxes' corners.
    const std::size_t n = cutting.size();
    std::vector<std::vector<std::size_t>> outers(units_.size());
    std::vector<std::int32_t> waiting(units_.size(), 0);
    {
        // Grid of unit start points. Each closed contour searches out from its box centre to half
        // its diagonal, a circle that holds its whole box.
        TGrid grid(minx, miny, maxx, maxy, n);
        for (std::size_t i : cutting)
            grid.Insert(i, units_[i].sx, units_[i].sy);
        for (std::size_t o : cutting) {
            const TUnit& out = units_[o];
            if (!out.closed) continue;
            const double cxm = (out.box[0] + out.box[2]) / 2, cym = (out.box[1] + out.box[3]) / 2;
            const double reach = Dist(out.box[0], out.box[1], out.box[2], out.box[3]) / 2;
            grid.Search(
                cxm, cym,
                [&](std::size_t u) {
                    if (u != o && Inside(units_[u], out)) {
                        outers[u].push_back(o);
                        // waiting[o] counts the units inside o that must be cut before o, and
                        // outers[u] lists the contours that wait for u.
                        ++waiting[o];
                    }
                },
                [&](double radius) { return radius > reach; });
        }
    }

    // Nearest neighbour among the units whose inner contours are cut.
    TGrid ready(minx, miny, maxx, maxy, n);
    const auto enter = [&](std::size_t u) {
        ready.Insert(u, units_[u].sx, units_[u].sy);
        // A reversible unit can be picked at either end, so it sits in the grid twice, and leave
        // removes both entries.
        if (units_[u].reversible) ready.Insert(u, units_[u].ex, units_[u].ey);
    };
    const auto leave = [&](std::size_t u) {
        ready.Remove(u, units_[u].sx, units_[u].sy);
        if (units_[u].reversible) ready.Remove(u, units_[u].ex, units_[u].ey);
    };
    for (std::size_t i : cutting)
        if (waiting[i] == 0) enter(i);
    double x = 0, y = 0;
    std::vector<bool> done(units_.size(), false);
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t best = units_.size();
        bool bestReversed = false;
        double bestD = INFINITY;
        ready.Search(
            x, y,
            [&](std::size_t u) {
                const TUnit& c = units_[u];
                const double d = Dist(x, y, c.sx, c.sy);
                // Equal distances go to the lower unit index, so the pick does not depend on order
                // within cells.
                if (d < bestD || (d == bestD && u < best))
                    best = u, bestD = d, bestReversed = false;
                if (c.reversible) {
                    const double e = Dist(x, y, c.ex, c.ey);
                    if (e < bestD || (e == bestD && u < best))
                        best = u, bestD = e, bestReversed = true;
                }
            },
            [&](double radius) { return best < units_.size() && radius >= bestD; });
        if (best == units_.size()) {
            // Only a cycle of containments is left (it cannot happen with strict boxes): go on
            // in file order.
            for (std::size_t i : cutting)
                if (!done[i]) {
                    best = i;
                    break;
                }
            enter(best);
        }
        leave(best);
        done[best] = true;
        // A reversible unit picked at its end is cut backwards and leaves the cutter at its start.
        units_[best].reversed = bestReversed;
        tour_.push_back(best);
        const TUnit& b = units_[best];
        x = bestReversed ? b.sx : b.ex, y = bestReversed ? b.sy : b.ey;
        // Cutting best releases each contour around it for which best was the last inner unit
        // still waiting.
        for (std::size_t o : outers[best])
            if (--waiting[o] == 0 && !done[o]) enter(o);
    }

    // 2-opt on the tour: reverse a stretch where that shortens travel, when every object in
    // it can run backwards and no contour in it must stay behind one of its inner objects.
    const auto entry = [&](std::size_t u, double& ex, double& ey) {
        const TUnit& c = units_[u];
        ex = c.reversed ? c.ex : c.sx, ey = c.reversed ? c.ey : c.sy;
    };
    const auto exit = [&](std::size_t u, double& ex, double& ey) {
        const TUnit& c = units_[u];
        ex = c.reversed ? c.sx : c.ex, ey = c.reversed ? c.sy : c.ey;
    };
    // 2-opt runs only for up to 2000 cutting units and at most 20 rounds.
    if (n <= 2000) {
        std::vector<std::size_t> pos(units_.size(), 0);
        bool improved = true;
        for (int round = 0; improved && round < 20; ++round) {
            improved = false;
            for (std::size_t i = skipped; i < tour_.size(); ++i) {
                double ax = 0, ay = 0;
                // The move into position i comes from the previous unit's exit, or from the origin
                // for the first cutting unit.
                if (i > skipped) exit(tour_[i - 1], ax, ay);
                double bx, by;
                entry(tour_[i], bx, by);
                for (std::size_t j = i + 1; j < tour_.size(); ++j) {
                    const TUnit& uj = units_[tour_[j]];
                    // A stretch cannot reach past an open unit that cannot run backwards, because
                    // its entry and exit could not swap.
                    if (!uj.closed && !uj.reversible) break;
                    if (!units_[tour_[i]].closed && !units_[tour_[i]].reversible) break;
                    double cx, cy, dx = 0, dy = 0;
                    exit(tour_[j], cx, cy);
                    const bool last = j + 1 == tour_.size();
                    if (!last) entry(tour_[j + 1], dx, dy);
                    // Only the two joining moves change, since units in the stretch keep their own
                    // lengths. E.g. a (0,0), entry b (10,0), exit c (1,0), next d (11,0) gives old
                    // 20 and new 2.
                    const double old = Dist(ax, ay, bx, by) + (last ? 0 : Dist(cx, cy, dx, dy));
                    // Reversed, the stretch enters at tour[j]'s exit and leaves at tour[i]'s entry.
                    const double now = Dist(ax, ay, cx, cy) + (last ? 0 : Dist(bx, by, dx, dy));
                    // Gains under 1e-9 are ignored, so rounding alone cannot keep the rounds
                    // going.
                    if (now >= old - 1e-9) continue;
                    // pos marks each stretch member with its place plus one. A member whose outer
                    // contour is also in the stretch blocks the reversal, because that contour
                    // would then come first.
                    for (std::size_t k = i; k <= j; ++k)
                        pos[tour_[k]] = k + 1;
                    bool allowed = true;
                    for (std::size_t k = i; k <= j && allowed; ++k)
                        for (std::size_t o : outers[tour_[k]])
                            if (pos[o] > 0) allowed = false;
                    // Cleared again so pos is all zero for the next try.
                    for (std::size_t k = i; k <= j; ++k)
                        pos[tour_[k]] = 0;
                    if (!allowed) continue;
                    std::reverse(tour_.begin() + std::ptrdiff_t(i),
                                 tour_.begin() + std::ptrdiff_t(j) + 1);
                    // Closed units keep their direction, and only reversible ones flip ends.
                    for (std::size_t k = i; k <= j; ++k)
                        if (units_[tour_[k]].reversible)
                            units_[tour_[k]].reversed = !units_[tour_[k]].reversed;
                    improved = true;
                    // The stretch's new first unit gives the entry for later j.
                    entry(tour_[i], bx, by);
                }
            }
        }
    }
    x = 0, y = 0;
    // Measured the same way as before_: from the origin, over cutting units only.
    for (std::size_t k = skipped; k < tour_.size(); ++k) {
        double ex, ey;
        entry(tour_[k], ex, ey);
        after_ += Dist(x, y, ex, ey);
        exit(tour_[k], x, y);
    }
    if (after_ > before_) {
        // The heuristics lost against the file order: keep that.
        tour_.clear();
        for (std::size_t i = 0; i < units_.size(); ++i) {
            units_[i].reversed = false;
            tour_.push_back(i);
        }
        after_ = before_;
    }
    // objects_ counts only units that cut.
    objects_ = n;
}

void TDxfOrderingSink::Emit(TDxfSink& to, const TUnit& u) const {
    TDxfObjectProps props = u.props;
    // Forward, the steps are sent as recorded, with each Begin giving back its pass number.
    if (!u.reversed) {
        for (std::size_t i = u.first; i < u.last; ++i) {
            const TStep& s = steps_[i];
            switch (s.op) {
            case TOp::Begin:
                props.pass = std::int32_t(s.x);
                to.BeginObject(props);
                break;
            case TOp::End:
                to.EndObject();
                break;
            case TOp::Move:
                to.MoveTo(s.x, s.y);
                break;
            case TOp::Line:
                to.LineTo(s.x, s.y);
                break;
            case TOp::Arc:
                to.ArcTo(s.x, s.y, s.cx, s.cy, s.clockwise);
                break;
            case TOp::Close:
                to.Close();
                break;
            }
        }
        return;
    }
    // One open figure, backwards: each segment ends at the point before it.
    props.pass = 1;
    to.BeginObject(props);
    std::vector<const TStep*> pts;
    for (std::size_t i = u.first; i < u.last; ++i)
        if (steps_[i].op == TOp::Move || steps_[i].op == TOp::Line || steps_[i].op == TOp::Arc)
            pts.push_back(&steps_[i]);
    if (!pts.empty()) {
        // Starts at the last point, and each Line or Arc is drawn back to the point before it; an
        // arc keeps its centre and turns the other way. E.g. Move A, Line B, Arc C gives Move C,
        // reversed Arc to B, Line to A.
        to.MoveTo(pts.back()->x, pts.back()->y);
        for (std::size_t k = pts.size() - 1; k > 0; --k) {
            const TStep& s = *pts[k];
            const TStep& p = *pts[k - 1];
            if (s.op == TOp::Arc)
                to.ArcTo(p.x, p.y, s.cx, s.cy, !s.clockwise);
            else
                to.LineTo(p.x, p.y);
        }
    }
    to.EndObject();
}

void TDxfOrderingSink::Replay(TDxfSink& to) {
    // Orders on the first call, then sends the units to `to` in tour order.
    Order();
    for (std::size_t u : tour_)
        Emit(to, units_[u]);
}

TDxfTravel MeasureTravel(const TDxfDocument& doc, int tab) {
    TDxfOrderingSink sink;
    // Draws the tab into a local sink only to order it; nothing is replayed, and the sink's two
    // travel totals and object count are returned.
    DrawTab(doc, tab, sink);
    sink.Order();
    return {sink.TravelBefore(), sink.TravelAfter(), sink.Objects()};
}
