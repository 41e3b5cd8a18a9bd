/*
 * Turns DXF object geometry into world coordinates and curves. FromExtrusion builds the object
 * coordinate system's axes from an extrusion direction, and ToWorld and WorldAngle map points and
 * angles through them. ExpandBulges works out each bulged segment's arc in object coordinates,
 * converts its centre and then all points with ToWorld, and places each run with SetRunStart. The
 * two interpolators build chord-length parameters and clamped knots, fill a collocation system
 * using FindSpan and Basis, and solve it. On any failure they leave ctrl and knots empty.
 */
#include "dxf/DxfGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// out must be a different array from a and b: out[0] is written before a[0] and b[0] are read for
// out[1].
void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A zero vector is left as it is instead of dividing by zero.
void Normalize(double v[3]) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}

} // namespace

TOcs TOcs::FromExtrusion(double x, double y, double z) {
    TOcs o;
    double n[3] = {x, y, z};
    const double l = std::sqrt(x * x + y * y + z * z);
    // The negated test also catches a NaN length, so zero and non-finite vectors keep the identity
    // system.
    if (!(l > 1e-12) || !std::isfinite(l)) return o;
    for (double& c : n)
        c /= l;
    // Only a direction within 1e-12 of +z stays identity. For -z, N=(0,0,-1) gives ax = Wy x N =
    // (-1,0,0) and ay = N x ax = (0,1,0): a mirrored x axis.
    if (n[2] > 1 - 1e-12) return o;
    // The arbitrary-axis rule: near the z axis the x axis is Wy x N, else Wz x N.
    static constexpr double wy[3] = {0, 1, 0}, wz[3] = {0, 0, 1};
    if (std::fabs(n[0]) < 1.0 / 64 && std::fabs(n[1]) < 1.0 / 64)
        Cross(wy, n, o.ax);
    else
        Cross(wz, n, o.ax);
    Normalize(o.ax);
    Cross(n, o.ax, o.ay);
    Normalize(o.ay);
    for (int i = 0; i < 3; ++i)
        o.az[i] = n[i];
    o.identity = false;
    // planar uses a much tighter tolerance (1e-9) than the 1/64 of the axis rule, so slightly
    // tilted normals lose circular arcs.
    o.planar = std::fabs(n[0]) < 1e-9 && std::fabs(n[1]) < 1e-9;
    o.flipped = o.planar && n[2] < 0;
    return o;
}

// The axes are the matrix columns, so this maps object coordinates to world and never the other
// way.
void TOcs::ToWorld(double& x, double& y, double& z) const {
    if (identity) return;
    const double wx = x * ax[0] + y * ay[0] + z * az[0];
    const double wy = x * ax[1] + y * ay[1] + z * az[1];
    const double wz = x * ax[2] + y * ay[2] + z * az[2];
    x = wx;
    y = wy;
    z = wz;
}

double TOcs::WorldAngle(double a) const {
    if (identity) return a;
    // The direction (cos a, sin a, 0) is rotated and its XY projection taken. For the flipped
    // system this gives (-cos a, sin a), which is the angle pi - a.
    const double dx = std::cos(a) * ax[0] + std::sin(a) * ay[0];
    const double dy = std::cos(a) * ax[1] + std::sin(a) * ay[1];
    return std::atan2(dy, dx);
}

void SetRunStart(TArcRun& run, std::int32_t after, std::int32_t before) {
    run.before = before;
    // before counts the run points already inserted ahead of this one. Example: after=3 and
    // before=50 gives start 54.
    run.start = after + 1 + before;
}

