#include "dxfdraw/DxfTextLayout.h"
#include "fonts/PictureFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>

const TTextFonts::TFace& TTextFonts::Get(int pixels, bool bold, bool italic) {
    pixels = std::clamp(pixels, 1, 100000);
    std::unique_ptr<TFace>& f = faces_[{pixels, bold, italic}];
    if (!f) {
        QFont font(PictureFont().family());
        font.setPixelSize(pixels);
        // The outlines' own advances: the layout is scaled to every zoom.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setBold(bold);
        font.setItalic(italic);
        f = std::make_unique<TFace>(TFace{font, QFontMetricsF(font)});
    }
    return *f;
}

double TTextFonts::CapRatio() {
    if (capRatio_ <= 0) {
        const TFace& f = Get(1000, false, false);
        const double cap = f.metrics.capHeight();
        capRatio_ = cap > 0 ? cap / 1000 : 0.73;
    }
    return capRatio_;
}

namespace {

struct TLine {
    std::size_t first = 0, end = 0; ///< its pieces
    double width = 0;               ///< without the spaces after its last word
    int align = 0;                  ///< 0 left, 1 centre, 2 right, 3 justified
    double indent = 0;
    bool wrapped = false; ///< broken at the width, not at the paragraph's end
    double colx = 0;      ///< its column's left side
    int column = 0;
    double y = 0;      ///< where its pieces were set (the base line of equal lines)
    double height = 0; ///< its tallest capitals (MTEXT)
};

} // namespace

namespace {
void LayOut(const TDxfTextItem& t, double capPx, TTextFonts& fonts, TTextLayout& out);
}

void LayTextOut(const TDxfTextItem& t, double capPx, TTextFonts& fonts, TTextLayout& out) {
    out.pieces.clear();
    out.columns.clear();
    out.box = QRectF();
    out.paragraphs.clear();
    out.scale = 1;
    if (!(capPx > 0) || !std::isfinite(capPx)) return;
    out.scale = capPx / textLayoutCap;
    if (!t.mtext && t.fitlength > 0 && t.height > 0) {
        // Between two points: laid out once plainly, then made to fill the length.
        TDxfTextItem plain = t;
        plain.fitlength = 0;
        LayOut(plain, textLayoutCap, fonts, out);
        const double natural = out.box.right();
        const double want = t.fitlength / t.height * textLayoutCap;
        if (!(natural > 0) || !(want > 0)) return;
        if (t.fitmode == 3) {
            // Aligned: larger or smaller as a whole, from its first point.
            const double grow = want / natural;
            if (grow > 0 && grow * capPx < 1e5)
                out.scale *= grow;
            else
                out.pieces.clear();
        } else {
            plain.widthfactor = t.widthfactor * want / natural;
            if (plain.widthfactor < 1e4) LayOut(plain, textLayoutCap, fonts, out);
        }
        return;
    }
    LayOut(t, textLayoutCap, fonts, out);
}

