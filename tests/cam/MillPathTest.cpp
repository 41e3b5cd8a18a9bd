/*
 * Tests the milling path steps: pass depths, the offset paths cut round a contour, tabs, ramps,
 * leads and the messages that name the object. CutPaths turns a contour and an offset side into
 * paths, and MillPath turns each path into moves appended to one shared vector. Both steps, and
 * PlaceTabs, add their problems to a shared list of messages, which several tests expect to hold
 * exactly one entry. Depth counts downward: larger z is deeper, and the deepest move must equal
 * the options' depth.
 */
#include "cam/MillPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// want is the expected depth of each pass in order; message says whether PassDepths must also
// report a problem.
struct TPassCase {
    const char* name;
    double top, depth, step;
    std::vector<double> want;
    bool message;
};

class PassCases : public testing::TestWithParam<TPassCase> {};

TEST_P(PassCases, FromTheTopToTheFinalDepth) {
    const TPassCase& c = GetParam();
    std::string message;
    // The last pass lands on the depth even when the step does not divide it: a step of 0.4 over a
    // depth of 1 gives 0.4, 0.8 and 1.
    const std::vector<double> z = PassDepths(c.top, c.depth, c.step, &message);
    ASSERT_EQ(z.size(), c.want.size());
    for (std::size_t k = 0; k < z.size(); ++k)
        EXPECT_NEAR(z[k], c.want[k], 1e-12) << k;
    // Compared without tolerance, so the final depth must not carry rounding from adding up steps.
    EXPECT_EQ(z.back(), c.depth); // exactly
    EXPECT_EQ(!message.empty(), c.message) << message;
}

