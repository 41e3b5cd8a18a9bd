// Selection and the transformations of selected objects: delete, move, copy, rotate, scale,
// mirror, array and dragging single handle points. Everything is written as changes of the
// objects' value lines, one undo step per operation.

#include "common/NumberText.h"
#include "dxf/DxfCodes.h"
#include "dxf/DxfGeometry.h"
#include "dxf/DxfObjectSettings.h"
#include "dxfeditor/DxfEditStep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

using namespace dxfedit;

namespace {

constexpr double pi = std::numbers::pi;

// Brings an angle in degrees into [0, 360). std::fmod keeps the sign of its argument, so −30
// becomes −30 + 360 = 330. A tiny negative remainder can round to exactly 360 when shifted up, and
// the last test turns that into 0.
double Wrap360(double a) {
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360;
    return a == 360 ? 0 : a;
}

// The same wrap for radians: fmod keeps the sign, so a negative angle is moved up by one full
// turn, and −1 gives 2π − 1.
double Wrap2Pi(double a) {
    a = std::fmod(a, 2 * pi);
    if (a < 0) a += 2 * pi;
    return a;
}

// Writes a signed integer in decimal. The widest long long needs 20 characters, so 24 are enough,
// and r.ptr marks where std::to_chars stopped.
std::string IntText(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The map

TAffine2 TAffine2::Translation(double dx, double dy) {
    // Only the offset is set. Apply adds it to every point, while ApplyVector ignores it, so
    // directions and vectors are unchanged by a move.
    TAffine2 m;
    m.tx = dx;
    m.ty = dy;
    return m;
}

// A counterclockwise turn by degrees about (cx, cy). The linear part is the rotation matrix, and
// the offset is c − R·c so that the centre maps to itself. Example: 90° about (1, 0) gives tx = 1
// and ty = −1, and (2, 0) goes to (1, 1).
TAffine2 TAffine2::Rotation(double cx, double cy, double degrees) {
    const double r = degrees * pi / 180, co = std::cos(r), si = std::sin(r);
    TAffine2 m{co, -si, si, co, 0, 0};
    m.tx = cx - (co * cx - si * cy);
    m.ty = cy - (si * cx + co * cy);
    return m;
}

// Uniform scaling by f about (cx, cy), with offset c − f·c so the centre stays fixed. With f = 2
// about (1, 1), the point (3, 1) goes to (5, 1).
TAffine2 TAffine2::Scaling(double cx, double cy, double f) {
    return {f, 0, 0, f, cx - f * cx, cy - f * cy};
}

// A zero or non-finite axis length yields a default-constructed map instead. MirrorObjects already
// rejects two equal points before calling.
TAffine2 TAffine2::Mirror(double x1, double y1, double x2, double y2) {
    const double ux = x2 - x1, uy = y2 - y1, l2 = ux * ux + uy * uy;
    if (!(l2 > 0) || !std::isfinite(l2)) return {};
    // Reflection across the direction u: 2 u u^T / |u|^2 - I, about (x1, y1).
    const double a = (ux * ux - uy * uy) / l2, b = 2 * ux * uy / l2;
    // With the axis from (0, 0) to (1, 1), a = 0 and b = 1, so x and y swap and (2, 0) goes to (0,
    // 2). The determinant −a² − b² is −1.
    TAffine2 m{a, b, b, -a, 0, 0};
    // The offset keeps (x1, y1) in place, so every point on the axis stays where it is.
    m.tx = x1 - (a * x1 + b * y1);
    m.ty = y1 - (b * x1 - a * y1);
    return m;
}

// Both results are computed before either is written, because the new y still needs the old x.
void TAffine2::Apply(double& x, double& y) const {
    const double nx = a * x + b * y + tx, ny = c * x + d * y + ty;
    x = nx;
    y = ny;
}

// Applies the linear part only. It is meant for differences such as directions and axis vectors,
// which a translation does not change.
void TAffine2::ApplyVector(double& x, double& y) const {
    const double nx = a * x + b * y, ny = c * x + d * y;
    x = nx;
    y = ny;
}

// The square root of |Det()|. If Det() is a·d − b·c, this is f for Scaling(f) and 1 for Rotation
// and Mirror. MapObject uses it as the length factor for radii, heights and widths.
double TAffine2::Factor() const {
    return std::sqrt(std::fabs(Det()));
}

// The angle in degrees that the x axis is carried to. For a rotation by θ it is θ. For a mirror
// across an axis at angle θ it is 2θ, so an angle α maps to AngleDeg() − α, which MapObject uses
// for reflections.
double TAffine2::AngleDeg() const {
    return std::atan2(c, a) * 180 / pi;
}

// ---------------------------------------------------------------------------------------
// Selection

namespace dxfedit {

// ---------------------------------------------------------------------------------------
// Mapping one object

namespace {

// How the x/y pair of a point group is mapped. Point uses the whole map. Vec uses the linear part,
// so lengths scale. Dir uses the linear part divided by Factor(), so a unit direction keeps unit
// length. None leaves the pair alone.
enum class TRole { None, Point, Dir, Vec };

// Tracks where MapObject's walk through a hatch stands. It advances on group codes 91, 92, 72 and
// 75 and is read by RoleOf and by the angle cases.
struct THatchState {
    int stage = 0; ///< 0 before the paths, 1 in the paths, 2 pattern and seed points
    // Set from bit 2 of the path's 92 flag. Such a path lists vertices with bulges rather than
    // typed edges.
    bool polyPath = false;
    // The edge type from the last 72 of an edge path, or 0 until one is read.
    int edge = 0;
};

// Chooses the role of point group base, that is codes 10 + base and 20 + base, for kind k. segment
// is 0 in a polyline's head, 1 inside a VERTEX and 2 in any other subentity. Bases that are not
// listed keep their values.
TRole RoleOf(TDxfKind k, int base, int segment, const THatchState& h) {
    using K = TDxfKind;
    switch (k) {
    case K::Line:
        return base <= 1 ? TRole::Point : TRole::None;
    case K::Ray:
    case K::XLine:
        return base == 0 ? TRole::Point : base == 1 ? TRole::Dir : TRole::None;
    case K::LwPolyline:
    case K::Leader:
    case K::Arc:
    case K::Circle:
    case K::Insert:
    case K::Point:
    case K::Viewport:
        return base == 0 ? TRole::Point : TRole::None;
    case K::Polyline: // the header's point only holds the elevation
        return base == 0 && segment == 1 ? TRole::Point : TRole::None;
    case K::Ellipse:
        return base == 0 ? TRole::Point : base == 1 ? TRole::Vec : TRole::None;
    case K::Spline:
        return base <= 1 ? TRole::Point : base <= 3 ? TRole::Dir : TRole::None;
    case K::Text:
        return base <= 1 ? TRole::Point : TRole::None;
    case K::MText:
        return base == 0 ? TRole::Point : base == 1 ? TRole::Dir : TRole::None;
    case K::Dimension:
        return TRole::Point;
    case K::Solid:
    case K::Face:
        return base <= 3 ? TRole::Point : TRole::None;
    case K::Wipeout:
        return base == 0 ? TRole::Point : base <= 2 ? TRole::Vec : TRole::None;
    case K::Hatch:
        if (h.stage == 2) return base == 0 ? TRole::Point : TRole::None;
        if (h.stage != 1) return TRole::None;
        if (h.polyPath) return base == 0 ? TRole::Point : TRole::None;
        // Hatch edge types: 1 maps both end points; 2 only its centre; 3 its centre and axis
        // vector; 4 two point groups and two directions. Any other value leaves the edge alone.
        switch (h.edge) {
        case 1:
            return base <= 1 ? TRole::Point : TRole::None;
        case 2:
            return base == 0 ? TRole::Point : TRole::None;
        case 3:
            return base == 0 ? TRole::Point : base == 1 ? TRole::Vec : TRole::None;
        case 4:
            return base <= 1 ? TRole::Point : base <= 3 ? TRole::Dir : TRole::None;
        default:
            return TRole::None;
        }
    case K::None:
        break;
    }
    return TRole::None;
}

/// The points of a multileader at each depth: in its context data the content's base (10),
/// its text (12) and its block (15), not the directions (11, 13, 14) nor the block's scale
/// (16); in a leader its end (10) and breaks (12, 13), not the dogleg's direction (11); in a
/// leader line its vertices (10) and breaks (11, 12). Its own groups hold none.
TRole MLeaderRole(int depth, int base) {
    // Depth 0, outside every section, and any depth above 3 return None.
    switch (depth) {
    case 1:
        return base == 0 || base == 2 || base == 5 ? TRole::Point : TRole::None;
    case 2:
        return base == 0 || base == 2 || base == 3 ? TRole::Point : TRole::None;
    case 3:
        return base <= 2 ? TRole::Point : TRole::None;
    default:
        return TRole::None;
    }
}

// A number together with its value line. A line of −1 means the value was not seen, which later
// checks test with line >= 0.
struct TValue {
    std::int32_t line = -1;
    double v = 0;
};

} // namespace

// Computes the new value texts (out.values) and the lines to insert (out.inserts) that put object
// k under world, without touching the document. Returns false, leaving out unchanged, in three
// cases: an unknown kind, a multileader under anything but a move, or a tilted plane under
// anything but a move. Every refusal happens before the first value is recorded.
bool MapObject(const TDxfDocument& doc, std::int32_t k, const TAffine2& world, TObjectEdits& out) {
    const TDxfText& t = doc.dxf;
    const tpoly& p = doc.polys[std::size_t(k)];
    const TDxfKind kind = TDxfKind(p.kind);
    const std::int32_t from = p.linefrom, bis = LastLine(doc, k);
    const TDxfKindInfo* info = nullptr;
    // There is no break here, so if several entries share the kind, the last one is used.
    for (const TDxfKindInfo& ki : dxfKinds)
        if (ki.kind == kind) info = &ki;
    if (!info) return false;
    // A multileader's text, block and leaders are told by points among directions and sizes
    // at several depths: it is moved whole, never turned, scaled or mirrored half-way.
    if (p.ismleader && !world.IsTranslation()) return false;

    // First look: extrusion and polyline flags of the object's own head.
    double ex = 0, ey = 0, ez = 1;
    std::int32_t polyflags = 0;
    int code = 0;
    // Starts at from + 2, skipping the object's own 0 line, and steps in code/value pairs. The
    // first code 0, which starts a subentity, ends the head.
    for (std::int32_t i = from + 2; i + 1 <= bis; i += 2) {
        if (!CodeOf(t[std::size_t(i)], code)) continue;
        if (code == 0) break;
        // Only these values matter here; the others are read in the loop below.
        if (code != 210 && code != 220 && code != 230 && code != 70) continue;
        double v;
        if (!ReadDxfReal(Trim(t[std::size_t(i + 1)]), v)) continue;
        if (code == 210) ex = v;
        if (code == 220) ey = v;
        if (code == 230) ez = v;
        if (code == 70 && kind == TDxfKind::Polyline) polyflags = std::int32_t(v);
    }
    // Kinds whose coordinates are in the object coordinate system. Polylines with flag 8, 16 or 64
    // (3D polyline, polygon mesh, polyface mesh) are excluded, so they get world applied directly.
    const bool ocsKind = info->ocs && !(kind == TDxfKind::Polyline && (polyflags & (8 | 16 | 64)));
    const TOcs ocs = TOcs::FromExtrusion(ex, ey, ez);
    TAffine2 m = world;
    // Only a non-identity extrusion changes m. For a flipped plane, world is conjugated by
    // negating x: b, c and tx change sign, while a, d and ty stay.
    if (!ocs.identity) {
        if (!ocs.planar) {
            // A plane tilted from z: only a translation keeps it; its OCS image is the
            // world vector seen along the object's axes.
            if (!world.IsTranslation()) return false;
            // The world offset is projected onto the object's axes ocs.ax and ocs.ay. For kinds
            // outside the OCS, m stays world.
            if (ocsKind)
                m = TAffine2::Translation(world.tx * ocs.ax[0] + world.ty * ocs.ax[1],
                                          world.tx * ocs.ay[0] + world.ty * ocs.ay[1]);
        } else if (ocsKind && ocs.flipped) {
            // Seen from below, x runs the other way: the same map written in those axes.
            m = {world.a, -world.b, -world.c, world.d, -world.tx, world.ty};
        }
    }
    // These are taken once from m, the map as seen in the object's coordinates, and used for every
    // value.
    const bool reflects = m.Reflects();
    const double s = m.Factor(), psi = m.AngleDeg();
    const bool translation = m.IsTranslation();
    auto num = [](double v) { return FormatDxfNumber(v); };
    // Records a change only when the value differs and is finite. An unchanged value, or one that
    // overflowed, writes nothing.
    auto set = [&](std::int32_t line, double oldv, double newv) {
        if (newv != oldv && std::isfinite(newv)) out.values.emplace_back(line, num(newv));
    };

    int mldepth = 0; ///< a multileader's nesting (see below)
    // The x of each point group 10…16 waits here for its matching 20…26. A line of −1 means no x
    // is pending, and a y without one is skipped.
    TValue pendingX[7];
    // Values whose new text depends on another value or on the whole walk. They are handled after
    // the walk.
    TValue a50, a51, e41, e42, ins41, ins42, rot50, hatch50;
    std::int32_t afterPoint = -1; ///< the line after the object's first point group
    bool sawDir = false;
    // The polyline part being read: 0 in the head, 1 inside a VERTEX, 2 after any other 0 line
    // such as SEQEND.
    int segment = 0;
    THatchState hs;
    for (std::int32_t i = from + 2; i + 1 <= bis; i += 2) {
        if (!CodeOf(t[std::size_t(i)], code)) continue;
        const std::int32_t vl = i + 1;
        if (code == 0) {
            const std::string_view name = Trim(t[std::size_t(vl)]);
            if (kind == TDxfKind::Polyline) segment = name == "VERTEX" ? 1 : 2;
            continue;
        }
        if (code >= 1000) continue; // extended data is left as it is
        if (p.ismleader && code >= 300 && code <= 305) {
            // Its nesting: context data (300 ... 301), leaders (302 ... 303), their lines
            // (304 ... 305; a 304 in the context is the text).
            const std::string_view val = Trim(t[std::size_t(vl)]);
            // A value ending in '{' opens a section. The closing codes step back whatever their
            // value.
            const bool opens = !val.empty() && val.back() == '{';
            if (code == 300 && opens) mldepth = 1;
            if (code == 302 && opens) mldepth = 2;
            if (code == 304 && opens && mldepth == 2) mldepth = 3;
            if (code == 305) mldepth = 2;
            if (code == 303) mldepth = 1;
            if (code == 301) mldepth = 0;
            continue;
        }
        double v;
        const bool isnum = ReadDxfReal(Trim(t[std::size_t(vl)]), v);
        // Values that do not read as numbers are passed over entirely and never pair as an x or a
        // y.
        if (!isnum) continue;
        // Code 91 (number of paths) enters the paths. 92 starts a path, and 72 in an edge path
        // gives the edge type. 75 (hatch style) ends the paths. A 72 in a polyline path is its
        // bulge flag and is not used. Starting a new edge drops any start angle left by the
        // previous one.
        if (kind == TDxfKind::Hatch) {
            if (code == 91 && hs.stage == 0)
                hs.stage = 1;
            else if (code == 92 && hs.stage == 1) {
                hs.polyPath = (std::int32_t(v) & 2) != 0;
                hs.edge = 0;
            } else if (code == 72 && hs.stage == 1 && !hs.polyPath) {
                hs.edge = std::int32_t(v);
                hatch50 = {};
            } else if (code == 75 && hs.stage == 1) {
                hs.stage = 2;
            }
        }
        if (code >= 10 && code <= 16) {
            pendingX[code - 10] = {vl, v};
            continue;
        }
        if (code >= 20 && code <= 26) {
            TValue& x = pendingX[code - 20];
            const int base = code - 20;
            if (x.line < 0) continue;
            const TRole role =
                p.ismleader ? MLeaderRole(mldepth, base) : RoleOf(kind, base, segment, hs);
            double nx = x.v, ny = v;
            if (role == TRole::Point) {
                m.Apply(nx, ny);
            } else if (role == TRole::Vec) {
                m.ApplyVector(nx, ny);
            } else if (role == TRole::Dir) {
                m.ApplyVector(nx, ny);
                // The s > 0 guard leaves a degenerate map's directions unscaled.
                if (s > 0) nx /= s, ny /= s;
            }
            // An MText with its own direction vector takes its rotation from that vector, so its
            // 50 is not adjusted later.
            if (role == TRole::Dir && base == 1) sawDir = true;
            if (role != TRole::None) {
                set(x.line, x.v, nx);
                set(vl, v, ny);
            }
            if (base == 0 && afterPoint < 0) {
                afterPoint = vl + 1;
                // The point's z line belongs to the group.
                int zc = 0;
                if (vl + 2 <= bis && CodeOf(t[std::size_t(vl + 1)], zc) && zc == 30)
                    afterPoint = vl + 3;
            }
            x = {};
            continue;
        }
        // A move changes only points. Sizes, angles and scales stay as they are, and the object is
        // finished after this walk.
        if (translation) continue;
        using K = TDxfKind;
        switch (code) {
        // These lengths scale by s: radii, text heights, widths, the viewport's height and the
        // radius of a hatch arc edge.
        case 40:
            if (kind == K::Arc || kind == K::Circle || kind == K::Text || kind == K::MText ||
                kind == K::LwPolyline || kind == K::Polyline || kind == K::Viewport ||
                (kind == K::Hatch && hs.stage == 1 && !hs.polyPath && hs.edge == 2))
                set(vl, v, v * s);
            break;
        // For an Insert, 41 is the x scale; for an Ellipse it is the start parameter. Both are
        // kept for the pair handling below.
        case 41:
            if (kind == K::LwPolyline || kind == K::Polyline || kind == K::MText ||
                kind == K::Viewport)
                set(vl, v, v * s);
            else if (kind == K::Insert)
                ins41 = {vl, v};
            else if (kind == K::Ellipse)
                e41 = {vl, v};
            break;
        // Bulges change sign under a reflection, because the arc then turns the other way. In a
        // Polyline only a VERTEX's 42 is a bulge.
        case 42:
            if (kind == K::Insert)
                ins42 = {vl, v};
            else if (kind == K::Ellipse)
                e42 = {vl, v};
            else if (reflects && (kind == K::LwPolyline || (kind == K::Polyline && segment == 1) ||
                                  (kind == K::Hatch && hs.stage == 1 && hs.polyPath)))
                set(vl, v, -v);
            break;
        case 43:
            if (kind == K::LwPolyline) set(vl, v, v * s);
            break;
        // Column and row spacing of an Insert.
        case 44:
        case 45:
            if (kind == K::Insert) set(vl, v, v * s);
            break;
        case 50:
            if (kind == K::Arc)
                a50 = {vl, v};
            else if (kind == K::Text || kind == K::MText || kind == K::Insert ||
                     kind == K::Dimension)
                rot50 = {vl, v};
            else if (kind == K::Hatch && hs.stage == 1 && !hs.polyPath &&
                     (hs.edge == 2 || hs.edge == 3))
                hatch50 = {vl, v};
            break;
        // Arc angles wait until both 50 and 51 are known. In a hatch, 51 closes the edge whose 50
        // was kept.
        case 51:
            if (kind == K::Arc) {
                a51 = {vl, v};
            } else if (kind == K::Hatch && hatch50.line >= 0) {
                // One arc or ellipse edge: both angles known.
                const double s0 = hatch50.v, s1 = v;
                // A circular edge under a turn adds psi to both angles. Under a reflection, start
                // and end become psi − end and psi − start, swapped so the arc still runs
                // counterclockwise. With psi = 90, an edge from 0 to 30 becomes 60 to 90.
                if (hs.edge == 2) {
                    if (reflects) {
                        set(hatch50.line, s0, Wrap360(psi - s1));
                        set(vl, s1, Wrap360(psi - s0));
                    } else {
                        set(hatch50.line, s0, Wrap360(s0 + psi));
                        set(vl, s1, Wrap360(s1 + psi));
                    }
                } else if (reflects && std::fabs(s1 - s0) < 360 - 1e-9) {
                    set(hatch50.line, s0, Wrap360(-s1));
                    set(vl, s1, Wrap360(-s0));
                }
                // The start angle is consumed here, so a later 51 cannot reuse it.
                hatch50 = {};
            }
            break;
        default:
            break;
        }
    }
    // A move has no angle or scale to fix and inserts nothing.
    if (translation) return true;

    // Values that need both of their pair, or a line the object may not have.
    auto insertPair = [&](std::string_view codeText, double value) {
        if (afterPoint < 0) return;
        out.inserts.push_back({afterPoint, {std::string(codeText), num(value)}});
    };
    // Same rule as the hatch arc edge. A 90° turn of an arc from 350 to 20 gives 80 and 110, since
    // Wrap360(440) is 80.
    if (kind == TDxfKind::Arc && a50.line >= 0 && a51.line >= 0) {
        if (reflects) {
            set(a50.line, a50.v, Wrap360(psi - a51.v));
            set(a51.line, a51.v, Wrap360(psi - a50.v));
        } else {
            set(a50.line, a50.v, Wrap360(a50.v + psi));
            set(a51.line, a51.v, Wrap360(a51.v + psi));
        }
    }
    // The mirrored major axis is already written. The parameters, in radians, are negated and
    // swapped, so 0.5 to 1.0 becomes 2π − 1.0 to 2π − 0.5. A full ellipse keeps its parameters.
    if (kind == TDxfKind::Ellipse && reflects && e41.line >= 0 && e42.line >= 0 &&
        std::fabs(e42.v - e41.v) < 2 * pi - 1e-9) {
        // The image runs the other way round: its parameters are the negated ones.
        set(e41.line, e41.v, Wrap2Pi(-e42.v));
        set(e42.line, e42.v, Wrap2Pi(-e41.v));
    }
    // Kinds whose rotation is stored in 50. A missing 50 counts as 0.
    const bool rotates = kind == TDxfKind::Text || kind == TDxfKind::Insert ||
                         kind == TDxfKind::Dimension || (kind == TDxfKind::MText && !sawDir);
    if (rotates) {
        const double old = rot50.line >= 0 ? rot50.v : 0;
        const double nv = Wrap360(reflects ? psi - old : old + psi);
        // An existing 50 is rewritten. Otherwise one is inserted only when the result is not 0,
        // and never for a Dimension. Example: an Insert without a 50, turned by 30°, gets a 50 of
        // 30 after its point.
        if (rot50.line >= 0)
            set(rot50.line, old, nv);
        else if (nv != 0 && kind != TDxfKind::Dimension)
            insertPair(" 50", nv);
    }
    // Scales default to 1. A reflection equals a turn by psi with y flipped, so the y scale
    // changes sign. Mirroring across the x axis (psi = 0) turns scales 1, 1 into 1, −1 and sets
    // the rotation to 0 − old.
    if (kind == TDxfKind::Insert) {
        const double sx = ins41.line >= 0 ? ins41.v : 1, sy = ins42.line >= 0 ? ins42.v : 1;
        const double nsx = sx * s, nsy = (reflects ? -sy : sy) * s;
        if (ins41.line >= 0)
            set(ins41.line, sx, nsx);
        else if (nsx != 1)
            insertPair(" 41", nsx);
        if (ins42.line >= 0)
            set(ins42.line, sy, nsy);
        else if (nsy != 1)
            insertPair(" 42", nsy);
    }
    return true;
}

} // namespace dxfedit

// Returns true when object k belongs to tab currenttab. A tab index outside doc_.layouts falls
// back to the paper-space flag, where only tab 1 counts as paper. A known tab needs the object's
// layhan to equal the layout's handle; in tab 0, a layhan of 0 also matches. For a later tab, the
// layout's block is found by handle and, unless it is *Paper_Space, its name is taken. Objects
// with isblock then match only that name, and the others match only when no name was taken.
bool TDxfEditor::InTab(std::int32_t k) const {
    const tpoly& p = doc_.polys[std::size_t(k)];
    const std::int32_t t = currenttab;
    bool known = false, model = t != 1;
    std::uint64_t h = 0;
    std::string_view b;
    if (t >= 0 && std::size_t(t) < doc_.layouts.size()) {
        known = true;
        h = doc_.layouts[std::size_t(t)].layhan;
        model = t == 0;
        if (t > 0)
            for (const tblock& bl : doc_.blocks)
                if (bl.hand == h) {
                    if (bl.blockname != "*Paper_Space") b = bl.blockname;
                    break;
                }
    }
    if (!known) {
        if (p.ispaperspace != !model) return false;
    } else if (!(p.layhan == h || (model && p.layhan == 0))) {
        return false;
    }
    if (p.isblock) return p.theblockname == b;
    return b.empty();
}

// Indexes of the selected objects in the current tab, ascending. Selection flags in other tabs are
// kept but ignored.
std::vector<std::int32_t> TDxfEditor::Selection() const {
    std::vector<std::int32_t> out;
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k)
        if (doc_.polys[std::size_t(k)].selected && InTab(k)) out.push_back(k);
    return out;
}

// Locked objects are not selected, and objects already selected stay selected.
void TDxfEditor::SelectAll() {
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k) {
        tpoly& p = doc_.polys[std::size_t(k)];
        if (!p.locked && InTab(k)) p.selected = true;
    }
}

