/*
 * Turns page sizes, line heights and picture sizes into printer-pixel positions, with arithmetic
 * only and no drawing. TTextPager keeps a running top position and page number, and PlaceTextLines
 * feeds it one line at a time. PicturePrintRect and the two Couple functions use the same aspect
 * formulas and check for zero or negative sizes before any division.
 */
#include "app/PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMmPerInch = 25.39995;

// Truncates only after the range checks, so int(v) never sees a value outside lo..hi.
int Clamp(double v, int lo, int hi) {
    if (!(v >= lo)) return lo; // also NaN
    if (v > hi) return hi;
    return int(v);
}

int Round(double v) {
    return int(std::lround(v));
}

} // namespace

int PrintMarginPixels(double dpiX) {
    // A zero, negative, infinite or NaN resolution gives no margin. Example: at 600 dpi, 25 /
    // 25.39995 * 600 ≈ 590.55, which rounds to 591 pixels.
    if (!(dpiX > 0) || !std::isfinite(dpiX)) return 0;
    return Round(kPrintBorderMm / kMmPerInch * dpiX);
}

TTextPlacement TTextPager::Next(int lineHeight) {
    // The break is tested before placing a line, on the bottom of the line before it, so a page is
    // begun only when another line comes. y_ > m_ keeps the first line on every page there, so a
    // line taller than the page cannot open page after page. Example: with pageHeight 1000, m 100
    // and spaceHeight 20, a line that would start at 890 (past 880) goes to the next page at 100.
    if (y_ > m_ && pageHeight_ - m_ - spaceHeight_ < y_) {
        ++page_;
        y_ = m_;
    }
    const TTextPlacement at{page_, int(y_)};
    // A negative height counts as zero, and y_ is long long so that summing many heights cannot
    // overflow an int.
    y_ += std::max(lineHeight, 0);
    return at;
}

std::vector<TTextPlacement> PlaceTextLines(const std::vector<int>& lineHeights, int pageHeight,
                                           int m, int spaceHeight) {
    std::vector<TTextPlacement> out;
    out.reserve(lineHeights.size());
    TTextPager pager(pageHeight, m, spaceHeight);
    for (int h : lineHeights)
        out.push_back(pager.Next(h));
    return out;
}

TPrintRect PicturePrintRect(int W, int H, int w, int h, const TPicturePrintOptions& o) {
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return {};
    double pw = W, ph = H;
    // Full page without keepAspect stretches the picture over the whole W x H.
    if (o.fullPage) {
        if (o.keepAspect) {
            pw = W;
            // Fits the width first and falls back to the height. Example: on a 1000 x 1400 page a
            // 400 x 300 picture gives 1000 x 750, which fits, and centred it gets y = 325.
            ph = double(W) * h / w;
            if (ph > H) {
                ph = H;
                pw = double(H) * w / h;
            }
        }
    } else {
        // Custom sizes take the percentages as given, clamped to 1..100; keeping the aspect
        // between them is left to CoupleFromWidth and CoupleFromHeight.
        pw = double(W) * std::clamp(o.widthPercent, 1, 100) / 100;
        ph = double(H) * std::clamp(o.heightPercent, 1, 100) / 100;
    }
    TPrintRect r;
    r.width = std::max(1, Round(pw));
    r.height = std::max(1, Round(ph));
    // When not centred, the rectangle stays at the top-left corner, 0,0.
    if (o.centred) {
        r.x = (W - r.width) / 2;
        r.y = (H - r.height) / 2;
    }
    return r;
}

namespace {

bool Usable(int W, int H, int w, int h) {
    return W > 0 && H > 0 && w > 0 && h > 0;
}

double HeightFor(int W, int H, int w, int h, double widthPercent) {
    // The percentage that keeps the printed rectangle in the picture's aspect: (H*hp)/(W*wp) =
    // h/w, solved for hp; WidthFor solves the same equation for wp.
    return double(h) * widthPercent / w * W / H;
}
double WidthFor(int W, int H, int w, int h, double heightPercent) {
    return double(w) * heightPercent / h * H / W;
}

} // namespace

TPercentPair CoupleFromWidth(int W, int H, int w, int h, int widthPercent, int heightPercent) {
    if (!Usable(W, H, w, h)) return {widthPercent, heightPercent};
    const double height = std::round(HeightFor(W, H, w, h, widthPercent));
    // Example: on a 1000 x 1400 page with a 400 x 300 picture, width 50 gives 300*50/400*1000/1400
    // ≈ 26.8, so {50, 27}. A 100 x 400 picture at width 100 would need 286, so the height is held
    // at 100 and the width becomes 35.
    if (height >= 1 && height <= 100) return {widthPercent, int(height)};
    const int held = Clamp(height, 1, 100);
    return {Clamp(std::round(WidthFor(W, H, w, h, held)), 1, 100), held};
}

TPercentPair CoupleFromHeight(int W, int H, int w, int h, int widthPercent, int heightPercent) {
    if (!Usable(W, H, w, h)) return {widthPercent, heightPercent};
    const double width = std::round(WidthFor(W, H, w, h, heightPercent));
    if (width >= 1 && width <= 100) return {int(width), heightPercent};
    const int held = Clamp(width, 1, 100);
    return {held, Clamp(std::round(HeightFor(W, H, w, h, held)), 1, 100)};
}
