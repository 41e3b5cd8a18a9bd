#pragma once
// The offset of a closed contour built from its own pieces: lines moved along their normals,
// arcs made concentric, corners that open up joined by arcs about the corner, corners that close
// in cut where the two moved pieces cross. This is the offset only when the result crosses
// nowhere; then it is exact and costs little. Whenever that is in doubt it gives up, and the
// caller takes the general (flattened) way.

#include "cam/Contour.h"

#include <vector>

/// The loop at `distance` (> 0) outside or inside the closed contour `c`, counter-clockwise.
/// False when the pieces would cross, vanish or turn back (no loop is given then).
bool ExactOffset(const TContour& c, double distance, bool outside, TContour& loop);

/// Whether two contours meet or touch anywhere (also when a piece is not usable: in doubt).
bool LoopsCross(const TContour& a, const TContour& b);

/// The loops at `distance` outside (or inside) the area the outlines enclose together, each
/// filled where it winds, less the islands' areas: counter-clockwise around the area's outer
/// edges, clockwise in its holes. False when in doubt (stretches along each other, loops that
/// touch or cross).
bool ExactAreaOffset(const std::vector<const TContour*>& outlines,
                     const std::vector<const TContour*>& islands, double distance, bool outside,
                     std::vector<TContour>& loops);

/// Whether a closed contour meets itself anywhere but where one piece follows another (also
/// when a piece is not usable: in doubt).
bool CrossesItself(const TContour& c);
