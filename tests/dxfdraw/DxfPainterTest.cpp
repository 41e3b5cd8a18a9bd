// The painter sampled pixel by pixel: colours, dashes, fills, texts and line weights.

#include "dxfdraw/DxfPainter.h"
#include "DxfTestSupport.h"
#include "TestSupport.h"
#include "dxfdraw/DxfTextLayout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// 10 pixels per drawing unit on a 200 x 200 picture: (x, y) is pixel (10 x, 199 - 10 y).
QImage Paint(const std::string& entities, bool weights = false, const std::string& tables = "") {
    const TDxfDocument d =
        Parse(Groups("0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                     entities + "0\nENDSEC\n0\nEOF\n"));
    TDxfPaintView v;
    v.zoomedvalue = 1000;
    v.showweight = weights;
    QImage img;
    PaintDxf(img, 200, 200, d, v);
    return img;
}

QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y);
}

bool Reddish(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120;
}
bool White(QRgb c) {
    return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
}

/// Pixels of the rectangle that are not white.
int Inked(const QImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!White(Px(img, x, y))) ++n;
    return n;
}

const std::string redLine = "0\nLINE\n62\n1\n10\n2\n20\n10\n11\n18\n21\n10\n";

} // namespace

TEST(DxfPainter, RedLineIsRedWhereItRunsAndNowhereElse) {
    const QImage img = Paint(redLine);
    for (int x : {30, 100, 170})
        EXPECT_TRUE(Reddish(Px(img, x, 99))) << x;
    EXPECT_TRUE(White(Px(img, 100, 90)));
    EXPECT_TRUE(White(Px(img, 10, 99)));
    EXPECT_TRUE(White(Px(img, 190, 99)));
}

TEST(DxfPainter, TrueColourWinsOverTheColourNumber) {
    // colour number 1 (red), true colour 0x0000FF (blue)
    const QImage img = Paint("0\nLINE\n62\n1\n420\n255\n10\n2\n20\n10\n11\n18\n21\n10\n");
    const QRgb c = Px(img, 100, 99);
    EXPECT_TRUE(qBlue(c) > 200 && qRed(c) < 120 && qGreen(c) < 120) << std::hex << c;
}

TEST(DxfPainter, DashedLineHasGaps) {
    const std::string ltype = "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n49\n1\n49\n-1\n0\nENDTAB\n";
    const std::string line = "0\nLINE\n62\n1\n6\nDASHED\n10\n2\n20\n10\n11\n18\n21\n10\n";
    const QImage img = Paint(line, false, ltype);
    int red = 0, white = 0;
    for (int x = 25; x < 175; ++x)
        (Reddish(Px(img, x, 99)) ? red : White(Px(img, x, 99)) ? white : red) += 1;
    EXPECT_GT(red, 40);
    EXPECT_GT(white, 40);
    // A pattern that would be shorter than a pixel is drawn solid.
    const std::string fine =
        "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n49\n0.001\n49\n-0.001\n0\nENDTAB\n";
    const QImage solid = Paint(line, false, fine);
    for (int x = 25; x < 175; ++x)
        ASSERT_TRUE(Reddish(Px(solid, x, 99))) << x;
}

TEST(DxfPainter, SolidAndHatchAreFilled) {
    const std::string square = "10\n5\n20\n5\n11\n15\n21\n5\n12\n5\n22\n15\n13\n15\n23\n15\n";
    const QImage solid = Paint("0\nSOLID\n62\n3\n" + square);
    EXPECT_EQ(Px(solid, 100, 100) & 0xFFFFFF, 0x00FF00u);
    const QImage hatch =
        Paint("0\nHATCH\n62\n5\n70\n1\n91\n1\n92\n1\n72\n1\n93\n4\n10\n5\n20\n5\n11\n15\n21\n5\n"
              "72\n1\n10\n15\n20\n5\n11\n15\n21\n15\n72\n1\n10\n15\n20\n15\n11\n5\n21\n15\n"
              "72\n1\n10\n5\n20\n15\n11\n5\n21\n5\n97\n0\n");
    EXPECT_GT(Inked(hatch, 80, 80, 120, 120), 1500);
    EXPECT_EQ(Inked(hatch, 20, 20, 40, 40), 0);
}

