// The G-code sink and the conversion's option table. The Part's line-by-line cases run as
// golden files (tests/golden/dxf2gcode); here: what the command line cannot set (passes,
// feeds, powers of single objects), the table itself, and bad geometry.

#include "dxf/DxfGCode.h"
#include "CaseNames.h"
#include "DxfTestSupport.h"
#include "dxf/DxfGCodeOptionTable.h"
#include "dxf/DxfObjectSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Runs the whole conversion with the given options, the defaults unless others are passed.
std::vector<std::string> Convert(const TDxfDocument& d, const TDxfGCodeOptions& o = {}) {
    return MakeDxfGCode(d, 0, o);
}

// Ends every line with a newline, so that a search for "F70\n" matches only a whole word at the
// end of a line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The index is passed on so that an option with a value can step past it. A refused option is
// recorded with its error text, or with the argument itself when that text is empty.
std::vector<std::string> Parsed(std::vector<std::string> args, TDxfGCodeOptions& o) {
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        if (ParseOption(dxfGCodeOptions, args, i, o, error) != TOptionParse::Done)
            errors.push_back(error.empty() ? args[i] : error);
    }
    return errors;
}

// A LINE on layer 0 from (5,5) to (10,5).
const char* const line5 = "0\nLINE\n8\n0\n10\n5\n20\n5\n11\n10\n21\n5\n";

// ---- the option table ----------------------------------------------------------------

TEST(DxfGCodeOptionTable, DefaultsAreThoseOfAFreshWindow) {
    const TDxfGCodeOptions o;
    EXPECT_EQ(o.sicher, -1);
    EXPECT_EQ(o.tiefe, 1);
    EXPECT_EQ(o.vorschub, 0.5);
    EXPECT_EQ(o.nachkomma, 4u);
    EXPECT_TRUE(o.setnachkomma);
    EXPECT_TRUE(o.zoutput);
    EXPECT_TRUE(o.DoNotCreateDoubleCoordCheck);
    // skalieren() gives the scale as a factor; the percentage option 250 gives 2.5.
    EXPECT_EQ(o.skalieren(), 1);
    EXPECT_EQ(o.laseron, "PSOCONTROL Y ARM");
    EXPECT_EQ(o.zeilenred, 1000u);
    EXPECT_EQ(o.warteed, 60000u);
    EXPECT_FALSE(o.optimizeorder);
}

struct TFlagCase {
    const char* name;
    std::vector<std::string> args;
    // A plain function pointer, which the capture-free lambdas of the table convert to.
    bool (*check)(const TDxfGCodeOptions&);
};

const TFlagCase flagCases[] = {
    {"NoArcs", {"--no-arcs"}, [](const TDxfGCodeOptions& o) { return o.donotcreatearcs; }},
    {"Relative", {"--relative"}, [](const TDxfGCodeOptions& o) { return o.relativekoordinaten; }},
    {"Laser", {"--laser"}, [](const TDxfGCodeOptions& o) { return o.islaser; }},
    {"LeadInTurnsItOn",
     {"--lead-in", "2.5"},
     [](const TDxfGCodeOptions& o) { return o.doanschnitt && o.langschn == 2.5; }},
    {"ScaleIsAPercentage",
     {"--scale", "250"},
     [](const TDxfGCodeOptions& o) { return o.skalieren() == 2.5; }},
    {"Decimals", {"--decimals", "2"}, [](const TDxfGCodeOptions& o) { return o.nachkomma == 2; }},
    {"ShortestNumbersClearsFixedDecimals",
     {"--shortest-numbers"},
     [](const TDxfGCodeOptions& o) { return !o.setnachkomma; }},
    {"NoZClearsZOutput", {"--no-z"}, [](const TDxfGCodeOptions& o) { return !o.zoutput; }},
    {"RepeatWordsClearsTheDuplicateRule",
     {"--repeat-words"},
     [](const TDxfGCodeOptions& o) { return !o.DoNotCreateDoubleCoordCheck; }},
    {"SetWidthIsAChoice",
     {"--set-width", "--width", "40"},
     [](const TDxfGCodeOptions& o) { return o.setwidth() && o.breite == 40; }},
    {"AnAxisNameTurnsOwnAxesOn",
     {"--x-axis", "U"},
     [](const TDxfGCodeOptions& o) { return o.useownaxes && o.xaxisname == "U"; }},
    {"DwellEveryTurnsDwellsOn",
     {"--dwell-every", "50"},
     [](const TDxfGCodeOptions& o) { return o.includewait && o.zeilenred == 50; }},
    {"BeginText",
     {"--begin", "G21"},
     [](const TDxfGCodeOptions& o) { return o.insertbegin == "G21"; }},
};

