// The object walk with a recording sink: which objects, in which order, where.

#include "dxf/DxfWalk.h"
#include "DxfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace {

std::string Num(double v) {
    if (std::fabs(v) < 1e-9) v = 0;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::round(v * 1000) / 1000);
    return std::string(buf, r.ptr);
}

std::string KindText(TDxfKind k) {
    tpoly p;
    p.kind = std::uint8_t(k);
    return std::string(KindName(p));
}

/// Writes every call as one short line.
class TRecordingSink final : public TDxfSink {
public:
    std::vector<std::string> log;
    void BeginObject(const TDxfObjectProps& p) override {
        log.push_back("begin " + KindText(p.kind) + " c" + Num(p.colornr) + " p" + Num(p.pass) +
                      (p.dashes ? " dashed" : "") +
                      (p.lineweight >= 0 ? " w" + Num(p.lineweight) : "") +
                      (p.notcut ? " notcut" : "") + (p.noframe ? " noframe" : ""));
    }
    void MoveTo(double x, double y) override { log.push_back("M " + Num(x) + " " + Num(y)); }
    void LineTo(double x, double y) override { log.push_back("L " + Num(x) + " " + Num(y)); }
    void ArcTo(double x, double y, double, double, bool) override {
        ++arcs;
        last = {x, y};
    }
    void Close() override { log.push_back("close"); }
    void UnfilledLoop() override { log.push_back("unfilled"); }
    void Fill(TDxfFillKind k) override { log.push_back("fill " + Num(int(k))); }
    void Arrow(double tx, double ty, double bx, double by) override {
        log.push_back("arrow " + Num(tx) + " " + Num(ty) + " to " + Num(bx) + " " + Num(by));
    }
    void Text(const TDxfTextItem& t) override {
        log.push_back("text '" + std::string(t.text) + "' " + Num(t.x) + " " + Num(t.y) + " h" +
                      Num(t.height) + " r" + Num(t.rotation) + (t.centred ? " centred" : ""));
    }
    void PushClip(const double (&q)[8]) override {
        log.push_back("clip " + Num(q[0]) + " " + Num(q[1]) + " " + Num(q[4]) + " " + Num(q[5]));
    }
    void PushClipPolygon(std::span<const double> xy) override {
        log.push_back("clip polygon of " + Num(double(xy.size() / 2)));
    }
    void PopClip() override { log.push_back("unclip"); }
    void EndObject() override { log.push_back("end"); }
    int arcs = 0;
    std::pair<double, double> last;
};

std::vector<std::string> Walk(const std::string& text, int tab = 0) {
    const TDxfDocument d = Parse(text);
    TRecordingSink s;
    DrawTab(d, tab, s);
    return s.log;
}

using Log = std::vector<std::string>;

const std::string tables =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n49\n0.5\n49\n-0.25\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\nOFF\n62\n-1\n"
    "0\nLAYER\n2\nRED\n62\n1\n6\nDASHED\n370\n50\n"
    "0\nLAYER\n2\nRED\n62\n3\n" // a second entry of the same name: the first one wins
    "0\nLAYER\n2\nFROZEN\n62\n2\n70\n1\n"
    "0\nENDTAB\n0\nENDSEC\n";

std::string Drawing(const std::string& blocks, const std::string& entities) {
    return Groups(tables + "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n" +
                  "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n");
}

const std::string line01 = "0\nLINE\n8\nRED\n10\n0\n20\n0\n11\n1\n21\n0\n";

} // namespace

TEST(DxfWalk, LayersGiveColourLineTypeAndWeightAndHideObjects) {
    const Log log =
        Walk(Drawing("", line01 + "0\nLINE\n8\nOFF\n10\n5\n20\n5\n11\n6\n21\n6\n"
                                  "0\nLINE\n8\nFROZEN\n10\n5\n20\n5\n11\n6\n21\n6\n"
                                  "0\nLINE\n8\nRED\n62\n5\n6\nByLayer\n10\n0\n20\n1\n11\n1\n21\n1\n"
                                  "0\nLINE\n8\nNOSUCH\n10\n0\n20\n2\n11\n1\n21\n2\n"));
    EXPECT_EQ(log, (Log{"begin LINE c1 p1 dashed w50", "M 0 0", "L 1 0", "end",
                        "begin LINE c5 p1 dashed w50", "M 0 1", "L 1 1", "end", "begin LINE c7 p1",
                        "M 0 2", "L 1 2", "end"}));
}

TEST(DxfWalk, PaperSpaceObjectsOnlyInTheLayoutTab) {
    const std::string text = Drawing("", "0\nLINE\n67\n1\n10\n0\n20\n0\n11\n2\n21\n0\n"
                                         "0\nLINE\n10\n0\n20\n0\n11\n3\n21\n0\n");
    EXPECT_EQ(Walk(text, 0), (Log{"begin LINE c7 p1", "M 0 0", "L 3 0", "end"}));
    EXPECT_EQ(Walk(text, 1), (Log{"begin LINE c7 p1", "M 0 0", "L 2 0", "end"}));
}

