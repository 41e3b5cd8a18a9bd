// Viewports on a layout: the default frame, writing a frame, and reshaping through the
// handles (corners keep the opposite corner, the centre pans, the height handle zooms), each
// one undo step that goes back to the bytes; in both DXF versions.

#include "CaseNames.h"
#include "dxfeditor/DxfEditor.h"
#include "dxfeditor/DxfPageSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using TFrame = TDxfEditor::TViewportFrame;

/// A drawing with a 20 x 10 rectangle of lines in the model and, on its first layout, a
/// viewport 100 x 80 at (60, 50) showing the model around (5, 6), 40 units high.
struct TLayout {
    TDxfDocument doc;
    TDxfEditor ed{doc};
    std::int32_t k = -1;
    explicit TLayout(bool newer) {
        ed.NewDrawing(newer);
        ed.AddPolyLine({{0, 0, 0, 0}, {20, 0, 0, 0}, {20, 10, 0, 0}, {0, 10, 0, 0}}, true);
        ed.currenttab = 1;
        ed.AddViewport(TFrame{100, 80, 60, 50, 5, 6, 40});
        ed.undos.clear();
        for (std::int32_t i = 0; i < doc.anzpoly; ++i)
            if (doc.polys[std::size_t(i)].isviewport) k = i;
    }
    TFrame Frame() {
        TFrame f;
        EXPECT_TRUE(ed.ViewportFrame(k, f));
        return f;
    }
};

struct THandleCase {
    const char* name;
    std::int32_t point;
    double x, y, dx, dy; ///< the release point and the drag
    TFrame want;         ///< width = 0: the drag is refused
};

const THandleCase handleCases[] = {
    // Corner 0 (lower left) by (2, 4): the upper right corner (110, 90) stays.
    {"Corner0", 0, 12, 14, 2, 4, {98, 76, 61, 52, 5, 6, 40}},
    {"Corner1", 1, 112, 14, 2, 4, {102, 76, 61, 52, 5, 6, 40}},
    {"Corner2", 2, 112, 94, 2, 4, {102, 84, 61, 52, 5, 6, 40}},
    {"Corner3", 3, 12, 94, 2, 4, {98, 84, 61, 52, 5, 6, 40}},
    // The view centre by (10, -5) on paper: the model moves by half that (40 / 80).
    {"CentrePans", 5, 70, 45, 10, -5, {100, 80, 60, 50, 10, 3.5, 40}},
    // The height handle (a quarter frame height above the centre) dragged to twice as far.
    {"HeightHalved", 6, 60, 90, 0, 20, {100, 80, 60, 50, 5, 6, 20}},
    {"HeightDoubled", 6, 60, 60, 0, -10, {100, 80, 60, 50, 5, 6, 80}},
    // Refused: a corner dragged past the opposite one, the height handle onto the centre,
    // the dialog handle (the window's), a point the viewport does not have.
    {"CornerInsideOut", 0, 111, 10, 101, 0, {}},
    {"HeightOntoCentre", 6, 60, 50, 0, -20, {}},
    {"DialogHandle", 7, 60, 30, 0, 0, {}},
    {"NoSuchPoint", 9, 0, 0, 1, 1, {}},
};

struct TVersionCase {
    bool newer;
    THandleCase c;
};

std::vector<TVersionCase> VersionCases() {
    std::vector<TVersionCase> v;
    for (bool newer : {false, true})
        for (const THandleCase& c : handleCases)
            v.push_back({newer, c});
    return v;
}

class DxfViewportHandle : public testing::TestWithParam<TVersionCase> {};

