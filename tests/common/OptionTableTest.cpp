/*
 * Tests a table-driven option mechanism. Each TOption row is built by a helper bound to one
 * TSample member, and the same constexpr table drives command-line parsing, the usage text,
 * lookups by name, flag or member, and the on/off state of checks and choices. ParseOption takes
 * the argument list and an index into it, and leaves the index on the last argument it used. The
 * tests check the returned TOptionParse, where the index ends up and the error text. The last test
 * applies the same checks to the interpreter's own table and its TInterpreterOptions.
 */
#include "common/OptionTable.h"
#include "gcode/InterpreterOptionTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

enum class TShape { Round, Square };

// A set of the kinds the conversion options need: checks, a choice, numbers and a text.
struct TSample {
    // Each default differs from the value the tests parse, so a write that goes to the wrong field
    // shows up.
    bool flip = false;
    TShape shape = TShape::Round;
    std::uint64_t copies = 1;
    double depth = -1;
    // The text row has no flag, so no parse can reach this field and it must still read "none"
    // after a full parse.
    std::string note = "none";
};

// Both choice rows write the same member, one with Round and one with Square. The count row
// accepts 1 to 10 and the real row accepts -100 to 0, as the range cases show: 11 and -100.5 are
// rejected.
constexpr TOption<TSample> sampleRows[] = {
    CheckOption<&TSample::flip>("FlipCheck", "Spiegeln", "--flip", "mirror it", 1, true),
    ChoiceOption<&TSample::shape, TShape::Round>("RoundRadio", "Rund", "--round", "shape", 2),
    ChoiceOption<&TSample::shape, TShape::Square>("SquareRadio", "Eckig", "--square", "shape", 2),
    CountOption<&TSample::copies>("CopiesEd", "Kopien:", "--copies", "how many", "N", 1, 10),
    RealOption<&TSample::depth>("DepthEd", "Tiefe:", "--depth", "cut depth\nbelow zero", "MM", -100,
                                0, 4, 0.5),
    TextOption<&TSample::note>("NoteEd", "Notiz:", "", "", ""),
};
// A duplicate name or flag in the table stops the build here instead of failing at run time.
static_assert(OptionNamesUnique<TSample>(sampleRows));
constexpr std::span<const TOption<TSample>> sample{sampleRows};

struct TParseCase {
    const char* name;
    std::vector<std::string> args;
    TOptionParse result;
    std::size_t next; ///< index after the parse
    const char* error;
};

class ParseOptionTest : public ::testing::TestWithParam<TParseCase> {};

// Each case starts from a default TSample and index 0.
TEST_P(ParseOptionTest, AppliesItsOwnFlagsOnly) {
    const TParseCase& c = GetParam();
    TSample o;
    std::size_t i = 0;
    std::string error;
    // A value-taking option moves the index onto its value, so "--copies 3" ends at 1. A missing
    // value leaves it at 0, and a bad value leaves it at 1.
    EXPECT_EQ(ParseOption(sample, c.args, i, o, error), c.result);
    EXPECT_EQ(i, c.next);
    EXPECT_EQ(error, c.error);
}