TEST(DxfWalk, InsertPlacesTheBlockWithScaleRotationAndArray) {
    const std::string block = "0\nBLOCK\n2\nB\n10\n1\n20\n0\n"
                              "0\nLINE\n10\n1\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n";
    // Rotated 90 degrees, scaled by 2, two columns 10 apart: the block's line from its base
    // point runs 2 units up from each insertion.
    const Log log = Walk(Drawing(block, "0\nINSERT\n2\nB\n10\n5\n20\n5\n41\n2\n42\n2\n50\n90\n"
                                        "70\n2\n44\n10\n"));
    EXPECT_EQ(log, (Log{"begin LINE c7 p1", "M 5 5", "L 5 7", "end", "begin LINE c7 p1", "M 5 15",
                        "L 5 17", "end"}));
}

TEST(DxfWalk, BlockObjectsAreNotDrawnByThemselvesAndByBlockTakesTheInsertColour) {
    const std::string block = "0\nBLOCK\n2\nB\n10\n0\n20\n0\n"
                              "0\nLINE\n62\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n";
    EXPECT_EQ(Walk(Drawing(block, "")), Log{});
    EXPECT_EQ(Walk(Drawing(block, "0\nINSERT\n2\nB\n62\n3\n10\n1\n20\n1\n")),
              (Log{"begin LINE c3 p1", "M 1 1", "L 2 1", "end"}));
}

TEST(DxfWalk, NestedInsertsComposeAndSelfInsertionStops) {
    // A inserts B (shifted by 10) and itself; B holds a line and inserts A again.
    const std::string blocks = "0\nBLOCK\n2\nA\n10\n0\n20\n0\n"
                               "0\nINSERT\n2\nB\n10\n10\n20\n0\n"
                               "0\nINSERT\n2\nA\n10\n1\n20\n1\n0\nENDBLK\n"
                               "0\nBLOCK\n2\nB\n10\n0\n20\n0\n"
                               "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n"
                               "0\nINSERT\n2\nA\n10\n3\n20\n3\n0\nENDBLK\n";
    const Log log = Walk(Drawing(blocks, "0\nINSERT\n2\nA\n10\n100\n20\n0\n41\n2\n42\n2\n"));
    EXPECT_EQ(log, (Log{"begin LINE c7 p1", "M 120 0", "L 122 0", "end"}));
}

TEST(DxfWalk, RepetitionsArePassesAndOrderIsFollowed) {
    TDxfDocument d = Parse(Drawing("", line01 + "0\nLINE\n10\n0\n20\n5\n11\n1\n21\n5\n"));
    d.polys[0].repetitions = 7; // counts as 3
    d.order = {1, 0};
    TRecordingSink s;
    DrawTab(d, 0, s);
    EXPECT_EQ(s.log,
              (Log{"begin LINE c7 p1", "M 0 5", "L 1 5", "end", "begin LINE c1 p1 dashed w50",
                   "M 0 0", "L 1 0", "end", "begin LINE c1 p2 dashed w50", "M 0 0", "L 1 0", "end",
                   "begin LINE c1 p3 dashed w50", "M 0 0", "L 1 0", "end"}));
}

TEST(DxfWalk, LeaderArrowPointsAwayFromTheSecondPoint) {
    const Log log = Walk(Drawing("", "0\nLEADER\n71\n1\n10\n0\n20\n0\n10\n6\n20\n0\n"));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[2], "arrow 0 0 to 0.167 0");
}

TEST(DxfWalk, TextCarriesHeightRotationAndTheInsertTransform) {
    const std::string block = "0\nBLOCK\n2\nT\n10\n0\n20\n0\n"
                              "0\nTEXT\n10\n1\n20\n0\n40\n2\n1\nHi\n0\nENDBLK\n";
    const Log log = Walk(Drawing(block, "0\nTEXT\n10\n3\n20\n4\n40\n2.5\n50\n30\n1\nAB\n"
                                        "0\nINSERT\n2\nT\n10\n0\n20\n0\n41\n3\n42\n3\n50\n90\n"));
    EXPECT_EQ(log, (Log{"begin TEXT c7 p1", "text 'AB' 3 4 h2.5 r30", "end", "begin TEXT c7 p1",
                        "text 'Hi' 0 3 h6 r90", "end"}));
}