TEST(DxfPainter, TextAppearsAtItsInsertionPointTurnedByItsRotation) {
    const QImage flat = Paint("0\nTEXT\n10\n10\n20\n10\n40\n3\n1\nMMMM\n");
    EXPECT_GT(Inked(flat, 100, 70, 190, 99), 50); // right of and above the base line start
    EXPECT_EQ(Inked(flat, 40, 102, 199, 150), 0);
    const QImage up = Paint("0\nTEXT\n10\n10\n20\n10\n40\n3\n50\n90\n1\nMMMM\n");
    EXPECT_GT(Inked(up, 70, 10, 100, 99), 50); // left of the insertion, running upwards
    EXPECT_EQ(Inked(up, 110, 80, 199, 150), 0);
}

TEST(DxfPainter, MtextHangsFromItsAttachmentPoint) {
    const QImage topLeft = Paint("0\nMTEXT\n10\n10\n20\n10\n40\n3\n71\n1\n1\nMMMM\n");
    EXPECT_GT(Inked(topLeft, 100, 101, 190, 150), 50); // right of and below the point
    EXPECT_EQ(Inked(topLeft, 10, 40, 199, 98), 0);
    const QImage bottomRight = Paint("0\nMTEXT\n10\n10\n20\n10\n40\n3\n71\n9\n1\nMMMM\n");
    EXPECT_GT(Inked(bottomRight, 10, 50, 99, 99), 50); // left of and above the point
    EXPECT_EQ(Inked(bottomRight, 102, 40, 199, 150), 0);
}

TEST(DxfPainter, LineWeightsWidenLinesOnlyWhenShown) {
    const std::string heavy = "0\nLINE\n62\n1\n370\n200\n10\n2\n20\n10\n11\n18\n21\n10\n";
    EXPECT_TRUE(White(Px(Paint(heavy), 100, 94)));
    EXPECT_TRUE(Reddish(Px(Paint(heavy, true), 100, 94))); // 2 mm at 96 dpi: about 15 px
}

TEST(DxfPainter, EmptyDrawingShowsAnEmptyPageAndBadNumbersDoNotBreakIt) {
    const QImage empty = Paint("");
    EXPECT_EQ(Inked(empty, 60, 0, 199, 120), 0);
    const QImage bad = Paint("0\nLINE\n10\nnan\n20\n1e308\n11\n1e308\n21\n-1e308\n" + redLine +
                             "0\nTEXT\n10\n1\n20\n1\n40\n1e300\n1\nX\n");
    EXPECT_TRUE(Reddish(Px(bad, 100, 99)));
}

TEST(DxfPainter, ZoomAllShowsTheWholeDrawing) {
    const TDxfDocument d = Parse(InEntities("0\nLINE\n62\n1\n10\n-500\n20\n0\n11\n1500\n21\n0\n"));
    TDxfPaintView v;
    ZoomAll(v, d, 400, 300);
    QImage img;
    PaintDxf(img, 400, 300, d, v);
    int red = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            red += Reddish(Px(img, x, y));
    EXPECT_GT(red, 300); // nearly the whole width
}

TEST(DxfPainter, HatchLoopsLeaveTheirHolesOpen) {
    // An outer square 4..16 and an inner one 8..12, as polyline boundary loops.
    const auto loop = [](int a, int b) {
        const std::string A = std::to_string(a), B = std::to_string(b);
        return "92\n2\n72\n0\n73\n1\n93\n4\n10\n" + A + "\n20\n" + A + "\n10\n" + B + "\n20\n" + A +
               "\n10\n" + B + "\n20\n" + B + "\n10\n" + A + "\n20\n" + B + "\n97\n0\n";
    };
    const QImage img = Paint("0\nHATCH\n62\n1\n70\n1\n91\n2\n" + loop(4, 16) + loop(8, 12));
    EXPECT_TRUE(Reddish(Px(img, 60, 100)));
    EXPECT_TRUE(White(Px(img, 100, 100)));
}

namespace {

/// The box of the pixels that are not white right of x = 5 and above y = 5 (the origin mark
/// lies below and left of them): x0, y0, x1, y1 (all -1 when there are none).
std::array<int, 4> InkBox(const QImage& img) {
    std::array<int, 4> b{-1, -1, -1, -1};
    for (int y = 0; y < 150; ++y)
        for (int x = 50; x < img.width(); ++x)
            if (!White(Px(img, x, y))) {
                if (b[0] < 0 || x < b[0]) b[0] = x;
                if (b[1] < 0 || y < b[1]) b[1] = y;
                b[2] = std::max(b[2], x);
                b[3] = std::max(b[3], y);
            }
    return b;
}

} // namespace

