// The walk hands whole arcs to the G-code sink (their ends only) instead of every tessellation
// point. The program must be the one the points give: every corpus drawing and a table of
// small drawings, under the options that change how arcs are written.

#include "CaseNames.h"
#include "DxfTestSupport.h"
#include "dxf/DxfGCode.h"

#include <gtest/gtest.h>

namespace {

/// Passes everything on but takes no whole arcs: the sink gets every point.
class TPointsOnly : public TDxfSink {
public:
    explicit TPointsOnly(TDxfSink& to) : to_(to) {}
    void BeginObject(const TDxfObjectProps& p) override { to_.BeginObject(p); }
    void MoveTo(double x, double y) override { to_.MoveTo(x, y); }
    void LineTo(double x, double y) override { to_.LineTo(x, y); }
    void ArcTo(double x, double y, double cx, double cy, bool cw) override {
        to_.ArcTo(x, y, cx, cy, cw);
    }
    void SetWidth(double w) override { to_.SetWidth(w); }
    void Close() override { to_.Close(); }
    void Fill(TDxfFillKind k) override { to_.Fill(k); }
    void Arrow(double a, double b, double c, double d) override { to_.Arrow(a, b, c, d); }
    void Text(const TDxfTextItem& t) override { to_.Text(t); }
    void EndObject() override { to_.EndObject(); }

protected:
    // This is a reference, so the wrapped sink must outlive the wrapper. Body keeps the G-code
    // sink alive past both wrappers. It is protected so that TArcsOnly can forward to the same
    // sink.
    TDxfSink& to_;
};

/// The same, whole arcs too, but no whole curves: splines and ellipses, which the sink follows
/// within its tolerance instead of through their points, go as points.
class TArcsOnly final : public TPointsOnly {
public:
    using TPointsOnly::TPointsOnly;
    // Passes every argument on unchanged and returns the sink's own answers, so the G-code sink
    // alone decides whether an arc is taken whole.
    bool WholeArcs() const override { return to_.WholeArcs(); }
    bool ArcRest(double x, double y, double cx, double cy, bool cw, double r, double turn,
                 int steps) override {
        return to_.ArcRest(x, y, cx, cy, cw, r, turn, steps);
    }
};

/// The body lines of tab 0, the sink fed through whole arcs or through points only.
std::vector<std::string> Body(const TDxfDocument& d, const TDxfGCodeOptions& o, bool points) {
    TDxfProgramText strs;
    // The index is built once and shared by GetDimension and DrawTab, so both runs walk the
    // document the same way.
    const TDxfWalkIndex index(d);
    TDxfGCodeSink sink(d, o, GetDimension(d, 0, &index), strs);
    // Both wrappers feed the same kind of G-code sink with the same options. The only difference
    // between the two runs is whether WholeArcs and ArcRest reach the sink.
    if (points) {
        TPointsOnly through(sink);
        DrawTab(d, 0, through, &index);
    } else {
        TArcsOnly through(sink);
        DrawTab(d, 0, through, &index);
    }
    // Finish is called only after the wrapper's scope has ended, so whatever the sink still holds
    // goes into strs before the text is split.
    sink.Finish();
    std::vector<std::string> lines;
    // Splits on CRLF. For example, "G0\r\nG1\r\n" gives b=0, e=2, then b=4, e=6, then b=8, which
    // equals the size and stops the loop, yielding "G0" and "G1". Empty text yields no lines.
    for (std::size_t b = 0; b < strs.text.size();) {
        const std::size_t e = strs.text.find("\r\n", b);
        lines.push_back(strs.text.substr(b, e - b));
        b = e + 2;
    }
    return lines;
}

// Pairs a label, printed in failure messages, with a function that changes a default-constructed
// option set.
struct TOptionSet {
    const char* name;
    void (*set)(TDxfGCodeOptions&);
};

const TOptionSet optionSets[] = {
    {"defaults", [](TDxfGCodeOptions&) {}},
    {"relative", [](TDxfGCodeOptions& o) { o.relativekoordinaten = true; }},
    {"mirror_width_start",
     [](TDxfGCodeOptions& o) {
         o.DoInvertXCoordinates = true;
         o.sizemode = TDxfSizeMode::SetWidth;
         o.breite = 37;
         o.setstart = true;
         o.xstarted = 5;
     }},
    {"absolute_centres_lead_in_no_duplicate_rule",
     [](TDxfGCodeOptions& o) {
         o.mainformabsolutecheckchecked = true;
         o.doanschnitt = true;
         o.DoNotCreateDoubleCoordCheck = false;
     }},
    {"two_decimals_free_numbers",
     [](TDxfGCodeOptions& o) {
         o.nachkomma = 2;
         o.setnachkomma = false;
     }},
};

// Compares the two programs under every option set, labelling each failure with the drawing, the
// set and the line index.
void ExpectSameProgram(const TDxfDocument& d, const std::string& what) {
    for (const TOptionSet& set : optionSets) {
        // Each set starts from fresh defaults, so changes made by one set never carry over into
        // the next.
        TDxfGCodeOptions o;
        set.set(o);
        const std::vector<std::string> whole = Body(d, o, false), points = Body(d, o, true);
        // The sizes are checked first so the line loop indexes both vectors in range. ASSERT ends
        // ExpectSameProgram at the first mismatch instead of reporting every later line that
        // shifted.
        ASSERT_EQ(whole.size(), points.size()) << what << ", " << set.name;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], points[i]) << what << ", " << set.name << ", line " << i;
    }
}