class DxfGCodeFlags : public ::testing::TestWithParam<TFlagCase> {};

TEST_P(DxfGCodeFlags, SetTheirField) {
    TDxfGCodeOptions o;
    EXPECT_TRUE(Parsed(GetParam().args, o).empty());
    EXPECT_TRUE(GetParam().check(o));
}

INSTANTIATE_TEST_SUITE_P(, DxfGCodeFlags, ::testing::ValuesIn(flagCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(DxfGCodeOptionTable, BadValuesAreRefusedAndLeaveTheField) {
    TDxfGCodeOptions o;
    // Each bad value must be refused: 21 decimals, a dwell every single line, a scale that is no
    // number, and a lead-in without a value. The fields checked below must keep their defaults.
    EXPECT_FALSE(Parsed({"--decimals", "21"}, o).empty());
    EXPECT_FALSE(Parsed({"--dwell-every", "1"}, o).empty());
    EXPECT_FALSE(Parsed({"--scale", "x"}, o).empty());
    EXPECT_FALSE(Parsed({"--lead-in"}, o).empty());
    EXPECT_EQ(o.nachkomma, 4u);
    EXPECT_EQ(o.zeilenred, 1000u);
    EXPECT_EQ(o.skalieren(), 1);
    EXPECT_FALSE(o.doanschnitt);
}

TEST(DxfGCodeOptionTable, EveryShownRowHasACaptionAndEveryFlagIsUnique) {
    for (const auto& r : dxfGCodeOptions) {
        // A row that is shown but has no stored property needs a caption.
        if (r.place != DxfGCodeOptionNotShown && r.storedProperty == nullptr) {
            EXPECT_STRNE(r.caption, "") << r.name;
        }
        // A row with a flag must be the row that a search by that flag returns, so a duplicate
        // flag would find an earlier row and fail.
        if (*r.flag) {
            EXPECT_EQ(FindOptionByFlag(dxfGCodeOptions, r.flag), &r) << r.flag;
        }
    }
}

// ---- per-object values ---------------------------------------------------------------

TEST(DxfGCodeSink, PassesWriteTheirOwnFeedAndAClosedOutlineGoesOnWithoutAPlunge) {
    TDxfDocument d =
        Parse(InEntities("0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n"
                         "0\n10\n10\n20\n10\n10\n0\n20\n10\n"));
    ASSERT_EQ(d.anzpoly, 1);
    tpoly& p = d.polys[0];
    p.repetitions = 3;
    // A feed of 0 for the third pass falls back to the first pass's feed, 70.
    p.feedrate1 = 70, p.feedrate2 = 50, p.feedrate3 = 0;
    TDxfGCodeOptions o;
    o.isindividualfeedrate = true;
    const std::vector<std::string> g = Convert(d, o);
    const std::string s = Joined(g);
    // F70, F50, then 0 means 70 again.
    const auto f70 = s.find("F70\n"), f50 = s.find("F50\n"), f70b = s.find("F70\n", f50);
    EXPECT_NE(f70, std::string::npos) << s;
    EXPECT_LT(f70, f50);
    EXPECT_NE(f70b, std::string::npos) << s;
    // One plunge for all three passes: the outline ends where it starts.
    EXPECT_EQ(std::count(g.begin(), g.end(), "G1Z1"), 1) << s;
    // Z moves away appear only at the start and at the end, not between the passes.
    EXPECT_EQ(std::count(g.begin(), g.end(), "G0Z-1"), 2) << s; // header and trailer only
}

TEST(DxfGCodeSink, LaserPowerOutsideFiveToHundredIsWrittenAsHundred) {
    // 3 and 150 lie outside 5 to 100 and must become M100, while 80 is kept.
    for (const int power : {3, 150, 80}) {
        TDxfDocument d = Parse(InEntities(line5));
        d.polys[0].power = power;
        TDxfGCodeOptions o;
        o.islaser = o.islaserpower = true;
        const std::vector<std::string> g = Convert(d, o);
        const std::string want = power == 80 ? "M80" : "M100";
        EXPECT_NE(std::find(g.begin(), g.end(), want), g.end()) << power << "\n" << Joined(g);
        ASSERT_GE(g.size(), 2u);
        EXPECT_EQ(g[g.size() - 2], "PSOCONTROL Y OFF");
    }
}

TEST(DxfGCodeSink, BeginAndEndTextsOfSeveralLinesFrameTheProgram) {
    TDxfGCodeOptions o;
    // The begin text mixes CRLF and LF, and the end text ends with a newline. Both must split into
    // whole lines with no empty line left over.
    o.insertbegin = "(one)\r\n(two)";
    o.insertend = "M30\n";
    const std::vector<std::string> g = Convert(Parse(InEntities(line5)), o);
    ASSERT_GE(g.size(), 4u);
    EXPECT_EQ(g[0], "(one)");
    EXPECT_EQ(g[1], "(two)");
    EXPECT_EQ(g[2], "G90");
    EXPECT_EQ(g.back(), "M30");
    EXPECT_EQ(g[g.size() - 2], "G0Z-1");
}

TEST(DxfGCodeSink, DwellLineFollowsTheLineThatMakesTheCountAMultiple) {
    TDxfGCodeOptions o;
    o.includewait = true;
    // A dwell after every fourth line, of 500 in the P word.
    o.zeilenred = 4;
    o.warteed = 500;
    const std::vector<std::string> g = Convert(Parse(InEntities(line5)), o);
    // G90, F0.5, G0Z-1, then the rapid makes four lines.
    ASSERT_GE(g.size(), 6u);
    EXPECT_EQ(g[3], "G0X5.0000Y5.0000Z-1");
    EXPECT_EQ(g[4], "G4 P500");
}

// Numbers with fixed decimals are written as std::to_chars writes them (the sink formats the
// common case itself): rounding, ties, leading zeros, signs, no decimals, many decimals.
struct TFixedCase {
    double value;
    int decimals;
};

class DxfGCodeFixedNumbers : public ::testing::TestWithParam<TFixedCase> {};

TEST_P(DxfGCodeFixedNumbers, AreWrittenAsToCharsWritesThem) {
    // The shortest to_chars form goes into the DXF, so it parses back to the same double. The
    // expected text is to_chars with fixed decimals.
    const auto [value, decimals] = GetParam();
    char buf[64];
    const std::string x(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    TDxfGCodeOptions o;
    o.nachkomma = std::uint64_t(decimals);
    // With the duplicate rule off, the X word is written even if it repeats.
    o.DoNotCreateDoubleCoordCheck = false;
    const std::vector<std::string> g = Convert(
        Parse(InEntities("0\nLINE\n8\n0\n10\n" + x + "\n20\n1\n11\n" + x + "\n21\n2\n")), o);
    std::string expected(
        buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr);
    // A result made only of '-', '0' and '.' that starts with a minus is a negative zero, which
    // the sink writes unsigned. Example: -0.00004 with 4 decimals gives "-0.0000", expected as
    // "0.0000".
    if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-')
        expected.erase(0, 1); // no sign on zero
    ASSERT_GE(g.size(), 4u);
    EXPECT_EQ(g[3].substr(0, g[3].find('Y')), "G0X" + expected) << x;
}

// The cases cover ties and near-ties (0.00005, 1.23455, 2.675), rounding to no decimals, large
// values, and more decimals than a double holds.
INSTANTIATE_TEST_SUITE_P(, DxfGCodeFixedNumbers,
                         ::testing::Values(TFixedCase{12.5, 4}, TFixedCase{-12.5, 4},
                                           TFixedCase{0.00005, 4}, TFixedCase{0.00015, 4},
                                           TFixedCase{-0.00004, 4}, TFixedCase{1.23455, 4},
                                           TFixedCase{0.5, 0}, TFixedCase{1.5, 0},
                                           TFixedCase{-2.5, 0}, TFixedCase{123456789.123456, 3},
                                           TFixedCase{987654.321, 1}, TFixedCase{0.1, 15},
                                           TFixedCase{1e-7, 7}, TFixedCase{-3e-7, 6},
                                           TFixedCase{99999999999.99, 2}, TFixedCase{2.675, 2},
                                           TFixedCase{1e15, 4}, TFixedCase{0.3, 20}),
                         [](const auto& info) {
                             return CaseName(std::to_string(info.param.value) + "_" +
                                             std::to_string(info.param.decimals) + "_decimals");
                         });

// ---- what must never be written ------------------------------------------------------

TEST(DxfGCodeSink, HugeScalesAndZeroRadiiWriteNothingInvalid) {
    // A circle of radius 0 and an arc of radius 1e-9 next to an ordinary line.
    const std::string drawing =
        InEntities(std::string(line5) + "0\nCIRCLE\n8\n0\n10\n1\n20\n1\n40\n0\n"
                                        "0\nARC\n8\n0\n10\n1\n20\n1\n40\n1e-9\n50\n0\n51\n90\n");
    for (const double scale : {100.0, 1e9}) {
        TDxfGCodeOptions o;
        // A scale of 1e9 and a set width of 1e300 push the coordinates to extremes. No line may
        // then show nan or inf, an arc whose centre offset rounds to zero, or 200 characters or
        // more.
        o.skalierenprozent = scale;
        o.sizemode = TDxfSizeMode::SetWidth;
        o.breite = 1e300;
        for (const std::string& l : Convert(Parse(drawing), o)) {
            EXPECT_EQ(l.find("nan"), std::string::npos) << l;
            EXPECT_EQ(l.find("inf"), std::string::npos) << l;
            EXPECT_EQ(l.find("I0.0000J0.0000"), std::string::npos) << l;
            EXPECT_LT(l.size(), 200u) << l;
        }
    }
}

TEST(DxfGCodeSink, ArcsOfAnUnevenlyScaledInsertAreCutAsLines) {
    const std::string drawing =
        Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n"
               "0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n0\n51\n90\n0\nENDBLK\n0\nENDSEC\n") +
        InEntities("0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n41\n2\n42\n1\n");
    const std::vector<std::string> g = Convert(Parse(drawing));
    const std::string s = Joined(g);
    EXPECT_EQ(s.find("G3"), std::string::npos) << s;
    EXPECT_EQ(s.find("G2"), std::string::npos) << s;
    // The arc ends at (0, 5) in the block, and an x of 0 is unchanged by the x scale of 2.
    EXPECT_NE(s.find("G1X0.0000Y5.0000"), std::string::npos) << s; // the arc's end
}

TEST(DxfGCodeSink, SplitTextLines) {
    // Empty text gives no lines, CRLF splits like LF, a final newline adds no line, and a lone
    // newline gives one empty line.
    EXPECT_TRUE(SplitTextLines("").empty());
    EXPECT_EQ(SplitTextLines("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(SplitTextLines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitTextLines("\n"), std::vector<std::string>{""});
}

} // namespace

namespace {

TEST(DxfObjectSettings, OrderAndValuesSurviveAParseAfterAnEdit) {
    // The settings must come back both when the objects have handles (group 5) and when they do
    // not.
    for (const bool handles : {true, false}) {
        const std::string h1 = handles ? "5\nA1\n" : "", h2 = handles ? "5\nA2\n" : "";
        TDxfDocument d = Parse(InEntities("0\nLINE\n" + h1 + "8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n" +
                                          "0\nLINE\n" + h2 + "8\n0\n10\n5\n20\n0\n11\n6\n21\n0\n"));
        ASSERT_EQ(d.anzpoly, 2);
        // The order and the values of the second object are changed before the snapshot, so that
        // Restore has something to bring back.
        std::swap(d.order[0], d.order[1]);
        d.polys[1].repetitions = 2;
        d.polys[1].power = 80;
        d.polys[1].feedrate2 = 40;
        const TDxfObjectSettings kept(d);
        // An edit: a third line at the end, and the text parsed again.
        const std::string more = "0\nLINE\n8\n0\n10\n9\n20\n0\n11\n9\n21\n9\n";
        std::string text =
            Groups("0\nSECTION\n2\nENTITIES\n0\nLINE\n" + h1 +
                   "8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nLINE\n" + h2 +
                   "8\n0\n10\n5\n20\n0\n11\n6\n21\n0\n" + more + "0\nENDSEC\n0\nEOF\n");
        // LoadBytes parses the new text and resets the order and the per-object values, as the
        // next check shows.
        d.LoadBytes(text);
        ASSERT_EQ(d.anzpoly, 3);
        EXPECT_EQ(d.order, (std::vector<std::int32_t>{0, 1, 2})) << "the parse resets them";
        // The two old objects get their order and values back. The new third object stays last and
        // keeps its fresh values, with repetitions at 0.
        kept.Restore(d);
        EXPECT_EQ(d.order, (std::vector<std::int32_t>{1, 0, 2})) << handles;
        EXPECT_EQ(d.polys[1].repetitions, 2);
        EXPECT_EQ(d.polys[1].power, 80);
        EXPECT_EQ(d.polys[1].feedrate2, 40);
        EXPECT_EQ(d.polys[2].repetitions, 0);
    }
}

} // namespace
