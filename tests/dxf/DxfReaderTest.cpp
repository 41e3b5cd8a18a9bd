/*
 * Tests that DXF group text parsed into a TDxfDocument yields the expected objects, point lists,
 * details, snap points, tables, blocks, layouts, handles and text encodings. Each test builds its
 * input with the support helpers (Groups, InEntities), parses it with Parse and reads the result
 * through polys, ps(k), Details(k) and snap(k). Two parameterised suites check one row per entity
 * kind or dimension type, and a third checks that names survive a round trip through EncodeText
 * for each code page.
 */
#include "DxfTestSupport.h"

#include "dxf/DxfDocument.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>

namespace {

// Tolerance for coordinates that come out of trigonometry, bulges or spline evaluation rather than
// straight from the file.
constexpr double eps = 1e-9;

// Copies an object's points by iterating ps(k), so tests can use size, front, back and plain
// indices; GiveTheirPoints then checks this iteration against indexed ps(k)[i].
std::vector<Tmypoi> Points(const TDxfDocument& d, int k) {
    std::vector<Tmypoi> v;
    for (const Tmypoi& q : d.ps(k))
        v.push_back(q);
    return v;
}

// ---- Objects and their point lists, one row per shape of input --------------------------

struct TShapeCase {
    // Also becomes the test's name suffix through the lambda at the end of the instantiation, so
    // it must be a valid identifier.
    const char* name;
    const char* groups; ///< inside ENTITIES
    const char* kind;   ///< of the first object
    int points;         ///< anzp of the first object
    double x0, y0;      ///< its first point
    double xn, yn;      ///< its last point
};

class DxfShapes : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(DxfShapes, GiveTheirPoints) {
    const TShapeCase& c = GetParam();
    const TDxfDocument d = Parse(InEntities(c.groups));
    // Guards polys[0]; in UnlistedKindBetween the skipped 3DSOLID means the first object is the
    // LINE.
    ASSERT_GE(d.anzpoly, 1);
    EXPECT_EQ(KindName(d.polys[0]), c.kind);
    ASSERT_EQ(d.polys[0].anzp, c.points);
    // Stops before front() and back() would run on an empty vector, as in the overflowing XLINE
    // row.
    if (c.points == 0) return;
    const auto pts = Points(d, 0);
    ASSERT_EQ(int(pts.size()), c.points);
    EXPECT_NEAR(pts.front().x, c.x0, eps);
    EXPECT_NEAR(pts.front().y, c.y0, eps);
    EXPECT_NEAR(pts.back().x, c.xn, eps);
    EXPECT_NEAR(pts.back().y, c.yn, eps);
    // Indexed access and iteration agree.
    for (int i = 0; i < c.points; ++i)
        EXPECT_EQ(d.ps(0)[i].x, pts[std::size_t(i)].x) << i;
}

// Worked values: an XLINE through (0,0) with direction (1,0) spans -10000 to 10000, while a RAY
// only goes forward to 10000. The closed four-vertex LWPOLYLINE repeats its first point, giving 5.
// The four-corner SOLID ends on (0,1), the third corner given. The HATCH's two loops of 3 and 2
// points are each closed, giving 4 + 3 = 7, and the seed after 98 adds nothing. Values of nan or
// inf leave x and y at 0, and the unparsable "x" still starts a point that takes y = 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DxfShapes,
    ::testing::Values(
        TShapeCase{"Line", "0\nLINE\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n", "LINE", 2, 1, 2,
                   3, 4},
        TShapeCase{"BlanksAroundCodesAndValues",
                   "  0\nLINE\n 10\n1  \n 20\n  2\n30\n0\n 11\n3 \n21\n4\n31\n0\n", "LINE", 2, 1, 2,
                   3, 4},
        TShapeCase{"XLine", "0\nXLINE\n10\n0\n20\n0\n11\n1\n21\n0\n", "XLINE", 2, -10000, 0, 10000,
                   0},
        TShapeCase{"Ray", "0\nRAY\n10\n0\n20\n0\n11\n1\n21\n0\n", "RAY", 2, 0, 0, 10000, 0},
        TShapeCase{"ClosedLwPolyline",
                   "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n10\n0\n20\n1\n",
                   "LWPOLYLINE", 5, 0, 0, 0, 0},
        TShapeCase{"BulgeHalfCircle", "0\nLWPOLYLINE\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n",
                   "LWPOLYLINE", 52, 0, 0, 2, 0},
        TShapeCase{"ZeroChordBulgeStaysStraight",
                   "0\nLWPOLYLINE\n10\n1\n20\n1\n42\n1\n10\n1\n20\n1\n", "LWPOLYLINE", 2, 1, 1, 1,
                   1},
        TShapeCase{"PolylineVertices",
                   "0\nPOLYLINE\n5\n10\n10\n99\n20\n99\n70\n1\n0\nVERTEX\n5\n11\n10\n0\n20\n0\n0\n"
                   "VERTEX\n5\n12\n10\n4\n20\n0\n0\nSEQEND\n5\n13\n",
                   "POLYLINE", 3, 0, 0, 0, 0},
        TShapeCase{"Circle", "0\nCIRCLE\n10\n1\n20\n1\n40\n2\n", "CIRCLE", 102, 1, 1, 3, 1},
        TShapeCase{"SolidFourCorners",
                   "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n", "SOLID", 4,
                   0, 0, 0, 1},
        TShapeCase{"SolidThreeCorners", "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n",
                   "SOLID", 3, 0, 0, 0, 1},
        TShapeCase{"Point", "0\nPOINT\n10\n7\n20\n8\n", "POINT", 1, 7, 8, 7, 8},
        TShapeCase{"HatchTwoPathsNoSeeds",
                   "0\nHATCH\n10\n0\n20\n0\n91\n2\n92\n2\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n"
                   "1\n92\n2\n10\n5\n20\n5\n10\n6\n20\n5\n98\n1\n10\n9\n20\n9\n",
                   "HATCH", 7, 0, 0, 5, 5}, // each loop closed on itself
        TShapeCase{"Text", "0\nTEXT\n10\n3\n20\n4\n40\n2.5\n1\nHello\n", "TEXT", 1, 3, 4, 3, 4},
        TShapeCase{"Insert", "0\nINSERT\n2\nB\n10\n5\n20\n6\n", "INSERT", 1, 5, 6, 5, 6},
        TShapeCase{"UnlistedKindBetween",
                   "0\n3DSOLID\n10\n9\n20\n9\n0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n", "LINE", 2, 1,
                   2, 3, 4},
        TShapeCase{"NanLeavesTheValue", "0\nLINE\n10\nnan\n20\ninf\n11\n3\n21\n4\n", "LINE", 2, 0,
                   0, 3, 4},
        TShapeCase{"OverflowingXLineKeepsNoPoints",
                   "0\nXLINE\n10\n0\n20\n0\n11\n1e305\n21\n0\n0\nLINE\n10\n1\n20\n1\n", "XLINE", 0,
                   0, 0, 0, 0},
        TShapeCase{"BadNumberStillStartsAPoint", "0\nLINE\n10\nx\n20\n2\n11\n3\n21\n4\n", "LINE", 2,
                   0, 2, 3, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The arc runs from 300 to 30 degrees counter-clockwise, so winkel2 is stored as 30 + 360 = 390.
// The 90-degree sweep over 100 steps is 0.9 degrees per step, so index 3 + 20 sits at 300 + 18 =
// 318 degrees. Indices 0–2 are the undrawn centre and two angle handles.
TEST(DxfReader, ArcRunsCounterClockwiseAcrossZero) {
    const TDxfDocument d = Parse(InEntities("0\nARC\n10\n0\n20\n0\n40\n1\n50\n300\n51\n30\n"));
    const auto pts = Points(d, 0);
    ASSERT_EQ(pts.size(), 104u); // centre, two angle handles, 101 arc points
    EXPECT_TRUE(pts[0].donotdraw);
    EXPECT_EQ(pts[1].mode, 3);
    const Tmypoi& first = pts[3];
    const Tmypoi& last = pts[103];
    EXPECT_NEAR(first.x, std::cos(300 * std::numbers::pi / 180), eps);
    EXPECT_NEAR(last.x, std::cos(30 * std::numbers::pi / 180), eps);
    EXPECT_NEAR(pts[3 + 20].y, std::sin((300 + 18) * std::numbers::pi / 180), eps);
    EXPECT_TRUE(first.createarcs);
    EXPECT_FALSE(first.isg2);
    EXPECT_EQ(first.anzpunkte0, 101);
    EXPECT_EQ(first.winkel1, 300);
    EXPECT_EQ(first.winkel2, 390);
    // The arc's middle point (step 50) is marked mode 1 and tied to the object's radius line.
    EXPECT_EQ(pts[3 + 50].mode, 1);
    EXPECT_EQ(pts[3 + 50].linex, d.polys[0].radiuslinenr);
    EXPECT_EQ(d.polys[0].anzs, 1);
}

// Bulge 1 is a half circle from (0,0) to (2,0) with centre (1,0). Counter-clockwise means it
// passes below the chord, so its midpoint has y close to -1. The run carries 50 points, and the
// centre becomes the object's single snap point.
TEST(DxfReader, BulgeInsertsACounterClockwiseHalfCircleAndItsCentre) {
    const TDxfDocument d = Parse(InEntities("0\nLWPOLYLINE\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n"));
    const auto pts = Points(d, 0);
    ASSERT_EQ(pts.size(), 52u);
    EXPECT_EQ(pts[0].bulge, 1);
    EXPECT_NEAR(pts[1].x, 0, eps);  // the run starts on vertex 0 ...
    EXPECT_NEAR(pts[50].x, 2, eps); // ... and ends on vertex 1
    EXPECT_LT(pts[25].y, -0.99);    // counter-clockwise from (0,0) to (2,0): below
    EXPECT_TRUE(pts[25].createarcs);
    EXPECT_FALSE(pts[25].isg2);
    EXPECT_EQ(pts[25].anzpunkte0, 50);
    EXPECT_NEAR(pts[25].centerx, 1, eps);
    ASSERT_EQ(d.polys[0].anzs, 1);
    EXPECT_NEAR(d.snap(0)[0].x, 1, eps);
    EXPECT_NEAR(d.snap(0)[0].y, 0, eps);
}

// MTEXT takes its rotation from the direction vector (1,1), giving 45 degrees, instead of code 50.
// TEXT "C" has 72 set, so its point moves to (5,6). TEXT "D" has the same 11/21 but no 72/73, so
// it keeps (1,1), and with no code 50 its rotation is 0.
TEST(DxfReader, TextRotationAndAlignment) {
    const TDxfDocument d =
        Parse(InEntities("0\nTEXT\n10\n0\n20\n0\n50\n30\n1\nA\n"
                         "0\nMTEXT\n10\n0\n20\n0\n50\n30\n11\n1\n21\n1\n1\nB\n"
                         "0\nTEXT\n10\n1\n20\n1\n50\n10\n72\n1\n11\n5\n21\n6\n1\nC\n"
                         "0\nTEXT\n10\n1\n20\n1\n11\n5\n21\n6\n1\nD\n"));
    ASSERT_EQ(d.anzpoly, 4);
    EXPECT_EQ(d.polys[0].rotation, 30);
    EXPECT_NEAR(d.polys[1].rotation, 45, eps);
    EXPECT_TRUE(d.polys[1].ismtext);
    // TEXT: 11/21 is the alignment point, used when 72/73 align; the rotation stays code 50.
    EXPECT_NEAR(d.polys[2].rotation, 10, eps);
    EXPECT_EQ(d.ps(2)[0].x, 5);
    EXPECT_EQ(d.ps(2)[0].y, 6);
    EXPECT_EQ(d.polys[3].rotation, 0);
    EXPECT_EQ(d.ps(3)[0].x, 1);
    EXPECT_EQ(d.Details(0).textstr, "A");
}

// The first ellipse has axis ratio 1 and a full 0 to 2π sweep, so it becomes a circle of radius 2
// with arc flags. The second has ratio 0.5, so it stays a polyline and its minor semi-axis is 2 *
// 0.5 = 1. At 3.6 degrees per step, index 3 + 25 is t = 90 degrees.
TEST(DxfReader, FullEllipseIsACircle) {
    const TDxfDocument d = Parse(
        InEntities("0\nELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n1\n41\n0\n42\n6.283185307179586\n"
                   "0\nELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n"
                   "0\nELLIPSE\n10\n0\n20\n0\n11\n0\n21\n0\n40\n0.5\n"));
    ASSERT_EQ(d.anzpoly, 3);
    ASSERT_EQ(d.polys[0].anzp, 104);
    EXPECT_TRUE(d.ps(0)[3].createarcs);
    EXPECT_EQ(d.polys[0].radius, 2);
    EXPECT_FALSE(d.ps(1)[3].createarcs);
    EXPECT_NEAR(d.ps(1)[3 + 25].y, 1, eps); // minor semi-axis 1 at t = 90 degrees
    EXPECT_EQ(d.polys[2].anzp, 0);          // a zero axis draws nothing
}

// One dimension input with its expected point count, addtextmode and formatted measurement text.
struct TDimCase {
    const char* name;
    const char* groups;
    int points;
    int addtextmode;
    const char* measure;
};

class DxfDimensions : public ::testing::TestWithParam<TDimCase> {};

// Besides the counts, no display point may be non-finite, which covers the degenerate rows
// (coincident points, zero radius).
TEST_P(DxfDimensions, BuildTheirDisplayPoints) {
    const TDxfDocument d = Parse(InEntities(GetParam().groups));
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_EQ(d.polys[0].anzp, GetParam().points);
    EXPECT_EQ(d.Details(0).addtextmode, GetParam().addtextmode);
    EXPECT_EQ(d.Details(0).messuaretxt, GetParam().measure);
    for (const Tmypoi& q : d.ps(0)) {
        EXPECT_TRUE(std::isfinite(q.x));
        EXPECT_TRUE(std::isfinite(q.y));
    }
}

// The diameter's measurement 12.5 from code 42 is printed with four decimals as "12.5000".
// Coincident definition points (1,1) and (1,1) give no points at all. Angular types 2 and 5 both
// report addtextmode 3, but the zero-radius one draws 0 points instead of 103. The ordinate case
// gives 4 points.
INSTANTIATE_TEST_SUITE_P(
    Types, DxfDimensions,
    ::testing::Values(
        TDimCase{"Diameter", "0\nDIMENSION\n70\n3\n42\n12.5\n10\n1\n20\n0\n15\n-1\n25\n0\n", 2, 1,
                 "12.5000"},
        TDimCase{"Linear", "0\nDIMENSION\n70\n0\n10\n0\n20\n5\n13\n0\n23\n0\n14\n10\n24\n0\n", 6, 0,
                 ""},
        TDimCase{"LinearCoincident",
                 "0\nDIMENSION\n70\n0\n10\n0\n20\n5\n13\n1\n23\n1\n14\n1\n24\n1\n", 0, 0, ""},
        TDimCase{"AngularOneWay",
                 "0\nDIMENSION\n70\n2\n10\n1\n20\n1\n13\n1\n23\n0\n14\n0\n24\n1\n15\n0\n25\n0\n",
                 103, 3, ""},
        TDimCase{"AngularOtherWay",
                 "0\nDIMENSION\n70\n2\n10\n-1\n20\n-1\n13\n1\n23\n0\n14\n0\n24\n1\n15\n0\n25\n0\n",
                 103, 3, ""},
        TDimCase{"AngularZeroRadius",
                 "0\nDIMENSION\n70\n5\n10\n0\n20\n0\n13\n1\n23\n0\n14\n0\n24\n1\n15\n0\n25\n0\n", 0,
                 3, ""},
        TDimCase{"Ordinate", "0\nDIMENSION\n70\n6\n13\n0\n23\n0\n14\n1\n24\n10\n", 4, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Handles are hexadecimal and held in 64 bits. With $HANDSEED 2F (47), maxhandle is 46 even though
// the largest entity handle is 0x2A. handleseedpos 11 is the index of the "2F" value line,
// counting the group lines from 0.
TEST(DxfReader, HandlesAreSixtyFourBitAndTheSeedCounts) {
    const std::string header = Groups("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n"
                                      "$HANDSEED\n5\n2F\n0\nENDSEC\n");
    TDxfDocument d = Parse(header + InEntities("0\nLINE\n5\n2A\n0\nLINE\n5\n1F\n"));
    EXPECT_EQ(d.handleseedpos, 11);
    EXPECT_EQ(d.maxhandle, 46u);
    EXPECT_EQ(d.cadver, 1015);
    // Without a seed, handleseedpos is -1 and maxhandle is the largest handle seen; 0xFFFFFFFFFF
    // needs more than 32 bits.
    d = Parse(InEntities("0\nLINE\n5\nFFFFFFFFFF\n"));
    EXPECT_EQ(d.handleseedpos, -1);
    EXPECT_EQ(d.maxhandle, 0xFFFFFFFFFFull);
    EXPECT_EQ(d.polys[0].han, 0xFFFFFFFFFFull);
    EXPECT_EQ(d.cadver, 1009); // each text its own version
}

// The POLYLINE keeps its own handle 0x10, not the vertex's or the SEQEND's, yet maxhandle still
// counts the SEQEND's 0x13.
TEST(DxfReader, PolylineKeepsItsOwnHandle) {
    const TDxfDocument d = Parse(InEntities(
        "0\nPOLYLINE\n5\n10\n8\nA\n0\nVERTEX\n5\n11\n10\n0\n20\n0\n0\nSEQEND\n5\n13\n8\nB\n"));
    EXPECT_EQ(d.polys[0].han, 0x10u);
    EXPECT_EQ(d.maxhandle, 0x13u);
    EXPECT_EQ(d.polys[0].layer, "B"); // the other common codes: the last one wins
}

// Empty input leaves every count at zero and the entities insertion line at -1.
TEST(DxfReader, EmptyTextGivesNothing) {
    const TDxfDocument d = Parse("");
    EXPECT_EQ(d.anzpoly, 0);
    EXPECT_EQ(d.anzlayer, 0);
    EXPECT_TRUE(d.layouts.empty());
    EXPECT_EQ(d.insertlinepos, -1);
}

// The final "20" has no value line. linefrom 4 is the "0" line before LINE, linebis clamps to the
// last line of the text, and only the x from group 10 makes a point.
TEST(DxfReader, TruncatedLastGroupKeepsLinebisInTheText) {
    const std::string text = Groups("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20");
    const TDxfDocument d = Parse(text);
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_EQ(d.polys[0].linefrom, 4);
    EXPECT_EQ(d.polys[0].linebis, int(d.dxf.size()) - 1);
    EXPECT_EQ(d.polys[0].anzp, 1);
}

// The line numbers stored for tables, blocks and entities point at the "0" line just before each
// ENDTAB, ENDBLK or ENDSEC, where new records would be written. The circle inside BLOCK B is
// marked isblock and takes the block's owner handle 0x1F and base y 2. Layouts come out ordered by
// code 71, so Model (0) is first though written second.
TEST(DxfReader, TablesBlocksAndLayouts) {
    const std::string text =
        Groups("0\nSECTION\n2\nTABLES\n"
               "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n3\n__ __\n49\n0.5\n49\n-0.25\n0\nENDTAB\n"
               "0\nTABLE\n2\nLAYER\n0\nLAYER\n5\n10\n2\nWALLS\n62\n-3\n70\n4\n6\nDASHED\n370\n25\n"
               "0\nENDTAB\n0\nENDSEC\n"
               "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n330\n1F\n2\nB\n3\nB\n10\n1\n20\n2\n"
               "0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n"
               "0\nSECTION\n2\nOBJECTS\n0\nLAYOUT\n1\nLayout1\n71\n1\n0\nLAYOUT\n1\nModel\n71\n0\n"
               "0\nENDSEC\n0\nEOF\n");
    const TDxfDocument d = Parse(text);
    ASSERT_EQ(d.anzlt, 1);
    EXPECT_EQ(d.linetype[0].name, "DASHED");
    EXPECT_EQ(d.linetype[0].desc, "__ __");
    EXPECT_EQ(d.linetype[0].parts, (std::vector<float>{0.5f, -0.25f}));
    ASSERT_EQ(d.anzlayer, 1);
    const TLayer& l = d.layers[0];
    EXPECT_EQ(l.name, "WALLS");
    EXPECT_EQ(l.colornr, -3);
    EXPECT_EQ(l.flag, 4);
    EXPECT_EQ(l.ltname, "DASHED");
    EXPECT_EQ(l.lineweight, 25);
    EXPECT_EQ(d.dxf[std::size_t(l.colorlinenr)], "-3");
    EXPECT_EQ(d.dxf[std::size_t(d.ltypeinsetlinenr) + 1], "ENDTAB");
    EXPECT_EQ(d.dxf[std::size_t(d.layerinsertlinenr) + 1], "ENDTAB");
    EXPECT_GT(d.layerinsertlinenr, d.ltypeinsetlinenr);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].hand, 0x1Fu);
    EXPECT_EQ(d.dxf[std::size_t(d.blocks[0].linetoinsert) + 1], "ENDBLK");
    ASSERT_EQ(d.anzpoly, 2);
    EXPECT_TRUE(d.polys[0].isblock);
    EXPECT_EQ(d.polys[0].theblockname, "B");
    EXPECT_EQ(d.polys[0].layhan, 0x1Fu);
    EXPECT_EQ(d.polys[0].blockbasey, 2);
    EXPECT_FALSE(d.polys[1].isblock);
    EXPECT_EQ(d.dxf[std::size_t(d.insertlinepos) + 1], "ENDSEC");
    ASSERT_EQ(d.layouts.size(), 2u);
    EXPECT_EQ(d.layouts[0].name, "Model");
    EXPECT_EQ(d.order, (std::vector<std::int32_t>{0, 1}));
}

// Codes 41/42 give scalex/scaley and, with no 43, scalez stays 1. Codes 70/71 give columns and
// rows, and 44/45 their spacings.
TEST(DxfReader, InsertKeepsScaleRotationAndArray) {
    const TDxfDocument d = Parse(InEntities(
        "0\nINSERT\n2\nB\n10\n1\n20\n2\n41\n2\n42\n3\n50\n90\n70\n4\n71\n5\n44\n10\n45\n20\n"));
    const TPolyDetails& e = d.Details(0);
    EXPECT_EQ(e.insertstr, "B");
    EXPECT_EQ(e.scalex, 2);
    EXPECT_EQ(e.scaley, 3);
    EXPECT_EQ(e.scalez, 1);
    EXPECT_EQ(d.polys[0].rotation, 90);
    EXPECT_EQ(e.columns, 4);
    EXPECT_EQ(e.rows, 5);
    EXPECT_EQ(e.columnspacing, 10);
    EXPECT_EQ(e.rowspacing, 20);
}

// Extrusion (0,0,-1) mirrors x. The arc centre 5 maps to -5, its angle-0 point (6,0) to (-6,0),
// and its 90-degree point to y = 1. The mirror turns counter-clockwise into clockwise, so isg2 is
// set. The bulge polyline's x values 1 and 3 become -1 and -3.
TEST(DxfReader, MirroredExtrusionMapsArcsToWorld) {
    const TDxfDocument d = Parse(
        InEntities("0\nARC\n10\n5\n20\n0\n40\n1\n50\n0\n51\n90\n210\n0\n220\n0\n230\n-1\n"
                   "0\nLWPOLYLINE\n10\n1\n20\n0\n42\n1\n10\n3\n20\n0\n210\n0\n220\n0\n230\n-1\n"));
    const auto arc = Points(d, 0);
    EXPECT_NEAR(arc[0].x, -5, eps); // centre
    EXPECT_NEAR(arc[3].x, -6, eps); // start angle 0 in the object system
    EXPECT_NEAR(arc[103].y, 1, eps);
    EXPECT_TRUE(arc[3].isg2);
    EXPECT_NEAR(arc[3].centerx, -5, eps);
    EXPECT_EQ(d.Details(0).extz, -1);
    const auto pl = Points(d, 1);
    EXPECT_NEAR(pl.front().x, -1, eps);
    EXPECT_NEAR(pl.back().x, -3, eps);
    EXPECT_LT(pl[25].y, -0.99); // x mirrored, y kept: clockwise in the world
    EXPECT_TRUE(pl[25].isg2);
}

// Only INSERT and TEXT move under the extrusion here: x 2 becomes -2, and the text direction 0
// turns to 180. The 3D POLYLINE (flag 8) and the LINE keep x = 2.
TEST(DxfReader, ExtrusionAppliesToObjectSystemKindsOnly) {
    const TDxfDocument d =
        Parse(InEntities("0\nINSERT\n2\nB\n10\n2\n20\n3\n230\n-1\n"
                         "0\nTEXT\n10\n2\n20\n3\n50\n0\n1\nT\n230\n-1\n"
                         "0\nPOLYLINE\n70\n8\n230\n-1\n0\nVERTEX\n10\n2\n20\n3\n0\nSEQEND\n"
                         "0\nLINE\n10\n2\n20\n3\n11\n4\n21\n5\n230\n-1\n"));
    ASSERT_EQ(d.anzpoly, 4);
    EXPECT_EQ(d.ps(0)[0].x, -2); // INSERT: insertion point in the object system
    EXPECT_EQ(d.ps(1)[0].x, -2); // TEXT too, and its direction turns over
    EXPECT_NEAR(d.polys[1].rotation, 180, eps);
    EXPECT_EQ(d.ps(2)[0].x, 2); // a 3D polyline is in world coordinates
    EXPECT_EQ(d.ps(3)[0].x, 2); // so is a LINE
}

// The first spline's knots run from 10 to 11, yet its curve still starts on the first control
// point (1,1) and ends on the last (5,1). Index 100 is an undrawn point after the 100 curve
// points. The second spline asks for degree 3 with only two points and no knots; it comes out as
// the straight line y = x / 2 from (0,0) to (4,2).
TEST(DxfReader, SplinesUseTheirKnotDomain) {
    // Knots that do not start at 0; a degree larger than the points allow.
    const TDxfDocument d = Parse(InEntities(
        "0\nSPLINE\n71\n3\n40\n10\n40\n10\n40\n10\n40\n10\n40\n11\n40\n11\n40\n11\n40\n11\n"
        "10\n1\n20\n1\n10\n2\n20\n3\n10\n4\n20\n3\n10\n5\n20\n1\n"
        "0\nSPLINE\n71\n3\n10\n0\n20\n0\n10\n4\n20\n2\n"));
    const auto a = Points(d, 0);
    ASSERT_EQ(a.size(), 104u);
    EXPECT_NEAR(a[0].x, 1, eps);
    EXPECT_NEAR(a[99].x, 5, eps);
    EXPECT_TRUE(a[100].donotdraw);
    const auto b = Points(d, 1);
    ASSERT_EQ(b.size(), 102u);
    EXPECT_NEAR(b[50].y, 2 * b[50].x / 4, eps); // degree 1: a straight line
}

// Two parses of the same text must dump identically. Each fit point must lie within 0.15 of one of
// the first 100 curve points.
TEST(DxfReader, FitPointSplinePassesThroughItsPointsTheSameEveryTime) {
    const std::string text =
        InEntities("0\nSPLINE\n71\n3\n11\n0\n21\n0\n11\n1\n21\n2\n11\n3\n21\n-1\n11\n6\n21\n0\n");
    const TDxfDocument a = Parse(text), b = Parse(text);
    EXPECT_EQ(Dump(a), Dump(b));
    const auto pts = Points(a, 0);
    ASSERT_EQ(pts.size(), 104u);
    for (auto [fx, fy] : {std::pair{0.0, 0.0}, {1.0, 2.0}, {3.0, -1.0}, {6.0, 0.0}}) {
        double best = 1e9;
        for (int i = 0; i < 100; ++i)
            best = std::min(best, std::hypot(pts[i].x - fx, pts[i].y - fy));
        EXPECT_LT(best, 0.15) << fx << " " << fy;
    }
}

// Codes after "101 Embedded Object" are skipped, so the MTEXT keeps its point (25,60), its height
// 2 as radius, rotation 0 and text "AB".
TEST(DxfReader, AnEmbeddedObjectDoesNotOverwriteTheMtextsOwnValues) {
    // Column data of newer files: "101 Embedded Object" repeats points and sizes of its own.
    const TDxfDocument d =
        Parse(InEntities("0\nMTEXT\n10\n25\n20\n60\n40\n2\n1\nAB\n101\nEmbedded Object\n"
                         "70\n1\n10\n1\n20\n0\n11\n25\n21\n60\n40\n48\n1\nX\n"));
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_EQ(d.polys[0].cx, 25);
    EXPECT_EQ(d.polys[0].cy, 60);
    EXPECT_EQ(d.polys[0].radius, 2);
    EXPECT_EQ(d.polys[0].rotation, 0);
    EXPECT_EQ(d.Details(0).textstr, "AB");
}

// For AC1009, single bytes are read through the single-byte page into UTF-8 and the \U+ escape is
// turned into its character; EncodeText reverses both. For AC1021, text is already UTF-8 and
// passes through unchanged both ways.
TEST(DxfReader, TextEncodingFollowsTheVersion) {
    const std::string r12 = Groups("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n") +
                            InEntities("0\nTEXT\n1\n\xE4\\U+039B\x80\n8\nL\xF6\n");
    TDxfDocument d = Parse(r12);
    EXPECT_EQ(d.Details(0).textstr, "\xC3\xA4\xCE\x9B\xE2\x82\xAC");
    EXPECT_EQ(d.polys[0].layer, "L\xC3\xB6");
    EXPECT_EQ(d.EncodeText("\xC3\xA4\xCE\x9B\xE2\x82\xAC"), "\xE4\\U+039B\x80");
    const std::string r2007 = Groups("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n") +
                              InEntities("0\nTEXT\n1\n\xC3\xA4\n");
    d = Parse(r2007);
    EXPECT_EQ(d.Details(0).textstr, "\xC3\xA4");
    EXPECT_EQ(d.EncodeText("\xC3\xA4"), "\xC3\xA4");
}

struct TCodePageCase {
    const char* page;  // $DWGCODEPAGE as written in the file
    const char* bytes; // a layer name in that page
    const char* utf8;  // the same name as read
};

class CodePages : public ::testing::TestWithParam<TCodePageCase> {};

// The layer name is read through the page named by $DWGCODEPAGE, and EncodeText must give back the
// exact original bytes.
TEST_P(CodePages, NamesAreReadInTheFilesPageAndWrittenBackTheSame) {
    const TCodePageCase& c = GetParam();
    const std::string text = Groups(std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"
                                                "9\n$DWGCODEPAGE\n3\n") +
                                    c.page + "\n0\nENDSEC\n") +
                             InEntities(std::string("0\nLINE\n8\n") + c.bytes + "\n");
    const TDxfDocument d = Parse(text);
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_EQ(d.polys[0].layer, c.utf8);
    EXPECT_EQ(d.EncodeText(c.utf8), c.bytes);
}

// The page name matches regardless of case ("ansi_1250"). An unknown page falls back to 1252. A
// byte that 1252 leaves undefined, 0x81, is read as U+0081 and written back as 0x81.
INSTANTIATE_TEST_SUITE_P(
    DxfReader, CodePages,
    ::testing::Values(TCodePageCase{"ANSI_1252", "\x80\xE4", "\xE2\x82\xAC\xC3\xA4"},
                      TCodePageCase{"ANSI_1251", "\xC0\xFF", "\xD0\x90\xD1\x8F"}, // А я
                      TCodePageCase{"ansi_1250", "\x8A\xF5", "\xC5\xA0\xC5\x91"}, // Š ő
                      TCodePageCase{"ANSI_1253", "\xC1\xE1", "\xCE\x91\xCE\xB1"}, // Α α
                      TCodePageCase{"ANSI_874", "\xA1", "\xE0\xB8\x81"},          // ก
                      TCodePageCase{"DOS437", "\xE4", "\xC3\xA4"},                // unknown: 1252
                      TCodePageCase{"ANSI_1252", "\x81", "\xC2\x81"}),            // undefined byte
    [](const auto& info) {
        // ANSI_1252 appears twice, so the index is appended to keep test names unique.
        std::string name = info.param.page;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name + "_" + std::to_string(info.index);
    });

// Centre (5,5), width 4 and height 2 put the first frame corner at (3,4), and the frame has 8
// points. maxviewportid follows code 69 (7), and code 45 becomes viewheight. The second viewport,
// with no width or height, gets no points.
TEST(DxfReader, ViewportFrameAndHandles) {
    const TDxfDocument d =
        Parse(InEntities("0\nVIEWPORT\n10\n5\n20\n5\n40\n4\n41\n2\n69\n7\n12\n1\n22\n2\n45\n3\n"
                         "0\nVIEWPORT\n10\n0\n20\n0\n69\n1\n"));
    EXPECT_EQ(d.polys[0].anzp, 8);
    EXPECT_EQ(d.ps(0)[0].x, 3);
    EXPECT_EQ(d.ps(0)[0].y, 4);
    EXPECT_EQ(d.maxviewportid, 7);
    EXPECT_EQ(d.Details(0).viewheight, 3);
    EXPECT_EQ(d.polys[1].anzp, 0);
}

// A failed open reports CannotRead and leaves the loaded objects in place, with afilename still
// empty.
TEST(DxfReader, UnreadableFileKeepsThePreviousDrawing) {
    TDxfDocument d = Parse(InEntities("0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n"));
    EXPECT_EQ(d.openfilewithname("/nonexistent/dir/x.dxf"), TDxfLoadResult::CannotRead);
    EXPECT_EQ(d.anzpoly, 1);
    EXPECT_EQ(d.afilename, "");
}

} // namespace
