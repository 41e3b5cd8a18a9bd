/*
 * Tests the editor's byte search from the bottom up: the raw forward and backward scans, turning a
 * typed or hex text into bytes, and the search, replace and go-to-position commands that act on a
 * TEditBuffer. Two scan tests check FindForward and FindBackward against SlowForward and
 * SlowBackward, first on random text and then on a file-backed document with a match placed across
 * several offsets. The SearchTest fixture gives each command test a fresh buffer, a
 * TSearchSettings and a recorder of messages. The selection runs between markx and curx, and every
 * later search starts from that selection.
 */
#include "editor/ByteSearch.h"
#include "editor/EditBuffer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Keeps every callback it receives, so a test can check which characters were rejected and how
// many not-found or bad-position messages were raised.
class TRecordingSearchMessages : public TSearchMessages {
public:
    void InvalidHexChar(char16_t c) override { invalid.push_back(c); }
    void NotFound() override { ++notfound; }
    void InvalidPosition() override { ++badposition; }
    std::u16string invalid;
    int notfound = 0;
    int badposition = 0;
};

// Widens each byte to the char16_t of the same value, so test texts are written as plain Latin-1
// strings.
std::u16string U(const std::string& latin1) {
    std::u16string s;
    for (unsigned char c : latin1)
        s.push_back(c);
    return s;
}

// Folds only a to z; every other byte, including those above 127, compares as it is in the
// reference.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// Precondition: at + pat.size() <= doc.size(). The loop bounds in SlowForward and SlowBackward
// make sure of this.
bool MatchesAt(const std::string& doc, std::size_t at, const std::string& pat, bool cs) {
    for (std::size_t k = 0; k < pat.size(); ++k) {
        char a = doc[at + k], b = pat[k];
        if (cs ? a != b : Upper(a) != Upper(b)) return false;
    }
    return true;
}

/// The sliding comparison, one byte at a time: the reference the fast scan must agree with.
std::int64_t SlowForward(const std::string& doc, std::int64_t from, const std::string& pat,
                         bool cs) {
    // A negative start is treated as 0, and the loop stops once the pattern no longer fits before
    // the end.
    for (std::int64_t i = std::max<std::int64_t>(from, 0);
         i + std::int64_t(pat.size()) <= std::int64_t(doc.size()); ++i)
        if (MatchesAt(doc, std::size_t(i), pat, cs)) return i;
    return -1;
}

std::int64_t SlowBackward(const std::string& doc, std::int64_t before, const std::string& pat,
                          bool cs) {
    // Returns the last match that ends at or before `before`. For example, with before 10 and a
    // three-byte pattern, the first candidate tried is 7.
    for (std::int64_t i = before - std::int64_t(pat.size()); i >= 0; --i)
        if (MatchesAt(doc, std::size_t(i), pat, cs)) return i;
    return -1;
}

class SearchTest : public ::testing::Test {
protected:
    void Load(const std::string& text) {
        doc.insertText(text);
        // insertText leaves the caret behind the inserted text, so caret, anchor and view start
        // are put back to 0 before each search.
        doc.curx = doc.markx = doc.posy = 0;
    }
    TEditBuffer doc;
    TSearchSettings settings;
    TRecordingSearchMessages messages;
};

TEST(ByteScan, AgreesWithTheSlidingComparisonAcrossBlockBorders) {
    // Small alphabet with both cases and NUL, so that matches and near misses are frequent;
    // long enough to cross several scan blocks and 10240-byte windows.
    std::mt19937 rng(11);
    // The explicit length keeps the NUL; the constructor taking only a C string would stop at it.
    const std::string alphabet("aAbB\0\r\n", 7);
    std::string text(600'000, 'x');
    for (char& c : text)
        c = alphabet[rng() % alphabet.size()];
    TEditBuffer doc;
    doc.insertText(text);
    for (int round = 0; round < 60; ++round) {
        std::string pat;
        const std::size_t n = 1 + rng() % 9;
        for (std::size_t k = 0; k < n; ++k)
            pat.push_back(alphabet[rng() % alphabet.size()]);
        // The start is anywhere in [0, size), so backward searches often begin in the middle of a
        // possible match.
        const std::int64_t from = std::int64_t(rng() % text.size());
        for (bool cs : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " cs " << cs);
            TBytePattern p{pat, false};
            // value_or(-1) turns "no match" into the -1 that the reference functions return.
            EXPECT_EQ(FindForward(doc.memory(), from, p, cs).value_or(-1),
                      SlowForward(text, from, pat, cs));
            EXPECT_EQ(FindBackward(doc.memory(), from, p, cs).value_or(-1),
                      SlowBackward(text, from, pat, cs));
        }
    }
}

