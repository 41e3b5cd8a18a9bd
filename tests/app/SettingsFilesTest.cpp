/*
 * Tests the settings files: the options record, the recent-file list and the folder list, each
 * turned into bytes by Serialize and read back by Parse, plus reading and writing those files.
 * OptionsBytes builds expected option bytes by hand: six 32-bit ints, then five doubles, copied in
 * the host's byte order. Parsing is expected to forgive: a short file loads the complete values it
 * holds, and a value out of its range keeps its default.
 */
#include "app/SettingsFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

std::string OptionsBytes(std::vector<std::int32_t> ints, std::vector<double> doubles) {
    std::string b;
    for (auto v : ints)
        b.append(reinterpret_cast<const char*>(&v), 4);
    for (auto v : doubles)
        b.append(reinterpret_cast<const char*>(&v), 8);
    return b;
}

TEST(OptionsData, DefaultsWithoutAFile) {
    TTempDir dir;
    TOptionsData o;
    std::string bytes;
    EXPECT_FALSE(ReadSettingsFile(dir.File("options.dat"), bytes));
    // Both a missing file and a folder make ReadSettingsFile return false. The fields checked
    // afterwards hold the defaults of a fresh TOptionsData.
    EXPECT_FALSE(ReadSettingsFile(dir.path().string(), bytes)); // a folder
    EXPECT_EQ(o.language, 0);
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.LangAnschnittEd, 10);
}

TEST(OptionsData, RoundTripIs64BytesLittleEndianInTableOrder) {
    TOptionsData o;
    o.port = 3;
    o.baud = 7;
    o.databits = 2;
    o.stopbits = 1;
    o.parity = 2;
    o.language = 9;
    o.SicherEd = 5.5;
    o.FraesTiefe = -2;
    o.VorschubEd = 800;
    o.LangAnschnittEd = 3;
    o.LangSchnittKreisEd = 4;
    const std::string bytes = o.Serialize();
    ASSERT_EQ(bytes.size(), 64u);
    // 6 × 4 + 5 × 8 = 64 bytes, the size asserted above.
    EXPECT_EQ(bytes, OptionsBytes({3, 7, 2, 1, 2, 9}, {5.5, -2, 800, 3, 4}));
    TOptionsData back;
    back.Parse(bytes);
    EXPECT_EQ(back.Serialize(), bytes);
}

TEST(OptionsData, OlderShorterFilesLoadWhatTheyHold) {
    struct {
        std::size_t size;
        double SicherEd, LangAnschnittEd, LangSchnittKreisEd;
    } const cases[] = {
        {24, -1, 10, 20}, // selections only: the DXF values keep their defaults
        {40, -1, 10, 20}, // a cut-off block of values is not read
        {48, 7, 10, 20},  {56, 7, 8, 20}, {64, 7, 8, 9},
    };
    const std::string full = OptionsBytes({1, 2, 1, 0, 1, 3}, {7, 2, 600, 8, 9});
    for (const auto& c : cases) {
        TOptionsData o;
        o.Parse(full.substr(0, c.size));
        EXPECT_EQ(o.port, 1) << c.size;
        EXPECT_EQ(o.language, 3) << c.size;
        EXPECT_EQ(o.SicherEd, c.SicherEd) << c.size;
        EXPECT_EQ(o.LangAnschnittEd, c.LangAnschnittEd) << c.size;
        EXPECT_EQ(o.LangSchnittKreisEd, c.LangSchnittKreisEd) << c.size;
    }
    TOptionsData tooShort;
    // 20 bytes do not hold all six ints, so nothing is taken, not even port, whose bytes are
    // present.
    tooShort.Parse(full.substr(0, 20));
    EXPECT_EQ(tooShort.port, 0);
}

