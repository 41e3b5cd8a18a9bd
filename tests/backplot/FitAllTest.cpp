/*
 * Tests bounds computation and the two fitting routines of the backplot view. Bounds are projected
 * screen coordinates of visible program records only; axis-cross records (posvon -1) and pen-up
 * moves are ignored. FitAll zooms and shifts the view from screen bounds and asks for repaints
 * through a callback, while FitToExtent works from a rotated extent without repainting. Cases that
 * cannot be fitted must return false and leave the view untouched.
 */
#include "backplot/ViewState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TBackplotLine Rec(double x, double y, double z, std::int64_t posvon, std::int8_t visible) {
    TBackplotLine r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.posvon = r.posbis = posvon;
    r.visible = visible;
    return r;
}

// The six axis-cross records and the invisible start point every toolpath starts with.
std::vector<TBackplotLine> AxisCross() {
    // Records with posvon -1 are the cross arms, and the last record is the invisible start point
    // at text position 5.
    return {Rec(0, 0, -1000, -1, 0), Rec(0, 0, 1000, -1, 1),  Rec(0, -1000, 0, -1, 0),
            Rec(0, 1000, 0, -1, 1),  Rec(-1000, 0, 0, -1, 0), Rec(1000, 0, 0, -1, 1),
            Rec(0, 0, 0, 5, 0)};
}

// A small harness holds the records, the view and an 800 x 600 window. Paint counts calls so the
// number of repaints FitAll requests can be checked.
struct Fixture {
    std::vector<TBackplotLine> lines = AxisCross();
    TViewState view;
    int W = 800, H = 600;
    int repaints = 0;

    TScreenBounds Paint() {
        ++repaints;
        return ComputeBounds(lines.data(), lines.size(), BuildViewMatrix(view, W, H).lastmat);
    }
    bool Fit() {
        const TScreenBounds b = Paint();
        // The counter is reset after the initial paint, so only the repaints FitAll triggers
        // through the callback are counted.
        repaints = 0;
        return FitAll(view, W, H, b, [this] { return Paint(); });
    }
};

TEST(Bounds, OnlyVisibleProgramRecordsCount) {
    Fixture f;
    ApplyStandardView(f.view, TStandardView::Top);
    // minxs false means no record contributed, so the other bounds are not meaningful.
    EXPECT_FALSE(f.Paint().minxs);           // axis cross and start point only
    f.lines.push_back(Rec(-3, 1, 0, 10, 0)); // pen-up move: does not count
    f.lines.push_back(Rec(2, -1, 0, 20, 1)); // any pen style counts (here: solid, below dotted)
    f.lines.push_back(Rec(1, 2, 0, 30, 1));
    f.lines.back().style = psDot;
    const TScreenBounds b = f.Paint();
    ASSERT_TRUE(b.minxs);
    // In the top view at zoom 40, screen x is 400 + 40 x and screen y is 300 - 40 y. The point (2,
    // -1) gives 480, 340 and the point (1, 2) gives 440, 220, while the pen-up move at x = -3
    // would have given 280.
    EXPECT_EQ(b.minx, 440);
    EXPECT_EQ(b.maxx, 480);
    EXPECT_EQ(b.miny, 220);
    EXPECT_EQ(b.maxy, 340);
}

TEST(FitAllTest, SquareInTopViewByHand) {
    Fixture f;
    ApplyStandardView(f.view, TStandardView::Top);
    f.lines.push_back(Rec(0, 0, 0, 9, 1));
    f.lines.push_back(Rec(10, 10, 0, 10, 1)); // a 10 x 10 diagonal
    // Before: x 400..800, y -100..300; a = b = 450; 600 < 800 * 450 / 450: zoom * 600/450.
    ASSERT_TRUE(f.Fit());
    // FitAll here asks for two repaints: one after zooming and one after shifting.
    EXPECT_EQ(f.repaints, 2);
    EXPECT_DOUBLE_EQ(f.view.zoom, 40.0 * 600 / 450);
    // After the first repaint: x 400..933, y -233..300.
    // tx = -(400 - (800 + 400 - 933 - 50) / 2) + 25 = -(400 - 108) + 25
    EXPECT_DOUBLE_EQ(f.view.tx, -267);
    // ty = -(-233 - (600 - 233 - 300 - 50) / 2) + 25 = -(-233 - 8) + 25
    EXPECT_DOUBLE_EQ(f.view.ty, 266);
    // The 10 x 10 square at the new zoom is 533 px wide and lies near the window centre at 400,
    // 300.
    const TScreenBounds b = f.Paint();
    EXPECT_EQ(b.minx, 133);
    EXPECT_EQ(b.maxx, 666);
    EXPECT_EQ(b.miny, 33);
    EXPECT_EQ(b.maxy, 566);
}

