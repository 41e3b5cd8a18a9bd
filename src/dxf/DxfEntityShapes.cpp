// The points of the objects whose shape is computed: arcs and circles, ellipses, splines,
// dimensions and viewports.

#include "dxf/DxfReaderImpl.h"

#include <algorithm>
#include <cmath>

using namespace dxfread;

// Builds a circle (0 to 360 degrees) or an arc from its start and end angles in the extrusion's
// object coordinate system (OCS). It stores a hidden centre point and, for an arc, two hidden end
// points, then appends a 101-point run that sweeps along the OCS axes.
void TDxfReader::MakeArc(tpoly& p, bool circle) {
    const TOcs ocs = TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez);
    double w1 = circle ? 0 : s_.start, w2 = circle ? 360 : s_.end;
    // An arc that crosses zero degrees still runs counterclockwise: start 350 and end 10 give w2 =
    // 370, a 20-degree sweep.
    if (!circle && !(w2 > w1)) w2 += 360;
    // The centre as stored: world coordinates.
    double cx = p.cx, cy = p.cy, cz = p.cz;
    ocs.ToWorld(cx, cy, cz);
    TStoredPoint& c = Add(cx, cy, cz);
    c.linex = s_.lx;
    c.liney = s_.ly;
    c.linez = s_.lz;
    c.donotdraw = true;
    snaps_.push_back({cx, cy, cz});
    const double r = p.radius;
    TArcRun run;
    run.count = 101;
    run.anzpunkte0 = 101;
    run.degrees = true;
    run.a0 = w1;
    run.a1 = w2;
    run.radiusline = p.radiuslinenr;
    run.marks = circle ? TArcRun::Quadrants : TArcRun::Middle;
    run.createarcs = ocs.planar;
    run.isg2 = ocs.flipped;
    run.cx = cx, run.cy = cy, run.cz = cz;
    // u and v are the OCS x and y axes scaled by the radius, so the point at angle a is c +
    // cos(a)·u + sin(a)·v. This holds whatever the extrusion is.
    run.ux = r * ocs.ax[0], run.uy = r * ocs.ax[1], run.uz = r * ocs.ax[2];
    run.vx = r * ocs.ay[0], run.vy = r * ocs.ay[1], run.vz = r * ocs.ay[2];
    run.centerx = cx;
    run.centery = cy;
    if (!circle) {
        // With a flipped OCS the stored angles are mirrored: a start of 30 becomes 150.
        run.winkel1 = ocs.flipped ? 180 - w1 : w1;
        run.winkel2 = ocs.flipped ? 180 - w2 : w2;
        for (int h = 0; h < 2; ++h) {
            // Degrees to radians. With w1 = 90 the point is c + v, one radius along the OCS y
            // axis.
            const double a = (h == 0 ? w1 : w2) * pi / 180;
            TStoredPoint& e = Add(cx + std::cos(a) * run.ux + std::sin(a) * run.vx,
                                  cy + std::cos(a) * run.uy + std::sin(a) * run.vy,
                                  cz + std::cos(a) * run.uz + std::sin(a) * run.vz);
            e.mode = 3;
            e.linex = h == 0 ? p.winkel1linenr : p.winkel2linenr;
            e.donotdraw = true;
        }
    }
    p.cx = cx, p.cy = cy, p.cz = cz;
    // Passes the index of the last point added: the centre for a circle, the end point for an arc.
    SetRunStart(run, std::int32_t(pts_.size()) - 1, 0);
    runs_.push_back(run);
}