// Texts as CAD programs set them: the height is that of a capital letter, the width factor
// stretches, aligned and fitted texts fill the line between their points, codes are read.
TEST(DxfPainter, TextMeasures) {
    struct TCase {
        const char* name;
        std::string entity;
        /// Of the ink, pixels (-1: not checked); lines are 5/3 of the height apart.
        int width, height;
        int tolerance;
    } cases[] = {
        {"capitals as high as the text", "0\nTEXT\n10\n6\n20\n8\n40\n6\n1\nHH\n", -1, 60, 2},
        {"width factor 2", "0\nTEXT\n10\n6\n20\n8\n40\n6\n41\n2\n1\nH\n", 2 * 43, 60, 8},
        {"fitted between two points keeps its height",
         "0\nTEXT\n10\n6\n20\n8\n40\n6\n72\n5\n11\n18\n21\n8\n1\nHH\n", 120, 60, 16},
        {"aligned between two points keeps its proportions",
         "0\nTEXT\n10\n6\n20\n8\n40\n6\n72\n3\n11\n18\n21\n8\n1\nHH\n", 120, -1, 16},
        {"%%c read as a diameter sign, not three characters",
         "0\nTEXT\n10\n6\n20\n8\n40\n6\n1\n%%c\n", 60, -1, 15},
        {"MTEXT: a paragraph break makes two lines", "0\nMTEXT\n10\n6\n20\n18\n40\n3\n1\nH\\PH\n",
         -1, 30 + 50, 4},
        {"MTEXT: words wrap at the width", "0\nMTEXT\n10\n6\n20\n18\n40\n3\n41\n5\n1\nHH HH HH\n",
         -1, 30 + 2 * 50, 6},
        {"MTEXT: codes are not printed", "0\nMTEXT\n10\n6\n20\n18\n40\n3\n1\n{\\H1x;\\C1;H}\n", 22,
         30, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = InkBox(Paint(c.entity));
        ASSERT_GE(b[0], 0);
        if (c.width >= 0) {
            EXPECT_NEAR(b[2] - b[0] + 1, c.width, c.tolerance);
        }
        if (c.height >= 0) {
            EXPECT_NEAR(b[3] - b[1] + 1, c.height, c.tolerance);
        }
    }
}

// The dashes are as long as the line type says times the drawing's $LTSCALE and the object's
// own scale (48).
TEST(DxfPainter, LineTypeScaleOfTheDrawingAndTheObject) {
    const std::string ltype = "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n49\n1\n49\n-1\n0\nENDTAB\n";
    const auto dashes = [&](const std::string& header, const std::string& own) {
        const TDxfDocument d =
            Parse(Groups("0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n0\nSECTION\n2\nTABLES\n" +
                         ltype + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n1\n6\nDASHED\n" +
                         own + "10\n2\n20\n10\n11\n18\n21\n10\n0\nENDSEC\n0\nEOF\n"));
        TDxfPaintView v;
        v.zoomedvalue = 1000;
        QImage img;
        PaintDxf(img, 200, 200, d, v);
        int runs = 0;
        bool was = false;
        for (int x = 20; x <= 180; ++x) {
            const bool red = Reddish(Px(img, x, 99));
            runs += red && !was;
            was = red;
        }
        return runs;
    };
    // 160 pixels of dashes 10 on, 10 off: 8 dashes; each scale of 2.5 leaves about 3.
    EXPECT_NEAR(dashes("", ""), 8, 1);
    EXPECT_NEAR(dashes("9\n$LTSCALE\n40\n2.5\n", ""), 3, 1);
    EXPECT_NEAR(dashes("", "48\n2.5\n"), 3, 1);
    EXPECT_NEAR(dashes("9\n$LTSCALE\n40\n0.5\n", "48\n5\n"), 3, 1);
}

// A text in a block goes through the insert's whole transform: a mirrored insert runs it the
// other way, unequal scales stretch it (the walk keeps what is left after scale and turn).
TEST(DxfPainter, TextThroughMirroredAndStretchedInserts) {
    // "HH" 6 units high, inserted at (30, 26): 5 pixels a unit, the insertion point at pixel
    // (150, 129). Each case is the plain one's ink box mapped as the insert maps it.
    const auto box = [](const char* scales) {
        const TDxfDocument d =
            Parse(Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nT\n70\n0\n10\n0\n20\n0\n3\nT\n"
                         "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n6\n1\nHH\n0\nENDBLK\n0\nENDSEC\n"
                         "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nT\n10\n30\n20\n26\n" +
                         std::string(scales) + "0\nENDSEC\n0\nEOF\n"));
        TDxfPaintView v;
        v.zoomedvalue = 500;
        v.originmark = false;
        QImage img;
        PaintDxf(img, 300, 260, d, v);
        std::array<int, 4> b{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!White(Px(img, x, y))) {
                    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
                    b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
                }
        return b;
    };
    const std::array<int, 4> plain = box("41\n1\n42\n1\n");
    ASSERT_GT(plain[2], 150 + 40);
    EXPECT_NEAR(plain[3] - plain[1], 30, 2); // capitals 6 units high
    constexpr int X = 150, Y = 129;
    struct TCase {
        const char* name;
        const char* scales; ///< the insert's 41 and 42
        std::array<int, 4> want;
    } cases[] = {
        {"mirrored in x: runs to the left",
         "41\n-1\n42\n1\n",
         {2 * X - plain[2], plain[1], 2 * X - plain[0], plain[3]}},
        {"mirrored in y: hangs below",
         "41\n1\n42\n-1\n",
         {plain[0], 2 * Y - plain[3], plain[2], 2 * Y - plain[1]}},
        {"twice as wide",
         "41\n2\n42\n1\n",
         {X + 2 * (plain[0] - X), plain[1], X + 2 * (plain[2] - X), plain[3]}},
        {"twice as high", "41\n1\n42\n2\n", {plain[0], Y - 2 * (Y - plain[1]), plain[2], plain[3]}},
        // The base line runs up, the capitals stand to the left of it.
        {"turned a quarter and twice as wide: twice as long up the picture",
         "41\n2\n42\n1\n50\n90\n",
         {X - (Y - plain[1]), Y - 2 * (plain[2] - X), X + (plain[3] - Y), Y - 2 * (plain[0] - X)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<int, 4> b = box(c.scales);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(b[std::size_t(i)], c.want[std::size_t(i)], 3) << "side " << i;
    }
}

namespace {

/// A red hatch over the square (4, 4)-(16, 16) with `after` following its boundary (pattern
/// or gradient data); `fill` is code 70.
std::string SquareHatch(const std::string& after, int fill = 0) {
    return "0\nHATCH\n62\n1\n70\n" + std::to_string(fill) +
           "\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n10\n4\n20\n4\n10\n16\n20\n4\n10\n16\n20\n16\n"
           "10\n4\n20\n16\n97\n0\n75\n0\n76\n1\n" +
           after;
}

/// One line family: angle, base point, offset, dashes.
std::string Family(double angle, double bx, double by, double ox, double oy,
                   const std::vector<double>& dashes = {}) {
    std::string s = "53\n" + std::to_string(angle) + "\n43\n" + std::to_string(bx) + "\n44\n" +
                    std::to_string(by) + "\n45\n" + std::to_string(ox) + "\n46\n" +
                    std::to_string(oy) + "\n79\n" + std::to_string(dashes.size()) + "\n";
    for (const double d : dashes)
        s += "49\n" + std::to_string(d) + "\n";
    return s;
}

/// The red pixels of row y from x0 to x1 and of column x from y0 to y1.
int RedInRow(const QImage& img, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += Reddish(Px(img, x, y));
    return n;
}
int RedInColumn(const QImage& img, int x, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        n += Reddish(Px(img, x, y));
    return n;
}

} // namespace

// A hatch pattern is drawn from the line families the file gives, clipped to the boundary,
// the boundary itself not drawn; too dense a pattern becomes a fill of its colour.
TEST(DxfPainter, HatchPatternsFromTheirLineFamilies) {
    // The square spans pixels 40..160 (columns) and rows 39..159.
    {
        SCOPED_TRACE("horizontal lines 2 units apart: y = 5, 7, ... 15");
        const QImage img =
            Paint(SquareHatch("52\n0\n41\n1\n77\n0\n78\n1\n" + Family(0, 0, 1, 0, 2) + "98\n0\n"));
        for (int y = 5; y <= 15; y += 2)
            EXPECT_GT(RedInRow(img, 199 - 10 * y, 45, 155), 100) << "line y = " << y;
        EXPECT_EQ(RedInRow(img, 199 - 60, 45, 155), 0) << "between the lines";
        EXPECT_EQ(RedInRow(img, 199 - 10 * 3, 0, 199), 0) << "outside the boundary";
        EXPECT_EQ(RedInColumn(img, 40, 45, 150), 0) << "the boundary is not drawn";
    }
    {
        SCOPED_TRACE("vertical dashes 1 on, 1 off from y = 0");
        const QImage img = Paint(SquareHatch("78\n1\n" + Family(90, 10, 0, -2, 0, {1, -1})));
        const int on = RedInColumn(img, 100, 45, 155);
        EXPECT_GT(on, 40);
        EXPECT_LT(on, 70);
        EXPECT_TRUE(Reddish(Px(img, 100, 199 - 65))) << "a dash from y = 6 to 7";
        EXPECT_FALSE(Reddish(Px(img, 100, 199 - 55))) << "a gap from y = 5 to 6";
    }
    struct TDense {
        const char* name;
        std::string family;
    } dense[] = {
        {"lines 0.01 units apart: a solid fill", Family(45, 0, 0, -0.007, 0.007)},
        {"no offset: every line on the first", Family(0, 0, 0, 0, 0)},
        {"an enormous offset", Family(0, 0, 0, 1e300, 1e300)},
        {"dashes of 1e-30", Family(0, 0, 0, 0, 1, {1e-30, -1e-30})},
    };
    for (const TDense& c : dense) {
        SCOPED_TRACE(c.name);
        const QImage img = Paint(SquareHatch("78\n1\n" + c.family));
        // Either filled or lines, but bounded and inside the boundary.
        EXPECT_EQ(RedInRow(img, 199 - 30, 0, 199), 0);
        if (std::string(c.name).find("solid") != std::string::npos) {
            EXPECT_GT(RedInRow(img, 100, 45, 155), 100);
        }
    }
    {
        SCOPED_TRACE("a gradient: solid in its first colour");
        const QImage img =
            Paint(SquareHatch("450\n1\n451\n0\n452\n0\n453\n2\n463\n0\n63\n5\n421\n65280\n463\n1\n"
                              "63\n2\n421\n16776960\n470\nLINEAR\n",
                              1));
        const QRgb c = Px(img, 100, 100);
        EXPECT_EQ(c, qRgb(0, 255, 0));
    }
}

// Polyline widths: a vertex's width is that of the segment it starts, the header's is every
// vertex's default; a segment after a width change is drawn, not lost.
TEST(DxfPainter, PolylineWidthsBelongToTheSegmentTheyStart) {
    // (2, 10) to (10, 10) to (18, 10): how thick is each half at its middle (rows)?
    const auto thickness = [](const QImage& img, int x) { return RedInColumn(img, x, 0, 199); };
    struct TCase {
        const char* name;
        std::string entity;
        int first, second; ///< rows of red, +-2
    } cases[] = {
        {"LWPOLYLINE, the first vertex 1 wide",
         "0\nLWPOLYLINE\n62\n1\n90\n3\n70\n0\n10\n2\n20\n10\n40\n1\n41\n1\n10\n10\n20\n10\n10\n18\n"
         "20\n10\n",
         10, 1},
        {"LWPOLYLINE, the second vertex 1 wide",
         "0\nLWPOLYLINE\n62\n1\n90\n3\n70\n0\n10\n2\n20\n10\n10\n10\n20\n10\n40\n1\n41\n1\n10\n18\n"
         "20\n10\n",
         1, 10},
        {"POLYLINE, the header's default 0.5",
         "0\nPOLYLINE\n62\n1\n66\n1\n10\n0\n20\n0\n40\n0.5\n41\n0.5\n"
         "0\nVERTEX\n10\n2\n20\n10\n0\nVERTEX\n10\n10\n20\n10\n0\nVERTEX\n10\n18\n20\n10\n"
         "0\nSEQEND\n",
         5, 5},
        {"POLYLINE, the default and one vertex of its own",
         "0\nPOLYLINE\n62\n1\n66\n1\n10\n0\n20\n0\n40\n0.5\n41\n0.5\n"
         "0\nVERTEX\n10\n2\n20\n10\n40\n1\n41\n1\n0\nVERTEX\n10\n10\n20\n10\n0\nVERTEX\n10\n18\n"
         "20\n10\n0\nSEQEND\n",
         10, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = Paint(c.entity);
        EXPECT_NEAR(thickness(img, 60), c.first, 2);
        EXPECT_NEAR(thickness(img, 140), c.second, 2);
    }
}

// Seen from below (extrusion 0, 0, -1): a TEXT at rotation 0 runs to the left, upright and
// mirrored; an MTEXT without a direction keeps world x and stands upside down.
TEST(DxfPainter, TextsSeenFromBelow) {
    struct TCase {
        const char* name;
        std::string entity;
        int left, top, right, bottom; ///< ink box, -1: not checked
    } cases[] = {
        // OCS (-10, 8) is world (10, 8): pixel column 100, row 119.
        {"TEXT", "0\nTEXT\n10\n-10\n20\n8\n40\n6\n1\nHH\n210\n0\n220\n0\n230\n-1\n", -1, 59, 100,
         119},
        // World (10, 8); hanging from its top left corner, turned over: above the point.
        {"MTEXT", "0\nMTEXT\n10\n10\n20\n8\n40\n6\n71\n1\n1\nHH\n210\n0\n220\n0\n230\n-1\n", 100,
         -1, -1, 119},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDxfPaintView v;
        v.zoomedvalue = 1000;
        v.originmark = false;
        QImage img;
        PaintDxf(img, 200, 200, Parse(InEntities(c.entity)), v);
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (!White(Px(img, x, y))) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0);
        if (c.left >= 0) {
            EXPECT_NEAR(x0, c.left, 10);
        }
        if (c.top >= 0) {
            EXPECT_NEAR(y0, c.top, 3);
        }
        if (c.right >= 0) {
            EXPECT_NEAR(x1, c.right, 10); // a capital's side bearing
        }
        if (c.bottom >= 0) {
            EXPECT_NEAR(y1, c.bottom, 3);
        }
        EXPECT_GT(x1 - x0, 60) << "two capitals side by side";
        EXPECT_LT(y1 - y0, 70) << "one line";
    }
}

// "Middle" (72 = 4) puts the middle of the small letters on the alignment point, "middle
// centre" (72 = 1, 73 = 2) that of the capitals.
TEST(DxfPainter, MiddleAlignmentsCentreSmallLettersOrCapitals) {
    for (const auto& [entity, letters] :
         {std::pair<std::string, const char*>{"72\n4\n73\n0\n", "xxx"},
          {"72\n1\n73\n2\n", "HHH"}}) {
        SCOPED_TRACE(entity);
        TDxfPaintView v;
        v.zoomedvalue = 1000;
        v.originmark = false;
        QImage img;
        PaintDxf(img, 200, 200,
                 Parse(InEntities("0\nTEXT\n10\n0\n20\n0\n11\n10\n21\n10\n40\n6\n1\n" +
                                  std::string(letters) + "\n" + entity)),
                 v);
        int y0 = 1 << 20, y1 = -1;
        for (int y = 0; y < 200; ++y)
            if (Inked(img, 60, y, 140, y) > 0) y0 = std::min(y0, y), y1 = std::max(y1, y);
        ASSERT_GE(y1, 0);
        EXPECT_NEAR((y0 + y1) / 2.0, 99.5, 2); // drawing y = 10
    }
}

// "Alles zeigen" shows texts whole, not only their insertion points.
TEST(DxfPainter, ZoomAllShowsTextsWhole) {
    const TDxfDocument d = Parse(InEntities("0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n"
                                            "0\nTEXT\n10\n10\n20\n0\n40\n2\n1\nHHHHHHHHHH\n"
                                            "0\nTEXT\n10\n0\n20\n0\n40\n1\n50\n90\n1\nHHHHH\n"));
    TDxfPlotOptions o;
    o.width = 400, o.height = 300, o.originmark = false;
    const QImage img = RenderDxfPlot(d, o);
    // The texts' ends: the row of capitals to the right and the turned one upwards.
    int x1 = -1, y0 = 1 << 20;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!White(Px(img, x, y))) x1 = std::max(x1, x), y0 = std::min(y0, y);
    EXPECT_LT(x1, img.width() - 5);
    EXPECT_GT(y0, 5);
    const TDxfExtents e = PictureExtents(d, 0);
    EXPECT_GT(e.maxx, 10 + 2 * 10 * 0.6); // ten capitals of 2
    EXPECT_LT(e.minx, -0.5);              // the turned text's capitals stand left of x = 0 ...
    EXPECT_GT(e.maxy, 5 * 0.6);           // ... and run up
}

// MTEXT columns: a static one breaks at \N, a dynamic one flows on when a column is as deep
// as the text's height says or as the column's own height says.
TEST(DxfPainter, MTextColumns) {
    const std::vector<double> heights{2, 0};
    struct TCase {
        const char* name;
        int type;
        double height;
        const std::vector<double>* heights;
        const char* text;
        std::vector<int> columns; ///< of the pieces, in order
    } cases[] = {
        {"static, broken at \\N", 1, 0, nullptr, "a\\Nb\\Pc", {0, 1, 1}},
        {"dynamic, 4 units deep", 2, 4, nullptr, "a\\Pb\\Pc\\Pd", {0, 0, 1, 1}},
        {"dynamic, columns of 2 and no limit", 2, 0, &heights, "a\\Pb\\Pc\\Pd", {0, 1, 1, 1}},
        {"no columns: \\N is a line break", 0, 4, nullptr, "a\\Nb\\Nc\\Nd", {0, 0, 0, 0}},
    };
    TTextFonts fonts;
    TTextLayout layout;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDxfTextItem t;
        t.mtext = true;
        t.height = 1;
        t.refwidth = 20;
        t.columntype = c.type;
        t.columnstep = 21;
        t.columnheight = c.height;
        t.columnheights = c.heights;
        t.text = c.text;
        LayTextOut(t, textLayoutCap, fonts, layout);
        ASSERT_EQ(layout.pieces.size(), c.columns.size());
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            const double x = layout.pieces[i].at.x() / textLayoutCap; // drawing units
            EXPECT_NEAR(x, 21.0 * c.columns[i], 1) << "piece " << i;
        }
        // Each column starts at the top again.
        for (std::size_t i = 1; i < c.columns.size(); ++i)
            if (c.columns[i] != c.columns[i - 1]) {
                EXPECT_NEAR(layout.pieces[i].at.y(), layout.pieces[0].at.y(), 1) << "piece " << i;
            }
    }
}

