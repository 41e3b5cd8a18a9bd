// The editing primitives: the exact lines each writer inserts, handles, undo, templates.

#include "dxfeditor/DxfEditor.h"
#include "dxf/DxfGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Pairs a document with an editor bound to it. doc is declared first, so it is built before ed
// refers to it. The bool constructor starts from a template: false gives R12 (cadver 1009), true a
// newer version. The bytes constructor only parses the given text and never calls NewDrawing.
struct TDrawing {
    TDxfDocument doc;
    TDxfEditor ed{doc};
    explicit TDrawing(bool newer) { ed.NewDrawing(newer); }
    explicit TDrawing(std::string_view bytes) { doc.LoadBytes(bytes); }

    /// The lines the newest step inserted (its last action).
    TLines Added() const {
        TLines out;
        // With no steps the result is empty, which is what a refused writer leaves.
        if (ed.undos.empty()) return out;
        // Only the last action of the last step is read; its start and len give the range of lines
        // it inserted, and len 0 gives an empty list.
        const taction& a = ed.undos.back().actions.back();
        for (std::int32_t i = a.start; i < a.start + a.len; ++i)
            out.emplace_back(doc.dxf[std::size_t(i)]);
        return out;
    }
    // The line at handleseedpos holds the $HANDSEED value itself, a hexadecimal handle, not its
    // group code.
    std::string HandSeed() const { return std::string(doc.dxf[std::size_t(doc.handleseedpos)]); }
};