namespace {

void LayOut(const TDxfTextItem& t, double capPx, TTextFonts& fonts, TTextLayout& out) {
    out.pieces.clear();
    out.box = QRectF();
    out.paragraphs.clear();
    if (t.mtext)
        out.paragraphs = ParseMText(t.text);
    else
        out.paragraphs.push_back(ParseDxfText(t.text));
    const double em = capPx / fonts.CapRatio();
    const double wrap = t.mtext && t.refwidth > 0 && t.height > 0
                            ? t.refwidth / t.height * capPx
                            : std::numeric_limits<double>::infinity();
    const double step = t.mtext ? capPx * 5 / 3 * t.linespacing : em * 1.2;
    // TEXT: 0 left, 1 centre, 2 right; aligned and fit start at their first point.
    const int textAlign = t.halign == 1 || t.halign == 4 ? 1 : t.halign == 2 ? 2 : 0;
    const int column = (t.attachment - 1) % 3;

    std::vector<TLine> lines;
    double y = 0;
    // Columns: the one being filled, how far it may go down (0: no limit), the most lines any
    // column holds.
    const double perUnit = t.height > 0 ? capPx / t.height : 0;
    int col = 0, colLines = 0, mostLines = 0;
    const auto limit = [&](int c) {
        if (t.columntype != 2) return 0.0;
        if (t.columnheight > 0) return t.columnheight * perUnit;
        if (t.columnheights && c < int(t.columnheights->size()))
            return (*t.columnheights)[std::size_t(c)] * t.columnheightscale * perUnit;
        return 0.0;
    };
    const auto nextColumn = [&] {
        ++col;
        y = 0;
        colLines = 0;
    };
    for (const TTextParagraph& para : out.paragraphs) {
        if (t.columntype > 0 && para.columnBreak && col < 1000 && colLines > 0) nextColumn();
        const int align =
            t.mtext ? (para.align >= 0 ? std::min(para.align, 3) : column) : textAlign;
        TLine line;
        line.first = out.pieces.size();
        line.align = align;
        line.indent = para.indentFirst * capPx + para.indentLeft * capPx;
        double x = line.indent;
        double trailing = 0; // the spaces after the last word so far
        const auto newLine = [&](bool wrapped) {
            line.end = out.pieces.size();
            line.width = x - trailing - line.indent;
            line.wrapped = wrapped;
            line.colx = col * t.columnstep * perUnit;
            line.column = col;
            line.y = y;
            line.height = line.end > line.first ? 0 : capPx;
            for (std::size_t k = line.first; k < line.end; ++k)
                line.height = std::max(line.height, capPx * out.pieces[k].run->height);
            trailing = 0;
            lines.push_back(line);
            mostLines = std::max(mostLines, ++colLines);
            y += step;
            // A dynamic column full: the text flows on at the top of the next one.
            if (const double h = limit(col); h > 0 && y + capPx > h && col < 1000) nextColumn();
            line = TLine();
            line.first = out.pieces.size();
            line.align = align;
            line.indent = para.indentLeft * capPx;
            x = line.indent;
        };
        for (const TTextRun& run : para.runs) {
            const bool small = run.stacked;
            const TTextFonts::TFace& face = fonts.Get(
                int(std::lround(em * run.height * (small ? 0.7 : 1))), run.bold, run.italic);
            const double xscale = run.width * (t.mtext ? 1 : t.widthfactor);
            if (run.stacked) {
                const QString upper = QString::fromStdString(run.text);
                const QString lower = QString::fromStdString(run.lower);
                const double w = std::max(face.metrics.horizontalAdvance(upper),
                                          face.metrics.horizontalAdvance(lower)) *
                                 xscale;
                if (x + w > wrap && x > line.indent) newLine(true);
                trailing = 0;
                const double lift = capPx * run.height * 0.55;
                out.pieces.push_back({upper, QPointF(x, y - lift), w, xscale, &face, &run, 1});
                out.pieces.push_back(
                    {lower, QPointF(x, y + capPx * run.height * 0.2), w, xscale, &face, &run, 2});
                x += w;
                continue;
            }
            // Words with the spaces after them: a line breaks only between words.
            const QString all = QString::fromStdString(run.text);
            qsizetype i = 0;
            while (i < all.size()) {
                qsizetype j = i;
                while (j < all.size() && all[j] != u' ')
                    ++j;
                while (j < all.size() && all[j] == u' ')
                    ++j;
                const QString word = all.mid(i, j - i);
                const double w = face.metrics.horizontalAdvance(word) * xscale * run.tracking;
                // A word's spaces may hang past the width.
                qsizetype letters = word.size();
                while (letters > 0 && word[letters - 1] == u' ')
                    --letters;
                const double spaces =
                    letters < word.size()
                        ? face.metrics.horizontalAdvance(word.mid(letters)) * xscale * run.tracking
                        : 0;
                if (x + w - spaces > wrap && x > line.indent) newLine(true);
                if (letters > 0) trailing = 0;
                trailing += spaces;
                TTextPiece* last = out.pieces.size() > line.first ? &out.pieces.back() : nullptr;
                // Justified lines move their words apart: each word a piece of its own.
                if (last && align != 3 && last->run == &run && last->stackPart == 0 &&
                    std::abs(last->at.x() + last->width - x) < 1e-9) {
                    last->text += word;
                    last->width += w;
                } else {
                    out.pieces.push_back({word, QPointF(x, y), w, xscale, &face, &run, 0});
                }
                x += w;
                i = j;
            }
        }
        newLine(false);
    }
    if (lines.empty()) return;

    // Lines within the text's box, then the box on its insertion point.
    double boxWidth = 0;
    for (const TLine& l : lines)
        boxWidth = std::max(boxWidth, l.indent + l.width);
    if (std::isfinite(wrap)) boxWidth = std::max(boxWidth, wrap);
    // MTEXT lines stand as far apart as their capitals are high: each line's top 5/3 of the
    // capitals of the line above (times the spacing factor) below that line's top, its base
    // line its own capitals below its top. Lines set at one height keep where they were set.
    std::vector<double> lift(lines.size(), 0.0);
    double total = capPx + step * double(std::max(mostLines, 1) - 1);
    if (t.mtext) {
        total = 0;
        double top = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0 && lines[i].column != lines[i - 1].column) top = 0;
            const double base = top + lines[i].height;
            lift[i] = base - capPx - lines[i].y;
            total = std::max(total, base);
            top += lines[i].height * 5 / 3 * t.linespacing;
        }
    }
    double dy = 0, dx = 0;
    if (t.centred) {
        dx = -boxWidth / 2;
        dy = capPx / 2;
    } else if (t.mtext) {
        const int row = (t.attachment - 1) / 3;
        dy = capPx - row * total / 2;
        dx = -boxWidth * column / 2;
    } else {
        const TTextFonts::TFace& face = fonts.Get(int(std::lround(em)), false, false);
        if (t.valign == 2) dy = capPx / 2;
        // "Middle" (72 = 4): halfway up the small letters.
        if (t.halign == 4 && t.valign == 0) dy = face.metrics.xHeight() / 2;
        if (t.valign == 3) dy = capPx;
        if (t.valign == 1) dy = -face.metrics.descent();
        dx = textAlign == 1 ? -lines.front().width / 2 : textAlign == 2 ? -lines.front().width : 0;
    }
    if (t.mtext) {
        // The columns' boxes, for a background or a frame.
        const double fixed =
            t.boxheight > 0 && std::isfinite(t.boxheight) ? t.boxheight * perUnit : 0;
        for (const TLine& l : lines) {
            if (l.column < int(out.columns.size())) continue;
            const double h = fixed > 0 ? fixed : limit(l.column) > 0 ? limit(l.column) : total;
            out.columns.emplace_back(dx + l.colx, dy - capPx, boxWidth, h);
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TLine& l = lines[i];
        double shift = dx + l.colx, spread = 0;
        if (t.mtext || t.centred) {
            const double room = boxWidth - l.indent - l.width;
            shift += l.align == 1 ? room / 2 : l.align == 2 ? room : 0;
            // Justified: the room shared by the gaps between the words (not on a paragraph's
            // last line).
            if (l.align == 3 && l.wrapped && l.end - l.first > 1 && room > 0)
                spread = room / double(l.end - l.first - 1);
        }
        for (std::size_t k = l.first; k < l.end; ++k) {
            TTextPiece& p = out.pieces[k];
            p.at += QPointF(shift + spread * double(k - l.first), dy + lift[i]);
            const QFontMetricsF& m = p.face->metrics;
            out.box |= QRectF(p.at.x(), p.at.y() - m.ascent(), p.width, m.ascent() + m.descent());
        }
    }
}

} // namespace
