// The toolpath as a DXF drawing: which records become polylines and vertices.

#include "dxf/ToolpathExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TBackplotLine Record(std::int64_t posvon, int visible, double x, double y, double z,
                     std::uint8_t style = psSolid) {
    TBackplotLine r{};
    r.posvon = posvon;
    // A negative posvon also gives posbis -1; otherwise each record covers the position after its
    // own.
    r.posbis = posvon < 0 ? -1 : posvon + 1;
    r.x = x;
    r.y = y;
    r.z = z;
    r.visible = std::int8_t(visible);
    r.style = style;
    return r;
}

/// The entities between the head and the tail, one "|" per line end.
std::string Entities(const TDynaArray<TBackplotLine>& lines) {
    // Keeps only the text between the ENTITIES header and the fixed trailer, and turns each CRLF
    // into "|". For example, "A\r\nB\r\n" becomes "A|B|", because the ++i skips the '\n'.
    const std::string text = ToolpathDxfText(lines);
    const std::string head = "ENTITIES\r\n";
    const std::string tail = "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    const auto from = text.find(head);
    EXPECT_NE(from, std::string::npos);
    EXPECT_TRUE(text.ends_with(tail));
    std::string body =
        text.substr(from + head.size(), text.size() - tail.size() - from - head.size());
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body.compare(i, 2, "\r\n") == 0) {
            out += '|';
            ++i;
        } else {
            out += body[i];
        }
    }
    return out;
}

std::string Vertex(const std::string& x, const std::string& y, const std::string& z) {
    // Coordinates are passed as strings so the tests match the exact number text that was written.
    return "0|VERTEX|8|0|70|32|10|" + x + "|20|" + y + "|30|" + z + "|";
}
const std::string start = "0|POLYLINE|8|0|70|8|66|1|";
const std::string end = "0|SEQEND|";

TEST(ToolpathExport, AxisCrossAndPenUpMovesAreNotWritten) {
    TDynaArray<TBackplotLine> lines;
    // A record with posvon -1 and one with visible 0 are both left out, so nothing at all is
    // written.
    lines.Add(Record(-1, 1, 1000, 0, 0));
    lines.Add(Record(0, 0, 5, 5, 0));
    lines.Add(Record(3, 0, 6, 6, 0));
    EXPECT_EQ(Entities(lines), "");
}

TEST(ToolpathExport, RapidMovesSeparateThePolylines) {
    TDynaArray<TBackplotLine> lines;
    lines.Add(Record(0, 1, 1, 0, 0));        // feed from the origin
    lines.Add(Record(3, 1, 5, 0, 0, psDot)); // drawn rapid move
    lines.Add(Record(6, 1, 5, 2, 0));        // starts at the rapid's end point
    // The first polyline starts at the origin, where the feed came from. The dotted rapid is not
    // written itself, but the next polyline starts at its end point, (5,0).
    EXPECT_EQ(Entities(lines), start + Vertex("0", "0", "0") + Vertex("1", "0", "0") + end + start +
                                   Vertex("5", "0", "0") + Vertex("5", "2", "0") + end);
}

TEST(ToolpathExport, ANonFinitePointEndsThePolyline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TDynaArray<TBackplotLine> lines;
    lines.Add(Record(0, 1, 1, 0, 0));
    lines.Add(Record(3, 1, nan, 0, 0));
    lines.Add(Record(6, 1, 2, 0, 0)); // comes from an unknown point: nothing to draw
    lines.Add(Record(9, 1, 3, 0, 0));
    lines.Add(Record(9, 1, 4, INFINITY, 0));
    // The NaN record ends the first polyline. The record at (2,0) only supplies a start point, the
    // one at (3,0) draws to it, and the infinite y closes that second polyline.
    EXPECT_EQ(Entities(lines), start + Vertex("0", "0", "0") + Vertex("1", "0", "0") + end + start +
                                   Vertex("2", "0", "0") + Vertex("3", "0", "0") + end);
}

TEST(ToolpathExport, DisplayedPointAddsUvwAndTurnsByRotaryAxes) {
    TDynaArray<TBackplotLine> lines;
    TBackplotLine r = Record(0, 1, 1, 2, 3);
    r.u = 1;
    r.v = 1;
    r.w = 1;
    lines.Add(r);
    r = Record(4, 1, 0, 1, 0);
    // u, v and w are added to x, y and z, so (1,2,3) becomes (2,3,4). Here y comes out as about
    // 6.12e-17 rather than 0, because cos 90° in double is not exactly zero.
    r.c = 90; // (0, 1) turned by 90 degrees about Z: (-1, 0)
    lines.Add(r);
    const std::string text = Entities(lines);
    EXPECT_NE(text.find(Vertex("2", "3", "4")), std::string::npos) << text;
    EXPECT_NE(text.find("|10|-1|20|0.0000000000000000612"), std::string::npos) << text;
}

TEST(ToolpathExport, AFileThatCannotBeWrittenIsReported) {
    TTempDir dir;
    TDynaArray<TBackplotLine> lines;
    EXPECT_EQ(ExportToolpathDxf(lines, dir.File("missing/out.dxf")), TWriteResult::CannotCreate);
    // A path that names a directory cannot be created as a file either.
    EXPECT_EQ(ExportToolpathDxf(lines, dir.path().string()), TWriteResult::CannotCreate);
    ASSERT_EQ(ExportToolpathDxf(lines, dir.File("out.dxf")), TWriteResult::Ok);
    EXPECT_EQ(ReadFile(dir.File("out.dxf")), ToolpathDxfText(lines));
    EXPECT_EQ(dir.Entries().size(), 1u); // no temporary file left behind
}

TEST(ToolpathExport, LargeToolpathsAreWrittenInChunks) {
    TDynaArray<TBackplotLine> lines;
    // 40000 records give more text than one chunk holds, so the writer must call the callback
    // several times.
    for (int i = 0; i < 40000; ++i)
        lines.Add(Record(i, 1, i * 0.5, 1.25, -3));
    std::size_t chunks = 0, bytes = 0;
    ASSERT_TRUE(WriteToolpathDxf(lines, [&](const unsigned char*, std::size_t len) {
        ++chunks;
        bytes += len;
        return true;
    }));
    EXPECT_GT(chunks, 1u);
    EXPECT_EQ(bytes, ToolpathDxfText(lines).size());
    int refused = 0;
    // A callback that refuses stops the write after the first chunk, and WriteToolpathDxf then
    // returns false.
    EXPECT_FALSE(WriteToolpathDxf(lines, [&](const unsigned char*, std::size_t) {
        ++refused;
        return false;
    }));
    EXPECT_EQ(refused, 1);
}

} // namespace