TEST(OptionsData, DamagedValuesKeepTheirDefaults) {
    TOptionsData o;
    // port 99, baud -1, stopbits 5, language 10 and a NaN SicherEd are expected to be refused one
    // by one, each keeping its default, while databits 2 is taken.
    o.Parse(OptionsBytes({99, -1, 2, 5, 1, 10}, {std::nan(""), 1, 1, 1, 1}));
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.baud, 0);
    EXPECT_EQ(o.databits, 2);
    EXPECT_EQ(o.stopbits, 0);
    EXPECT_EQ(o.language, 0);
    EXPECT_EQ(o.SicherEd, -1);
}

TEST(RecentFiles, SixthFileDropsTheOldestAndReopeningMovesToFront) {
    TRecentFiles r;
    for (const char* f : {"/a.nc", "/b.nc", "/c.nc", "/d.nc", "/e.nc", "/f.nc"})
        r.AddtoFavorites(f);
    using E = std::array<std::string, 5>;
    // The list holds five: after six adds the first one, /a.nc, is gone, and the newest is in
    // front.
    EXPECT_EQ(r.entries(), (E{"/f.nc", "/e.nc", "/d.nc", "/c.nc", "/b.nc"}));
    r.AddtoFavorites("/d.nc"); // the third moves to the front, the others keep their order
    EXPECT_EQ(r.entries(), (E{"/d.nc", "/f.nc", "/e.nc", "/c.nc", "/b.nc"}));
    // Adding the entry already in front changes nothing.
    r.AddtoFavorites("/d.nc");
    EXPECT_EQ(r.entries()[0], "/d.nc");
    EXPECT_EQ(r.entries()[1], "/f.nc");
}

TEST(RecentFiles, FileHasExactlyFiveLinesAndReadsBack) {
    TTempDir dir;
    TRecentFiles r;
    r.AddtoFavorites("/home/user/teil 1.nc");
    ASSERT_TRUE(WriteSettingsFile(dir.File("fav.dat"), r.Serialize()));
    // Empty slots are written as empty lines, each ended by CR LF, so the file always has five
    // line ends.
    EXPECT_EQ(ReadFile(dir.File("fav.dat")), "/home/user/teil 1.nc\r\n\r\n\r\n\r\n\r\n");
    std::string bytes;
    ASSERT_TRUE(ReadSettingsFile(dir.File("fav.dat"), bytes));
    TRecentFiles back;
    back.Parse(bytes + "/extra/line\r\n"); // more than five lines: the rest is ignored
    EXPECT_EQ(back.entries(), r.entries());
    back.Parse("/x.nc\n/y.nc"); // LF ends and a missing last end
    EXPECT_EQ(back.entries()[1], "/y.nc");
    // Slots beyond the lines given are emptied, so Parse replaces the whole list.
    EXPECT_EQ(back.entries()[2], "");
}

TEST(FolderList, AddingAKnownFolderMovesItToTheTop) {
    TFolderList l;
    l.Add("/a/");
    l.Add("/b/");
    l.Add("/c/");
    l.Add("/a/");
    // Adding /a/ again moves it to the top, and /c/ and /b/ follow newest first.
    EXPECT_EQ(l.entries(), (std::vector<std::string>{"/a/", "/c/", "/b/"}));
    // Remove counts positions from 0: position 1 is /c/, and 7 lies beyond the three entries and
    // changes nothing.
    l.Remove(1);
    l.Remove(7); // no such entry
    EXPECT_EQ(l.entries(), (std::vector<std::string>{"/a/", "/b/"}));
    TFolderList back;
    back.Parse(l.Serialize());
    EXPECT_EQ(back.entries(), l.entries());
    back.Clear();
    EXPECT_TRUE(back.entries().empty());
}

TEST(SettingsFiles, UnwritablePlaceIsReportedNotThrown) {
    TTempDir dir;
    // The folders do not exist and are not created, so the write reports false.
    EXPECT_FALSE(WriteSettingsFile(dir.File("missing/folder/options.dat"), "x"));
}

} // namespace
