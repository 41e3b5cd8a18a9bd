#include "dxf/DxfCurves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

bool Finite(const TXyz& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

TXyz Sub(const TXyz& a, const TXyz& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
TXyz Add(const TXyz& a, const TXyz& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
TXyz Mul(const TXyz& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const TXyz& a, const TXyz& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Len(const TXyz& a) {
    return std::sqrt(Dot(a, a));
}

/// The span s with U[s] <= t < U[s + 1] within [U[p], U[n + 1]]; the last non-empty span at
/// the domain's end.
int FindSpan(const std::vector<double>& U, int n, int p, double t) {
    if (t >= U[std::size_t(n) + 1]) {
        int s = n;
        while (s > p && U[std::size_t(s)] >= U[std::size_t(n) + 1])
            --s;
        return s;
    }
    int lo = p, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < U[std::size_t(mid)])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

/// The non-zero basis functions N[s-p .. s] of degree p at t, into N (p + 1 values).
void BasisAt(const std::vector<double>& U, int s, int p, double t, double* N, double* left,
             double* right) {
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - U[std::size_t(s + 1 - j)];
        right[j] = U[std::size_t(s + j)] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            const double tmp = den != 0 ? N[r] / den : 0;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
}

std::vector<double> ClampedUniformKnots(int nctrl, int p) {
    std::vector<double> U(std::size_t(nctrl + p + 1));
    const int n = nctrl - 1;
    for (int j = 0; j < int(U.size()); ++j)
        U[std::size_t(j)] = j <= p ? 0 : j <= n ? j - p : n - p + 1;
    return U;
}

struct THom {
    double x = 0, y = 0, z = 0, w = 0;
};

/// Scratch space for de Boor's triangle: on the stack for the degrees drawings use.
class TScratch {
public:
    explicit TScratch(std::size_t n) {
        if (n > kFixed) heap_.resize(n);
    }
    THom* data() { return heap_.empty() ? fixed_ : heap_.data(); }

private:
    static constexpr std::size_t kFixed = 16;
    THom fixed_[kFixed];
    std::vector<THom> heap_;
};

/// Point (and, when `deriv`, the first derivative) of the curve in homogeneous form: de Boor's
/// triangle, whose last two points of the level before the top give the derivative.
void Evaluate(const TNurbs& c, double t, TXyz* point, TXyz* deriv) {
    if (point) *point = {};
    if (deriv) *deriv = {};
    if (!c.Valid()) return;
    const int p = c.degree, n = int(c.ctrl.size()) - 1;
    const double lo = c.Start(), hi = c.End();
    if (!(t >= lo)) t = lo; // also NaN
    if (t > hi) t = hi;
    const int s = FindSpan(c.knots, n, p, t);
    const bool rational = !c.weights.empty();
    TScratch scratch(std::size_t(p) + 1);
    THom* d = scratch.data();
    for (int j = 0; j <= p; ++j) {
        const std::size_t i = std::size_t(s - p + j);
        const double w = rational ? c.weights[i] : 1.0;
        d[j] = {c.ctrl[i].x * w, c.ctrl[i].y * w, c.ctrl[i].z * w, w};
    }
    const auto& U = c.knots;
    THom d0, d1; // the two points of level p - 1
    for (int r = 1; r <= p; ++r) {
        if (r == p) {
            d0 = d[p - 1];
            d1 = d[p];
        }
        for (int j = p; j >= r; --j) {
            const double ul = U[std::size_t(s - p + j)];
            const double ur = U[std::size_t(s + 1 + j - r)];
            const double a = (t - ul) / (ur - ul);
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                    (1 - a) * d[j - 1].z + a * d[j].z, (1 - a) * d[j - 1].w + a * d[j].w};
        }
    }
    const THom& top = d[p];
    const TXyz pt{top.x / top.w, top.y / top.w, top.z / top.w};
    if (point) *point = pt;
    if (deriv) {
        const double k = p / (U[std::size_t(s) + 1] - U[std::size_t(s)]);
        const THom h{k * (d1.x - d0.x), k * (d1.y - d0.y), k * (d1.z - d0.z), k * (d1.w - d0.w)};
        *deriv = {(h.x - h.w * pt.x) / top.w, (h.y - h.w * pt.y) / top.w,
                  (h.z - h.w * pt.z) / top.w};
    }
}

} // namespace

double TNurbs::Start() const {
    return Valid() ? knots[std::size_t(degree)] : 0;
}

double TNurbs::End() const {
    return Valid() ? knots[ctrl.size()] : 0;
}

TXyz TNurbs::At(double t) const {
    TXyz p;
    Evaluate(*this, t, &p, nullptr);
    return p;
}

TXyz TNurbs::Tangent(double t) const {
    TXyz d;
    Evaluate(*this, t, nullptr, &d);
    return d;
}

bool TNurbs::Valid() const {
    const std::size_t n = ctrl.size();
    if (n < 2 || degree < 1 || std::size_t(degree) > n - 1) return false;
    if (knots.size() != n + std::size_t(degree) + 1) return false;
    if (!weights.empty() && weights.size() != n) return false;
    return knots[n] > knots[std::size_t(degree)];
}

TNurbs MakeNurbs(const std::vector<TXyz>& ctrl, int degree, const std::vector<double>& knots,
                 const std::vector<double>& weights) {
    TNurbs c;
    const int nctrl = int(std::min<std::size_t>(ctrl.size(), std::numeric_limits<int>::max() / 2));
    if (nctrl < 2 || std::size_t(nctrl) != ctrl.size()) return c;
    for (const TXyz& p : ctrl)
        if (!Finite(p)) return c;
    const int p = std::clamp(degree, 1, nctrl - 1);
    bool ok = knots.size() == std::size_t(nctrl + p + 1);
    for (std::size_t i = 0; ok && i < knots.size(); ++i)
        ok = std::isfinite(knots[i]) && (i == 0 || knots[i] >= knots[i - 1]);
    if (ok) ok = knots[std::size_t(nctrl)] > knots[std::size_t(p)];
    bool weighted = weights.size() == ctrl.size();
    for (std::size_t i = 0; weighted && i < weights.size(); ++i)
        weighted = std::isfinite(weights[i]) && weights[i] > 0;
    // All-equal weights describe the plain curve; dropping them saves the divisions.
    if (weighted &&
        std::all_of(weights.begin(), weights.end(), [&](double w) { return w == weights[0]; }))
        weighted = false;
    c.degree = p;
    c.ctrl = ctrl;
    c.knots = ok ? knots : ClampedUniformKnots(nctrl, p);
    if (weighted) c.weights = weights;
    return c;
}

namespace {

constexpr std::size_t kMaxPoints = 1000000;
// Each arc piece costs some 25 curve points to check: fewer of them keep the worst case short.
constexpr std::size_t kMaxArcPieces = 100000;

double DistToSegment(const TXyz& p, const TXyz& a, const TXyz& b) {
    const TXyz ab = Sub(b, a), ap = Sub(p, a);
    const double l2 = Dot(ab, ab);
    double u = l2 > 0 ? Dot(ap, ab) / l2 : 0;
    u = std::clamp(u, 0.0, 1.0);
    return Len(Sub(ap, Mul(ab, u)));
}

/// The size of the curve (its sampled bounding box's diagonal) for relative tolerances; 0 for a
/// curve that stays in one point.
double CurveSize(const std::function<TXyz(double)>& f, double t0, double t1, bool xyOnly) {
    constexpr int kSamples = 64;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i <= kSamples; ++i) {
        const TXyz p = f(i == kSamples ? t1 : t0 + (t1 - t0) * i / kSamples);
        const double v[3] = {p.x, p.y, xyOnly ? 0.0 : p.z};
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(v[k])) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
    }
    double s = 0;
    for (int k = 0; k < 3; ++k)
        if (hi[k] >= lo[k]) s += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    return std::sqrt(s);
}

/// The tolerance actually used: a tiny fraction of the curve's size when the given one is
/// unusable; 0 when the curve has no extent.
double UsableTolerance(double tolerance, double size) {
    if (!(size > 0) || !std::isfinite(size)) return 0;
    const double tiny = size * 1e-8;
    return std::isfinite(tolerance) && tolerance > tiny ? tolerance : tiny;
}

/// A parameter interval too short to split further without repeating values.
bool TooShort(double a, double b) {
    return !(b - a > 64 * std::numeric_limits<double>::epsilon() *
                         std::max({std::fabs(a), std::fabs(b), 1e-300}));
}

} // namespace