// ---- small drawings ------------------------------------------------------------------------

struct TArcCase {
    const char* name;
    const char* entities; ///< groups as in Groups()
};

// The entries probe edge cases of arcs: spans that wrap past zero degrees, spans close to a full
// turn, a tiny span, a far-off centre, circles, a flipped extrusion, an ellipse of ratio 1 over a
// full 2π, bulges of both signs, and arcs that share end points. A bulge of 0.41421356… is
// tan(90°/4), so each segment of two_bulges_on_one_circle is a quarter of the unit circle: (1,0)
// to (0,1) to (-1,0).
const TArcCase arcCases[] = {
    {"arc_across_0_degrees", "0\nARC\n8\n0\n10\n3\n20\n4\n40\n2.5\n50\n300\n51\n40\n"},
    {"arc_of_almost_a_whole_turn", "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n0\n51\n359.99\n"},
    {"arc_within_a_hair_of_a_whole_turn",
     "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n0\n51\n359.9999999\n"},
    {"tiny_arc", "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n10\n51\n10.0000001\n"},
    {"arc_far_from_the_origin", "0\nARC\n8\n0\n10\n1e9\n20\n0\n40\n0.5\n50\n0\n51\n90\n"},
    {"circle", "0\nCIRCLE\n8\n0\n10\n10\n20\n10\n40\n5\n"},
    {"circle_then_arc_on_it",
     "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n5\n0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n0\n51\n90\n"},
    {"flipped_extrusion_arc",
     "0\nARC\n8\n0\n10\n2\n20\n1\n40\n3\n50\n20\n51\n110\n210\n0\n220\n0\n230\n-1\n"},
    {"circular_ellipse",
     "0\nELLIPSE\n8\n0\n10\n1\n20\n1\n11\n4\n21\n0\n40\n1\n41\n0\n42\n6.283185307179586\n"},
    {"bulges_both_ways",
     "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n42\n0.5\n10\n10\n20\n0\n42\n-1\n10\n10\n"
     "20\n10\n10\n0\n20\n10\n42\n2\n"},
    {"two_bulges_on_one_circle",
     "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n1\n20\n0\n42\n0.41421356237309503\n10\n0\n20\n1\n"
     "42\n0.41421356237309503\n10\n-1\n20\n0\n"},
    {"arcs_meeting_end_to_start", "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n0\nARC\n8\n0\n"
                                  "10\n0\n20\n2\n40\n1\n50\n270\n"
                                  "51\n180\n"},
};

class DxfWholeArcs : public ::testing::TestWithParam<TArcCase> {};

TEST_P(DxfWholeArcs, GiveTheProgramOfThePoints) {
    // Each entity list is wrapped into a drawing by InEntities, parsed, and checked under every
    // option set.
    ExpectSameProgram(Parse(InEntities(GetParam().entities)), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Drawings, DxfWholeArcs, ::testing::ValuesIn(arcCases),
                         [](const auto& info) { return CaseName(info.param.name); });

/// Blocks of arcs inserted turned, mirrored, scaled evenly and unevenly.
TEST(DxfWholeArcs, InsertsKeepTheProgramOfThePoints) {
    // Block B has base point (1,1) and holds an arc, a circle and a two-vertex polyline with a
    // bulge, so every insert below carries all three kinds of arc.
    const std::string blocks = Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n1\n20\n1\n"
                                      "0\nARC\n8\n0\n10\n3\n20\n2\n40\n2\n50\n30\n51\n200\n"
                                      "0\nCIRCLE\n8\n0\n10\n6\n20\n1\n40\n1\n"
                                      "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n0.7\n"
                                      "10\n4\n20\n0\n0\nENDBLK\n0\nENDSEC\n");
    // In order, these inserts are: rotated 33°; mirrored by an x scale of -1; scaled 2 evenly and
    // rotated -71°; scaled 2 by 0.5; and repeated as a 3-by-2 grid spaced 20 apart.
    const char* const inserts[] = {
        "0\nINSERT\n8\n0\n2\nB\n10\n5\n20\n5\n50\n33\n",
        "0\nINSERT\n8\n0\n2\nB\n10\n5\n20\n5\n41\n-1\n",
        "0\nINSERT\n8\n0\n2\nB\n10\n5\n20\n5\n41\n2\n42\n2\n50\n-71\n",
        "0\nINSERT\n8\n0\n2\nB\n10\n5\n20\n5\n41\n2\n42\n0.5\n",
        "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n70\n3\n71\n2\n44\n20\n45\n20\n",
    };
    for (const char* insert : inserts)
        ExpectSameProgram(Parse(blocks + InEntities(insert)), insert);
}

// ---- the corpus ----------------------------------------------------------------------------

class DxfWholeArcsCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfWholeArcsCorpus, GiveTheProgramOfThePoints) {
    TDxfDocument d;
    // The load is asserted first, so a corpus file that cannot be read fails the test instead of
    // comparing two empty programs.
    ASSERT_EQ(d.openfilewithname(DxfCorpusPath(GetParam())), TDxfLoadResult::Ok);
    ExpectSameProgram(d, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, DxfWholeArcsCorpus, ::testing::ValuesIn(DxfCorpusFiles()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
