/*
 * Finds the top-level object whose drawn lines or text come within a tolerance of a point. It runs
 * the ordinary drawing walk with a sink that tests geometry instead of painting. Each segment is
 * checked by its distance to the point, and each text is laid out as the painter lays it and
 * checked against its pieces' boxes. At EndObject a hit records the object's top-level index, and
 * Detail lets the walk skip objects whose box lies beyond the tolerance.
 */
#include "dxfdraw/DxfPainter.h"
#include "dxfdraw/DxfTextLayout.h"
#include "fonts/PictureFonts.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

/// Follows the walk and notes the top-level object of every line or text near the point.
class TPickSink final : public TDxfSink {
public:
    TPickSink(double x, double y, double tolerance) : x_(x), y_(y), tol_(tolerance) {}

    // Stays -1 when nothing is hit; every later hit overwrites it, so the last object hit in walk
    // order is returned.
    std::int32_t found = -1;

    void BeginObject(const TDxfObjectProps& o) override {
        // A nested object reports its top-level ancestor, so picking part of an insert selects the
        // whole insert.
        top_ = o.top >= 0 ? o.top : o.index;
        hit_ = false;
        have_ = false;
    }
    void MoveTo(double x, double y) override {
        ax_ = x, ay_ = y, fx_ = x, fy_ = y;
        have_ = true;
        Segment(x, y);
    }
    void LineTo(double x, double y) override {
        // A figure that starts with LineTo begins at that point and is tested as a zero-length
        // segment there.
        if (!have_) return MoveTo(x, y);
        Segment(x, y);
        ax_ = x, ay_ = y;
    }
    void Close() override { LineTo(fx_, fy_); }
    void Arrow(double tx, double ty, double bx, double by) override {
        MoveTo(tx, ty);
        LineTo(bx, by);
    }
    void Text(const TDxfTextItem& t) override {
        if (hit_ || !(t.height > 0) || !std::isfinite(t.height)) return;
        // The point in the text's own frame: layout pixels of capitals capPixels high, y down,
        // as the painter lays the text out.
        const double scale = capPixels / t.height;
        double ox = x_ - t.x, oy = y_ - t.y;
        if (t.Stretched() && !t.centred) {
            // Back through the stretch; a flat one shows nothing to pick.
            const double det = t.sa * t.sd - t.sb * t.sc;
            if (!(std::fabs(det) > 1e-12)) return;
            const double ux = (t.sd * ox - t.sc * oy) / det, uy = (-t.sb * ox + t.sa * oy) / det;
            ox = ux, oy = uy;
        }
        // Layout y runs down. Example: height 2 gives scale 50, so a point 1 unit above the
        // insertion point has sy = -50.
        const double sx = ox * scale, sy = -oy * scale;
        double lx = sx, ly = sy;
        if (!t.centred) {
            const double r = t.rotation * 3.14159265358979 / 180;
            lx = sx * std::cos(r) - sy * std::sin(r);
            ly = sx * std::sin(r) + sy * std::cos(r);
            // Undoes the painter's rotation and then its mirroring, the reverse of the order the
            // painter applies them.
            if (t.mirrored != t.backwards) lx = -lx;
            if (t.upsidedown) ly = -ly;
        }
        LayTextOut(t, capPixels, fonts_, layout_);
        // Into layout pixels (an aligned text is scaled to its length).
        lx /= layout_.scale, ly /= layout_.scale;
        // The tolerance passes through the same scaling as the point, so it stays comparable in
        // layout pixels.
        const double tol = tol_ * scale / layout_.scale;
        for (const TTextPiece& piece : layout_.pieces) {
            const QFontMetricsF& m = piece.face->metrics;
            if (lx >= piece.at.x() - tol && lx <= piece.at.x() + piece.width + tol &&
                ly >= piece.at.y() - m.ascent() - tol && ly <= piece.at.y() + m.descent() + tol) {
                hit_ = true;
                return;
            }
        }
    }
    void EndObject() override {
        if (hit_) found = top_;
    }
    TDetail Detail(double minx, double miny, double maxx, double maxy) const override {
        return x_ < minx - tol_ || x_ > maxx + tol_ || y_ < miny - tol_ || y_ > maxy + tol_ ? Skip
                                                                                            : Full;
    }

private:
    static constexpr int capPixels = 100;

    void Segment(double bx, double by) {
        if (hit_) return;
        const double dx = bx - ax_, dy = by - ay_, len2 = dx * dx + dy * dy;
        // Projection onto the segment, clamped to its ends. Example: segment (0,0)-(10,0) and
        // point (4,3) give u = 0.4 and a distance of 3.
        double u = len2 > 0 ? ((x_ - ax_) * dx + (y_ - ay_) * dy) / len2 : 0;
        u = std::clamp(u, 0.0, 1.0);
        if (std::hypot(ax_ + u * dx - x_, ay_ + u * dy - y_) <= tol_) hit_ = true;
    }

    double x_, y_, tol_;
    double ax_ = 0, ay_ = 0, fx_ = 0, fy_ = 0;
    bool have_ = false, hit_ = false;
    std::int32_t top_ = -1;
    TTextFonts fonts_;
    TTextLayout layout_;
};

} // namespace

std::int32_t DrawnObjectAt(const TDxfDocument& doc, int tab, double x, double y, double tolerance,
                           const TDxfWalkIndex* index) {
    // The negated test also rejects a NaN tolerance.
    if (!std::isfinite(x) || !std::isfinite(y) || !(tolerance >= 0)) return -1;
    TPickSink sink(x, y, tolerance);
    DrawTab(doc, tab, sink, index);
    return sink.found;
}