TEST(FitAllTest, WideProgramIsLimitedByTheWidthAndFitsWithMargins) {
    Fixture f; // isometric start view
    f.lines.push_back(Rec(0, 0, 0, 9, 1));
    f.lines.push_back(Rec(300, 0, 0, 10, 1));
    f.lines.push_back(Rec(300, 20, -5, 11, 1));
    f.lines.push_back(Rec(0, 20, 0, 12, 1));
    const TScreenBounds before = f.Paint();
    const double w0 = before.maxx - before.minx;
    ASSERT_TRUE(f.Fit());
    const TScreenBounds b = f.Paint();
    EXPECT_GE(b.minx, 0);
    EXPECT_LE(b.maxx, f.W);
    EXPECT_GE(b.miny, 0);
    EXPECT_LE(b.maxy, f.H);
    // Width limited: the margin of 50 px is added at the old scale, then scaled with it.
    EXPECT_NEAR(b.maxx - b.minx, w0 * f.W / (w0 + 50), 2);
    EXPECT_NEAR((b.minx + b.maxx) / 2, f.W / 2, 1);
    EXPECT_NEAR((b.miny + b.maxy) / 2, f.H / 2, 1);
}

TEST(FitAllTest, DoesNothingForZeroHeightNoBoundsOrNoWindow) {
    struct Case {
        const char* what;
        std::vector<TBackplotLine> extra;
        int W, H;
    };
    const Case cases[] = {
        {"no program records", {}, 800, 600},
        {"zero height", {Rec(5, 0, 0, 10, 1), Rec(9, 0, 0, 11, 1)}, 800, 600},
        {"zero width", {Rec(0, 5, 0, 10, 1)}, 800, 600},
        {"single point", {Rec(2, 2, 0, 10, 1)}, 800, 600},
        {"zero-size window", {Rec(2, 2, 0, 10, 1), Rec(4, 5, 0, 11, 1)}, 0, 0},
    };
    // Each case starts from a fresh top view and must leave zoom and offsets exactly as they were,
    // without a single repaint.
    for (const Case& c : cases) {
        Fixture f;
        ApplyStandardView(f.view, TStandardView::Top);
        f.W = c.W;
        f.H = c.H;
        f.lines.insert(f.lines.end(), c.extra.begin(), c.extra.end());
        const TViewState before = f.view;
        EXPECT_FALSE(f.Fit()) << c.what;
        EXPECT_EQ(f.repaints, 0) << c.what;
        EXPECT_EQ(f.view.zoom, before.zoom) << c.what;
        EXPECT_EQ(f.view.tx, before.tx) << c.what;
        EXPECT_EQ(f.view.ty, before.ty) << c.what;
    }
}

// Fitting from the extent does not depend on what the view showed before: a program that
// was a single pixel or ran past the screen limit is framed at once.
TEST(FitToExtentTest, FramesAProgramWhateverTheViewBefore) {
    struct Case {
        const char* what;
        double zoom; ///< the view before
        double size; ///< the program: a size x size/2 rectangle
    };
    const Case cases[] = {
        {"tiny at a huge-program zoom", 0.001, 2},
        {"huge at a tiny-program zoom", 1e6, 1e6},
        {"usual", 40, 40},
    };
    for (const Case& c : cases) {
        Fixture f; // isometric view
        // A mismatched zoom and a far-off tx make the view before the fit as bad as possible.
        f.view.zoom = c.zoom;
        f.view.tx = 12345;
        f.lines.push_back(Rec(0, 0, 0, 9, 1));
        f.lines.push_back(Rec(c.size, 0, 0, 10, 1));
        f.lines.push_back(Rec(c.size, c.size / 2, 0, 11, 1));
        f.lines.push_back(Rec(0, c.size / 2, -1, 12, 1));
        ASSERT_TRUE(FitToExtent(
            f.view, f.W, f.H,
            ComputeExtent(f.lines.data(), f.lines.size(), BuildViewMatrix(f.view, f.W, f.H).rot)))
            << c.what;
        const TScreenBounds b = f.Paint();
        // The fitted program keeps at least 24 px from every window edge.
        EXPECT_GE(b.minx, 24) << c.what;
        EXPECT_LE(b.maxx, f.W - 24) << c.what;
        EXPECT_GE(b.miny, 24) << c.what;
        EXPECT_LE(b.maxy, f.H - 24) << c.what;
        // Since the fit is limited by one dimension, that dimension fills the window to within 52
        // px.
        EXPECT_TRUE(b.maxx - b.minx >= f.W - 52 || b.maxy - b.miny >= f.H - 52) << c.what;
    }
}

TEST(FitToExtentTest, APointIsCentredAndNothingIsNotFitted) {
    Fixture f;
    ApplyStandardView(f.view, TStandardView::Top);
    f.lines.push_back(Rec(2, 3, 0, 10, 1));
    const tmat44 rot = BuildViewMatrix(f.view, f.W, f.H).rot;
    ASSERT_TRUE(FitToExtent(f.view, f.W, f.H, ComputeExtent(f.lines.data(), f.lines.size(), rot)));
    // A single point has no size to zoom to, so the zoom stays at its default and only the offsets
    // move it to the centre.
    EXPECT_EQ(f.view.zoom, TViewState{}.zoom);
    const TScreenBounds b = f.Paint();
    EXPECT_EQ(b.minx, f.W / 2);
    EXPECT_EQ(b.miny, f.H / 2);
    const std::vector<TBackplotLine> cross = AxisCross(); // no program record counts
    // The axis cross alone has no program extent, and a zero-size window cannot be fitted; both
    // return false.
    EXPECT_FALSE(FitToExtent(f.view, f.W, f.H, ComputeExtent(cross.data(), cross.size(), rot)));
    EXPECT_FALSE(FitToExtent(f.view, 0, 0, ComputeExtent(f.lines.data(), f.lines.size(), rot)));
}

} // namespace