// Here the start and end parameters are radians, and an end at or before the start gains 2π. The
// radii and the major-axis angle go into det_ before the zero-length check, so they are set even
// when nothing is drawn.
void TDxfReader::MakeEllipse(tpoly& p) {
    double t0 = s_.start, t1 = s_.end;
    if (!(t1 > t0)) t1 += 2 * pi;
    const double r1 = std::sqrt(s_.mx * s_.mx + s_.my * s_.my + s_.mz * s_.mz);
    const double ratio = p.radius;
    det_.radius1 = r1;
    det_.radius2 = r1 * ratio;
    det_.radius3 = std::atan2(s_.my, s_.mx);
    if (!(r1 > 0) || !std::isfinite(r1)) return; // a zero axis draws nothing
    const TOcs ocs = TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez);
    // The minor axis: N x major, scaled to the ratio (N = (0, 0, -1) turns the ellipse over).
    const double* n = ocs.az;
    // The minor axis is n × major, times the ratio. For n = (0,0,1), major (2,0,0) and ratio 0.5
    // this gives (0,1,0).
    double vx = (n[1] * s_.mz - n[2] * s_.my) * ratio;
    double vy = (n[2] * s_.mx - n[0] * s_.mz) * ratio;
    double vz = (n[0] * s_.my - n[1] * s_.mx) * ratio;
    TStoredPoint& c = Add(p.cx, p.cy, p.cz);
    c.linex = s_.lx, c.liney = s_.ly, c.linez = s_.lz;
    c.donotdraw = true;
    snaps_.push_back({p.cx, p.cy, p.cz});
    TStoredPoint& m = Add(p.cx + s_.mx, p.cy + s_.my, p.cz + s_.mz);
    m.linex = s_.mlx, m.liney = s_.mly, m.linez = s_.mlz;
    m.donotdraw = true;
    TStoredPoint& mi = Add(p.cx + vx, p.cy + vy, p.cz + vz);
    mi.mode = 2;
    mi.linex = p.radiuslinenr;
    mi.donotdraw = true;
    TArcRun run;
    run.count = 101;
    run.cx = p.cx, run.cy = p.cy, run.cz = p.cz;
    // Only exactly equal radii with a sweep from 0 to within 1e-5 of 2π count as full. Such a
    // circle uses axes of length r1 along world X and Y, not along the major axis.
    if (det_.radius1 == det_.radius2 && t0 == 0 && std::fabs(t1 - 2 * pi) < 1e-5) {
        // A full circle: points and attributes of a CIRCLE, so it is cut as one.
        p.radius = r1;
        run.degrees = true;
        run.a0 = 0;
        run.a1 = 360;
        run.ux = r1, run.vy = r1;
        run.createarcs = true;
        run.anzpunkte0 = 101;
        run.marks = TArcRun::Quadrants;
        run.radiusline = p.radiuslinenr;
        run.centerx = p.cx;
        run.centery = p.cy;
    } else {
        // A true ellipse keeps its parameters in radians, because degrees is not set.
        run.a0 = t0;
        run.a1 = t1;
        run.ux = s_.mx, run.uy = s_.my, run.uz = s_.mz;
        run.vx = vx, run.vy = vy, run.vz = vz;
    }
    SetRunStart(run, std::int32_t(pts_.size()) - 1, 0);
    runs_.push_back(run);
}

// Samples the curve at count evenly spaced parameters from Start to End. The last one is End
// itself, so the curve closes without rounding drift. With count 100 there are 99 intervals, and
// sample 50 sits at lo + (hi−lo)·50/99.
void TDxfReader::SampleNurbs(std::int32_t nurbs, int count, std::vector<TStoredPoint>& out) {
    const TNurbs& c = d_.nurbs_[std::size_t(nurbs)];
    const double lo = c.Start(), hi = c.End();
    TDxfCurve curve;
    curve.kind = TDxfCurve::Spline;
    curve.nurbs = nurbs;
    curve.t0 = lo;
    curve.t1 = hi;
    curve.samples = count - 1;
    const std::size_t first = out.size();
    for (int i = 0; i < count; ++i) {
        const TXyz q = c.At(i == count - 1 ? hi : lo + (hi - lo) * i / (count - 1));
        TStoredPoint s;
        s.x = q.x, s.y = q.y, s.z = q.z;
        out.push_back(s);
    }
    // Only the first sample carries the index of the curve record, which is appended right after
    // it.
    out[first].curve = std::int32_t(d_.curves_.size());
    d_.curves_.push_back(curve);
}