TEST(ByteScan, FindsAMatchStraddlingAnyBorderInAFileBackedDocument) {
    TTempDir dir;
    for (std::int64_t border : {10240, 4096, 256 * 1024, 512 * 1024}) {
        SCOPED_TRACE(border);
        std::string text(600'000, '.');
        // The six pattern bytes take offsets border-3 to border+2, so three bytes of the match lie
        // on each side of the border.
        text.replace(std::size_t(border - 3), 6, "G01X5Y");
        WriteFile(dir.File("p.nc"), text);
        TEditBuffer doc;
        ASSERT_EQ(doc.OpenFileWithName(dir.File("p.nc")), TFileResult::Ok);
        TBytePattern p{"g01x5y", false};
        EXPECT_EQ(FindForward(doc.memory(), 0, p, false).value_or(-1), border - 3);
        EXPECT_EQ(FindBackward(doc.memory(), doc.size(), p, false).value_or(-1), border - 3);
        // The pattern is lower case and the text upper case, so a case-sensitive search must fail.
        EXPECT_FALSE(FindForward(doc.memory(), 0, p, true));
        // Starting one byte after the match start must miss it, because the text holds no other G.
        EXPECT_FALSE(FindForward(doc.memory(), border - 2, p, false));
    }
}

TEST(PatternPreparation, HexTextsBecomeBytes) {
    struct Case {
        std::string text;
        std::u16string chars;
        std::u16string invalid;
    };
    // Hex digits are read in pairs. In "41 42" the blank counts as 0, giving 0x41 and then 0x04,
    // and the odd last digit is dropped. "4G" reports G and reads it as 0, giving 0x40. "00"
    // becomes char 256 rather than 0, and SearchBytes turns that back into a NUL byte.
    const Case cases[] = {
        {"0d0a", u"\r\n", u""},
        {"0D0A", u"\r\n", u""},
        {"41 42", u"\x41\x04", u" "}, // the blank counts as 0; the last digit 2 is dropped
        {"00", std::u16string(1, char16_t(256)), u""},
        {"4G", u"\x40", u"G"},
        {"4", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TRecordingSearchMessages m;
        // A lambda without captures converts to a plain function pointer; the recorder travels
        // through the void* context argument.
        auto report = [](void* ctx, char16_t ch) {
            static_cast<TRecordingSearchMessages*>(ctx)->InvalidHexChar(ch);
        };
        EXPECT_EQ(PreparePatternChars(U(c.text), true, report, &m), c.chars);
        EXPECT_EQ(m.invalid, c.invalid);
    }
    // Char 256 stands for a NUL byte. A character above 255 that is not 256 makes the pattern
    // unmatchable, and ReplacementBytes gives the low byte of each char.
    EXPECT_EQ(SearchBytes(std::u16string(1, char16_t(256))).bytes, std::string(1, '\0'));
    EXPECT_TRUE(SearchBytes(u"\u20ac").unmatchable);
    EXPECT_EQ(ReplacementBytes(u"\u0141" + std::u16string(1, char16_t(256))),
              std::string("\x41\0", 2));
}

TEST_F(SearchTest, ForwardSelectsTheMatchThenF3ReportsNoFurtherMatch) {
    Load("N10 G01 X5");
    settings.text = u"G01";
    // "G01" starts at offset 4, so the match is selected with the anchor at 4 and the caret behind
    // it at 7.
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.markx, 4);
    EXPECT_EQ(doc.curx, 7);
    // The next search starts behind the selection and finds nothing, so the selection is left as
    // it was.
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::NotFound);
    EXPECT_EQ(messages.notfound, 1);
    EXPECT_EQ(doc.markx, 4);
    EXPECT_EQ(doc.curx, 7);
}

TEST_F(SearchTest, CaseSensitivityDecidesWhetherLowerCaseFindsUpperCase) {
    Load("N10 G01 X5");
    settings.text = u"g01";
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    // Caret and anchor go back to 0 so that the case-sensitive search covers the same text.
    doc.curx = doc.markx = 0;
    settings.casesensitive = true;
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::NotFound);
}

TEST_F(SearchTest, HexPatternsFindLineEndsAndNulBytes) {
    // The explicit length 8 keeps the NUL at offset 6 and the 0xff after it.
    Load(std::string("N1\r\nN2\0\xff", 8));
    settings.hex = true;
    settings.text = u"0d0a";
    ASSERT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.markx, 2);
    // This search starts behind the CR LF selected at 2 and selects the single NUL byte, 6 to 7.
    settings.text = u"00";
    ASSERT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.markx, 6);
    EXPECT_EQ(doc.curx, 7);
    EXPECT_TRUE(messages.invalid.empty());
}

TEST_F(SearchTest, EmptyPatternEndsWithoutAMessage) {
    Load("N10");
    settings.text = u"";
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::EmptyPattern);
    settings.hex = true;
    // A single hex digit is dropped, so the prepared pattern is empty; this counts as
    // EmptyPattern, not as a failed search.
    settings.text = u"4";
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::EmptyPattern);
    EXPECT_EQ(messages.notfound, 0);
}

