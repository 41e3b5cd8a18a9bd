#pragma once
// The backplot picture: the toolpath drawn into an off-screen image with the axis tripod,
// the hit-test picture used for picking, the caret marker, and the live drawing of a run.
// Needs QtGui only and no display. The labels need a QGuiApplication (offscreen will do);
// without one they are left out.

#include "backplot/BackplotPen.h"
#include "backplot/ViewState.h"
#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <optional>

class QPainter;

struct TRenderOptions {
    TViewColors colors;
    TSquareMode squares = TSquareMode::None;
    int decimals = 2;          ///< 4: "Zeige 4 Nachkommastellen anstatt 2 an"
    bool diametermode = false; ///< the caret label shows X doubled
};

/// Draws the picture `bit` (made t.width x t.height, Format_RGB32): background, every
/// record, the axis tripod. Returns the bounds of the visible program records. With
/// `caretRecord`, also finds the record of the caret marker for byte offset `caret` (as
/// FindCaretRecord does).
TScreenBounds PaintBackplot(QImage& bit, const TBackplotLine* records, std::size_t count,
                            const TViewTransform& t, const TRenderOptions& options,
                            std::int64_t caret = -1, std::int64_t* caretRecord = nullptr);
TScreenBounds PaintBackplot(QImage& bit, const TDynaArray<TBackplotLine>& lines,
                            const TViewTransform& t, const TRenderOptions& options,
                            std::int64_t caret = -1, std::int64_t* caretRecord = nullptr);

/// Draws the hit-test picture `bitclick` (t.width x t.height, Format_ARGB32 used as plain
/// 32-bit numbers): 0 where nothing is drawn, else index + 1 of the last record drawn there.
/// `firstIndex` is the index of records[0] in the whole toolpath.
void PaintHitTest(QImage& bitclick, const TBackplotLine* records, std::size_t count,
                  const TViewTransform& t, std::uint64_t firstIndex = 0);
void PaintHitTest(QImage& bitclick, const TDynaArray<TBackplotLine>& lines,
                  const TViewTransform& t);

/// The index of the record drawn at (x, y) of the hit-test picture, or -1 for none.
std::int64_t PickRecord(const QImage& bitclick, int x, int y, std::uint64_t recordCount);

/// The caret marker over a copy of the picture: triangle and "X …, Y …, Z …" for the last
/// visible record whose text range holds `caret`. Returns that record's index, or -1.
std::int64_t DrawCaretMarker(QPainter& painter, const TBackplotLine* records, std::size_t count,
                             const TViewTransform& t, std::int64_t caret,
                             const TRenderOptions& options);
/// The caret marker for record `r` (found with FindCaretRecord); false when it lies far
/// outside the picture.
bool DrawCaretMarkerAt(QPainter& painter, const TBackplotLine& r, const TViewTransform& t,
                       const TRenderOptions& options);

/// The axis tripod in the lower left corner: X, Y, Z arrows turned like the view.
void DrawTripod(QPainter& painter, const TViewTransform& t, const TViewColors& colors);

/// Live drawing during a run: records are drawn as they come, one by one or in batches, into
/// the same picture with the same matrix a repaint uses; the final repaint replaces the
/// picture.
class TLiveDrawer {
public:
    /// Clears `bit` (made t.width x t.height) to the background.
    /// `bit` must outlive the drawing and must not be resized or copied until End: the
    /// drawer writes into its pixels directly (drawing it with a QPainter is fine).
    /// `caret`: the byte offset whose caret record is looked for on the way (-1: none).
    void Begin(QImage& bit, const TViewTransform& t, const TRenderOptions& options,
               std::int64_t caret = -1);
    void Add(const TBackplotLine& record);
    /// The next `count` records at once (the whole picture counts as changed).
    void AddRange(const TBackplotLine* records, std::size_t count);
    /// The `count` records of `records` from index `first` (the next ones to draw).
    void AddRange(const TBackplotSnapshot& records, std::size_t first, std::size_t count);
    /// Records drawn since Begin.
    std::uint64_t drawn() const { return next_; }
    /// Draws what the pen still holds back, then the tripod: the picture is now the one a
    /// repaint of the same records gives.
    void End();
    /// The bounds of what was drawn, as a repaint computes them.
    TScreenBounds Bounds() const;
    /// The caret record among the records drawn so far (-1: none).
    std::int64_t CaretRecord() const { return pen_ ? pen_->CaretRecord() : -1; }
    /// The part of the picture changed since the last call (for a partial window update).
    QRect TakeDirty();

private:
    void Touch(TScreenPoint a, TScreenPoint b);

    QImage* bit_ = nullptr;
    TViewTransform t_;
    TRenderOptions options_;
    std::uint64_t next_ = 0;
    std::optional<TPlotPen> pen_;
    QRect dirty_;
};
