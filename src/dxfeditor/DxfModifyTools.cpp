/*
 * Runs the modify tools as a phase machine. Start installs a tool on the machine and goes straight
 * to SelectionDone when objects are already selected. Press moves a tool from Select to Base to
 * Target, and Release ends drags that picking started. RubberBand draws the selection window, or
 * the preview mapped through MapFor, and Finish makes one editor call. Delete and array act inside
 * SelectionDone, while rotate and scale may take their value from a dialog at the base point.
 * In-place edits go through Changed, and edits that append objects go through the machine's Write.
 */
#include "dxfeditor/DxfModifyTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Turns atan2's radians into the degrees the editor's rotation takes: atan2(1, 1) = π/4 gives 45.
constexpr double degPerRad = 180 / std::numbers::pi;

/// The drawing changed in place: the snap index and the picture start afresh.
void Changed(TDxfToolMachine& m, bool changed) {
    // An edit that reported no change leaves the snap index and the picture as they are.
    if (!changed) return;
    m.DocumentReplaced();
    m.host().DrawingChanged(-1);
}

/// A press or release turned into the drawing point a pick or drag uses: onto an object
/// point when one is near.
TPt PickPoint(TDxfToolMachine& m, const TDxfMouse& e) {
    double sx = e.x, sy = e.y, dx = 0, dy = 0;
    // When SnapPoints finds an object point near the cursor it writes that point to dx and dy.
    // Otherwise the raw screen position is converted with the screen's X and Y.
    if (m.SnapPoints(sx, sy, dx, dy, e.x, e.y, e.ctrl)) return {dx, dy, 0};
    return {m.screen.X(e.x), m.screen.Y(e.y), 0};
}

} // namespace

// The original grid cell is the selection itself, so one cell adds nothing. A 4×4 grid of 3
// selected objects adds 15 × 3 = 45 objects. The 64-bit product cannot overflow for any pair of
// 32-bit counts. Counts below 1 give 0.
std::int64_t ArrayObjects(const TDxfEditor& ed, const TDxfArrayParams& a) {
    if (a.columns < 1 || a.rows < 1) return 0;
    const std::int64_t cells = std::int64_t(a.columns) * std::int64_t(a.rows) - 1;
    return cells * std::int64_t(ed.Selection().size());
}

// Checks run in order: nothing to add returns false; above arrayHardLimit the array is refused
// without asking; above arrayQuestionLimit the host must confirm. With the limits here, 10001
// objects asks first and 2000001 objects is refused. A MakeArray that builds nothing counts as
// Degenerate.
bool RunArray(TDxfToolMachine& m, TDxfModifyHost& host, const TDxfArrayParams& a) {
    const std::int64_t objects = ArrayObjects(m.editor(), a);
    if (objects <= 0) return false;
    if (objects > arrayHardLimit) {
        host.RefuseArray(objects);
        return false;
    }
    if (objects > arrayQuestionLimit && !host.ConfirmLargeArray(objects)) return false;
    return m.Write([&] {
        return m.editor().MakeArray(a.columns, a.rows, a.columnSpacing, a.rowSpacing, a.degrees)
                   ? TEditResult::Ok
                   : TEditResult::Degenerate;
    });
}

void TDxfModifyTool::Start(TDxfToolMachine& m, TDxfModifyHost& host, TDxfModifyKind kind) {
    // Ends whatever tool or band was in progress before the new tool takes over.
    m.SetAlltoFalse();
    auto tool = std::make_unique<TDxfModifyTool>(host, kind);
    // The raw pointer stays usable after the move because the machine now owns the tool.
    TDxfModifyTool* t = tool.get();
    m.SetTool(std::move(tool));
    if (!m.editor().Selection().empty()) t->SelectionDone(m);
}

bool TDxfModifyTool::Busy() const {
    return phase_ == TPhase::Target || (phase_ == TPhase::Select && picker_.inmassselect);
}

