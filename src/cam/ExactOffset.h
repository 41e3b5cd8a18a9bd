#pragma once
// The offset of a closed contour built from its own pieces: lines moved along their normals,
// arcs made concentric, corners that open up joined by arcs about the corner, corners that close
// in cut where the two moved pieces cross. This is the offset only when the result crosses
// nowhere; then it is exact and costs little. Whenever that is in doubt it gives up, and the
// caller takes the general (flattened) way.

#include "cam/Contour.h"

/// The loop at `distance` (> 0) outside or inside the closed contour `c`, counter-clockwise.
/// False when the pieces would cross, vanish or turn back (no loop is given then).
bool ExactOffset(const TContour& c, double distance, bool outside, TContour& loop);
