#include "RenderSupport.h"

#include "backplot/CaretMarker.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace {

const TViewColors colors;
const std::uint32_t kBackground = PixelFromColor(colors.background);
const std::uint32_t kAxis = PixelFromColor(colors.axis);
const std::uint32_t kG1 = PixelFromColor(colors.g1);
const std::uint32_t kG0 = PixelFromColor(colors.g0);

TEST(PixelColor, RecordColorsAreBlueGreenRed) {
    EXPECT_EQ(PixelFromColor(0x0000FF), 0xFFFF0000u); // red
    EXPECT_EQ(PixelFromColor(0xFF0000), 0xFF0000FFu); // blue
    EXPECT_EQ(PixelFromColor(0xFFAC00), 0xFF00ACFFu);
}

TEST(Picture, EmptyProgramShowsTheAxisCrossAndTheTripod) {
    TDynaArray<TBackplotLine> lines;
    Fill(lines, StartOfToolpath());
    QImage bit;
    const TScreenBounds b = PaintBackplot(bit, lines, TopView(), TRenderOptions{});
    ASSERT_EQ(bit.size(), QSize(400, 300));
    EXPECT_FALSE(b.minxs); // the axis cross never counts

    // X axis along row 150, Y axis along column 200, both dash-dot-dot: partly drawn.
    const int onX = Count(bit, 0, 150, 399, 150, kAxis);
    EXPECT_GT(onX, 400 * 13 / 22 - 20);
    EXPECT_LT(onX, 400 * 13 / 22 + 20);
    EXPECT_GT(Count(bit, 0, 150, 399, 150, kBackground), 100);
    EXPECT_GT(Count(bit, 200, 0, 200, 299, kAxis), 300 * 13 / 22 - 20);
    EXPECT_LE(Count(bit, 0, 149, 399, 149, kAxis), 1); // one pixel wide: only the Y axis

    // Tripod at (70, 230): X to the right in the G3 colour, Y up in the G2 colour, Z seen
    // end-on; labels in white.
    EXPECT_GT(Count(bit, 75, 228, 115, 232, PixelFromColor(colors.g3)), 40);
    EXPECT_GT(Count(bit, 68, 185, 72, 225, PixelFromColor(colors.g2)), 40);
    EXPECT_GT(Count(bit, 120, 230, 145, 248, 0xFFFFFFFFu), 10); // "+X"
    EXPECT_GT(Count(bit, 70, 165, 95, 182, 0xFFFFFFFFu), 10);   // "+Y" above its arrow
    EXPECT_EQ(Count(bit, 0, 0, 399, 100, 0xFFFFFFFFu), 0);      // nothing else is white
}

TEST(Picture, EmptyListAndZeroSizeViewDrawWithoutRecords) {
    TDynaArray<TBackplotLine> lines;
    QImage bit;
    PaintBackplot(bit, lines, TopView(), TRenderOptions{});
    EXPECT_EQ(bit.size(), QSize(400, 300));
    EXPECT_EQ(At(bit, 200, 150), kBackground);

    Fill(lines, StartOfToolpath());
    PaintBackplot(bit, lines, TopView(0, 0), TRenderOptions{});
    EXPECT_TRUE(bit.isNull());
    QImage click;
    PaintHitTest(click, lines, TopView(-5, 10));
    EXPECT_TRUE(click.isNull());
    EXPECT_EQ(PickRecord(click, 0, 0, lines.count()), -1);
}

// Start point, a G1 move along +X by 2, a G0 move along +Y by 2: screen (200,150) ->
// (280,150) -> (280,70) in the 400 x 300 top view.
std::vector<TBackplotLine> G1ThenG0() {
    std::vector<TBackplotLine> r = StartOfToolpath();
    r.push_back(Rec(2, 0, 0, 10, 1, colors.g1, psSolid));
    r.push_back(Rec(2, 2, 0, 20, 1, colors.g0, psDot));
    return r;
}

TEST(Picture, G1IsSolidInItsColourAndG0DottedInItsColour) {
    TDynaArray<TBackplotLine> lines;
    Fill(lines, G1ThenG0());
    QImage bit;
    const TScreenBounds b = PaintBackplot(bit, lines, TopView(), TRenderOptions{});
    EXPECT_EQ(Count(bit, 201, 150, 279, 150, kG1), 79); // over the X axis, every pixel
    const int dotted = Count(bit, 280, 72, 280, 148, kG0);
    EXPECT_GT(dotted, 30);
    EXPECT_LT(dotted, 48);
    EXPECT_EQ(dotted + Count(bit, 280, 72, 280, 148, kBackground), 77); // gaps show background
    EXPECT_EQ(Count(bit, 281, 72, 282, 148, kG0), 0);
    ASSERT_TRUE(b.minxs);
    EXPECT_EQ(b.minx, 280);
    EXPECT_EQ(b.maxx, 280);
    EXPECT_EQ(b.miny, 70);
    EXPECT_EQ(b.maxy, 150);
}

