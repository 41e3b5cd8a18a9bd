#include "cam/ExactOffset.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2 * pi;

double Wrap(double a) {
    a = std::fmod(a, twoPi);
    if (a < 0) a += twoPi;
    return a;
}
double Cross(TCamPoint a, TCamPoint b) {
    return a.x * b.y - a.y * b.x;
}
double Dot(TCamPoint a, TCamPoint b) {
    return a.x * b.x + a.y * b.y;
}
TCamPoint Sub(TCamPoint a, TCamPoint b) {
    return {a.x - b.x, a.y - b.y};
}
double Len(TCamPoint v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

/// A line or arc with the stretch of it that is kept: [t0, t1] is the distance from `a` along a
/// line, or the angle turned from `a0` along an arc.
struct TPiece {
    bool arc = false;
    TCamPoint a;    ///< line: the untrimmed start
    TCamPoint d;    ///< line: unit direction
    TCamPoint c;    ///< arc: centre
    double R = 0;   ///< arc: radius
    double dir = 1; ///< arc: +1 counter-clockwise, -1 clockwise
    double a0 = 0;  ///< arc: angle of the untrimmed start
    double t0 = 0, t1 = 0;
    double box[4] = {0, 0, 0, 0};

    TCamPoint At(double t) const {
        if (!arc) return {a.x + d.x * t, a.y + d.y * t};
        const double ang = a0 + dir * t;
        return {c.x + R * std::cos(ang), c.y + R * std::sin(ang)};
    }
    TCamPoint Tangent(double t) const {
        if (!arc) return d;
        const double ang = a0 + dir * t;
        return {-dir * std::sin(ang), dir * std::cos(ang)};
    }
    /// The parameter of a point on the piece's line or circle; arcs: in [0, 2 pi).
    double Param(TCamPoint q) const {
        if (!arc) return Dot(Sub(q, a), d);
        return Wrap(dir * (std::atan2(q.y - c.y, q.x - c.x) - a0));
    }
    /// Whether parameter t lies in the kept stretch, `eps` a length.
    bool Holds(double& t, double eps) const {
        const double tol = arc ? eps / R : eps;
        if (arc && t > t1 + tol && t > twoPi - tol) t -= twoPi; // just before the start
        return t >= t0 - tol && t <= t1 + tol;
    }
    void MakeBox() {
        const TCamPoint p = At(t0), q = At(t1);
        box[0] = std::min(p.x, q.x), box[1] = std::min(p.y, q.y);
        box[2] = std::max(p.x, q.x), box[3] = std::max(p.y, q.y);
        if (!arc) return;
        for (int k = 0; k < 4; ++k) {
            const double ang = k * pi / 2;
            const double t = Wrap(dir * (ang - a0));
            if (t >= t0 && t <= t1) {
                box[0] = std::min(box[0], c.x + R * std::cos(ang));
                box[1] = std::min(box[1], c.y + R * std::sin(ang));
                box[2] = std::max(box[2], c.x + R * std::cos(ang));
                box[3] = std::max(box[3], c.y + R * std::sin(ang));
            }
        }
    }
};

TPiece LinePiece(TCamPoint p, TCamPoint q) {
    TPiece s;
    const double l = Len(Sub(q, p));
    s.a = p;
    s.d = {(q.x - p.x) / l, (q.y - p.y) / l};
    s.t1 = l;
    return s;
}

TPiece ArcPiece(TCamPoint p, TCamPoint c, double R, bool clockwise, double sweep) {
    TPiece s;
    s.arc = true;
    s.c = c;
    s.R = R;
    s.dir = clockwise ? -1 : 1;
    s.a0 = std::atan2(p.y - c.y, p.x - c.x);
    s.t1 = sweep;
    return s;
}

/// Where two pieces meet within their kept stretches (at most two points); `overlap` when they
/// run along each other.
struct THits {
    int n = 0;
    TCamPoint p[2];
    double ta[2], tb[2];
    bool overlap = false;
};

void Candidate(const TPiece& A, const TPiece& B, TCamPoint q, double eps, THits& h) {
    if (h.n == 2) return;
    double ta = A.Param(q), tb = B.Param(q);
    if (!A.Holds(ta, eps) || !B.Holds(tb, eps)) return;
    h.p[h.n] = q, h.ta[h.n] = ta, h.tb[h.n] = tb;
    ++h.n;
}

void LineCircle(const TPiece& L, const TPiece& C, double eps, bool lineFirst, THits& h) {
    const TCamPoint f = Sub(C.c, L.a);
    const double s = Dot(f, L.d), dist = Cross(L.d, f);
    const double hgt = std::fabs(dist);
    if (hgt > C.R + eps) return;
    const double w = hgt >= C.R ? 0 : std::sqrt(C.R * C.R - hgt * hgt);
    for (const double u : {s - w, s + w}) {
        const TCamPoint q{L.a.x + L.d.x * u, L.a.y + L.d.y * u};
        if (lineFirst)
            Candidate(L, C, q, eps, h);
        else
            Candidate(C, L, q, eps, h);
        if (w == 0) break;
    }
}

THits Meet(const TPiece& A, const TPiece& B, double eps) {
    THits h;
    if (!A.arc && !B.arc) {
        const double den = Cross(A.d, B.d);
        const TCamPoint f = Sub(B.a, A.a);
        if (std::fabs(den) < 1e-12) {
            if (std::fabs(Cross(f, A.d)) > eps) return h;
            // On one line: the stretches' common part.
            const TCamPoint b0 = B.At(B.t0), b1 = B.At(B.t1);
            const double u0 = Dot(Sub(b0, A.a), A.d), u1 = Dot(Sub(b1, A.a), A.d);
            const double lo = std::max(A.t0, std::min(u0, u1)),
                         hi = std::min(A.t1, std::max(u0, u1));
            if (hi - lo > eps)
                h.overlap = true;
            else if (hi - lo > -eps)
                Candidate(A, B, A.At((lo + hi) / 2), eps, h);
            return h;
        }
        const double s = Cross(f, B.d) / den;
        Candidate(A, B, A.At(s), eps, h);
        return h;
    }
    if (!A.arc) {
        LineCircle(A, B, eps, true, h);
        return h;
    }
    if (!B.arc) {
        LineCircle(B, A, eps, false, h);
        return h;
    }
    const TCamPoint v = Sub(B.c, A.c);
    const double dd = Len(v);
    if (dd < eps) {
        if (std::fabs(A.R - B.R) > eps) return h;
        // One circle: the arcs overlap unless their stretches meet at most at an end.
        const auto span = [](const TPiece& p, double& lo, double& w) {
            w = p.t1 - p.t0;
            lo = p.dir > 0 ? p.a0 + p.t0 : p.a0 - p.t1;
        };
        double la, wa, lb, wb;
        span(A, la, wa);
        span(B, lb, wb);
        const double tol = eps / A.R;
        if (Wrap(lb - la) < wa - tol || Wrap(la - lb) < wb - tol) {
            h.overlap = true;
            return h;
        }
        for (const double t : {A.t0, A.t1})
            Candidate(A, B, A.At(t), eps, h);
        return h;
    }
    if (dd > A.R + B.R + eps || dd < std::fabs(A.R - B.R) - eps) return h;
    const double x = (dd * dd + A.R * A.R - B.R * B.R) / (2 * dd);
    const double y2 = A.R * A.R - x * x;
    const double y = y2 > 0 ? std::sqrt(y2) : 0;
    const TCamPoint e{v.x / dd, v.y / dd};
    Candidate(A, B, {A.c.x + e.x * x - e.y * y, A.c.y + e.y * x + e.x * y}, eps, h);
    if (y > 0) Candidate(A, B, {A.c.x + e.x * x + e.y * y, A.c.y + e.y * x - e.x * y}, eps, h);
    return h;
}

bool BoxesMeet(const TPiece& a, const TPiece& b, double eps) {
    return a.box[0] <= b.box[2] + eps && b.box[0] <= a.box[2] + eps && a.box[1] <= b.box[3] + eps &&
           b.box[1] <= a.box[3] + eps;
}

double Dist(TCamPoint a, TCamPoint b) {
    return Len(Sub(a, b));
}

/// Whether the closed chain of pieces meets itself anywhere but where one piece follows
/// another (pieces with their boxes made).
bool CrossesItself(const std::vector<TPiece>& e, double eps, double epsJoin) {
    const std::size_t m = e.size();
    std::vector<std::size_t> order(m);
    for (std::size_t i = 0; i < m; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return e[a].box[0] < e[b].box[0]; });
    for (std::size_t x = 0; x < m; ++x) {
        for (std::size_t y = x + 1; y < m; ++y) {
            std::size_t a = order[x], b = order[y];
            if (e[b].box[0] > e[a].box[2] + eps) break;
            if (!BoxesMeet(e[a], e[b], eps)) continue;
            if (a > b) std::swap(a, b);
            const THits h = Meet(e[a], e[b], eps);
            if (h.overlap) return true;
            for (int t = 0; t < h.n; ++t) {
                // Followers share an end: the end of the first and the start of the next.
                bool shared = false;
                if (b == a + 1) shared = Dist(h.p[t], e[a].At(e[a].t1)) < epsJoin;
                if (a == 0 && b == m - 1)
                    shared = shared || Dist(h.p[t], e[a].At(e[a].t0)) < epsJoin;
                if (!shared) return true;
            }
        }
    }
    return false;
}

} // namespace

