#include "cam/Offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TContour Polygon(std::initializer_list<TCamPoint> pts, std::string name = "object 7 (LWPOLYLINE)") {
    TContour c;
    c.name = std::move(name);
    c.start = *pts.begin();
    for (auto it = pts.begin() + 1; it != pts.end(); ++it)
        c.LineTo(it->x, it->y);
    c.LineTo(c.start.x, c.start.y);
    c.closed = true;
    return c;
}

TContour Circle(double cx, double cy, double r) {
    TContour c;
    c.name = "object 3 (CIRCLE)";
    c.start = {cx + r, cy};
    c.ArcTo(cx - r, cy, cx, cy, false);
    c.ArcTo(cx + r, cy, cx, cy, false);
    c.closed = true;
    return c;
}

/// Every point of every path keeps at least r and at most r + tolerance from the contour.
void ExpectStandOff(const TContour& c, const TOffsetResult& res, double r, double tol) {
    for (const TContour& p : res.paths)
        for (const TCamPoint& q : Flatten(p, tol / 100)) {
            const double d = Distance(c, q);
            EXPECT_GE(d, r - 1e-7) << q.x << " " << q.y;
            EXPECT_LE(d, r + tol) << q.x << " " << q.y;
        }
}

struct TOffsetCase {
    const char* name;
    TContour contour;
    double r;
    TOffsetSide side;
    std::size_t loops;
    bool arcsOnly; ///< the path is arcs (offset of a circle)
};

class OffsetCases : public testing::TestWithParam<TOffsetCase> {};

TEST_P(OffsetCases, KeepsTheRadiusAndNoMore) {
    const TOffsetCase& c = GetParam();
    const TOffsetResult res = OffsetContour(c.contour, c.r, c.side, 0.01);
    EXPECT_EQ(res.message, "");
    ASSERT_EQ(res.paths.size(), c.loops);
    ExpectStandOff(c.contour, res, c.r, 0.01);
    for (const TContour& p : res.paths) {
        EXPECT_TRUE(p.closed);
        if (c.arcsOnly) {
            // Arcs all round, but for a chord where the ring closes at most.
            double straight = 0;
            TCamPoint from = p.start;
            for (const TContourSegment& s : p.segments) {
                if (!s.arc) straight += SegmentLength(from, s);
                from = {s.x, s.y};
            }
            EXPECT_LT(straight, 0.01 * Length(p));
        }
    }
}

const TContour square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