TEST_P(DxfViewportHandle, ReshapesAsOneUndoStep) {
    const auto& [newer, c] = GetParam();
    TLayout d(newer);
    ASSERT_GE(d.k, 0);
    const std::string before = d.doc.dxf.Bytes();
    const bool ok = d.ed.MovePoint(d.k, c.point, c.x, c.y, c.dx, c.dy);
    if (c.want.width == 0) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(d.ed.undos.empty());
        EXPECT_EQ(d.doc.dxf.Bytes(), before);
        return;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(d.ed.undos.size(), 1u);
    EXPECT_TRUE(d.ed.changed);
    const TFrame f = d.Frame();
    EXPECT_DOUBLE_EQ(f.width, c.want.width);
    EXPECT_DOUBLE_EQ(f.height, c.want.height);
    EXPECT_DOUBLE_EQ(f.cx, c.want.cx);
    EXPECT_DOUBLE_EQ(f.cy, c.want.cy);
    EXPECT_DOUBLE_EQ(f.mcx, c.want.mcx);
    EXPECT_DOUBLE_EQ(f.mcy, c.want.mcy);
    EXPECT_DOUBLE_EQ(f.mheight, c.want.mheight);
    // The reader's frame follows the lines written.
    const tpoly& p = d.doc.polys[std::size_t(d.k)];
    EXPECT_DOUBLE_EQ(p.cx, c.want.cx);
    EXPECT_DOUBLE_EQ(d.doc.ps(d.k)[2].x, c.want.cx + c.want.width / 2);
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DxfViewportHandle, testing::ValuesIn(VersionCases()),
                         [](const testing::TestParamInfo<TVersionCase>& i) {
                             return std::string(i.param.newer ? "Newer_" : "R12_") + i.param.c.name;
                         });

TEST(DxfViewport, EveryCornerCanBePicked) {
    // Each corner has value lines, so the picker offers it as a handle.
    TLayout d(true);
    const TPointList pts = d.doc.ps(d.k);
    for (std::int32_t i : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_GT(pts[i].linex, 0) << "point " << i;
}

TEST(DxfViewport, DefaultFrameFillsThePageLessMarginAndShowsTheModel) {
    TLayout d(true);
    d.ed.page = {210, 297, 10, 2};
    const TFrame f = d.ed.DefaultViewport();
    EXPECT_DOUBLE_EQ(f.width, (210 - 20 - 24) / 2.0);
    EXPECT_DOUBLE_EQ(f.height, (297 - 20 - 24) / 2.0);
    EXPECT_DOUBLE_EQ(f.cx, f.width / 2 + 12);
    EXPECT_DOUBLE_EQ(f.cy, f.height / 2 + 12);
    EXPECT_DOUBLE_EQ(f.mcx, 10);
    EXPECT_DOUBLE_EQ(f.mcy, 5);
    // Twice the model's height, or more where the model is wider than the frame.
    EXPECT_DOUBLE_EQ(f.mheight, 2 * std::max(10.0, 20 * f.height / f.width));
}

TEST(DxfViewport, SetViewportRefusesAFrameWithoutSize) {
    TLayout d(false);
    EXPECT_FALSE(d.ed.SetViewport(d.k, TFrame{0, 80, 60, 50, 5, 6, 40}));
    EXPECT_FALSE(d.ed.SetViewport(d.k, TFrame{100, 80, 60, 50, 5, 6, -1}));
    EXPECT_FALSE(d.ed.SetViewport(0, TFrame{100, 80, 60, 50, 5, 6, 40})); // not a viewport
    // The same values change nothing and leave no step.
    EXPECT_FALSE(d.ed.SetViewport(d.k, d.Frame()));
    EXPECT_TRUE(d.ed.undos.empty());
}

struct TInchCase {
    const char* name;
    double mm, inch;
};

const TInchCase inchCases[] = {
    {"MarginOfOneInch", 25.39995, 1},
    {"Zero", 0, 0},
    {"TenInches", 253.9995, 10},
    {"NegativeOffset", -12.699975, -0.5},
};

class DxfPageInch : public testing::TestWithParam<TInchCase> {};

TEST_P(DxfPageInch, MillimetresAndInchesAreTwins) {
    const TInchCase& c = GetParam();
    EXPECT_NEAR(DxfMmToInch(c.mm), c.inch, 1e-12);
    EXPECT_NEAR(DxfInchToMm(c.inch), c.mm, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, DxfPageInch, testing::ValuesIn(inchCases),
                         [](const testing::TestParamInfo<TInchCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(DxfPageSetup, ScaleIsMillimetresPerUnitsAndFallsBackToOne) {
    EXPECT_DOUBLE_EQ((TDxfPageSetup{2, 4}.MmPerUnit()), 0.5);
    EXPECT_DOUBLE_EQ((TDxfPageSetup{1, 0}.MmPerUnit()), 1);
    EXPECT_DOUBLE_EQ((TDxfPageSetup{2e10, 1}.MmPerUnit()), 1);
}

} // namespace
