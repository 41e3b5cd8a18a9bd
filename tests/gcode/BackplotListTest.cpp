// The toolpath list keeps its records packed: every record must read back bit for bit as it
// was stored, whichever of its fields do not fit the packed form.

#include "gcode/BackplotLine.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

TBackplotLine Plain(std::int64_t n) {
    TBackplotLine r{};
    r.posvon = n * 20;
    r.posbis = n * 20 + 12;
    r.x = double(n) * 0.1;
    r.y = -double(n);
    r.z = 1.5;
    r.color = 0xFFFFFF;
    r.visible = 1;
    r.style = psSolid;
    return r;
}

/// The list reads back exactly `want`, by index, in chunks and through a snapshot.
::testing::AssertionResult Holds(const TDynaArray<TBackplotLine>& lines,
                                 const std::vector<TBackplotLine>& want) {
    if (lines.count() != want.size())
        return ::testing::AssertionFailure() << lines.count() << " records, want " << want.size();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const TBackplotLine got = lines[i];
        if (std::memcmp(&got, &want[i], sizeof got) != 0)
            return ::testing::AssertionFailure() << "record " << i << " differs";
    }
    std::size_t next = 0;
    bool inOrder = true, same = true;
    lines.Snapshot().ForEachChunk(
        0, lines.count(), [&](const TBackplotLine* r, std::size_t n, std::size_t first) {
            inOrder = inOrder && first == next;
            for (std::size_t k = 0; k < n; ++k)
                same = same && std::memcmp(&r[k], &want[first + k], sizeof *r) == 0;
            next = first + n;
        });
    if (!inOrder || next != want.size()) return ::testing::AssertionFailure() << "chunks";
    if (!same) return ::testing::AssertionFailure() << "a decoded chunk differs";
    return ::testing::AssertionSuccess();
}

struct TOddCase {
    const char* name;
    void (*change)(TBackplotLine&);
};

// Each of these leaves the packed form and must come back from the side table.
const TOddCase oddCases[] = {
    {"RotaryAxis", [](TBackplotLine& r) { r.a = 90; }},
    {"NegativeZeroC", [](TBackplotLine& r) { r.c = -0.0; }},
    {"SecondaryAxes", [](TBackplotLine& r) { r.u = 1, r.v = -2, r.w = 3e300; }},
    {"NoLine", [](TBackplotLine& r) { r.posvon = r.posbis = -1; }},
    {"EmptyLine", [](TBackplotLine& r) { r.posbis = r.posvon - 1; }},
    {"HugeBlock", [](TBackplotLine& r) { r.posbis = r.posvon + (std::int64_t{1} << 40); }},
    {"FarOffsets",
     [](TBackplotLine& r) {
         r.posvon = std::numeric_limits<std::int64_t>::max() - 3;
         r.posbis = std::numeric_limits<std::int64_t>::max();
     }},
    {"NotANumber", [](TBackplotLine& r) { r.x = std::nan(""), r.b = -INFINITY; }},
    {"PenUp", [](TBackplotLine& r) { r.visible = 0, r.style = psDot, r.color = 0xFFAC00; }},
    {"OddVisibleByte", [](TBackplotLine& r) { r.visible = -7; }},
};

class BackplotListOdd : public ::testing::TestWithParam<TOddCase> {};

TEST_P(BackplotListOdd, ReadsBackAmongPlainRecordsAddedSetAndUpdated) {
    std::vector<TBackplotLine> want;
    for (int i = 0; i < 7; ++i)
        want.push_back(Plain(i));
    GetParam().change(want[3]);

    TDynaArray<TBackplotLine> added;
    for (const TBackplotLine& r : want)
        ASSERT_TRUE(added.Add(r));
    EXPECT_TRUE(Holds(added, want));

    // The same record written into a list of plain ones, and back to plain.
    TDynaArray<TBackplotLine> set;
    for (int i = 0; i < 7; ++i)
        set.Add(Plain(i));
    ASSERT_TRUE(set.Set(3, want[3]));
    EXPECT_TRUE(Holds(set, want));
    ASSERT_TRUE(set.Set(3, Plain(3)));
    want[3] = Plain(3);
    EXPECT_TRUE(Holds(set, want));

    // Through an update pass that changes every other record.
    GetParam().change(want[1]);
    GetParam().change(want[5]);
    EXPECT_TRUE(set.Update(0, set.count(), [&](std::size_t i, TBackplotLine& r) {
        if (i % 2 == 0) return false;
        r = want[i];
        return true;
    }));
    EXPECT_TRUE(Holds(set, want));
}