INSTANTIATE_TEST_SUITE_P(
    Cam, OffsetCases,
    testing::Values(TOffsetCase{"SquareOutside", square, 1, TOffsetSide::Outside, 1, false},
                    TOffsetCase{"SquareInside", square, 1, TOffsetSide::Inside, 1, false},
                    TOffsetCase{"CircleOutside", Circle(5, 5, 5), 1, TOffsetSide::Outside, 1, true},
                    TOffsetCase{"CircleInside", Circle(5, 5, 5), 1, TOffsetSide::Inside, 1, true},
                    TOffsetCase{"Repeats",
                                Polygon({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}), 1,
                                TOffsetSide::Outside, 1, false},
                    // A narrow waist: the inside falls apart into two loops.
                    TOffsetCase{"Waist",
                                Polygon({{0, 0},
                                         {10, 0},
                                         {10, 4.9},
                                         {12, 4.9},
                                         {12, 0},
                                         {22, 0},
                                         {22, 10},
                                         {12, 10},
                                         {12, 5.1},
                                         {10, 5.1},
                                         {10, 10},
                                         {0, 10}}),
                                1, TOffsetSide::Inside, 2, false},
                    TOffsetCase{"Clockwise", Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 2,
                                TOffsetSide::Outside, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Offset, LinesStayLinesAndCornersGetArcs) {
    const TOffsetResult res = OffsetContour(square, 1, TOffsetSide::Outside, 0.01);
    ASSERT_EQ(res.paths.size(), 1u);
    int lines = 0, arcs = 0;
    for (const TContourSegment& s : res.paths[0].segments)
        (s.arc ? arcs : lines)++;
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(arcs, 4);
}

TEST(Offset, OpenSides) {
    TContour c;
    c.name = "object 1 (LWPOLYLINE)";
    c.start = {0, 0};
    c.LineTo(20, 0);
    c.LineTo(30, 10);
    for (const TOffsetSide side : {TOffsetSide::Left, TOffsetSide::Right}) {
        const TOffsetResult res = OffsetContour(c, 2, side, 0.01);
        ASSERT_EQ(res.paths.size(), 1u);
        ExpectStandOff(c, res, 2, 0.01);
        const TContour& p = res.paths[0];
        EXPECT_FALSE(p.closed);
        // It runs the contour's way, on the asked side of its first stretch.
        EXPECT_LT(p.start.x, p.End().x);
        EXPECT_NEAR(p.start.y, side == TOffsetSide::Left ? 2 : -2, 0.01);
    }
}

struct TBadCase {
    const char* name;
    TContour contour;
    double r;
    TOffsetSide side;
    const char* message; ///< a part of the message; "" when paths must come out
};

class OffsetBadInput : public testing::TestWithParam<TBadCase> {};

TEST_P(OffsetBadInput, GivesAMessageOrAPathThatKeepsItsDistance) {
    const TBadCase& c = GetParam();
    const TOffsetResult res = OffsetContour(c.contour, c.r, c.side, 0.01);
    if (*c.message) {
        EXPECT_TRUE(res.paths.empty());
        EXPECT_NE(res.message.find(c.message), std::string::npos) << res.message;
        EXPECT_NE(res.message.find(c.contour.name), std::string::npos) << res.message;
    } else {
        EXPECT_FALSE(res.paths.empty()) << res.message;
        ExpectStandOff(c.contour, res, c.r, 0.01);
    }
}

TContour ZeroRadiusArc() {
    TContour c = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    c.segments.insert(c.segments.begin() + 1, TContourSegment{10, 0, 10, 0, true, false, 1});
    return c;
}

TContour Far() {
    TContour c =
        Polygon({{1e15, 1e15}, {1e15 + 64, 1e15}, {1e15 + 64, 1e15 + 64}, {1e15, 1e15 + 64}});
    return c;
}

TContour Nan() {
    TContour c = square;
    c.segments[1].x = std::nan("");
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cam, OffsetBadInput,
    testing::Values(TBadCase{"ToolTooLarge", square, 6, TOffsetSide::Inside, "does not fit"},
                    TBadCase{"ZeroLength", Polygon({{1, 1}, {1, 1}, {1, 1}}), 1,
                             TOffsetSide::Outside, "too small"},
                    TBadCase{"OpenHasNoInside",
                             [] {
                                 TContour c = square;
                                 c.closed = false;
                                 return c;
                             }(),
                             1, TOffsetSide::Inside, "open contour"},
                    TBadCase{"NotFinite", Nan(), 1, TOffsetSide::Outside, "not finite"},
                    TBadCase{"NegativeRadius", square, -1, TOffsetSide::Outside, "radius"},
                    // A bow tie crosses itself; a contour that touches itself at a corner.
                    TBadCase{"BowTie", Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), 1,
                             TOffsetSide::Outside, ""},
                    TBadCase{"Touching", Polygon({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}), 0.5,
                             TOffsetSide::Outside, ""},
                    TBadCase{"ZeroRadiusArc", ZeroRadiusArc(), 1, TOffsetSide::Outside, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Offset, FarFromTheOriginStillGivesALoop) {
    // Doubles hold 1e15 to an eighth: a loop comes out, as close as they can say.
    const TOffsetResult res = OffsetContour(Far(), 1, TOffsetSide::Outside, 0.01);
    ASSERT_EQ(res.paths.size(), 1u);
    for (const TCamPoint& q : Flatten(res.paths[0], 0.01))
        EXPECT_GE(Distance(Far(), q), 0.75);
}

TEST(Offset, FitContourKeepsArcsWhole) {
    std::vector<TCamPoint> pts;
    for (int k = 0; k < 200; ++k) {
        const double a = std::numbers::pi * k / 199;
        pts.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    const TContour c = FitContour(pts, false, 0.01);
    ASSERT_EQ(c.segments.size(), 1u);
    EXPECT_TRUE(c.segments[0].arc);
    EXPECT_NEAR(c.segments[0].cx, 0, 1e-6);
    EXPECT_NEAR(c.segments[0].sweep, std::numbers::pi, 1e-6);
}

} // namespace
