// The caret's line counted from the start of the document, against a plain count of the
// line ends before it, through edits, undo and a count made on a thread of its own.

#include "editor/LineIndex.h"
#include "editor/EditBuffer.h"

#include "CaseNames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

/// Line number (1-based) of every offset 0 … size: one more than the line ends before it;
/// a CR LF pair ends its line at the LF.
std::vector<std::int64_t> ReferenceLines(const std::string& t) {
    std::vector<std::int64_t> lines(t.size() + 1);
    std::int64_t n = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
        lines[i] = n;
        if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))) ++n;
    }
    lines[t.size()] = n;
    return lines;
}

struct TSmallCase {
    const char* name;
    const char* text;
};

class LineIndexSmallTest : public ::testing::TestWithParam<TSmallCase> {};

TEST_P(LineIndexSmallTest, EveryOffsetHasTheLineOfAPlainCount) {
    TEditBuffer doc;
    const std::string text = GetParam().text;
    doc.insertText(text);
    const auto expected = ReferenceLines(text);
    for (std::int64_t pos = 0; pos <= std::int64_t(text.size()); ++pos)
        EXPECT_EQ(doc.LineNumberAt(pos), expected[pos]) << "at " << pos;
    // the line cursor numbers the same lines
    doc.FirstLine();
    while (doc.NextLine())
        EXPECT_EQ(doc.LineNumberAt(doc.olpos()), doc.alinenr() + 1) << "at " << doc.olpos();
}