// An IMAGE shows its picture when the file it names can be read: as named, else beside the
// drawing (a path from another machine by its name alone); its top row at the top.
TEST(DxfPainter, ImagesShowTheirPictures) {
    TTempDir dir;
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.fill(Qt::red);
    for (int x = 0; x < 4; ++x)
        pic.setPixel(x, 0, qRgb(0, 0, 255)); // the top row blue
    ASSERT_TRUE(pic.save(QString::fromStdString(dir.File("pic.png")), "PNG"));
    for (const std::string& named :
         {std::string("pic.png"), std::string("C:\\Bilder\\pic.png"), dir.File("pic.png")}) {
        SCOPED_TRACE(named);
        // 2 units a pixel from (2, 2): 8 x 4 units, pixels 20..100 across, rows 139..179.
        WriteFile(dir.File("d.dxf"),
                  Groups("0\nSECTION\n2\nENTITIES\n0\nIMAGE\n8\n0\n10\n2\n20\n2\n11\n2\n21\n0\n"
                         "12\n0\n22\n2\n13\n4\n23\n2\n340\nA0\n0\nENDSEC\n"
                         "0\nSECTION\n2\nOBJECTS\n0\nIMAGEDEF\n5\nA0\n1\n" +
                         named + "\n0\nENDSEC\n0\nEOF\n"));
        TDxfDocument d;
        ASSERT_EQ(d.openfilewithname(dir.File("d.dxf")), TDxfLoadResult::Ok);
        TDxfPaintView v;
        v.zoomedvalue = 1000;
        v.originmark = false;
        QImage img;
        PaintDxf(img, 200, 200, d, v);
        EXPECT_EQ(Px(img, 60, 172), qRgb(255, 0, 0)) << "the bottom row";
        EXPECT_EQ(Px(img, 60, 146), qRgb(0, 0, 255)) << "the top row";
        EXPECT_TRUE(White(Px(img, 150, 160))) << "nothing beside it";
    }
}

