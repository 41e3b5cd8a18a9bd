#pragma once
// Exact curves of a drawing and their approximation within a tolerance: rational B-splines,
// the spline CAD programs draw through fit points, chords and arcs that stay within a distance.

#include <functional>
#include <vector>

struct TXyz {
    double x = 0, y = 0, z = 0;
};

/// A (possibly rational) B-spline: valid when made by MakeNurbs.
struct TNurbs {
    int degree = 3;
    std::vector<TXyz> ctrl;
    std::vector<double> knots;   ///< ctrl.size() + degree + 1 non-decreasing values
    std::vector<double> weights; ///< empty (all 1) or one positive finite weight per control point
    double Start() const;        ///< knots[degree]
    double End() const;          ///< knots[ctrl.size()]
    /// The point at t (clamped to [Start, End]); rational when weighted. An invalid curve
    /// gives (0, 0, 0).
    TXyz At(double t) const;
    /// First derivative at t: from the right at knots, from the left at End.
    TXyz Tangent(double t) const;
    bool Valid() const;
};

/// The curve a file's values give: degree clamped to 1 .. ctrl-1; knots used when there are
/// ctrl + degree + 1 finite non-decreasing values spanning a non-empty domain, else open uniform
/// (clamped) knots; weights used when there is exactly one per control point and all are finite
/// and > 0, else ignored. Fewer than 2 control points, or non-finite control points: an invalid
/// (empty) curve.
TNurbs MakeNurbs(const std::vector<TXyz>& ctrl, int degree, const std::vector<double>& knots,
                 const std::vector<double>& weights);

/// The cubic spline CAD programs draw through fit points (a spline stored with fit points
/// only): chord-length parameters, knots at the parameters, two more control points than fit
/// points fixed by the end tangents. `startTangent`/`endTangent` may be null (absent, zero or
/// non-finite: estimated from the first and last three points); when given, only their
/// directions count, their length is taken as the fit polygon's length. Repeated consecutive
/// fit points are dropped; 2 points without tangents give a straight segment; an invalid curve
/// when nothing spans a curve.
TNurbs CadFitPointSpline(const std::vector<TXyz>& fit, const TXyz* startTangent,
                         const TXyz* endTangent);

/// Parameters t0 = s[0] < s[1] < ... < s[n] = t1 of points of the curve f so that every point of
/// the curve between two neighbours lies within `tolerance` of the chord between them, with at
/// least `minSegments` segments (evenly spaced in t as a start, then subdivided where needed).
/// Tolerance <= 0 or non-finite counts as 1e-8 of the curve's size; at most 1,000,000 points;
/// a zero-length curve (or t1 <= t0, or non-finite ends) gives just {t0, t1}.
std::vector<double> FlattenParams(const std::function<TXyz(double)>& f, double t0, double t1,
                                  double tolerance, int minSegments);

/// One piece of an arc fit: a line or a circular arc in the XY plane from the previous end to (x,
/// y).
struct TArcPiece {
    double x = 0, y = 0;   ///< end point
    double cx = 0, cy = 0; ///< centre (arcs only)
    bool arc = false;
    bool clockwise = false;
};

/// Lines and arcs (biarcs) in the XY plane that stay within `tolerance` of the curve f (z ignored)
/// from f(t0) to f(t1): the pieces start at f(t0) and the last ends exactly at f(t1); consecutive
/// pieces join tangentially where the curve is smooth (at kinks, short lines take over). `df` is
/// the derivative of f. Every arc's end lies on its circle; nearly straight arcs (radius above
/// 1e6 times the chord) are lines. Tolerance and degenerate input as for FlattenParams (a
/// zero-length curve gives one line to f(t1)); at most 100,000 pieces.
std::vector<TArcPiece> FitArcs(const std::function<TXyz(double)>& f,
                               const std::function<TXyz(double)>& df, double t0, double t1,
                               double tolerance);