TEST(DxfWalk, HatchIsClosedAndFilled) {
    const Log log = Walk(Drawing("", "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n"
                                     "13\n0\n23\n1\n"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[log.size() - 2], "fill 0");
}

TEST(DxfWalk, ViewportDrawsModelSpaceScaledAndClipped) {
    // A viewport of height 10 at (50, 50) looking at model (0, 0) with view height 100.
    const std::string text = Drawing(
        "", "0\nVIEWPORT\n67\n1\n10\n50\n20\n50\n40\n20\n41\n10\n69\n2\n12\n0\n22\n0\n45\n100\n"
            "0\nLINE\n10\n0\n20\n0\n11\n40\n21\n0\n");
    const Log log = Walk(text, 1);
    const auto clip = std::find(log.begin(), log.end(), "clip 40 45 60 55");
    ASSERT_NE(clip, log.end()) << ::testing::PrintToString(log);
    ASSERT_GE(log.end() - clip, 5);
    EXPECT_EQ(clip[2], "M 50 50");
    EXPECT_EQ(clip[3], "L 54 50");
    EXPECT_EQ(log.back(), "unclip");
}

// A viewport hides the layers it freezes (331: their handles) and is clipped by the outline
// of the object it names (340) instead of its rectangle.
TEST(DxfWalk, ViewportFrozenLayersAndClippingOutline) {
    const std::string tables =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n5\nA1\n2\nA\n70\n0\n62\n1\n"
        "0\nLAYER\n5\nB1\n2\nB\n70\n0\n62\n3\n0\nENDTAB\n0\nENDSEC\n";
    const std::string model = "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n40\n21\n0\n"
                              "0\nLINE\n8\nB\n10\n0\n20\n1\n11\n40\n21\n1\n";
    const std::string triangle = "0\nLWPOLYLINE\n5\nC1\n67\n1\n8\n0\n90\n3\n70\n1\n10\n40\n20\n45\n"
                                 "10\n60\n20\n45\n10\n50\n20\n55\n";
    const auto walk = [&](const std::string& extra) {
        return Walk(Groups(tables + "0\nSECTION\n2\nENTITIES\n" + model + triangle +
                           "0\nVIEWPORT\n67\n1\n10\n50\n20\n50\n40\n20\n41\n10\n69\n2\n12\n0\n"
                           "22\n0\n45\n100\n" +
                           extra + "0\nENDSEC\n0\nEOF\n"),
                    1);
    };
    const auto has = [](const Log& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    const Log plain = walk("");
    EXPECT_TRUE(has(plain, "begin LINE c1 p1") && has(plain, "begin LINE c3 p1"));
    EXPECT_TRUE(has(plain, "clip 40 45 60 55"));
    const Log frozen = walk("331\nA1\n340\nC1\n");
    EXPECT_FALSE(has(frozen, "begin LINE c1 p1")) << "layer A frozen in the viewport";
    EXPECT_TRUE(has(frozen, "begin LINE c3 p1"));
    // The triangle, closed back to its first corner.
    EXPECT_TRUE(has(frozen, "clip polygon of 4")) << ::testing::PrintToString(frozen);
}

TEST(DxfWalk, BrokenNumbersNeverReachTheSink) {
    TRecordingSink s;
    // A text with no points and an insert of a missing block are passed over.
    DrawTab(Parse(Drawing("", "0\nTEXT\n1\nX\n0\nINSERT\n2\nNONE\n10\n0\n20\n0\n")), 0, s);
    EXPECT_EQ(s.log, Log{});
    EXPECT_EQ(GetDimension(Parse(Drawing("", "")), 0).empty, true);
}

TEST(DxfWalk, ExtentsAndZoomToFit) {
    const TDxfDocument d = Parse(Drawing("", "0\nLINE\n10\n-10\n20\n0\n11\n90\n21\n50\n"));
    const TDxfExtents e = GetDimension(d, 0);
    EXPECT_EQ(e.minx, -10);
    EXPECT_EQ(e.maxy, 50);
    const TDxfZoom z = ZoomFullIn(e, 1000, 600, 100);
    // 100 units across 1000 px: about 9.4 px a unit, centred.
    EXPECT_NEAR(z.zoomedvalue, 100 * 1000.0 / 110 * 0.95, 1);
    const double left = -10 * z.zoomedvalue / 100 - z.scrollx;
    const double right = 90 * z.zoomedvalue / 100 - z.scrollx;
    EXPECT_NEAR(left + right, 1000 - 10, 2);
    EXPECT_EQ(ZoomFullIn({}, 100, 100, 100).zoomedvalue, 100 * 100.0 / 20 * 0.95);
    EXPECT_EQ(ZoomFullIn({0, 0, 1e12, 1e12, false}, 100, 100, 100).zoomedvalue, 5);
}

TEST(DxfWalk, ColourNumbers) {
    struct Case {
        int nr;
        bool model;
        std::uint32_t rgb;
    };
    for (const Case c : {Case{1, true, 0xFF0000},
                         {7, true, 0},
                         {7, false, 0xFFFFFF},
                         {0, true, 0},
                         {-3, true, 0xFFFFFF},
                         {250, true, 0x2D2D2D},
                         {256, false, 0xFFFFFF},
                         {10, true, 0xFF0000},
                         {11, true, 0xFF8080},
                         {130, true, 0x00FFFF}})
        EXPECT_EQ(getcolornr(c.nr, c.model), c.rgb) << c.nr << (c.model ? " model" : " layout");
}

TEST(DxfWalk, HatchWithBoundarySourcesStaysInModelSpace) {
    // The 330 groups after the boundary name the objects it came from, not the owner.
    const std::string text = Groups(
        "0\nSECTION\n2\nENTITIES\n0\nHATCH\n330\n1F\n70\n1\n91\n1\n92\n1\n72\n1\n93\n1\n10\n0\n"
        "20\n0\n11\n1\n21\n0\n97\n1\n330\n2A\n0\nENDSEC\n"
        "0\nSECTION\n2\nOBJECTS\n0\nLAYOUT\n1\nModel\n71\n0\n330\n1F\n0\nENDSEC\n0\nEOF\n");
    const TDxfDocument d = Parse(text);
    EXPECT_EQ(d.polys[0].layhan, 0x1Fu);
    TRecordingSink s;
    DrawTab(d, 0, s);
    EXPECT_FALSE(s.log.empty());
}

TEST(DxfWalk, InsertsNestedDeeperThan32AreNotFollowed) {
    // B0 inserts B1, which inserts B2, ... up to B39; each holds one line.
    std::string blocks;
    for (int i = 0; i < 40; ++i)
        blocks += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n10\n0\n20\n0\n" +
                  "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n" + "0\nINSERT\n2\nB" +
                  std::to_string(i + 1) + "\n10\n0\n20\n1\n0\nENDBLK\n";
    const Log log = Walk(Drawing(blocks, "0\nINSERT\n2\nB0\n10\n0\n20\n0\n"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), maxInsertDepth);
}

// The attributes after an insert are texts of their own: drawn where they stand (their 73 is
// a field length, their vertical alignment is 74), the invisible ones not at all.
TEST(DxfWalk, AttributesOfAnInsertAreDrawnUnlessInvisible) {
    const std::string block =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n3\nB\n"
        "0\nATTDEF\n8\n0\n10\n0\n20\n0\n40\n1\n1\nDEF\n2\nTAG\n0\nENDBLK\n0\nENDSEC\n";
    const std::string insert =
        "0\nINSERT\n8\n0\n66\n1\n2\nB\n10\n5\n20\n5\n"
        "0\nATTRIB\n8\n0\n10\n6\n20\n7\n40\n2\n1\nWERT\n2\nTAG\n70\n0\n73\n12\n"
        "0\nATTRIB\n8\n0\n10\n6\n20\n9\n40\n2\n1\nGEHEIM\n2\nTAG2\n70\n1\n"
        "0\nSEQEND\n8\n0\n";
    const TDxfDocument d = Parse(Groups(block) + InEntities(insert));
    ASSERT_EQ(d.anzpoly, 4); // the block's ATTDEF, the insert, its two ATTRIBs
    EXPECT_TRUE(d.polys[0].isattdef);
    EXPECT_TRUE(d.polys[2].isattrib);
    EXPECT_EQ(d.Details(2).valign, 0); // 73 is not a vertical alignment here
    EXPECT_TRUE(d.polys[3].invisible);
    EXPECT_EQ(KindName(d.polys[2]), "ATTRIB");
    TRecordingSink s;
    DrawTab(d, 0, s);
    int texts = 0;
    for (const std::string& l : s.log)
        if (l.rfind("text ", 0) == 0) {
            ++texts;
            EXPECT_EQ(l, "text 'WERT' 6 7 h2 r0");
        }
    EXPECT_EQ(texts, 1); // the ATTDEF of the block is not drawn through the insert either

    // An ATTDEF outside a block shows its tag.
    const TDxfDocument def =
        Parse(InEntities("0\nATTDEF\n8\n0\n10\n1\n20\n2\n40\n1\n1\nDEF\n3\nPrompt\n2\nTAG\n"));
    TRecordingSink s2;
    DrawTab(def, 0, s2);
    EXPECT_NE(std::find(s2.log.begin(), s2.log.end(), "text 'TAG' 1 2 h1 r0"), s2.log.end());
}

// Surfaces show their visible edges, never a line through their vertex list: a polyface
// mesh by its face records, a polygon mesh as its grid, a 3DFACE by its four edges.
TEST(DxfWalk, MeshesAndFacesAreDrawnAsTheirVisibleEdges) {
    const auto vertex = [](const char* x, const char* y, int flags) {
        return std::string("0\nVERTEX\n8\n0\n10\n") + x + "\n20\n" + y + "\n30\n0\n70\n" +
               std::to_string(flags) + "\n";
    };
    // Two triangles of a unit square; their shared diagonal is invisible from the second.
    const std::string polyface =
        "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n64\n71\n4\n72\n2\n" +
        vertex("0", "0", 192) + vertex("1", "0", 192) + vertex("1", "1", 192) +
        vertex("0", "1", 192) +
        "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n" +
        "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n3\n72\n4\n73\n-1\n" +
        // A face that names a vertex past the last one: left out whole.
        "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n9\n73\n3\n" +
        "0\nSEQEND\n8\n0\n";
    // 2 x 3 vertices, closed in neither direction.
    const std::string grid =
        "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n16\n71\n2\n72\n3\n" +
        vertex("0", "0", 64) + vertex("1", "0", 64) + vertex("2", "0", 64) + vertex("0", "1", 64) +
        vertex("1", "1", 64) + vertex("2", "1", 64) + "0\nSEQEND\n8\n0\n";
    // A 3DFACE whose second edge (flag 2) is invisible.
    const std::string face = "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2\n21\n0\n31\n0\n"
                             "12\n2\n22\n2\n32\n0\n13\n0\n23\n2\n33\n0\n70\n2\n";
    struct TCase {
        const char* name;
        std::string entity;
        Log want;
    } cases[] = {
        {"polyface",
         polyface,
         {"begin POLYLINE c7 p1", "M 0 0", "L 1 0", "L 1 1", "L 0 0", "M 1 1", "L 0 1", "L 0 0",
          "end"}},
        {"polygon mesh",
         grid,
         {"begin POLYLINE c7 p1", "M 0 0", "L 1 0", "L 2 0", "M 0 1", "L 1 1", "L 2 1", "M 0 0",
          "L 0 1", "M 1 0", "L 1 1", "M 2 0", "L 2 1", "end"}},
        {"3DFACE",
         face,
         {"begin 3DFACE c7 p1", "M 0 0", "L 2 0", "M 2 2", "L 0 2", "L 0 0", "end"}},
        // A MESH: its binary picture and edge list skipped; a square, and a triangle naming a
        // vertex it lacks (only its edge between vertices the mesh has is drawn).
        {"MESH",
         "0\nMESH\n8\n0\n160\n2\n310\nABCD\n100\nAcDbSubDMesh\n71\n2\n72\n0\n91\n0\n92\n4\n"
         "10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n10\n0\n20\n1\n30\n0\n"
         "93\n9\n90\n4\n90\n0\n90\n1\n90\n2\n90\n3\n90\n3\n90\n0\n90\n9\n90\n1\n"
         "94\n1\n90\n0\n90\n2\n",
         {"begin 3DFACE c7 p1", "M 0 0", "L 1 0", "L 1 1", "L 0 1", "L 0 0", "M 1 0", "L 0 0",
          "end"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TDxfDocument d = Parse(InEntities(c.entity));
        ASSERT_EQ(d.anzpoly, 1);
        EXPECT_TRUE(d.polys[0].ismesh);
        TRecordingSink s;
        DrawTab(d, 0, s);
        EXPECT_EQ(s.log, c.want);
    }
}

// CAD programs make the insert its attributes' owner (330): they are still shown where the
// insert is, in the model tab here, and not in a layout's.
TEST(DxfWalk, AttributesOwnedByTheirInsertAreShownWithIt) {
    const std::string text =
        Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n3\nB\n0\nENDBLK\n"
               "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
               "0\nINSERT\n5\n40\n330\n1F\n8\n0\n66\n1\n2\nB\n10\n5\n20\n5\n"
               "0\nATTRIB\n5\n41\n330\n40\n8\n0\n10\n6\n20\n7\n40\n2\n1\nWERT\n2\nTAG\n70\n0\n"
               "0\nSEQEND\n5\n42\n330\n40\n8\n0\n0\nENDSEC\n"
               "0\nSECTION\n2\nOBJECTS\n0\nLAYOUT\n1\nModel\n71\n0\n330\n1F\n"
               "0\nLAYOUT\n1\nSheet\n71\n1\n330\n2F\n0\nENDSEC\n0\nEOF\n");
    const TDxfDocument d = Parse(text);
    ASSERT_EQ(d.anzpoly, 2);
    EXPECT_EQ(d.polys[1].layhan, 0x1Fu);
    for (const int tab : {0, 1}) {
        TRecordingSink s;
        DrawTab(d, tab, s);
        const bool shown =
            std::find(s.log.begin(), s.log.end(), "text 'WERT' 6 7 h2 r0") != s.log.end();
        EXPECT_EQ(shown, tab == 0) << "tab " << tab;
    }
}

// Kinds drawn through another's shape: an IMAGE by its frame (insertion point its lower left
// corner), an ACAD_TABLE and the other dimensions by their blocks; tables and images are never
// cut. The drawing's variables hide image frames (a picture would still be drawn).
TEST(DxfWalk, ImagesTablesAndOtherDimensions) {
    const std::string blocks =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*T1\n70\n1\n10\n0\n20\n0\n3\n*T1\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n4\n21\n0\n0\nENDBLK\n"
        "0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0\n20\n0\n3\n*D1\n"
        "0\nLINE\n8\n0\n10\n7\n20\n7\n11\n8\n21\n8\n0\nENDBLK\n0\nENDSEC\n";
    const std::string image =
        "0\nIMAGE\n8\n0\n10\n1\n20\n2\n11\n0.5\n21\n0\n12\n0\n22\n0.5\n13\n4\n"
        "23\n2\n";
    const std::string table = "0\nACAD_TABLE\n8\n0\n100\nAcDbBlockReference\n2\n*T1\n10\n20\n20\n"
                              "30\n100\nAcDbTable\n70\n5\n71\n5\n41\n9\n";
    const std::string arcdim = "0\nARC_DIMENSION\n8\n0\n2\n*D1\n10\n0\n20\n0\n";
    const auto walk = [&](const std::string& objects) {
        const TDxfDocument d = Parse(Groups(blocks + "0\nSECTION\n2\nENTITIES\n" + image + table +
                                            arcdim + "0\nENDSEC\n" + objects + "0\nEOF\n"));
        TRecordingSink s;
        DrawTab(d, 0, s);
        return std::make_pair(s.log, d);
    };
    const auto [log, d] = walk("");
    EXPECT_EQ(KindName(d.polys[2]), "IMAGE");
    EXPECT_EQ(KindName(d.polys[3]), "ACAD_TABLE");
    // The frame: 4 x 2 pixels of 0.5 from (1, 2); the table's line 20, 30 on; the arc
    // dimension's block line as it stands (blocks of dimensions hold world coordinates).
    // Neither the table nor the image is cut.
    // The frame runs from the picture's top left corner, as its boundary does.
    EXPECT_EQ(log, (Log{"begin WIPEOUT c7 p1 notcut", "M 1 3", "L 3 3", "L 3 2", "L 1 2", "L 1 3",
                        "end", "begin LINE c7 p1 notcut", "M 20 30", "L 24 30", "end",
                        "begin LINE c7 p1", "M 7 7", "L 8 8", "end"}));

    const auto [hidden, d2] = walk("0\nSECTION\n2\nOBJECTS\n0\nRASTERVARIABLES\n90\n0\n70\n0\n"
                                   "0\nWIPEOUTVARIABLES\n70\n0\n0\nENDSEC\n");
    EXPECT_FALSE(d2.imageframes);
    EXPECT_FALSE(d2.wipeoutframes);
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), "begin WIPEOUT c7 p1 notcut noframe"),
              hidden.end());
}