// A layout's plot settings say whether its paper counts inches or millimetres (72): printed at
// 1:1, a line one unit long is 25.4 mm on the inch layout and 1 mm on the other.
TEST(DxfPainter, LayoutPaperUnits) {
    const auto layout = [](int units) {
        return Parse(Groups("0\nSECTION\n2\nENTITIES\n"
                            "0\nLINE\n5\n31\n330\n2F\n67\n1\n8\n0\n10\n0\n20\n0.5\n11\n1\n21\n0.5\n"
                            "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
                            "0\nLAYOUT\n5\n40\n1\nModel\n71\n0\n330\n1F\n"
                            "0\nLAYOUT\n5\n41\n100\nAcDbPlotSettings\n72\n" +
                            std::to_string(units) +
                            "\n100\nAcDbLayout\n1\nLayout1\n70\n1\n71\n1\n330\n2F\n" +
                            "0\nENDSEC\n0\nEOF\n"));
    };
    for (const int units : {0, 1}) {
        SCOPED_TRACE(units);
        const TDxfDocument d = layout(units);
        const double want = units == 0 ? 25.4 : 1;
        EXPECT_DOUBLE_EQ(PageScale(d, 1, 1), want);
        EXPECT_DOUBLE_EQ(PageScale(d, 1, 2), 2 * want); // the set-up's scale on top
        EXPECT_DOUBLE_EQ(PageScale(d, 0, 1), 1);        // the model counts drawing units
        // 10 pixels per millimetre, no margin: the line's ink ends at the unit's length.
        QImage img(600, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TDxfPrintSettings s;
            s.margin = 0;
            PrintDxfTab(p, img.width(), img.height(), 254, d, 1, s);
        }
        int x1 = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!White(Px(img, x, y))) x1 = std::max(x1, x);
        EXPECT_NEAR(x1, 10 * want, 2);
    }
}