INSTANTIATE_TEST_SUITE_P(Records, BackplotListOdd, ::testing::ValuesIn(oddCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BackplotList, PlainRecordsTakeFortyBytes) {
    EXPECT_EQ(TDynaArray<TBackplotLine>::storedSize(), 40u);
    TDynaArray<TBackplotLine> lines;
    for (int i = 0; i < 10000; ++i)
        lines.Add(Plain(i));
    EXPECT_LE(lines.amemsize(), lines.capacity() * 40);
}

TEST(BackplotList, EveryPenKeepsItsColourPastTheTable) {
    // More colours than the pen table holds: the later ones keep their own.
    std::vector<TBackplotLine> want;
    TDynaArray<TBackplotLine> lines;
    for (std::uint32_t i = 0; i < 6000; ++i) {
        TBackplotLine r = Plain(i);
        r.color = i * 2654435761u;
        r.style = std::uint8_t(i % 5);
        want.push_back(r);
        lines.Add(r);
    }
    // Pens used before come back from the table again.
    for (std::uint32_t i = 0; i < 50; ++i) {
        want.push_back(want[i * 100]);
        lines.Add(want.back());
    }
    EXPECT_TRUE(Holds(lines, want));
}

TEST(BackplotList, UpdateMergesNewSideEntriesWithOldOnes) {
    std::vector<TBackplotLine> want;
    TDynaArray<TBackplotLine> lines;
    for (int i = 0; i < 3000; ++i) {
        TBackplotLine r = Plain(i);
        if (i % 7 == 0) r.a = i; // some have side entries from the start
        want.push_back(r);
        lines.Add(r);
    }
    // Shift A on a range in the middle: records there gain side entries between old ones.
    for (std::size_t i = 1000; i < 2000; ++i)
        want[i].a += 45;
    EXPECT_TRUE(lines.Update(1000, 2000, [](std::size_t, TBackplotLine& r) {
        r.a += 45;
        return true;
    }));
    EXPECT_TRUE(Holds(lines, want));
    // A written record keeps reading back after a later Set in front of it.
    want[10].b = 1;
    ASSERT_TRUE(lines.Set(10, want[10]));
    EXPECT_TRUE(Holds(lines, want));
}

TEST(BackplotList, GuardRunsBeforeTheRecordsMoveAndSnapshotsSeeTheirOwnCount) {
    TSmallReservation small;
    TDynaArray<TBackplotLine> lines;
    std::vector<TBackplotLine> want;
    int guarded = 0;
    const void* block = nullptr;
    int movedUnguarded = 0;
    lines.SetMoveGuard([&] {
        ++guarded;
        block = nullptr;
    });
    for (int i = 0; i < 40000; ++i) {
        TBackplotLine r = Plain(i);
        if (i % 3 == 0) r.u = 1; // the side table grows too
        const TBackplotSnapshot before = lines.Snapshot();
        if (block && before.block() != block) ++movedUnguarded;
        block = before.block();
        want.push_back(r);
        const int guardedBefore = guarded;
        lines.Add(r);
        // Unless the guard ran, the snapshot still reads what it was taken of.
        if (guarded == guardedBefore && before.count() > 0) {
            const TBackplotLine last = before[before.count() - 1];
            ASSERT_EQ(std::memcmp(&last, &want[before.count() - 1], sizeof last), 0);
        }
    }
    EXPECT_GT(guarded, 0);
    EXPECT_EQ(movedUnguarded, 0);
    EXPECT_TRUE(Holds(lines, want));
}

TEST(BackplotList, ClearingForgetsRecordsAndSideEntries) {
    TDynaArray<TBackplotLine> lines;
    TBackplotLine odd = Plain(1);
    odd.a = 5;
    lines.Add(odd);
    lines.ClearKeepingBlock();
    EXPECT_EQ(lines.count(), 0u);
    lines.Add(Plain(0));
    EXPECT_TRUE(Holds(lines, {Plain(0)}));
    lines.Clear();
    lines.Add(odd);
    EXPECT_TRUE(Holds(lines, {odd}));
}

} // namespace
