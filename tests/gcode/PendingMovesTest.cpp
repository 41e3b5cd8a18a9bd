// Work offsets, shifts, presets and unit changes held back and applied to the toolpath in
// one pass: the records must be those that moving every record at every change gives.

#include "GcodeTestSupport.h"

#include "gcode/PendingMoves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double inch = 25.39995;
using TValues = TPendingMoves::TValues;
using TMask = TPendingMoves::TMask;
constexpr TMask allAxes = {true, true, true, true, true, true, true, true, true};
constexpr TMask uAndW = {false, false, false, false, false, false, true, false, true};

double* Axis(TBackplotLine& r, int a) {
    double* values[9] = {&r.x, &r.y, &r.z, &r.a, &r.b, &r.c, &r.u, &r.v, &r.w};
    return values[a];
}
double Axis(const TBackplotLine& r, int a) {
    return *Axis(const_cast<TBackplotLine&>(r), a);
}

/// The reference: every change moves every record at once, one after the other.
struct TRecordByRecord {
    std::vector<TBackplotLine> records;
    bool metric = false;
    void Shift(const TValues& d, const TMask& moved) {
        for (TBackplotLine& r : records)
            for (int a = 0; a < 9; ++a)
                if (moved[a]) *Axis(r, a) += d[a];
    }
    void Units(bool toMetric) {
        if (toMetric == metric) return;
        metric = toMetric;
        const double f = toMetric ? inch : 1 / inch;
        for (TBackplotLine& r : records)
            for (double* v : {&r.x, &r.y, &r.z, &r.u, &r.v, &r.w})
                *v *= f;
    }
};

/// The same changes through TPendingMoves, applied when asked.
struct THeld {
    TDynaArray<TBackplotLine> lines;
    TPendingMoves pending;
    THeld() { pending.Reset(false); }
    void Add(const TBackplotLine& r) {
        lines.Add(r);
        pending.RecordAdded(lines.count() - 1);
    }
};

/// Equal value for value (bit for bit, so +0 and -0 count as different) when `tolerance`
/// is 0; else within `tolerance` times the value's size (at least 1).
::testing::AssertionResult SameRecords(const TDynaArray<TBackplotLine>& got,
                                       const std::vector<TBackplotLine>& want, double tolerance) {
    if (got.count() != want.size())
        return ::testing::AssertionFailure() << got.count() << " records, want " << want.size();
    for (std::size_t i = 0; i < want.size(); ++i) {
        for (int a = 0; a < 9; ++a) {
            const double g = Axis(got[i], a), w = Axis(want[i], a);
            const bool same = tolerance == 0
                                  ? std::memcmp(&g, &w, sizeof g) == 0
                                  : std::fabs(g - w) <= tolerance * std::max(1.0, std::fabs(w));
            if (!same)
                return ::testing::AssertionFailure()
                       << "record " << i << " axis " << a << ": " << g << ", want " << w;
        }
        const TBackplotLine listed = got[i];
        if (std::memcmp(&listed, &want[i], offsetof(TBackplotLine, x)) != 0 ||
            got[i].color != want[i].color || got[i].visible != want[i].visible ||
            got[i].style != want[i].style)
            return ::testing::AssertionFailure() << "record " << i << ": other fields changed";
    }
    return ::testing::AssertionSuccess();
}

TBackplotLine Record(std::mt19937& random, bool exact, std::int64_t n) {
    // Exact: multiples of 1/8 within a few thousand; else decimal fractions.
    std::uniform_int_distribution<int> value(-20000, 20000);
    TBackplotLine r{};
    r.posvon = n;
    r.posbis = n + 3;
    for (int a = 0; a < 9; ++a)
        *Axis(r, a) = exact ? value(random) / 8.0 : value(random) / 1000.0;
    r.color = std::uint32_t(n * 77);
    r.visible = std::int8_t(n & 1);
    r.style = std::uint8_t(n % 5);
    return r;
}

struct TSequenceCase {
    const char* name;
    bool exact;       ///< values and shifts are exact in binary
    bool units;       ///< unit changes among the changes
    bool latheShifts; ///< shifts of U and W only among the changes
};

class PendingMovesSequenceTest : public ::testing::TestWithParam<TSequenceCase> {};

