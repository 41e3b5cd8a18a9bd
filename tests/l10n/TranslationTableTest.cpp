/*
 * Checks the parser of the tab-separated translation table and the writer of empty rows. Parsed
 * rows become database records with their escapes resolved. Bad rows are reported by line number
 * and left out. EmptyTableRow escapes a German text and adds empty columns for the translations.
 */
#include "l10n/TranslationTable.h"

#include <gtest/gtest.h>

namespace {

// After a comment line, the column line names ten languages with German first, so each data row
// needs ten tab-separated fields.
const char* const header = "# comment\nde\ten\tnl\tes\tit\tfr\tru\tpt\tpl\tcs\n";

TEST(TranslationTable, RowsBecomeRecordsWithEscapesResolved) {
    TTranslationDatabase db;
    // The input starts with a UTF-8 byte order mark, a CR LF row end, a blank line and a comment,
    // and none of these may count as a problem or a record.
    const auto problems = ParseTranslationTable(
        std::string("\xEF\xBB\xBF") + header +
            "Vorschub\tFeed rate\tVoeding\tAvance\tAvanzamento\tAvance\tПодача\tAvanço\tPosuw\t"
            "Posuv\r\n"
            "\n# Zeile\\nzwei\n"
            "Zeile\\nzwei\tLine\\ntwo\t\t\t\t\t\t\t\tx\\\\y\\t\n",
        db);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(db.count(), 2u);
    EXPECT_EQ(db.SlotUtf8(0, 6), "Подача");
    EXPECT_EQ(db.SlotUtf8(0, 9), "Posuv"); // CR LF ends are fine
    EXPECT_EQ(db.SlotUtf8(1, 0), "Zeile\nzwei");
    EXPECT_EQ(db.SlotUtf8(1, 1), "Line\ntwo");
    EXPECT_EQ(db.SlotUtf8(1, 2), "");
    EXPECT_EQ(db.SlotUtf8(1, 9), "x\\y\t");
    db.SetLanguage(1);
    // The lookup matches the key without its outer space, and the space comes back around the
    // translation.
    EXPECT_EQ(db.TranslateText(std::string(" Vorschub")), " Feed rate");
}

TEST(TranslationTable, BadRowsAreReportedWithTheirLine) {
    TTranslationDatabase db;
    const auto problems =
        ParseTranslationTable(std::string(header) + "Eins\tOne\n"                       // line 3
                                                    "Zwei\t2\t2\t2\t2\t2\t2\t2\t2\t2\n" // fine
                                                    "Zwei\t2\t2\t2\t2\t2\t2\t2\t2\t2\n" // twice
                                                    "\t2\t2\t2\t2\t2\t2\t2\t2\t2\n",
                              db);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[1].line, 5);
    EXPECT_EQ(problems[2].line, 6);
    EXPECT_EQ(db.count(), 1u);
}

TEST(TranslationTable, EmptyRowsEscapeWhatTheTableCannotHold) {
    // Tab, newline and backslash are written as escapes, and nine tabs follow for the nine empty
    // translation columns.
    EXPECT_EQ(EmptyTableRow("a\tb\nc\\"), "a\\tb\\nc\\\\\t\t\t\t\t\t\t\t\t");
}

} // namespace
