#pragma once
// Geometry of the DXF reader: object coordinate systems, bulge arcs, spline curves.

#include "dxf/DxfDocument.h"

#include <vector>

/// The arbitrary-axis rule: the world axes of the object coordinate system whose z axis is
/// the extrusion direction N.
struct TOcs {
    double ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    bool identity = true;
    /// N points along -z (mirrored drawing seen from the top): arcs keep their plane and
    /// turn the other way.
    bool flipped = false;
    /// N is along +z or -z: arcs stay circular moves in the XY plane.
    bool planar = true;

    /// From the extrusion (x, y, z); a zero or non-finite vector counts as (0, 0, 1).
    static TOcs FromExtrusion(double x, double y, double z);
    void ToWorld(double& x, double& y, double& z) const;
    /// The world angle, in radians, of the object-system direction at angle `a` radians.
    double WorldAngle(double a) const;
};

/// Expands the bulges of `pts` (closing the outline first when `closed`): appends one run of
/// 50 points per bulged segment to `runs` (positions within the object's list) and its
/// centre to `snaps`; the result is in world coordinates through `ocs`.
void ExpandBulges(std::vector<TStoredPoint>& pts, bool closed, const TOcs& ocs,
                  std::vector<TArcRun>& runs, std::vector<TSnapPoint>& snaps);

/// Places runs given by their count and position after stored point `after`.
void SetRunStart(TArcRun& run, std::int32_t after, std::int32_t before);

/// The control points and knots of the cubic (or lower, for few points) B-spline through
/// `fit`, with chord-length parameters and averaged knots. Empty when the points do not
/// span a curve.
void InterpolateFitPoints(const std::vector<TXyz>& fit, int& degree, std::vector<TXyz>& ctrl,
                          std::vector<double>& knots);

/// The cubic B-spline through `fit` that leaves the first point in direction `d0` and
/// arrives at the last in direction `d1`: two more control points than fit points. Empty
/// when the points or directions do not give one (or there are more than 401 points).
void InterpolateWithEndTangents(const std::vector<TXyz>& fit, TXyz d0, TXyz d1,
                                std::vector<TXyz>& ctrl, std::vector<double>& knots);
