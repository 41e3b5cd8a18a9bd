/*
 * Tests TDxfText, which splits the bytes of a DXF file into lines and writes them back.
 * Parameterized cases cover LF, CR LF, CR and mixed line ends, a UTF-8 byte order mark and empty
 * input. Other tests cover UTF-16 input and edits that leave untouched lines byte for byte. They
 * also check binary DXF read as the same code and value lines as text, truncated binary input, and
 * a failed ReadFile that keeps the old content.
 */
#include "dxf/DxfText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TSplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class DxfTextSplit : public ::testing::TestWithParam<TSplitCase> {};

// Bytes() must give back the input exactly, including the byte order mark and a missing final line
// end, although the lines themselves hold neither.
TEST_P(DxfTextSplit, SplitsLinesAndWritesTheBytesBack) {
    TDxfText t;
    ASSERT_TRUE(t.Assign(GetParam().bytes));
    ASSERT_EQ(t.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(t[i], GetParam().lines[i]) << i;
    EXPECT_EQ(t.Bytes(), GetParam().bytes);
}

// The lambda turns each case's name into the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Ends, DxfTextSplit,
    ::testing::Values(TSplitCase{"LF", "0\nLINE\n", {"0", "LINE"}},
                      TSplitCase{"CRLF", "0\r\nLINE\r\n", {"0", "LINE"}},
                      TSplitCase{"CR", "0\rLINE\r", {"0", "LINE"}},
                      TSplitCase{"NoFinalEnd", "0\r\nLINE", {"0", "LINE"}},
                      TSplitCase{"Mixed", "0\r\nLINE\n8\r\n", {"0", "LINE", "8"}},
                      TSplitCase{"Bom",
                                 "\xEF\xBB\xBF"
                                 "0\r\nEOF\r\n",
                                 {"0", "EOF"}},
                      TSplitCase{"Empty", "", {}}, TSplitCase{"EmptyLines", "\n\n", {"", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfText, Utf16WithByteOrderMarkBecomesUtf8) {
    // The explicit length 10 is needed because the literal holds zero bytes; after the FF FE mark
    // each character is one little-endian 16-bit unit.
    const std::string bytes("\xFF\xFE"
                            "0\0\n\0\xE4\0\n\0",
                            10);
    TDxfText t;
    ASSERT_TRUE(t.Assign(bytes));
    ASSERT_EQ(t.size(), 2u);
    // The single 16-bit unit on the second line comes out as a two-byte UTF-8 sequence.
    EXPECT_EQ(t[1], "\xC3\xA4");
}

TEST(DxfText, EditsKeepUnchangedLinesByteForByte) {
    TDxfText t;
    ASSERT_TRUE(t.Assign("0\nLINE\n8\nA\n"));
    // Replace keeps the line's own LF end, while Insert writes new lines with CR LF.
    t.Replace(3, "B");
    t.Insert(2, std::vector<std::string_view>{"62", "1"});
    EXPECT_EQ(t.Bytes(), "0\nLINE\n62\r\n1\r\n8\nB\n");
    // Erase(2, 3) removes both inserted lines, so both bounds are included.
    t.Erase(2, 3);
    EXPECT_EQ(t.Bytes(), "0\nLINE\n8\nB\n");
    t.Replace(0, t[1]); // a value from the text itself
    EXPECT_EQ(t[0], "LINE");
    // Compact leaves the byte output unchanged; the replaced first line keeps its LF.
    t.Compact();
    EXPECT_EQ(t.Bytes(), "LINE\nLINE\n8\nB\n");
    // A range that starts past the last line removes nothing.
    t.Erase(10, 20); // beyond the text: nothing
    EXPECT_EQ(t.size(), 4u);
}

TEST(DxfText, AppendingAfterALastLineWithoutEndGivesItOne) {
    TDxfText t;
    ASSERT_TRUE(t.Assign("0\nEOF"));
    // The last line had no end; appending gives it CR LF, and the new line gets CR LF too.
    t.PushBack("999");
    EXPECT_EQ(t.Bytes(), "0\nEOF\r\n999\r\n");
}

/// A binary DXF file of (code, value) groups with two-byte codes.
std::string Binary(bool truncate) {
    // The header is given with its length because it ends in a zero byte.
    std::string b("AutoCAD Binary DXF\r\n\x1a\0", 22);
    // Group codes are two bytes, low byte first.
    auto code = [&](int c) {
        b += char(c & 0xFF);
        b += char(c >> 8);
    };
    // Strings are written with their terminating zero byte.
    auto str = [&](const char* s) { b.append(s, std::strlen(s) + 1); };
    code(0), str("SECTION"), code(2), str("ENTITIES");
    code(0), str("LINE"), code(5), str("2A"), code(8), str("L1");
    const double xs[6] = {1.5, 2, 0, 4, 5.25, 0};
    const int codes[6] = {10, 20, 30, 11, 21, 31};
    for (int i = 0; i < 6; ++i) {
        code(codes[i]);
        // Each coordinate is written as the 8 bytes of the double as they lie in memory.
        b.append(reinterpret_cast<const char*>(&xs[i]), 8);
    }
    code(62);
    // Group 62 carries a two-byte integer, here 3.
    b += char(3), b += char(0);
    code(0), str("ENDSEC"), code(0), str("EOF");
    // The last 20 bytes are the 15 bytes of the ENDSEC and EOF groups, the 4 bytes of the 62 group
    // and 1 byte of the 31 coordinate.
    if (truncate) b.resize(b.size() - 20);
    return b;
}

TEST(DxfText, BinaryFilesReadAsTheSameLines) {
    TDxfText t;
    ASSERT_TRUE(t.Assign(Binary(false)));
    EXPECT_EQ(t.kind(), TDxfFileKind::Binary);
    // Doubles read from binary come out in their shortest text form, so 2.0 becomes "2" and 0.0
    // becomes "0".
    const std::vector<std::string> want = {
        "0",  "SECTION", "2",  "ENTITIES", "0",  "LINE",   "5",  "2A", "8",  "L1",
        "10", "1.5",     "20", "2",        "30", "0",      "11", "4",  "21", "5.25",
        "31", "0",       "62", "3",        "0",  "ENDSEC", "0",  "EOF"};
    ASSERT_EQ(t.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(t[i], want[i]) << i;
}

TEST(DxfText, TruncatedBinaryFilesReadWhatTheyCan) {
    TDxfText t;
    ASSERT_TRUE(t.Assign(Binary(true)));
    ASSERT_GE(t.size(), 10u);
    // Only whole code and value pairs are kept, so the line count stays even.
    EXPECT_EQ(t.size() % 2, 0u);
    EXPECT_EQ(t[5], "LINE");
}

TEST(DxfText, ReadFileFailsForAMissingFile) {
    TTempDir dir;
    TDxfText t;
    ASSERT_TRUE(t.Assign("0\nEOF\n"));
    // A failed read returns false and leaves the two lines assigned before.
    EXPECT_FALSE(t.ReadFile(dir.File("missing.dxf")));
    EXPECT_EQ(t.size(), 2u);
}

} // namespace
