/*
 * Turns toolpath records into two kinds of image: a picture with the tripod on top, and a hit-test
 * image whose pixels hold record index + 1, so a click can name its record. TPlotPen draws both
 * kinds, fed from an array or chunk by chunk from a TDynaArray snapshot. The image is reallocated
 * only when its size or format changes. TLiveDrawer keeps one pen across many Add calls during a
 * run and tracks the rectangle that needs repainting; Begin must come first, and End adds the
 * tripod. The caret marker and the labels are painted with QPainter after the pixels.
 */
#include "backplot/BackplotRenderer.h"
#include "fonts/PictureFonts.h"

#include "backplot/CaretMarker.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QString>

#include <algorithm>

namespace {

// A zero or negative size clears the image and draws nothing; an image of matching size and format
// is reused, and the caller fills it again.
bool PrepareImage(QImage& img, int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) {
        img = QImage();
        return false;
    }
    if (img.width() != width || img.height() != height || img.format() != format)
        img = QImage(width, height, format);
    return !img.isNull(); // null when the memory was not there
}

TPixelTarget Target(QImage& img) {
    // The stride is in 32-bit pixels, taken from the row length in bytes divided by 4.
    return {reinterpret_cast<std::uint32_t*>(img.bits()), img.bytesPerLine() / 4, img.width(),
            img.height()};
}

QColor ToQColor(std::uint32_t bgr) {
    // Record colours are 0x00BBGGRR; PixelFromColor reorders them for QColor, e.g. 0x0000FF
    // becomes 0xFFFF0000.
    return QColor::fromRgb(PixelFromColor(bgr));
}

// The font of the labels: bold, 13 pixels high, white; the program's own sans font, so that
// the picture does not depend on the fonts a machine has.
QFont LabelFont() {
    QFont f = PictureFont();
    f.setBold(true);
    f.setPixelSize(13);
    return f;
}

// Text needs a QGuiApplication; without one the labels are left out rather than crash.
bool CanDrawText() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Text and outlines far outside the picture cannot show; the painter is kept away from
// coordinates it cannot handle.
bool NearPicture(TScreenPoint p, const TViewTransform& t) {
    // Example: a point at x = -2500 is rejected, one at x = -1500 is kept.
    constexpr int margin = 2000;
    return p.x > -margin && p.y > -margin && p.x < t.width + margin && p.y < t.height + margin;
}

} // namespace

namespace {

// `feed` hands the records to the pen: from an array, or decoded from the list in chunks.
template <typename Feed>
TScreenBounds PaintWith(QImage& bit, const TViewTransform& t, const TRenderOptions& options,
                        std::int64_t caret, std::int64_t* caretRecord, Feed&& feed) {
    // Reset first, so the caller sees -1 even when the image cannot be prepared.
    if (caretRecord) *caretRecord = -1;
    if (!PrepareImage(bit, t.width, t.height, QImage::Format_RGB32)) return {};
    const std::uint32_t background = PixelFromColor(options.colors.background);
    // The pen writes only the pixels it covers, so the rest must already be background; squares
    // are filled with the same pixel.
    bit.fill(background);
    TPlotPen pen(Target(bit), t.lastmat, TPlotPen::TMode::Picture, options.squares, background);
    // The caret is looked for only when the caller asks for the record; otherwise caret_ stays -1
    // and the pen skips that test.
    if (caretRecord) pen.FindCaret(caret);
    feed(pen);
    // Finish draws a zero-length segment still held back, without which the last dot could be
    // missing.
    pen.Finish();
    if (caretRecord) *caretRecord = pen.CaretRecord();
    QPainter painter(&bit);
    // The tripod is painted after the records, so it stays on top of them.
    DrawTripod(painter, t, options.colors);
    return pen.Bounds();
}

template <typename Feed> void HitTestWith(QImage& bitclick, const TViewTransform& t, Feed&& feed) {
    if (!PrepareImage(bitclick, t.width, t.height, QImage::Format_ARGB32)) return;
    // Zero marks pixels with no record, because every drawn value is index + 1.
    bitclick.fill(0u);
    // Hit-test mode draws no squares and a 3-pixel-wide solid pen, so a click next to a thin line
    // still finds it.
    TPlotPen pen(Target(bitclick), t.lastmat, TPlotPen::TMode::HitTest, TSquareMode::None, 0);
    feed(pen);
    pen.Finish();
}

void FeedList(TPlotPen& pen, const TDynaArray<TBackplotLine>& lines) {
    // Chunks come from one snapshot, each with the index of its first record, so the hit-test
    // values number the whole list.
    lines.Snapshot().ForEachChunk(0, lines.count(),
                                  [&](const TBackplotLine* records, std::size_t n,
                                      std::size_t first) { pen.AddRange(records, n, first); });
}

} // namespace

