#include "dxfdraw/DxfPainter.h"
#include "dxfdraw/DxfTextLayout.h"
#include "fonts/PictureFonts.h"

#include "backplot/HeadlessGui.h"

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

/// The largest factor an MTEXT's \H or \W codes could grow its letters by (their values, or
/// 10 where one is not a plain number).
double GrowthBound(std::string_view s) {
    double most = 1;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] != '\\' || (s[i + 1] != 'H' && s[i + 1] != 'W')) continue;
        double v = 0;
        const auto r = std::from_chars(s.data() + i + 2, s.data() + s.size(), v);
        most = std::max(most, r.ec == std::errc() && std::isfinite(v) ? std::fabs(v) : 10.0);
    }
    return std::min(most, 1e6);
}

/// How far (drawing units) text t can reach from its insertion point along x and y, by a
/// bound no layout exceeds (every character at most 1.5 capitals wide, the lines no more than
/// wrapping and breaks make). False when there is no such bound.
bool TextReach(const TDxfTextItem& t, double& ex, double& ey) {
    if (t.fitlength > 0) return false;
    const double grow = GrowthBound(t.text) * std::max(1.0, t.widthfactor);
    const double chars = double(t.text.size()) + 2;
    const double w = chars * t.height * 1.5 * grow;
    double lines = 1;
    if (t.mtext) {
        for (std::size_t i = 0; i + 1 < t.text.size(); ++i)
            lines += t.text[i] == '\\' && (t.text[i + 1] == 'P' || t.text[i + 1] == 'N');
        if (t.refwidth > 0) lines += w / t.refwidth;
    }
    const double h = (lines + 1) * t.height * 2 * std::max(1.0, t.linespacing) * grow;
    // Round the insertion point whichever way it hangs, turned, stretched.
    const double stretch =
        t.centred ? 1
                  : std::max(std::fabs(t.sa) + std::fabs(t.sc), std::fabs(t.sb) + std::fabs(t.sd));
    const double r = t.centred ? 0 : t.rotation * 3.14159265358979 / 180;
    const double c = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
    ex = (c * w + sn * h) * stretch, ey = (sn * w + c * h) * stretch;
    return std::isfinite(ex) && std::isfinite(ey);
}

/// Whether text t surely lies inside `e`.
bool SurelyInside(const TDxfTextItem& t, const TDxfExtents& e) {
    double ex = 0, ey = 0;
    if (e.empty || !TextReach(t, ex, ey)) return false;
    return t.x - ex >= e.minx && t.x + ex <= e.maxx && t.y - ey >= e.miny && t.y + ey <= e.maxy;
}

/// The file of a picture as the drawing in `folder` names it: as it stands when it is there,
/// else beside the drawing (relative, or only its name: drawings name files on the machines
/// they were made on).
QString PictureFile(std::string_view name, const std::filesystem::path& folder) {
    const std::filesystem::path given(std::string{name});
    std::error_code ec;
    if (given.is_absolute() && std::filesystem::exists(given, ec))
        return QString::fromStdString(given.string());
    if (!folder.empty()) {
        if (const auto rel = folder / given;
            !given.is_absolute() && std::filesystem::exists(rel, ec))
            return QString::fromStdString(rel.string());
        const std::string s{name};
        const std::size_t slash = s.find_last_of("/\\");
        const auto only = folder / (slash == std::string::npos ? s : s.substr(slash + 1));
        if (std::filesystem::exists(only, ec)) return QString::fromStdString(only.string());
    }
    return {};
}

/// The pictures of IMAGE objects, read once per file and drawing folder (a file that cannot
/// be found or read is remembered as such), at most 256 MB of them.
class TPictures {
public:
    static TPictures& Instance() {
        static TPictures p;
        return p;
    }
    /// The picture named `name` by a drawing in `folder` (null when none can be read). The
    /// file is looked for once, not on every repaint.
    QImage Get(std::string_view name, const std::filesystem::path& folder) {
        const QString key = QString::fromStdString(folder.string()) + QChar(0) +
                            QString::fromUtf8(name.data(), qsizetype(name.size()));
        std::lock_guard<std::mutex> lock(mutex_);
        if (const QImage* cached = cache_.object(key)) return *cached;
        const QString path = PictureFile(name, folder);
        QImage img = path.isEmpty() ? QImage() : QImage(path);
        if (!img.isNull() && img.format() != QImage::Format_ARGB32_Premultiplied)
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const qsizetype kb = std::max<qsizetype>(1, img.sizeInBytes() / 1024);
        cache_.insert(key, new QImage(img), kb);
        return img;
    }

private:
    TPictures() : cache_(256 * 1024) {}
    std::mutex mutex_;
    QCache<QString, QImage> cache_;
};

