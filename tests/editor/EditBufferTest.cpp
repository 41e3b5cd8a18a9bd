/*
 * Tests TEditBuffer: typing and deleting single bytes and how those edits merge into undo records,
 * overwrite, undo groups and redo, the changed flag, the line-by-line rewrite interface, line
 * marking with scrolling, opening files by mapping them, and finding the document's line end.
 * Typing is simulated the way the widget does it: insertchar or deletechar, with the test moving
 * curx itself. The fixture counts OnChange calls, and Last reads the newest undo record.
 */
#include "editor/EditBuffer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class EditBufferTest : public ::testing::Test {
protected:
    TEditBuffer doc;
    int changes = 0;

    void SetUp() override {
        // OnChange is set before any edit so that every change notice is counted.
        doc.OnChange = [this] { ++changes; };
    }
    // An ASSERT_TRUE here returns only from this helper, not from the calling test.
    void Type(const std::string& s) {
        for (char ch : s) {
            ASSERT_TRUE(doc.insertchar(static_cast<unsigned char>(ch)));
            doc.curx++; // the widget moves the caret after each typed byte
        }
    }
    // The caret is stepped left first, and deletechar(true) removes the byte under it as a
    // backspace, which lets consecutive backspaces merge.
    void Backspace(int n) {
        for (int i = 0; i < n; ++i) {
            doc.curx--;
            ASSERT_TRUE(doc.deletechar(true));
        }
    }
    void Load(const std::string& text) {
        doc.insertText(text);
        doc.curx = doc.markx = 0;
    }
    // Precondition: the undo list is not empty.
    const teditundo& Last() { return doc.undolist()[doc.undolist().count() - 1]; }
};

TEST_F(EditBufferTest, TypingARunMakesOneInsertionRecord) {
    Type("N10");
    EXPECT_EQ(doc.GetAllText(), "N10");
    ASSERT_EQ(doc.undolist().count(), 1u);
    EXPECT_EQ(Last().kind, undokind_insert);
    EXPECT_EQ(Last().newlen, 3);
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "");
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_TRUE(doc.CanRedo());
}

TEST_F(EditBufferTest, SingleStepUndoOfATypedRunRemovesTheWholeRun) {
    Type("N10");
    // The typed run is a single record, so even a one-step undo removes all three bytes.
    doc.onlyonestep = true;
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "");
}

TEST_F(EditBufferTest, TypingAgainAtTheEndOfTheRunExtendsTheRecord) {
    Type("G1");
    // Merging depends only on the caret being at the end of the run when typing resumes, not on
    // where it went in between.
    doc.curx = 0; // away …
    doc.curx = 2; // … and back
    Type("X5");
    EXPECT_EQ(doc.undolist().count(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Last().newbytes), Last().newlen), "G1X5");
    doc.curx = 1; // typing elsewhere starts a new record
    Type("0");
    EXPECT_EQ(doc.GetAllText(), "G01X5");
    EXPECT_EQ(doc.undolist().count(), 2u);
}

TEST_F(EditBufferTest, BackspacesMergeAndUndoPutsCaretBehindTheText) {
    Type("G01");
    Backspace(3);
    EXPECT_EQ(doc.GetAllText(), "");
    ASSERT_EQ(doc.undolist().count(), 2u);
    EXPECT_EQ(Last().kind, undokind_delete);
    // Three backspaces merge into one delete record. Undoing it puts caret and anchor behind the
    // restored text, at 3.
    EXPECT_EQ(Last().backspaces, 3);
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "G01");
    EXPECT_EQ(doc.curx, 3);
    EXPECT_EQ(doc.markx, 3);
}

TEST_F(EditBufferTest, DeletePressesMergeAndUndoPutsCaretAtThePosition) {
    Load("G01 X5");
    doc.curx = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.deletechar(false));
    EXPECT_EQ(doc.GetAllText(), "GX5");
    EXPECT_EQ(doc.undolist().count(), 2u);
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "G01 X5");
    // Delete-key presses leave the caret in place, so undo returns it to that position, 1, not
    // behind the text.
    EXPECT_EQ(doc.curx, 1);
}

