// Properties of objects, the layer and line type tables, texts, tabs and viewports.

#include "dxfeditor/DxfEditor.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <functional>
#include <string>
#include <vector>

namespace {

// Bundles a document with an editor bound to it. The constructor starts an empty drawing; `newer`
// picks the newer format over R12, which the tests below treat as unable to hold line weights,
// true colours or layout tools.
struct TDrawing {
    TDxfDocument doc;
    TDxfEditor ed{doc};
    explicit TDrawing(bool newer) { ed.NewDrawing(newer); }
    void Raw(std::vector<std::string> lines) {
        ed.InsertCode(lines);
        // Inserting raw lines leaves an undo step. Clearing it lets each test count only the steps
        // its own operation makes.
        ed.undos.clear();
    }
    /// The values of every `code` line of object k, in order.
    std::vector<std::string> Values(std::int32_t k, std::string_view code) const {
        // Steps through object k's code/value pairs from `linefrom` to `linebis`. A value is
        // collected only when its code line matches after the leading spaces are stripped, so "
        // 62" and "62" both match "62".
        std::vector<std::string> out;
        const tpoly& p = doc.polys[std::size_t(k)];
        // The bound `i + 1 <= linebis` stops before a code line that would have no value line
        // after it inside the object.
        for (std::int32_t i = p.linefrom; i + 1 <= p.linebis; i += 2) {
            std::string_view c = doc.dxf[std::size_t(i)];
            while (!c.empty() && c.front() == ' ')
                c.remove_prefix(1);
            if (c == code) out.emplace_back(doc.dxf[std::size_t(i + 1)]);
        }
        return out;
    }
    // Returns -1 when no layer has that exact name; callers index `layers` with it only after
    // checking it or asserting it is not negative.
    std::int32_t Layer(std::string_view name) const {
        for (std::size_t i = 0; i < doc.layers.size(); ++i)
            if (doc.layers[i].name == name) return std::int32_t(i);
        return -1;
    }
};

using TStrings = std::vector<std::string>;

// One property operation, the code it writes, and the values it should leave.
struct TPropCase {
    const char* name;
    bool newer;
    std::function<bool(TDxfEditor&)> op;
    const char* code;
    TStrings want; ///< the values of `code` in the R12 polyline or the line afterwards
};

// Makes gtest print only the case name instead of dumping the struct's bytes.
void PrintTo(const TPropCase& c, std::ostream* os) {
    *os << c.name;
}

class DxfProperty : public testing::TestWithParam<TPropCase> {};

// A line without any property lines, a line with all of them and a true colour, and an R12
// polyline (header, two vertices, end marker).
TEST_P(DxfProperty, WritesEveryObjectAndUndoRestoresTheBytes) {
    // The three objects are a bare line, a fully dressed line and a polyline, so one operation
    // must add, replace and, for colour, drop a true colour in a single step.
    const TPropCase& c = GetParam();
    TDrawing d(c.newer);
    d.Raw({"  0", "LINE", "  10", "0", "  20", "0", "  11", "1", "  21", "0"});
    d.Raw({"  0", "LINE",     "  8",  "0", "  6",  "DASHED", " 62",  "3", "370",  "25",
           "420", "16711680", "  10", "0", "  20", "0",      "  11", "1", "  21", "0"});
    // In an R12 drawing this becomes the four-part polyline whose values `want` lists. In a newer
    // drawing only objects 0 and 1 are checked.
    d.ed.AddPolyLine({{0, 0, 0, 0}, {1, 1, 0, 0}}, false);
    d.ed.undos.clear();
    // The snapshot is taken after the undo list is cleared, so a single undo must return exactly
    // to these bytes.
    const std::string before = d.doc.dxf.Bytes();
    d.ed.SelectAll();
    ASSERT_TRUE(c.op(d.ed));
    EXPECT_EQ(d.ed.undos.size(), 1u);
    EXPECT_EQ(d.ed.Selection().size(), 3u);
    // Each line holds the code once, so only the last expected value applies to it.
    EXPECT_EQ(d.Values(0, c.code), TStrings{c.want.back()});
    EXPECT_EQ(d.Values(1, c.code), TStrings{c.want.back()});
    // Only a colour number replaces the true colour.
    EXPECT_EQ(d.Values(1, "420").empty(), std::string_view(c.code) == "62");
    // Only the R12 case has a four-part polyline matching the four entries of `want`.
    if (!c.newer) {
        EXPECT_EQ(d.Values(2, c.code), c.want);
    }
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
}

// The first three cases run on R12, where the polyline's header, both vertices and end marker all
// get the value. Weight runs on a newer drawing because R12 refuses it.
const TPropCase propCases[] = {
    {"layer",
     false,
     [](TDxfEditor& e) { return e.SetLayerForObjects("Teile"); },
     "8",
     {"Teile", "Teile", "Teile", "Teile"}},
    {"color",
     false,
     [](TDxfEditor& e) { return e.SetColorForObjects(256); },
     "62",
     {"256", "256", "256", "256"}},
    {"linetype",
     false,
     [](TDxfEditor& e) { return e.SetLineTypeForObjects("CENTER"); },
     "6",
     {"CENTER", "CENTER", "CENTER", "CENTER"}},
    {"weight", true, [](TDxfEditor& e) { return e.SetLeineWeightForObjects(35); }, "370", {"35"}},
};

// Supplies the case name as the test's suffix.
std::string PropName(const testing::TestParamInfo<TPropCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Objects, DxfProperty, testing::ValuesIn(propCases), PropName);

// Setting a colour on a newer drawing must put the 62 line at offset 4 from the entity start,
// after the entity name and the 100/AcDbEntity pair.
TEST(DxfProperties, TrueColourGoesAndNewerPairsFollowTheEntitySubclass) {
    TDrawing d(true);
    d.ed.AddLine({0, 0, 0}, {1, 1, 0});
    d.ed.undos.clear();
    d.ed.SelectAll();
    ASSERT_TRUE(d.ed.SetColorForObjects(1));
    const tpoly& p = d.doc.polys[0];
    // "100 AcDbEntity" comes right after the entity name; the colour follows it.
    EXPECT_EQ(std::string(d.doc.dxf[std::size_t(p.linefrom + 4)]), " 62");
    // The parsed colour number is updated together with the text lines.
    EXPECT_EQ(d.doc.polys[0].colornr, 1);
}

// Every call here must be refused without leaving an undo step. This is checked once at the end
// for all of them.
TEST(DxfProperties, RefusedChanges) {
    TDrawing d(false);
    d.ed.AddLine({0, 0, 0}, {1, 1, 0});
    d.ed.undos.clear();
    d.ed.SelectAll();
    EXPECT_FALSE(d.ed.SetLeineWeightForObjects(35)); // R12 has no line weights
    // The empty name, a blank name, and names holding any of these separators or a tab are each
    // rejected.
    for (const char* bad : {"", " ", "a<b", "a/b", "a:b", "a\"b", "a|b", "a=b", "a\tb"})
        EXPECT_FALSE(d.ed.SetLayerForObjects(bad)) << bad;
    // 256 is accepted by the colour case above, so 300 lies outside the accepted range.
    EXPECT_FALSE(d.ed.SetColorForObjects(300));
    EXPECT_TRUE(d.ed.undos.empty());
}

// A long MTEXT is split into 250-character code 3 chunks, with the rest in code 1. 300 characters
// give one chunk plus 50; 600 give two chunks plus 100.
TEST(DxfProperties, MtextChangeRewritesAndAddsChunks) {
    TDrawing d(true);
    d.ed.AddText({0, 0, 0}, 1, 0, std::string(300, 'a'));
    d.ed.undos.clear();
    ASSERT_EQ(d.Values(0, "3").size(), 1u);
    const std::string before = d.doc.dxf.Bytes();
    ASSERT_TRUE(d.ed.ChangeText(0, std::string(600, 'b')));
    EXPECT_EQ(d.Values(0, "3"), (TStrings{std::string(250, 'b'), std::string(250, 'b')}));
    EXPECT_EQ(d.Values(0, "1"), TStrings{std::string(100, 'b')});
    // A newline becomes the MTEXT paragraph mark, and the now-short text drops every chunk line.
    ASSERT_TRUE(d.ed.ChangeText(0, "x\ny"));
    EXPECT_TRUE(d.Values(0, "3").empty());
    EXPECT_EQ(d.Values(0, "1"), TStrings{"x\\Py"});
    // Each ChangeText made one step, so two undos return to the original bytes.
    d.ed.Rckgngig1Click();
    d.ed.Rckgngig1Click();
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
    // In an R12 drawing the text keeps only its first line.
    TDrawing r(false);
    r.ed.AddText({0, 0, 0}, 1, 0, "old");
    ASSERT_TRUE(r.ed.ChangeText(0, "new\nsecond"));
    EXPECT_EQ(r.Values(0, "1"), TStrings{"new"});
}

// Hiding a layer writes its colour as negative (3 becomes -3), and locking it sets flag bit 4.
// Both are read back through LayerState.
TEST(DxfProperties, LayerDialogValues) {
    TDrawing d(true);
    ASSERT_EQ(d.ed.AddNewLayer("Teile", "Continuous", 25, 3), TDxfEditor::TTableResult::Ok);
    const std::int32_t l = d.Layer("Teile");
    ASSERT_GE(l, 0);
    const std::string before = d.doc.dxf.Bytes();
    TDxfEditor::TLayerChange c = d.ed.LayerState(l);
    EXPECT_EQ(c.color, 3);
    EXPECT_TRUE(c.visible);
    c.visible = false;
    c.locked = true;
    ASSERT_TRUE(d.ed.SetLayer(l, c));
    EXPECT_EQ(d.doc.layers[std::size_t(d.Layer("Teile"))].colornr, -3);
    EXPECT_EQ(d.doc.layers[std::size_t(d.Layer("Teile"))].flag, 4);
    c = d.ed.LayerState(d.Layer("Teile"));
    EXPECT_FALSE(c.visible);
    EXPECT_TRUE(c.locked);
    c.plot = false;
    c.frozen = true;
    ASSERT_TRUE(d.ed.SetLayer(d.Layer("Teile"), c));
    c = d.ed.LayerState(d.Layer("Teile"));
    EXPECT_FALSE(c.plot);
    EXPECT_TRUE(c.frozen);
    // An unchanged state is refused and adds no step, so exactly two undos restore the bytes.
    EXPECT_FALSE(d.ed.SetLayer(d.Layer("Teile"), c)); // nothing differs: no step
    d.ed.Rckgngig1Click();
    d.ed.Rckgngig1Click();
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
}

TEST(DxfProperties, NewLayerAndLineTypeChecks) {
    TDrawing d(true);
    using R = TDxfEditor::TTableResult;
    // " 0 " collides with the default layer 0, so names are compared after trimming. "a*b" and the
    // empty name are rejected.
    EXPECT_EQ(d.ed.AddNewLayer(" 0 ", "Continuous", -3, 1), R::Exists);
    EXPECT_EQ(d.ed.AddNewLayer("a*b", "Continuous", -3, 1), R::BadName);
    EXPECT_EQ(d.ed.AddNewLayer("", "Continuous", -3, 1), R::BadName);
    EXPECT_EQ(d.ed.AddLineStil("Mitte", "-- - --", {6.4, -1.27, 1.27}), R::Ok);
    // "mitte" collides with "Mitte", so line type names are compared without regard to case. An
    // empty dash list is refused.
    EXPECT_EQ(d.ed.AddLineStil("mitte", "", {1}), R::Exists);
    EXPECT_EQ(d.ed.AddLineStil("x", "", {}), R::NoPattern);
    bool found = false;
    for (const TLineType& t : d.doc.linetype)
        if (t.name == "Mitte") {
            found = true;
            EXPECT_EQ(t.parts.size(), 3u);
        }
    EXPECT_TRUE(found);
    // The total length: 8.94.
    const std::string text = d.doc.dxf.Bytes();
    // The 8.94 is 6.4 + 1.27 + 1.27, the sum of the absolute dash lengths. It must appear in CRLF
    // form with a padded " 40" code.
    EXPECT_NE(text.find(" 40\r\n8.94\r\n"), std::string::npos);
}

// Runs in both formats. Opening layout tab 1 creates its viewport as undo steps but must not set
// `changed`.
TEST(DxfProperties, LookingAtALayoutAddsItsViewportWithoutMarkingChanged) {
    for (const bool newer : {false, true}) {
        TDrawing d(newer);
        d.ed.AddLine({0, 0, 0}, {10, 5, 0});
        d.ed.changed = false;
        const std::size_t steps = d.ed.undos.size();
        ASSERT_TRUE(d.ed.SwitchTab(1));
        EXPECT_FALSE(d.ed.changed);
        EXPECT_GT(d.ed.undos.size(), steps);
        std::int32_t viewports = 0;
        for (std::int32_t k = 0; k < d.doc.anzpoly; ++k)
            if (d.doc.polys[std::size_t(k)].isviewport && d.ed.InTab(k)) ++viewports;
        EXPECT_GE(viewports, 1);
        const std::size_t after = d.ed.undos.size();
        // Going back and forth finds the viewport already there and adds nothing.
        d.ed.SwitchTab(0);
        d.ed.SwitchTab(1);
        EXPECT_EQ(d.ed.undos.size(), after); // switching again adds nothing
    }
}

// A file opened, left untouched and saved under a new name must come back byte for byte. This
// includes LF line ends and unpadded codes.
TEST(DxfFiles, SaveKeepsTheBytesAndAFailedSaveKeepsNameAndFlag) {
    TTempDir dir;
    const std::string path = dir.File("a.dxf");
    // LF line ends and odd padding: an untouched save gives them back.
    const std::string text = "0\nSECTION\n2\nENTITIES\n 0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n"
                             "21\n1\n0\nENDSEC\n0\nEOF\n";
    std::ofstream(path, std::ios::binary) << text;
    TDxfDocument doc;
    TDxfEditor ed(doc);
    ASSERT_TRUE(ed.OpenFile(path));
    ASSERT_TRUE(ed.SaveFileUnder(dir.File("b.dxf")));
    std::ifstream in(dir.File("b.dxf"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_EQ(ed.afilename, dir.File("b.dxf"));
    ed.SelectAll();
    ASSERT_TRUE(ed.MoveObjects(1, 0));
    EXPECT_TRUE(ed.changed);
    // A save into a missing folder fails, keeping both the modified flag and the previous file
    // name.
    EXPECT_FALSE(ed.SaveFileUnder(dir.File("no/such/folder/c.dxf")));
    EXPECT_TRUE(ed.changed);
    EXPECT_EQ(ed.afilename, dir.File("b.dxf"));
    // A file that cannot be read leaves the drawing and its undo steps.
    EXPECT_FALSE(ed.OpenFile(dir.File("missing.dxf")));
    EXPECT_EQ(ed.undos.size(), 1u);
    EXPECT_EQ(ed.afilename, dir.File("b.dxf"));
    EXPECT_EQ(doc.anzpoly, 1);
}

} // namespace