bool ExactOffset(const TContour& given, double distance, bool outside, TContour& loop) {
    if (!given.closed || given.segments.empty() || !(distance > 0)) return false;
    const double area0 = SignedArea(given);
    if (!std::isfinite(area0) || area0 == 0) return false;
    // Counter-clockwise from here on: the outside is then on the right.
    const TContour c = area0 > 0 ? given : Reversed(given);
    double box[4];
    Box(c, box);
    const double scale = std::max({box[2] - box[0], box[3] - box[1], distance, 1e-6});
    const double eps = 1e-9 * scale;
    // Small numbers about the contour's own start, whatever the place in the drawing.
    const TCamPoint o = c.start;
    const auto local = [&](double x, double y) { return TCamPoint{x - o.x, y - o.y}; };

    std::vector<TPiece> src;
    src.reserve(c.segments.size() + 1);
    TCamPoint p{0, 0};
    for (const TContourSegment& s : c.segments) {
        const TCamPoint q = local(s.x, s.y);
        if (s.arc) {
            const TCamPoint cc = local(s.cx, s.cy);
            const double R = Dist(p, cc);
            if (!(R > 1e3 * eps) || std::fabs(Dist(q, cc) - R) > 1e-7 * scale ||
                !(s.sweep > 1e-9) || s.sweep > twoPi)
                return false;
            src.push_back(ArcPiece(p, cc, R, s.clockwise, s.sweep));
        } else if (Dist(p, q) > eps) {
            src.push_back(LinePiece(p, q));
        } else {
            continue; // a repeated point
        }
        p = q;
    }
    if (Dist(p, {0, 0}) > eps) src.push_back(LinePiece(p, {0, 0}));
    const std::size_t n = src.size();
    if (n == 0) return false;
    // A contour that crosses itself can have an offset that does not: its area's edges are
    // another matter (ExactAreaOffset).
    for (TPiece& s : src)
        s.MakeBox();
    if (CrossesItself(src, eps, 1e-6 * scale)) return false;

    // Moved sideways: left by k (the outside of a counter-clockwise loop is on the right).
    const double k = outside ? -distance : distance;
    std::vector<TPiece> off = src;
    for (TPiece& s : off) {
        if (s.arc) {
            s.R -= k * s.dir;
            if (!(s.R > 1e3 * eps)) return false; // the arc vanishes or turns inside out
        } else {
            s.a = {s.a.x - k * s.d.y, s.a.y + k * s.d.x};
        }
    }
    // The corners: joined by an arc where the moved pieces part, cut where they cross.
    std::vector<TPiece> joins(n);
    std::vector<char> hasJoin(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const TCamPoint tA = src[i].Tangent(src[i].t1), tB = src[j].Tangent(src[j].t0);
        const double turn = std::atan2(Cross(tA, tB), Dot(tA, tB));
        if (std::fabs(turn) < 1e-9) continue;
        if (std::fabs(turn) > pi - 1e-6) return false; // turns back on itself
        const TCamPoint v = src[j].At(src[j].t0);
        if (turn * k < 0) {
            joins[i] = ArcPiece(off[i].At(off[i].t1), v, distance, turn < 0, std::fabs(turn));
            hasJoin[i] = 1;
            continue;
        }
        if (i == j) return false;
        const THits h = Meet(off[i], off[j], eps);
        if (h.overlap || h.n == 0) return false;
        int best = 0;
        if (h.n == 2 && Dist(h.p[1], v) < Dist(h.p[0], v)) best = 1;
        off[i].t1 = h.ta[best];
        off[j].t0 = h.tb[best];
    }
    // The loop's elements in order; each must keep some length.
    std::vector<TPiece> e;
    e.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(off[i].t1 - off[i].t0 > (off[i].arc ? eps / off[i].R : eps))) return false;
        e.push_back(off[i]);
        if (hasJoin[i]) e.push_back(joins[i]);
    }
    for (TPiece& s : e)
        s.MakeBox();
    // No element may meet another but where they follow each other.
    if (CrossesItself(e, eps, 1e-6 * scale)) return false;
    TContour out;
    out.closed = true;
    out.object = given.object;
    out.name = given.name;
    const TCamPoint s0 = e[0].At(e[0].t0);
    out.start = {s0.x + o.x, s0.y + o.y};
    for (const TPiece& s : e) {
        const TCamPoint q = s.At(s.t1);
        if (s.arc)
            out.ArcTo(q.x + o.x, q.y + o.y, s.c.x + o.x, s.c.y + o.y, s.dir < 0, s.t1 - s.t0);
        else
            out.LineTo(q.x + o.x, q.y + o.y);
    }
    // The last element ends where the first starts.
    out.segments.back().x = out.start.x, out.segments.back().y = out.start.y;
    // A loop that kept its way round and grew (outside) or shrank (inside) as it must.
    const double area = SignedArea(out), a0 = std::fabs(area0);
    if (!(area > 0) || (outside ? !(area > a0) : !(area < a0))) return false;
    loop = std::move(out);
    return true;
}