std::vector<double> FlattenParams(const std::function<TXyz(double)>& f, double t0, double t1,
                                  double tolerance, int minSegments) {
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return {t0, t1};
    const double size = CurveSize(f, t0, t1, false);
    const double tol = UsableTolerance(tolerance, size);
    if (!(tol > 0)) return {t0, t1};
    // The interior samples see the largest deviation of a smooth piece to within a few
    // percent; the margin covers the rest.
    constexpr int kInterior = 5;
    const double accept = 0.9 * tol;
    const int start = std::clamp(minSegments, 1, int(kMaxPoints / 4));

    struct TSeg {
        double a, b;
        TXyz fa, fb;
    };
    std::vector<double> out{t0};
    std::vector<TSeg> stack; // pieces still to check, the next one on top
    std::vector<TXyz> ends(std::size_t(start) + 1);
    for (int i = 0; i <= start; ++i)
        ends[std::size_t(i)] = f(i == start ? t1 : t0 + (t1 - t0) * i / start);
    for (int i = start - 1; i >= 0; --i) {
        const double a = t0 + (t1 - t0) * i / start,
                     b = i == start - 1 ? t1 : a + (t1 - t0) / start;
        stack.push_back({a, b, ends[std::size_t(i)], ends[std::size_t(i) + 1]});
    }
    TXyz mid[kInterior];
    while (!stack.empty()) {
        const TSeg s = stack.back();
        stack.pop_back();
        double dev = 0;
        for (int k = 0; k < kInterior; ++k) {
            mid[k] = f(s.a + (s.b - s.a) * (k + 1) / (kInterior + 1));
            const double d = DistToSegment(mid[k], s.fa, s.fb);
            if (std::isfinite(d)) dev = std::max(dev, d);
        }
        const bool full = out.size() + stack.size() + kInterior + 1 >= kMaxPoints;
        if (dev <= accept || full || TooShort(s.a, s.b)) {
            out.push_back(s.b);
            continue;
        }
        // A smooth piece's deviation falls with the square of its length: split it into as
        // many pieces as that predicts, and check each again.
        const double want = std::ceil(std::sqrt(dev / accept) * 1.05);
        const int count = int(std::clamp(want, 2.0, double(kInterior + 1)));
        double ts[kInterior + 2];
        TXyz ps[kInterior + 2];
        ts[0] = s.a;
        ps[0] = s.fa;
        ts[count] = s.b;
        ps[count] = s.fb;
        for (int k = 1; k < count; ++k) {
            // Reuse an interior sample when the split lands on one.
            if ((kInterior + 1) % count == 0) {
                const int j = k * (kInterior + 1) / count;
                ts[k] = s.a + (s.b - s.a) * j / (kInterior + 1);
                ps[k] = mid[j - 1];
            } else {
                ts[k] = s.a + (s.b - s.a) * k / count;
                ps[k] = f(ts[k]);
            }
        }
        for (int k = count - 1; k >= 0; --k)
            stack.push_back({ts[k], ts[k + 1], ps[k], ps[k + 1]});
    }
    out.back() = t1;
    return out;
}