// MTEXT lines stand as far apart as their capitals are high: each line's top 5/3 of the
// line above's capitals below that line's top, its base line its own capitals lower.
TEST(DxfPainter, MTextLinesOfMixedHeights) {
    TTextFonts fonts;
    TTextLayout layout;
    TDxfTextItem t;
    t.mtext = true;
    t.height = 1;
    const struct {
        const char* text;
        std::vector<double> bases; ///< in capital heights of the text
    } cases[] = {
        {"A\\PB\\PC", {1, 1 + 5.0 / 3, 1 + 10.0 / 3}},
        {"A\\P{\\H2x;B}\\PC", {1, 5.0 / 3 + 2, 5.0 / 3 + 10.0 / 3 + 1}},
        {"{\\H0.5x;A}\\PB", {0.5, 2.5 / 3 + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        t.text = c.text;
        LayTextOut(t, textLayoutCap, fonts, layout);
        ASSERT_EQ(layout.pieces.size(), c.bases.size());
        for (std::size_t i = 0; i < c.bases.size(); ++i)
            EXPECT_NEAR(layout.pieces[i].at.y() / textLayoutCap, c.bases[i], 1e-9) << i;
    }
}

// An MTEXT's background (90: 1 its colour, 16 a frame) fills each column's box, reaching
// (45 - 1) times the text's height round it; the text stays on top.
TEST(DxfPainter, MTextBackgroundAndFrame) {
    // Height 1 at (2, 15), 10 wide: the box runs from (2, 15) to (12, 14) and 0.5 beyond.
    const auto mtext = [](const char* flags) {
        return std::string("0\nMTEXT\n10\n2\n20\n15\n40\n1\n41\n10\n71\n1\n1\nIIII\n90\n") + flags +
               "\n63\n1\n45\n1.5\n";
    };
    const QImage filled = Paint(mtext("1"));
    EXPECT_TRUE(Reddish(Px(filled, 100, 199 - 145))); // inside the box, right of the text
    EXPECT_TRUE(Reddish(Px(filled, 17, 199 - 150)));  // in the margin left of (2, 15)
    EXPECT_TRUE(White(Px(filled, 10, 199 - 150)));    // beyond the margin
    int dark = 0;                                     // the text's letters, on top
    for (int y = 199 - 150; y <= 199 - 140; ++y)
        for (int x = 20; x <= 60; ++x)
            dark += qRed(Px(filled, x, y)) < 100;
    EXPECT_GT(dark, 20);
    const QImage framed = Paint(mtext("16"));
    EXPECT_TRUE(White(Px(framed, 100, 199 - 145)));
    EXPECT_FALSE(White(Px(framed, 15, 199 - 145))); // the frame's left side at x = 1.5
    const QImage plain = Paint(mtext("0"));
    EXPECT_TRUE(White(Px(plain, 100, 199 - 145)));
    EXPECT_TRUE(White(Px(plain, 15, 199 - 145)));
}
