#pragma once
// A contour: a chain of straight and circular pieces in the XY plane, open or closed, with the
// drawing object it came from (messages name it). Milling operations take contours and give
// back tool paths.

#include <cstdint>
#include <string>
#include <vector>

struct TCamPoint {
    double x = 0, y = 0;
};

/// One piece of a contour from the end of the one before (or the contour's start).
struct TContourSegment {
    double x = 0, y = 0;   ///< end point
    double cx = 0, cy = 0; ///< centre (arcs only)
    bool arc = false;
    bool clockwise = false;
    /// Arcs: the angle turned, radians, > 0 (a whole circle turns 2 pi and ends where it starts).
    double sweep = 0;
};

struct TContour {
    TCamPoint start;
    std::vector<TContourSegment> segments;
    bool closed = false;
    std::int32_t object = -1; ///< index of the drawing object, -1 for none
    std::int32_t top = -1;    ///< the insert it is drawn through (else the object itself)
    std::string name;         ///< "object 12 (LWPOLYLINE)": how messages name it

    TCamPoint End() const {
        return segments.empty() ? start : TCamPoint{segments.back().x, segments.back().y};
    }
    void LineTo(double x, double y) { segments.push_back({x, y, 0, 0, false, false, 0}); }
    /// An arc about (cx, cy) to (x, y); the sweep follows from the ends unless `sweep` > 0.
    void ArcTo(double x, double y, double cx, double cy, bool clockwise, double sweep = 0);
};

/// Signed area (counter-clockwise positive) of a closed contour, arcs counted exactly.
double SignedArea(const TContour& c);
/// Length along the contour.
double Length(const TContour& c);
/// Length of segment k (from the point before it).
double SegmentLength(TCamPoint from, const TContourSegment& s);
/// The same contour walked the other way.
TContour Reversed(const TContour& c);

/// How messages name contours taken together: "objects 0 (LINE), 1 (ARC) and 2 (LINE)", the
/// first four and how many more.
std::string NamesOf(const std::vector<const TContour*>& members);

/// Open contours whose ends meet within `tolerance` joined end to end into one (each piece
/// turned as the chain needs, a gap bridged by a line); a chain whose ends meet is closed:
/// an outline drawn as separate lines and arcs. A chain stands where its first piece stood,
/// named after its pieces; closed contours and pieces that meet nothing stay as they are.
void JoinOpenContours(std::vector<TContour>& contours, double tolerance);
/// The box minx, miny, maxx, maxy of the points of the contour (arcs' extreme points included).
void Box(const TContour& c, double (&box)[4]);
/// Points along the contour, every piece of arc replaced by chords that stand off it less than
/// `tolerance` (at most 4096 chords an arc). The first point is the start; a closed contour's last
/// point equals its start.
std::vector<TCamPoint> Flatten(const TContour& c, double tolerance);
/// The point at `along` (0 ... Length) and the unit direction there.
void PointAt(const TContour& c, double along, TCamPoint& p, TCamPoint& dir);
/// Shortest distance from p to the contour.
double Distance(const TContour& c, TCamPoint p);
/// Whether p lies inside the closed contour (even-odd, on flattened chords).
bool Inside(const std::vector<TCamPoint>& ring, TCamPoint p);
