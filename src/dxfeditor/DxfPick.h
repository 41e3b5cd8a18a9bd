#pragma once
// Picking with the mouse when no tool is active: a click selects the nearest object with a
// point or a segment under it (texts and inserts: with their text or geometry under it), a click on
// an already selected object starts dragging it (or its handle point), a click on nothing starts a
// window that the next click closes.

#include "dxfeditor/DxfEditor.h"
#include "dxfeditor/DxfTools.h"

#include <functional>

class TDxfPicker {
public:
    enum class TResult { Nothing, Selected, PointDrag, ObjectDrag, WindowStarted, WindowDone };

    /// A left press at pixel (px, py); (x, y) is its drawing point (snapped by the caller
    /// where a drag should start from an object point).
    TResult Press(TDxfEditor& ed, TDxfDocument& doc, const TDxfScreen& s, double px, double py,
                  double x, double y, bool shift);
    /// The release of a drag at drawing point (x, y) (snapped by the caller); true when the
    /// drawing changed. A release at the press point changes nothing.
    bool Release(TDxfEditor& ed, double px, double py, double x, double y);

    /// The top-level object whose drawing passes within `tolerance` (drawing units) of
    /// (x, y), -1 when none: picks texts, inserts and dimensions on what they show. Unset:
    /// they are picked on their points only.
    std::function<std::int32_t(double x, double y, double tolerance)> outline;

    bool inmassselect = false, inmove = false, inmovepoint = false;
    std::int32_t moveobjnr = -1, movepointnr = -1;
    double pressx = 0, pressy = 0; ///< pixels
    double linesx = 0, linesy = 0; ///< drawing point the drag or window started at
};

/// Selects (or with `shift` deselects) every unlocked object of the tab shown that has a
/// drawn point inside the rectangle, borders included, whichever corners are given; true
/// when any flag changed.
bool MassSelect(TDxfEditor& ed, TDxfDocument& doc, double x1, double y1, double x2, double y2,
                bool shift);
