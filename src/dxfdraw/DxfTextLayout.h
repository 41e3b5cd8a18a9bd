#pragma once
// How a TEXT or MTEXT is laid out on the picture: its codes read into runs, the runs set in
// the picture font so that a capital letter is as high as the text's height, words wrapped at
// an MTEXT's width, lines aligned by the text's alignment or attachment. The painter draws the
// pieces, the picker tests the point against them.

#include "dxf/DxfRichText.h"
#include "dxf/DxfWalk.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

/// Fonts of the picture typeface by pixel size and style, made once.
class TTextFonts {
public:
    struct TFace {
        QFont font;
        QFontMetricsF metrics;
    };
    const TFace& Get(int pixels, bool bold, bool italic);
    /// A capital letter's height as a part of the font's pixel size.
    double CapRatio();

private:
    std::map<std::tuple<int, bool, bool>, std::unique_ptr<TFace>> faces_;
    double capRatio_ = 0;
};

/// One piece of a laid-out text: text of one run on one line.
struct TTextPiece {
    QString text;
    QPointF at;        ///< start of its base line (layout pixels, y down, before rotation)
    double width = 0;  ///< advance, stretch included
    double xscale = 1; ///< horizontal stretch (width factors)
    const TTextFonts::TFace* face = nullptr;
    const TTextRun* run = nullptr; ///< its format
    int stackPart = 0;             ///< 0 ordinary, 1 upper and 2 lower part of a stacked fraction
};

struct TTextLayout {
    std::vector<TTextParagraph> paragraphs; ///< the runs the pieces point to
    std::vector<TTextPiece> pieces;
    QRectF box; ///< all pieces (layout pixels)
    /// MTEXT: the box of each column it fills (layout pixels): its width, from the top of
    /// its first line down to its defined height, or to its last line where it has none.
    std::vector<QRectF> columns;
    /// Picture pixels per layout pixel. Texts are laid out at one size, whatever the zoom,
    /// so that where lines break and how long they are never depends on pixel rounding.
    double scale = 1;
};

/// Capital letters are this many layout pixels high.
inline constexpr double textLayoutCap = 100;

/// Lays out text `t` for capital letters `capPx` pixels high on the picture: at
/// textLayoutCap, with `scale` saying how much larger the picture is. The layout's origin is
/// the text's insertion point; the caller scales, rotates and mirrors it as `t` says.
void LayTextOut(const TDxfTextItem& t, double capPx, TTextFonts& fonts, TTextLayout& out);