TNurbs CadFitPointSpline(const std::vector<TXyz>& fitIn, const TXyz* startTangent,
                         const TXyz* endTangent) {
    std::vector<TXyz> fit;
    for (const TXyz& f : fitIn) {
        if (!Finite(f)) return {};
        if (fit.empty() || f.x != fit.back().x || f.y != fit.back().y || f.z != fit.back().z)
            fit.push_back(f);
    }
    const int m = int(std::min<std::size_t>(fit.size(), 1u << 24));
    if (m < 2 || std::size_t(m) != fit.size()) return {};
    // Chord-length parameters over [0, 1].
    std::vector<double> u(std::size_t(m), 0.0);
    double total = 0;
    for (int k = 1; k < m; ++k) {
        total += Len(Sub(fit[std::size_t(k)], fit[std::size_t(k) - 1]));
        u[std::size_t(k)] = total;
    }
    if (!(total > 0) || !std::isfinite(total)) return {};
    for (double& v : u)
        v /= total;
    u[std::size_t(m) - 1] = 1;
    const auto usable = [](const TXyz* t) { return t && Finite(*t) && Len(*t) > 0; };
    const bool given0 = usable(startTangent), given1 = usable(endTangent);
    if (m == 2 && !given0 && !given1) return MakeNurbs(fit, 1, {0, 0, 1, 1}, {});
    // Absent end directions come from the first (last) three points, (3 q1 - q2) / 2 with
    // q the legs: the five-point estimate, whose weights are equal at the ends.
    const auto estimate = [&](bool atEnd) {
        if (m == 2) return Sub(fit[1], fit[0]);
        const TXyz q1 =
            atEnd ? Sub(fit[std::size_t(m) - 1], fit[std::size_t(m) - 2]) : Sub(fit[1], fit[0]);
        const TXyz q2 =
            atEnd ? Sub(fit[std::size_t(m) - 2], fit[std::size_t(m) - 3]) : Sub(fit[2], fit[1]);
        const TXyz d = Mul(Sub(Mul(q1, 3), q2), 0.5);
        return Len(d) > 0 ? d : q1;
    };
    TXyz d0 = given0 ? *startTangent : estimate(false);
    TXyz d1 = given1 ? *endTangent : estimate(true);
    // The end derivatives have the fit polygon's length.
    d0 = Mul(d0, total / Len(d0));
    d1 = Mul(d1, total / Len(d1));

    // Cubic, knots at the parameters, m + 2 control points: the ends, one on each end
    // tangent, and m - 2 solved so that the curve passes through the inner fit points.
    const int p = 3, nc = m + 2;
    std::vector<double> U(std::size_t(nc + p + 1), 0.0);
    for (int j = 1; j <= m - 2; ++j)
        U[std::size_t(p + j)] = u[std::size_t(j)];
    for (int j = nc; j < nc + p + 1; ++j)
        U[std::size_t(j)] = 1;
    std::vector<TXyz> P(static_cast<std::size_t>(nc));
    P[0] = fit[0];
    P[1] = Add(fit[0], Mul(d0, U[p + 1] / p));
    P[std::size_t(nc) - 2] =
        Sub(fit[std::size_t(m) - 1], Mul(d1, (1 - U[std::size_t(nc) - 1]) / p));
    P[std::size_t(nc) - 1] = fit[std::size_t(m) - 1];
    // Fit point k (1 .. m-2) lies on the knot u_k: only control points k, k+1, k+2 act there,
    // so the system is tridiagonal, and totally positive: elimination needs no pivoting.
    const int unknown = m - 2; // control points 2 .. m-1
    if (unknown > 0) {
        std::vector<double> a(static_cast<std::size_t>(unknown)), b(a), c(a);
        std::vector<TXyz> r(static_cast<std::size_t>(unknown));
        double N[p + 1], left[p + 1], right[p + 1];
        for (int k = 1; k <= m - 2; ++k) {
            const int s = FindSpan(U, nc - 1, p, u[std::size_t(k)]);
            BasisAt(U, s, p, u[std::size_t(k)], N, left, right);
            double coef[3] = {0, 0, 0}; // on control points k, k+1, k+2
            for (int j = 0; j <= p; ++j) {
                const int col = s - p + j - k;
                if (col >= 0 && col < 3)
                    coef[col] += N[j];
                else if (N[j] != 0)
                    return {}; // the parameters are not distinct: no cubic through them
            }
            TXyz rhs = fit[std::size_t(k)];
            const std::size_t row = std::size_t(k) - 1;
            a[row] = coef[0];
            b[row] = coef[1];
            c[row] = coef[2];
            if (k == 1) {
                rhs = Sub(rhs, Mul(P[1], coef[0]));
                a[row] = 0;
            }
            if (k == m - 2) {
                rhs = Sub(rhs, Mul(P[std::size_t(m)], coef[2]));
                c[row] = 0;
            }
            r[row] = rhs;
        }
        for (std::size_t i = 1; i < std::size_t(unknown); ++i) {
            const double f = a[i] / b[i - 1];
            b[i] -= f * c[i - 1];
            r[i] = Sub(r[i], Mul(r[i - 1], f));
        }
        for (std::size_t i = std::size_t(unknown); i-- > 0;) {
            const TXyz v = i + 1 < std::size_t(unknown) ? Sub(r[i], Mul(P[i + 3], c[i])) : r[i];
            P[i + 2] = Mul(v, 1 / b[i]);
        }
    }
    for (const TXyz& q : P)
        if (!Finite(q)) return {};
    return MakeNurbs(P, p, U, {});
}

