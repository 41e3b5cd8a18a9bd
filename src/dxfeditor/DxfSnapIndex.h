#pragma once
// Object snapping: the points of a tab's objects in a grid, and the drawing-to-screen
// mapping the tolerance is measured in.

#include "dxf/DxfDocument.h"

#include <cstdint>
#include <vector>

/// The mapping between drawing and drawing-area pixels: sx = zoom x / 100 - scrollx,
/// sy = height - 1 - zoom y / 100 - scrolly (`zoomedvalue` pixels per 100 units).
struct TDxfScreen {
    double zoomedvalue = 100;
    double scrollx = 0, scrolly = 0;
    int width = 1, height = 1;

    double SX(double x) const { return zoomedvalue * x / 100 - scrollx; }
    double SY(double y) const { return height - 1 - zoomedvalue * y / 100 - scrolly; }
    double X(double sx) const { return (scrollx + sx) * 100 / zoomedvalue; }
    double Y(double sy) const { return (height - 1 - (scrolly + sy)) * 100 / zoomedvalue; }
};

/// Every point an object offers for snapping, in a uniform grid of cells, so a click looks
/// only at the points near it. The result is the one a scan of every point of every object
/// of the tab gives: the nearest point within the distance in both x and y, the earlier one
/// (object index, then its drawn points before its snap points) on ties.
class TDxfSnapIndex {
public:
    /// Indexes the objects of tab `tab` (0 is model space).
    void Build(const TDxfDocument& doc, int tab);
    /// Adds objects `from` ... anzpoly - 1, which were appended after the indexed ones.
    void Append(const TDxfDocument& doc, std::int32_t from);
    void Clear();
    bool built() const { return built_; }
    int tab() const { return tab_; }
    std::int32_t objects() const { return objects_; }
    std::size_t points() const { return pts_.size() + extra_.size(); }

    struct THit {
        std::int32_t object = -1, point = -1; ///< point: drawn points first, then snap points
        double x = 0, y = 0, z = 0;           ///< the stored coordinates
    };
    /// The point nearest to pixel (x0, y0) among those within `tol` pixels in x and in y.
    bool Nearest(const TDxfDocument& doc, const TDxfScreen& s, double x0, double y0, double tol,
                 THit& hit) const;

private:
    struct TEntry {
        float x, y;
        std::int32_t object, point;
    };
    void Collect(const TDxfDocument& doc, std::int32_t k, std::vector<TEntry>& out) const;
    bool InTab(const tpoly& p) const;
    std::int64_t thelayhan_ = -999;
    bool showmodel_ = true;
    int tab_ = 0;
    bool built_ = false;
    std::int32_t objects_ = 0;
    double minx_ = 0, miny_ = 0, cell_ = 1;
    std::int32_t nx_ = 0, ny_ = 0;
    std::vector<std::uint32_t> start_; ///< cell c holds pts_[start_[c] .. start_[c + 1])
    std::vector<TEntry> pts_;
    std::vector<TEntry> extra_; ///< appended points outside the grid, scanned one by one
};