QColor Rgb(std::uint32_t c) {
    return QColor(int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255);
}

/// Draws the walk's objects with a QPainter. The buffers live as long as the sink, so a
/// repaint allocates nothing per object once they have grown.
class TPainterSink final : public TDxfSink {
public:
    TPainterSink(QPainter& painter, const TDxfPaintView& v, int width, int height,
                 bool showmodelforcolor, const std::string& drawing = {})
        : p_(painter), zoom_(v.zoomedvalue / 100), sx_(v.scrollx), sy_(v.scrolly), w_(width),
          h_(height), showweight_(v.showweight), dpi_(v.dpi), model_(showmodelforcolor),
          folder_(std::filesystem::path(drawing).parent_path()) {
        pen_.setCapStyle(Qt::RoundCap);
        pen_.setJoinStyle(Qt::RoundJoin);
        poly_.reserve(256);
        pens_.reserve(65);
    }

    void BeginObject(const TDxfObjectProps& o) override {
        colour_ =
            o.truecolor >= 0 ? Rgb(std::uint32_t(o.truecolor)) : Rgb(getcolornr(o.colornr, model_));
        fg_ = model_ ? Qt::black : Qt::white;
        double width = 1;
        if (showweight_ && o.lineweight >= 0) width = o.lineweight / 100.0 * dpi_ / 25.39995 * 2;
        if (o.constwidth >= 0) width = std::max(1.0, o.constwidth * zoom_);
        if (!(width > 0) || !std::isfinite(width)) width = 1;
        penRgb_ = colour_.rgb(); // QPen::setColor would make a new brush every time
        pen_.setWidthF(std::min(width, 1e5));
        pen_.setStyle(Qt::SolidLine);
        if (o.selected)
            SetDashes({5, 5});
        else if (o.dashes)
            SetPattern(*o.dashes, o.dashscale);
        fillObject_ =
            o.kind == TDxfKind::Solid || o.kind == TDxfKind::Hatch || o.kind == TDxfKind::Wipeout;
        noframe_ = o.noframe;
        point_ = o.ispoint;
        poly_.clear();
        path_.clear();
        aside_.clear();
        asideNow_ = false;
        pointDone_ = false;
    }