// A multiple insert's attributes stand in each of its cells (turned with the insert).
TEST(DxfWalk, AttributesOfAMultipleInsertInEveryCell) {
    const std::string block = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n"
                              "3\nB\n0\nENDBLK\n0\nENDSEC\n";
    const std::string insert = "0\nINSERT\n8\n0\n66\n1\n2\nB\n10\n5\n20\n5\n50\n90\n70\n2\n71\n2\n"
                               "44\n10\n45\n20\n"
                               "0\nATTRIB\n8\n0\n10\n6\n20\n7\n40\n2\n1\nWERT\n2\nTAG\n70\n0\n"
                               "0\nSEQEND\n8\n0\n";
    TRecordingSink s;
    DrawTab(Parse(Groups(block) + InEntities(insert)), 0, s);
    Log texts;
    for (const std::string& l : s.log)
        if (l.rfind("text ", 0) == 0) texts.push_back(l);
    // Columns 10 apart along the turned x axis (world y), rows 20 apart along world -x.
    EXPECT_EQ(texts, (Log{"text 'WERT' 6 7 h2 r0", "text 'WERT' 6 17 h2 r0",
                          "text 'WERT' -14 7 h2 r0", "text 'WERT' -14 17 h2 r0"}));
}

// A MULTILEADER: its leader lines run on to the leader's end and the dogleg, an arrow at each
// line's start, then its text or its block; nothing of it is cut.
struct TMLeaderCase {
    const char* name;
    TMLeaderFixture f;
    Log want;
};