// Clears both flags on every object in every tab.
void TDxfEditor::SelectNone() {
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k)
        doc_.polys[std::size_t(k)].selected = doc_.polys[std::size_t(k)].massselected = false;
}

// Adds the highest-index unlocked object of the tab to the selection without clearing the rest.
// Returns false if the tab has none.
bool TDxfEditor::SelectLast() {
    for (std::int32_t k = doc_.anzpoly - 1; k >= 0; --k)
        if (InTab(k) && !doc_.polys[std::size_t(k)].locked) {
            doc_.polys[std::size_t(k)].selected = true;
            return true;
        }
    return false;
}

// Selects the first unlocked object in the tab with that handle. Returns false when none matches.
bool TDxfEditor::SelectHandle(std::uint64_t handle) {
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k) {
        tpoly& p = doc_.polys[std::size_t(k)];
        if (p.han == handle && InTab(k) && !p.locked) {
            p.selected = true;
            return true;
        }
    }
    return false;
}

// Start lines of all selected objects in every tab. Unlike indexes, these can be carried past a
// reparse, as Reselect does.
std::vector<std::int32_t> TDxfEditor::SelectedLines() const {
    std::vector<std::int32_t> out;
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k)
        if (doc_.polys[std::size_t(k)].selected) out.push_back(doc_.polys[std::size_t(k)].linefrom);
    return out;
}