TEST_F(EditBufferTest, DeleteAtTheEndDoesNothing) {
    Load("AB");
    doc.curx = 2;
    auto before = doc.undolist().count();
    // Delete at the end still reports success but adds no undo record.
    EXPECT_TRUE(doc.deletechar(false));
    EXPECT_EQ(doc.GetAllText(), "AB");
    EXPECT_EQ(doc.undolist().count(), before);
}

TEST_F(EditBufferTest, OverwriteReplacesAndAppendsAtTheEnd) {
    Load("G00");
    doc.overwrite = true;
    doc.curx = 1;
    // "12" overwrites "00", and "3", at the end of the text, is inserted.
    Type("123");
    EXPECT_EQ(doc.GetAllText(), "G123");
    // two replaced bytes in one overwrite record, the byte past the end inserted
    doc.onlyonestep = true;
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "G12");
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "G00");
    // Redo reapplies only the overwrite record, leaving the caret behind it at 3.
    doc.ReDo();
    EXPECT_EQ(doc.GetAllText(), "G12");
    EXPECT_EQ(doc.curx, 3);
}

TEST_F(EditBufferTest, InsertTextMovesCaretAndAnchorBehindIt) {
    Load("AC");
    doc.curx = doc.markx = 1;
    // Caret and anchor both move past the two inserted bytes: 1 + 2 = 3.
    doc.insertText("\r\n");
    EXPECT_EQ(doc.GetAllText(), "A\r\nC");
    EXPECT_EQ(doc.curx, 3);
    EXPECT_EQ(doc.markx, 3);
}

TEST_F(EditBufferTest, DeleteRangeDeletesTheSelectionEitherWay) {
    Load("N10 G1 X5");
    // The anchor lies behind the caret. Deleting 3 to 7 removes " G1 ", and the view start, which
    // was behind the cut, ends at the cut's start, 3.
    doc.posy = 8;
    doc.markx = 7;
    doc.curx = 3;
    ASSERT_TRUE(doc.deleteRange());
    EXPECT_EQ(doc.GetAllText(), "N10X5");
    EXPECT_EQ(doc.curx, 3);
    EXPECT_EQ(doc.markx, 3);
    EXPECT_EQ(doc.posy, 3);
    EXPECT_EQ(Last().toppos, 0);
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "N10 G1 X5");
}

TEST_F(EditBufferTest, SelectAll) {
    Load("abc");
    doc.SelectAll();
    EXPECT_EQ(doc.markx, 0);
    EXPECT_EQ(doc.curx, 3);
    EXPECT_TRUE(doc.IsSomethingSelected());
}

TEST_F(EditBufferTest, TypingAfterUndoDropsTheRedoableRecords) {
    Type("A");
    doc.insertText("BC");
    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    // A new edit after Undo discards the "BC" record that could have been redone.
    Type("x");
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.GetAllText(), "Ax");
}

TEST_F(EditBufferTest, RedoReappliesAGroup) {
    // Both inserts inside the group form one undo step, and redoing it puts the caret at the
    // group's end, 5.
    doc.StartUndoGroup();
    doc.insertText("G1 ");
    doc.insertText("X5");
    doc.EndUndoGroup();
    doc.insertText(" Y6");
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "G1 X5");
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "");
    doc.ReDo();
    EXPECT_EQ(doc.GetAllText(), "G1 X5");
    EXPECT_EQ(doc.curx, 5);
    doc.ReDo();
    EXPECT_EQ(doc.GetAllText(), "G1 X5 Y6");
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(EditBufferTest, ChangedFlagAndOnChange) {
    EXPECT_FALSE(doc.changed);
    Type("A");
    EXPECT_TRUE(doc.changed);
    EXPECT_EQ(changes, 1);
    doc.SetUnChanged(); // as after a save
    doc.Undo();         // undo changes the text again, whatever the record
    EXPECT_TRUE(doc.changed);
    // FileNew clears the text, the undo list and the changed flag together.
    doc.FileNew();
    EXPECT_FALSE(doc.changed);
    EXPECT_EQ(doc.size(), 0);
    EXPECT_FALSE(doc.CanUndo());
}