class DxfWalkMLeader : public ::testing::TestWithParam<TMLeaderCase> {};

TEST_P(DxfWalkMLeader, DrawsLeadersThenContent) {
    const TMLeaderCase& c = GetParam();
    // MARK: a line from (0, 0) to (1, 0); TICK likewise, as an arrow block.
    const std::string blocks =
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n5\n30\n330\n31\n8\n0\n2\nMARK\n70\n0\n10\n0\n20\n0\n30\n0\n"
        "0\nLINE\n5\n32\n330\n31\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
        "0\nENDBLK\n5\n33\n330\n31\n"
        "0\nBLOCK\n5\n40\n330\n41\n8\n0\n2\nTICK\n70\n0\n10\n0\n20\n0\n30\n0\n"
        "0\nLINE\n5\n42\n330\n41\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
        "0\nENDBLK\n5\n43\n330\n41\n0\nENDSEC\n";
    const Log got = Walk(
        Groups(blocks + "0\nSECTION\n2\nENTITIES\n" + MLeaderGroups(c.f) + "0\nENDSEC\n0\nEOF\n"));
    EXPECT_EQ(got, c.want);
}

const Log hiText = {"begin LEADER c7 p1 notcut", "text 'Hi' 13 6 h2.5 r0", "end"};

template <class Change> TMLeaderFixture With(Change change) {
    TMLeaderFixture f;
    change(f);
    return f;
}

