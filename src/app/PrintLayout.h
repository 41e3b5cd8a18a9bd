#pragma once
// The arithmetic of printed pages, apart from any printer: the margin of the program text,
// where each line goes, and where the backplot picture goes on a page. Every division is
// guarded: an empty picture or a page of no size gives an empty rectangle, never a NaN.

#include <cstdint>
#include <vector>

/// The margin around printed program text.
inline constexpr double kPrintBorderMm = 25;

/// The margin in printer pixels for `dpiX` pixels per inch.
int PrintMarginPixels(double dpiX);

/// Where one program line is printed.
struct TTextPlacement {
    int page; ///< 0-based
    int y;    ///< top of the line in pixels
};

/// Places program lines one after the other: top-down from the margin `m`; a new page
/// begins once a line's bottom is past pageHeight - m - spaceHeight. A page is only begun
/// for a line that follows, so the document never ends on an empty page.
class TTextPager {
public:
    TTextPager(int pageHeight, int m, int spaceHeight)
        : pageHeight_(pageHeight), m_(m), spaceHeight_(spaceHeight), y_(m) {}
    TTextPlacement Next(int lineHeight);

private:
    int pageHeight_, m_, spaceHeight_;
    int page_ = 0;
    long long y_;
};

/// Places lines of the given heights top-down from the margin `m`; a new page begins once a
/// line's bottom is past pageHeight - m - spaceHeight. A page is only begun for a line that
/// follows, so the document never ends on an empty page.
std::vector<TTextPlacement> PlaceTextLines(const std::vector<int>& lineHeights, int pageHeight,
                                           int m, int spaceHeight);

struct TPrintRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const TPrintRect&, const TPrintRect&) = default;
};

/// The choices of the picture print dialog.
struct TPicturePrintOptions {
    bool fullPage = true; ///< "Seite voll nutzen"; else "Benutzerdefiniert"
    int widthPercent = 50;
    int heightPercent = 50;
    bool keepAspect = true; ///< "Seitenverhältnis beibehalten"
    bool centred = true;    ///< "Zentrierte Ausgabe"
};

/// The rectangle the picture (w x h) is stretched into on a page (W x H), all in pixels.
TPrintRect PicturePrintRect(int W, int H, int w, int h, const TPicturePrintOptions& o);

/// The two percentages after the user set one of them while the aspect ratio is kept:
/// the other follows from the picture's and the page's proportions; when it would fall
/// outside 1..100 it is held at the limit and the set one follows from it instead. Without
/// usable sizes (an empty picture or page) both stay as they are.
struct TPercentPair {
    int width, height;
    friend bool operator==(const TPercentPair&, const TPercentPair&) = default;
};
TPercentPair CoupleFromWidth(int W, int H, int w, int h, int widthPercent, int heightPercent);
TPercentPair CoupleFromHeight(int W, int H, int w, int h, int widthPercent, int heightPercent);
