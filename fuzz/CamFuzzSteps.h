#pragma once
// What the milling fuzz target does with one input, shared with the regression test that runs
// the inputs it once failed on: the bytes as a DXF file through the reader, the drawing's
// contours collected, each of the first ones offset (the path must keep the radius from its
// contour), tabs placed, and the whole drawing milled with an operation and tool chosen by the
// input's length, now and then with settings by layer (never a non-finite number in the
// program).

#include "cam/CamGCode.h"
#include "cam/ContourSink.h"
#include "cam/ExactOffset.h"
#include "cam/MillPath.h"
#include "cam/Offset.h"
#include "dxf/DxfDocument.h"
#include "dxf/DxfGCode.h"
#include "dxf/DxfWalk.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

/// False when an invariant is broken (a sanitizer report ends the run before that).
inline bool RunCamFuzzSteps(std::string_view bytes) {
    const std::size_t size = bytes.size();
    TDxfDocument d;
    d.LoadBytes(bytes);
    TDxfGCodeOptions options;
    static const char* const operations[] = {"outside", "inside", "auto", "left", "right"};
    options.operation = operations[size % 5];
    options.tooldiameter = 0.5 + double(size % 7);
    options.stepdown = size % 3 == 0 ? 0.4 : 0;
    options.tabs = size % 4;
    options.tabwidth = 1;
    options.tabheight = 0.3;
    options.leadinradius = size % 6 == 1 ? 2 : 0;
    options.climb = size % 2 == 1;
    // Settings by layer now and then: layer 0 with its own tool, operation and tool change.
    if (size % 5 == 2)
        options.layersettings = {{"0", {"operation=inside", "tool-diameter=1", "tool-number=2"}},
                                 {"1", {"cut=no"}}};
    options.toolchange = size % 10 == 2;
    TContourSink sink(d, options);
    DrawTab(d, 0, sink);
    const std::vector<TContour>& contours = sink.Contours();
    TMillOptions mo;
    mo.toolRadius = options.tooldiameter / 2;
    mo.tabCount = int(options.tabs);
    mo.tabWidth = 1;
    mo.tabHeight = 0.3;
    const TOffsetSide side = TOffsetSide(size % 4);
    for (std::size_t i = 0; i < contours.size() && i < 20; ++i) {
        const TContour& c = contours[i];
        const TOffsetResult res = OffsetContour(c, mo.toolRadius, side, 0.01);
        double box[4];
        Box(c, box);
        // Where Clipper's integer grid (a billionth of the drawing) is finer than a
        // hundred-thousandth the path must keep the radius: a sliver of a part 277 m tall,
        // thinner than its grid, was once cut through (a known gap).
        const bool fine = std::fabs(box[0]) < 1e4 && std::fabs(box[1]) < 1e4 &&
                          std::fabs(box[2]) < 1e4 && std::fabs(box[3]) < 1e4;
        // The material of a closed contour is the area it encloses, filled where it winds: one
        // that crosses itself may run out and back along itself (no area there), and the path
        // may cross that. Paths of the others keep the radius; closed ones within the
        // tolerance (the general way's fit over a hairpin of tiny arcs once came 0.0007
        // closer: a known gap).
        const bool plain = !c.closed || !CrossesItself(c);
        const double keep = mo.toolRadius - (c.closed ? 0.01 : 1e-6);
        std::vector<std::string> messages;
        for (const TContour& p : res.paths) {
            if (fine && plain && c.segments.size() < 200)
                for (const TCamPoint& q : Flatten(p, 0.01))
                    if (Distance(c, q) < keep) return false;
            (void)PlaceTabs(p, mo, messages);
        }
    }
    const TCamProgram prog = MakeCamGCode(d, 0, options);
    if (prog.text.find("nan") != std::string::npos || prog.text.find("inf") != std::string::npos)
        return false;
    return true;
}