namespace {

/// The pieces of a contour about the origin o; false where a piece is not usable.
bool PiecesOf(const TContour& c, TCamPoint o, std::vector<TPiece>& out) {
    TCamPoint p{c.start.x - o.x, c.start.y - o.y};
    const auto add = [&](TPiece s) {
        s.MakeBox();
        out.push_back(s);
    };
    for (const TContourSegment& s : c.segments) {
        const TCamPoint q{s.x - o.x, s.y - o.y};
        if (s.arc) {
            const TCamPoint cc{s.cx - o.x, s.cy - o.y};
            const double R = Dist(p, cc);
            if (!(R > 0) || !std::isfinite(R) || !(s.sweep > 0)) return false;
            add(ArcPiece(p, cc, R, s.clockwise, s.sweep));
        } else if (Dist(p, q) > 0) {
            add(LinePiece(p, q));
        }
        p = q;
    }
    if (c.closed && Dist(p, {c.start.x - o.x, c.start.y - o.y}) > 0)
        add(LinePiece(p, {c.start.x - o.x, c.start.y - o.y}));
    return true;
}

} // namespace

bool LoopsCross(const TContour& a, const TContour& b) {
    std::vector<TPiece> pa, pb;
    if (!PiecesOf(a, a.start, pa) || !PiecesOf(b, a.start, pb)) return true;
    double box[4];
    Box(a, box);
    const double eps = 1e-9 * std::max({box[2] - box[0], box[3] - box[1], 1e-6});
    for (const TPiece& x : pa)
        for (const TPiece& y : pb) {
            if (!BoxesMeet(x, y, eps)) continue;
            const THits h = Meet(x, y, eps);
            if (h.overlap || h.n > 0) return true;
        }
    return false;
}