    void MoveTo(double x, double y) override {
        const QPointF q(X(x), Y(y));
        if (point_ && !pointDone_) {
            p_.fillRect(QRectF(std::floor(q.x()), std::floor(q.y()), 1, 1), colour_);
            pointDone_ = true;
        }
        if (fillObject_) {
            path_.moveTo(q);
            asideNow_ = false;
            return;
        }
        Flush();
        poly_.append(q);
        figure_ = q;
    }
    void LineTo(double x, double y) override {
        const QPointF q(X(x), Y(y));
        if (fillObject_)
            (asideNow_ ? aside_ : path_).lineTo(q);
        else
            poly_.append(q);
    }
    void UnfilledLoop() override {
        if (!fillObject_) return;
        // Neither filled nor outlined: the point moved to stays behind as an empty figure.
        asideNow_ = true;
        aside_.clear();
        aside_.moveTo(path_.currentPosition());
    }
    void Close() override {
        if (fillObject_)
            (asideNow_ ? aside_ : path_).closeSubpath();
        else if (poly_.size() > 1)
            poly_.append(figure_);
    }
    void SetWidth(double w) override {
        // The lines so far in the old width; the next one goes on from where they end.
        const bool going = !poly_.isEmpty();
        const QPointF last = going ? poly_.back() : QPointF();
        Flush();
        pen_.setWidthF(w < 0 ? 1 : std::clamp(w * zoom_, 1.0, 1e5));
        if (going) poly_.append(last);
    }
    void PatternLines(std::span<const TDxfPatternLine> lines, const TDxfTransform& t) override {
        pattern_ = lines;
        patternMap_ = t;
    }
    void Fill(TDxfFillKind k) override {
        if (path_.isEmpty()) return;
        path_.setFillRule(Qt::OddEvenFill);
        if (k == TDxfFillKind::Wipeout) {
            p_.fillPath(path_, Qt::white);
        } else if (k == TDxfFillKind::Pattern && !pattern_.empty()) {
            if (!DrawPattern()) p_.fillPath(path_, colour_); // too dense to see: solid
            pattern_ = {};
            // A patterned hatch shows its lines only: its boundary is not a line of the
            // drawing (where it is one, the drawing has that line as an object of its own).
            path_.clear();
        } else if (k == TDxfFillKind::Pattern) {
            // No pattern lines in the file: a plain hatch shows that it is one.
            p_.fillPath(path_, QBrush(colour_, Qt::BDiagPattern));
        } else {
            p_.fillPath(path_, colour_);
        }
    }
    void Arrow(double tx, double ty, double bx, double by) override {
        const double x0 = X(tx), y0 = Y(ty), x1 = X(bx), y1 = Y(by);
        const double nx = -(y1 - y0) / 5, ny = (x1 - x0) / 5;
        const QPointF tri[3] = {{x0, y0}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}};
        p_.setPen(Qt::NoPen);
        p_.setBrush(fg_);
        p_.drawPolygon(tri, 3);
        p_.setBrush(Qt::NoBrush);
    }
    void Text(const TDxfTextItem& t) override {
        const double cap = t.height * zoom_;
        if (!(cap >= 0.5) || cap > 1e5) return;
        // Out of sight: not laid out at all.
        if (double ex = 0, ey = 0; TextReach(t, ex, ey)) {
            const double x = X(t.x), y = Y(t.y), rx = ex * zoom_, ry = ey * zoom_;
            if (x + rx < 0 || x - rx > w_ || y + ry < 0 || y - ry > h_) return;
        }
        LayTextOut(t, cap, fonts_, layout_);
        if (layout_.pieces.empty()) return;
        p_.save();
        p_.translate(X(t.x), Y(t.y));
        // The stretch maps drawing offsets; on the picture y runs down.
        if (t.Stretched() && !t.centred)
            p_.setTransform(QTransform(t.sa, -t.sb, -t.sc, t.sd, 0, 0), true);
        if (!t.centred) {
            p_.rotate(-t.rotation);
            if (t.mirrored != t.backwards) p_.scale(-1, 1);
            if (t.upsidedown) p_.scale(1, -1);
            if (t.oblique != 0 && std::fabs(t.oblique) < 85)
                p_.shear(-std::tan(t.oblique * 3.14159265358979 / 180), 0);
        }
        p_.scale(layout_.scale, layout_.scale);
        const QTransform base = p_.transform();
        QPen line(colour_, 1);
        line.setCosmetic(true); // thin at every size
        if ((t.bgflags & (1 | 2 | 16)) && t.mtext) {
            // Behind the text: each column's box, filled with the text's background colour
            // (or the picture's own, hiding what lies under it), framed when asked.
            const double m = t.height > 0 ? t.bgmargin / t.height * textLayoutCap : 0;
            const QColor fill = (t.bgflags & 2) ? (model_ ? QColor(Qt::white) : QColor(Qt::black))
                                : t.bgtrue >= 0 ? Rgb(std::uint32_t(t.bgtrue))
                                : t.bgcolour >= 1 && t.bgcolour <= 255
                                    ? Rgb(getcolornr(t.bgcolour, model_))
                                    : colour_;
            p_.setPen(t.bgflags & 16 ? line : QPen(Qt::NoPen));
            p_.setBrush(t.bgflags & 3 ? QBrush(fill) : QBrush());
            for (const QRectF& c : layout_.columns)
                p_.drawRect(c.adjusted(-m, -m, m, m));
            p_.setBrush(Qt::NoBrush);
        }
        for (const TTextPiece& piece : layout_.pieces) {
            const TTextRun& run = *piece.run;
            QColor c = colour_;
            if (run.truecolor >= 0)
                c = Rgb(std::uint32_t(run.truecolor));
            else if (run.colour >= 1 && run.colour <= 255)
                c = Rgb(getcolornr(run.colour, model_));
            p_.setTransform(base);
            p_.translate(piece.at);
            if (piece.xscale != 1 && piece.xscale > 0) p_.scale(piece.xscale, 1);
            if (run.oblique != 0) p_.shear(-std::tan(run.oblique * 3.14159265358979 / 180), 0);
            p_.setFont(piece.face->font);
            line.setColor(c);
            p_.setPen(line);
            p_.drawText(QPointF(0, 0), piece.text);
            const double w = piece.width / (piece.xscale > 0 ? piece.xscale : 1);
            const QFontMetricsF& m = piece.face->metrics;
            if (run.underline && piece.stackPart == 0)
                p_.drawLine(QPointF(0, m.underlinePos()), QPointF(w, m.underlinePos()));
            if (run.overline && piece.stackPart == 0)
                p_.drawLine(QPointF(0, -m.ascent()), QPointF(w, -m.ascent()));
            if (run.strike && piece.stackPart == 0)
                p_.drawLine(QPointF(0, -m.strikeOutPos()), QPointF(w, -m.strikeOutPos()));
            if (piece.stackPart == 1 && run.stack != '^') {
                const double bar = m.descent() + m.ascent() * 0.1;
                p_.drawLine(QPointF(0, bar), QPointF(w, bar));
            }
        }
        p_.restore();
    }
    void Image(const TDxfImageItem& im) override {
        const QImage pic = TPictures::Instance().Get(im.file, folder_);
        if (pic.isNull()) return;
        // Its top left pixel corner stands on corner + v; rows run down along -v.
        const double w = pic.width(), h = pic.height();
        const QTransform m(zoom_ * im.ux / w, -zoom_ * im.uy / w, -zoom_ * im.vx / h,
                           zoom_ * im.vy / h, X(im.x + im.vx), Y(im.y + im.vy));
        if (!m.isInvertible() || !std::isfinite(m.m11() + m.m12() + m.m21() + m.m22())) return;
        p_.save();
        if (!path_.isEmpty()) p_.setClipPath(path_, Qt::IntersectClip);
        p_.setTransform(m, true);
        p_.drawImage(QPointF(0, 0), pic);
        p_.restore();
    }
    void PushClip(const double (&q)[8]) override {
        p_.save();
        QPolygonF quad;
        for (int i = 0; i < 8; i += 2)
            quad.append(QPointF(X(q[i]), Y(q[i + 1])));
        QPainterPath clip;
        clip.addPolygon(quad);
        p_.setClipPath(clip, p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    void PushClipPolygon(std::span<const double> xy) override {
        p_.save();
        QPolygonF outline;
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            outline.append(QPointF(X(xy[i]), Y(xy[i + 1])));
        QPainterPath clip;
        clip.addPolygon(outline);
        clip.closeSubpath();
        p_.setClipPath(clip, p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    void PopClip() override { p_.restore(); }
    TDetail Detail(double minx, double miny, double maxx, double maxy) const override {
        const double x0 = X(minx), x1 = X(maxx), y0 = Y(maxy), y1 = Y(miny);
        const double m = pen_.widthF() + 2; // the pen reaches beyond the points
        if (x1 < -m || y1 < -m || x0 > w_ + m || y0 > h_ + m) return Skip;
        return x1 - x0 < 1 && y1 - y0 < 1 ? Tick : Full;
    }
    double Resolution() const override { return 0.5 / zoom_; }
    void EndObject() override {
        if (fillObject_) {
            if (!path_.isEmpty() && !noframe_) p_.strokePath(path_, Pen());
            return;
        }
        Flush();
    }

private:
    /// The pattern's lines across the visible part of path_, clipped to it. False when a
    /// family's lines lie closer than a pixel (or on each other): too dense to draw one by one.
    bool DrawPattern() {
        const QRectF box = path_.boundingRect().intersected(QRectF(-2, -2, w_ + 4, h_ + 4));
        if (box.isEmpty()) return true;
        const QPointF corners[4] = {box.topLeft(), box.topRight(), box.bottomLeft(),
                                    box.bottomRight()};
        const TDxfTransform& m = patternMap_;
        segments_.clear();
        for (const TDxfPatternLine& l : pattern_) {
            // Base point, direction and offset on the picture (y runs down).
            const double bx = X(m.X(l.bx, l.by)), by = Y(m.Y(l.bx, l.by));
            const double dx = zoom_ * (m.a * l.dx + m.c * l.dy);
            const double dy = -zoom_ * (m.b * l.dx + m.d * l.dy);
            const double ox = zoom_ * (m.a * l.ox + m.c * l.oy);
            const double oy = -zoom_ * (m.b * l.ox + m.d * l.oy);
            const double unit = std::hypot(dx, dy); // pixels per drawing unit along the line
            if (!(unit > 0) || !std::isfinite(unit) || !std::isfinite(ox + oy + bx + by)) continue;
            const double ux = dx / unit, uy = dy / unit, nx = -uy, ny = ux;
            const double step = ox * nx + oy * ny; // from one line to the next, across
            if (!(std::fabs(step) >= 1)) return false;
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (const QPointF& c : corners) {
                const double v = ((c.x() - bx) * nx + (c.y() - by) * ny) / step;
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
            // Dashes under two pixels a period look like a solid line.
            double period = 0;
            for (const float d : l.dashes)
                period += std::fabs(double(d)) * unit;
            const bool dashed = l.dashes.size() > 1 && period >= 2 && std::isfinite(period);
            for (double k = std::ceil(lo); k <= hi; ++k) {
                const double lx = bx + k * ox, ly = by + k * oy;
                double t0 = HUGE_VAL, t1 = -HUGE_VAL;
                for (const QPointF& c : corners) {
                    const double v = (c.x() - lx) * ux + (c.y() - ly) * uy;
                    t0 = std::min(t0, v), t1 = std::max(t1, v);
                }
                if (!dashed) {
                    segments_.append(
                        QLineF(lx + t0 * ux, ly + t0 * uy, lx + t1 * ux, ly + t1 * uy));
                    continue;
                }
                // The pattern starts on the line's own base point, k offsets from the first.
                const double along = k * (ox * ux + oy * uy);
                double t = std::floor((t0 + along) / period) * period - along;
                while (t <= t1 && segments_.size() < 2000000) {
                    for (const float d : l.dashes) {
                        const double len = std::fabs(double(d)) * unit;
                        if (d >= 0) {
                            const double e = t + std::max(len, 0.5); // a dot is half a pixel
                            if (e >= t0 && t <= t1)
                                segments_.append(
                                    QLineF(lx + t * ux, ly + t * uy, lx + e * ux, ly + e * uy));
                        }
                        t += len;
                    }
                }
            }
        }
        p_.save();
        p_.setClipPath(path_, Qt::IntersectClip);
        QPen pen(colour_, 1);
        pen.setCosmetic(true);
        p_.setPen(pen);
        p_.drawLines(segments_);
        p_.restore();
        return true;
    }

    // Coordinates far outside the picture are clamped before the painter rounds them. Whole
    // screen coordinates name pixels; their centres lie half a unit further in QPainter.
    static double Clamp(double v) { return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0; }
    double X(double x) const { return Clamp(zoom_ * x - sx_ + 0.5); }
    double Y(double y) const { return Clamp(h_ - (sy_ + zoom_ * y) - 0.5); }

    void Flush() {
        if (poly_.size() > 1) {
            p_.setPen(Pen());
            p_.drawPolyline(poly_);
        }
        if (!poly_.isEmpty()) poly_.clear();
    }

    // The painter shares the pen it is given; changing that pen later would copy it. So
    // every distinct pen is made once per paint and handed out again from here.
    const QPen& Pen() {
        for (const QPen& q : pens_)
            if (q.color().rgb() == penRgb_ && q.widthF() == pen_.widthF() &&
                q.style() == pen_.style() && q.dashOffset() == pen_.dashOffset() &&
                (q.style() == Qt::SolidLine || q.dashPattern() == pen_.dashPattern()))
                return q;
        if (pens_.size() > 64) pens_.clear();
        pens_.push_back(pen_);
        pens_.back().setColor(QColor::fromRgb(penRgb_)); // its own copy, not shared with pen_
        // One-pixel pens look the same drawn cosmetic, and the painter draws those fastest.
        if (pen_.widthF() <= 1) pens_.back().setCosmetic(true);
        return pens_.back();
    }

    void SetDashes(QList<qreal> pattern) {
        pen_.setDashPattern(pattern);
        pen_.setDashOffset(0);
    }

    void SetPattern(const std::vector<float>& parts, double scale) {
        dashes_.clear();
        const double w = pen_.widthF();
        double offset = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            double v = std::fabs(double(parts[i])) * scale * zoom_;
            if (!std::isfinite(v)) return;
            if (parts[i] == 0)
                v = 1;
            else if (v * w < 1)
                return; // dashes under a pixel: solid
            dashes_.append(v);
        }
        // A pattern that starts with a gap starts with its first dash one gap later.
        if (!parts.empty() && parts[0] < 0 && dashes_.size() > 1) {
            const double gap = dashes_.front();
            dashes_.removeFirst();
            dashes_.append(gap);
            double total = 0;
            for (const qreal v : dashes_)
                total += v;
            offset = total - gap;
        }
        if (dashes_.size() % 2) dashes_.append(dashes_); // odd: repeat once to make it even
        if (dashes_.isEmpty()) return;
        pen_.setDashPattern(dashes_);
        pen_.setDashOffset(offset);
    }

    QPainter& p_;
    double zoom_, sx_, sy_;
    int w_, h_;
    bool showweight_;
    int dpi_;
    bool model_;
    QPen pen_;
    QRgb penRgb_ = 0;
    std::vector<QPen> pens_;
    QColor colour_, fg_;
    QPolygonF poly_;
    QPointF figure_;
    QPainterPath path_;
    QPainterPath aside_;    ///< a figure that is not part of the fill
    bool asideNow_ = false; ///< the figure being drawn goes aside
    QList<qreal> dashes_;
    std::filesystem::path folder_; ///< the drawing's: pictures are looked for there
    std::span<const TDxfPatternLine> pattern_;
    TDxfTransform patternMap_;
    QList<QLineF> segments_;
    TTextFonts fonts_;
    TTextLayout layout_;
    bool fillObject_ = false, point_ = false, pointDone_ = false, noframe_ = false;
};

} // namespace

double PageScale(const TDxfDocument& doc, int tab, double mmperunit) {
    const double s = mmperunit > 0 && std::isfinite(mmperunit) ? mmperunit : 1;
    return s * TabView(doc, tab).mmperunit;
}

void PaintDxf(QImage& img, int width, int height, const TDxfDocument& doc,
              const TDxfPaintView& view, const TDxfWalkIndex* index) {
    if (width <= 0 || height <= 0) return;
    if (img.width() != width || img.height() != height || img.format() != QImage::Format_RGB32)
        img = QImage(width, height, QImage::Format_RGB32);
    const bool model = TabView(doc, view.tab).showmodel;
    const bool page = !model || view.printpreview;
    // Which colours the objects take: dark ones on white, light ones on black.
    const bool darkObjects = view.background == TDxfPaintView::White ||
                             (view.background == TDxfPaintView::AsWindow && model);
    if (view.background == TDxfPaintView::Black)
        img.fill(Qt::black);
    else
        img.fill(page && view.background == TDxfPaintView::AsWindow ? QColor(192, 192, 192)
                                                                    : Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    TDxfPaintView v = view;
    if (!(v.zoomedvalue > 0) || !std::isfinite(v.zoomedvalue)) v.zoomedvalue = 100;
    const double zoom = v.zoomedvalue / 100;
    const auto sx = [&](double x) { return std::clamp(zoom * x - v.scrollx, -1e9, 1e9); };
    const auto sy = [&](double y) {
        return std::clamp(height - (v.scrolly + zoom * y) - 1, -1e9, 1e9);
    };
    if (page) {
        const double s = PageScale(doc, view.tab, v.mmperunit);
        const double X = v.xoffset, Y = v.yoffset, R = v.margin, W = v.pagewidth, H = v.pageheight;
        const QRectF sheet(QPointF((sx(-(X + R) / s)), (sy((H - Y - R) / s))),
                           QPointF((sx((W - X - R) / s)), (sy(-(Y + R) / s))));
        const QColor ink = darkObjects ? Qt::black : Qt::white;
        p.setPen(view.originmark ? QPen(ink, 1) : QPen(Qt::NoPen));
        p.setBrush(darkObjects ? Qt::white : Qt::black);
        p.drawRect(sheet);
        p.setBrush(Qt::NoBrush);
        const QRectF printable(QPointF((sx(-X / s)), (sy((H - Y - 2 * R) / s))),
                               QPointF((sx((W - X - 2 * R) / s)), (sy(-Y / s))));
        if (view.originmark) {
            p.setPen(QPen(ink, 1, Qt::DashLine));
            p.drawRect(printable);
        }
        if (view.printpreview) p.setClipRect(printable);
    } else if (view.originmark) {
        const QColor ink = darkObjects ? Qt::black : Qt::white;
        // The origin mark, or in the corner when the origin is off the picture.
        double ox = sx(0), oy = sy(0);
        if (ox + 80 > width || oy < 80 || ox < 5 || oy > height - 5) ox = 15, oy = height - 16;
        p.setPen(QPen(QColor(155, 155, 155), 1));
        p.drawLine(QPointF(ox + 1, oy + 1), QPointF(ox + 61, oy + 1));
        p.drawLine(QPointF(ox + 1, oy + 1), QPointF(ox + 1, oy - 59));
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(ox - 5, oy - 5, 10, 10));
        p.drawLine(QPointF(ox, oy), QPointF(ox + 60, oy));
        p.drawLine(QPointF(ox, oy), QPointF(ox, oy - 60));
        p.setBrush(ink);
        const QPointF ax[3] = {{ox + 60, oy}, {ox + 50, oy - 4}, {ox + 50, oy + 4}};
        const QPointF ay[3] = {{ox, oy - 60}, {ox - 4, oy - 50}, {ox + 4, oy - 50}};
        p.drawPolygon(ax, 3);
        p.drawPolygon(ay, 3);
        p.setBrush(Qt::NoBrush);
        if (QGuiApplication::instance()) {
            QFont f = PictureFont();
            f.setPixelSize(20);
            p.setFont(f);
            p.drawText(QPointF(ox + 64, oy + 7), QStringLiteral("X"));
            p.drawText(QPointF(ox - 6, oy - 64), QStringLiteral("Y"));
        }
    }
    TPainterSink sink(p, v, width, height, darkObjects, doc.afilename);
    DrawTab(doc, view.tab, sink, index);
}

void PaintDxfFrom(QImage& img, const TDxfDocument& doc, const TDxfPaintView& view,
                  const TDxfWalkIndex* index, std::int32_t first) {
    if (img.isNull()) return;
    const bool model = TabView(doc, view.tab).showmodel;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    TDxfPaintView v = view;
    if (!(v.zoomedvalue > 0) || !std::isfinite(v.zoomedvalue)) v.zoomedvalue = 100;
    if (!model || view.printpreview) {
        const double s = PageScale(doc, view.tab, v.mmperunit);
        const double zoom = v.zoomedvalue / 100, h = img.height();
        const auto sx = [&](double x) { return std::clamp(zoom * x - v.scrollx, -1e9, 1e9); };
        const auto sy = [&](double y) {
            return std::clamp(h - (v.scrolly + zoom * y) - 1, -1e9, 1e9);
        };
        if (view.printpreview)
            p.setClipRect(QRectF(
                QPointF(sx(-v.xoffset / s), sy((v.pageheight - v.yoffset - 2 * v.margin) / s)),
                QPointF(sx((v.pagewidth - v.xoffset - 2 * v.margin) / s), sy(-v.yoffset / s))));
    }
    const bool darkObjects = view.background == TDxfPaintView::White ||
                             (view.background == TDxfPaintView::AsWindow && model);
    TPainterSink sink(p, v, img.width(), img.height(), darkObjects, doc.afilename);
    DrawTab(doc, view.tab, sink, index, first);
}

TDxfExtents PictureExtents(const TDxfDocument& doc, int tab, const TDxfWalkIndex* index) {
    const TDxfExtents points = GetDimension(doc, tab, index);
    if (!QGuiApplication::instance()) return points;
    TTextFonts fonts;
    TTextLayout layout;
    const auto add = [](TDxfExtents& e, double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (e.empty) {
            e = {x, y, x, y, false};
            return;
        }
        e.minx = std::min(e.minx, x), e.maxx = std::max(e.maxx, x);
        e.miny = std::min(e.miny, y), e.maxy = std::max(e.maxy, y);
    };
    const TTextExtents text = [&](const TDxfTextItem& t, TDxfExtents& e) {
        add(e, t.x, t.y);
        if (!(t.height > 0) || !std::isfinite(t.height)) return;
        // Most texts of a large drawing lie well inside it: no need to set them.
        if (SurelyInside(t, points)) return;
        LayTextOut(t, textLayoutCap, fonts, layout);
        if (layout.pieces.empty() || layout.box.isEmpty()) return;
        // Layout pixels to drawing units, y up, then as the painter turns and mirrors them.
        const double k = t.height / textLayoutCap * layout.scale;
        const double r = t.rotation * 3.14159265358979 / 180, c = std::cos(r), s = std::sin(r);
        const QRectF& b = layout.box;
        for (const QPointF& q : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()}) {
            double x = q.x() * k, y = -q.y() * k;
            if (!t.centred) {
                if (t.mirrored != t.backwards) x = -x;
                if (t.upsidedown) y = -y;
                const double rx = x * c - y * s, ry = x * s + y * c;
                x = rx, y = ry;
                const double sx = t.sa * x + t.sc * y, sy = t.sb * x + t.sd * y;
                x = sx, y = sy;
            }
            add(e, t.x + x, t.y + y);
        }
    };
    return GetDimension(doc, tab, index, text);
}

void ZoomAll(TDxfPaintView& view, const TDxfDocument& doc, int width, int height,
             const TDxfWalkIndex* index) {
    TDxfExtents e = PictureExtents(doc, view.tab, index);
    if (!TabView(doc, view.tab).showmodel && view.tab > 0) {
        const double s = PageScale(doc, view.tab, view.mmperunit);
        if (e.empty) e = {0, 0, 10, 10, false};
        e.maxx = std::max(e.maxx, (view.pagewidth - 2 * view.margin) / s);
        e.maxy = std::max(e.maxy, (view.pageheight - 2 * view.margin) / s);
    }
    // One step of the fit can fall short when the drawing is tiny at the old zoom.
    double zoom = view.zoomedvalue > 0 ? view.zoomedvalue : 100;
    TDxfZoom z;
    for (int i = 0; i < 4; ++i) {
        z = ZoomFullIn(e, width, height, zoom);
        const bool settled = std::fabs(z.zoomedvalue - zoom) <= 0.01 * zoom;
        zoom = z.zoomedvalue;
        if (settled) break;
    }
    view.zoomedvalue = z.zoomedvalue;
    view.scrollx = z.scrollx;
    view.scrolly = z.scrolly;
}

bool ZoomWindow(TDxfPaintView& view, double x0, double y0, double x1, double y1, int width,
                int height) {
    const double dx = std::fabs(x1 - x0), dy = std::fabs(y1 - y0);
    if (width <= 0 || height <= 0 || !std::isfinite(dx) || !std::isfinite(dy) ||
        (dx <= 0 && dy <= 0))
        return false;
    const double sx = dx > 0 ? width / dx : HUGE_VAL, sy = dy > 0 ? height / dy : HUGE_VAL;
    const double zoom = 100 * std::min(sx, sy);
    if (!(zoom > 0) || !std::isfinite(zoom)) return false;
    // The window's centre on the picture's centre (pixel centres as the painter places them).
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    view.zoomedvalue = zoom;
    view.scrollx = zoom * cx / 100 - width / 2.0 + 0.5;
    view.scrolly = height / 2.0 - 0.5 - zoom * cy / 100;
    return true;
}

QImage RenderDxfPlot(const TDxfDocument& doc, const TDxfPlotOptions& o) {
    if (o.width <= 0 || o.height <= 0) return {};
    TGuiForText gui;
    const TDxfWalkIndex index(doc);
    TDxfPaintView view;
    view.tab = o.tab;
    view.showweight = o.weights;
    view.background = o.background;
    view.originmark = o.originmark;
    if (!o.window || !ZoomWindow(view, o.x0, o.y0, o.x1, o.y1, o.width, o.height))
        ZoomAll(view, doc, o.width, o.height, &index);
    QImage img;
    PaintDxf(img, o.width, o.height, doc, view, &index);
    return img;
}

void PrintDxfTab(QPainter& p, int width, int height, int dpi, const TDxfDocument& doc, int tab,
                 const TDxfPrintSettings& settings) {
    if (width <= 0 || height <= 0 || dpi <= 0) return;
    // Millimetres per inch as the page set-up has always counted them.
    constexpr double mmPerInch = 25.39995;
    const double px = dpi / mmPerInch;
    const double s = PageScale(doc, tab, settings.mmperunit);
    const double margin = std::isfinite(settings.margin) ? std::max(0.0, settings.margin) : 0;
    const double xoff = std::isfinite(settings.xoffset) ? settings.xoffset : 0;
    const double yoff = std::isfinite(settings.yoffset) ? settings.yoffset : 0;
    TDxfPaintView v;
    v.tab = tab;
    v.dpi = dpi;
    v.showweight = settings.showweight;
    v.zoomedvalue = s * px * 100; // printer pixels per 100 drawing units
    v.scrollx = -(xoff + margin) * px;
    v.scrolly = (yoff + margin) * px;
    const TDxfWalkIndex index(doc);
    p.save();
    const double m = margin * px;
    p.setClipRect(QRectF(m, m, width - 2 * m, height - 2 * m));
    // Paper is white: every tab prints with the model's colours (black foreground).
    TPainterSink sink(p, v, width, height, true, doc.afilename);
    DrawTab(doc, tab, sink, &index);
    p.restore();
}

int FindTab(const TDxfDocument& doc, const std::string& name) {
    const std::vector<std::string> names = TabNames(doc);
    const QString want = QString::fromStdString(name);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (QString::fromStdString(names[i]).compare(want, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}
