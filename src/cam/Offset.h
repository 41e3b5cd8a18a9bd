#pragma once
// The tool centre's path beside a contour. The contour is cut in chords, offset with Clipper
// (round joins: outer corners get an arc about the corner; loops and self-intersections are
// gone by construction), and lines and arcs are fitted back. The path keeps a distance of at
// least the radius from the contour everywhere (it never gouges) and at most the radius plus
// the tolerance.

#include "cam/Contour.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TOffsetSide {
    Outside, ///< closed: away from the enclosed area
    Inside,  ///< closed: into the enclosed area
    Left,    ///< open or closed: left of the direction of travel
    Right,
};

struct TOffsetResult {
    /// Closed sides give closed loops (counter-clockwise around material the tool keeps out of,
    /// clockwise around areas left inside); left and right give one open path in the
    /// contour's direction.
    std::vector<TContour> paths;
    /// Why nothing (or not everything) came out, naming the object; empty when all is well.
    std::string message;
};

/// The path of a tool of `radius` beside `c`. `tolerance` bounds how far the path may stand off
/// beyond the radius (also how closely arcs are fitted). Radius 0 gives the contour itself.
TOffsetResult OffsetContour(const TContour& c, double radius, TOffsetSide side, double tolerance);

/// The paths of a tool of `radius` outside (or inside) the area the outlines enclose together,
/// each filled where it winds, less the islands' areas: parts closer than the tool's diameter
/// are cut around as one, and a hole's path keeps its distance from the islands in it. `name`
/// and `object` go on the paths and the messages.
TOffsetResult OffsetArea(const std::vector<const TContour*>& outlines,
                         const std::vector<const TContour*>& islands, double radius,
                         TOffsetSide side, double tolerance, const std::string& name,
                         std::int32_t object);

/// Lines and arcs through the points (a closed ring need not repeat its first point): every
/// piece stays within `tolerance` of the polyline.
TContour FitContour(const std::vector<TCamPoint>& pts, bool closed, double tolerance);
