#pragma once
// The picture's part of the DXF fuzz target, shared with the regression test: the bytes read
// as a drawing and every tab (at most four) painted after zoom all, zoomed far in on the
// drawing's middle and far out, each into a small picture; the picture's extents and a pick.
// A fault shows as a sanitizer report or a hang (the fuzzer's timeout).

#include "dxfdraw/DxfPainter.h"

#include <QImage>

#include <algorithm>
#include <string_view>

inline void RunDxfPaintFuzzStep(std::string_view bytes) {
    TDxfDocument d;
    d.LoadBytes(bytes);
    const TDxfWalkIndex index(d);
    const int tabs = std::min<int>(4, int(TabNames(d).size()));
    QImage img;
    for (int tab = 0; tab < tabs; ++tab) {
        TDxfPaintView view;
        view.tab = tab;
        ZoomAll(view, d, 96, 64, &index);
        PaintDxf(img, 96, 64, d, view, &index);
        const TDxfExtents e = PictureExtents(d, tab, &index);
        view.zoomedvalue *= 1000;
        PaintDxf(img, 96, 64, d, view, &index);
        view.zoomedvalue /= 1e6;
        PaintDxf(img, 96, 64, d, view, &index);
        if (!e.empty)
            (void)DrawnObjectAt(d, tab, (e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2,
                                (e.maxx - e.minx) / 100, &index);
    }
}
