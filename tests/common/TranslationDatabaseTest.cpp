/*
 * Tests TTranslationDatabase, which keeps records of UTF-16 slots: slot 0 holds the text that is
 * looked up and the other slots hold its translations. The tests cover the binary file format,
 * lookups that keep the asked text's outer spaces, learning unknown texts, partial loading of
 * damaged files, saving, change reports, editing, merging, and UTF-8/UTF-16 conversion. File()
 * builds the bytes by hand rather than with Serialize, so Parse is checked against input written
 * independently of the class.
 */
#include "common/TranslationDatabase.h"
#include "common/MessageTable.h"
#include "common/Translate.h"

#include "CaseNames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::u16string U(const char* s) {
    return Utf8ToUtf16(s);
}

/// A translate.dat of `slots` slots per record holding `records` (missing slots empty).
std::string File(std::int32_t slots, const std::vector<std::vector<std::u16string>>& records,
                 std::int32_t count = -1) {
    std::string out;
    // Writes v as four bytes, low byte first. For example, 30 becomes 1E 00 00 00.
    auto put = [&out](std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    };
    put(slots);
    // A count given explicitly can disagree with the records written, which the damage cases use.
    put(count < 0 ? std::int32_t(records.size()) : count);
    for (const auto& r : records) {
        for (std::int32_t s = 0; s < slots; ++s) {
            // Short records are padded with empty slots, and slots past `slots` are not written.
            const std::u16string t = std::size_t(s) < r.size() ? r[std::size_t(s)] : u"";
            // The length counts UTF-16 units, not bytes.
            put(std::int32_t(t.size()));
            for (char16_t c : t) {
                // Each unit is written low byte first.
                out += char(c & 0xFF);
                out += char(c >> 8);
            }
        }
    }
    return out;
}

TEST(TranslationDatabase, LanguageZeroKeepsKnownTextsAndLearnsUnknownOnes) {
    TTranslationDatabase db;
    db.Parse(File(30, {{u"Speichern", u"Save"}}));
    // Language 0 returns the asked text unchanged, outer spaces included, and a known text adds no
    // record.
    EXPECT_EQ(db.TranslateText(std::string("  Speichern ")), "  Speichern ");
    EXPECT_EQ(db.count(), 1u);
    EXPECT_FALSE(db.changed());
    // An unknown text is appended as a new record, and the database is now marked changed.
    EXPECT_EQ(db.TranslateText(std::string(" Öffnen")), " Öffnen");
    ASSERT_EQ(db.count(), 2u);
    EXPECT_EQ(db.SlotUtf8(1, 0), "Öffnen"); // without its outer spaces
    for (int s = 1; s < translateslots; ++s)
        EXPECT_TRUE(db.Slot(1, s).empty()) << s;
    EXPECT_TRUE(db.changed());
    EXPECT_EQ(db.Find(u"Öffnen"), 1);
}

TEST(TranslationDatabase, OuterSpacesComeFromTheAskedTextNotFromTheTranslation) {
    TTranslationDatabase db;
    // Record "Rot" has an empty slot 1 and "Rood" in slot 2.
    db.Parse(File(30, {{u"Speichern", u"Save "}, {u"Rot", u"", u"Rood"}}));
    db.SetLanguage(1);
    struct {
        const char* in;
        // The result is the asked text's leading spaces, then the translation without its own
        // outer spaces, then the asked text's trailing spaces. "  Speichern" gives "  Save", while
        // "Speichern " gives "Save ".
        const char* out;
    } const cases[] = {
        {"  Speichern", "  Save"},
        {"Speichern ", "Save "},
        {"Speichern", "Save"},
        {"Rot", "Rot"},       // empty slot: the German text
        {"  Rot ", "  Rot "}, // unchanged, spaces and all
        {"   ", "   "},       // spaces only: not looked up, not learnt
        {"", ""},
        {"speichern", "speichern"}, // case counts: a new text
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.TranslateText(std::string(c.in)), c.out) << c.in;
    // Only "speichern" was added. The blank and empty inputs were not.
    EXPECT_EQ(db.count(), 3u);
    EXPECT_EQ(db.SlotUtf8(2, 0), "speichern");
    db.SetLanguage(2);
    EXPECT_EQ(db.TranslateText(std::string("Rot")), "Rood");
    // A language outside the range falls back to 0.
    db.SetLanguage(12); // outside the menu: German
    EXPECT_EQ(db.language(), 0);
}

TEST(TranslationDatabase, TextsDifferingInCaseAreTwoRecords) {
    TTranslationDatabase db;
    db.TranslateText(std::string("Datei"));
    db.TranslateText(std::string("DATEI"));
    // Asking for a text that is already known adds nothing, so only two records result.
    db.TranslateText(std::string("Datei"));
    EXPECT_EQ(db.count(), 2u);
    EXPECT_EQ(db.Find(u"Datei"), 0);
    EXPECT_EQ(db.Find(u"DATEI"), 1);
}

