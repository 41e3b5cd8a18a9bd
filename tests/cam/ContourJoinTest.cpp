// Outlines drawn as separate lines and arcs: open contours whose ends meet joined into one,
// each piece turned as the chain needs.

#include "cam/Contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TContour Line(double x0, double y0, double x1, double y1, int object) {
    TContour c;
    c.start = {x0, y0};
    c.LineTo(x1, y1);
    c.object = object;
    c.name = "object " + std::to_string(object) + " (LINE)";
    return c;
}

/// A quarter arc about (cx, cy) of radius r from angle a0 (degrees) counter-clockwise.
TContour Quarter(double cx, double cy, double r, double a0, int object) {
    const double s = a0 * M_PI / 180, e = s + M_PI / 2;
    TContour c;
    c.start = {cx + r * std::cos(s), cy + r * std::sin(s)};
    c.ArcTo(cx + r * std::cos(e), cy + r * std::sin(e), cx, cy, false);
    c.object = object;
    c.name = "object " + std::to_string(object) + " (ARC)";
    return c;
}

} // namespace

TEST(ContourJoin, PiecesBecomeOneContour) {
    const struct {
        const char* name;
        std::vector<TContour> pieces;
        std::vector<std::size_t> segments; ///< of each contour after the join, in order
        std::vector<bool> closed;
    } cases[] = {
        // A rectangle's four sides in any order and direction.
        {"rectangle",
         {Line(0, 0, 10, 0, 0), Line(0, 5, 10, 5, 1), Line(0, 0, 0, 5, 2), Line(10, 5, 10, 0, 3)},
         {4},
         {true}},
        // A slot: two lines and two half circles (as quarters), the arcs drawn the other way.
        {"rounded",
         {Line(0, 0, 10, 0, 0), Quarter(10, 5, 5, -90, 1), Quarter(10, 5, 5, 0, 2),
          Line(10, 10, 0, 10, 3), Quarter(0, 5, 5, 90, 4), Quarter(0, 5, 5, 180, 5)},
         {6},
         {true}},
        // A gap under the tolerance is bridged by a line; a gap over it is not.
        {"small gap", {Line(0, 0, 10, 0, 0), Line(10.005, 0, 10, 5, 1)}, {3}, {false}},
        {"wide gap", {Line(0, 0, 10, 0, 0), Line(10.5, 0, 10, 5, 1)}, {1, 1}, {false, false}},
        // Three pieces at one point: the chain takes two, the third stays alone.
        {"junction",
         {Line(0, 0, 5, 0, 0), Line(5, 0, 10, 0, 1), Line(5, 0, 5, 5, 2)},
         {2, 1},
         {false, false}},
        // A closed contour is never joined to the pieces that touch it.
        {"closed stays",
         {[] {
              TContour c = Line(0, 0, 10, 0, 0);
              c.LineTo(0, 0);
              c.closed = true;
              return c;
          }(),
          Line(10, 0, 20, 0, 1)},
         {2, 1},
         {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TContour> got = c.pieces;
        JoinOpenContours(got, 0.01);
        ASSERT_EQ(got.size(), c.segments.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].segments.size(), c.segments[i]) << i;
            EXPECT_EQ(got[i].closed, c.closed[i]) << i;
            // Every segment starts where the one before ends: nothing turned the wrong way.
            TCamPoint at = got[i].start;
            for (const TContourSegment& s : got[i].segments) {
                if (s.arc) {
                    EXPECT_NEAR(std::hypot(at.x - s.cx, at.y - s.cy),
                                std::hypot(s.x - s.cx, s.y - s.cy), 1e-9);
                }
                at = {s.x, s.y};
            }
            if (got[i].closed) {
                EXPECT_EQ(at.x, got[i].start.x);
                EXPECT_EQ(at.y, got[i].start.y);
            }
        }
    }
}

TEST(ContourJoin, TheChainIsNamedAfterItsPiecesAndAreaKeepsItsSize) {
    std::vector<TContour> v{Line(0, 0, 10, 0, 3), Line(10, 0, 10, 10, 7), Line(10, 10, 0, 10, 8),
                            Line(0, 0, 0, 10, 9), Line(50, 50, 60, 50, 12)};
    JoinOpenContours(v, 0.01);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].name, "objects 3 (LINE), 7 (LINE), 8 (LINE) and 9 (LINE)");
    EXPECT_EQ(v[0].object, 3);
    EXPECT_NEAR(std::fabs(SignedArea(v[0])), 100, 1e-9);
    EXPECT_EQ(v[1].name, "object 12 (LINE)");
}