// Clears the picker's window and drag flags and the marks first, so a pending window or drag
// cannot carry on into the next phase. Returns true only when the tool moves on to its base point.
bool TDxfModifyTool::SelectionDone(TDxfToolMachine& m) {
    TDxfEditor& ed = m.editor();
    picker_.inmassselect = picker_.inmove = picker_.inmovepoint = false;
    m.removeall();
    // Nothing chosen: the tool has nothing to work on and ends.
    if (ed.Selection().empty()) {
        m.SetAlltoFalse();
        return false;
    }
    if (kind_ == TDxfModifyKind::Delete) {
        m.SetAlltoFalse();
        Changed(m, ed.Loeschen());
        return false;
    }
    if (kind_ == TDxfModifyKind::Array) {
        m.SetAlltoFalse();
        TDxfArrayParams a;
        if (host_.AskArray(a)) RunArray(m, host_, a);
        return false;
    }
    phase_ = TPhase::Base;
    // The selection is fixed from here on, so its outlines are taken once, not on each mouse move.
    TakePreview(m);
    return true;
}

void TDxfModifyTool::Press(TDxfToolMachine& m, const TDxfMouse& e) {
    if (e.button == TDxfMouse::Right) {
        if (phase_ == TPhase::Select)
            SelectionDone(m);
        else
            m.SetAlltoFalse(); // the base-point phase: the right button leaves the tool
        return;
    }
    if (e.button != TDxfMouse::Left) return;
    switch (phase_) {
    case TPhase::Select: {
        // The snapped drawing point goes to the picker with the screen position: the picker uses
        // it as the anchor, or the end point, of an object drag.
        const TPt p = PickPoint(m, e);
        m.removeall(); // no snap mark while selecting
        // The outline callback is set again on each press and points back at this tool's host.
        picker_.outline = [this](double x, double y, double tol) {
            return host_.DrawnObjectAt(x, y, tol);
        };
        picker_.Press(m.editor(), m.doc(), m.screen, e.x, e.y, p.x, p.y, e.shift);
        host_.SelectionChanged();
        return;
    }
    case TPhase::Base: {
        const TPt b = m.ClickPoint(e, e.x, e.y);
        TDxfEditor& ed = m.editor();
        if (kind_ == TDxfModifyKind::Rotate && host_.KeyboardRotation()) {
            // The typed angle turns clockwise.
            double degrees = 0;
            const bool ok = host_.AskRotation(degrees);
            m.SetAlltoFalse();
            // Negated because the typed angle is clockwise: typing 90 passes -90 to RotateObjects.
            if (ok) Changed(m, ed.RotateObjects(b.x, b.y, -degrees));
            return;
        }
        if (kind_ == TDxfModifyKind::Scale && host_.KeyboardScale()) {
            double percent = 100;
            const bool ok = host_.AskScale(percent);
            m.SetAlltoFalse();
            // The dialog gives percent: 150 scales by 1.5.
            if (ok) Changed(m, ed.ScaleObjects(b.x, b.y, percent / 100));
            return;
        }
        // From here on RubberBand follows the cursor from this point, and the next left press
        // calls Finish.
        base_ = b;
        phase_ = TPhase::Target;
        return;
    }
    case TPhase::Target:
        Finish(m, m.ClickPoint(e, m.screen.SX(base_.x), m.screen.SY(base_.y)));
        return;
    }
}

void TDxfModifyTool::Release(TDxfToolMachine& m, const TDxfMouse& e) {
    // A drag the selection phase's picking started (a press on a selected object).
    if (phase_ != TPhase::Select || !(picker_.inmove || picker_.inmovepoint)) return;
    const TPt p = PickPoint(m, e);
    m.removeall();
    Changed(m, picker_.Release(m.editor(), e.x, e.y, p.x, p.y));
}

// Builds the same operation that Finish runs, so the preview matches the result. Rotate turns by
// the direction of the line from base to target: a target straight above the base gives 90
// degrees. Scale uses the distance as the factor, so a target 2 units away doubles the size. The
// negated test k > 0 also rejects NaN.
bool TDxfModifyTool::MapFor(TPt e, TAffine2& out) const {
    const TPt b = base_;
    const double dx = e.x - b.x, dy = e.y - b.y;
    switch (kind_) {
    case TDxfModifyKind::Copy:
    case TDxfModifyKind::Move:
        out = TAffine2::Translation(dx, dy);
        return true;
    case TDxfModifyKind::Rotate:
        out = TAffine2::Rotation(b.x, b.y, std::atan2(dy, dx) * degPerRad);
        return true;
    case TDxfModifyKind::Scale: {
        const double k = std::hypot(dx, dy);
        if (!(k > 0)) return false;
        out = TAffine2::Scaling(b.x, b.y, k);
        return true;
    }
    case TDxfModifyKind::Mirror:
        if (dx == 0 && dy == 0) return false;
        out = TAffine2::Mirror(b.x, b.y, e.x, e.y);
        return true;
    default:
        return false;
    }
}

