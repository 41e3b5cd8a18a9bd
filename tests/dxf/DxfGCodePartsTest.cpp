// The conversion walked in parts on two threads: the program must be the one a single walk
// writes, byte for byte, wherever the seams fall.

#include "CaseNames.h"
#include "DxfTestSupport.h"
#include "dxf/DxfGCode.h"
#include "dxf/DxfGCodeOptionTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TPieces {
    std::string text;
    int count = 0;
    bool ok = false;
};

TPieces InParts(const TDxfDocument& d, const TDxfGCodeOptions& o, std::int32_t partSize) {
    TPieces p;
    p.ok = MakeDxfGCodePieces(
        d, 0, o, nullptr,
        [&](std::string_view piece) {
            p.text += piece;
            ++p.count;
            return true;
        },
        partSize);
    return p;
}

TDxfGCodeOptions Options(const std::vector<std::string>& args) {
    TDxfGCodeOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        EXPECT_EQ(ParseOption(dxfGCodeOptions, args, i, o, error), TOptionParse::Done)
            << args[i] << ": " << error;
    }
    return o;
}

/// Feeds, powers and passes that differ from object to object, so that the state a part
/// starts in matters.
void VaryObjects(TDxfDocument& d) {
    for (std::size_t k = 0; k < d.polys.size(); ++k) {
        tpoly& p = d.polys[k];
        p.feedrate1 = std::int32_t(50 + 10 * (k % 3));
        p.feedrate2 = 40;
        p.power = std::int32_t(20 + 10 * (k % 4));
        p.repetitions = k % 5 == 0 ? 2 : 1;
    }
}

struct TOptionCase {
    const char* name;
    std::vector<std::string> args;
};

const TOptionCase optionCases[] = {
    {"Default", {}},
    {"Relative", {"--relative"}},
    {"NoArcs", {"--no-arcs"}},
    {"RepeatedWordsAndExtraZero", {"--repeat-words", "--extra-zero"}},
    {"LaserWithPowersAndRepeatedOn",
     {"--laser", "--laser-power", "--repeat-laser-on", "--object-feeds"}},
    {"LeadInMirroredFromAStart",
     {"--lead-in", "2", "--mirror-x", "--set-start", "--start-x", "5", "--start-y", "-3"}},
    {"LatheAbsoluteCentres", {"--lathe", "--absolute-centres", "--decimals", "2"}},
};

void PrintTo(const TOptionCase& c, std::ostream* os) {
    *os << c.name;
}

class DxfGCodeParts : public ::testing::TestWithParam<TOptionCase> {};

TEST_P(DxfGCodeParts, CorpusDrawingsGiveTheProgramOfOneWalkWhereverTheSeamsFall) {
    const TDxfGCodeOptions o = Options(GetParam().args);
    for (const std::string& file : DxfCorpusFiles()) {
        TDxfDocument d;
        if (d.openfilewithname(DxfCorpusPath(file)) != TDxfLoadResult::Ok) continue;
        VaryObjects(d);
        const TPieces one = InParts(d, o, -1);
        ASSERT_TRUE(one.ok);
        EXPECT_EQ(one.count, 1) << file;
        for (const std::int32_t size : {1, 2, 7, 64}) {
            const TPieces parted = InParts(d, o, size);
            ASSERT_TRUE(parted.ok);
            // Compared line by line, so that a failure shows where.
            EXPECT_EQ(SplitTextLines(parted.text), SplitTextLines(one.text))
                << file << ", parts of " << size;
            if (parted.text != one.text) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, DxfGCodeParts, ::testing::ValuesIn(optionCases),
                         [](const auto& info) { return CaseName(info.param.name); });

/// A chain of lines, each starting where the last ended, and a run of arcs: a part that starts
/// inside a chain must still come out as the single walk cuts it (no rapid move, no plunge).
std::string Chain() {
    std::string e;
    double x = 0, y = 0;
    for (int i = 0; i < 40; ++i) {
        const double nx = x + 1 + i % 3, ny = y + (i % 2 ? 2 : -1);
        e += "0\nLINE\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n11\n" +
             std::to_string(nx) + "\n21\n" + std::to_string(ny) + "\n";
        x = nx, y = ny;
    }
    for (int i = 0; i < 12; ++i)
        e += "0\nARC\n8\n0\n10\n" + std::to_string(100 + 10 * i) + "\n20\n0\n40\n3\n50\n0\n51\n" +
             std::to_string(30 + 20 * i) + "\n";
    return InEntities(e);
}

TEST(DxfGCodePartsChain, PartsStartingInsideAChainJoinTheSingleWalk) {
    TDxfDocument d = Parse(Chain());
    ASSERT_EQ(d.anzpoly, 52);
    VaryObjects(d);
    for (const TOptionCase& c : optionCases) {
        const TDxfGCodeOptions o = Options(c.args);
        const TPieces one = InParts(d, o, -1);
        for (std::int32_t size = 1; size <= 5; ++size) {
            const TPieces parted = InParts(d, o, size);
            EXPECT_EQ(SplitTextLines(parted.text), SplitTextLines(one.text))
                << c.name << ", parts of " << size;
            // Each joined part is handed over on its own.
            EXPECT_GT(parted.count, 52 / size / 2) << c.name;
        }
    }
}

TEST(DxfGCodePartsChain, APartThatCutsNothingForLongIsWalkedOnFromTheSeam) {
    // A line, then texts (nothing to cut) far past the seam search, then lines: the part's
    // fresh state never meets the true one, which then walks the whole part itself.
    std::string e = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n";
    for (int i = 0; i < 149; ++i)
        e += "0\nTEXT\n8\n0\n10\n" + std::to_string(i) + "\n20\n1\n40\n2\n1\nT\n";
    for (int i = 0; i < 10; ++i)
        e += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n9\n11\n" + std::to_string(i + 3) +
             "\n21\n2\n";
    const TDxfDocument d = Parse(InEntities(e));
    ASSERT_EQ(d.anzpoly, 160);
    const TDxfGCodeOptions o;
    const std::string one = InParts(d, o, -1).text;
    for (const std::int32_t size : {80, 100, 159})
        EXPECT_EQ(SplitTextLines(InParts(d, o, size).text), SplitTextLines(one)) << size;
}

TEST(DxfGCodePartsChain, DwellLinesAndTheOptimisedOrderAreWalkedInOnePiece) {
    TDxfDocument d = Parse(Chain());
    for (const auto& args : {std::vector<std::string>{"--dwell", "--dwell-every", "7"},
                             std::vector<std::string>{"--optimize"}}) {
        const TDxfGCodeOptions o = Options(args);
        const TPieces parted = InParts(d, o, 1);
        EXPECT_EQ(parted.count, 1) << args[0];
        EXPECT_EQ(parted.text, InParts(d, o, -1).text) << args[0];
        EXPECT_EQ(parted.text, MakeDxfGCodeText(d, 0, o)) << args[0];
    }
}

TEST(DxfGCodePartsChain, ARefusedPieceStopsTheConversion) {
    const TDxfDocument d = Parse(Chain());
    // Refused at the first piece, or at the second where there are several.
    for (const int refused : {1, 2})
        for (const std::int32_t size : {-1, 1, 4}) {
            if (size < 0 && refused > 1) continue; // one walk: one piece
            int calls = 0;
            const bool ok = MakeDxfGCodePieces(
                d, 0, TDxfGCodeOptions{}, nullptr,
                [&](std::string_view) { return ++calls < refused; }, size);
            EXPECT_FALSE(ok) << size;
            EXPECT_EQ(calls, refused) << "nothing is handed over after a refusal";
        }
}

} // namespace
