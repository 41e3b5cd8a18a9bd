// What bounds a run: no coordinate that is not finite enters the toolpath, and no block can
// ask for more records than the record limit allows.

#include "GcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// At 1e308 a single value is still finite, but adding or subtracting two of them gives 2e308. That
// is past the double maximum of about 1.8e308, which the cases built on it rely on.
const std::string e308 = "1" + std::string(308, '0'); // 1e308
// 1e307 is finite on its own; the Metric case expects the G21 block after it to push the Z value
// past the double maximum.
const std::string e307 = "1" + std::string(307, '0'); // 1e307
// Rotating (1.7e308, 1.7e308) by 30° gives a component near 1.7e308 · (0.866 + 0.5) ≈ 2.3e308,
// past the maximum.
const std::string big = "17" + std::string(307, '0'); // 1.7e308, near the largest
// Built once by an immediately invoked lambda so it can stay const; only one count case passes it.
const TInterpreterOptions haas = [] {
    TInterpreterOptions o;
    o.haas = true;
    return o;
}();

::testing::AssertionResult AllFinite(const TDynaArray<TBackplotLine>& lines) {
    // Checks all nine axis fields of every record. On failure it names the index of the first
    // record holding an infinity or NaN, which EXPECT_TRUE then prints.
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const TBackplotLine& r = lines[i];
        for (double v : {r.x, r.y, r.z, r.a, r.b, r.c, r.u, r.v, r.w})
            if (!std::isfinite(v)) return ::testing::AssertionFailure() << "record " << i;
    }
    return ::testing::AssertionSuccess();
}

// One program expected to overflow, with the line of the block where the run must fail.
struct TOverflowCase {
    const char* name;
    std::string program;
    std::int64_t failedLine; ///< counted from 0
};

class OverflowTest : public ::testing::TestWithParam<TOverflowCase> {};

// Besides the end state and the exact message, every record made before the failing block must
// still be finite, so the bad value never reaches the list.
TEST_P(OverflowTest, EndsTheRunAsFailedWithoutANonFiniteRecord) {
    const TOverflowCase& c = GetParam();
    TProgramRun run(c.program);
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::Failed);
    EXPECT_EQ(run.result.failure, "coordinate is not finite");
    EXPECT_EQ(run.result.failedLine, c.failedLine);
    EXPECT_TRUE(AllFinite(run.lines()));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OverflowTest,
    ::testing::Values(
        TOverflowCase{"IncrementalSum", "G91 G1 X" + e308 + " Y1\nX" + e308 + "\n", 1},
        TOverflowCase{"Rotation", "G1 X" + big + " Y" + big + "\nG68 X0 Y0 R30\n", 1},
        TOverflowCase{"Scaling", "G51 X0 P10\nG1 X" + e308 + "\n", 1},
        TOverflowCase{"Metric", "G1 Z" + e307 + "\nG21\n", 1},
        TOverflowCase{"Preset", "G1 X-" + e308 + "\nG92 X" + e308 + "\n", 1},
        TOverflowCase{"LocalShift", "G1 X" + e308 + "\nG52 X-" + e308 + "\n", 1},
        TOverflowCase{"WorkOffset", "G1 X" + e308 + "\nG10 L2 P1 X-" + e308 + "\nG54\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A helix to Z1e308 must run to the end of the text with 100 chord records, the last exactly at
// the end height.
TEST(Overflow, AHelixToAFiniteEndHasFiniteChords) {
    // The height of a chord point is not computed through a product that overflows.
    TProgramRun run("G3 J0 Z" + e308 + "\n");
    run.Run();
    EXPECT_EQ(run.result.end, TRunEnd::EndOfText);
    const auto r = run.Records();
    ASSERT_EQ(r.size(), 100u);
    EXPECT_TRUE(AllFinite(run.lines()));
    EXPECT_EQ(r.back().z, 1e308);
    // Point 50 of the 100 lies at fraction 50/99 of the height, about 5.05e307; multiplying 1e308
    // by 50 before dividing would already be infinite.
    EXPECT_DOUBLE_EQ(r[50].z, 1e308 * (50.0 / 99));
}

// One program with the record limit it runs under and how it must end; line is -1 for runs that
// reach the end of the text.
struct TCountCase {
    const char* name;
    std::string program;
    std::uint64_t limit;
    TRunEnd end;
    std::string failure; ///< Failed: the reason
    std::int64_t line;   ///< the line where the run ended, counted from 0
    TInterpreterOptions options = {};
};

class CountTest : public ::testing::TestWithParam<TCountCase> {};

// The limit is set on the interpreter before Run. When the run stops at the limit, the list must
// hold exactly that many records.
TEST_P(CountTest, EndsAtOnceOrAtTheLimit) {
    const TCountCase& c = GetParam();
    TProgramRun run(c.program, c.options);
    run.interpreter.limits.maxRecords = c.limit;
    run.Run();
    EXPECT_EQ(run.result.end, c.end);
    EXPECT_EQ(run.result.failure, c.failure);
    EXPECT_EQ(run.result.failedLine, c.line);
    if (c.end == TRunEnd::RecordLimit) {
        EXPECT_EQ(run.lines().count(), c.limit);
    }
}

const char* const holes = "hole count beyond the record limit";
const char* const turns = "turn count beyond the record limit";

INSTANTIATE_TEST_SUITE_P(
    Programs, CountTest,
    ::testing::Values(
        TCountCase{"BoltCircle", "G34 X0 Y0 I1 J0 K2000", 1000, TRunEnd::Failed, holes, 0},
        TCountCase{"ArcOfHoles", "G0 X1\nG36 K2147483648 I1 P1", 1000000, TRunEnd::Failed, holes,
                   1},
        TCountCase{"LineOfHoles", "G35 I1 J0 K5000", 1000, TRunEnd::Failed, holes, 0},
        TCountCase{"Grid", "G37.1 I1 J1 P100 K100", 1000, TRunEnd::Failed, holes, 0},
        TCountCase{"HaasBoltCircle", "G70 I1 J0 L2000", 1000, TRunEnd::Failed, holes, 0, haas},
        TCountCase{"HugeCount", "G35 I1 K-1" + std::string(300, '0'), 1000, TRunEnd::Failed, holes,
                   0},
        TCountCase{"Turns", "G2 I1 L100000000", 1000000, TRunEnd::Failed, turns, 0},
        // Counts within the limit run until the list is full.
        TCountCase{"HolesUpToTheLimit", "G81 Z-1\nG34 X0 Y0 I1 J0 K900", 1000, TRunEnd::RecordLimit,
                   "", 1},
        TCountCase{"TurnsUpToTheLimit", "G2 I1 L5\nG2 I1 L5\nG2 I1 L5", 1000, TRunEnd::RecordLimit,
                   "", 2},
        TCountCase{"TurnsBeyondTheLimit", "G2 I1 L11", 1000, TRunEnd::Failed, turns, 0},
        TCountCase{"CirclesInALoop", "#1=0\nWHILE [#1 LT 1] DO1\nG12 I5\nEND1\n", 5000,
                   TRunEnd::RecordLimit, "", 2},
        // Without a limit a count too large to run is none, as before.
        TCountCase{"NoLimit", "G35 I1 K1" + std::string(13, '0'), UINT64_MAX, TRunEnd::EndOfText,
                   "", -1},
        TCountCase{"WithinTheLimit", "G34 X0 Y0 I1 J0 K4", 1000, TRunEnd::EndOfText, "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