void TDxfModifyTool::Finish(TDxfToolMachine& m, TPt e) {
    TDxfEditor& ed = m.editor();
    const TPt b = base_;
    const double dx = e.x - b.x, dy = e.y - b.y;
    m.SetAlltoFalse(); // erases the band; this tool lives until its handler returns
    // Each case computes its values from the copied base point b and the target e.
    switch (kind_) {
    case TDxfModifyKind::Copy:
        // Copies are appended: only they need painting.
        m.Write([&] { return ed.CopyObjects(dx, dy) ? TEditResult::Ok : TEditResult::Degenerate; });
        return;
    case TDxfModifyKind::Move:
        Changed(m, ed.MoveObjects(dx, dy));
        return;
    case TDxfModifyKind::Rotate:
        Changed(m, ed.RotateObjects(b.x, b.y, std::atan2(dy, dx) * degPerRad));
        return;
    case TDxfModifyKind::Scale:
        Changed(m, ed.ScaleObjects(b.x, b.y, std::hypot(dx, dy)));
        return;
    case TDxfModifyKind::Mirror: {
        // On -1 nothing is edited. On 1 the mirrored copies are appended and the originals stay;
        // otherwise the objects are mirrored in place.
        const int keep = host_.AskMirrorKeepsOriginal();
        if (keep < 0) return;
        if (keep == 1)
            m.Write([&] {
                return ed.MirrorObjects(b.x, b.y, e.x, e.y, true) ? TEditResult::Ok
                                                                  : TEditResult::Degenerate;
            });
        else
            Changed(m, ed.MirrorObjects(b.x, b.y, e.x, e.y));
        return;
    }
    default:
        return;
    }
}

// Breaks each object's path at points marked donotdraw or not finite. A closed object gets its
// first point repeated only when no point was skipped and it has more than two points. Once more
// than previewPointLimit points are collected, later objects add only their Bounds. The whole
// preview is then replaced by the rectangle of all bounds.
void TDxfModifyTool::TakePreview(TDxfToolMachine& m) {
    // Outlines of the selected objects as drawn; a selection too big to follow the mouse
    // smoothly shows its frame instead.
    preview_.clear();
    const TDxfDocument& doc = m.doc();
    // Starting at +∞ and −∞ lets the first point set both ends. They stay crossed when no finite
    // point is met.
    double minx = std::numeric_limits<double>::infinity(), miny = minx;
    double maxx = -minx, maxy = -minx;
    std::size_t points = 0;
    bool frame = false;
    for (const std::int32_t k : m.editor().Selection()) {
        if (frame) {
            // Only the frame is left to find: the objects' boxes are enough.
            if (double b[4]; doc.ps(k).Bounds(b)) {
                minx = std::min(minx, b[0]), miny = std::min(miny, b[1]);
                maxx = std::max(maxx, b[2]), maxy = std::max(maxy, b[3]);
            }
            continue;
        }
        const tpoly& p = doc.polys[std::size_t(k)];
        std::vector<TPt> path;
        TPt first{};
        bool whole = true;
        for (const Tmypoi& q : doc.ps(k)) {
            if (q.donotdraw || !std::isfinite(q.x) || !std::isfinite(q.y)) {
                whole = false;
                // A piece cut off by a skipped point is kept only with two or more points. The
                // last piece of an object is kept even with one point.
                if (!frame && path.size() > 1) preview_.push_back(std::move(path));
                path.clear();
                continue;
            }
            minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
            miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
            if (frame) continue;
            if (path.empty()) first = {q.x, q.y, 0};
            path.push_back({q.x, q.y, 0});
            // The object that passes the limit still widens the frame with its remaining points,
            // through the continue above.
            if (++points > previewPointLimit) frame = true;
        }
        if (frame) continue;
        if (whole && p.isclosed && path.size() > 2) path.push_back(first);
        if (!path.empty()) preview_.push_back(std::move(path));
    }
    if (frame) {
        preview_.clear();
        // With no finite point the frame test fails and the preview stays empty.
        if (minx <= maxx)
            preview_.push_back({{minx, miny, 0},
                                {maxx, miny, 0},
                                {maxx, maxy, 0},
                                {minx, maxy, 0},
                                {minx, miny, 0}});
    }
}