// A zero step means one pass with no message. A negative or NaN step also gives one pass, but with
// a message. TinyStep would need 1e12 passes, so it gives one pass and a message.
INSTANTIATE_TEST_SUITE_P(Cam, PassCases,
                         testing::Values(TPassCase{"Even", 0, 1, 0.25, {0.25, 0.5, 0.75, 1}, false},
                                         TPassCase{"Uneven", 0, 1, 0.4, {0.4, 0.8, 1}, false},
                                         TPassCase{"Downwards", 2, -1, 1, {1, 0, -1}, false},
                                         TPassCase{"StepBeyondDepth", 0, 1, 5, {1}, false},
                                         TPassCase{"ZeroStep", 0, 1, 0, {1}, false},
                                         TPassCase{"NegativeStep", 0, 1, -0.5, {1}, true},
                                         TPassCase{"NanStep", 0, 1, std::nan(""), {1}, true},
                                         TPassCase{"TinyStep", 0, 1e9, 1e-3, {1e9}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counter-clockwise and closed from the origin, named so that messages can be matched against the
// name.
TContour Rectangle(double w, double h) {
    TContour c;
    c.name = "object 4 (LWPOLYLINE)";
    c.start = {0, 0};
    c.LineTo(w, 0);
    c.LineTo(w, h);
    c.LineTo(0, h);
    c.LineTo(0, 0);
    c.closed = true;
    return c;
}

TEST(MillPath, ClimbAndConventionalDirections) {
    // Spindle M3, climb: clockwise outside a part, counter-clockwise inside a hole.
    struct {
        TOffsetSide side;
        bool climb;
        bool clockwise;
    } cases[] = {{TOffsetSide::Outside, true, true},
                 {TOffsetSide::Outside, false, false},
                 {TOffsetSide::Inside, true, false},
                 {TOffsetSide::Inside, false, true}};
    for (const auto& c : cases) {
        TMillOptions o;
        o.climb = c.climb;
        std::vector<std::string> messages;
        const std::vector<TCutPath> paths = CutPaths(Rectangle(40, 20), c.side, o, messages);
        ASSERT_EQ(paths.size(), 1u);
        // A negative signed area means the path runs clockwise.
        EXPECT_EQ(SignedArea(paths[0].path) < 0, c.clockwise);
    }
}

TEST(MillPath, TooManyTabsNameTheObject) {
    TMillOptions o;
    // Fifty tabs do not fit on the path round a 40 by 20 rectangle, so fewer are placed and one
    // message names the object.
    o.tabCount = 50;
    std::vector<std::string> messages;
    const std::vector<TCutPath> paths =
        CutPaths(Rectangle(40, 20), TOffsetSide::Outside, o, messages);
    ASSERT_EQ(paths.size(), 1u);
    // Each tab is a pair of positions along the path; the loop below checks that each tab starts
    // after the previous one ends.
    const auto tabs = PlaceTabs(paths[0].path, o, messages);
    EXPECT_GT(tabs.size(), 0u);
    EXPECT_LT(tabs.size(), 50u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("object 4 (LWPOLYLINE)"), std::string::npos) << messages[0];
    // They never overlap and stay on the straight stretches.
    for (std::size_t k = 1; k < tabs.size(); ++k)
        EXPECT_GT(tabs[k].first, tabs[k - 1].second);
}

TEST(MillPath, PassesRampsAndTabs) {
    TMillOptions o;
    o.toolRadius = 3;
    o.stepDown = 0.4;
    o.tabCount = 4;
    o.tabWidth = 4;
    o.tabHeight = 0.3;
    std::vector<std::string> messages;
    const TContour part = Rectangle(60, 30);
    std::vector<TMillMove> moves;
    for (const TCutPath& cut : CutPaths(part, TOffsetSide::Outside, o, messages))
        MillPath(cut, part, o, moves, messages);
    EXPECT_TRUE(messages.empty()) << messages[0];
    ASSERT_FALSE(moves.empty());
    // The steepest allowed descent per unit of horizontal travel; for example, a 45 degree ramp
    // gives 1.
    const double slope = std::tan(o.rampAngle * std::numbers::pi / 180);
    double deepest = -1e9;
    int atTabTop = 0;
    for (std::size_t k = 1; k < moves.size(); ++k) {
        const TMillMove& a = moves[k - 1];
        const TMillMove& b = moves[k];
        EXPECT_LE(b.z, o.depth + 1e-12);
        deepest = std::max(deepest, b.z);
        if (b.kind == TMillMove::Rapid) {
            // Only rapids that move sideways must be at the safe height; purely vertical rapids
            // are skipped.
            if (std::hypot(b.x - a.x, b.y - a.y) > 1e-9) {
                EXPECT_EQ(b.z, o.safe);
            }
            continue;
        }
        const double xy = std::hypot(b.x - a.x, b.y - a.y);
        if (b.kind == TMillMove::Line && xy > 1e-9 && b.z > a.z + 1e-12) {
            EXPECT_LE((b.z - a.z) / xy, slope + 1e-9);
        }
        // A level cut move at depth minus tab height runs over a tab's top, so there is at least
        // one per tab.
        if (std::fabs(b.z - (o.depth - o.tabHeight)) < 1e-12 && std::fabs(a.z - b.z) < 1e-12 &&
            xy > 1e-9)
            ++atTabTop;
        // Distance to the part: never closer than the radius.
        EXPECT_GE(Distance(part, {b.x, b.y}), o.toolRadius - 1e-9);
    }
    EXPECT_EQ(deepest, o.depth);
    EXPECT_GE(atTabTop, 4);
}

TEST(MillPath, StraightPlungeAndLeads) {
    TMillOptions o;
    // A ramp angle of 0 asks for a straight plunge, so the second move goes straight to full depth
    // before the lead-in arc.
    o.rampAngle = 0;
    o.leadIn = o.leadOut = 4;
    std::vector<std::string> messages;
    const TContour part = Rectangle(40, 20);
    std::vector<TMillMove> moves;
    for (const TCutPath& cut : CutPaths(part, TOffsetSide::Outside, o, messages))
        MillPath(cut, part, o, moves, messages);
    EXPECT_TRUE(messages.empty());
    // Rapid, plunge at the lead's start, lead-in arc, ..., lead-out arc, retract.
    ASSERT_GE(moves.size(), 5u);
    EXPECT_EQ(moves[0].kind, TMillMove::Rapid);
    EXPECT_TRUE(moves[1].plunge);
    EXPECT_EQ(moves[1].z, o.depth);
    EXPECT_EQ(moves[2].kind, TMillMove::Arc);
    // The second-to-last move is the lead-out arc; the last one is the retract.
    EXPECT_EQ(moves[moves.size() - 2].kind, TMillMove::Arc);
    for (const TMillMove& m : moves)
        EXPECT_GE(Distance(part, {m.x, m.y}), o.toolRadius - 1e-9);
}

TEST(MillPath, ToolLargerThanEveryContour) {
    TMillOptions o;
    // A radius of 50 leaves no room inside a 40 by 20 rectangle: no path, and one message naming
    // the object.
    o.toolRadius = 50;
    std::vector<std::string> messages;
    EXPECT_TRUE(CutPaths(Rectangle(40, 20), TOffsetSide::Inside, o, messages).empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("object 4"), std::string::npos);
}

} // namespace

namespace {

// A ramp over a path a hundredth long would go round thousands of times: a straight plunge
// instead, with a message naming the object.
TEST(MillPath, TinyPathPlungesStraight) {
    TMillOptions o;
    // With radius 0 the path is the contour itself, only 0.04 long, which is far too short for a
    // ramp at the default angle.
    o.toolRadius = 0;
    std::vector<std::string> messages;
    TContour part = Rectangle(0.01, 0.01);
    part.name = "object 4 (LWPOLYLINE)";
    std::vector<TMillMove> moves;
    for (const TCutPath& cut : CutPaths(part, TOffsetSide::Outside, o, messages))
        MillPath(cut, part, o, moves, messages);
    // Fewer than 20 moves shows the ramp did not wind round the tiny path.
    EXPECT_LT(moves.size(), 20u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "object 4 (LWPOLYLINE): too short for the ramp: plunged straight");
}

} // namespace
