#pragma once
// The backplot view widget: shows the toolpath picture, turns the mouse into rotation, pan,
// zoom and picking, and draws the records of a running interpretation as they come.

#include "backplot/BackplotRenderer.h"
#include "backplot/ViewState.h"
#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <QImage>
#include <QWidget>
#include <functional>

class TBackplotView : public QWidget {
    Q_OBJECT
public:
    enum class TMouseMode {
        Rotate,  ///< left: rotate or pick; right: pan
        Pointer, ///< pick only
        Hand,    ///< left: pan; right: rotate
    };

    explicit TBackplotView(QWidget* parent = nullptr);

    /// The toolpath to show (not owned); null shows only the background and tripod.
    void SetLines(const TDynaArray<TBackplotLine>* lines);
    /// The editor's caret, for the caret marker; -1 or unset: no marker.
    std::function<std::int64_t()> caret;

    TViewState view;
    TRenderOptions options;
    TMouseMode mousemode = TMouseMode::Rotate;

    /// Draws the picture anew from the list (after a run, a view change, new options).
    void Repaint();
    /// Scales and centres the view so the drawn program fills the window.
    void FitAll();
    void ApplyView(TStandardView which);
    void Rotate(TRotateStep step);
    void Zoom(bool in);

    // Live drawing while a run adds records: one by one with AddLive, or FlushLive draws
    // the records the list gained since the last call, in one batch.
    void BeginLive();
    void AddLive(const TBackplotLine& record);
    /// Draws the records added to the list since the last call that were not handed to
    /// AddLive, and schedules the window update for what was drawn.
    void FlushLive();
    /// The records already drawn were moved: draws them all again from the list.
    void RedrawLive();
    void EndLive();

    /// The picture as last painted (for tests and printing).
    const QImage& picture() const { return bit; }
    bool dragging() const { return moveit; }

signals:
    /// A click landed on a segment of a program block: select posvon … posbis.
    void blockPicked(std::int64_t posvon, std::int64_t posbis);
    /// The program point under the mouse, as "X…, Y…, Z …".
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
    TLiveDrawer live;

    bool moveit = false;
    int mmode = 0; ///< during a drag: 1 pan, 0 rotate
    QPointF m_;
    double otx = 0, oty = 0, orotxv = 0, orotzv = 0;
};
