#include "cam/Offset.h"
#include "cam/ExactOffset.h"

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

/// A rectangle pair joined by a waist 0.2 wide: too narrow for the tool.
TContour Waist() {
    return Polygon({{0, 0},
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
                    {0, 10}});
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
                    TOffsetCase{"Waist", Waist(), 1, TOffsetSide::Inside, 2, false},
                    TOffsetCase{"Clockwise", Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 2,
                                TOffsetSide::Outside, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

/// A closed polyline with bulges (the tangent of a quarter of the arc's turn, + counter-clockwise)
/// as the sink makes it.
TContour Bulged(std::initializer_list<std::pair<TCamPoint, double>> pts) {
    TContour c;
    c.name = "object 9 (LWPOLYLINE)";
    c.closed = true;
    std::vector<std::pair<TCamPoint, double>> v(pts);
    c.start = v[0].first;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const TCamPoint a = v[i].first, b = v[(i + 1) % v.size()].first;
        const double bulge = v[i].second;
        if (bulge == 0) {
            c.LineTo(b.x, b.y);
            continue;
        }
        const double turn = 4 * std::atan(std::fabs(bulge));
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        const double r = chord / (2 * std::sin(turn / 2));
        const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
        // The centre lies left of the chord for a counter-clockwise arc of less than half a turn.
        const double s = (bulge > 0) == (turn < std::numbers::pi) ? 1 : -1;
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        c.ArcTo(b.x, b.y, mx - s * h * (b.y - a.y) / chord, my + s * h * (b.x - a.x) / chord,
                bulge < 0, turn);
    }
    return c;
}

struct TExactCase {
    const char* name;
    TContour contour;
    double r;
    bool outside;
    bool exact; ///< built from its own pieces; else the general way has to do it
};

class ExactOffsetCases : public testing::TestWithParam<TExactCase> {};

// Exact where the moved pieces cross nowhere, the general way where they would; either way the
// path keeps its distance.
TEST_P(ExactOffsetCases, ExactOnlyWhereNothingCrosses) {
    const TExactCase& c = GetParam();
    TContour loop;
    EXPECT_EQ(ExactOffset(c.contour, c.r, c.outside, loop), c.exact);
    if (c.exact) {
        EXPECT_GT(SignedArea(loop), 0);
        ExpectStandOff(c.contour, TOffsetResult{{loop}, ""}, c.r, 1e-6);
    }
    const TOffsetResult res =
        OffsetContour(c.contour, c.r, c.outside ? TOffsetSide::Outside : TOffsetSide::Inside, 0.01);
    EXPECT_FALSE(res.paths.empty()) << res.message;
    ExpectStandOff(c.contour, res, c.r, 0.01);
}

const TContour ell = Polygon({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}});
// A notch 1 wide cut 8 deep into a square.
const TContour notch =
    Polygon({{0, 0}, {4.5, 0}, {4.5, 8}, {5.5, 8}, {5.5, 0}, {10, 0}, {10, 10}, {0, 10}});
const TContour slot = Bulged({{{0, 0}, 0}, {{30, 0}, 1}, {{30, 10}, 0}, {{0, 10}, 1}});
// A bay: a quarter circle (radius 7.07) bulging into the material.
const TContour rounded = Bulged(
    {{{0, 0}, 0}, {{38, 0}, 0.41421356237309503}, {{40, 2}, 0}, {{40, 20}, 0}, {{0, 20}, 0}});
const TContour bay = Bulged(
    {{{0, 0}, 0}, {{20, 0}, 0}, {{20, 20}, -0.4142135623730951}, {{10, 20}, 0}, {{0, 20}, 0}});

