/*
 * Tests how TLineCursor splits a TMemory into lines: walking forward with FirstLine and NextLine,
 * backward with PrevLine, and jumping with GetLinenr. For each line the tests check its text, its
 * start offset olpos, the offset lpos where the next line begins, and its 0-based number alinenr.
 * MemoryOf builds a TMemory from a string, and ReadForward collects the lines a cursor yields. A
 * table of byte strings pins how CR, LF, CR LF, NUL and high bytes split. Further tests cover
 * edits between reads, very long lines in a file-backed buffer, and a read failure reported
 * through failed().
 */
#include "editor/LineCursor.h"
#include "editor/Memory.h"
#include "editor/SourceFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One line as the cursor reports it: its text without end bytes, where it starts, and where the
// next line starts.
struct TLine {
    std::string text;
    std::int64_t start, next;
    // The defaulted comparison lets vectors of lines be checked with EXPECT_EQ, and operator<<
    // prints them on a mismatch.
    bool operator==(const TLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TLine& l) {
    return os << "{\"" << l.text << "\", " << l.start << ", " << l.next << "}";
}

std::unique_ptr<TMemory> MemoryOf(const std::string& bytes) {
    // An empty TMemory is filled by one insertion of all bytes at offset 0.
    auto mem = std::make_unique<TMemory>(0, true, nullptr);
    mem->insertdata(0, std::int64_t(bytes.size()), bytes.data());
    return mem;
}

std::vector<TLine> ReadForward(const TMemory& mem) {
    TLineCursor c(&mem);
    std::vector<TLine> lines;
    c.FirstLine();
    while (c.NextLine()) {
        EXPECT_EQ(c.alinenr, std::int64_t(lines.size()));
        lines.push_back({c.line, c.olpos, c.lpos});
    }
    return lines;
}

struct TLineCase {
    const char* name;
    std::string bytes;
    std::vector<TLine> lines;
    // PrintTo makes gtest show the case name instead of the bytes.
    friend void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.name; }
};

class LineEnds : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineEnds, ForwardAndBackwardAgree) {
    const TLineCase& c = GetParam();
    auto mem = MemoryOf(c.bytes);
    EXPECT_EQ(ReadForward(*mem), c.lines);

    // From the last line back to the first, PrevLine gives the same lines and ranges.
    TLineCursor cur(mem.get());
    cur.FirstLine();
    // Once NextLine returns false, the cursor still holds the last line, which is taken as the
    // first entry of back.
    while (cur.NextLine()) {
    }
    std::vector<TLine> back;
    // Empty input has no line, so nothing is held and PrevLine must yield nothing.
    if (!c.lines.empty()) back.push_back({cur.line, cur.olpos, cur.lpos});
    while (cur.PrevLine()) {
        // With four lines, the first PrevLine comes while back holds one entry, so the expected
        // number is 4 - 1 - 1 = 2.
        EXPECT_EQ(cur.alinenr, std::int64_t(c.lines.size() - back.size() - 1));
        back.insert(back.begin(), {cur.line, cur.olpos, cur.lpos});
    }
    EXPECT_EQ(back, c.lines);
}