const TSmallCase smallCases[] = {
    {"empty", ""},
    {"one line without end", "G1 X1"},
    {"LF", "G1 X1\nG1 X2\n\nG1 X3"},
    {"CR LF", "G1 X1\r\nG1 X2\r\n\r\nG1 X3\r\n"},
    {"lone CR", "G1 X1\rG1 X2\r\rG1 X3\r"},
    {"mixed", "A\r\nB\nC\rD\n\rE\r\r\nF"},
    {"only breaks", "\r\n\n\r\r\n\r"},
    {"long line", "N10 G1 X123.456 Y789.012 Z-1.5 F1000 (a comment long enough for sixteen)\r\n"
                  "N20 G1 X1\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Texts, LineIndexSmallTest, ::testing::ValuesIn(smallCases),
                         [](const auto& info) { return CaseName(info.param.name); });

/// A program of `bytes` bytes whose page ends hold a CR LF split by the page boundary, a
/// lone CR, and an LF as the first byte of a page.
std::string PagedProgram(std::size_t bytes) {
    std::string t;
    std::mt19937 rng(7);
    while (t.size() < bytes) {
        t += "N" + std::to_string(t.size() % 9973) + " G1 X" + std::to_string(rng() % 1000);
        switch (rng() % 5) {
        case 0:
            t += "\r";
            break;
        case 1:
            t += "\n";
            break;
        default:
            t += "\r\n";
        }
    }
    t.resize(bytes);
    const std::size_t page = std::size_t(TMemory::pagesize);
    for (std::size_t p = page; p + 1 < bytes; p += page) {
        switch ((p / page) % 3) {
        case 0: // CR LF across the boundary
            t[p - 1] = '\r';
            t[p] = '\n';
            break;
        case 1: // a lone CR at the page end
            t[p - 1] = '\r';
            t[p] = 'G';
            break;
        default: // an LF starting the page
            t[p - 1] = '1';
            t[p] = '\n';
        }
    }
    return t;
}

class LineIndexFileTest : public ::testing::Test {
protected:
    TTempDir dir;
    TEditBuffer doc;
    std::string text; // what the document should hold
    std::mt19937 rng{11};

    void Open(std::size_t bytes) {
        text = PagedProgram(bytes);
        WriteFile(dir.File("big.nc"), text);
        ASSERT_EQ(doc.OpenFileWithName(dir.File("big.nc")), TFileResult::Ok);
    }
    void Check(int samples) {
        ASSERT_EQ(doc.GetAllText(), text);
        const auto expected = ReferenceLines(text);
        std::vector<std::int64_t> at = {0, std::int64_t(text.size())};
        for (int i = 0; i < samples; ++i)
            at.push_back(std::int64_t(rng() % (text.size() + 1)));
        for (std::int64_t p = TMemory::pagesize; p < std::int64_t(text.size()) && at.size() < 400;
             p += 37 * TMemory::pagesize)
            for (std::int64_t d : {-2, -1, 0, 1})
                at.push_back(p + d);
        for (std::int64_t pos : at)
            ASSERT_EQ(doc.LineNumberAt(pos), expected[pos]) << "at " << pos;
    }
    /// Inserts `s` at `pos` (as typing or pasting does) and keeps `text` alike.
    void Insert(std::int64_t pos, const std::string& s) {
        doc.curx = doc.markx = pos;
        ASSERT_TRUE(doc.insertText(s));
        text.insert(std::size_t(pos), s);
    }
    void Delete(std::int64_t pos, std::int64_t len) {
        doc.markx = pos;
        doc.curx = pos + len;
        ASSERT_TRUE(doc.deleteRange());
        text.erase(std::size_t(pos), std::size_t(len));
    }
    void RandomEdit() {
        const std::int64_t page = TMemory::pagesize;
        // near a page boundary half the time: where a CR LF pair can be split or joined
        std::int64_t pos = std::int64_t(rng() % (text.size() + 1));
        if (rng() % 2) pos = std::min<std::int64_t>(std::int64_t(text.size()), pos / page * page);
        static const char* const pieces[] = {"\r", "\n", "\r\n", "G1 X5", "\n\r", "N7\r\nN8\r"};
        switch (rng() % 3) {
        case 0:
        case 1:
            Insert(pos, pieces[rng() % std::size(pieces)]);
            break;
        default: {
            const std::int64_t len = std::min<std::int64_t>(
                std::int64_t(text.size()) - pos,
                rng() % 4 == 0 ? std::int64_t(rng() % (3 * page)) : std::int64_t(rng() % 3 + 1));
            if (len > 0) Delete(pos, len);
        }
        }
    }
};

TEST_F(LineIndexFileTest, CountedOnItsOwnThreadWithEditsDuringTheCount) {
    Open(3 * std::size_t(TLineIndex::syncBytes) + 1234);
    Insert(5000, "\n"); // before the count starts
    EXPECT_GE(doc.LineNumberAt(0), 0);
    Insert(4096 * 20, "\r"); // while it runs (or just after)
    Delete(4096 * 30 - 1, 4096 * 2 + 3);
    doc.WaitForLineNumbers();
    Check(200);
}

TEST_F(LineIndexFileTest, ALargeDeletionDuringTheCount) {
    Open(3 * std::size_t(TLineIndex::syncBytes));
    EXPECT_GE(doc.LineNumberAt(0), 0);
    Delete(1000, std::int64_t(text.size()) - 5000); // most pages end up empty
    Insert(500, "\r");
    doc.WaitForLineNumbers();
    Check(100);
    Insert(999, "\n"); // after the CR left at the end of the first page
    Check(100);
}

TEST_F(LineIndexFileTest, EditsAndUndoKeepTheLineNumbers) {
    Open(std::size_t(TLineIndex::syncBytes) + 40000);
    doc.LineNumberAt(0);
    doc.WaitForLineNumbers();
    Check(50);
    for (int i = 0; i < 150; ++i) {
        RandomEdit();
        Check(20);
    }
    const std::string edited = text;
    while (doc.CanUndo())
        doc.Undo();
    text = PagedProgram(std::size_t(TLineIndex::syncBytes) + 40000);
    Check(100);
    while (doc.CanRedo())
        doc.ReDo();
    text = edited;
    Check(100);
}

// A CR at the end of one page and an LF at the start of the next are one line end: edits
// at the start of the later page change what the earlier one counts.
TEST_F(LineIndexFileTest, ACrLfPairSplitByAPageBoundaryIsOneEnd) {
    Open(std::size_t(TLineIndex::syncBytes) + 40000);
    doc.LineNumberAt(0);
    doc.WaitForLineNumbers();
    const std::int64_t page = TMemory::pagesize;
    Check(20);
    // the page before offset 4 * 4096 ends with a lone CR (PagedProgram): an LF put in
    // front of the next page joins it, deleting the LF again parts it
    Insert(4 * page, "\n");
    Check(50);
    Delete(4 * page, 1);
    Check(50);
    // at 3 * 4096 a CR LF pair is split by the boundary: parting it adds an end
    Delete(3 * page, 1);
    Check(50);
    Insert(3 * page, "\n");
    Check(50);
}

TEST_F(LineIndexFileTest, ANewDocumentForgetsTheOldCount) {
    Open(2 * std::size_t(TLineIndex::syncBytes));
    doc.LineNumberAt(0); // counting; the file goes while it runs
    doc.FileNew();
    text.clear();
    Insert(0, "A\r\nB\r\n");
    Check(5);
    EXPECT_EQ(doc.LineNumberAt(4), 2);
}

TEST(LineIndexCountEnds, SixteenByteStepsAgreeWithByteSteps) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::string t(rng() % 100, 'x');
        for (char& c : t)
            c = "\r\nab"[rng() % 4];
        const auto* b = reinterpret_cast<const unsigned char*>(t.data());
        std::uint64_t plain = 0;
        for (std::size_t k = 0; k < t.size(); ++k)
            plain += t[k] == '\n' || (t[k] == '\r' && k + 1 < t.size() && t[k + 1] != '\n');
        EXPECT_EQ(TLineIndex::CountEnds(b, t.size()), plain) << t.size();
    }
}

} // namespace
