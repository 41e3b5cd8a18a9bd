#include "backplot/BackplotView.h"

#include "backplot/CaretMarker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>

namespace {

std::string Fixed(double v, int decimals) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

} // namespace

TBackplotView::TBackplotView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PaintBox1"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus); // the wheel zooms once the view has been clicked
    setMinimumSize(100, 100);
}

void TBackplotView::SetLines(const TDynaArray<TBackplotLine>* lines) {
    lines_ = lines;
    Repaint();
}

TScreenBounds TBackplotView::PaintPicture() {
    transform_ = BuildViewMatrix(view, width(), height());
    options.diametermode = view.diametermode;
    static const TDynaArray<TBackplotLine> none;
    // The caret's record is found on the way: the marker needs no search of its own.
    const std::int64_t c = caret ? caret() : -1;
    bounds_ = PaintBackplot(bit, lines_ ? *lines_ : none, transform_, options, c, &caretrecord_);
    caretoffset_ = c;
    caretknown_ = c >= 0;
    dirty_ = false;
    ScheduleHitTest();
    return bounds_;
}

void TBackplotView::ScheduleHitTest() {
    // The hit-test picture belongs to this picture: draw it when the window is idle, so a
    // click finds it ready.
    clickready_ = false;
    if (!clickpending_) {
        clickpending_ = true;
        QTimer::singleShot(0, this, [this] {
            clickpending_ = false;
            if (!dirty_ && !live_ && !moveit) PrepareHitTest();
        });
    }
}

void TBackplotView::PrepareHitTest() {
    if (clickready_ || !lines_ || lines_->count() == 0) return;
    PaintHitTest(bitclick, *lines_, transform_);
    clickready_ = true;
}

void TBackplotView::Repaint() {
    dirty_ = true;
    clickready_ = false;
    caretknown_ = false; // the list may have changed
    update();
}

void TBackplotView::FitAll(bool fresh) {
    // Fitting needs only the bounds of the pictures on the way, which are never shown: they
    // come from projecting the points, and the picture is painted once, for the fitted view.
    const auto bounds = [this] {
        const TViewTransform t = BuildViewMatrix(view, width(), height());
        return lines_ ? ComputeBounds(*lines_, t.lastmat) : TScreenBounds{};
    };
    const TScreenBounds now = (dirty_ || bit.size() != size()) ? bounds() : bounds_;
    // Pixels cannot measure a picture that shrank to a few of them or ran past the screen
    // limit (a much larger or smaller program than the view was set for), nor should the
    // view of the previous program matter for a new one: fit from the program's extent.
    const auto unmeasurable = [](const TScreenBounds& b) {
        const std::int32_t limit = std::int32_t(kScreenLimit);
        return b.minxs && ((b.maxx - b.minx < 16 && b.maxy - b.miny < 16) || b.minx <= -limit ||
                           b.maxx >= limit || b.miny <= -limit || b.maxy >= limit);
    };
    if (lines_ && lines_->count() && (fresh || unmeasurable(now))) {
        const TViewTransform t = BuildViewMatrix(view, width(), height());
        const TViewExtent extent = ComputeExtent(*lines_, t.rot);
        if (fresh && !extent.any) {
            // Nothing to frame: start from the usual scale, so that what is typed into the
            // new document is not drawn at the zoom the previous program needed.
            const TViewState usual;
            view.zoom = usual.zoom;
            view.tx = usual.tx;
            view.ty = usual.ty;
            Repaint();
            return;
        }
        if (FitToExtent(view, width(), height(), extent)) {
            Repaint();
            return;
        }
    }
    int passes = 0; // the last pass only asks for the picture, which Repaint paints
    const auto fit = [&] { return ++passes == 1 ? bounds() : TScreenBounds{}; };
    if (::FitAll(view, width(), height(), now, fit)) Repaint();
}

void TBackplotView::ApplyView(TStandardView which) {
    ApplyStandardView(view, which);
    dirty_ = true; // the bounds of the new view come from the fitting itself
    FitAll();
    Repaint();
}

void TBackplotView::Rotate(TRotateStep step) {
    RotateView(view, step);
    Repaint();
}

void TBackplotView::Zoom(bool in) {
    if (in)
        ZoomIn(view);
    else
        ZoomOut(view);
    Repaint();
}

void TBackplotView::BeginLive() {
    JoinLive();
    clickready_ = false;
    caretknown_ = false;
    transform_ = BuildViewMatrix(view, width(), height());
    options.diametermode = view.diametermode;
    liveCaret_ = caret ? caret() : -1;
    live.Begin(bit, transform_, options, liveCaret_);
    liveClock_.invalidate();
    redrawClock_.invalidate();
    liveStale_ = false;
    live_ = true;
    dirty_ = false; // the live picture is this view's picture until something changes it
    update();
}

TBackplotView::~TBackplotView() {
    JoinLive(); // the second thread draws into this view's picture
}

void TBackplotView::JoinLive() {
    if (liveBatch_.valid()) liveBatch_.get();
}

void TBackplotView::StartLiveBatch() {
    if (!live_ || liveStale_ || !lines_ || liveBatch_.valid() || !lines_->GrowsInPlace()) return;
    const std::size_t count = lines_->count();
    const std::uint64_t drawn = live.drawn();
    if (count <= drawn) return;
    // The records below count() stay as they are until the interpreter says the list will
    // change (ListWillChange joins first); the picture is not touched here until the join.
    const TBackplotSnapshot records = lines_->Snapshot();
    const std::size_t n = count - drawn;
    liveBatch_ = std::async(std::launch::async,
                            [this, records, drawn, n] { live.AddRange(records, drawn, n); });
}