// A tool run: every line rewritten inside BeginUpdate/EndUpdate is one undo group.
TEST_F(EditBufferTest, RewriteLoopIsOneUndoGroup) {
    std::string text;
    for (int i = 1; i <= 50; ++i)
        text += "G1 X" + std::to_string(i) + "\n";
    text += "M30";
    Load(text);
    doc.BeginUpdate();
    // NextLine steps to the next line and returns false after the last one. line() and ReplaceLine
    // act on the line it stopped at.
    doc.FirstLine();
    int n = 0;
    while (doc.NextLine()) {
        if (doc.line() == "M30")
            ASSERT_TRUE(doc.DeleteLine());
        else
            ASSERT_TRUE(doc.ReplaceLine("N" + std::to_string(++n * 10) + " " + doc.line()));
    }
    doc.EndUpdate();
    EXPECT_EQ(n, 50);
    std::string expected;
    for (int i = 1; i <= 50; ++i)
        expected += "N" + std::to_string(i * 10) + " G1 X" + std::to_string(i) + "\n";
    EXPECT_EQ(doc.GetAllText(), expected);
    // After EndUpdate the caret and the view start are at 0.
    EXPECT_EQ(doc.curx, 0);
    EXPECT_EQ(doc.posy, 0);
    EXPECT_TRUE(doc.changed);

    doc.onlyonestep = true;
    doc.Undo(); // only the last change: the line the last replacement inserted
    EXPECT_NE(doc.GetAllText(), text);
    doc.ReDo();
    doc.onlyonestep = false;
    doc.Undo(); // the whole run
    EXPECT_EQ(doc.GetAllText(), text);
    // The run was one group on top of the load's insert, so undoing it leaves a single record.
    EXPECT_EQ(doc.undonecount(), 1); // only the loading insertion is left
}

TEST_F(EditBufferTest, ReplaceLineOnALastLineWithoutEnd) {
    Load("G0 X0\nM30");
    doc.FirstLine();
    doc.NextLine();
    doc.NextLine();
    ASSERT_EQ(doc.line(), "M30");
    // Replacing a last line that has no end adds the document's own line end, here LF from the
    // first line. The line position then reaches the size, and there is no next line.
    ASSERT_TRUE(doc.ReplaceLine(doc.line()));
    EXPECT_EQ(doc.GetAllText(), "G0 X0\nM30\n"); // the document's own line end
    EXPECT_EQ(doc.lpos(), doc.size());
    EXPECT_FALSE(doc.NextLine());
}

TEST_F(EditBufferTest, MarkLineSelectsTheLineWithoutItsLastEndByte) {
    Load("N10\r\nN20\r\nN30\r\n");
    doc.posy = 12;
    ASSERT_TRUE(doc.GetLinenr(1));
    doc.MarkLine();
    EXPECT_EQ(doc.markx, 5);
    EXPECT_EQ(doc.curx, 9);
    EXPECT_EQ(doc.posy, 5); // scrolled back so the line shows
}

class ShortView : public TEditView {
public:
    std::int64_t LastShownByte() const override { return 20; }
};

TEST_F(EditBufferTest, MarkLineScrollsToALineBelowTheView) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "N" + std::to_string(i) + "0\n";
    Load(text);
    ShortView view;
    doc.SetView(&view);
    ASSERT_TRUE(doc.GetLinenr(8));
    doc.MarkLine();
    EXPECT_EQ(doc.posy, doc.olpos());
    // The view is a local that dies before the fixture's buffer, so it is detached here.
    doc.SetView(nullptr);
}

