/*
 * Indexes the drawn and snap points of one tab's objects for fast nearest-point lookup. Build
 * collects each object's finite points as float entries, puts those with finite float coordinates
 * into a uniform grid through a counting sort, and keeps the rest in extra_. Append adds later
 * objects to extra_ and rebuilds once it grows large. Nearest turns the pixel tolerance into a
 * drawing-unit box, scans the cells it overlaps plus extra_, and measures each candidate against
 * the document's current coordinates. Append and Nearest do nothing until Build has run.
 */
#include "dxfeditor/DxfSnapIndex.h"

#include "dxf/DxfWalk.h"

#include <algorithm>
#include <cmath>

// With thelayhan_ at -999 an object belongs by its paper-space flag alone; otherwise its layhan
// must match, or be 0 while model space shows. Block contents are never indexed.
bool TDxfSnapIndex::InTab(const tpoly& p) const {
    if (thelayhan_ == -999) {
        if (showmodel_ && p.ispaperspace) return false;
        if (!showmodel_ && !p.ispaperspace) return false;
    } else if (!(std::int64_t(p.layhan) == thelayhan_ || (showmodel_ && p.layhan == 0))) {
        return false;
    }
    return !p.isblock;
}

void TDxfSnapIndex::Collect(const TDxfDocument& doc, std::int32_t k,
                            std::vector<TEntry>& out) const {
    const tpoly& p = doc.polys[std::size_t(k)];
    if (!InTab(p)) return;
    // Numbering counts skipped non-finite drawn points too and continues into the snap points, so
    // an entry's number matches the index Nearest reads back: with 3 drawn points the first snap
    // point is 3.
    std::int32_t i = 0;
    for (const Tmypoi q : doc.ps(k)) {
        if (std::isfinite(q.x) && std::isfinite(q.y)) out.push_back({float(q.x), float(q.y), k, i});
        ++i;
    }
    const TSnapPoint* s = doc.snap(k);
    for (std::int32_t j = 0; j < p.anzs; ++j, ++i)
        if (std::isfinite(s[j].x) && std::isfinite(s[j].y))
            out.push_back({float(s[j].x), float(s[j].y), k, i});
}

void TDxfSnapIndex::Clear() {
    built_ = false;
    objects_ = 0;
    pts_.clear();
    extra_.clear();
    start_.clear();
    nx_ = ny_ = 0;
}

void TDxfSnapIndex::Build(const TDxfDocument& doc, int tab) {
    Clear();
    tab_ = tab;
    const TDxfView v = TabView(doc, tab);
    thelayhan_ = v.thelayhan;
    showmodel_ = v.showmodel;
    std::vector<TEntry> all;
    for (std::int32_t k = 0; k < doc.anzpoly; ++k)
        Collect(doc, k, all);
    objects_ = doc.anzpoly;
    built_ = true;
    // Points beyond the float range go to the list scanned one by one.
    float minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool first = true;
    std::vector<TEntry> grid;
    grid.reserve(all.size());
    for (const TEntry& e : all) {
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) {
            extra_.push_back(e);
            continue;
        }
        if (first) minx = maxx = e.x, miny = maxy = e.y, first = false;
        minx = std::min(minx, e.x), maxx = std::max(maxx, e.x);
        miny = std::min(miny, e.y), maxy = std::max(maxy, e.y);
        grid.push_back(e);
    }
    if (grid.empty()) return;
    // About four points a cell, at most 4 million cells.
    const double w = double(maxx) - minx, h = double(maxy) - miny;
    // Example: 400 points over 100 by 100 give 100 cells of side 10, so nx_ = ny_ = 11. The lower
    // bounds keep a cell from being zero or vanishingly small when all points lie on one line or
    // one spot.
    const double cells = std::clamp(double(grid.size()) / 4, 1.0, 4e6);
    double cell = std::sqrt(std::max(w * h, 1e-300) / cells);
    cell = std::max({cell, w / 4e6, h / 4e6, 1e-12});
    if (!std::isfinite(cell)) return; // (cannot happen for finite floats)
    minx_ = minx, miny_ = miny, cell_ = cell;
    nx_ = std::int32_t(std::min(4e6, std::floor(w / cell))) + 1;
    ny_ = std::int32_t(std::min(4e6, std::floor(h / cell))) + 1;
    // Rounding up nx_ and ny_ can still pass 8 million cells; the side doubles until the count
    // fits.
    while (double(nx_) * ny_ > 8e6) {
        cell_ *= 2;
        nx_ = std::int32_t(std::floor(w / cell_)) + 1;
        ny_ = std::int32_t(std::floor(h / cell_)) + 1;
    }
    const auto cellOf = [&](const TEntry& e) {
        // Clamping keeps points on the far edges, and rounding, inside the grid.
        const auto cx = std::clamp(std::int32_t((e.x - minx_) / cell_), 0, nx_ - 1);
        const auto cy = std::clamp(std::int32_t((e.y - miny_) / cell_), 0, ny_ - 1);
        return std::size_t(cy) * std::size_t(nx_) + std::size_t(cx);
    };
    // Counting sort keeps the scan order inside each cell.
    start_.assign(std::size_t(nx_) * std::size_t(ny_) + 1, 0);
    for (const TEntry& e : grid)
        ++start_[cellOf(e) + 1];
    for (std::size_t c = 1; c < start_.size(); ++c)
        start_[c] += start_[c - 1];
    pts_.resize(grid.size());
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (const TEntry& e : grid)
        pts_[fill[cellOf(e)]++] = e;
}

