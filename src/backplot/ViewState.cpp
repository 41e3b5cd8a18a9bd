/*
 * Builds the backplot view from its state and maps toolpath records to screen pixels and back.
 * BuildViewMatrix composes Z scale, rotations, zoom and pan into one matrix. ProjectPoint,
 * ComputeBounds and ComputeExtent run records through that matrix or through its rotation part,
 * and ScreenToProgram uses the adjugate to go back. The standard views and the rotate and zoom
 * steps change the state; FitAll or FitToExtent then set zoom and pan, with FitAll relying on a
 * repaint callback to measure the result.
 */
#include "backplot/ViewState.h"

#include <algorithm>
#include <cmath>

void viewstate_detail::TurnByRotaryAxes(double& x, double& y, double& z, double a, double b,
                                        double c) {
    // Each turn is skipped when its angle is zero. The turns apply in order, a about X, then b
    // about Y, then c about Z, each acting on the result of the one before.
    constexpr double degree = std::numbers::pi / 180;
    if (a != 0) {
        const double ca = std::cos(a * degree), sa = std::sin(a * degree);
        const double y0 = y, z0 = z;
        y = y0 * ca - z0 * sa;
        z = z0 * ca + y0 * sa;
    }
    if (b != 0) {
        const double cb = std::cos(b * degree), sb = std::sin(b * degree);
        const double x0 = x, z0 = z;
        x = x0 * cb - z0 * sb;
        z = z0 * cb + x0 * sb;
    }
    if (c != 0) {
        const double cc = std::cos(c * degree), sc = std::sin(c * degree);
        const double x0 = x, y0 = y;
        x = x0 * cc - y0 * sc;
        y = y0 * cc + x0 * sc;
    }
}

TViewTransform BuildViewMatrix(const TViewState& view, int width, int height) {
    TViewTransform t;
    // Order matters: with row vectors, each later factor applies after the earlier ones. A point
    // is Z-scaled, turned about Y, then Z, then X, then zoomed, then moved.
    tmat44 m = IdentityMatrix();
    m = Multiply(m, ZScaleMatrix(view.skalz));
    m = Multiply(m, RotationYMatrix(view.rotyv));
    m = Multiply(m, RotationZMatrix(view.rotzv));
    m = Multiply(m, RotationXMatrix(view.rotxv));
    // rot is taken before zoom and pan, so the axis tripod and ComputeExtent see only the
    // orientation.
    t.rot = m;
    m = Multiply(m, ScaleMatrix(view.zoom));
    // width / 2 is integer division, so an 801-pixel window centres at 400, not 400.5.
    m = Multiply(m, TranslationMatrix(width / 2 + view.tx, height / 2 + view.ty, 0));
    t.lastmat = m;
    // The adjugate is enough here, because ScreenToProgram divides by w, which cancels the
    // determinant.
    t.lastinvert = Adjugate(m);
    t.width = width;
    t.height = height;
    return t;
}