void TBackplotView::DrawNewRecords() {
    if (!live_ || !lines_) return;
    JoinLive();
    const std::size_t count = lines_->count();
    const std::uint64_t drawn = live.drawn();
    if (count > drawn) live.AddRange(lines_->Snapshot(), drawn, count - drawn);
}

void TBackplotView::FlushLive(bool now) {
    // One update for everything drawn since the last one, at most 25 times a second: the
    // picture shows the progress, and more updates would cost the run more than they show.
    if (!live_) return;
    if (!now && liveClock_.isValid() && liveClock_.elapsed() < 40) return;
    liveClock_.start();
    JoinLive();
    // Records the second thread can take are left to StartLiveBatch. Records added after a
    // move are not drawn into the picture of the records before it.
    if (!liveStale_ && (now || !lines_ || !lines_->GrowsInPlace())) DrawNewRecords();
    const QRect changed = live.TakeDirty();
    if (!changed.isEmpty()) update(changed);
}

void TBackplotView::LiveRecordsMoved() {
    if (live_) liveStale_ = true;
}

bool TBackplotView::LiveRedrawDue(bool now) const {
    if (!live_ || !liveStale_) return false;
    return now || !redrawClock_.isValid() ||
           redrawClock_.elapsed() >= std::max<qint64>(40, 5 * redrawMs_);
}

void TBackplotView::RedrawLive() {
    if (!live_ || !lines_) return;
    JoinLive();
    QElapsedTimer took;
    took.start();
    live.Begin(bit, transform_, options, liveCaret_);
    DrawNewRecords();
    liveStale_ = false;
    redrawMs_ = took.elapsed();
    redrawClock_.start();
    update();
}

void TBackplotView::EndLive() {
    if (!live_) return;
    if (liveStale_) { // the records were moved since the picture was drawn: all anew
        JoinLive();
        live.Begin(bit, transform_, options, liveCaret_);
        liveStale_ = false;
    }
    DrawNewRecords();
    live.End();
    live_ = false;
    // The finished live picture is the repaint of the whole list, unless the view or the
    // window size changed during the run.
    if (dirty_ || bit.size() != size()) {
        Repaint();
        return;
    }
    bounds_ = live.Bounds();
    caretrecord_ = live.CaretRecord();
    caretoffset_ = liveCaret_;
    caretknown_ = liveCaret_ >= 0;
    ScheduleHitTest();
    update();
}

void TBackplotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dirty_ = true; // during a run the live picture keeps its size until the run ends
}

void TBackplotView::paintEvent(QPaintEvent*) {
    JoinLive(); // the picture is not read while the second thread draws into it
    if (!live_ && (dirty_ || bit.size() != size())) PaintPicture();
    QPainter painter(this);
    painter.drawImage(0, 0, bit);
    if (!live_ && lines_ && caret) {
        const std::int64_t c = caret();
        if (c >= 0 && lines_->count() > 0) {
            // The search runs over the whole list: do it again only for another caret or
            // another list.
            if (!caretknown_ || c != caretoffset_) {
                caretrecord_ = FindCaretRecord(*lines_, c);
                caretoffset_ = c;
                caretknown_ = true;
            }
            if (caretrecord_ >= 0)
                DrawCaretMarkerAt(painter, (*lines_)[std::size_t(caretrecord_)], transform_,
                                  options);
        }
    }
}

void TBackplotView::mousePressEvent(QMouseEvent* event) {
    if (moveit) return;
    setFocus();
    if (mousemode != TMouseMode::Hand && lines_ && lines_->count() > 0) {
        PrepareHitTest();
        const QPoint at = event->position().toPoint();
        const std::int64_t index = PickRecord(bitclick, at.x(), at.y(), lines_->count());
        if (index >= 0) {
            const TBackplotLine& r = (*lines_)[std::size_t(index)];
            if (r.posvon >= 0) {
                emit blockPicked(r.posvon, r.posbis);
                update();
                return;
            }
        }
    }
    if (mousemode == TMouseMode::Pointer) return;
    moveit = true;
    const bool left = event->button() == Qt::LeftButton;
    mmode = mousemode == TMouseMode::Rotate ? (left ? 0 : 1) : (left ? 1 : 0);
    m_ = event->position();
    otx = view.tx;
    oty = view.ty;
    orotxv = view.rotxv;
    orotzv = view.rotzv;
}

void TBackplotView::Drag(const QPointF& at) {
    if (mmode == 1) {
        view.tx = otx + (at.x() - m_.x());
        view.ty = oty + (at.y() - m_.y());
    } else {
        view.rotzv = orotzv + (at.x() - m_.x()) / 100;
        view.rotxv = orotxv + (m_.y() - at.y()) / 100;
    }
    Repaint();
}

void TBackplotView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    TProgramPoint p{};
    if (!dirty_ && ScreenToProgram(transform_.lastinvert, at.x(), at.y(), p)) {
        const int decimals = options.decimals == 4 ? 4 : 2;
        const double x = view.diametermode ? 2 * p.x : p.x;
        emit pointerText(QString::fromStdString("X" + Fixed(x, decimals) + ", Y" +
                                                Fixed(p.y, decimals) + ", Z " +
                                                Fixed(p.z, decimals)));
    }
    if (moveit) Drag(at);
}

void TBackplotView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit pointerText(QString());
}

void TBackplotView::mouseReleaseEvent(QMouseEvent* event) {
    if (!moveit) return;
    Drag(event->position());
    moveit = false;
}

void TBackplotView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    Zoom(delta > 0);
    event->accept();
}