TScreenBounds PaintBackplot(QImage& bit, const TBackplotLine* records, std::size_t count,
                            const TViewTransform& t, const TRenderOptions& options,
                            std::int64_t caret, std::int64_t* caretRecord) {
    return PaintWith(bit, t, options, caret, caretRecord,
                     [&](TPlotPen& pen) { pen.AddRange(records, count, 0); });
}

TScreenBounds PaintBackplot(QImage& bit, const TDynaArray<TBackplotLine>& lines,
                            const TViewTransform& t, const TRenderOptions& options,
                            std::int64_t caret, std::int64_t* caretRecord) {
    return PaintWith(bit, t, options, caret, caretRecord,
                     [&](TPlotPen& pen) { FeedList(pen, lines); });
}

void PaintHitTest(QImage& bitclick, const TBackplotLine* records, std::size_t count,
                  const TViewTransform& t, std::uint64_t firstIndex) {
    // firstIndex lets part of a toolpath be drawn while its pixels still name records by their
    // place in the whole path.
    HitTestWith(bitclick, t, [&](TPlotPen& pen) { pen.AddRange(records, count, firstIndex); });
}

void PaintHitTest(QImage& bitclick, const TDynaArray<TBackplotLine>& lines,
                  const TViewTransform& t) {
    HitTestWith(bitclick, t, [&](TPlotPen& pen) { FeedList(pen, lines); });
}

std::int64_t PickRecord(const QImage& bitclick, int x, int y, std::uint64_t recordCount) {
    if (bitclick.isNull() || bitclick.depth() != 32 || x < 0 || y < 0 || x >= bitclick.width() ||
        y >= bitclick.height())
        return -1;
    // The pixel is read as a raw 32-bit value, which the depth check above allows.
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(bitclick.constScanLine(y))[x];
    // Only 1..recordCount names a record: 0 is background and larger values are rejected; with 3
    // records, pixel 3 gives record 2.
    if (p >= 1 && p <= recordCount) return static_cast<std::int64_t>(p) - 1;
    return -1;
}

void DrawTripod(QPainter& painter, const TViewTransform& t, const TViewColors& colors) {
    struct Axis {
        double x, y, z;
        std::uint32_t color;
        const char* label;
    };
    const Axis axes[] = {
        {50, 0, 0, colors.g3, "+X"}, {0, 50, 0, colors.g2, "+Y"}, {0, 0, 50, 0xFF0000, "+Z"}};
    TBackplotLine origin{};
    TScreenPoint o;
    // Without a projected origin there is no direction to draw, so the whole tripod is left out.
    if (!ProjectPoint(t.rot, origin, o)) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const bool text = CanDrawText();
    const QFont font = text ? LabelFont() : QFont();
    if (text) painter.setFont(font);
    const int bx = 70, by = t.height - 70;
    for (const Axis& a : axes) {
        TBackplotLine end{};
        end.x = a.x;
        end.y = a.y;
        end.z = a.z;
        TScreenPoint e;
        if (!ProjectPoint(t.rot, end, e)) continue;
        // Clamping keeps the painter away from huge offsets when a projection lands far away.
        const int dx = std::clamp(e.x - o.x, -10000, 10000);
        const int dy = std::clamp(e.y - o.y, -10000, 10000);
        painter.setPen(QPen(ToQColor(a.color), 2));
        painter.drawLine(bx, by, bx + dx, by + dy);
        if (!text) continue;
        const QFontMetrics fm(font);
        const QString label = QString::fromLatin1(a.label);
        int x = bx + dx, y = by + dy;
        // Labels of axes pointing left or up shift by their width or height, so the text sits past
        // the line's end and not over it.
        if (dx < 0) x -= fm.horizontalAdvance(label);
        if (dy < 0) y -= fm.height();
        painter.setPen(Qt::white);
        // drawText takes a baseline, so adding the ascent puts the top of the text at y.
        painter.drawText(QPoint(x, y + fm.ascent()), label);
    }
    painter.restore();
}

std::int64_t DrawCaretMarker(QPainter& painter, const TBackplotLine* records, std::size_t count,
                             const TViewTransform& t, std::int64_t caret,
                             const TRenderOptions& options) {
    // -1 means no marker was drawn: there are no records, no record holds the caret, or its point
    // is off the picture.
    if (!records || count == 0) return -1;
    const std::int64_t index = FindCaretRecord(records, count, caret);
    if (index < 0) return -1;
    return DrawCaretMarkerAt(painter, records[index], t, options) ? index : -1;
}