namespace {

struct TV2 {
    double x = 0, y = 0;
};

TV2 operator-(TV2 a, TV2 b) {
    return {a.x - b.x, a.y - b.y};
}
TV2 operator+(TV2 a, TV2 b) {
    return {a.x + b.x, a.y + b.y};
}
TV2 operator*(TV2 a, double s) {
    return {a.x * s, a.y * s};
}
double Dot2(TV2 a, TV2 b) {
    return a.x * b.x + a.y * b.y;
}
double Cross2(TV2 a, TV2 b) {
    return a.x * b.y - a.y * b.x;
}
double Len2(TV2 a) {
    return std::hypot(a.x, a.y);
}
bool Finite2(TV2 a) {
    return std::isfinite(a.x) && std::isfinite(a.y);
}

double DistToSegment2(TV2 p, TV2 a, TV2 b) {
    const TV2 ab = b - a, ap = p - a;
    const double l2 = Dot2(ab, ab);
    const double u = l2 > 0 ? std::clamp(Dot2(ap, ab) / l2, 0.0, 1.0) : 0.0;
    return Len2(ap - ab * u);
}

constexpr double kTwoPi = 6.283185307179586476925;

/// A line or an arc from `a` to `b`; arcs turn by `sweep` radians about `c`.
struct TPiece {
    TV2 a, b, c;
    double r = 0, start = 0, sweep = 0;
    bool arc = false, cw = false;

