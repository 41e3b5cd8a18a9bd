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
    const std::size_t m = e.size();
    std::vector<std::size_t> order(m);
    for (std::size_t i = 0; i < m; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return e[a].box[0] < e[b].box[0]; });
    const double epsJoin = 1e-6 * scale;
    for (std::size_t x = 0; x < m; ++x) {
        for (std::size_t y = x + 1; y < m; ++y) {
            std::size_t a = order[x], b = order[y];
            if (e[b].box[0] > e[a].box[2] + eps) break;
            if (!BoxesMeet(e[a], e[b], eps)) continue;
            if (a > b) std::swap(a, b);
            const THits h = Meet(e[a], e[b], eps);
            if (h.overlap) return false;
            for (int t = 0; t < h.n; ++t) {
                // Followers share an end: the end of the first and the start of the next.
                bool shared = false;
                if (b == a + 1) shared = Dist(h.p[t], e[a].At(e[a].t1)) < epsJoin;
                if (a == 0 && b == m - 1)
                    shared = shared || Dist(h.p[t], e[a].At(e[a].t0)) < epsJoin;
                if (!shared) return false;
            }
        }
    }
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
