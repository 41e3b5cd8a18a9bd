#pragma once
// The backplot view: rotation, zoom and pan, the matrix one paint uses, the projection of
// toolpath records to screen pixels and back, the standard views and fit all.

#include "backplot/Matrix44.h"
#include "gcode/BackplotLine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string_view>

struct TViewState {
    double rotxv = 2.625 * std::numbers::pi; ///< radians; start: the isometric view
    double rotyv = 0;
    double rotzv = 1.75 * std::numbers::pi;
    double skalz = 1; ///< scale factor of Z
    double zoom = 40; ///< pixels per program unit
    double tx = 0;    ///< pan of the origin from the window centre, pixels
    double ty = 0;
    bool diametermode = false; ///< lathe: X values are radii shown as diameters
};

/// The matrices of one paint.
struct TViewTransform {
    tmat44 lastmat;    ///< program point -> screen pixel
    tmat44 rot;        ///< rotation (and Z scale) only, for the axis tripod
    tmat44 lastinvert; ///< adjugate of lastmat: screen pixel -> program point
    int width = 0;
    int height = 0;
};

TViewTransform BuildViewMatrix(const TViewState& view, int width, int height);

struct TScreenPoint {
    std::int32_t x, y;
};

/// Screen coordinates are clamped to +-kScreenLimit so that far-away points of a strongly
/// zoomed view still give lines in the right direction without integer overflow.
inline constexpr double kScreenLimit = 268435456.0; // 2^28

namespace viewstate_detail {
// Rounds half to even without a library call; exact for |v| < 2^51.
inline double RoundHalfEven(double v) {
    constexpr double magic = 6755399441055744.0; // 1.5 * 2^52
    return (v + magic) - magic;
}
[[gnu::always_inline]] inline bool ToPixel(double v, std::int32_t& out) {
    if (!(v > -kScreenLimit)) { // also NaN
        if (std::isnan(v)) return false;
        v = -kScreenLimit;
    } else if (v > kScreenLimit) {
        v = kScreenLimit;
    }
    out = static_cast<std::int32_t>(RoundHalfEven(v));
    return true;
}
} // namespace viewstate_detail

namespace viewstate_detail {
// Turns (x, y, z) by the rotary axes a, b, c (degrees), in that order.
void TurnByRotaryAxes(double& x, double& y, double& z, double a, double b, double c);
} // namespace viewstate_detail

/// The shown point of a record: u, v, w added to x, y, z, then turned by a, b, c (degrees),
/// through `m`, rounded to whole pixels. False when it cannot be shown (NaN, w' = 0).
// Forced inline: it runs once per record of every repaint.
[[gnu::always_inline]] inline bool ProjectPoint(const tmat44& m, const TBackplotLine& r,
                                                TScreenPoint& out) {
    double x = r.x + r.u, y = r.y + r.v, z = r.z + r.w;
    if (r.a != 0 || r.b != 0 || r.c != 0)
        viewstate_detail::TurnByRotaryAxes(x, y, z, r.a, r.b, r.c);
    double sx = x * m[0] + y * m[4] + z * m[8] + m[12];
    double sy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const double w = x * m[3] + y * m[7] + z * m[11] + m[15];
    if (w != 1) {
        sx /= w;
        sy /= w;
    }
    return viewstate_detail::ToPixel(sx, out.x) && viewstate_detail::ToPixel(sy, out.y);
}

struct TProgramPoint {
    double x, y, z;
};

/// The program point under screen pixel (X, Y) (on the plane z' = 0). False when the
/// view matrix is singular (for example zoom 0).
bool ScreenToProgram(const tmat44& lastinvert, double X, double Y, TProgramPoint& out);

/// Screen bounds of the visible program records of one paint; the axis cross and pen-up
/// moves never count.
struct TScreenBounds {
    std::int32_t minx = 0, maxx = 0, miny = 0, maxy = 0;
    bool minxs = false; ///< true once a point was added

    void Extend(TScreenPoint p) {
        if (!minxs) {
            minx = maxx = p.x;
            miny = maxy = p.y;
            minxs = true;
            return;
        }
        if (p.x < minx) minx = p.x;
        if (p.x > maxx) maxx = p.x;
        if (p.y < miny) miny = p.y;
        if (p.y > maxy) maxy = p.y;
    }
};

/// Whether a record counts for the bounds.
inline bool CountsForBounds(const TBackplotLine& r) {
    return r.posvon >= 0 && r.visible != 0;
}

/// The bounds a paint of `records` with matrix `m` computes.
TScreenBounds ComputeBounds(const TBackplotLine* records, std::size_t count, const tmat44& m);
TScreenBounds ComputeBounds(const TDynaArray<TBackplotLine>& lines, const tmat44& m);

enum class TStandardView {
    Top,    ///< "Oben" (xy): X right, Y up
    Bottom, ///< "Unten" (yx)
    Front,  ///< "Von vorne" (xz): X right, Z up
    Back,   ///< "Von hinten" (zx)
    Right,  ///< "Von rechts" (yz)
    Left,   ///< "Von links" (zy)
    Iso,    ///< "Isometische 3D Darstellung"
    LatheRadius,
    LatheDiameter,
};

/// Sets the rotation of a standard view, Z scale 1 and, for the lathe views, the diameter
/// mode. The caller fits all afterwards.
void ApplyStandardView(TViewState& view, TStandardView which);

/// Names as the command line takes them: xy yx xz zx yz zy iso lathe-radius lathe-diameter.
bool ParseStandardView(std::string_view name, TStandardView& out);

enum class TRotateStep { Left, Right, Up, Down };
void RotateView(TViewState& view, TRotateStep step); ///< pi/16 per step
void ZoomIn(TViewState& view);                       ///< x 1.1
void ZoomOut(TViewState& view);                      ///< x 1/1.1

/// The extent of the visible program records seen through `rot` (the rotation of a view
/// without its zoom and pan), in unrounded, unclamped units: what a view of zoom 1 would
/// show. Unlike pixel bounds it measures a program whatever the current zoom.
struct TViewExtent {
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    bool any = false; ///< a record counted
};
TViewExtent ComputeExtent(const TBackplotLine* records, std::size_t count, const tmat44& rot);
TViewExtent ComputeExtent(const TDynaArray<TBackplotLine>& lines, const tmat44& rot);

/// Scales and centres `view` so that `extent` fills width x height less 25 pixels on each
/// side (a single point is only centred). False for an empty extent or window.
bool FitToExtent(TViewState& view, int width, int height, const TViewExtent& extent);

/// Fit all: scales the view so that `bounds` (of the last paint) fit into width x height
/// with a margin, calls `repaint` (which paints and returns the new bounds), centres the
/// picture from those bounds and calls `repaint` again. Does nothing and returns false when
/// the bounds are not set or have zero width or height.
bool FitAll(TViewState& view, int width, int height, const TScreenBounds& bounds,
            const std::function<TScreenBounds()>& repaint);