TEST(TranslationDatabase, FileFormatIsLittleEndianLengthPrefixedUtf16) {
    TTranslationDatabase db;
    db.AddRecord(u"Ab");
    db.SetSlot(0, 6, u"Я");
    const std::string bytes = db.Serialize();
    // The header holds the slot count and then the record count. Each slot is a 4-byte unit count
    // followed by UTF-16LE units, so "Я" (U+042F) becomes 01 00 00 00 2F 04.
    std::string expected = std::string("\x1E\0\0\0\x01\0\0\0", 8) + // S = 30, N = 1
                           std::string("\x02\0\0\0A\0b\0", 8);      // "Ab"
    for (int s = 1; s < 30; ++s)
        expected += s == 6 ? std::string("\x01\0\0\0\x2F\x04", 6) : std::string(4, '\0');
    EXPECT_EQ(bytes, expected);
}

TEST(TranslationDatabase, ThirtySlotsReadBackIdentically) {
    std::vector<std::u16string> full;
    for (int s = 0; s < 30; ++s)
        full.push_back(u"t" + std::u16string(std::size_t(s + 1), u'x'));
    // The empty record {} is written as 30 empty slots. The file must come back byte for byte.
    const std::string bytes = File(30, {full, {u"Zweite", u"Second"}, {}});
    TTranslationDatabase db;
    ASSERT_EQ(db.Parse(bytes), TTranslateLoad::Ok);
    ASSERT_EQ(db.count(), 3u);
    for (int s = 0; s < 30; ++s)
        EXPECT_EQ(db.Slot(0, s), full[std::size_t(s)]);
    EXPECT_EQ(db.Serialize(), bytes);
}

TEST(TranslationDatabase, FewerSlotsLeaveTheRestEmptyAndMoreAreDropped) {
    std::vector<std::u16string> twelve, thirtyTwo;
    for (int s = 0; s < 12; ++s)
        twelve.push_back(u"a" + std::u16string(std::size_t(s), u'1'));
    for (int s = 0; s < 32; ++s)
        thirtyTwo.push_back(u"b" + std::u16string(std::size_t(s), u'2'));
    // With 12 slots, slots 12 to 29 read as empty. With 32, the extra two are skipped, and because
    // record 1 still matches, the reader stays in step.
    for (auto [slots, rec] : {std::pair{12, twelve}, std::pair{32, thirtyTwo}}) {
        TTranslationDatabase db;
        ASSERT_EQ(db.Parse(File(slots, {rec, rec})), TTranslateLoad::Ok) << slots;
        ASSERT_EQ(db.count(), 2u);
        for (int s = 0; s < 30; ++s)
            EXPECT_EQ(db.Slot(1, s), s < slots ? rec[std::size_t(s)] : u"") << slots << " " << s;
    }
}

struct TDamageCase {
    const char* name;
    std::string bytes;
    std::size_t records; ///< records kept
};

class DamagedFileTest : public testing::TestWithParam<TDamageCase> {};

// Damaged still keeps every record read before the fault. Lookups keep working afterwards, and
// language 0 returns the text as asked.
TEST_P(DamagedFileTest, KeepsTheRecordsBeforeTheDamage) {
    TTranslationDatabase db;
    EXPECT_EQ(db.Parse(GetParam().bytes), TTranslateLoad::Damaged);
    ASSERT_EQ(db.count(), GetParam().records);
    if (db.count() > 0) {
        EXPECT_EQ(db.Find(u"Eins"), 0);
    }
    EXPECT_EQ(db.TranslateText(std::string("Eins")), "Eins");
}

// This file has two slots. Record 1 takes 4 + 8 + 4 + 6 bytes after the 8-byte header, so record
// 2's first length field starts at offset 30.
const std::string good = File(2, {{u"Eins", u"One"}, {u"Zwei", u"Two"}});
std::string Patched(std::string s, std::size_t at, std::string with) {
    // Overwrites bytes in place, so the file keeps its size.
    s.replace(at, with.size(), with);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    TranslationDatabase, DamagedFileTest,
    testing::Values(TDamageCase{"empty", "", 0}, TDamageCase{"half_header", good.substr(0, 6), 0},
                    TDamageCase{"negative_slots", Patched(good, 0, "\xFF\xFF\xFF\xFF"), 0},
                    TDamageCase{"zero_slots", Patched(good, 0, std::string(4, '\0')), 0},
                    TDamageCase{"negative_count", Patched(good, 4, "\xFE\xFF\xFF\xFF"), 0},
                    TDamageCase{"count_beyond_file", Patched(good, 4, "\xFF\xFF\xFF\x7F"), 2},
                    TDamageCase{"huge_slots", Patched(good, 0, "\xFF\xFF\xFF\x7F"), 0},
                    // record 2's German length: negative, then past the end
                    TDamageCase{"negative_length",
                                Patched(good, 8 + 4 + 8 + 4 + 6,
                                        "\xFF\xFF"
                                        "\xFF\xFF"),
                                1},
                    TDamageCase{"length_past_end",
                                Patched(good, 8 + 4 + 8 + 4 + 6, std::string("\0\x01", 2)), 1},
                    TDamageCase{"cut_in_second_record", good.substr(0, good.size() - 3), 1}),
    [](const auto& info) { return CaseName(info.param.name); });