    /// The piece leaving `a` in unit direction `t` for `b`: an arc, or a line when it would be
    /// (nearly) straight.
    static TPiece Make(TV2 a, TV2 t, TV2 b) {
        TPiece p;
        p.a = a;
        p.b = b;
        const TV2 w = b - a;
        const double lw = Len2(w), nw = Cross2(t, w);
        // Radius |w|^2 / (2 |nw|) above a million chords: a line.
        if (!(std::fabs(nw) * 2e6 > lw)) return p;
        const double r = Dot2(w, w) / (2 * nw); // signed: left of t when > 0
        p.c = a + TV2{-t.y, t.x} * r;
        p.r = std::fabs(r);
        p.arc = true;
        p.cw = r < 0;
        p.start = std::atan2(a.y - p.c.y, a.x - p.c.x);
        const double end = std::atan2(b.y - p.c.y, b.x - p.c.x);
        p.sweep = std::fmod(p.cw ? p.start - end : end - p.start, kTwoPi);
        if (p.sweep < 0) p.sweep += kTwoPi;
        return p;
    }

    TV2 At(double s) const {
        if (!arc) return a + (b - a) * s;
        const double ang = start + (cw ? -1 : 1) * sweep * s;
        return c + TV2{std::cos(ang), std::sin(ang)} * r;
    }