// Indexes of all selected objects in every tab, handed to FinishStep to keep the selection.
std::vector<std::int32_t> TDxfEditor::SelectedIndexes() const {
    std::vector<std::int32_t> out;
    for (std::int32_t k = 0; k < doc_.anzpoly; ++k)
        if (doc_.polys[std::size_t(k)].selected) out.push_back(k);
    return out;
}

// ---------------------------------------------------------------------------------------
// Operations

bool TDxfEditor::Loeschen() {
    // Erases the tab's selected objects as one undo step. Returns false when nothing is selected.
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty()) return false;
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    // Erases the last object first, so the removed ranges do not shift the start lines of objects
    // still to be erased.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        rec.Erase(doc_.polys[std::size_t(*it)].linefrom, LastLine(doc_, *it));
    // The empty keep list leaves nothing selected afterwards.
    return FinishStep(std::move(step), {});
}

// Applies m to every selected object of the tab as one step. Objects that MapObject refuses keep
// their lines and are counted in *skipped. Returns false on an empty selection, otherwise
// FinishStep's result with the whole selection kept.
bool TDxfEditor::TransformObjects(const TAffine2& m, std::int32_t* skipped) {
    if (skipped) *skipped = 0;
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty()) return false;
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    // At most one action per value line (and a few inserted lines): reserving that spares
    // the regrowth of a large step, and memory reserved but not used is never touched.
    std::size_t most = 0;
    // For each object, half its line count for replaced values, plus 3 for the inserted 50, 41 and
    // 42 pairs.
    for (const std::int32_t k : sel)
        most += std::size_t(
                    std::max(0, dxfedit::LastLine(doc_, k) - doc_.polys[std::size_t(k)].linefrom)) /
                    2 +
                3;
    step.actions.reserve(most);
    TStepRecorder rec(doc_.dxf, step);
    dxfedit::TObjectEdits edits;
    // Last object first, so that lines added to one leave the earlier ones where they are.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        edits.values.clear();
        edits.inserts.clear();
        if (!dxfedit::MapObject(doc_, *it, m, edits)) {
            if (skipped) ++*skipped;
            continue;
        }
        // Replacements are made first, at the object's current line numbers, because the inserts
        // after them would shift those lines.
        for (const auto& [line, text] : edits.values)
            rec.Replace(line, text);
        // Inserts go from the highest line down, so each lands where MapObject computed it.
        std::sort(edits.inserts.begin(), edits.inserts.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [at, lines] : edits.inserts)
            rec.Insert(at, lines);
    }
    return FinishStep(std::move(step), keep);
}