// For "Mixed": "A" spans 0 to 3 including its CR LF, "B" spans 3 to 5, "C" 5 to 7, and "D" has no
// end, so its next is the size, 8. In "NulIsLeftOut" the NUL is dropped from the text but still
// counted in the offsets, so next is 4.
INSTANTIATE_TEST_SUITE_P(
    , LineEnds,
    ::testing::Values(TLineCase{"Mixed",
                                std::string("A\r\nB\nC\rD"),
                                {{"A", 0, 3}, {"B", 3, 5}, {"C", 5, 7}, {"D", 7, 8}}},
                      TLineCase{"CrLfAtEndMakesNoEmptyLastLine", "A\r\n", {{"A", 0, 3}}},
                      TLineCase{"Empty", "", {}},
                      TLineCase{"EmptyLines", "\n\n", {{"", 0, 1}, {"", 1, 2}}},
                      TLineCase{
                          "TwoCrAreTwoEnds", "A\r\rB", {{"A", 0, 2}, {"", 2, 3}, {"B", 3, 4}}},
                      TLineCase{"LfCrAreTwoEnds", "A\n\rB", {{"A", 0, 2}, {"", 2, 3}, {"B", 3, 4}}},
                      TLineCase{"CrLfLf", "A\r\n\nB", {{"A", 0, 3}, {"", 3, 4}, {"B", 4, 5}}},
                      TLineCase{"LoneCrAtEnd", "A\r", {{"A", 0, 2}}},
                      TLineCase{"NulIsLeftOut",
                                std::string("G\0"
                                            "1\n",
                                            4),
                                {{"G1", 0, 4}}},
                      TLineCase{"Latin1BytesKept", "\xe4\xf6\n", {{"\xe4\xf6", 0, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineCursor, PrevLineAfterLineThreeDeliversLineTwo) {
    auto mem = MemoryOf("N10\r\nN20\r\nN30\r\nN40\r\nN50\r\n");
    TLineCursor c(mem.get());
    ASSERT_TRUE(c.GetLinenr(3));
    EXPECT_EQ(c.line, "N40");
    const auto start3 = c.olpos;
    ASSERT_TRUE(c.PrevLine());
    EXPECT_EQ(c.line, "N30");
    EXPECT_EQ(c.lpos, start3);
    EXPECT_EQ(c.alinenr, 2);
    // reading on forward continues with the following line and the true line number
    ASSERT_TRUE(c.NextLine());
    EXPECT_EQ(c.line, "N40");
    EXPECT_EQ(c.alinenr, 3);
}

TEST(LineCursor, PrevLineStopsAtTheStart) {
    auto mem = MemoryOf("A\nB\n");
    TLineCursor c(mem.get());
    ASSERT_TRUE(c.GetLinenr(0));
    EXPECT_FALSE(c.PrevLine());
    EXPECT_EQ(c.line, "A");
    EXPECT_EQ(c.alinenr, 0);
}

TEST(LineCursor, GetLinenr) {
    auto empty = MemoryOf("");
    TLineCursor c(empty.get());
    EXPECT_FALSE(c.GetLinenr(0));
    auto mem = MemoryOf("A\nB\nC");
    // Attach points the same cursor at a different memory.
    c.Attach(mem.get());
    EXPECT_TRUE(c.GetLinenr(2));
    EXPECT_EQ(c.line, "C");
    // The three lines are numbered 0 to 2, so 3 and -1 are rejected.
    EXPECT_FALSE(c.GetLinenr(3));
    EXPECT_FALSE(c.GetLinenr(-1));
}

TEST(LineCursor, SeesEditsMadeBetweenReads) {
    auto mem = MemoryOf("A\nB\nC\n");
    TLineCursor c(mem.get());
    c.FirstLine();
    ASSERT_TRUE(c.NextLine());
    mem->insertdata(2, 3, "XY\n");
    ASSERT_TRUE(c.NextLine());
    EXPECT_EQ(c.line, "XY");
}

// Lines longer than the read window, and a file whose lines cross page boundaries.
TEST(LineCursor, LongLinesAndPagedFile) {
    TTempDir dir;
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        std::string l = "N" + std::to_string(i) + " G1 X" + std::to_string(i * 3);
        // Four lines (i = 7, 507, 1007, 1507) get 70007 to 71507 extra bytes.
        if (i % 500 == 7) l += std::string(70000 + i, 'Y');
        expected.push_back(l);
        // The ends cycle through CR LF, LF and CR with i % 3. The last line, 1999, ends in LF.
        text += l + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    WriteFile(dir.File("long.nc"), text);
    TSourceFile file;
    ASSERT_TRUE(file.Open(dir.File("long.nc")));
    TMemory mem(file.Size(), false, &file);
    TLineCursor c(&mem);
    c.FirstLine();
    std::vector<std::string> got;
    while (c.NextLine())
        got.push_back(c.line);
    EXPECT_FALSE(c.failed());
    EXPECT_EQ(got, expected);
    // The last line is still held after the forward walk and starts the backward list.
    std::vector<std::string> back{c.line};
    while (c.PrevLine())
        back.insert(back.begin(), c.line);
    EXPECT_EQ(back, expected);
}

TEST(LineCursor, ReadFailureStopsTheWalkAndIsReported) {
    TTempDir dir;
    WriteFile(dir.File("a.nc"), std::string(20000, 'x') + "\n");
    TSourceFile file;
    ASSERT_TRUE(file.Open(dir.File("a.nc")));
    TMemory mem(file.Size(), false, &file);
    // The truncation comes after the TMemory was sized to 20001 bytes. The first line of 20000
    // bytes cannot be read, so NextLine returns false and failed() is set.
    std::filesystem::resize_file(dir.File("a.nc"), 100);
    TLineCursor c(&mem);
    c.FirstLine();
    EXPECT_FALSE(c.NextLine());
    EXPECT_TRUE(c.failed());
}

} // namespace