TLines Split(std::string_view s) {
    TLines out;
    std::size_t i = 0;
    while (i <= s.size()) {
        // Empty pieces are kept: "a|b" gives "a" then "b" and ends with i = 4 > 3. An empty string
        // gives one empty line, because the loop runs while i <= size.
        const std::size_t j = std::min(s.find('|', i), s.size());
        out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

struct TWriterCase {
    const char* name;
    bool newer;
    std::function<TEditResult(TDxfEditor&)> write;
    const char* lines; ///< '|' between lines; "" when the writer must refuse
};

void PrintTo(const TWriterCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<TWriterCase>& info) {
    // The same name, such as Line, appears for both templates, so this suffix keeps the test names
    // unique.
    return std::string(info.param.name) + (info.param.newer ? "_newer" : "_R12");
}

class DxfWriter : public testing::TestWithParam<TWriterCase> {};

// A refusal must leave no undo step, the text unchanged byte for byte and changed false. A success
// must add exactly one step whose last action inserted exactly the expected lines.
TEST_P(DxfWriter, InsertsExactlyTheseLines) {
    const TWriterCase& c = GetParam();
    TDrawing d(c.newer);
    const std::string before = d.doc.dxf.Bytes();
    const TEditResult r = c.write(d.ed);
    if (std::string_view(c.lines).empty()) {
        EXPECT_NE(r, TEditResult::Ok);
        EXPECT_TRUE(d.ed.undos.empty());
        EXPECT_EQ(d.doc.dxf.Bytes(), before);
        EXPECT_FALSE(d.ed.changed);
        return;
    }
    ASSERT_EQ(r, TEditResult::Ok);
    EXPECT_EQ(d.Added(), Split(c.lines));
    EXPECT_EQ(d.ed.undos.size(), 1u);
    EXPECT_TRUE(d.ed.changed);
}

// Handles start at 20 in the R12 template and at 30 in the newer one. R12 lines carry no 100
// subclass markers; the newer ones put AcDbEntity before the layer and the type's own class after
// it.
const TWriterCase writerCases[] = {
    {"Line", false,
     [](TDxfEditor& e) {
         return e.AddLine({1, 2, 0}, {3.5, -4, 0});
     },
     "  0|LINE|  8|0|  5|20|  10|1|  20|2|  30|0|  11|3.5|  21|-4|  31|0"},
    {"Line", true,
     [](TDxfEditor& e) {
         return e.AddLine({1, 2, 0}, {3.5, -4, 0});
     },
     "  0|LINE|100|AcDbEntity|  8|0|100|AcDbLine|  5|30|  10|1|  20|2|  30|0|  11|3.5|  21|-4|  "
     "31|0"},
    {"Xline", true,
     [](TDxfEditor& e) {
         // Mode 1 writes an XLINE whose 11/21 hold the direction (2 - 1, 3 - 1) = (1, 2), not the
         // second point.
         return e.AddLine({1, 1, 0}, {2, 3, 0}, 1);
     },
     "  0|XLINE|100|AcDbEntity|  8|0|100|AcDbXline|  5|30|  10|1|  20|1|  30|0|  11|1|  21|2|  "
     "31|0"},
    {"RayWithoutDirection", true,
     [](TDxfEditor& e) {
         // A ray (mode 2) with both points equal has no direction, so it is refused.
         return e.AddLine({1, 1, 0}, {1, 1, 0}, 2);
     },
     ""},
    {"RayInR12", false,
     [](TDxfEditor& e) {
         // Rays are refused in R12 even with a valid direction.
         return e.AddLine({1, 1, 0}, {2, 1, 0}, 2);
     },
     ""},
    {"Circle", false,
     [](TDxfEditor& e) {
         return e.AddCircle({1, 2, 0}, 0.25);
     },
     "  0|CIRCLE|  8|0|  5|20|  10|1|  20|2|  30|0|  40|0.25"},
    {"CircleOfRadiusZero", true,
     [](TDxfEditor& e) {
         return e.AddCircle({1, 2, 0}, 0);
     },
     ""},
    {"CircleThroughThreePoints", true,
     [](TDxfEditor& e) {
         // (0, 0), (2, 2) and (4, 0) all lie on the circle with centre (2, 0) and radius 2.
         return e.AddCircleDurch3Punkte({0, 0, 0}, {2, 2, 0}, {4, 0, 0});
     },
     "  0|CIRCLE|100|AcDbEntity|  8|0|100|AcDbCircle|  5|30|  10|2|  20|0|  30|0|  40|2"},
    {"CircleThroughCollinearPoints", false,
     [](TDxfEditor& e) {
         return e.AddCircleDurch3Punkte({0, 0, 0}, {1, 1, 0}, {2, 2, 0});
     },
     ""},
    {"ArcCounterClockwise", true,
     [](TDxfEditor& e) {
         // From (2, 0) through (1, 1) to (0, 0): centre (1, 0), radius 1, start angle 0 and end
         // angle 180 degrees.
         return e.AddArc({2, 0, 0}, {1, 1, 0}, {0, 0, 0});
     },
     "  0|ARC|100|AcDbEntity|  8|0|100|AcDbCircle|  5|30|  10|1|  20|0|  30|0|  40|1|100|AcDbArc|"
     "  50|0|  51|180"},
    {"ArcClockwise", false,
     [](TDxfEditor& e) {
         // The same arc given in the other direction is written with the same angles, 0 and 180.
         return e.AddArc({0, 0, 0}, {1, 1, 0}, {2, 0, 0});
     },
     "  0|ARC|  8|0|  5|20|  10|1|  20|0|  30|0|  40|1|  50|0|  51|180"},
    {"ArcByCentreNegativeAngles", false,
     [](TDxfEditor& e) {
         // Mode 1 takes the first point as the centre. (0, -1) lies at 270 degrees and (-1, 0) at
         // 180, and the end is written as 180 + 360 = 540 so it stays above the start.
         return e.AddArc({0, 0, 0}, {0, -1, 0}, {-1, 0, 0}, 1);
     },
     "  0|ARC|  8|0|  5|20|  10|0|  20|0|  30|0|  40|1|  50|270|  51|540"},
    {"ArcThroughCollinearPoints", true,
     [](TDxfEditor& e) {
         return e.AddArc({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
     },
     ""},
    {"Point", false,
     [](TDxfEditor& e) {
         return e.AddPoint({1, 2, 3});
     },
     "  0|POINT|  8|0|  5|20|  10|1|  20|2|  30|3"},
    {"Solid", true,
     [](TDxfEditor& e) {
         return e.AddSolid({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
     },
     "  0|SOLID|100|AcDbEntity|  8|0|100|AcDbTrace|  5|30|  10|0|  20|0|  30|0|  11|1|  21|0|  "
     "31|0|  12|0|  22|1|  32|0|  13|1|  23|1|  33|0"},
    {"PolylineWithBulge", false,
     [](TDxfEditor& e) {
         // The R12 POLYLINE is a header with 66 1, one VERTEX per point and a SEQEND, handles 20
         // to 24. Only the nonzero bulge gets a 42 line, written with its sign turned: 0.5 becomes
         // -0.5.
         return e.AddPolyLine({{0, 0, 0, 0.5}, {1, 0, 0, 0}, {1, 1, 0, 0}}, false);
     },
     "  0|POLYLINE| 66|1|  8|0|  5|20|  0|VERTEX|  8|0|  5|21|  10|0|  20|0|  30|0|  42|-0.5|"
     "  0|VERTEX|  8|0|  5|22|  10|1|  20|0|  30|0|  0|VERTEX|  8|0|  5|23|  10|1|  20|1|  30|0|"
     "  0|SEQEND|  8|0|  5|24"},
    {"ClosedLwpolyline", true,
     [](TDxfEditor& e) {
         // In the LWPOLYLINE, 90 holds the vertex count 2, 70 1 marks it closed, and the bulge -1
         // is written as 1.
         return e.AddPolyLine({{0, 0, 0, 0}, {1, 0, 0, -1}}, true);
     },
     "  0|LWPOLYLINE|100|AcDbEntity|  8|0|100|AcDbPolyline| 90|2| 70|1|  5|30|  10|0|  20|0|  "
     "30|0|  10|1|  20|0|  30|0|  42|1"},
    {"LeaderInR12", false,
     [](TDxfEditor& e) {
         return e.AddPolyLine({{0, 0, 0, 0}, {1, 0, 0, 0}}, false, true);
     },
     ""},
    {"Leader", true,
     [](TDxfEditor& e) {
         return e.AddPolyLine({{0, 0, 0, 0}, {1, 0, 0, 0}}, false, true);
     },
     "  0|LEADER|100|AcDbEntity|  8|0|100|AcDbLeader| 90|2|  5|30|  10|0|  20|0|  30|0|  10|1|  "
     "20|0|  30|0"},
    {"TextFirstLineOnlyInR12", false,
     [](TDxfEditor& e) {
         // R12 TEXT keeps only the text before the first newline.
         return e.AddText({1, 2, 0}, 0.5, 0, "one\ntwo");
     },
     "  0|TEXT|  8|0|  5|20|  10|1|  20|2|  30|0|  40|0.5|  50|0|  1|one"},
    {"TextInCodePage", false,
     [](TDxfEditor& e) {
         // Three UTF-8 characters go in. Two come out as one byte each in the drawing's code page,
         // and the third as a \U+ escape.
         return e.AddText({0, 0, 0}, 1, 0, "\xc3\xa4\xe2\x82\xac\xe2\x88\x85");
     },
     "  0|TEXT|  8|0|  5|20|  10|0|  20|0|  30|0|  40|1|  50|0|  1|\xe4\x80\\U+2205"},
    {"MtextLines", true,
     [](TDxfEditor& e) {
         // MTEXT joins the lines with \P, and the rotation of 90 goes to group 50.
         return e.AddText({1, 2, 0}, 0.5, 90, "one\ntwo");
     },
     "  0|MTEXT|100|AcDbEntity|  8|0|100|AcDbMText|  5|30|  10|1|  20|2|  30|0|  40|0.5|  50|90|"
     "  1|one\\Ptwo"},
    {"EllipseRatioAboveOne", true,
     [](TDxfEditor& e) {
         // Ratio 2 makes the minor axis, length 4, the longer one, so the axes swap: the major
         // axis becomes (0, 4) and the ratio 1 / 2 = 0.5. A full ellipse runs from 0 to 2π.
         return e.AddEllipse({0, 0, 0}, {2, 0, 0}, 2);
     },
     "  0|ELLIPSE|100|AcDbEntity|  8|0|100|AcDbEllipse|  5|30|  10|0|  20|0|  30|0|  11|0|  "
     "21|4|  31|0|  40|0.5|  41|0|  42|6.28318530717959"},
    {"EllipseByAxisEnds", true,
     [](TDxfEditor& e) {
         // The axis ends (-2, 0) and (2, 0) give centre (0, 0) and major vector (2, 0). (0, 1)
         // gives a minor half-length of 1, so the ratio is 1 / 2; the output carries 41 = 0 and 42
         // = 1.
         return e.AddEllipseByPoints({-2, 0, 0}, {2, 0, 0}, {0, 1, 0}, 1, 0, 1);
     },
     "  0|ELLIPSE|100|AcDbEntity|  8|0|100|AcDbEllipse|  5|30|  10|0|  20|0|  30|0|  11|2|  "
     "21|0|  31|0|  40|0.5|  41|0|  42|1"},
    {"EllipseByCentre", true,
     [](TDxfEditor& e) {
         // The points are read as centre (1, 1) and axis end (1, 5), so the major vector is (0,
         // 4). (2, 1) lies 1 from the centre, so the ratio is 1 / 4 = 0.25.
         return e.AddEllipseByPoints({1, 1, 0}, {1, 5, 0}, {2, 1, 0}, 2);
     },
     "  0|ELLIPSE|100|AcDbEntity|  8|0|100|AcDbEllipse|  5|30|  10|1|  20|1|  30|0|  11|0|  "
     "21|4|  31|0|  40|0.25|  41|0|  42|6.28318530717959"},
    {"EllipseOfZeroAxis", true,
     [](TDxfEditor& e) {
         // A zero-length axis is refused.
         return e.AddEllipseByPoints({1, 1, 0}, {1, 1, 0}, {2, 1, 0}, 2);
     },
     ""},
    {"EllipseRatioZero", true,
     [](TDxfEditor& e) {
         return e.AddEllipse({0, 0, 0}, {2, 0, 0}, 0);
     },
     ""},
    {"EllipseInR12", false,
     [](TDxfEditor& e) {
         return e.AddEllipse({0, 0, 0}, {2, 0, 0}, 0.5);
     },
     ""},
    {"SplineInR12", false,
     [](TDxfEditor& e) {
         return e.AddSPLINE({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false);
     },
     ""},
    {"SplineOfThreePoints", true,
     [](TDxfEditor& e) {
         // Three fit points give a quadratic (71 2) with three control points (73) and six clamped
         // knots 0 0 0 1 1 1 (72). The middle control point is (1, 2), so at t = 0.5 the curve is
         // 0.25·(0,0) + 0.5·(1,2) + 0.25·(2,0) = (1, 1), through the given middle point.
         return e.AddSPLINE({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false);
     },
     "  0|SPLINE|100|AcDbEntity|  8|0|100|AcDbSpline| 72|6| 73|3| 71|2|  5|30|  40|0|  40|0|  "
     "40|0|  40|1|  40|1|  40|1|  10|0|  20|0|  30|0|  10|1|  20|2|  30|0|  10|2|  20|0|  30|0"},
    {"ArrowAlongX", false,
     [](TDxfEditor& e) {
         // The arrow is a SOLID with its tip at the line's start. Its last two corners are equal,
         // so it is drawn as a triangle.
         return e.AddArrowToLine({0, 0, 0}, {5, 0, 0});
     },
     "  0|SOLID|  8|0|  5|20|  10|0|  20|0|  30|0|  11|0.17|  21|0.034|  31|0|  12|0.17|  "
     "22|-0.034|  32|0|  13|0.17|  23|-0.034|  33|0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DxfWriter, testing::ValuesIn(writerCases), CaseName);

TEST(DxfEditor, MtextIsCutIntoChunksOfCharacters) {
    TDrawing d(true);
    ASSERT_EQ(d.ed.AddText({0, 0, 0}, 1, 0, std::string(600, 'x')), TEditResult::Ok);
    TLines a = d.Added();
    ASSERT_GE(a.size(), 6u);
    TLines tail(a.end() - 6, a.end());
    // 600 characters: 250 in each group 3 line, and the remaining 100 in the closing group 1 line.
    EXPECT_EQ(tail, (TLines{"  3", std::string(250, 'x'), "  3", std::string(250, 'x'), "  1",
                            std::string(100, 'x')}));
    // Two-byte characters: a chunk boundary never splits one.
    std::string umlauts;
    for (int i = 0; i < 260; ++i)
        umlauts += "\xc3\xa4";
    TDrawing u(true);
    u.doc.cadver = 1021; // UTF-8 text from this version on
    ASSERT_EQ(u.ed.AddText({0, 0, 0}, 1, 0, umlauts), TEditResult::Ok);
    a = u.Added();
    // 260 two-byte characters make 520 bytes. A full chunk takes 250 characters (500 bytes) and
    // the last 10 characters give 20 bytes, so the limit counts characters.
    EXPECT_EQ(a[a.size() - 4], "  3");
    EXPECT_EQ(a[a.size() - 3].size(), 500u);
    EXPECT_EQ(a[a.size() - 1].size(), 20u);
}

TEST(DxfEditor, HandSeedFollowsTheNewHandles) {
    TDrawing d(true);
    ASSERT_EQ(d.ed.AddLine({0, 0, 0}, {1, 1, 0}), TEditResult::Ok);
    // The newer template hands out 30 first, so one new object moves the seed to 31.
    EXPECT_EQ(d.HandSeed(), "31");
    ASSERT_EQ(d.ed.AddPolyLine({{0, 0, 0, 0}, {1, 0, 0, 0}}, false), TEditResult::Ok);
    // In the newer template a polyline is one LWPOLYLINE with a single handle, so the seed moves
    // by just one.
    EXPECT_EQ(d.HandSeed(), "32");
    // Without $HANDSEED the handles go on from the highest one read.
    TDrawing n(std::string_view("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\nFF\n  8\n0\n"
                                "  0\nENDSEC\n  0\nEOF\n"));
    ASSERT_EQ(n.ed.AddPoint({0, 0, 0}), TEditResult::Ok);
    // Index 5 of the point's lines holds its handle, one above the highest handle read, FF.
    EXPECT_EQ(n.Added()[5], "100");
    EXPECT_EQ(n.doc.polys.back().han, 0x100u);
}

TEST(DxfEditor, DrawingWithoutEntitiesGetsTheSection) {
    const std::string text = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n";
    TDrawing d{std::string_view(text)};
    // The text has no ENTITIES section, so there is no insertion point yet.
    ASSERT_EQ(d.doc.insertlinepos, -1);
    ASSERT_EQ(d.ed.AddCircle({0, 0, 0}, 1), TEditResult::Ok);
    ASSERT_EQ(d.doc.anzpoly, 1);
    EXPECT_TRUE(d.doc.polys[0].iscircle);
    // The new section follows the six lines of the HEADER section and comes before the closing EOF
    // pair.
    EXPECT_EQ(d.doc.dxf[6], "  0");
    EXPECT_EQ(d.doc.dxf[7], "SECTION");
    EXPECT_EQ(d.doc.dxf[d.doc.dxf.size() - 1], "EOF");
    // One step: undo removes the section too.
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.dxf.Bytes(), text);
}

TEST(DxfEditor, HandSeedAfterTheEntitiesStaysItsOwnLine) {
    // The header after the entities: the seed line moves down with the insertion.
    const std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nSECTION\n  2\n"
                             "HEADER\n  9\n$HANDSEED\n  5\n40\n  0\nENDSEC\n  0\nEOF\n";
    TDrawing d{std::string_view(text)};
    ASSERT_GE(d.doc.handleseedpos, 0);
    ASSERT_EQ(d.ed.AddPoint({0, 0, 0}), TEditResult::Ok);
    // The point takes the seed value 40, so the seed now reads 41, and the line above it is still
    // the seed's own group code 5 after the shift.
    EXPECT_EQ(d.HandSeed(), "41");
    EXPECT_EQ(d.doc.dxf[d.doc.handleseedpos - 1], "  5");
    EXPECT_EQ(d.doc.polys[0].han, 0x40u);
}

TEST(DxfEditor, R12PolylineIsOneStepAndUndoRemovesAllOfIt) {
    TDrawing d(false);
    const std::string before = d.doc.dxf.Bytes();
    // In R12 a polyline is several entities (POLYLINE, VERTEX, SEQEND), but they are recorded as a
    // single step.
    ASSERT_EQ(d.ed.AddPolyLine({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}, false), TEditResult::Ok);
    EXPECT_EQ(d.ed.undos.size(), 1u);
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.anzpoly, 0);
    EXPECT_FALSE(d.ed.Rckgngig1Click()); // an empty stack does nothing
    std::string after = d.doc.dxf.Bytes();
    // Equal apart from $HANDSEED.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
}

TEST(DxfEditor, UndoReplaysAStepStrictlyInReverse) {
    // An overwrite recorded after an insert of the same step refers to the text with the
    // insert; replayed in reverse it lands on its own line.
    TDrawing d(false);
    const std::string before = d.doc.dxf.Bytes();
    const std::int32_t at = d.doc.insertlinepos;
    // Inserts four lines at the insertion point, then overwrites the fourth of them; the recorded
    // step lists the insert first and the overwrite second.
    d.doc.dxf.Insert(std::size_t(at), std::vector<std::string_view>{"  0", "POINT", "  8", "0"});
    const std::string old(d.doc.dxf[std::size_t(at + 3)]);
    d.doc.dxf.Replace(std::size_t(at + 3), "NEW");
    d.ed.undos.push_back({{{0, at, 4, 0, {}}, {2, at + 3, 0, 0, {old}}}});
    // In reverse, line at + 3 is restored while the insert is still there, and then the four lines
    // are removed. In forward order the removal would come first and the old text would land on a
    // line of the original drawing.
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
}

TEST(DxfEditor, OwnershipFollowsTheTab) {
    struct TCase {
        std::int32_t tab;
        TLines lines;
        std::int32_t insertAt; ///< -1: unchanged
    };
    const TCase cases[] = {
        {0, {"330", "1F"}, -1},
        {1, {"330", "A0", " 67", "1"}, -1}, // the *Paper_Space layout: end of ENTITIES
        {2, {"330", "B0", " 67", "1"}, 77}, // another layout: into its block
        {3, {}, -1},                        // no layout record: paper space only on tab 1
    };
    for (const TCase& c : cases) {
        TDrawing d(true);
        // The layout records and paper-space blocks are set by hand. Tab 2 moves insertlinepos to
        // 77, the value of *Paper_Space0, while tab 1 keeps the end of ENTITIES.
        d.doc.layouts.resize(3);
        d.doc.layouts[0].layhan = 0x1F;
        d.doc.layouts[1].layhan = 0xA0;
        d.doc.layouts[2].layhan = 0xB0;
        d.doc.blocks = {{"*Paper_Space", 55, 0xA0, 0, 0, 0}, {"*Paper_Space0", 77, 0xB0, 0, 0, 0}};
        const std::int32_t before = d.doc.insertlinepos;
        d.ed.currenttab = c.tab;
        TLines l;
        // AddToLayout appends a 330 owner line with the tab's layout handle, plus 67 1 on a
        // paper-space tab; tab 0 gets only the owner.
        d.ed.AddToLayout(l, false);
        EXPECT_EQ(l, c.lines) << "tab " << c.tab;
        EXPECT_EQ(d.doc.insertlinepos, c.insertAt < 0 ? before : c.insertAt) << "tab " << c.tab;
    }
    TDrawing d(true);
    d.ed.currenttab = 1;
    TLines l;
    // With the second argument true, nothing is appended even on a paper-space tab.
    d.ed.AddToLayout(l, true);
    EXPECT_TRUE(l.empty());
}

TEST(DxfEditor, CaptionShowsTheChangedFlag) {
    TDrawing d(true);
    d.ed.maincap = "Zeichnung";
    // An unnamed drawing shows a fixed placeholder name. After a change, the name gets a trailing
    // star and only the file part of the path is shown.
    EXPECT_EQ(d.ed.Caption(), "Zeichnung - [unbenannt.dxf]");
    d.ed.AddPoint({0, 0, 0});
    d.ed.afilename = "/tmp/x/plan.dxf";
    EXPECT_EQ(d.ed.Caption(), "Zeichnung - [plan.dxf*]");
}

TEST(DxfEditor, TemplatesParseWithTheirVersion) {
    TDrawing r12(false), newer(true);
    EXPECT_EQ(r12.doc.cadver, 1009);
    EXPECT_GT(newer.doc.cadver, 1009);
    for (TDrawing* d : {&r12, &newer}) {
        EXPECT_GE(d->doc.insertlinepos, 0);
        EXPECT_GE(d->doc.handleseedpos, 0);
        EXPECT_EQ(d->doc.anzpoly, 0);
        // NewLayer gives "0" in both templates.
        EXPECT_EQ(d->ed.NewLayer(), "0");
    }
}

// Random writers, then as many undos: the text is the original byte for byte apart from
// $HANDSEED, and every handle handed out was unique and below $HANDSEED.
TEST(DxfEditor, RandomEditsUndoneGiveTheOriginal) {
    // A fixed seed makes every round repeat exactly.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> coord(-50, 50);
    auto pt = [&] { return TPt{coord(rng), coord(rng), 0}; };
    for (int round = 0; round < 40; ++round) {
        TDrawing d(round % 2 == 1);
        const std::string before = d.doc.dxf.Bytes();
        const std::int32_t seedline = d.doc.handleseedpos;
        // Each round makes between 1 and 12 steps.
        const int steps = 1 + int(rng() % 12);
        int made = 0;
        for (int s = 0; s < steps; ++s) {
            TEditResult r = TEditResult::Ok;
            // Twelve writers, with the default running an XLINE. Some may refuse their input, for
            // example ellipses and splines on the R12 template, or points that fall in a line.
            switch (rng() % 12) {
            case 0:
                r = d.ed.AddLine(pt(), pt());
                break;
            case 1:
                r = d.ed.AddCircle(pt(), 1 + coord(rng) / 100);
                break;
            case 2:
                r = d.ed.AddArc(pt(), pt(), pt());
                break;
            case 3:
                r = d.ed.AddPolyLine({{1, 2, 0, 0.5}, {3, 4, 0, 0}, {5, 1, 0, -1}}, rng() % 2);
                break;
            case 4:
                r = d.ed.AddText(pt(), 1, 0, "text \xc3\xa4");
                break;
            case 5:
                r = d.ed.AddPoint(pt());
                break;
            case 6:
                r = d.ed.AddSolid(pt(), pt(), pt(), pt());
                break;
            case 7:
                r = d.ed.AddPolyGon(pt(), pt(), 3 + int(rng() % 8));
                break;
            case 8:
                r = d.ed.AddEllipse(pt(), pt(), 0.3, true, 0.5, 2);
                break;
            case 9:
                r = d.ed.AddSPLINE({pt(), pt(), pt(), pt(), pt()}, rng() % 2);
                break;
            case 10:
                r = d.ed.AddDimension(pt(), pt(), {0, 2, 0});
                break;
            default:
                r = d.ed.AddLine(pt(), pt(), 1);
                break;
            }
            // A refused writer adds no undo step, so only successes are counted.
            if (r == TEditResult::Ok) ++made;
        }
        ASSERT_EQ(int(d.ed.undos.size()), made);
        // Handles: unique, and below $HANDSEED.
        std::uint64_t seed = std::stoull(d.HandSeed(), nullptr, 16);
        std::set<std::uint64_t> seen;
        // Group codes sit at even indices and values at odd ones. The seed's own value line is
        // skipped because its group code is 5 as well.
        for (std::size_t i = 0; i + 1 < d.doc.dxf.size(); i += 2)
            if ((d.doc.dxf[i] == "  5" || d.doc.dxf[i] == "5") &&
                std::int32_t(i + 1) != d.doc.handleseedpos) {
                const std::uint64_t h = std::stoull(std::string(d.doc.dxf[i + 1]), nullptr, 16);
                EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " twice";
                EXPECT_LT(h, seed);
            }
        for (int s = 0; s < made; ++s)
            ASSERT_TRUE(d.ed.Rckgngig1Click());
        // Undo leaves the seed advanced, so it is reset to a fresh template's value of the same
        // kind before the byte comparison.
        d.doc.dxf.Replace(std::size_t(seedline), std::string(TDrawing(round % 2 == 1).HandSeed()));
        EXPECT_EQ(d.doc.dxf.Bytes(), before) << "round " << round;
    }
}

} // namespace

// order lists indices into polys in cutting order; repetitions and power belong to each object,
// and edits must keep both.
TEST(DxfEditor, EditsAndUndoKeepTheCuttingOrderAndPerObjectSettings) {
    TDrawing d(true);
    ASSERT_EQ(d.ed.AddLine({0, 0, 0}, {1, 0, 0}), TEditResult::Ok);
    ASSERT_EQ(d.ed.AddLine({0, 1, 0}, {1, 1, 0}), TEditResult::Ok);
    ASSERT_EQ(d.doc.order.size(), 2u);
    // The user cuts the second line first, twice, at power 40.
    std::swap(d.doc.order[0], d.doc.order[1]);
    const std::int32_t second = d.doc.order[0];
    d.doc.polys[std::size_t(second)].repetitions = 2;
    d.doc.polys[std::size_t(second)].power = 40;
    // Looks the object up again on each call, so it reflects polys after each edit.
    const auto firstInOrder = [&] { return d.doc.polys[std::size_t(d.doc.order[0])]; };
    const std::uint64_t han = firstInOrder().han;

    // Adding the circle keeps the existing order entries and their settings; the new object goes
    // to the end.
    ASSERT_EQ(d.ed.AddCircle({5, 5, 0}, 1), TEditResult::Ok);
    ASSERT_EQ(d.doc.order.size(), 3u);
    EXPECT_EQ(firstInOrder().han, han);
    EXPECT_EQ(firstInOrder().repetitions, 2);
    EXPECT_EQ(firstInOrder().power, 40);
    EXPECT_EQ(d.doc.polys[std::size_t(d.doc.order[2])].han, d.doc.polys.back().han)
        << "a new object comes last";

    // Undo drops the circle's entry and keeps the rest of the cutting order as the user set it.
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    ASSERT_EQ(d.doc.order.size(), 2u);
    EXPECT_EQ(firstInOrder().han, han);
    EXPECT_EQ(firstInOrder().repetitions, 2);
}