void ExpandBulges(std::vector<TStoredPoint>& pts, bool closed, const TOcs& ocs,
                  std::vector<TArcRun>& runs, std::vector<TSnapPoint>& snaps) {
    // The bulge of the closing segment sits on the last vertex; the duplicate of the first point
    // gives that segment its end. pts grows by one.
    if (closed && !pts.empty()) {
        TStoredPoint first = pts.front();
        pts.push_back(first);
    }
    std::int32_t before = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const TStoredPoint& p = pts[i];
        const TStoredPoint& q = pts[i + 1];
        const double b = p.bulge;
        // The bulge stored on p shapes the segment from p to q; zero or NaN bulges stay straight.
        if (b == 0 || !std::isfinite(b)) continue;
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double c = std::hypot(dx, dy);
        if (!(c > 0) || !std::isfinite(c)) continue; // zero-length chord: stays straight
        // Centre on the left of the chord for a positive bulge, at (c/2)(1 - b^2)/(2b).
        const double d = (c / 2) * (1 - b * b) / (2 * b);
        const double mx = (p.x + q.x) / 2 - d * dy / c;
        const double my = (p.y + q.y) / 2 + d * dx / c;
        const double r = std::hypot(p.x - mx, p.y - my);
        if (!(r > 0) || !std::isfinite(r) || !std::isfinite(mx) || !std::isfinite(my)) continue;
        // The bulge is tan(sweep/4), so the sweep is positive counterclockwise; b=1 gives pi.
        const double sweep = 4 * std::atan(b);
        const double a0 = std::atan2(p.y - my, p.x - mx);
        TArcRun run;
        run.count = 50;
        run.anzpunkte0 = 50;
        // Only arcs whose plane is the XY plane may be written as circular moves.
        run.createarcs = ocs.planar;
        run.setwid = p.setwid;
        run.wid = p.wid;
        run.a0 = a0;
        run.a1 = a0 + sweep;
        double cx = mx, cy = my, cz = p.z;
        ocs.ToWorld(cx, cy, cz);
        run.cx = cx;
        run.cy = cy;
        run.cz = cz;
        // With no rotation, the arc axes are r along world x and world y; the other components are
        // not set here.
        if (ocs.identity) {
            run.ux = r;
            run.vy = r;
        } else {
            run.ux = r * ocs.ax[0], run.uy = r * ocs.ax[1], run.uz = r * ocs.ax[2];
            run.vx = r * ocs.ay[0], run.vy = r * ocs.ay[1], run.vz = r * ocs.ay[2];
        }
        run.centerx = cx;
        run.centery = cy;
        // A negative sweep turns clockwise, and a flipped system reverses the turn as seen from
        // above.
        run.isg2 = (sweep < 0) != ocs.flipped;
        // The angles are mirrored to pi - a, matching what WorldAngle gives for a flipped system.
        run.winkel1 = ocs.flipped ? pi - run.a0 : run.a0;
        run.winkel2 = ocs.flipped ? pi - run.a1 : run.a1;
        SetRunStart(run, std::int32_t(i), before);
        before += run.count;
        runs.push_back(run);
        // The centre is snapped in world coordinates, already converted above.
        snaps.push_back({cx, cy, cz});
    }
    // Points are converted only after every arc was computed, because the bulge geometry needs
    // object coordinates.
    if (!ocs.identity)
        for (TStoredPoint& p : pts)
            ocs.ToWorld(p.x, p.y, p.z);
}

namespace {

/// The knot span index s with knots[s] <= t < knots[s + 1] inside [knots[p], knots[n + 1]],
/// the last non-empty span for t at the end.
int FindSpan(const std::vector<double>& U, int n, int p, double t) {
    // At or past the end, empty spans from repeated knots are skipped backwards so that the span
    // has length.
    if (t >= U[n + 1]) {
        int s = n;
        while (s > p && U[s] >= U[s + 1])
            --s;
        return s;
    }
    if (t <= U[p]) {
        int s = p;
        while (s < n && U[s] >= U[s + 1])
            ++s;
        return s;
    }
    // Binary search keeping U[lo] <= t < U[hi].
    int lo = p, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < U[mid])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

/// The non-zero basis functions N[s-p..s] at t (the Cox-de Boor triangle, iteratively).
void Basis(const std::vector<double>& U, int s, int p, double t, std::vector<double>& N,
           std::vector<double>& left, std::vector<double>& right) {
    N.assign(std::size_t(p) + 1, 0.0);
    left.assign(std::size_t(p) + 1, 0.0);
    right.assign(std::size_t(p) + 1, 0.0);
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - U[s + 1 - j];
        right[j] = U[s + j] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            // A zero denominator comes from repeated knots; that term counts as zero instead of
            // dividing.
            const double tmp = den != 0 ? N[r] / den : 0;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
}

} // namespace