bool TDxfEditor::MoveObjects(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    return TransformObjects(TAffine2::Translation(dx, dy));
}

bool TDxfEditor::RotateObjects(double cx, double cy, double degrees) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(degrees)) return false;
    return TransformObjects(TAffine2::Rotation(cx, cy, degrees));
}

bool TDxfEditor::ScaleObjects(double cx, double cy, double factor) {
    // A zero factor would collapse the objects into a point: nothing sensible to write.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(factor) || !(factor > 0))
        return false;
    return TransformObjects(TAffine2::Scaling(cx, cy, factor));
}

// Two equal points give no axis. With keepOriginal the mirror images are added as copies and the
// originals stay; otherwise the objects are mirrored in place.
bool TDxfEditor::MirrorObjects(double x1, double y1, double x2, double y2, bool keepOriginal) {
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        return false;
    if (x1 == x2 && y1 == y2) return false;
    if (keepOriginal) return CopyMaps({TAffine2::Mirror(x1, y1, x2, y2)});
    return TransformObjects(TAffine2::Mirror(x1, y1, x2, y2));
}

// Builds the text lines of a copy of object k under m, with code and value lines alternating, from
// its first line through LastLine. Returns an empty list when MapObject refuses. Each call draws
// new numbers from doc_.maxhandle and, for a viewport, from doc_.maxviewportid.
std::vector<std::string> TDxfEditor::MappedCopy(std::int32_t k, const TAffine2& m) {
    dxfedit::TObjectEdits edits;
    std::vector<std::string> out;
    if (!dxfedit::MapObject(doc_, k, m, edits)) return out;
    // Sorting the values by line and the inserts ascending lets one forward walk merge both into
    // the copy.
    std::sort(edits.values.begin(), edits.values.end());
    std::sort(edits.inserts.begin(), edits.inserts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const tpoly& p = doc_.polys[std::size_t(k)];
    const std::int32_t bis = dxfedit::LastLine(doc_, k);
    auto v = edits.values.begin();
    auto ins = edits.inserts.begin();
    bool inGroup = false;
    for (std::int32_t i = p.linefrom; i + 1 <= bis; i += 2) {
        // An insert goes before the first pair whose code line is at or past its position, which
        // is where TransformObjects would place it.
        while (ins != edits.inserts.end() && ins->first <= i) {
            out.insert(out.end(), ins->second.begin(), ins->second.end());
            ++ins;
        }
        int code = -1;
        dxfedit::CodeOf(doc_.dxf[std::size_t(i)], code);
        std::string_view value = doc_.dxf[std::size_t(i + 1)];
        // Reactors and extension dictionaries belong to the original only.
        if (code == 102) {
            inGroup = !inGroup && dxfedit::Trim(value) != "}";
            continue;
        }
        if (inGroup || code == 360) continue;
        while (v != edits.values.end() && v->first < i + 1)
            ++v;
        std::string val;
        if (v != edits.values.end() && v->first == i + 1)
            val = v->second;
        else if (code == 5) {
            ++doc_.maxhandle;
            val = HandleText(doc_.maxhandle);
        } else if (code == 69 && p.isviewport) {
            val = IntText(++doc_.maxviewportid);
        } else
            val = std::string(value);
        // The code line is written trimmed. Unchanged values are copied as they were, untrimmed.
        out.emplace_back(dxfedit::Trim(doc_.dxf[std::size_t(i)]));
        out.push_back(std::move(val));
    }
    return out;
}

bool TDxfEditor::CopyObjects(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    return CopyOffsets({{dx, dy}});
}

// Copies the selection into a grid of columns by rows cells, spaced dx and dy and turned by
// degrees. Cell (0, 0) is the originals themselves. Example: 3 columns, 1 row, dx 10 and 0 degrees
// give offsets (10, 0) and (20, 0). A 1-by-1 grid gives no offsets, and CopyMaps then returns
// false.
bool TDxfEditor::MakeArray(std::int32_t columns, std::int32_t rows, double dx, double dy,
                           double degrees) {
    if (columns < 1 || rows < 1 || !std::isfinite(dx) || !std::isfinite(dy) ||
        !std::isfinite(degrees))
        return false;
    const double r = degrees * pi / 180, co = std::cos(r), si = std::sin(r);
    std::vector<std::pair<double, double>> offsets;
    offsets.reserve(std::size_t(columns) * std::size_t(rows));
    for (std::int32_t i = 0; i < columns; ++i)
        for (std::int32_t j = 0; j < rows; ++j) {
            if (i == 0 && j == 0) continue;
            const double a = i * dx, b = j * dy;
            // The grid vector (i·dx, j·dy) turned by the angle. At 90°, column 1 with dx 10 lands
            // at about (0, 10).
            offsets.emplace_back(a * co - b * si, a * si + b * co);
        }
    return CopyOffsets(offsets);
}

// One translation per offset, with all copies made in one step.
bool TDxfEditor::CopyOffsets(const std::vector<std::pair<double, double>>& offsets) {
    std::vector<TAffine2> maps;
    maps.reserve(offsets.size());
    for (const auto& [ox, oy] : offsets)
        maps.push_back(TAffine2::Translation(ox, oy));
    return CopyMaps(maps);
}

// For each map in turn, every selected object is copied, so the copies come grouped by map. All
// lines go in through one InsertCode call. Start lines are kept rather than indexes, because the
// reparse renumbers objects.
bool TDxfEditor::CopyMaps(const std::vector<TAffine2>& maps) {
    const std::vector<std::int32_t> sel = Selection();
    if (sel.empty() || maps.empty()) return false;
    const std::vector<std::int32_t> keep = SelectedLines();
    std::vector<std::string> lines;
    for (const TAffine2& m : maps) {
        for (const std::int32_t k : sel) {
            std::vector<std::string> one = MappedCopy(k, m);
            lines.insert(lines.end(), std::make_move_iterator(one.begin()),
                         std::make_move_iterator(one.end()));
        }
    }
    // Every object was refused, so there is nothing to insert and no step.
    if (lines.empty()) return false;
    InsertCode(lines); // one step for all copies; parses again
    Reselect(keep);
    return true;
}

void TDxfEditor::Reselect(const std::vector<std::int32_t>& lines) {
    // Called after InsertCode: the objects moved down by what was inserted before them.
    if (undos.empty()) return;
    const tundo& step = undos.back();
    for (std::int32_t l : lines) {
        for (const taction& a : step.actions)
            if (a.typ == 0 && l >= a.start) l += a.len;
        // A binary search by start line over the parsed objects. A line that starts no object
        // selects nothing.
        auto it = std::lower_bound(doc_.polys.begin(), doc_.polys.begin() + doc_.anzpoly, l,
                                   [](const tpoly& p, std::int32_t v) { return p.linefrom < v; });
        if (it != doc_.polys.begin() + doc_.anzpoly && it->linefrom == l) it->selected = true;
    }
}

// Drags handle pointnr of object k to (x, y), where dx and dy are the movement since the old
// position. Viewports are passed to MoveViewportPoint. The change is one undo step with the
// selection kept. Returns false for a bad index, non-finite input, a point outside the object's
// lines, a tilted plane, an unreadable value or a zero-length drag.
bool TDxfEditor::MovePoint(std::int32_t k, std::int32_t pointnr, double x, double y, double dx,
                           double dy) {
    if (k < 0 || k >= doc_.anzpoly) return false;
    if (doc_.polys[std::size_t(k)].isviewport) return MoveViewportPoint(k, pointnr, x, y, dx, dy);
    const TPointList pts = doc_.ps(k);
    if (pointnr < 0 || pointnr >= pts.size()) return false;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(dx) && std::isfinite(dy)))
        return false;
    const Tmypoi pt = pts[pointnr];
    const tpoly& p = doc_.polys[std::size_t(k)];
    const std::int32_t bis = dxfedit::LastLine(doc_, k);
    // The point's x line must lie within the object's own lines, past its 0 line.
    if (pt.linex <= p.linefrom || pt.linex > bis) return false;
    // Values of a flat object seen from below are stored with x mirrored.
    const TPolyDetails& det = doc_.Details(k);
    double ex = 0, ey = 0, ez = 1;
    int code = 0;
    // Reads the extrusion from the object's head, stopping at the first 0 line as MapObject does.
    for (std::int32_t i = p.linefrom + 2; i + 1 <= bis; i += 2) {
        if (!dxfedit::CodeOf(doc_.dxf[std::size_t(i)], code) || code == 0) {
            if (code == 0) break;
            continue;
        }
        double v;
        if (!ReadDxfReal(dxfedit::Trim(doc_.dxf[std::size_t(i + 1)]), v)) continue;
        if (code == 210) ex = v;
        if (code == 220) ey = v;
        if (code == 230) ez = v;
    }
    const TOcs ocs = TOcs::FromExtrusion(ex, ey, ez);
    if (!ocs.identity && !ocs.planar) return false;
    // Ellipses, splines and MText are excluded. Other objects seen from below have their x deltas
    // and degree angles mirrored here.
    const bool flip = ocs.flipped && !p.isellipse && !p.isspline && !p.ismtext;
    double old = 0;
    if (!ReadDxfReal(dxfedit::Trim(doc_.dxf[std::size_t(pt.linex)]), old)) return false;
    const std::vector<std::int32_t> keep = SelectedIndexes();
    tundo step;
    TStepRecorder rec(doc_.dxf, step);
    // Offsets from the object's centre (p.cx, p.cy). A drag to (3, 4) from centre (0, 0) gives
    // dist 5.
    const double rx = x - p.cx, ry = y - p.cy, dist = std::hypot(rx, ry);
    double nv = old;
    // Mode 1 writes the distance as a radius. Mode 2 writes the distance over radius1, so 5 over
    // 10 gives 0.5. Mode 3 writes the direction in degrees, as 180 − a when flipped. Mode 4 writes
    // the direction in radians. Any other mode moves x by dx and, below, y by dy.
    switch (pt.mode) {
    case 1:
        if (!(dist > 0)) return false; // a zero radius is no drag
        nv = dist;
        break;
    case 2:
        if (!(dist > 0) || !(det.radius1 > 0)) return false;
        nv = dist / det.radius1;
        break;
    case 3: {
        if (!(dist > 0)) return false;
        const double a = std::atan2(ry, rx) * 180 / pi;
        nv = Wrap360(flip ? 180 - a : a);
        break;
    }
    case 4: {
        if (!(dist > 0)) return false;
        nv = Wrap2Pi(std::atan2(ry, rx));
        break;
    }
    default:
        // Flipped storage runs x the other way, so the delta is subtracted.
        nv = old + (flip ? -dx : dx);
        break;
    }
    rec.Replace(pt.linex, FormatDxfNumber(nv));
    // Only coordinate handles touch their y line, and only when that line lies in the object and
    // reads as a number.
    if (pt.mode < 1 || pt.mode > 4) {
        double oy = 0;
        if (pt.liney > p.linefrom && pt.liney <= bis &&
            ReadDxfReal(dxfedit::Trim(doc_.dxf[std::size_t(pt.liney)]), oy))
            rec.Replace(pt.liney, FormatDxfNumber(oy + dy));
    }
    return FinishStep(std::move(step), keep);
}