Log Then(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfWalkMLeader,
    ::testing::Values(
        TMLeaderCase{"TextWithDogleg",
                     {},
                     Then({"begin LEADER c7 p1 notcut", "M 0 0", "L 10 5", "L 12 5",
                           "arrow 0 0 to 0.894 0.447", "end"},
                          hiText)},
        // Without the dogleg the line runs straight to where the dogleg would end.
        TMLeaderCase{"NoDogleg", With([](auto& f) { f.dogleg = false; }),
                     Then({"begin LEADER c7 p1 notcut", "M 0 0", "L 12 5",
                           "arrow 0 0 to 0.923 0.385", "end"},
                          hiText)},
        TMLeaderCase{"AttachedAbove", With([](auto& f) { f.vertical = true; }),
                     Then({"begin LEADER c7 p1 notcut", "M 0 0", "L 10 5",
                           "arrow 0 0 to 0.894 0.447", "end"},
                          hiText)},
        TMLeaderCase{"InvisibleLeader", With([](auto& f) { f.leadertype = 0; }), hiText},
        TMLeaderCase{"Bent", With([](auto& f) { f.bent = true; }),
                     Then({"begin LEADER c7 p1 notcut", "M 0 0", "L 5 0", "L 10 5", "L 12 5",
                           "arrow 0 0 to 1 0", "end"},
                          hiText)},
        // 0xC3000001: colour number 1.
        TMLeaderCase{"TextColour",
                     With([](auto& f) { f.leadertype = 0, f.textcolor = "-1023410175"; }),
                     {"begin LEADER c1 p1 notcut", "text 'Hi' 13 6 h2.5 r0", "end"}},
        // The block at (13, 6), scaled 2, turned 90°.
        TMLeaderCase{"BlockContent",
                     With([](auto& f) { f.leadertype = 0, f.block = "31"; }),
                     {"begin LINE c7 p1 notcut", "M 13 6", "L 13 8", "end"}},
        // The arrow block points back along the line, scaled by the arrow size.
        TMLeaderCase{"ArrowBlock", With([](auto& f) { f.arrow = "41"; }),
                     Then(Then({"begin LEADER c7 p1 notcut", "M 0 0", "L 10 5", "L 12 5", "end"},
                               {"begin LINE c7 p1 notcut", "M 0 0", "L -0.894 -0.447", "end"}),
                          hiText)},
        // An arrow block the drawing lacks: the closed filled arrow.
        TMLeaderCase{"MissingArrowBlock", With([](auto& f) { f.arrow = "99"; }),
                     Then({"begin LEADER c7 p1 notcut", "M 0 0", "L 10 5", "L 12 5",
                           "arrow 0 0 to 0.894 0.447", "end"},
                          hiText)}),
    [](const auto& info) { return std::string(info.param.name); });

