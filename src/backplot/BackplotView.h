#pragma once
// The backplot view widget: shows the toolpath picture, turns the mouse into rotation, pan,
// zoom and picking, and draws the records of a running interpretation as they come.

#include "backplot/BackplotRenderer.h"
#include "backplot/ViewState.h"
#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <future>

class TBackplotView : public QWidget {
    Q_OBJECT
public:
    enum class TMouseMode {
        Rotate,  ///< left: rotate or pick; right: pan
        Pointer, ///< pick only
        Hand,    ///< left: pan; right: rotate
    };

    explicit TBackplotView(QWidget* parent = nullptr);
    ~TBackplotView() override;

    /// The toolpath to show (not owned); null shows only the background and tripod.
    void SetLines(const TDynaArray<TBackplotLine>* lines);
    /// The editor's caret, for the caret marker; -1 or unset: no marker.
    std::function<std::int64_t()> caret;

    TViewState view;
    TRenderOptions options;
    TMouseMode mousemode = TMouseMode::Rotate;

    /// Draws the picture anew from the list (after a run, a view change, new options).
    void Repaint();
    /// Scales and centres the view so the drawn program fills the window. `fresh`: a newly
    /// loaded program, framed from its own extent whatever the view showed before (an
    /// empty one gets the usual scale).
    void FitAll(bool fresh = false);
    void ApplyView(TStandardView which);
    void Rotate(TRotateStep step);
    void Zoom(bool in);

    // Live drawing while a run adds records: the view draws what the list gained, in
    // batches, on this thread or on a second one.
    void BeginLive();
    /// Draws the records added to the list since the last call, and schedules the window update for
    /// what was drawn; unless `now`, at most every 40 ms.
    void FlushLive(bool now = false);
    /// Hands the records added since the last batch to a second thread, which draws them
    /// while the run goes on (only for a list whose records stay in place as it grows;
    /// otherwise they are drawn at the next FlushLive).
    void StartLiveBatch();
    /// Waits for the batch being drawn on the second thread.
    void JoinLive();
    /// The records already drawn are to be re-expressed (a work offset, a shift, a preset, a
    /// change of units): the live picture stands still until RedrawLive.
    void LiveRecordsMoved();
    /// True when the live picture waits for RedrawLive and may be drawn anew now: with `now`
    /// at once, else at most every 40 ms and rarely enough that redrawing takes at most a
    /// sixth of the run's time.
    bool LiveRedrawDue(bool now) const;
    /// The records already drawn were moved: draws them all again from the list.
    void RedrawLive();
    void EndLive();

    /// The picture as last painted (for tests and printing).
    const QImage& picture() const { return bit; }
    bool dragging() const { return moveit; }
    /// The record the caret marker of the last paint marked (-1: none).
    std::int64_t markedRecord() const { return caretknown_ ? caretrecord_ : -1; }

signals:
    /// A click landed on a segment of a program block: select posvon … posbis.
    void blockPicked(std::int64_t posvon, std::int64_t posbis);
    /// The program point under the mouse, as "X…, Y…, Z …"; empty once the mouse left.
    void pointerText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Live drawing: the records of the list not drawn yet.
    void DrawNewRecords();
    /// Prepares the hit-test picture of the current picture once the window is idle.
    void ScheduleHitTest();
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TScreenBounds PaintPicture();
    void Drag(const QPointF& at);

    const TDynaArray<TBackplotLine>* lines_ = nullptr;
    QImage bit;      ///< the picture
    QImage bitclick; ///< the hit-test picture of the current picture, once clickready_
    bool clickready_ = false;
    bool caretknown_ = false; ///< caretrecord_ belongs to caretoffset_ and this list
    std::int64_t caretoffset_ = -1;
    std::int64_t caretrecord_ = -1;
    bool clickpending_ = false;
    /// Draws the hit-test picture for the current picture unless it is ready.
    void PrepareHitTest();
    TViewTransform transform_;
    TScreenBounds bounds_;
    bool dirty_ = true;
    bool live_ = false;
    std::int64_t liveCaret_ = -1; ///< the caret offset the live drawing finds the record of
    QElapsedTimer liveClock_;     ///< since the last live update
    bool liveStale_ = false;      ///< the records drawn live were moved since
    QElapsedTimer redrawClock_;   ///< since the last RedrawLive
    qint64 redrawMs_ = 0;         ///< what the last RedrawLive took
    std::future<void> liveBatch_; ///< the batch being drawn on the second thread
    TLiveDrawer live;

    bool moveit = false;
    int mmode = 0; ///< during a drag: 1 pan, 0 rotate
    QPointF m_;
    double otx = 0, oty = 0, orotxv = 0, orotzv = 0;
};