bool DrawCaretMarkerAt(QPainter& painter, const TBackplotLine& r, const TViewTransform& t,
                       const TRenderOptions& options) {
    TScreenPoint s;
    // A point that does not project, or lies beyond the margin, draws nothing and reports false.
    if (!ProjectPoint(t.lastmat, r, s) || !NearPicture(s, t)) return false;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(options.colors.g1), 2, Qt::SolidLine));
    // A small closed triangle with its tip on the record's point, opening up and to the right.
    const QPoint triangle[] = {{s.x, s.y}, {s.x + 10, s.y - 10}, {s.x + 15, s.y - 3}, {s.x, s.y}};
    painter.drawPolyline(triangle, 4);
    // Without a GUI application the triangle alone counts as a drawn marker.
    if (!CanDrawText()) {
        painter.restore();
        return true;
    }
    const QFont font = LabelFont();
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString label =
        QString::fromLatin1(FormatCaretLabel(r, options.decimals, options.diametermode).c_str());
    painter.drawText(QPoint(s.x + 20, s.y - 10 + QFontMetrics(font).ascent()), label);
    painter.restore();
    return true;
}

void TLiveDrawer::Begin(QImage& bit, const TViewTransform& t, const TRenderOptions& options,
                        std::int64_t caret) {
    // Every field is reset before the image is checked, so after a failed Begin there is no pen
    // and Add, AddRange and End do nothing.
    pen_.reset();
    bit_ = nullptr;
    t_ = t;
    options_ = options;
    next_ = 0;
    dirty_ = QRect();
    if (!PrepareImage(bit, t.width, t.height, QImage::Format_RGB32)) return;
    const std::uint32_t background = PixelFromColor(options.colors.background);
    bit.fill(background);
    // The tripod comes at the end, over the records, as a repaint draws it: the finished
    // picture then is the repainted one.
    bit_ = &bit;
    // The pen holds a pointer to the image's pixels, so the image must stay alive and keep its
    // size and format until End.
    pen_.emplace(Target(bit), t.lastmat, TPlotPen::TMode::Picture, options.squares, background);
    pen_->FindCaret(caret);
    // The freshly filled image must be shown whole.
    dirty_ = bit.rect();
}

void TLiveDrawer::Add(const TBackplotLine& record) {
    if (!pen_) return;
    const bool wasValid = pen_->PenValid();
    const TScreenPoint before = pen_->PenPosition();
    pen_->Add(record, next_++);
    // Marks the box spanning the old and the new pen position, only when both are valid.
    if (wasValid && pen_->PenValid()) Touch(before, pen_->PenPosition());
}

void TLiveDrawer::AddRange(const TBackplotLine* records, std::size_t count) {
    if (!pen_ || count == 0) return;
    pen_->AddRange(records, count, next_);
    next_ += count;
    // After a batch the whole image is marked instead of tracking each segment.
    dirty_ = bit_->rect();
}

void TLiveDrawer::AddRange(const TBackplotSnapshot& records, std::size_t first, std::size_t count) {
    if (!pen_ || count == 0) return;
    // next_ grows per chunk, so indices run on without gaps across chunks and calls.
    records.ForEachChunk(first, count, [&](const TBackplotLine* r, std::size_t n, std::size_t) {
        pen_->AddRange(r, n, next_);
        next_ += n;
    });
    dirty_ = bit_->rect();
}

void TLiveDrawer::End() {
    if (!pen_ || !bit_) return;
    // The held-back dot is drawn before the tripod, so it cannot land on top of it.
    pen_->Finish();
    QPainter painter(bit_);
    DrawTripod(painter, t_, options_.colors);
    dirty_ = bit_->rect();
}

TScreenBounds TLiveDrawer::Bounds() const {
    return pen_ ? pen_->Bounds() : TScreenBounds{};
}

QRect TLiveDrawer::TakeDirty() {
    // Drawing a held-back dot early is always right: a later segment would only set it again.
    if (pen_) pen_->Finish();
    // The rectangle is handed out once and cleared, so the next call reports only what changed
    // since.
    const QRect r = dirty_;
    dirty_ = QRect();
    return r;
}

void TLiveDrawer::Touch(TScreenPoint a, TScreenPoint b) {
    if (!bit_) return;
    const QRect area = bit_->rect();
    const int reach = 4; // squares reach 3 pixels around the end point
    const auto clampX = [&](std::int64_t v) {
        // Clamping to -1..size keeps far-off points within int while the box still reaches past
        // the image edge; the intersection below trims it, e.g. x = -5000 becomes -1.
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, area.width()));
    };
    const auto clampY = [&](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, area.height()));
    };
    // Example: a at (10, 20) and b at (30, 5) give the box from (6, 1) to (34, 24) before the
    // intersection.
    const QRect seg(QPoint(clampX(std::int64_t{std::min(a.x, b.x)} - reach),
                           clampY(std::int64_t{std::min(a.y, b.y)} - reach)),
                    QPoint(clampX(std::int64_t{std::max(a.x, b.x)} + reach),
                           clampY(std::int64_t{std::max(a.y, b.y)} + reach)));
    const QRect visible = seg & area;
    // A box wholly off the image leaves dirty_ unchanged; otherwise it joins what is already
    // dirty.
    if (!visible.isEmpty()) dirty_ |= visible;
}