TEST_F(EditBufferTest, OpenFileMapsWithoutReadingAndFailsCleanly) {
    TTempDir dir;
    const std::string content = PatternBytes(50000);
    WriteFile(dir.File("a.nc"), content);
    ASSERT_EQ(doc.OpenFileWithName(dir.File("a.nc")), TFileResult::Ok);
    EXPECT_EQ(doc.size(), 50000);
    // No bytes are loaded after opening. GetText reads only the range it asks for, so its bytes
    // still match the file.
    EXPECT_EQ(doc.memory().LoadedBytes(), 0);
    EXPECT_FALSE(doc.changed);
    EXPECT_EQ(doc.GetText(40000, 100), content.substr(40000, 100));

    changes = 0;
    // A failed open leaves an empty document with no file name and sends exactly one change
    // notice.
    EXPECT_EQ(doc.OpenFileWithName(dir.File("missing.nc")), TFileResult::CannotOpen);
    EXPECT_EQ(doc.size(), 0);
    EXPECT_FALSE(doc.FileOpened()); // a later save must not overwrite what we failed to read
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(doc.OpenFileWithName(dir.path().string()), TFileResult::CannotOpen); // a folder
    EXPECT_EQ(doc.OpenFileWithName(""), TFileResult::CannotOpen);
}

struct TLineEndCase {
    const char* name;
    std::string text;
    std::string lineend;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const TLineEndCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentLineEnd : public ::testing::TestWithParam<TLineEndCase> {};

TEST_P(DocumentLineEnd, TheFirstLineEndIsTheDocumentsOwn) {
    TEditBuffer doc;
    doc.insertText(GetParam().text);
    EXPECT_EQ(doc.LineEnd(), GetParam().lineend);
}

INSTANTIATE_TEST_SUITE_P(
    , DocumentLineEnd,
    ::testing::Values(
        TLineEndCase{"EmptyDocument", "", "\r\n"}, TLineEndCase{"NoLineEndYet", "G1 X1", "\r\n"},
        TLineEndCase{"Lf", "G1\nG2\r\n", "\n"}, TLineEndCase{"CrLf", "G1\r\nG2\n", "\r\n"},
        TLineEndCase{"LoneCr", "G1\rG2\r\n", "\r"}, TLineEndCase{"CrAtTheEnd", "G1\r", "\r"},
        TLineEndCase{"EmptyFirstLine", "\nG1\r\n", "\n"},
        // the CR is the last byte of the first 64 KiB read
        TLineEndCase{"CrLfAcrossTheFirstReadBlock", std::string(65535, 'X') + "\r\nG1\n", "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentLineEndEdits, FollowEditsOfTheFirstLineEnd) {
    TEditBuffer doc;
    doc.insertText(std::string("G1\nG2\r\n"));
    ASSERT_EQ(doc.LineEnd(), "\n");
    doc.curx = doc.markx = 2;
    doc.insertText(std::string("\r")); // G1 CR LF
    EXPECT_EQ(doc.LineEnd(), "\r\n");
    doc.markx = 0;
    // Deleting 0 to 4 removes "G1\r\n", so G2's CR LF becomes the first end.
    doc.curx = 4; // the first line goes; G2's CR LF is the first end
    doc.deleteRange();
    EXPECT_EQ(doc.LineEnd(), "\r\n");
    doc.Undo();
    EXPECT_EQ(doc.LineEnd(), "\r\n");
    doc.Undo();
    EXPECT_EQ(doc.LineEnd(), "\n");
    doc.curx = doc.markx = doc.size();
    // Text added behind the first end leaves it as it was.
    doc.insertText(std::string("G3\r")); // behind the first end: no change
    EXPECT_EQ(doc.LineEnd(), "\n");
}

} // namespace