// A spline leader: a curve from the arrow's tip to the dogleg's end through the vertices,
// leaving along the arrow.
TEST(DxfWalk, MLeaderSpline) {
    TMLeaderFixture f;
    f.leadertype = 2, f.bent = true;
    const TDxfDocument d = Parse(InEntities(MLeaderGroups(f)));
    ASSERT_EQ(d.anzpoly, 1);
    std::vector<Tmypoi> pts;
    for (const Tmypoi& q : d.ps(0))
        pts.push_back(q);
    ASSERT_GT(pts.size(), 10u);
    EXPECT_TRUE(pts[0].moveonly);
    EXPECT_NEAR(pts[0].x, 0, 1e-9);
    EXPECT_NEAR(pts[0].y, 0, 1e-9);
    EXPECT_NEAR(pts[1].x, 1, 1e-9); // the arrow's base: size 1 along (5, 0)
    EXPECT_NEAR(pts[1].y, 0, 1e-9);
    EXPECT_NEAR(pts.back().x, 12, 1e-9);
    EXPECT_NEAR(pts.back().y, 5, 1e-9);
    // Through the bend at (5, 0), never through the leader's end with a corner.
    double best = 1e9;
    for (const Tmypoi& q : pts)
        best = std::min(best, std::hypot(q.x - 5, q.y));
    EXPECT_LT(best, 0.2);
}

