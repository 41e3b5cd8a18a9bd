// Printed page arithmetic: text margin and pages, picture rectangle, coupled percentages.

#include "app/PrintLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PrintLayout, MarginIs25MillimetresAtThePrintersResolution) {
    EXPECT_EQ(PrintMarginPixels(600), 591); // 25 / 25.39995 * 600 = 590.55
    EXPECT_EQ(PrintMarginPixels(72), 71);
    EXPECT_EQ(PrintMarginPixels(0), 0);
    EXPECT_EQ(PrintMarginPixels(-3), 0);
}

TEST(PrintLayout, TextContinuesOnTheNextPageAtTheSameMargin) {
    // Page 100 high, margin 10, a space 10 high: lines of 10 start at 10, 20, ..., and a line
    // that ends past 100 - 10 - 10 = 80 sends the next one to a new page.
    const std::vector<TTextPlacement> p = PlaceTextLines(std::vector<int>(10, 10), 100, 10, 10);
    ASSERT_EQ(p.size(), 10u);
    std::vector<std::pair<int, int>> got;
    for (const TTextPlacement& t : p)
        got.emplace_back(t.page, t.y);
    const std::vector<std::pair<int, int>> want = {{0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50},
                                                   {0, 60}, {0, 70}, {0, 80}, {1, 10}, {1, 20}};
    EXPECT_EQ(got, want);
}

TEST(PrintLayout, TextEdgeCases) {
    EXPECT_TRUE(PlaceTextLines({}, 100, 10, 10).empty());
    // Exactly full: no empty page after the last line.
    const auto full = PlaceTextLines(std::vector<int>(8, 10), 100, 10, 10);
    EXPECT_EQ(full.back().page, 0);
    // A page too small for any line still puts one line on each page and ends.
    const auto tiny = PlaceTextLines({50, 50, 50}, 20, 10, 10);
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_EQ(tiny[2].page, 2);
    EXPECT_EQ(tiny[2].y, 10);
}

struct TRectCase {
    const char* name;
    int W, H, w, h;
    TPicturePrintOptions options;
    TPrintRect want;
};

void PrintTo(const TRectCase& c, std::ostream* os) {
    *os << c.name;
}

class PicturePrintRectTest : public testing::TestWithParam<TRectCase> {};

TEST_P(PicturePrintRectTest, Rect) {
    const TRectCase& c = GetParam();
    EXPECT_EQ(PicturePrintRect(c.W, c.H, c.w, c.h, c.options), c.want);
}

const TPicturePrintOptions kFull{};
const TPicturePrintOptions kFullStretched{true, 50, 50, false, true};
const TPicturePrintOptions kFullTopLeft{true, 50, 50, true, false};
const TPicturePrintOptions kCustom{false, 50, 25, true, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, PicturePrintRectTest,
    testing::Values(
        // A landscape picture on a portrait page fills the width, centred vertically.
        TRectCase{"LandscapeOnPortrait", 1000, 1400, 800, 400, kFull, {0, 450, 1000, 500}},
        TRectCase{"PortraitOnLandscape", 1400, 1000, 400, 800, kFull, {450, 0, 500, 1000}},
        TRectCase{"Stretched", 1000, 1400, 800, 400, kFullStretched, {0, 0, 1000, 1400}},
        TRectCase{"TopLeft", 1000, 1400, 800, 400, kFullTopLeft, {0, 0, 1000, 500}},
        TRectCase{"Custom", 1000, 1400, 800, 400, kCustom, {250, 525, 500, 350}},
        TRectCase{"EmptyPicture", 1000, 1400, 0, 400, kFull, {}},
        TRectCase{"PageOfNoSize", 0, 1400, 800, 400, kFull, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintLayout, CoupledPercentages) {
    // A 800 x 400 picture on a 1000 x 1400 page: width 50 % is 500 pixels, so the height is
    // 250 pixels = 17.86 % of the page.
    EXPECT_EQ(CoupleFromWidth(1000, 1400, 800, 400, 50, 50), (TPercentPair{50, 18}));
    EXPECT_EQ(CoupleFromHeight(1000, 1400, 800, 400, 50, 18), (TPercentPair{50, 18}));
    EXPECT_EQ(CoupleFromHeight(1000, 1400, 800, 400, 50, 25), (TPercentPair{70, 25}));
    // Height 80 % would need width 224 %: width is held at 100 and the height follows it.
    EXPECT_EQ(CoupleFromHeight(1000, 1400, 800, 400, 50, 80), (TPercentPair{100, 36}));
    // A tall picture: width 100 % would need height 357 %.
    EXPECT_EQ(CoupleFromWidth(1000, 1400, 100, 500, 100, 50), (TPercentPair{28, 100}));
    // Nothing to couple with: both stay.
    EXPECT_EQ(CoupleFromWidth(1000, 1400, 0, 0, 40, 60), (TPercentPair{40, 60}));
    EXPECT_EQ(CoupleFromHeight(0, 0, 800, 400, 40, 60), (TPercentPair{40, 60}));
}

} // namespace
