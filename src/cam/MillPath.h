#pragma once
// Contour milling: the passes from the workpiece top down to the final depth along a tool
// centre path, with a straight or ramped entry, tabs that hold the part, and tangent lead arcs.
// The result is a list of 3D moves that a writer turns into program lines.
//
// Direction: the spindle turns clockwise seen from above (M3). Climb milling has the material
// on the right of the direction of travel (the tool left of the contour, as G41): outside a
// part the tool runs clockwise, inside a hole counter-clockwise. Conventional milling is the
// other way round.

#include "cam/Contour.h"
#include "cam/Offset.h"

#include <string>
#include <vector>

struct TMillMove {
    enum TKind : unsigned char { Rapid, Line, Arc };
    TKind kind = Line;
    double x = 0, y = 0, z = 0; ///< end point
    double cx = 0, cy = 0;      ///< arcs: centre (Z changes evenly along a helix)
    bool clockwise = false;
    bool plunge = false; ///< fed at the plunge feed (straight down or up into the material)
    /// The control's radius compensation: 41 or 42 on with this move (the tool left or right
    /// of the path), 40 off with it; 0 unchanged.
    std::int8_t comp = 0;
};

struct TMillOptions {
    double toolRadius = 3;
    double safe = -1;     ///< Z of travel moves
    double top = 0;       ///< Z of the workpiece top
    double depth = 1;     ///< final Z; the material lies from top towards depth
    double stepDown = 0;  ///< > 0: passes this far apart; else one pass at the final depth
    double rampAngle = 3; ///< degrees; <= 0 or >= 90: straight plunges
    int tabCount = 0;
    double tabSpacing = 0; ///< > 0: one tab per this much path length (instead of the count)
    double tabWidth = 5;   ///< the bridge of material left, along the contour
    double tabHeight = 1;  ///< above the final depth
    double leadIn = 0, leadOut = 0; ///< radii of tangent arcs into and out of the path
    bool climb = false;
    double tolerance = 0.01;
    /// > 0: the control offsets the tool by this radius itself (G41/G42): the paths are the
    /// contours, entered and left by straight moves from a point clear of them.
    double compRadius = 0;
};

/// The Z of each pass, top first, the last exactly `depth`. A step-down of 0, negative or not
/// finite gives one pass (and a message when negative or not finite).
std::vector<double> PassDepths(double top, double depth, double stepDown, std::string* message);

/// A tool centre path ready to cut: walked in its cutting direction, with the side the
/// material is not on.
struct TCutPath {
    TContour path;
    bool awayLeft = false; ///< the side away from the material is left of the direction of travel
};

/// The tool centre paths for contour `c` milled on `side`, in the direction climb or
/// conventional milling wants. Messages (naming the object) go to `messages`.
std::vector<TCutPath> CutPaths(const TContour& c, TOffsetSide side, const TMillOptions& o,
                               std::vector<std::string>& messages);

/// The offset's paths walked in the direction climb or conventional milling wants (`c` is the
/// contour they were made from, for the sides of an open one).
std::vector<TCutPath> OrientCuts(TOffsetResult r, const TContour& c, TOffsetSide side,
                                 const TMillOptions& o, std::vector<std::string>& messages);

/// Where the tool rises over tabs along `path`: [from, to] in path length, in order.
std::vector<std::pair<double, double>> PlaceTabs(const TContour& path, const TMillOptions& o,
                                                 std::vector<std::string>& messages);

/// The moves that mill one path in all passes, each pass from a travel move at the safe
/// height down and back up to it. `contour` is the drawing's contour (lead arcs that would cut
/// into it are left out, with a message).
void MillPath(const TCutPath& cut, const TContour& contour, const TMillOptions& o,
              std::vector<TMillMove>& moves, std::vector<std::string>& messages);