void TDxfSnapIndex::Append(const TDxfDocument& doc, std::int32_t from) {
    if (!built_) return;
    std::vector<TEntry> added;
    // Objects already indexed are not collected again, whatever `from` is.
    for (std::int32_t k = std::max(from, objects_); k < doc.anzpoly; ++k)
        Collect(doc, k, added);
    objects_ = std::max(objects_, doc.anzpoly);
    // Appended points are few; they are scanned one by one until the next build.
    extra_.insert(extra_.end(), added.begin(), added.end());
    // Past 65536 loose points a full rebuild puts them back into the grid.
    if (extra_.size() > 65536) Build(doc, tab_);
}

bool TDxfSnapIndex::Nearest(const TDxfDocument& doc, const TDxfScreen& s, double x0, double y0,
                            double tol, THit& hit) const {
    hit = {};
    if (!built_) return false;
    double best = 0;
    const auto consider = [&](const TEntry& e) {
        // Entries only locate candidates: objects or points that no longer exist are skipped, and
        // distance uses the document's current coordinates in pixels. A point must lie within tol
        // in both x and y; among those the smallest straight distance wins, ties going to the
        // lower object and point index.
        if (e.object >= doc.anzpoly) return;
        const tpoly& p = doc.polys[std::size_t(e.object)];
        double x, y, z;
        const std::int32_t n = doc.ps(e.object).size();
        if (e.point < n) {
            const Tmypoi q = doc.ps(e.object)[e.point];
            x = q.x, y = q.y, z = q.z;
        } else {
            if (e.point - n >= p.anzs) return;
            const TSnapPoint& q = doc.snap(e.object)[e.point - n];
            x = q.x, y = q.y, z = q.z;
        }
        const double sx = s.SX(x), sy = s.SY(y);
        if (!(std::fabs(sx - x0) <= tol && std::fabs(sy - y0) <= tol)) return;
        const double d = std::hypot(sx - x0, sy - y0);
        const bool earlier = hit.object < 0 || e.object < hit.object ||
                             (e.object == hit.object && e.point < hit.point);
        if (hit.object < 0 || d < best || (d == best && earlier)) {
            best = d;
            hit = {e.object, e.point, x, y, z};
        }
    };
    // The box in drawing units, a little wider for the points' float rounding.
    double xa = s.X(x0 - tol), xb = s.X(x0 + tol);
    // Screen y grows downwards, so y0 + tol gives the lower drawing y.
    double ya = s.Y(y0 + tol), yb = s.Y(y0 - tol);
    if (xa > xb) std::swap(xa, xb);
    if (ya > yb) std::swap(ya, yb);
    const double pad = 1e-6 * (std::fabs(xa) + std::fabs(xb) + std::fabs(ya) + std::fabs(yb)) +
                       (xb - xa) * 1e-6 + 1e-30;
    xa -= pad, xb += pad, ya -= pad, yb += pad;
    const auto inBox = [&](const TEntry& e) {
        return e.x >= xa && e.x <= xb && e.y >= ya && e.y <= yb;
    };
    if (nx_ > 0 && std::isfinite(xa) && std::isfinite(xb) && std::isfinite(ya) &&
        std::isfinite(yb)) {
        const auto cx0 = std::int64_t(std::clamp(std::floor((xa - minx_) / cell_), 0.0, nx_ - 1.0));
        const auto cx1 = std::int64_t(std::clamp(std::floor((xb - minx_) / cell_), 0.0, nx_ - 1.0));
        const auto cy0 = std::int64_t(std::clamp(std::floor((ya - miny_) / cell_), 0.0, ny_ - 1.0));
        const auto cy1 = std::int64_t(std::clamp(std::floor((yb - miny_) / cell_), 0.0, ny_ - 1.0));
        // When the box covers more cells than there are points, scanning pts_ once is cheaper.
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > std::int64_t(pts_.size())) {
            for (const TEntry& e : pts_)
                if (inBox(e)) consider(e);
        } else {
            for (std::int64_t cy = cy0; cy <= cy1; ++cy)
                for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
                    const std::size_t c = std::size_t(cy) * std::size_t(nx_) + std::size_t(cx);
                    for (std::uint32_t i = start_[c]; i < start_[c + 1]; ++i)
                        if (inBox(pts_[i])) consider(pts_[i]);
                }
        }
    } else {
        // Without a usable grid or a finite box every grid point is checked.
        for (const TEntry& e : pts_)
            consider(e);
    }
    for (const TEntry& e : extra_)
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || inBox(e)) consider(e);
    return hit.object >= 0;
}
