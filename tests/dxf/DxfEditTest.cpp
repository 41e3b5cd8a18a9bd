// An edited and re-parsed document equals a fresh parse of the same text.

#include "DxfTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Parses the edited buffer's bytes from scratch, so every comparison sets the incremental result
// against a clean parse.
TDxfDocument Fresh(const TDxfDocument& edited) {
    return Parse(edited.dxf.Bytes());
}

TEST(DxfEdit, ReparseAfterEditsEqualsAFreshParse) {
    TDxfDocument d;
    ASSERT_EQ(
        d.openfilewithname(std::string(ORVANTIS_DXF_CORPUS) + "/ezdxf-examples/hatches_1.dxf"),
        TDxfLoadResult::Ok);
    // Four or more objects are needed because polys[0] and polys[1] are used below.
    ASSERT_GT(d.anzpoly, 3);
    // Overwrite a value, insert a new object before the end of ENTITIES, delete an object.
    const tpoly first = d.polys[0];
    // layerlinenr is the index of the line that holds the layer value. Replace overwrites only
    // that line, and processdxf must run before polys is read again.
    d.dxf.Replace(std::size_t(first.layerlinenr), "EDITED");
    d.processdxf();
    EXPECT_EQ(Dump(d), Dump(Fresh(d)));
    EXPECT_EQ(d.polys[0].layer, "EDITED");

    const std::vector<std::string_view> circle = {"0", "CIRCLE", "8", "NEW", "10",
                                                  "1", "20",     "2", "40",  "3"};
    const int before = d.anzpoly;
    // The new circle goes in at insertlinepos, before the end of ENTITIES. It is five code/value
    // pairs: kind, layer, centre x and y, and radius.
    d.dxf.Insert(std::size_t(d.insertlinepos), circle);
    d.processdxf();
    EXPECT_EQ(d.anzpoly, before + 1);
    EXPECT_EQ(Dump(d), Dump(Fresh(d)));

    // This is a copy, taken before Erase, because processdxf rebuilds polys.
    const tpoly second = d.polys[1];
    d.dxf.Erase(std::size_t(second.linefrom), std::size_t(second.linebis));
    d.processdxf();
    // After one insertion and one deletion the count is back to what it was before the insertion.
    EXPECT_EQ(d.anzpoly, before);
    EXPECT_EQ(Dump(d), Dump(Fresh(d)));
}

TEST(DxfEdit, UnchangedLinesAreWrittenBackByteForByte) {
    // The padded codes "  0" and the value "1.50" must come back as they were written, not
    // normalised.
    const std::string text =
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.50\n  0\nENDSEC\n  0\nEOF";
    TDxfDocument d = Parse(text);
    EXPECT_EQ(d.dxf.Bytes(), text);
    // linex is the line of the first point's x value, "1.50", which becomes "2".
    d.dxf.Replace(std::size_t(d.ps(0)[0].linex), "2");
    d.processdxf();
    EXPECT_EQ(d.dxf.Bytes(),
              "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n2\n  0\nENDSEC\n  0\nEOF");
    EXPECT_EQ(d.ps(0)[0].x, 2);
}

} // namespace

namespace {

struct TValueEdit {
    const char* name;
    const char* entities; ///< inside ENTITIES
    // This index counts the lines of the whole parsed text, the BLOCKS section included.
    int line;             ///< index of the value line to overwrite
    const char* value;
};

class DxfValueEdits : public ::testing::TestWithParam<TValueEdit> {};

TEST_P(DxfValueEdits, ReparseEqualsAFreshParse) {
    const std::string blocks =
        Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n3\nB\n10\n1\n20\n1\n"
               "0\nARC\n5\n40\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n0\nENDBLK\n0\nENDSEC\n");
    TDxfDocument d = Parse(blocks + InEntities(GetParam().entities));
    const std::string before = Dump(d);
    d.dxf.Replace(std::size_t(GetParam().line), GetParam().value);
    d.processdxf();
    const std::string after = Dump(d);
    EXPECT_EQ(after, Dump(Fresh(d)));
    // Every case must change the dump, so an edit that the re-parse ignores fails here instead of
    // passing as equal.
    EXPECT_TRUE(after != before) << "the edit changed nothing";
}

// Line numbers: the block's name is line 9, its ARC's radius line 16; the first object of
// ENTITIES starts at line 38.
INSTANTIATE_TEST_SUITE_P(
    Edits, DxfValueEdits,
    ::testing::Values(
        TValueEdit{"LineCoordinate", "0\nLINE\n5\n50\n8\nA\n10\n1\n20\n2\n11\n3\n21\n4\n", 45, "9"},
        TValueEdit{"Layer", "0\nLINE\n5\n50\n8\nA\n10\n1\n20\n2\n11\n3\n21\n4\n", 43, "B"},
        TValueEdit{"ArcRadius", "0\nLINE\n10\n1\n0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n", 47,
                   "2.5"},
        TValueEdit{"BulgeOfAVertex", "0\nLWPOLYLINE\n10\n0\n20\n0\n42\n0.5\n10\n2\n20\n0\n", 45,
                   "-1"},
        TValueEdit{
            "PolylineVertex",
            "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n3\n20\n3\n0\nSEQEND\n", 51,
            "7"},
        TValueEdit{"TextString", "0\nTEXT\n10\n0\n20\n0\n1\nold\n", 45, "new"},
        TValueEdit{"Handle", "0\nLINE\n5\n50\n10\n1\n", 41, "20"},
        TValueEdit{"CodeLine", "0\nLINE\n10\n1\n20\n2\n", 40, "11"},
        TValueEdit{"KindName", "0\nLINE\n10\n1\n20\n2\n", 39, "CIRCLE"},
        TValueEdit{"BlockArcRadius", "0\nLINE\n10\n1\n", 16, "4"},
        TValueEdit{"OutsideObjects", "0\nLINE\n10\n1\n", 9, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
