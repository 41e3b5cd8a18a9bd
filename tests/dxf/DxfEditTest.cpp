// An edited and re-parsed document equals a fresh parse of the same text.

#include "DxfTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TDxfDocument Fresh(const TDxfDocument& edited) {
    return Parse(edited.dxf.Bytes());
}

TEST(DxfEdit, ReparseAfterEditsEqualsAFreshParse) {
    TDxfDocument d;
    ASSERT_EQ(
        d.openfilewithname(std::string(ORVANTIS_DXF_CORPUS) + "/ezdxf-examples/hatches_1.dxf"),
        TDxfLoadResult::Ok);
    ASSERT_GT(d.anzpoly, 3);
    // Overwrite a value, insert a new object before the end of ENTITIES, delete an object.
    const tpoly first = d.polys[0];
    d.dxf.Replace(std::size_t(first.layerlinenr), "EDITED");
    d.processdxf();
    EXPECT_EQ(Dump(d), Dump(Fresh(d)));
    EXPECT_EQ(d.polys[0].layer, "EDITED");

    const std::vector<std::string_view> circle = {"0", "CIRCLE", "8", "NEW", "10",
                                                  "1", "20",     "2", "40",  "3"};
    const int before = d.anzpoly;
    d.dxf.Insert(std::size_t(d.insertlinepos), circle);
    d.processdxf();
    EXPECT_EQ(d.anzpoly, before + 1);
    EXPECT_EQ(Dump(d), Dump(Fresh(d)));

    const tpoly second = d.polys[1];
    d.dxf.Erase(std::size_t(second.linefrom), std::size_t(second.linebis));
    d.processdxf();
    EXPECT_EQ(d.anzpoly, before);
    EXPECT_EQ(Dump(d), Dump(Fresh(d)));
}

TEST(DxfEdit, UnchangedLinesAreWrittenBackByteForByte) {
    const std::string text =
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.50\n  0\nENDSEC\n  0\nEOF";
    TDxfDocument d = Parse(text);
    EXPECT_EQ(d.dxf.Bytes(), text);
    d.dxf.Replace(std::size_t(d.ps(0)[0].linex), "2");
    d.processdxf();
    EXPECT_EQ(d.dxf.Bytes(),
              "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n2\n  0\nENDSEC\n  0\nEOF");
    EXPECT_EQ(d.ps(0)[0].x, 2);
}

} // namespace