namespace {

/// A stretch of a piece that turns at most to the next axis direction: monotone in x and y,
/// so a horizontal line meets it once at most and no trigonometry is needed to ask it.
struct TPart {
    TCamPoint a, b; ///< ends, in the piece's direction
    bool arc = false;
    TCamPoint c;
    double R = 0, dir = 1;
    double box[4] = {0, 0, 0, 0};
};

void AddParts(const TPiece& s, std::vector<TPart>& out) {
    double cut[6];
    int n = 0;
    cut[n++] = s.t0;
    if (s.arc)
        for (int k = 0; k < 4; ++k) {
            const double t = Wrap(s.dir * (k * pi / 2 - s.a0));
            if (t > s.t0 && t < s.t1) cut[n++] = t;
        }
    cut[n++] = s.t1;
    for (int k = 1; k < n; ++k) // a few numbers: sorted by insertion
        for (int m = k; m > 0 && cut[m - 1] > cut[m]; --m)
            std::swap(cut[m - 1], cut[m]);
    for (int k = 0; k + 1 < n; ++k) {
        TPart p;
        p.arc = s.arc;
        p.a = s.At(cut[k]);
        p.b = s.At(cut[k + 1]);
        p.c = s.c, p.R = s.R, p.dir = s.dir;
        p.box[0] = std::min(p.a.x, p.b.x), p.box[1] = std::min(p.a.y, p.b.y);
        p.box[2] = std::max(p.a.x, p.b.x), p.box[3] = std::max(p.a.y, p.b.y);
        out.push_back(p);
    }
}

/// How often parts[from, to) (one closed contour) wind around q: the signed crossings of the
/// ray from q towards +x, each part counted over [lowest, highest) y.
int Winding(const std::vector<TPart>& parts, std::size_t from, std::size_t to, TCamPoint q) {
    int w = 0;
    for (std::size_t k = from; k < to; ++k) {
        const TPart& p = parts[k];
        if (p.box[1] > q.y || p.box[3] <= q.y || p.box[2] < q.x) continue;
        double x;
        if (p.box[0] > q.x)
            x = p.box[0];
        else if (!p.arc)
            x = p.a.x + (q.y - p.a.y) * (p.b.x - p.a.x) / (p.b.y - p.a.y);
        else {
            const double dy = q.y - p.c.y;
            const double side = (p.a.x + p.b.x) / 2 >= p.c.x ? 1 : -1;
            x = p.c.x + side * std::sqrt(std::max(0.0, p.R * p.R - dy * dy));
        }
        if (x > q.x) w += p.b.y > p.a.y ? 1 : -1;
    }
    return w;
}

/// Distance from q to the parts (those whose box lies nearer than `limit`), at most `limit`.
double DistanceTo(const std::vector<TPart>& parts, TCamPoint q, double limit) {
    double best = limit;
    for (const TPart& s : parts) {
        const double bx = std::max({s.box[0] - q.x, q.x - s.box[2], 0.0});
        const double by = std::max({s.box[1] - q.y, q.y - s.box[3], 0.0});
        if (bx * bx + by * by >= best * best) continue;
        double d;
        if (!s.arc) {
            const TCamPoint v = Sub(s.b, s.a);
            const double l2 = Dot(v, v);
            const double t = l2 > 0 ? std::clamp(Dot(Sub(q, s.a), v) / l2, 0.0, 1.0) : 0;
            d = Dist(q, {s.a.x + t * v.x, s.a.y + t * v.y});
        } else {
            const TCamPoint u = Sub(s.a, s.c), v = Sub(q, s.c), w = Sub(s.b, s.c);
            // Within the part's quarter turn: the circle is nearest, else an end.
            if (s.dir * Cross(u, v) >= 0 && s.dir * Cross(v, w) >= 0)
                d = std::fabs(Len(v) - s.R);
            else
                d = std::min(Dist(q, s.a), Dist(q, s.b));
        }
        best = std::min(best, d);
    }
    return best;
}

struct TEdge {
    TPiece piece;
    bool reversed = false;
    TCamPoint from, to;
};

/// Where the pieces cross each other or themselves, as parameters of each; false where two run
/// along each other.
bool Crossings(const std::vector<TPiece>& pieces, double eps,
               std::vector<std::vector<double>>& cuts) {
    const std::size_t n = pieces.size();
    cuts.assign(n, {});
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return pieces[a].box[0] < pieces[b].box[0]; });
    for (std::size_t x = 0; x < n; ++x)
        for (std::size_t y = x + 1; y < n; ++y) {
            const std::size_t a = order[x], b = order[y];
            if (pieces[b].box[0] > pieces[a].box[2] + eps) break;
            if (!BoxesMeet(pieces[a], pieces[b], eps)) continue;
            const THits h = Meet(pieces[a], pieces[b], eps);
            if (h.overlap) return false;
            for (int t = 0; t < h.n; ++t) {
                cuts[a].push_back(h.ta[t]);
                cuts[b].push_back(h.tb[t]);
            }
        }
    return true;
}