    double Dist(TV2 p) const {
        if (!arc) return DistToSegment2(p, a, b);
        double phi = std::fmod(cw ? start - std::atan2(p.y - c.y, p.x - c.x)
                                  : std::atan2(p.y - c.y, p.x - c.x) - start,
                               kTwoPi);
        if (phi < 0) phi += kTwoPi;
        if (phi <= sweep) return std::fabs(Len2(p - c) - r);
        return std::min(Len2(p - a), Len2(p - b));
    }
};

/// The biarc from `a` (unit tangent ta) to `b` (unit tangent tb) whose two arcs have equal
/// tangent lengths; false when the tangents give none.
bool MakeBiarc(TV2 a, TV2 ta, TV2 b, TV2 tb, TPiece out[2]) {
    const TV2 v = b - a, t = ta + tb;
    const double vv = Dot2(v, v), vt = Dot2(v, t);
    const double q = Dot2(t, t) - 4; // <= 0 for unit tangents
    // The tangent length d solves (t.t - 4) d^2 - 2 (v.t) d + v.v = 0; this form of its positive
    // root stays accurate when the tangents are parallel.
    const double den = vt + std::sqrt(std::max(0.0, vt * vt - q * vv));
    if (!(vv > 0) || !(den > 1e-12 * std::sqrt(vv))) return false;
    const double d = vv / den;
    const TV2 q0 = a + ta * d, q1 = b - tb * d;
    const TV2 m = (q0 + q1) * 0.5, tm = q1 - q0;
    const double ltm = Len2(tm);
    if (!(ltm > 0) || !Finite2(m)) return false;
    out[0] = TPiece::Make(a, ta, m);
    out[1] = TPiece::Make(m, tm * (1 / ltm), b);
    return true;
}

/// The distance of p to the curve near the samples i-1 .. i+2 of `pts`: to the circle through
/// the three samples around the nearer half, which follows a smooth curve far closer than the
/// chords do.
double DistNearSamples(TV2 p, const TV2* pts, int npts, int i) {
    const double chord = DistToSegment2(p, pts[i], pts[i + 1]);
    const int j = std::clamp(Dot2(p - pts[i], pts[i + 1] - pts[i]) <
                                     0.5 * Dot2(pts[i + 1] - pts[i], pts[i + 1] - pts[i])
                                 ? i - 1
                                 : i,
                             0, npts - 3);
    const TV2 a = pts[j], b = pts[j + 1], c = pts[j + 2];
    const TV2 ab = b - a, ac = c - a;
    const double den = 2 * Cross2(ab, ac);
    const double lab = Dot2(ab, ab), lac = Dot2(ac, ac);
    // Nearly collinear samples: the chord is as good as a circle.
    if (!(std::fabs(den) > 1e-12 * std::max(lab, lac))) return chord;
    const TV2 centre = a + TV2{ac.y * lab - ab.y * lac, ab.x * lac - ac.x * lab} * (1 / den);
    const double d = std::fabs(Len2(p - centre) - Len2(a - centre));
    return std::isfinite(d) ? d : chord;
}

/// The largest distance between the pieces and the curve sampled at `pts` (its ends and
/// interior points in order): curve points to the nearest piece, and points along the pieces
/// to the curve.
double Deviation(const TPiece* pieces, int count, const TV2* pts, int npts) {
    double dev = 0;
    for (int i = 1; i + 1 < npts; ++i) {
        double d = HUGE_VAL;
        for (int k = 0; k < count; ++k)
            d = std::min(d, pieces[k].Dist(pts[i]));
        dev = std::max(dev, d);
    }
    constexpr int kBack = 8;
    for (int k = 0; k < count; ++k)
        for (int j = 1; j < kBack; ++j) {
            const TV2 p = pieces[k].At(double(j) / kBack);
            int best = 0;
            double d = HUGE_VAL;
            for (int i = 0; i + 1 < npts; ++i) {
                const double di = DistToSegment2(p, pts[i], pts[i + 1]);
                if (di < d) {
                    d = di;
                    best = i;
                }
            }
            dev = std::max(dev, npts >= 3 ? DistNearSamples(p, pts, npts, best) : d);
        }
    return std::isfinite(dev) ? dev : HUGE_VAL;
}

TArcPiece ToArcPiece(const TPiece& p) {
    TArcPiece o;
    o.x = p.b.x;
    o.y = p.b.y;
    if (p.arc) {
        o.arc = true;
        o.cx = p.c.x;
        o.cy = p.c.y;
        o.clockwise = p.cw;
    }
    return o;
}

} // namespace

