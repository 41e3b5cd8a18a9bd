#pragma once
// Toolpaths built by hand for the renderer tests, and pixel sampling.

#include "backplot/BackplotRenderer.h"

#include <QImage>

#include <cstdint>
#include <initializer_list>
#include <vector>

inline TBackplotLine Rec(double x, double y, double z, std::int64_t posvon, std::int8_t visible,
                         std::uint32_t color = 0xFFFFFF, std::uint8_t style = psSolid) {
    TBackplotLine r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.posvon = posvon;
    r.posbis = posvon < 0 ? -1 : posvon + 9;
    r.visible = visible;
    r.color = color;
    r.style = style;
    return r;
}

/// The axis cross and the invisible start point every toolpath begins with.
inline std::vector<TBackplotLine> StartOfToolpath(const TViewColors& c = {}) {
    return {Rec(0, 0, -1000, -1, 0, c.axis, psDashDotDot),
            Rec(0, 0, 1000, -1, 1, c.axis, psDashDotDot),
            Rec(0, -1000, 0, -1, 0, c.axis, psDashDotDot),
            Rec(0, 1000, 0, -1, 1, c.axis, psDashDotDot),
            Rec(-1000, 0, 0, -1, 0, c.axis, psDashDotDot),
            Rec(1000, 0, 0, -1, 1, c.axis, psDashDotDot),
            Rec(0, 0, 0, 0, 0, c.g1, psSolid)};
}

inline void Fill(TDynaArray<TBackplotLine>& lines, const std::vector<TBackplotLine>& records) {
    lines.Clear();
    for (const TBackplotLine& r : records)
        lines.Add(r);
}

inline std::uint32_t At(const QImage& img, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
}

/// How many pixels of the rectangle [x0, x1] x [y0, y1] have the value `v`.
inline int Count(const QImage& img, int x0, int y0, int x1, int y1, std::uint32_t v) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && At(img, x, y) == v) ++n;
    return n;
}

/// A top view ("Oben") of width x height at 40 pixels per unit: program (x, y) is pixel
/// (width/2 + 40 x, height/2 - 40 y).
inline TViewTransform TopView(int width = 400, int height = 300) {
    TViewState v;
    ApplyStandardView(v, TStandardView::Top);
    return BuildViewMatrix(v, width, height);
}
