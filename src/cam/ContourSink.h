#pragma once
// Collects the drawing's cut geometry as contours: a sink of the object walk that joins the
// points of each figure of an object into one contour, keeps arcs as arcs and fits smooth
// curves (splines, ellipses) with arcs within the tolerance.

#include "cam/Contour.h"
#include "dxf/DxfGCodeOptions.h"
#include "dxf/DxfWalk.h"

#include <vector>

class TContourSink final : public TDxfSink {
public:
    TContourSink(const TDxfDocument& doc, const TDxfGCodeOptions& options)
        : doc_(doc), o_(options) {}

    void BeginObject(const TDxfObjectProps& props) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void ArcTo(double x, double y, double cx, double cy, bool clockwise) override;
    bool WholeArcs() const override { return true; }
    bool ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                 double turn, int steps) override;
    bool WholeCurves() const override { return true; }
    bool Curve(const TCurveFunction& f, const TCurveFunction& df, double t0, double t1,
               int segments) override;
    void Close() override;
    void Arrow(double, double, double, double) override {}
    void Text(const TDxfTextItem&) override {}
    void EndObject() override;

    /// The contours in the order of the walk.
    std::vector<TContour>& Contours() {
        Flush();
        return contours_;
    }

private:
    void Flush();
    /// The last arc goes on round its circle by `more`: true (and the arc made the whole
    /// circle) when that passes a whole turn.
    bool RoundAgain(double more);
    bool Cuts(const TDxfObjectProps& props) const;

    const TDxfDocument& doc_;
    const TDxfGCodeOptions& o_;
    std::vector<TContour> contours_;
    TContour current_;
    bool open_ = false; ///< current_ holds a figure being collected
    bool skip_ = false;
    std::int32_t object_ = -1, top_ = -1;
};