/// The stretches of piece s between its cuts (and ends) longer than a few eps, to `keep` and
/// turn round where it says so.
template <typename F>
void Stretches(const TPiece& s, std::vector<double>& t, double eps, F keep,
               std::vector<TEdge>& edges) {
    t.push_back(s.t0);
    t.push_back(s.t1);
    std::sort(t.begin(), t.end());
    const double tol = s.arc ? eps / s.R : eps;
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        const double ta = std::max(t[k], s.t0), tb = std::min(t[k + 1], s.t1);
        if (!(tb - ta > 100 * tol)) continue;
        bool reversed = false;
        if (!keep(s, (ta + tb) / 2, reversed)) continue;
        TEdge e;
        e.piece = s;
        e.piece.t0 = ta, e.piece.t1 = tb;
        e.reversed = reversed;
        e.from = s.At(reversed ? tb : ta);
        e.to = s.At(reversed ? ta : tb);
        edges.push_back(e);
    }
}

/// Stretches chained into closed loops (about o). Where more than one goes on (loops that touch
/// at a point) the one turning most to the right (`right`) or to the left. False when a loop
/// does not close or the choice is not clear.
bool Chain(const std::vector<TEdge>& edges, bool right, double epsJoin, TCamPoint o,
           const TContour& named, std::vector<TContour>& loops) {
    if (edges.empty() || edges.size() > 8000) return false;
    const auto dirAt = [](const TEdge& e, bool start) {
        const TCamPoint d = e.piece.Tangent(start != e.reversed ? e.piece.t0 : e.piece.t1);
        return e.reversed ? TCamPoint{-d.x, -d.y} : d;
    };
    std::vector<char> used(edges.size(), 0);
    for (std::size_t s0 = 0; s0 < edges.size(); ++s0) {
        if (used[s0]) continue;
        TContour loop;
        loop.closed = true;
        loop.object = named.object;
        loop.name = named.name;
        loop.start = {edges[s0].from.x + o.x, edges[s0].from.y + o.y};
        std::size_t cur = s0;
        bool closed = false;
        for (std::size_t guard = 0; guard <= edges.size() && !closed; ++guard) {
            used[cur] = 1;
            const TEdge& e = edges[cur];
            const TCamPoint to{e.to.x + o.x, e.to.y + o.y};
            if (e.piece.arc)
                loop.ArcTo(to.x, to.y, e.piece.c.x + o.x, e.piece.c.y + o.y,
                           (e.piece.dir < 0) != e.reversed, e.piece.t1 - e.piece.t0);
            else
                loop.LineTo(to.x, to.y);
            if (Dist(e.to, edges[s0].from) < epsJoin) {
                closed = true;
                break;
            }
            std::size_t next = edges.size();
            double best = 0;
            const TCamPoint din = dirAt(e, false);
            for (std::size_t k = 0; k < edges.size(); ++k) {
                if (used[k] || Dist(edges[k].from, e.to) >= epsJoin) continue;
                const TCamPoint dout = dirAt(edges[k], true);
                const double turn = std::atan2(Cross(din, dout), Dot(din, dout));
                if (next != edges.size() && std::fabs(turn - best) < 1e-9) return false;
                if (next == edges.size() || (right ? turn < best : turn > best))
                    next = k, best = turn;
            }
            if (next == edges.size()) return false;
            cur = next;
        }
        if (!closed) return false;
        loop.segments.back().x = loop.start.x, loop.segments.back().y = loop.start.y;
        loops.push_back(std::move(loop));
    }
    return true;
}

} // namespace