// Random sequences of records, changes and updates (as a view asks for them): the list
// equals the record-by-record reference after every update and at the end.
TEST_P(PendingMovesSequenceTest, EqualsMovingEveryRecordAtEveryChange) {
    const TSequenceCase& c = GetParam();
    // Shifts of thousands summed in another order than one by one: the last places of the
    // result differ where the values are not exact in binary or units are converted.
    const double tolerance = c.exact && !c.units ? 0 : 1e-9;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        TRecordByRecord model;
        THeld held;
        std::uniform_int_distribution<int> step(0, 99), shift(-4000, 4000);
        std::int64_t n = 0;
        for (int i = 0; i < 3000; ++i) {
            const int what = step(random);
            if (what < 80) {
                const TBackplotLine r = Record(random, c.exact, n++);
                model.records.push_back(r);
                held.Add(r);
            } else if (what < 94 || (!c.units && what < 98)) {
                TValues d{};
                for (double& v : d)
                    v = c.exact ? shift(random) / 4.0 : shift(random) / 100.0;
                const TMask& moved = c.latheShifts && what % 2 ? uAndW : allAxes;
                model.Shift(d, moved);
                ASSERT_TRUE(held.pending.CanHold(d));
                held.pending.Shift(d, moved);
            } else if (what < 98) {
                model.Units(!model.metric);
                held.pending.Units(model.metric);
            } else {
                held.pending.Apply(held.lines);
                ASSERT_TRUE(SameRecords(held.lines, model.records, tolerance)) << "seed " << seed;
                EXPECT_FALSE(held.pending.Pending());
            }
        }
        held.pending.Apply(held.lines);
        ASSERT_TRUE(SameRecords(held.lines, model.records, tolerance)) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, PendingMovesSequenceTest,
                         ::testing::Values(TSequenceCase{"ExactShifts", true, false, false},
                                           TSequenceCase{"ExactLatheShifts", true, false, true},
                                           TSequenceCase{"DecimalShifts", false, false, false},
                                           TSequenceCase{"ExactWithUnits", true, true, false},
                                           TSequenceCase{"DecimalWithUnits", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PendingMoves, AUnitChangeAndItsReturnGiveTheRecordsBackExactly) {
    THeld held;
    TBackplotLine r{};
    r.x = 0.1;
    r.y = -7.3;
    r.u = 1e-3;
    held.Add(r);
    held.pending.Units(true);
    held.pending.Units(false);
    held.pending.Apply(held.lines);
    EXPECT_EQ(held.lines[0].x, 0.1);
    EXPECT_EQ(held.lines[0].y, -7.3);
    EXPECT_EQ(held.lines[0].u, 1e-3);
}

TEST(PendingMoves, AnAxisNoChangeMovedKeepsItsValueAndSign) {
    THeld held;
    TBackplotLine r{};
    r.x = -0.0;
    r.u = 1;
    held.Add(r);
    held.pending.Shift({0, 0, 0, 0, 0, 0, 2, 0, 3}, uAndW);
    held.pending.Apply(held.lines);
    EXPECT_TRUE(std::signbit(held.lines[0].x));
    EXPECT_EQ(held.lines[0].u, 3);
    EXPECT_EQ(held.lines[0].w, 3);
}

TEST(PendingMoves, HugeShiftsAreNotHeld) {
    THeld held;
    held.Add(TBackplotLine{});
    EXPECT_TRUE(held.pending.CanHold({1e299}));
    EXPECT_FALSE(held.pending.CanHold({1e301}));
    held.pending.Shift({1e299}, allAxes);
    EXPECT_FALSE(held.pending.CanHold({1e300}));
    EXPECT_FALSE(held.pending.CanHold({std::nan("")}));
}

TEST(PendingMoves, ManySegmentsOverFewRecordsAskToBeApplied) {
    THeld held;
    for (int i = 0; i < 5000; ++i) {
        held.Add(TBackplotLine{});
        held.pending.Shift({1}, allAxes);
    }
    EXPECT_TRUE(held.pending.Crowded(held.lines.count()));
    EXPECT_FALSE(held.pending.Crowded(1000000));
}

// ---- whole programs -----------------------------------------------------------------------

/// A host that brings the list up to date at every change: the interpreter then moves every
/// record at every change, as the reference does.
class TEveryChangeHost : public TTestHost {
public:
    TInterpreter* interpreter = nullptr;
    void RecordsMoved() override {
        TTestHost::RecordsMoved();
        interpreter->ApplyCoordinateChanges();
    }
};

struct TProgramCase {
    const char* name;
    std::string program;
    bool exact; ///< every value is exact in binary: the records must be equal bit for bit
    TInterpreterOptions options = {};
};

TInterpreterOptions LatheA() {
    TInterpreterOptions o;
    o.machine = TMachine::LatheA;
    return o;
}

class HeldChangesProgramTest : public ::testing::TestWithParam<TProgramCase> {};

TEST_P(HeldChangesProgramTest, RecordsEqualMovingEveryRecordAtEveryChange) {
    const TProgramCase& c = GetParam();
    TProgramRun held(c.program, c.options);
    held.Run();

    TEveryChangeHost host;
    host.options = c.options;
    TInterpreter interpreter(host);
    host.interpreter = &interpreter;
    TEditBuffer doc;
    doc.insertText(c.program);
    const TRunResult result = interpreter.CalcBtnClick(doc);

    ASSERT_EQ(int(held.result.end), int(result.end)) << held.result.failure;
    EXPECT_GT(host.moved, 0);
    EXPECT_EQ(held.host.moved, host.moved); // the host hears of every change either way
    std::vector<TBackplotLine> reference;
    for (std::size_t i = 0; i < interpreter.lines().count(); ++i)
        reference.push_back(interpreter.lines()[i]);
    EXPECT_TRUE(SameRecords(held.lines(), reference, c.exact ? 0 : 1e-9));
    EXPECT_EQ(held.interpreter.position(), interpreter.position());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HeldChangesProgramTest,
    ::testing::Values(
        TProgramCase{"G92InALoop",
                     "#1=0\nWHILE[#1LT40]DO1\nG1 X[#1+1] Y2.5\nG1 X[#1*2] Y-1.25 Z0.5\n"
                     "G92 X0 Y0\nG0 X3\n#1=#1+1\nEND1\nG1 X1 Y1\n",
                     true},
        TProgramCase{"WorkOffsetsSetBetween",
                     "G10 L2 P1 X10 Y5\nG1 X1 Y1\nG54\nG1 X2\nG10 L2 P2 X-3.5 Z1 A90\nG55\n"
                     "G1 Y4\nG10 L2 P3 Y7\nG56\nG1 Z-2\nG10 L2 P4 X0.25\nG57\nG10 L2 P5 B45\n"
                     "G58\nG1 X8\nG10 L2 P6 W2 U1\nG59\nG1 X9\nG54\nG1 X0\nG55\nG1 Y0\n",
                     true},
        TProgramCase{"LocalShifts",
                     "G1 X10 Y10\nG52 X4\nG1 X0\nG52 X-2.5 Y1\nG1 Y3\nG91\nG52 Z2\nG1 X1\n"
                     "G90\nG52 X0 Y0 Z0\nG1 X5\n",
                     true},
        TProgramCase{"UnitsToggled",
                     "G1 X1 Y2 U3\nG21\nG1 X10\nG20\nG1 Y0.5\nG21\nG21\nG1 Z-1\nG20\nG1 X2\n",
                     false},
        TProgramCase{"LatheG50WithUAndW",
                     "G1 U3 W2 X1\nG50 U1\nG1 W4 X2\nG50 W2 U-1\nG1 X3 Z-1\nG50 X0 Z0\nG1 X1\n",
                     true, LatheA()},
        TProgramCase{"OffsetsShiftsAndPresetsMixed",
                     "G10 L2 P1 X100 Y20\nG10 L2 P2 X-50\n#1=0\nWHILE[#1LT30]DO1\n"
                     "G54\nG1 X[#1] Y1\nG52 X[#1/4]\nG1 Y2\nG55\nG92 X1 Y1\nG1 X2\n#1=#1+1\nEND1\n",
                     true},
        TProgramCase{"DecimalValuesAndUnitsMixed",
                     "G10 L2 P1 X10.1 Y0.3\n#1=0\nWHILE[#1LT25]DO1\nG54\nG1 X[#1*0.1] Y0.7\n"
                     "G21\nG92 X0.01 Y0.02\nG1 X1.3\nG52 X0.3\nG20\nG55\nG1 Y0.9\n#1=#1+1\nEND1\n",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