TEST_F(SearchTest, BackwardFindsTheNearestMatchEndingBeforeTheSelection) {
    Load("G01 X1\r\nG01 X2\r\nG01 X3\r\n");
    doc.markx = 16; // "G01" of the third line selected
    doc.curx = 19;
    settings.text = u"G01";
    settings.backwards = true;
    // A backward match is selected with the caret at its start and the anchor at its end: 8 and 11
    // for the second line's "G01".
    ASSERT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.curx, 8);
    EXPECT_EQ(doc.markx, 11);
    ASSERT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.curx, 0);
    // No match ends before offset 0, so the search fails and the caret stays at 0.
    EXPECT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::NotFound);
    EXPECT_EQ(doc.curx, 0);
}

TEST_F(SearchTest, StartAtBeginningActsOnce) {
    Load("X1 X2");
    doc.curx = doc.markx = 4;
    settings.text = u"X";
    settings.startatbeginning = true;
    // The flag makes this search start at 0 even though the caret is at 4, and the search then
    // clears the flag.
    ASSERT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.markx, 0);
    EXPECT_FALSE(settings.startatbeginning);
    // With the flag cleared, the search continues behind the selection at 0 and finds the X at 3.
    ASSERT_EQ(SearchNext(doc, settings, messages), TSearchOutcome::Found);
    EXPECT_EQ(doc.markx, 3);
}

TEST_F(SearchTest, ReplaceAllDoesNotReplaceInsideTheReplacementAndUndoesAsOneGroup) {
    Load("X1 X2");
    settings.text = u"X";
    settings.replacement = u"XX";
    settings.replaceall = true;
    const std::int64_t before = doc.undonecount();
    // Each search resumes behind the inserted "XX", so the new X bytes are never matched again;
    // this gives 2 replacements, not a runaway loop.
    EXPECT_EQ(ReplaceNext(doc, settings, messages), 2);
    EXPECT_EQ(doc.GetAllText(), "XX1 XX2");
    EXPECT_EQ(messages.notfound, 0);
    EXPECT_EQ(doc.curx, 0); // the batch ends at the start of the document
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "X1 X2");
    EXPECT_EQ(doc.undonecount(), before);
}

TEST_F(SearchTest, ReplaceAllWithoutAnOccurrenceReportsOnce) {
    Load("X1 X2");
    settings.text = u"Y";
    settings.replaceall = true;
    // Replace-all with no match returns 0 and raises exactly one not-found message.
    EXPECT_EQ(ReplaceNext(doc, settings, messages), 0);
    EXPECT_EQ(messages.notfound, 1);
    EXPECT_EQ(doc.GetAllText(), "X1 X2");
}

TEST_F(SearchTest, ReplaceOneSelectsTheReplacementAndIsOneUndoStep) {
    Load("G0 X1 X2");
    doc.overwrite = true; // must not eat the bytes behind the match
    settings.text = u"x";
    settings.replacement = u"Y2=";
    EXPECT_EQ(ReplaceNext(doc, settings, messages), 1);
    EXPECT_EQ(doc.GetAllText(), "G0 Y2=1 X2");
    // The three replacement bytes are left selected, 3 to 6. The search is not case-sensitive by
    // default, so "x" finds "X".
    EXPECT_EQ(doc.markx, 3);
    EXPECT_EQ(doc.curx, 6);
    EXPECT_EQ(ReplaceNext(doc, settings, messages), 1);
    EXPECT_EQ(doc.GetAllText(), "G0 Y2=1 Y2=2");
    // Each single replacement is its own undo step, so one Undo restores only the second one.
    doc.Undo();
    EXPECT_EQ(doc.GetAllText(), "G0 Y2=1 X2");
}

TEST_F(SearchTest, HexReplacementReportsItsOwnInvalidCharacters) {
    Load("AB");
    settings.hex = true;
    settings.text = u"41";
    // "3Z" reports Z, reads it as 0 and gives byte 0x30, which is why "A" becomes "0".
    settings.replacement = u"3Z";
    EXPECT_EQ(ReplaceNext(doc, settings, messages), 1);
    EXPECT_EQ(messages.invalid, u"Z");
    EXPECT_EQ(doc.GetAllText(), "0B");
}

TEST_F(SearchTest, GoToPositionInDecimalOrHexClampedIntoTheDocument) {
    Load(std::string(100, 'x'));
    doc.markx = 5;
    struct Case {
        std::u16string text;
        bool hex;
        bool ok;
        std::int64_t caret;
    };
    // On success the caret and the view start go to the value clamped to [0, 100]. "abc" in
    // decimal and the empty text fail, leave the caret where it was and count as the two
    // bad-position messages.
    const Case cases[] = {
        {u"1A", true, true, 26}, {u"26", false, true, 26},     {u"abc", false, false, 26},
        {u"-5", false, true, 0}, {u"999", false, true, 100},   {u"", false, false, 100},
        {u"+7", false, true, 7}, {u"FFFFFFFF", true, true, 0}, // wraps to -1: clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GoToPosition(doc, c.text, c.hex, messages), c.ok);
        EXPECT_EQ(doc.curx, c.caret);
        EXPECT_EQ(doc.markx, 5); // the anchor stays
        if (c.ok) {
            EXPECT_EQ(doc.posy, c.caret);
        }
    }
    EXPECT_EQ(messages.badposition, 2);
}

} // namespace
