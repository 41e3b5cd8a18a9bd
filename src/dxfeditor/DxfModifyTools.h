#pragma once
// The modify tools of the drawing area (delete, copy, mirror, array, move, rotate, scale) as
// mouse tools of the tool machine: an optional selection phase (clicks pick and window-select,
// the right button ends it), then a base point and a target point, each snapped, and one
// editor call that is one undo step. The window supplies the dialogs through the host below,
// so every sequence can be tested without widgets.

#include "dxfeditor/DxfPick.h"
#include "dxfeditor/DxfTools.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class TDxfModifyKind { Delete, Copy, Mirror, Array, Move, Rotate, Scale };

/// The array dialog's values.
struct TDxfArrayParams {
    std::int32_t columns = 4, rows = 4;
    double columnSpacing = 4, rowSpacing = 4;
    double degrees = 0;
};

/// Arrays that would add more objects than this ask first.
inline constexpr std::int64_t arrayQuestionLimit = 10000;

/// What the modify tools need from the window beyond the drawing tools' host.
class TDxfModifyHost {
public:
    virtual ~TDxfModifyHost() = default;
    /// The rotate tool takes its angle from a dialog instead of a second click.
    virtual bool KeyboardRotation() const = 0;
    /// The scale tool takes its factor from a dialog instead of a second click.
    virtual bool KeyboardScale() const = 0;
    /// The rotation dialog: degrees, clockwise; false when cancelled.
    virtual bool AskRotation(double& degrees) = 0;
    /// The scale dialog: percent; false when cancelled.
    virtual bool AskScale(double& percent) = 0;
    /// The array dialog; false when cancelled.
    virtual bool AskArray(TDxfArrayParams& params) = 0;
    /// An array would add `objects` objects (more than the limit): go on?
    virtual bool ConfirmLargeArray(std::int64_t objects) = 0;
    /// An array would add more objects than can be held: tells the user.
    virtual void RefuseArray(std::int64_t objects) = 0;
    /// The mirror tool: 1 keeps the original beside its mirror image, 0 mirrors it in
    /// place, -1 cancels. A host without the question mirrors in place.
    virtual int AskMirrorKeepsOriginal() { return 0; }
    /// The selection flags changed (repaint).
    virtual void SelectionChanged() = 0;
    /// See TDxfPicker::outline; -1: texts and inserts are picked on their points only.
    virtual std::int32_t DrawnObjectAt(double x, double y, double tolerance) {
        (void)x, (void)y, (void)tolerance;
        return -1;
    }
};

class TDxfModifyTool final : public TDxfMouseTool {
public:
    enum class TPhase { Select, Base, Target };

    TDxfModifyTool(TDxfModifyHost& host, TDxfModifyKind kind) : host_(host), kind_(kind) {}

    /// The tool's button: cancels what was in progress; with something selected in the tab
    /// shown the tool goes to its base point (delete and array act at once), else it waits
    /// for a selection.
    static void Start(TDxfToolMachine& m, TDxfModifyHost& host, TDxfModifyKind kind);

    TDxfModifyKind kind() const { return kind_; }
    TPhase phase() const { return phase_; }
    /// The base point (drawing units), once clicked.
    TPt base() const { return base_; }

    bool Busy() const override;
    bool ButtonDown() const override { return true; }
    void Press(TDxfToolMachine& m, const TDxfMouse& e) override;
    void Release(TDxfToolMachine& m, const TDxfMouse& e) override;
    void RubberBand(TDxfToolMachine& m, double cx, double cy) override;
    const char* Prompt() const override;
    /// No snap mark while objects are picked.
    bool Snaps() const override { return phase_ != TPhase::Select; }

    /// The map the operation applies for target point `e` (the base point being set).
    /// False when the points give no operation (a mirror line of one point, scale 0).
    bool MapFor(TPt e, TAffine2& out) const;

    /// Above this many points the preview shows only the selection's frame.
    static constexpr std::size_t previewPointLimit = 20000;

private:
    /// The selection phase is over: acts (delete, array) or waits for the base point. False
    /// when the tool has ended.
    bool SelectionDone(TDxfToolMachine& m);
    /// Runs the operation of target point `e`; the tool ends.
    void Finish(TDxfToolMachine& m, TPt e);
    void TakePreview(TDxfToolMachine& m);

    TDxfModifyHost& host_;
    TDxfModifyKind kind_;
    TPhase phase_ = TPhase::Select;
    TDxfPicker picker_;
    TPt base_;
    /// The selection's drawn outlines (drawing units), each a path; or, when too big, its
    /// frame only.
    std::vector<std::vector<TPt>> preview_;
};

/// Arrays are refused above this many new objects: their text would not fit in memory.
inline constexpr std::int64_t arrayHardLimit = 2000000;

/// New objects an array of the current selection adds.
std::int64_t ArrayObjects(const TDxfEditor& ed, const TDxfArrayParams& params);

/// Runs the array of the selection with its question: false when nothing was built.
bool RunArray(TDxfToolMachine& m, TDxfModifyHost& host, const TDxfArrayParams& params);

/// Every prompt a modify tool shows, for the translation table.
const std::vector<const char*>& ModifyToolPrompts();