TEST(TranslationDatabase, FilesAreWrittenWholeAndUnreadableOnesGiveNothing) {
    TTempDir dir;
    const std::string path = (dir.path() / "translate.dat").string();
    TTranslationDatabase db;
    // A path that does not exist loads as Missing, not Damaged.
    EXPECT_EQ(db.LoadFile(path), TTranslateLoad::Missing);
    db.TranslateText(std::string("Vorschub"));
    ASSERT_TRUE(db.SaveFile(path));
    // A successful save clears the changed state.
    EXPECT_FALSE(db.changed());
    TTranslationDatabase again;
    EXPECT_EQ(again.LoadFile(path), TTranslateLoad::Ok);
    EXPECT_EQ(again.Serialize(), db.Serialize());
    EXPECT_FALSE(db.SaveFile((dir.path() / "no" / "such" / "translate.dat").string()));
    // The save into a folder that does not exist returned false and is not counted.
    EXPECT_EQ(db.saves(), 1u);
}

TEST(TranslationDatabase, NewTextsReportTheChangeOnceUntilSaved) {
    TTempDir dir;
    TTranslationDatabase db;
    int reports = 0;
    db.OnChanged = [&reports] { ++reports; };
    // Routes GetMessageText through db. The hook is removed before db goes out of scope.
    InstallTranslationDatabase(&db);
    for (int n = 1; n <= messagecount; ++n)
        GetMessageText(n);
    InstallTranslationDatabase(nullptr);
    // OnChanged fires on the first new text only, not once per learnt message.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(db.count(), 46u); // 48 entries in use, two of them stand twice
    ASSERT_TRUE(db.SaveFile((dir.path() / "t.dat").string()));
    db.TranslateText(std::string("Neu"));
    // After a save, the next new text reports again.
    EXPECT_EQ(reports, 2);
}

TEST(TranslationDatabase, DeletingAndEditingKeepTheLookupRight) {
    TTranslationDatabase db;
    db.Parse(File(30, {{u"Ab", u"1"}, {u"Ac", u"2"}, {u"Ad", u"3"}}));
    db.SetLanguage(1);
    // Deleting shifts the later records down: "Ac" becomes index 0 and "Ad" index 1, and the
    // lookup follows.
    db.DeleteRecord(0);
    EXPECT_EQ(db.count(), 2u);
    EXPECT_EQ(db.Find(u"Ab"), -1);
    EXPECT_EQ(db.TranslateText(std::string("Ad")), "3");
    // Changing slot 0 renames the key, so the old text is no longer found and the new one maps to
    // the same record.
    db.SetSlot(0, 0, u"Ae");
    EXPECT_EQ(db.Find(u"Ac"), -1);
    EXPECT_EQ(db.TranslateText(std::string("Ae")), "2");
    db.SetSlot(1, 1, u"drei");
    EXPECT_EQ(db.TranslateText(std::string("Ad")), "drei");
}

TEST(TranslationDatabase, TheUsersRecordsLieOverTheShippedOnes) {
    TTranslationDatabase shipped, user;
    shipped.Parse(File(30, {{u"Rot", u"Red", u"Rood"}, {u"Blau", u"Blue"}}));
    user.Parse(File(30, {{u"Rot", u"", u"Roodkleurig"}, {u"Eigen", u"Own"}}));
    // Records are matched by their slot-0 text. The user's non-empty slots replace the shipped
    // ones, and user records with no match are appended.
    shipped.MergeFrom(user);
    ASSERT_EQ(shipped.count(), 3u);
    EXPECT_EQ(shipped.Slot(0, 1), u"Red"); // an empty slot of the user's takes nothing away
    EXPECT_EQ(shipped.Slot(0, 2), u"Roodkleurig");
    EXPECT_EQ(shipped.Slot(2, 1), u"Own");
    EXPECT_EQ(shipped.Find(u"Eigen"), 2);
}

TEST(TranslationDatabase, Utf8AndUtf16ConvertBothWays) {
    for (const char* s : {"", "abc", "Größe", "Русский", "Česky", "\xF0\x9F\x98\x80"})
        EXPECT_EQ(Utf16ToUtf8(U(s)), s);
    EXPECT_EQ(U("\xF0\x9F\x98\x80").size(), 2u); // a surrogate pair
    // An invalid byte becomes U+FFFD and decoding resumes at the next byte.
    EXPECT_EQ(U("a\xFF"
                "b"),
              u"a\uFFFDb");
    EXPECT_EQ(U("\xC3"), u"\uFFFD");           // cut short
    // Each byte of the overlong form is replaced separately.
    EXPECT_EQ(U("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
    // A lone surrogate is written as the UTF-8 form of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