// An empty argument does not match the note row's empty flag and comes back NotMine. "-1" for the
// unsigned count fails as not a number rather than as out of range.
INSTANTIATE_TEST_SUITE_P(
    , ParseOptionTest,
    ::testing::Values(
        TParseCase{"Check", {"--flip"}, TOptionParse::Done, 0, ""},
        TParseCase{"Choice", {"--square"}, TOptionParse::Done, 0, ""},
        TParseCase{"CountTakesTheNextArgument", {"--copies", "3"}, TOptionParse::Done, 1, ""},
        TParseCase{"RealTakesTheNextArgument", {"--depth", "-2.5"}, TOptionParse::Done, 1, ""},
        TParseCase{"Unknown", {"--other"}, TOptionParse::NotMine, 0, ""},
        TParseCase{"TableWithoutFlag", {""}, TOptionParse::NotMine, 0, ""},
        TParseCase{"ValueMissing", {"--copies"}, TOptionParse::Failed, 0, "--copies needs a value"},
        TParseCase{
            "NotANumber", {"--copies", "x"}, TOptionParse::Failed, 1, "--copies needs a number"},
        TParseCase{
            "TrailingText", {"--depth", "1mm"}, TOptionParse::Failed, 1, "--depth needs a number"},
        TParseCase{"NegativeCount",
                   {"--copies", "-1"},
                   TOptionParse::Failed,
                   1,
                   "--copies needs a number"},
        TParseCase{"AboveTheRange",
                   {"--copies", "11"},
                   TOptionParse::Failed,
                   1,
                   "--copies is out of range"},
        TParseCase{"BelowTheRange",
                   {"--depth", "-100.5"},
                   TOptionParse::Failed,
                   1,
                   "--depth is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionTable, ParsedValuesLandInTheirFields) {
    TSample o;
    std::string error;
    const std::vector<std::string> args = {"--flip", "--square", "--copies", "7", "--depth", "-3"};
    // The loop's own ++i steps over each value, because ParseOption leaves i on it. The indices go
    // 0 flip, 1 square, 2 copies (then i = 3), and 4 depth (then i = 5).
    for (std::size_t i = 0; i < args.size(); ++i)
        ASSERT_EQ(ParseOption(sample, args, i, o, error), TOptionParse::Done) << args[i];
    EXPECT_TRUE(o.flip);
    EXPECT_EQ(o.shape, TShape::Square);
    EXPECT_EQ(o.copies, 7u);
    EXPECT_EQ(o.depth, -3);
    EXPECT_EQ(o.note, "none");
}

TEST(OptionTable, ChoiceTurnsOnByChoosingAndOffByChoosingAnother) {
    TSample o;
    const TOption<TSample>& round = sample[1];
    const TOption<TSample>& square = sample[2];
    // A choice row is on when the member holds that row's value, here Round from TSample's
    // default.
    EXPECT_TRUE(round.IsOn(o));
    round.SetOn(o, false); // a radio item is not turned off by itself
    EXPECT_TRUE(round.IsOn(o));
    // Turning square on writes Square into the shared member, which turns round off.
    square.SetOn(o, true);
    EXPECT_FALSE(round.IsOn(o));
    EXPECT_TRUE(square.IsOn(o));
}

TEST(OptionTable, UsageListsEveryFlagWithItsDefaultChoice) {
    std::string usage;
    AppendOptionUsage(sample, usage);
    // Flags are padded to column 24. The two choice rows share one line, and Round, the value
    // TSample starts with, carries "(default)". That flag text is 27 characters long, so the help
    // follows after two spaces. Each further help line is indented to column 24. The note row has
    // no flag and is left out.
    EXPECT_EQ(usage, "    --flip              mirror it\n"
                     "    --round (default), --square  shape\n"
                     "    --copies N          how many\n"
                     "    --depth MM          cut depth\n"
                     "                        below zero\n");
}

TEST(OptionTable, FindsRowsByNameFlagAndMember) {
    EXPECT_EQ(FindOptionByName(sample, "DepthEd"), &sample[4]);
    EXPECT_EQ(FindOptionByFlag(sample, "--square"), &sample[2]);
    // An empty flag matches nothing, even though the note row has one.
    EXPECT_EQ(FindOptionByFlag(sample, ""), nullptr); // rows without a flag
    EXPECT_EQ(FindOptionOf(sample, &TSample::flip), &sample[0]);
    EXPECT_EQ(FindOptionByName(sample, "nothing"), nullptr);
}

TEST(OptionTable, DuplicateNamesOrFlagsAreFound) {
    // The names differ but both rows use the flag "--a", which is enough to fail the check.
    constexpr TOption<TSample> twice[] = {
        CheckOption<&TSample::flip>("A", "", "--a", ""),
        CheckOption<&TSample::flip>("B", "", "--a", ""),
    };
    EXPECT_FALSE(OptionNamesUnique<TSample>(twice));
}

// The interpreter's table: every field the window or the command line sets has a row, and
// every row is reachable from the command line or the window.
TEST(InterpreterOptionTable, EveryRowHasAFlagOrAPlace) {
    std::set<std::string> flags;
    for (const auto& r : interpreterOptions) {
        // A flag counts as present when its first character is not the terminator.
        EXPECT_TRUE(*r.flag || r.place != InterpreterOptionNotShown) << r.name;
        if (*r.flag) {
            // insert returns false on the second occurrence of a flag, so duplicates across the
            // whole table fail here.
            EXPECT_TRUE(flags.insert(r.flag).second) << r.flag;
        }
        // Window rows without a value are shown by their caption alone, so an empty caption would
        // leave an unlabeled item.
        if (r.place != InterpreterOptionNotShown && !r.TakesValue()) {
            EXPECT_STRNE(r.caption, "") << r.name;
        }
    }
    TInterpreterOptions o;
    std::string error;
    // "/sub" is consumed as the value of "--subprograms". It is not parsed as an option of its
    // own.
    const std::vector<std::string> args = {"--lathe-b",
                                           "--diameter",
                                           "--haas",
                                           "--ijk-absolute",
                                           "--ijk-modal",
                                           "--ijk-incremental",
                                           "--swap-arcs",
                                           "--square-comments",
                                           "--semicolon-comments",
                                           "--skip-deleted",
                                           "--ignore-mcodes",
                                           "--subprograms",
                                           "/sub"};
    for (std::size_t i = 0; i < args.size(); ++i)
        ASSERT_EQ(ParseOption(interpreterOptions, args, i, o, error), TOptionParse::Done)
            << args[i];
    EXPECT_EQ(o.machine, TMachine::LatheB);
    EXPECT_TRUE(o.diameter && o.haas && o.ijkAbsolute && o.ijkModal && o.ijkIncremental &&
                o.swapArcs && o.squareComments && o.semicolonComments && o.skipDeleted &&
                o.ignoreMCodes);
    EXPECT_EQ(o.subprogramFolder, "/sub");
    EXPECT_FALSE(o.showSubprograms); // the window's item only
}

} // namespace