bool ScreenToProgram(const tmat44& lastinvert, double X, double Y, TProgramPoint& out) {
    // The screen point is taken at depth 0, so the result lies on the plane z' = 0.
    const TVec4 p = TransformPoint(lastinvert, X, Y, 0);
    // w is zero when the matrix was singular, for example at zoom 0, and then no point can be
    // recovered.
    if (p.w == 0 || !std::isfinite(p.w)) return false;
    out = {p.x / p.w, p.y / p.w, p.z / p.w};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

TScreenBounds ComputeBounds(const TBackplotLine* records, std::size_t count, const tmat44& m) {
    TScreenBounds b;
    TScreenPoint p;
    for (std::size_t i = 0; i < count; ++i)
        if (CountsForBounds(records[i]) && ProjectPoint(m, records[i], p)) b.Extend(p);
    return b;
}

TScreenBounds ComputeBounds(const TDynaArray<TBackplotLine>& lines, const tmat44& m) {
    TScreenBounds b;
    lines.Snapshot().ForEachChunk(0, lines.count(),
                                  [&](const TBackplotLine* records, std::size_t n, std::size_t) {
                                      const TScreenBounds part = ComputeBounds(records, n, m);
                                      // A chunk with no counted record is skipped, so it cannot
                                      // add a spurious corner at (0, 0).
                                      if (!part.minxs) return;
                                      b.Extend(TScreenPoint{part.minx, part.miny});
                                      b.Extend(TScreenPoint{part.maxx, part.maxy});
                                  });
    return b;
}

namespace {

void ExtendExtent(TViewExtent& e, const TBackplotLine* records, std::size_t count,
                  const tmat44& m) {
    for (std::size_t i = 0; i < count; ++i) {
        const TBackplotLine& r = records[i];
        if (!CountsForBounds(r)) continue;
        // Same point as ProjectPoint computes, but sx and sy stay unrounded and unclamped and are
        // not divided by w.
        double x = r.x + r.u, y = r.y + r.v, z = r.z + r.w;
        if (r.a != 0 || r.b != 0 || r.c != 0)
            viewstate_detail::TurnByRotaryAxes(x, y, z, r.a, r.b, r.c);
        const double sx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const double sy = x * m[1] + y * m[5] + z * m[9] + m[13];
        // Non-finite points are skipped rather than clamped, so one bad record cannot widen the
        // extent.
        if (!std::isfinite(sx) || !std::isfinite(sy)) continue;
        // The first counted point sets all four limits; starting from 0 instead would pull the
        // extent toward the origin.
        if (!e.any) {
            e = {sx, sx, sy, sy, true};
            continue;
        }
        e.minx = std::min(e.minx, sx);
        e.maxx = std::max(e.maxx, sx);
        e.miny = std::min(e.miny, sy);
        e.maxy = std::max(e.maxy, sy);
    }
}

} // namespace

TViewExtent ComputeExtent(const TBackplotLine* records, std::size_t count, const tmat44& m) {
    TViewExtent e;
    ExtendExtent(e, records, count, m);
    return e;
}

TViewExtent ComputeExtent(const TDynaArray<TBackplotLine>& lines, const tmat44& m) {
    TViewExtent e;
    lines.Snapshot().ForEachChunk(0, lines.count(),
                                  [&](const TBackplotLine* records, std::size_t n, std::size_t) {
                                      ExtendExtent(e, records, n, m);
                                  });
    return e;
}

bool FitToExtent(TViewState& view, int width, int height, const TViewExtent& extent) {
    if (!extent.any || width <= 0 || height <= 0) return false;
    // Leaves a 25-pixel margin on each side; max(1, ...) keeps a tiny window from giving zero or
    // negative room.
    const double w = std::max(1, width - 50), h = std::max(1, height - 50);
    const double sx = extent.maxx - extent.minx, sy = extent.maxy - extent.miny;
    // zoom stays HUGE_VAL unless a side has positive size. For a single point it stays infinite,
    // so view.zoom is kept and only the centring below applies. Example: an extent of 10 x 5 in a
    // 450 x 250 window gives min(400/10, 200/5) = 40.
    double zoom = HUGE_VAL;
    if (sx > 0) zoom = std::min(zoom, w / sx);
    if (sy > 0) zoom = std::min(zoom, h / sy);
    if (std::isfinite(zoom) && zoom > 0) view.zoom = zoom;
    // Moves the extent's centre, scaled by the zoom, to the window centre, since BuildViewMatrix
    // adds tx and ty after zooming.
    view.tx = -(extent.minx + extent.maxx) / 2 * view.zoom;
    view.ty = -(extent.miny + extent.maxy) / 2 * view.zoom;
    return true;
}

void ApplyStandardView(TViewState& view, TStandardView which) {
    constexpr double pi = std::numbers::pi;
    struct Row {
        double rotxv, rotzv, rotyv;
    };
    // The rows follow the enum order, which the index cast below relies on.
    static constexpr Row rows[] = {
        {pi, 0, 0},                 // Top
        {0, pi, 0},                 // Bottom
        {pi / 2, 0, 0},             // Front
        {pi / 2, pi, 0},            // Back
        {pi / 2, 1.5 * pi, 0},      // Right
        {pi / 2, pi / 2, 0},        // Left
        {2.625 * pi, 1.75 * pi, 0}, // Iso
        {1.5 * pi, 0, pi / 2},      // LatheRadius
        {1.5 * pi, 0, pi / 2},      // LatheDiameter
    };
    const Row& r = rows[static_cast<int>(which)];
    view.rotxv = r.rotxv;
    view.rotzv = r.rotzv;
    view.rotyv = r.rotyv;
    view.skalz = 1;
    // The other views leave diametermode as it was.
    if (which == TStandardView::LatheRadius) view.diametermode = false;
    if (which == TStandardView::LatheDiameter) view.diametermode = true;
}

bool ParseStandardView(std::string_view name, TStandardView& out) {
    struct Entry {
        std::string_view name;
        TStandardView view;
    };
    static constexpr Entry entries[] = {
        {"xy", TStandardView::Top},
        {"yx", TStandardView::Bottom},
        {"xz", TStandardView::Front},
        {"zx", TStandardView::Back},
        {"yz", TStandardView::Right},
        {"zy", TStandardView::Left},
        {"iso", TStandardView::Iso},
        {"lathe-radius", TStandardView::LatheRadius},
        {"lathe-diameter", TStandardView::LatheDiameter},
    };
    for (const Entry& e : entries)
        if (e.name == name) {
            out = e.view;
            return true;
        }
    return false;
}

void RotateView(TViewState& view, TRotateStep step) {
    // 16 steps make half a turn.
    constexpr double s = std::numbers::pi / 16;
    switch (step) {
    case TRotateStep::Left:
        view.rotzv -= s;
        break;
    case TRotateStep::Right:
        view.rotzv += s;
        break;
    case TRotateStep::Up:
        view.rotxv -= s;
        break;
    case TRotateStep::Down:
        view.rotxv += s;
        break;
    }
}

void ZoomIn(TViewState& view) {
    view.zoom *= 1.1;
}

void ZoomOut(TViewState& view) {
    view.zoom *= 1 / 1.1;
}

bool FitAll(TViewState& view, int width, int height, const TScreenBounds& bounds,
            const std::function<TScreenBounds()>& repaint) {
    // A picture that is flat on screen, with all points on one row or one column, is not fitted.
    if (!bounds.minxs || bounds.maxx == bounds.minx || bounds.maxy == bounds.miny) return false;
    if (width <= 0 || height <= 0) return false;
    const std::int64_t W = width, H = height;
    // 64-bit arithmetic keeps differences of clamped coordinates, and the product W * a, from
    // overflowing.
    const std::int64_t a = std::int64_t{bounds.maxy} - bounds.miny + 50;
    const std::int64_t b = std::int64_t{bounds.maxx} - bounds.minx + 50;
    // Compares the picture's shape with the window's using integers. Example: bounds of 350 x 150
    // give b 400 and a 200; in an 800 x 300 window, W*a/b = 400 > 300, so height limits the zoom
    // and it is multiplied by 300/200 = 1.5.
    if (H < W * a / b)
        view.zoom *= static_cast<double>(H) / static_cast<double>(a);
    else
        view.zoom *= static_cast<double>(W) / static_cast<double>(b);

    // The pan is computed from where the picture actually lands after a paint at the new zoom.
    const TScreenBounds nb = repaint();
    if (!nb.minxs) return true;
    // Example: with W 800, nb.minx 100 and nb.maxx 500, the spare width is (800 - 400 - 50) / 2 =
    // 175. tx then grows by 100, so the picture spans 200 to 600 and has 200 pixels on each side.
    view.tx = view.tx - (nb.minx - (W + nb.minx - nb.maxx - 50) / 2) + 25;
    view.ty = view.ty - (nb.miny - (H + nb.miny - nb.maxy - 50) / 2) + 25;
    // This second paint shows the centred picture; its bounds are not needed.
    repaint();
    return true;
}