// Control points win when there are at least two; otherwise two or more fit points are used. A
// curve that is not valid is neither stored nor sampled, but its handles are still added.
void TDxfReader::MakeSpline(tpoly& p) {
    TNurbs curve;
    if (ctrl_.size() >= 2) {
        curve = MakeNurbs(ctrl_, s_.degree, knots_, weights_);
    } else if (fit_.size() >= 2) {
        // Fit points only: the curve CAD programs draw through them, with the end tangents
        // where the file gives them.
        const TXyz t0{s_.tan0[0], s_.tan0[1], s_.tan0[2]}, t1{s_.tan1[0], s_.tan1[1], s_.tan1[2]};
        curve = CadFitPointSpline(fit_, s_.tan0Given ? &t0 : nullptr, s_.tan1Given ? &t1 : nullptr);
    }
    if (curve.Valid()) {
        d_.nurbs_.push_back(std::move(curve));
        SampleNurbs(std::int32_t(d_.nurbs_.size()) - 1, 100, pts_);
    }
    // Handles: the control points, or for a fit-point spline its fit points.
    const bool useCtrl = !ctrl_.empty();
    // A single control point still selects the control handles, even if fit points exist.
    const auto& hs = useCtrl ? ctrl_ : fit_;
    const auto* lines = useCtrl ? ctrlLines_ : fitLines_;
    for (std::size_t i = 0; i < hs.size(); ++i) {
        TStoredPoint& h = Add(hs[i].x, hs[i].y, hs[i].z);
        h.linex = lines[0][i], h.liney = lines[1][i], h.linez = lines[2][i];
        h.donotdraw = true;
    }
    (void)p;
}

void TDxfReader::MakeDimension(tpoly& p) {
    if (s_.dim42Given) {
        char buf[400];
        // The measured value is written in fixed notation with 4 decimals: 12.5 becomes "12.5000".
        // On a formatting error the text is left unchanged.
        auto res = std::to_chars(buf, buf + sizeof buf, s_.dim42, std::chars_format::fixed, 4);
        if (res.ec == std::errc()) det_.messuaretxt.assign(buf, res.ptr);
    }
    // Folds negative codes into 0–7: −1 gives (−1 + 8) % 8 = 7, which is drawn as linear.
    const int type = ((det_.dimtyp % 8) + 8) % 8;
    auto add = [&](double x, double y, double z) -> TStoredPoint& { return Add(x, y, z); };
    if (type == 0 || type == 1 || type == 7) {
        const double dx = det_.cx4 - det_.cx3, dy = det_.cy4 - det_.cy3, dz = det_.cz4 - det_.cz3;
        const double dd = dx * dx + dy * dy + dz * dz;
        if (!(dd > 0) || !std::isfinite(dd)) return;
        // A and B: feet of points 13 and 14 on the dimension line through point 10.
        const double fa =
            ((det_.cx3 - p.cx) * dx + (det_.cy3 - p.cy) * dy + (det_.cz3 - p.cz) * dz) / dd;
        const double fb =
            ((det_.cx4 - p.cx) * dx + (det_.cy4 - p.cy) * dy + (det_.cz4 - p.cz) * dz) / dd;
        const double ax = p.cx + fa * dx, ay = p.cy + fa * dy, az = p.cz + fa * dz;
        const double bx = p.cx + fb * dx, by = p.cy + fb * dy, bz = p.cz + fb * dz;
        // The path is 13→A, then a jump to 14 and on to B, then a jump back to A for the arrowed
        // dimension line A→B.
        add(det_.cx3, det_.cy3, det_.cz3);
        add(ax, ay, az);
        add(det_.cx4, det_.cy4, det_.cz4).moveonly = true;
        add(bx, by, bz);
        add(ax, ay, az).moveonly = true;
        TStoredPoint& b = add(bx, by, bz);
        b.botharrows = 3;
        b.doadddimtexthere = true;
    } else if (type == 2 || type == 5) {
        det_.addtextmode = 3;
        // The radius is the XY distance from point 10 to point 15. The arc is drawn at point 15's
        // z.
        const double r = std::hypot(p.cx - det_.cx5, p.cy - det_.cy5);
        if (!(r > 0) || !std::isfinite(r)) return;
        p.radius = r;
        double a1 = std::atan2(det_.cy3 - det_.cy5, det_.cx3 - det_.cx5);
        double a2 = std::atan2(det_.cy4 - det_.cy5, det_.cx4 - det_.cx5);
        const double a0 = std::atan2(p.cy - det_.cy5, p.cx - det_.cx5);
        const bool between = a0 >= std::min(a1, a2) && a0 <= std::max(a1, a2);
        const double *first = &det_.cx3, *firsty = &det_.cy3, *firstz = &det_.cz3;
        const double *second = &det_.cx4, *secondy = &det_.cy4, *secondz = &det_.cz4;
        // If point 10's angle lies outside the two extension angles, the other arc is taken. For
        // a1 = 0, a2 = π/2 and a0 = π, the sweep runs from 2.5π down to 0 and passes π, and the
        // end points swap.
        if (!between) {
            const double b1 = a2 + 2 * pi, b2 = a1;
            a1 = b1;
            a2 = b2;
            std::swap(first, second);
            std::swap(firsty, secondy);
            std::swap(firstz, secondz);
        }
        add(*first, *firsty, *firstz);
        for (int i = 0; i <= 100; ++i) {
            const double a = a1 + i * (a2 - a1) / 100;
            add(det_.cx5 + r * std::cos(a), det_.cy5 + r * std::sin(a), det_.cz5);
        }
        add(*second, *secondy, *secondz).doadddimtexthere = true;
    } else if (type == 3 || type == 4) {
        det_.addtextmode = type == 3 ? 1 : 2;
        // A leader from point 15 to point 10. When the two coincide, nothing is added.
        if (det_.cx5 == p.cx && det_.cy5 == p.cy && det_.cz5 == p.cz) return;
        add(det_.cx5, det_.cy5, det_.cz5);
        TStoredPoint& q = add(p.cx, p.cy, p.cz);
        q.doadddimtexthere = true;
        if (type == 3)
            q.botharrows = 3;
        else
            p.arrowhead = true;
    } else if (type == 6) {
        const double x13 = det_.cx3, y13 = det_.cy3, x14 = det_.cx4, y14 = det_.cy4;
        add(x13, y13, det_.cz3);
        // The leader bends along the axis with the larger change; a tie counts as vertical. For 13
        // = (0,0) and 14 = (1,5) the points are (0,0), (0,4.2), then text at (1,4.6), then (1,5).
        if (std::fabs(y14 - y13) >= std::fabs(x14 - x13)) {
            const bool up = y14 > y13;
            add(x13, up ? y14 - 0.8 : y14 + 0.8, det_.cz3);
            add(x14, up ? y14 - 0.4 : y14 + 0.4, det_.cz4).doadddimtexthere = true;
            det_.dimtextrotate = 90;
        } else {
            const bool right = x14 > x13;
            add(right ? x14 - 0.8 : x14 + 0.8, y13, det_.cz3);
            add(right ? x14 - 0.4 : x14 + 0.4, y14, det_.cz4).doadddimtexthere = true;
        }
        add(x14, y14, det_.cz4);
    }
}