void InterpolateFitPoints(const std::vector<TXyz>& fitIn, int& degree, std::vector<TXyz>& ctrl,
                          std::vector<double>& knots) {
    ctrl.clear();
    knots.clear();
    // Repeated points give no direction and a singular system: drop them.
    std::vector<TXyz> fit;
    for (const TXyz& f : fitIn)
        if (fit.empty() || f.x != fit.back().x || f.y != fit.back().y || f.z != fit.back().z)
            fit.push_back(f);
    const int m = int(fit.size());
    // With fewer than two distinct points, ctrl and knots stay empty and degree is not touched.
    if (m < 2) return;
    // Two points give degree 1 (a line), three give degree 2, and four or more give cubic.
    const int p = std::min(3, m - 1);
    std::vector<double> u(std::size_t(m), 0.0);
    double total = 0;
    for (int k = 1; k < m; ++k) {
        const double d = std::sqrt((fit[k].x - fit[k - 1].x) * (fit[k].x - fit[k - 1].x) +
                                   (fit[k].y - fit[k - 1].y) * (fit[k].y - fit[k - 1].y) +
                                   (fit[k].z - fit[k - 1].z) * (fit[k].z - fit[k - 1].z));
        total += d;
        u[k] = total;
    }
    if (!(total > 0) || !std::isfinite(total)) return;
    for (double& v : u)
        v /= total;
    // The last parameter is forced to exactly 1 against rounding, so it lands on the clamped end.
    u[m - 1] = 1;
    // Averaged knots: clamped ends, interior knots the mean of p consecutive parameters.
    std::vector<double> U(std::size_t(m + p + 1), 0.0);
    // Example m=5, p=3: U has 9 knots, U[0..3]=0, U[5..8]=1, and the only interior knot is
    // U[4]=(u1+u2+u3)/3.
    for (int j = m; j < m + p + 1; ++j)
        U[j] = 1;
    for (int j = 1; j <= m - 1 - p; ++j) {
        double s = 0;
        for (int i = j; i < j + p; ++i)
            s += u[i];
        U[j + p] = s / p;
    }
    // The collocation matrix is banded (row k: columns span-p .. span) and totally positive,
    // so elimination without pivoting is stable. Rows are kept as full-width bands.
    const int w = 2 * p + 1;
    // Each row stores columns k-p to k+p, so the column offset c-k+p lies in 0..2p.
    std::vector<double> A(std::size_t(m) * w, 0.0); // A[k][c] at k*w + (c - k + p)
    auto at = [&](int k, int c) -> double& { return A[std::size_t(k) * w + (c - k + p)]; };
    std::vector<double> N, left, right;
    for (int k = 0; k < m; ++k) {
        const int s = FindSpan(U, m - 1, p, u[k]);
        Basis(U, s, p, u[k], N, left, right);
        for (int j = 0; j <= p; ++j) {
            const int c = s - p + j;
            if (c - k >= -p && c - k <= p) at(k, c) += N[j];
        }
    }
    std::vector<TXyz> rhs = fit;
    for (int k = 0; k < m; ++k) {
        const double piv = at(k, k);
        // A vanishing pivot gives up, leaving ctrl empty.
        if (!(std::fabs(piv) > 1e-300)) return;
        for (int r = k + 1; r <= std::min(m - 1, k + p); ++r) {
            const double f = at(r, k) / piv;
            if (f == 0) continue;
            for (int c = k; c <= std::min(m - 1, k + p); ++c)
                at(r, c) -= f * at(k, c);
            rhs[r].x -= f * rhs[k].x;
            rhs[r].y -= f * rhs[k].y;
            rhs[r].z -= f * rhs[k].z;
        }
    }
    ctrl.assign(std::size_t(m), TXyz{});
    for (int k = m - 1; k >= 0; --k) {
        TXyz v = rhs[k];
        for (int c = k + 1; c <= std::min(m - 1, k + p); ++c) {
            v.x -= at(k, c) * ctrl[c].x;
            v.y -= at(k, c) * ctrl[c].y;
            v.z -= at(k, c) * ctrl[c].z;
        }
        const double piv = at(k, k);
        ctrl[k] = {v.x / piv, v.y / piv, v.z / piv};
        if (!std::isfinite(ctrl[k].x) || !std::isfinite(ctrl[k].y) || !std::isfinite(ctrl[k].z)) {
            ctrl.clear();
            return;
        }
    }
    // degree is written only on success, so callers see the old value when ctrl comes back empty.
    degree = p;
    knots = std::move(U);
}