// A hatch's text box (path flag 8) keeps the fill away from its text: it stays a hole where
// the fill is, and takes no part in the fill where the other loops leave a hole already
// (filled by parity it would fill the box instead). It stays a loop of the boundary.
TEST(DxfWalk, HatchTextBoxesNeverFill) {
    const auto loop = [](int flags, double x0, double y0, double x1, double y1) {
        const auto n = [](double v) { return Num(v); };
        return "92\n" + std::to_string(flags) + "\n72\n0\n73\n1\n93\n4\n10\n" + n(x0) + "\n20\n" +
               n(y0) + "\n10\n" + n(x1) + "\n20\n" + n(y0) + "\n10\n" + n(x1) + "\n20\n" + n(y1) +
               "\n10\n" + n(x0) + "\n20\n" + n(y1) + "\n97\n0\n";
    };
    const std::string outer = loop(3, 0, 0, 100, 100), hole = loop(18, 20, 20, 80, 80);
    const struct {
        const char* name;
        std::string loops;
        int count;
        bool unfilled;
    } cases[] = {
        {"in the fill: a hole", outer + hole + loop(10, 5, 5, 15, 15), 3, false},
        {"in the hole: no part of the fill", outer + hole + loop(10, 30, 30, 40, 40), 3, true},
        {"across fill and hole, centre in the fill: a hole",
         outer + hole + loop(10, 10, 30, 28, 40), 3, false},
        {"alone: no part of the fill", loop(10, 0, 0, 10, 10), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Log log =
            Walk(InEntities("0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n" +
                            std::to_string(c.count) + "\n" + c.loops + "75\n0\n76\n1\n98\n0\n"));
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& s) { return s.rfind("M ", 0) == 0; }),
                  c.count);
        const auto box = std::find(log.begin(), log.end(), "unfilled");
        EXPECT_EQ(box != log.end(), c.unfilled);
        // Told right after the box's first point: the last loop's.
        if (box != log.end()) {
            EXPECT_EQ(*(box - 1), c.count == 1 ? "M 0 0" : "M 30 30");
        }
    }
}

// Newer files write each static column after the first as an MTEXT of its own, listed in the
// first one's extended data: those wrap at the first one's column width, not at their own
// (which spans all columns).
TEST(DxfWalk, LinkedColumnsWrapAtTheColumnWidth) {
    struct TWidths final : TDxfSink {
        std::vector<double> widths;
        void BeginObject(const TDxfObjectProps&) override {}
        void MoveTo(double, double) override {}
        void LineTo(double, double) override {}
        void Arrow(double, double, double, double) override {}
        void Text(const TDxfTextItem& t) override { widths.push_back(t.refwidth); }
        void EndObject() override {}
    };
    const auto first = [](const char* type) {
        return std::string("0\nMTEXT\n5\n2D\n10\n0\n20\n0\n40\n1\n41\n20\n46\n100\n71\n1\n1\na\n"
                           "1001\nACAD\n1000\nACAD_MTEXT_COLUMN_INFO_BEGIN\n1070\n75\n1070\n") +
               type +
               "\n1070\n48\n1040\n20.0\n1070\n49\n1040\n2.0\n1000\nACAD_MTEXT_COLUMN_INFO_END\n"
               "1000\nACAD_MTEXT_COLUMNS_BEGIN\n1070\n47\n1070\n2\n1005\n71\n"
               "1000\nACAD_MTEXT_COLUMNS_END\n";
    };
    const std::string second = "0\nMTEXT\n5\n71\n10\n22\n20\n0\n40\n1\n41\n64\n71\n1\n1\nb\n";
    const std::string other = "0\nMTEXT\n5\n72\n10\n44\n20\n0\n40\n1\n41\n64\n71\n1\n1\nc\n";
    const struct {
        const char* name;
        std::string entities;
        std::vector<double> want;
    } cases[] = {
        {"static columns", first("1") + second + other, {20, 20, 64}},
        // Written before the first one: found all the same.
        {"listed later", second + first("1"), {20, 20}},
        {"dynamic columns flow on inside the first one", first("2") + second, {20, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWidths s;
        DrawTab(Parse(InEntities(c.entities)), 0, s);
        EXPECT_EQ(s.widths, c.want);
    }
}