INSTANTIATE_TEST_SUITE_P(
    Cam, ExactOffsetCases,
    testing::Values(
        TExactCase{"EllOutside", ell, 1, true, true}, TExactCase{"EllInside", ell, 1, false, true},
        TExactCase{"SlotOutside", slot, 2, true, true},
        TExactCase{"SlotInside", slot, 2, false, true},
        TExactCase{"BayOutside", bay, 1, true, true},
        TExactCase{"BayInsideTightArc", bay, 1, false, true},
        TExactCase{"NotchNarrowerThanTheTool", notch, 1, true, false},
        TExactCase{"NotchWiderThanTheTool", notch, 0.4, true, true},
        // The inside falls apart: the pieces cross.
        TExactCase{"WaistInside", Waist(), 1, false, false},
        TExactCase{"BowTie", Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), 1, true, false},
        // A small twist at a corner: the contour crosses itself, its offset need
        // not (it once came out as the offset).
        TExactCase{"SmallTwist", Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}, {1, -1}}), 3,
                   true, false},
        // A corner rounded with radius 2: a tool of radius 3 leaves no arc there.
        TExactCase{"ToolLargerThanTheArc", rounded, 3, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

/// The least distance from q to any of the contours.
double DistanceToAll(const std::vector<const TContour*>& cs, TCamPoint q) {
    double d = 1e300;
    for (const TContour* c : cs)
        d = std::min(d, Distance(*c, q));
    return d;
}

struct TAreaCase {
    const char* name;
    std::vector<TContour> outlines, islands;
    double r;
    TOffsetSide side;
    std::size_t loops;
};

class AreaCases : public testing::TestWithParam<TAreaCase> {};

// The area's paths keep the radius from every contour of it, and the exact way and Clipper
// agree on how many loops there are.
TEST_P(AreaCases, KeepTheRadiusFromEveryContour) {
    const TAreaCase& c = GetParam();
    std::vector<const TContour*> outlines, islands, all;
    for (const TContour& o : c.outlines)
        outlines.push_back(&o), all.push_back(&o);
    for (const TContour& o : c.islands)
        islands.push_back(&o), all.push_back(&o);
    const TOffsetResult res =
        OffsetArea(outlines, islands, c.r, c.side, 0.01, "objects 1 and 2", 1);
    EXPECT_EQ(res.paths.size(), c.loops) << res.message;
    for (const TContour& p : res.paths) {
        EXPECT_EQ(p.name, "objects 1 and 2");
        for (const TCamPoint& q : Flatten(p, 1e-4)) {
            const double d = DistanceToAll(all, q);
            EXPECT_GE(d, c.r - 1e-7) << q.x << " " << q.y;
            EXPECT_LE(d, c.r + 0.01) << q.x << " " << q.y;
        }
    }
    std::vector<TContour> exact;
    if (ExactAreaOffset(outlines, islands, c.r, c.side == TOffsetSide::Outside, exact)) {
        EXPECT_EQ(exact.size(), c.loops);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cam, AreaCases,
    testing::Values(
        // Two parts 2 apart, a tool of 6: one path around both.
        TAreaCase{"TwoPartsCloserThanTheTool",
                  {Polygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                   Polygon({{32, 0}, {50, 0}, {50, 20}, {32, 20}})},
                  {},
                  3,
                  TOffsetSide::Outside,
                  1},
        TAreaCase{"TwoPartsFarApart",
                  {Polygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                   Polygon({{40, 0}, {50, 0}, {50, 20}, {40, 20}})},
                  {},
                  3,
                  TOffsetSide::Outside,
                  2},
        // Clockwise and counter-clockwise parts overlapping: both filled.
        TAreaCase{"OverlapAgainstEachOther",
                  {Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}}),
                   Polygon({{10, 10}, {10, 30}, {30, 30}, {30, 10}})},
                  {},
                  1,
                  TOffsetSide::Outside,
                  1},
        TAreaCase{"BowTie",
                  {Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}})},
                  {},
                  1,
                  TOffsetSide::Outside,
                  1},
        TAreaCase{"BowTieInside",
                  {Polygon({{0, 0}, {20, 20}, {20, 0}, {0, 20}})},
                  {},
                  1,
                  TOffsetSide::Inside,
                  2},
        // A hole with an island 1.5 from its wall: a tool of 2 passes on the far side only.
        TAreaCase{"IslandNearTheWall",
                  {Polygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}})},
                  {Circle(8.5, 15, 7)},
                  1,
                  TOffsetSide::Inside,
                  1},
        TAreaCase{"IslandWithRoom",
                  {Polygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}})},
                  {Circle(20, 15, 5)},
                  1,
                  TOffsetSide::Inside,
                  2}),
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

/// An open arc of radius 1 (a quarter turn counter-clockwise).
TContour TightArc() {
    TContour c;
    c.name = "object 5 (ARC)";
    c.start = {1, 0};
    c.ArcTo(0, 1, 0, 0, false);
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
                    TBadCase{"ZeroRadiusArc", ZeroRadiusArc(), 1, TOffsetSide::Outside, ""},
                    // Left of it (towards its centre) a tool of radius 2.25 has no room: what
                    // comes out must still keep the radius (it once ran over the arc's end).
                    TBadCase{"ArcTighterThanTheTool", TightArc(), 2.25, TOffsetSide::Left, ""},
                    TBadCase{"ArcTighterThanTheToolRight", TightArc(), 2.25, TOffsetSide::Right,
                             ""}),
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