void InterpolateWithEndTangents(const std::vector<TXyz>& fitIn, TXyz d0, TXyz d1,
                                std::vector<TXyz>& ctrl, std::vector<double>& knots) {
    ctrl.clear();
    knots.clear();
    std::vector<TXyz> fit;
    for (const TXyz& f : fitIn)
        if (fit.empty() || f.x != fit.back().x || f.y != fit.back().y || f.z != fit.back().z)
            fit.push_back(f);
    const int n = int(fit.size()) - 1; // points Q0 ... Qn
    // This accepts 2 to 401 distinct points; beyond that the dense solve below is not attempted.
    if (n < 1 || n > 400) return;
    const auto len = [](TXyz v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    const double l0 = len(d0), l1 = len(d1);
    if (!(l0 > 0) || !(l1 > 0) || !std::isfinite(l0) || !std::isfinite(l1)) return;
    std::vector<double> u(std::size_t(n + 1), 0.0);
    double total = 0;
    for (int k = 1; k <= n; ++k) {
        total += len({fit[k].x - fit[k - 1].x, fit[k].y - fit[k - 1].y, fit[k].z - fit[k - 1].z});
        u[k] = total;
    }
    if (!(total > 0) || !std::isfinite(total)) return;
    for (double& v : u)
        v /= total;
    u[n] = 1;
    // Cubic, n + 3 control points: the two ends, one on each end tangent, and n - 1 solved
    // so that the curve passes through the inner points. Interior knots average the
    // parameters three at a time.
    const int p = 3, nc = n + 3;
    std::vector<double> U(std::size_t(nc + p + 1), 0.0);
    for (int j = nc; j < nc + p + 1; ++j)
        U[j] = 1;
    for (int j = 1; j <= n - 1; ++j)
        U[j + p] = (u[j - 1] + u[j] + u[j + 1]) / 3;
    // The derivative at the ends has the length of the whole curve in this parameter.
    const TXyz D0{d0.x / l0 * total, d0.y / l0 * total, d0.z / l0 * total};
    const TXyz D1{d1.x / l1 * total, d1.y / l1 * total, d1.z / l1 * total};
    ctrl.assign(std::size_t(nc), TXyz{});
    ctrl[0] = fit[0];
    ctrl[nc - 1] = fit[n];
    // A clamped cubic has C'(0) = p/U[p+1] (P1 - P0), so P1 = P0 + U[p+1]/p * D0. The end uses the
    // same relation mirrored.
    const double a = U[p + 1] / p, b = (1 - U[nc - 1]) / p;
    ctrl[1] = {fit[0].x + a * D0.x, fit[0].y + a * D0.y, fit[0].z + a * D0.z};
    ctrl[nc - 2] = {fit[n].x - b * D1.x, fit[n].y - b * D1.y, fit[n].z - b * D1.z};
    const int unknown = n - 1; // control points 2 ... n
    if (unknown > 0) {
        std::vector<double> A(std::size_t(unknown) * unknown, 0.0);
        std::vector<TXyz> rhs(static_cast<std::size_t>(unknown));
        std::vector<double> N, left, right;
        for (int k = 1; k <= n - 1; ++k) {
            const int s = FindSpan(U, nc - 1, p, u[k]);
            Basis(U, s, p, u[k], N, left, right);
            TXyz r = fit[k];
            for (int j = 0; j <= p; ++j) {
                const int c = s - p + j;
                // Control points 2..n are the unknowns; known end points are moved to the
                // right-hand side.
                if (c >= 2 && c <= n) {
                    A[std::size_t(k - 1) * unknown + (c - 2)] += N[j];
                } else if (c >= 0 && c < nc) {
                    r.x -= N[j] * ctrl[c].x;
                    r.y -= N[j] * ctrl[c].y;
                    r.z -= N[j] * ctrl[c].z;
                }
            }
            rhs[k - 1] = r;
        }
        // Small and dense: elimination with partial pivoting.
        for (int c = 0; c < unknown; ++c) {
            int best = c;
            for (int r = c + 1; r < unknown; ++r)
                if (std::fabs(A[std::size_t(r) * unknown + c]) >
                    std::fabs(A[std::size_t(best) * unknown + c]))
                    best = r;
            // A singular system leaves ctrl empty.
            if (!(std::fabs(A[std::size_t(best) * unknown + c]) > 1e-300)) {
                ctrl.clear();
                return;
            }
            if (best != c) {
                for (int j = 0; j < unknown; ++j)
                    std::swap(A[std::size_t(best) * unknown + j], A[std::size_t(c) * unknown + j]);
                std::swap(rhs[best], rhs[c]);
            }
            for (int r = c + 1; r < unknown; ++r) {
                const double f = A[std::size_t(r) * unknown + c] / A[std::size_t(c) * unknown + c];
                if (f == 0) continue;
                for (int j = c; j < unknown; ++j)
                    A[std::size_t(r) * unknown + j] -= f * A[std::size_t(c) * unknown + j];
                rhs[r].x -= f * rhs[c].x;
                rhs[r].y -= f * rhs[c].y;
                rhs[r].z -= f * rhs[c].z;
            }
        }
        for (int r = unknown - 1; r >= 0; --r) {
            TXyz v = rhs[r];
            for (int j = r + 1; j < unknown; ++j) {
                const double f = A[std::size_t(r) * unknown + j];
                v.x -= f * ctrl[j + 2].x;
                v.y -= f * ctrl[j + 2].y;
                v.z -= f * ctrl[j + 2].z;
            }
            const double piv = A[std::size_t(r) * unknown + r];
            ctrl[r + 2] = {v.x / piv, v.y / piv, v.z / piv};
        }
    }
    // Rounding can still produce infinities; any non-finite control point empties the result.
    for (const TXyz& c : ctrl)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
            ctrl.clear();
            return;
        }
    knots = std::move(U);
}