// Viewports with id 1 add nothing. Otherwise a closed rectangle of width widx and height widy is
// drawn around the centre. The right edge uses line l40 and the top edge uses l41.
void TDxfReader::MakeViewport(tpoly& p) {
    if (det_.viewid == 1) return;
    const double hw = det_.widx / 2, hh = det_.widy / 2;
    TStoredPoint& c1 = Add(p.cx - hw, p.cy - hh, p.cz);
    c1.linex = s_.lx;
    c1.liney = s_.ly;
    // Every corner has value lines, so that each can be picked and dragged.
    TStoredPoint& c2 = Add(p.cx + hw, p.cy - hh, p.cz);
    c2.linex = s_.l40;
    c2.liney = s_.ly;
    TStoredPoint& c3 = Add(p.cx + hw, p.cy + hh, p.cz);
    c3.linex = s_.l40;
    c3.liney = s_.l41;
    TStoredPoint& c4 = Add(p.cx - hw, p.cy + hh, p.cz);
    c4.linex = s_.lx;
    c4.liney = s_.l41;
    // This repeats the first corner to close the outline. It has no value lines, so it cannot be
    // picked.
    Add(p.cx - hw, p.cy - hh, p.cz);
    TStoredPoint& centre = Add(p.cx, p.cy, p.cz);
    centre.linex = s_.l12;
    centre.liney = s_.l22;
    centre.donotdraw = true;
    // Two hidden handles sit a quarter of the height above and below the centre. For widy 2 they
    // are at ±0.5.
    for (int sgn : {1, -1}) {
        TStoredPoint& h = Add(p.cx, p.cy + sgn * det_.widy / 4, p.cz);
        h.linex = s_.l45;
        h.donotdraw = true;
    }
}