std::vector<TArcPiece> FitArcs(const std::function<TXyz(double)>& f,
                               const std::function<TXyz(double)>& df, double t0, double t1,
                               double tolerance) {
    const auto xy = [&](double t) {
        const TXyz p = f(t);
        return TV2{p.x, p.y};
    };
    const TV2 end = xy(t1);
    const std::vector<TArcPiece> straight{TArcPiece{end.x, end.y, 0, 0, false, false}};
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return straight;
    const double tol = UsableTolerance(tolerance, CurveSize(f, t0, t1, true));
    if (!(tol > 0)) return straight;
    const double accept = 0.9 * tol;

    // The unit direction of the curve at t: the derivative, or where that is unusable (a cusp,
    // a zero-length tangent) the direction of a short chord through t.
    const auto direction = [&](double t) {
        const TXyz d = df(t);
        TV2 u{d.x, d.y};
        double l = Len2(u);
        if (!(l > 0) || !std::isfinite(l)) {
            const double h = (t1 - t0) * 1e-6;
            u = xy(std::min(t1, t + h)) - xy(std::max(t0, t - h));
            l = Len2(u);
            if (!(l > 0) || !std::isfinite(l)) return TV2{};
        }
        return u * (1 / l);
    };

    struct TSeg {
        double a, b;
        TV2 pa, pb, ta, tb;
    };
    constexpr int kIntervals = 24; // curve samples per checked piece, ends included
    std::vector<TArcPiece> out;
    const TV2 start = xy(t0);
    std::vector<TSeg> stack{{t0, t1, start, end, direction(t0), direction(t1)}};
    TV2 pts[kIntervals + 1];
    TPiece pieces[2];
    while (!stack.empty()) {
        const TSeg s = stack.back();
        stack.pop_back();
        pts[0] = s.pa;
        pts[kIntervals] = s.pb;
        for (int k = 1; k < kIntervals; ++k)
            pts[k] = xy(s.a + (s.b - s.a) * k / kIntervals);
        const bool last = out.size() + 2 * stack.size() + 2 >= kMaxArcPieces || TooShort(s.a, s.b);
        const bool tangents = Len2(s.ta) > 0 && Len2(s.tb) > 0;
        if (tangents && MakeBiarc(s.pa, s.ta, s.pb, s.tb, pieces) &&
            Deviation(pieces, 2, pts, kIntervals + 1) <= accept) {
            for (const TPiece& p : pieces)
                if (Len2(p.b - p.a) > 0) out.push_back(ToArcPiece(p));
            continue;
        }
        // Where arcs do not fit (a kink, a bad derivative) a chord may.
        TPiece line;
        line.a = s.pa;
        line.b = s.pb;
        if (last || Deviation(&line, 1, pts, kIntervals + 1) <= accept) {
            out.push_back(ToArcPiece(line));
            continue;
        }
        const double m = s.a + (s.b - s.a) * (kIntervals / 2) / kIntervals;
        const TV2 pm = pts[kIntervals / 2], tm = direction(m);
        stack.push_back({m, s.b, pm, s.pb, tm, s.tb});
        stack.push_back({s.a, m, s.pa, pm, s.ta, tm});
    }
    if (out.empty()) return straight;
    // The end is the curve's own point, not a rebuilt one.
    out.back().x = end.x;
    out.back().y = end.y;
    return out;
}
