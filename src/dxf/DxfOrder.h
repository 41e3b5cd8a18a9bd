#pragma once
// A cutting order with short travel: the object walk's output is collected object by
// object, put into a new order and handed on. Contours that lie inside other closed contours
// are cut first (a part cut free before its holes would move); among the objects that may come
// next, the nearest from the tool's position follows, open paths reversed where their end is
// nearer; a 2-opt pass then shortens the tour.

#include "dxf/DxfWalk.h"

#include <cstdint>
#include <vector>

class TDxfOrderingSink final : public TDxfSink {
public:
    void BeginObject(const TDxfObjectProps& props) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void ArcTo(double x, double y, double cx, double cy, bool clockwise) override;
    void Close() override;
    void Arrow(double, double, double, double) override {}
    void Text(const TDxfTextItem&) override {}
    void EndObject() override;

    /// Puts the collected objects into their new order (once).
    void Order();
    /// Hands the objects to `to` in their new order.
    void Replay(TDxfSink& to);
    /// The objects that cut something.
    std::size_t Objects() const { return objects_; }

    /// Rapid travel (drawing units) between the objects from (0, 0), in the collected order
    /// and in the order Replay uses.
    double TravelBefore() const { return before_; }
    double TravelAfter() const { return after_; }

private:
    enum class TOp : std::uint8_t { Begin, End, Move, Line, Arc, Close };
    struct TStep {
        TOp op;
        bool clockwise;
        double x, y, cx, cy;
    };
    /// One object with all its passes.
    struct TUnit {
        TDxfObjectProps props;
        std::int32_t passes = 0;
        std::size_t first = 0, last = 0; ///< its steps [first, last)
        double sx = 0, sy = 0, ex = 0, ey = 0;
        double box[4] = {0, 0, 0, 0};
        bool closed = false;     ///< ends where it starts
        bool reversible = false; ///< one open figure cut once
        bool reversed = false;
        bool cuts = false;
    };
    void Add(TOp op, double x, double y, double cx = 0, double cy = 0, bool cw = false);
    void Finalise(TUnit& u);
    void Emit(TDxfSink& to, const TUnit& u) const;
    bool Inside(const TUnit& inner, const TUnit& outer) const;

    std::vector<TStep> steps_;
    std::vector<TUnit> units_;
    std::vector<std::size_t> tour_;
    bool open_ = false, ordered_ = false;
    std::size_t objects_ = 0;
    double before_ = 0, after_ = 0;
};

/// The rapid travel of tab `tab` between its objects in file order and in the optimised order
/// (drawing units, from (0, 0)).
struct TDxfTravel {
    double before = 0, after = 0;
    std::size_t objects = 0;
};
TDxfTravel MeasureTravel(const TDxfDocument& doc, int tab);
