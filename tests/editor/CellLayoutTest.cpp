/*
 * Tests TCellLayout, which lays out the bytes of a TEditBuffer, from its view start posy onward,
 * in a grid pw columns wide. It stops at the rows that fit or at maxbuf bytes. Each cell holds the
 * byte's offset plus one, or 0 when empty. The same layout then turns caret steps, scrolling and
 * clicks into new offsets. TGrid builds a buffer and runs LayOut once. A test that changes the
 * document's fields must call LayOut again before it reads the layout.
 */
#include "editor/CellLayout.h"
#include "editor/EditBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A buffer holding `text` with the caret at `caret`, laid out `pw` columns by `rows` rows.
struct TGrid {
    TEditBuffer doc;
    TCellLayout lay;
    // rph and fitRows get the same value here. StopsAtTheRowsThatFit lowers only fitRows to show
    // that it alone can cut the rows.
    TGrid(const std::string& text, int pw, int rows, std::int64_t caret = 0) {
        doc.insertText(text);
        doc.curx = doc.markx = caret;
        doc.posy = 0;
        lay.pw = pw;
        lay.rph = lay.fitRows = rows;
        lay.LayOut(doc);
    }
    /// Row `r` as the offsets of its cells ("." for an empty cell), e.g. "0 1 1 3 .".
    std::string Row(int r) const {
        std::string s;
        for (int c = 0; c < lay.pw; ++c) {
            if (c) s += ' ';
            const std::int64_t v = lay.cell(r, c);
            // A stored 0 means an empty cell, so a real offset is stored as offset + 1 and shown
            // here minus one.
            s += v ? std::to_string(v - 1) : ".";
        }
        return s;
    }
};

// ---- where the bytes go ----------------------------------------------------------------------

struct TLayoutCase {
    const char* name;
    std::string text;
    int pw;
    std::vector<std::string> rows; ///< the first rows, as TGrid::Row writes them
    int endr, endc;                ///< the cell behind the text's end
};

class CellLayoutTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(CellLayoutTest, PutsEveryByteInItsCell) {
    const TLayoutCase& c = GetParam();
    // Six rows are enough that no case below is cut off by the row limit.
    TGrid g(c.text, c.pw, 6);
    for (std::size_t r = 0; r < c.rows.size(); ++r)
        EXPECT_EQ(g.Row(int(r)), c.rows[r]) << "row " << r;
    EXPECT_EQ(g.lay.endr, c.endr);
    EXPECT_EQ(g.lay.endc, c.endc);
    // For the empty text this expects -1: nothing was laid out.
    EXPECT_EQ(g.lay.maxshowedpos, std::int64_t(c.text.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    , CellLayoutTest,
    ::testing::Values(
        TLayoutCase{"Plain", "AB\nC", 4, {"0 1 2 .", "3 . . ."}, 1, 1},
        // a TAB fills its cells up to the next multiple of 8
        TLayoutCase{"TabStops", "A\tB", 10, {"0 1 1 1 1 1 1 1 2 ."}, 0, 9},
        TLayoutCase{"TabAtAStop", "\t\tX", 18, {"0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 2 ."}, 0, 17},
        // the LF of a CR LF pair sits where the next row's first byte goes: a last one shows
        // in that cell, any other is covered by the byte after it
        TLayoutCase{"CrLfIsOneBreak", "A\r\nB\r\n", 3, {"0 1 .", "3 4 .", "5 . ."}, 2, 0},
        TLayoutCase{"LoneCrAndLoneLf", "A\rB\nC", 3, {"0 1 .", "2 3 .", "4 . ."}, 2, 1},
        TLayoutCase{"TwoLfAreTwoRows", "\n\nA", 2, {"0 .", "1 .", "2 ."}, 2, 1},
        // a row longer than the grid wraps
        TLayoutCase{"LongLineWraps", "ABCDEFG", 3, {"0 1 2", "3 4 5", "6 . ."}, 2, 1},
        TLayoutCase{"WrapAtABreak", "ABC\nD", 3, {"0 1 2", "3 . .", "4 . ."}, 2, 1},
        // bytes above 127 are one cell each, like any other
        TLayoutCase{"Latin1Bytes", "\xe4\xf6\xfc\xdf", 5, {"0 1 2 3 ."}, 0, 4},
        TLayoutCase{"Empty", "", 3, {". . ."}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellLayout, StopsAtTheRowsThatFit) {
    TGrid g("A\nB\nC\nD\n", 4, 3);
    // Rows "A\n", "B\n" and "C\n" fill the 3 rows, so offset 5, C's LF, is the last one shown.
    EXPECT_EQ(g.lay.ph, 3);
    EXPECT_EQ(g.lay.maxshowedpos, 5); // "C\n" is the last row shown
    EXPECT_EQ(g.lay.endr, -1);        // the end was not reached
    g.lay.fitRows = 2;                // the third row's pixels do not fit
    g.lay.LayOut(g.doc);
    EXPECT_EQ(g.lay.ph, 2);
    EXPECT_EQ(g.lay.maxshowedpos, 3);
}

TEST(CellLayout, LaysOutAtMostMaxbufBytes) {
    // A width of 4096 columns means no row break is needed; only the maxbuf limit stops the
    // layout.
    TGrid g(std::string(TCellLayout::maxbuf + 50, 'x'), 4096, 10);
    EXPECT_TRUE(g.lay.prematureend);
    EXPECT_EQ(g.lay.maxshowedpos, TCellLayout::maxbuf - 1);
}

TEST(CellLayout, ClampsTheViewAndTheCaretIntoTheText) {
    // Positions outside the text are clamped: the view start and caret to the size, 2, and the
    // anchor to 0.
    TGrid g("AB", 4, 2);
    g.doc.posy = 10;
    g.doc.curx = 7;
    g.doc.markx = -3;
    g.lay.LayOut(g.doc);
    EXPECT_EQ(g.doc.posy, 2);
    EXPECT_EQ(g.doc.curx, 2);
    EXPECT_EQ(g.doc.markx, 0);
}

TEST(CellLayout, TellsTheSinkEveryCellAndRowEnd) {
    struct TRecorder : TCellSink {
        std::string log;
        void Cell(std::int64_t offset, unsigned char byte, int row, int col) override {
            log += std::to_string(offset) + ':' + char(byte == '\n' ? 'n' : byte) + '@' +
                   std::to_string(row) + ',' + std::to_string(col) + ' ';
        }
        void RowEnded() override { log += "| "; }
    } sink;
    // Width 2 makes "CDE" wrap, so E gets a row of its own. The log shows no row end after the
    // last row.
    TGrid g("AB\nCDE", 2, 4);
    g.lay.LayOut(g.doc, &sink);
    EXPECT_EQ(sink.log, "0:A@0,0 1:B@0,1 | 2:n@1,0 | 3:C@2,0 4:D@2,1 | 5:E@3,0 ");
}

// ---- the caret ---------------------------------------------------------------------------------

TEST(CellLayout, CaretCellAndTheCellBehindTheEnd) {
    // Caret 4 is C, the first byte after CR LF, so it sits at row 1, column 0.
    TGrid g("AB\r\nCD", 4, 3, 4);
    EXPECT_TRUE(g.lay.pxfound);
    EXPECT_EQ(g.lay.py, 1);
    EXPECT_EQ(g.lay.px, 0);
    g.doc.curx = 6; // behind the last byte
    g.lay.LayOut(g.doc);
    // A caret behind the last byte has no cell of its own, yet it counts as on screen at the end
    // cell, row 1, column 2.
    EXPECT_FALSE(g.lay.pxfound);
    EXPECT_TRUE(g.lay.CaretOnScreen(g.doc));
    EXPECT_EQ(g.lay.py, 1);
    EXPECT_EQ(g.lay.px, 2);
}

enum class TStep { Right, Left, Down, Up };

struct TStepCase {
    const char* name;
    std::string text;
    int pw;
    std::int64_t from;
    TStep step;
    std::int64_t to;
};

class CaretStepTest : public ::testing::TestWithParam<TStepCase> {};

TEST_P(CaretStepTest, LandsOnTheRightByte) {
    const TStepCase& c = GetParam();
    // Five rows leave room for every case, so no step needs to scroll.
    TGrid g(c.text, c.pw, 5, c.from);
    switch (c.step) {
    case TStep::Right:
        g.lay.GoRight(g.doc);
        break;
    case TStep::Left:
        g.lay.GoLeft(g.doc);
        break;
    case TStep::Down:
        g.lay.MoveDown(g.doc);
        break;
    case TStep::Up:
        g.lay.MoveUp(g.doc);
        break;
    }
    EXPECT_EQ(g.doc.curx, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    , CaretStepTest,
    ::testing::Values(TStepCase{"RightOneByte", "ABC", 8, 0, TStep::Right, 1},
                      TStepCase{"RightOverCrLfAsOne", "A\r\nB", 8, 1, TStep::Right, 3},
                      TStepCase{"RightOverATab", "\tX", 16, 0, TStep::Right, 1},
                      TStepCase{"RightStopsAtTheEnd", "AB", 8, 2, TStep::Right, 2},
                      TStepCase{"RightIntoTheWrappedRow", "ABCD", 2, 1, TStep::Right, 2},
                      TStepCase{"LeftOverCrLfAsOne", "A\r\nB", 8, 3, TStep::Left, 1},
                      TStepCase{"LeftToTheRowAbove", "AB\nC", 8, 3, TStep::Left, 2},
                      TStepCase{"LeftAtTheStart", "AB", 8, 0, TStep::Left, 0},
                      TStepCase{"LeftOverALatin1Byte", "\xe4\xf6", 8, 2, TStep::Left, 1},
                      TStepCase{"DownKeepsTheColumn", "ABC\nDEF", 8, 2, TStep::Down, 6},
                      TStepCase{"DownToAShorterRow", "ABCD\nE\n", 8, 3, TStep::Down, 6},
                      TStepCase{"DownBehindALastBreak", "AB\n", 8, 1, TStep::Down, 3},
                      TStepCase{"DownOnTheLastRowStays", "AB", 8, 1, TStep::Down, 1},
                      TStepCase{"DownAfterATab", "\tA\n12345678B", 16, 1, TStep::Down, 11},
                      TStepCase{"UpKeepsTheColumn", "ABC\nDEF", 8, 5, TStep::Up, 1},
                      TStepCase{"UpToAShorterRow", "A\nBCD", 8, 4, TStep::Up, 1},
                      TStepCase{"UpOnTheFirstRowStays", "AB", 8, 1, TStep::Up, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellLayout, UpOnTheTopRowScrollsTheViewUp) {
    // Only the rows from posy 6 count as the top. MoveUp there moves the view to the start of the
    // row above, 3, and the caret to 3.
    TGrid g("AB\nCD\nEF", 8, 2);
    g.doc.posy = 6;
    g.doc.curx = 7;
    g.lay.MoveUp(g.doc);
    EXPECT_EQ(g.doc.posy, 3);
    EXPECT_EQ(g.doc.curx, 3);
}

TEST(CellLayout, DownOnTheLastRowScrollsTheViewDown) {
    // With two rows shown, B's row is the last one. Moving down to C at 4 pushes the view start to
    // 2.
    TGrid g("A\nB\nC\nD\n", 8, 2, 2);
    g.lay.MoveDown(g.doc);
    EXPECT_EQ(g.doc.curx, 4);
    EXPECT_EQ(g.doc.posy, 2); // the caret's row is inside the window again
}

TEST(CellLayout, ScrollUpLineFindsTheRowAbove) {
    TGrid g("AB\r\nCD\r\nEF", 8, 3);
    g.doc.posy = 8;
    g.lay.ScrollUpLine(g.doc);
    EXPECT_EQ(g.doc.posy, 4);
    g.lay.ScrollUpLine(g.doc);
    EXPECT_EQ(g.doc.posy, 0);
    g.lay.ScrollUpLine(g.doc);
    EXPECT_EQ(g.doc.posy, 0);
    // Offset 6 lies in "CD\r\n", which starts at 4. Offset 3 is the LF of the first CR LF, so its
    // line starts at 0.
    EXPECT_EQ(g.lay.LineStartBefore(g.doc, 6), 4);
    EXPECT_EQ(g.lay.LineStartBefore(g.doc, 3), 0); // the LF belongs to its CR
}

// ---- a click -----------------------------------------------------------------------------------

struct TClickCase {
    const char* name;
    int row, col;
    std::int64_t offset;
};

class OffsetAtTest : public ::testing::TestWithParam<TClickCase> {};

TEST_P(OffsetAtTest, PutsTheCaretWhereTheClickWas) {
    const TClickCase& c = GetParam();
    // Offsets: A0, B1, TAB2 in columns 2 to 7, C3 at column 8, CR4, LF5, D6, E7, LF8 at row 1
    // column 2, F9. The size is 10, so clicks past the text give 10.
    TGrid g("AB\tC\r\nDE\nF", 12, 6);
    EXPECT_EQ(g.lay.OffsetAt(g.doc, c.row, c.col), c.offset);
}

INSTANTIATE_TEST_SUITE_P(, OffsetAtTest,
                         ::testing::Values(TClickCase{"OnAByte", 0, 1, 1},
                                           TClickCase{"InsideATab", 0, 5, 2},
                                           TClickCase{"RightOfARowsEnd", 1, 9, 8},
                                           TClickCase{"OnTheLastRowsByte", 2, 0, 9},
                                           TClickCase{"RightOfTheTextsEnd", 2, 4, 10},
                                           TClickCase{"BelowTheText", 5, 0, 10},
                                           TClickCase{"LeftOfTheGrid", 1, -3, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