// cx and cy are screen coordinates. picker_.linesx and picker_.linesy hold the window's anchor in
// drawing units, so they are converted to screen coordinates before drawing.
void TDxfModifyTool::RubberBand(TDxfToolMachine& m, double cx, double cy) {
    const TDxfScreen& s = m.screen;
    if (phase_ == TPhase::Select) {
        // The selection window being opened.
        // Solid from left to right, dashed from right to left, as CAD programs draw it.
        const double x0 = s.SX(picker_.linesx), y0 = s.SY(picker_.linesy);
        const int dashed = cx < x0 ? 1 : 0;
        m.AddBand(x0, y0, cx, y0, dashed);
        m.AddBand(cx, y0, cx, cy, dashed);
        m.AddBand(cx, cy, x0, cy, dashed);
        m.AddBand(x0, cy, x0, y0, dashed);
        return;
    }
    if (phase_ != TPhase::Target) return;
    // MapFor works in drawing units, so the cursor is converted back.
    const TPt e{s.X(cx), s.Y(cy), 0};
    m.AddBand(s.SX(base_.x), s.SY(base_.y), cx, cy, 1);
    TAffine2 map;
    if (!MapFor(e, map)) return;
    std::vector<TPt> mapped;
    for (const std::vector<TPt>& path : preview_) {
        // Each path is copied so that preview_ keeps its drawing-unit points for the next mouse
        // move.
        mapped = path;
        for (TPt& p : mapped)
            map.Apply(p.x, p.y);
        // A one-point path is drawn as a 2-pixel horizontal tick so that it stays visible.
        if (mapped.size() == 1)
            m.AddBand(s.SX(mapped[0].x) - 1, s.SY(mapped[0].y), s.SX(mapped[0].x) + 1,
                      s.SY(mapped[0].y));
        else
            m.AddBandPath(mapped, false);
    }
}

namespace {
// These strings are the source texts of the translation table that ModifyToolPrompts returns.
const char* const selectPrompt = "Objekte wählen (rechte Maustaste: Auswahl beenden)";
const char* const basePrompt = "Basispunkt angeben";
const char* const targetPrompt = "Zielpunkt angeben";
const char* const mirror1Prompt = "Ersten Punkt der Spiegelachse angeben";
const char* const mirror2Prompt = "Zweiten Punkt der Spiegelachse angeben";
const char* const pivotPrompt = "Drehpunkt angeben";
const char* const anglePrompt = "Drehwinkel angeben";
const char* const scaleBasePrompt = "Bezugspunkt angeben";
const char* const scalePrompt = "Größe angeben";
} // namespace

const char* TDxfModifyTool::Prompt() const {
    // Without a selection the tool asks for one first.
    if (phase_ == TPhase::Select) return selectPrompt;
    // Any phase other than Select and Base is the target phase here.
    const bool base = phase_ == TPhase::Base;
    switch (kind_) {
    case TDxfModifyKind::Mirror:
        return base ? mirror1Prompt : mirror2Prompt;
    case TDxfModifyKind::Rotate:
        return base ? pivotPrompt : anglePrompt;
    case TDxfModifyKind::Scale:
        return base ? scaleBasePrompt : scalePrompt;
    default:
        return base ? basePrompt : targetPrompt;
    }
}

const std::vector<const char*>& ModifyToolPrompts() {
    // Built once on first call. It must list every prompt constant above, all nine, or a prompt
    // would go untranslated.
    static const std::vector<const char*> all = {selectPrompt,  basePrompt,      targetPrompt,
                                                 mirror1Prompt, mirror2Prompt,   pivotPrompt,
                                                 anglePrompt,   scaleBasePrompt, scalePrompt};
    return all;
}