bool ExactAreaOffset(const std::vector<const TContour*>& outlines,
                     const std::vector<const TContour*>& islands, double distance, bool outside,
                     std::vector<TContour>& loops) {
    if (outlines.empty() || !(distance > 0)) return false;
    const TContour& first = *outlines[0];
    const TCamPoint o = first.start;
    // The pieces of all contours, and where each contour's pieces begin.
    std::vector<TPiece> pieces;
    std::vector<std::size_t> begins;
    std::size_t islandsFrom = 0;
    for (const auto* list : {&outlines, &islands}) {
        if (list == &islands) islandsFrom = begins.size();
        for (const TContour* c : *list) {
            if (!c->closed) return false;
            begins.push_back(pieces.size());
            if (!PiecesOf(*c, o, pieces)) return false;
        }
    }
    begins.push_back(pieces.size());
    if (pieces.empty() || pieces.size() > 2000) return false;
    double all[4] = {1e300, 1e300, -1e300, -1e300};
    for (const TPiece& s : pieces) {
        all[0] = std::min(all[0], s.box[0]), all[1] = std::min(all[1], s.box[1]);
        all[2] = std::max(all[2], s.box[2]), all[3] = std::max(all[3], s.box[3]);
    }
    const double scale = std::max({all[2] - all[0], all[3] - all[1], distance, 1e-6});
    if (!std::isfinite(scale)) return false;
    const double eps = 1e-9 * scale, epsJoin = 1e-7 * scale;
    std::vector<std::vector<double>> cuts;
    if (!Crossings(pieces, eps, cuts)) return false;
    // The edges of the area: the stretches with the area on one side only, the area on their
    // left. Just left of a stretch each contour winds as it does just right, but its own once
    // more.
    std::vector<TPart> parts;
    std::vector<std::size_t> partBegins;
    std::vector<std::size_t> owner(pieces.size());
    for (std::size_t c = 0; c + 1 < begins.size(); ++c) {
        partBegins.push_back(parts.size());
        for (std::size_t k = begins[c]; k < begins[c + 1]; ++k) {
            AddParts(pieces[k], parts);
            owner[k] = c;
        }
    }
    partBegins.push_back(parts.size());
    const double probe = 1e-6 * scale;
    std::vector<int> winds(begins.size() - 1);
    const auto inArea = [&](std::size_t own, int change) {
        bool in = false;
        for (std::size_t c = 0; c < winds.size(); ++c) {
            if (winds[c] - (c == own ? change : 0) == 0) continue;
            if (c >= islandsFrom) return false;
            in = true;
        }
        return in;
    };
    std::vector<TEdge> edges;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        Stretches(
            pieces[i], cuts[i], eps,
            [&](const TPiece& s, double tm, bool& reversed) {
                const TCamPoint m = s.At(tm), d = s.Tangent(tm);
                const TCamPoint q{m.x - probe * d.y, m.y + probe * d.x};
                for (std::size_t c = 0; c < winds.size(); ++c)
                    winds[c] = Winding(parts, partBegins[c], partBegins[c + 1], q);
                const bool left = inArea(owner[i], 0), right = inArea(owner[i], 1);
                reversed = right;
                return left != right;
            },
            edges);
    // Where the area touches itself at a point: outside, one loop pinched there (its offset
    // passes the point once); inside, loops that part there.
    std::vector<TContour> area;
    if (!Chain(edges, outside, epsJoin, {0, 0}, first, area)) return false;
    // The area's edges moved sideways (the outside is on their right), with arcs about every
    // corner; the stretches of that which keep the whole distance from the area's edges are
    // the paths.
    std::vector<TPiece> edgePieces, raw;
    for (const TContour& a : area)
        if (!PiecesOf(a, {0, 0}, edgePieces)) return false;
    std::vector<TPart> edgeParts;
    for (const TPiece& s : edgePieces)
        AddParts(s, edgeParts);
    const double k = outside ? -distance : distance;
    for (const TContour& a : area) {
        std::vector<TPiece> src;
        if (!PiecesOf(a, {0, 0}, src) || src.empty()) return false;
        const std::size_t n = src.size();
        for (std::size_t i = 0; i < n; ++i) {
            TPiece s = src[i];
            if (s.arc) {
                s.R -= k * s.dir;
                if (!(s.R > 1e3 * eps)) return false; // the arc vanishes or turns inside out
            } else {
                s.a = {s.a.x - k * s.d.y, s.a.y + k * s.d.x};
            }
            s.MakeBox();
            raw.push_back(s);
            const TPiece& nx = src[(i + 1) % n];
            const TCamPoint tA = src[i].Tangent(src[i].t1), tB = nx.Tangent(nx.t0);
            const double turn = std::atan2(Cross(tA, tB), Dot(tA, tB));
            if (std::fabs(turn) < 1e-9) continue;
            TPiece j = ArcPiece(s.At(s.t1), nx.At(nx.t0), distance, turn < 0, std::fabs(turn));
            j.MakeBox();
            raw.push_back(j);
        }
    }
    if (!Crossings(raw, eps, cuts)) return false;
    const double keepFrom = distance - 1e-9 * scale;
    std::vector<TEdge> kept;
    for (std::size_t i = 0; i < raw.size(); ++i)
        Stretches(
            raw[i], cuts[i], eps,
            [&](const TPiece& s, double tm, bool& reversed) {
                reversed = false;
                return DistanceTo(edgeParts, s.At(tm), distance) >= keepFrom;
            },
            kept);
    std::vector<TContour> out;
    // Paths that touch at a point: kept apart.
    if (!Chain(kept, !outside, epsJoin, o, first, out)) return false;
    loops = std::move(out);
    return true;
}

bool CrossesItself(const TContour& c) {
    std::vector<TPiece> pieces;
    if (!PiecesOf(c, c.start, pieces)) return true;
    double box[4];
    Box(c, box);
    const double scale = std::max({box[2] - box[0], box[3] - box[1], 1e-6});
    return CrossesItself(pieces, 1e-9 * scale, 1e-6 * scale);
}