TEST(Picture, SquaresOnlyWhereTheOptionSays) {
    struct Case {
        TSquareMode mode;
        bool atG1End, atG0End;
    };
    const Case cases[] = {{TSquareMode::None, false, false},
                          {TSquareMode::Rapid, false, true},
                          {TSquareMode::All, true, true}};
    for (const Case& c : cases) {
        TDynaArray<TBackplotLine> lines;
        Fill(lines, G1ThenG0());
        TRenderOptions o;
        o.squares = c.mode;
        QImage bit;
        PaintBackplot(bit, lines, TopView(), o);
        const int mode = static_cast<int>(c.mode);
        // Right edge of a square around (280,150) and around (280,70).
        EXPECT_EQ(Count(bit, 283, 148, 283, 152, kG1), c.atG1End ? 5 : 0) << mode;
        EXPECT_EQ(Count(bit, 283, 68, 283, 72, kG0), c.atG0End ? 5 : 0) << mode;
        // Filled with the background: off the lines inside the square.
        if (c.atG0End) {
            EXPECT_EQ(At(bit, 282, 72), kBackground) << mode;
        }
        if (c.atG1End) {
            EXPECT_EQ(At(bit, 278, 152), kBackground) << mode;
        }
    }
}

TEST(Picture, UnshowablePointsBreakThePathWithoutDrawingGarbage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<TBackplotLine> r = StartOfToolpath();
    r.push_back(Rec(2, 1, 0, 10, 1));   // (200,150) -> (280,110)
    r.push_back(Rec(nan, 1, 0, 20, 1)); // nothing to or from here
    r.push_back(Rec(-2, 1, 0, 30, 1));  // not drawn: the pen is lost
    r.push_back(Rec(-2, -1, 0, 40, 1)); // (120,110) -> (120,190)
    r.push_back(Rec(inf, -inf, nan, 50, 1));
    r.push_back(Rec(1e300, 1e300, 0, 60, 0)); // far away: clamped, still a line...
    r.push_back(Rec(0, 0, 0, 70, 1));         // ...in the right direction
    TDynaArray<TBackplotLine> lines;
    Fill(lines, r);
    QImage bit;
    const TScreenBounds b = PaintBackplot(bit, lines, TopView(), TRenderOptions{});
    EXPECT_EQ(At(bit, 240, 130), kG1);
    EXPECT_EQ(Count(bit, 125, 110, 235, 110, kG1), 0); // no line from (280,110) to (120,110)
    EXPECT_EQ(Count(bit, 120, 112, 120, 188, kG1), 77);
    EXPECT_EQ(At(bit, 250, 100), kG1);
    EXPECT_EQ(At(bit, 150, 200), kBackground);
    EXPECT_TRUE(b.minxs);
    QImage click;
    PaintHitTest(click, lines, TopView());
    EXPECT_EQ(PickRecord(click, 120, 150, lines.count()), 10);
}

TEST(CaretMarker, SitsOnTheLastRecordOfTheCaretsBlock) {
    TViewColors c;
    c.g1 = 0x00FFFF; // yellow, to tell the triangle from the white label
    std::vector<TBackplotLine> r = StartOfToolpath(c);
    r.push_back(Rec(1, 0, 0, 100, 1)); // block 100..109
    r.push_back(Rec(2, 0, 0, 100, 1)); // same block, later record: the marked one
    r.push_back(Rec(2, 3, 0, 110, 1)); // block 110..119
    r.push_back(Rec(0, 3, 0, 120, 0)); // invisible: never marked
    TDynaArray<TBackplotLine> lines;
    Fill(lines, r);
    TRenderOptions o;
    o.colors = c;
    const TViewTransform t = TopView();
    QImage bit;
    PaintBackplot(bit, lines, t, o);

    struct Case {
        std::int64_t caret;
        std::int64_t index; // -1: no marker
        int sx, sy;
    };
    const Case cases[] = {{105, 8, 280, 150}, {119, 9, 280, 30}, {120, -1, 0, 0}, {5, -1, 0, 0}};
    for (const Case& k : cases) {
        QImage shown = bit.copy();
        QPainter painter(&shown);
        EXPECT_EQ(DrawCaretMarker(painter, r.data(), r.size(), t, k.caret, o), k.index);
        EXPECT_EQ(FindCaretRecord(lines, k.caret), k.index);
        painter.end();
        if (k.index < 0) {
            EXPECT_EQ(shown, bit) << k.caret;
            continue;
        }
        const std::uint32_t yellow = PixelFromColor(c.g1);
        // Triangle corners (sx+10, sy-10) and (sx+15, sy-3); label from (sx+20, sy-10).
        EXPECT_GT(Count(shown, k.sx + 8, k.sy - 12, k.sx + 12, k.sy - 8, yellow), 0) << k.caret;
        EXPECT_GT(Count(shown, k.sx + 13, k.sy - 5, k.sx + 17, k.sy - 1, yellow), 0) << k.caret;
        EXPECT_GT(Count(shown, k.sx + 20, k.sy - 10, k.sx + 200, k.sy + 6, 0xFFFFFFFFu), 20)
            << k.caret;
        EXPECT_EQ(Count(shown, 0, 0, k.sx - 3, 299, yellow), 0) << k.caret;
    }
}

} // namespace
