#include "common/DynaArray.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TRec {
    int a;
    double b;
    char name[12];
};

class DynaArrayTest : public ::testing::Test {
protected:
    TRec* cur = reinterpret_cast<TRec*>(0x1); // must be overwritten by the array
    TDynaArray<TRec> arr{&cur};

    void Fill(int n) {
        for (int i = 0; i < n; ++i)
            arr.Add()->a = i;
    }
    std::vector<int> Values() {
        std::vector<int> v;
        for (std::size_t i = 0; i < arr.count(); ++i)
            v.push_back(arr[i].a);
        return v;
    }
    static bool AllZero(const TRec& r) {
        const auto* p = reinterpret_cast<const unsigned char*>(&r);
        for (std::size_t i = 0; i < sizeof(TRec); ++i)
            if (p[i]) return false;
        return true;
    }
};

TEST_F(DynaArrayTest, NewArrayIsEmptyWithoutBlock) {
    EXPECT_EQ(arr.count(), 0u);
    EXPECT_EQ(arr.amemsize(), 0u);
    EXPECT_EQ(arr.aobjnr(), -1);
    EXPECT_EQ(arr.aobj(), nullptr);
}

TEST_F(DynaArrayTest, FirstOnEmptyArrayChangesNothingAndWhileNextIsFalse) {
    arr.First();
    EXPECT_EQ(arr.aobjnr(), -1);
    EXPECT_EQ(cur, reinterpret_cast<TRec*>(0x1));
    EXPECT_FALSE(arr.WhileNext());
    EXPECT_FALSE(arr.Next());
}

TEST_F(DynaArrayTest, IterationDeliversEachRecordOnceInOrder) {
    Fill(3);
    std::vector<int> seen;
    arr.First();
    while (arr.WhileNext()) {
        seen.push_back(cur->a);
        EXPECT_EQ(arr.aobjnr(), seen.size()); // already one past the delivered record
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(arr.aobjnr(), 3);
    EXPECT_FALSE(arr.WhileNext());
}

TEST_F(DynaArrayTest, NextWalksFromNoneToLast) {
    Fill(2);
    arr.Delete(5); // out of range: nothing, the current record stays
    EXPECT_EQ(arr.aobjnr(), 1);
    EXPECT_FALSE(arr.Next());
    arr.Delete(0);
    arr.Add()->a = 7; // now values 1, 7
    arr.Delete(1);    // no current record afterwards
    EXPECT_EQ(arr.aobjnr(), -1);
    EXPECT_TRUE(arr.Next());
    EXPECT_EQ(cur->a, 1);
    EXPECT_FALSE(arr.Next());
}

TEST_F(DynaArrayTest, AddMirrorsCurrentRecordIntoUserPointer) {
    TRec* r = arr.Add();
    EXPECT_EQ(cur, r);
    EXPECT_EQ(arr.aobj(), r);
    EXPECT_EQ(arr.aobjnr(), 0);
    EXPECT_TRUE(AllZero(*r));
}

TEST_F(DynaArrayTest, AddACopyAppendsItAndMakesItCurrent) {
    Fill(2);
    TRec rec{};
    rec.a = 77;
    std::strcpy(rec.name, "copy");
    TRec* r = arr.Add(rec);
    EXPECT_EQ(arr.count(), 3u);
    EXPECT_EQ(cur, r);
    EXPECT_EQ(arr.aobjnr(), 2);
    EXPECT_EQ(std::memcmp(r, &rec, sizeof rec), 0);
    EXPECT_EQ(arr[0].a, 0);
}

TEST_F(DynaArrayTest, AddIntoSpareRoomOfDeletedRecordIsAllZero) {
    Fill(3);
    arr[2].b = 3.5;
    std::strcpy(arr[2].name, "stale");
    arr.Delete(2);
    TRec* r = arr.Add();
    EXPECT_TRUE(AllZero(*r));
}

TEST_F(DynaArrayTest, InsertKeepsOrderAndZeroesTheNewRecord) {
    Fill(3);
    TRec* r = arr.Insert(1);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(AllZero(*r));
    EXPECT_EQ(cur, r);
    EXPECT_EQ(arr.aobjnr(), 1);
    EXPECT_EQ(Values(), (std::vector<int>{0, 0, 1, 2}));
    arr.Insert(4)->a = 9; // Insert(count) appends
    EXPECT_EQ(Values(), (std::vector<int>{0, 0, 1, 2, 9}));
}

TEST_F(DynaArrayTest, OutOfRangeIndexesChangeNothing) {
    Fill(3);
    arr.GetObject(1);
    for (std::int64_t bad : {std::int64_t(-1), std::int64_t(4), std::int64_t(1000)}) {
        EXPECT_EQ(arr.Insert(bad), nullptr) << bad;
        EXPECT_EQ(Values(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(arr.aobjnr(), 1);
    }
    for (std::int64_t bad : {std::int64_t(-1), std::int64_t(3)}) {
        arr.Delete(bad);
        arr.Change(bad, 0);
        arr.Change(0, bad);
        EXPECT_EQ(Values(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(arr.aobjnr(), 1);
    }
    TDynaArray<TRec> empty;
    empty.Delete(0);
    EXPECT_EQ(empty.count(), 0u);
}

TEST_F(DynaArrayTest, ChangeSwapsAndMakesSecondCurrent) {
    Fill(3);
    arr.Change(0, 2);
    EXPECT_EQ(Values(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(arr.aobjnr(), 2);
    EXPECT_EQ(cur, &arr[2]);
    arr.Change(1, 1);
    EXPECT_EQ(Values(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(arr.aobjnr(), 1);
}

TEST_F(DynaArrayTest, DeleteAndClearNullTheUserPointer) {
    Fill(3);
    arr.Delete(1);
    EXPECT_EQ(cur, nullptr);
    EXPECT_EQ(arr.aobjnr(), -1);
    EXPECT_EQ(Values(), (std::vector<int>{0, 2}));
    arr.GetObject(0);
    EXPECT_NE(cur, nullptr);
    arr.Clear();
    EXPECT_EQ(cur, nullptr);
    EXPECT_EQ(arr.count(), 0u);
    EXPECT_EQ(arr.amemsize(), 0u);
}

TEST_F(DynaArrayTest, GrowingMovesTheBlockAndUpdatesTheUserPointer) {
    Fill(100);
    EXPECT_EQ(arr.capacity(), 100u);
    TRec* r = arr.Add(); // the 101st record needs a bigger block
    EXPECT_EQ(cur, r);
    EXPECT_EQ(r, &arr[100]);
    EXPECT_GE(arr.capacity(), 101u);
    EXPECT_EQ(Values().size(), 101u);
    EXPECT_EQ(arr[99].a, 99);
}

TEST_F(DynaArrayTest, CapacityGrowsGeometricallyAndShrinksWithHysteresis) {
    Fill(100000);
    // geometric growth: a handful of reallocations, not one per 100 records
    EXPECT_LT(arr.capacity(), 2 * 100000u + 200);
    const std::size_t big = arr.capacity();
    arr.Delete(0); // one below a step boundary: no shrink, no copy
    EXPECT_EQ(arr.capacity(), big);
    while (arr.count() > 1)
        arr.Delete(std::int64_t(arr.count()) - 1);
    EXPECT_EQ(arr.capacity(), 100u); // never below one step
    EXPECT_EQ(arr[0].a, 1);
    arr.Delete(0); // the last record releases the block
    EXPECT_EQ(arr.amemsize(), 0u);
    EXPECT_TRUE(AllZero(*arr.Add())); // and the next Add allocates a fresh one
    EXPECT_EQ(arr.capacity(), 100u);
}

TEST_F(DynaArrayTest, DataSurvivesMixedInsertAndDeleteAcrossGrowthAndShrink) {
    std::vector<int> model;
    unsigned seed = 3;
    for (int step = 0; step < 5000; ++step) {
        seed = seed * 1103515245 + 12345;
        std::size_t at = model.empty() ? 0 : (seed >> 8) % (model.size() + 1);
        if ((seed >> 20) % 3 != 0 || model.empty()) {
            arr.Insert(std::int64_t(at))->a = step;
            model.insert(model.begin() + std::ptrdiff_t(at), step);
        } else {
            at %= model.size();
            arr.Delete(std::int64_t(at));
            model.erase(model.begin() + std::ptrdiff_t(at));
        }
    }
    EXPECT_EQ(Values(), model);
}

void* FailingRealloc(void*, std::size_t) {
    return nullptr;
}

TEST_F(DynaArrayTest, OutOfMemoryIsReportedAndLeavesTheArrayUnchanged) {
    TRecordingDialogs dialogs;
    auto previous = dynaarray_detail::SetReallocFunction(&FailingRealloc);
    EXPECT_EQ(arr.Add(), nullptr); // first block
    dynaarray_detail::SetReallocFunction(previous);
    Fill(100);
    dynaarray_detail::SetReallocFunction(&FailingRealloc);
    EXPECT_EQ(arr.Add(), nullptr); // growing
    EXPECT_EQ(arr.Insert(0), nullptr);
    dynaarray_detail::SetReallocFunction(previous);
    EXPECT_EQ(arr.count(), 100u);
    EXPECT_EQ(arr[99].a, 99);
    const std::string bytes = std::to_string(100 * sizeof(TRec));
    const std::string grown = std::to_string(200 * sizeof(TRec));
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[0],
              "Error 1 while trying to allocate " + bytes + " bytes of RAM. Not enough memory.");
    EXPECT_EQ(dialogs.messages[1],
              "Error 2 while trying to allocate " + grown + " bytes of RAM. Not enough memory.");
}

TEST_F(DynaArrayTest, FailedShrinkKeepsTheLargerBlockAndTheData) {
    TRecordingDialogs dialogs;
    Fill(1000);
    while (arr.count() > 300)
        arr.Delete(std::int64_t(arr.count()) - 1);
    auto previous = dynaarray_detail::SetReallocFunction(&FailingRealloc);
    const std::size_t cap = arr.capacity();
    while (arr.count() > 100)
        arr.Delete(0);
    dynaarray_detail::SetReallocFunction(previous);
    EXPECT_EQ(arr.capacity(), cap);
    EXPECT_EQ(arr[0].a, 200);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].rfind("Error 3 while trying to allocate ", 0), 0u);
}

TEST(DynaArrayLarge, BlocksBeyondTheHugePageSizeKeepTheirRecordsAsTheyGrow) {
    // 96-byte records past 32 MiB: the block is advised for huge pages and keeps growing.
    struct TBig {
        std::int64_t n;
        double pad[11];
    };
    TBig* big = nullptr;
    TDynaArray<TBig> arr(&big);
    constexpr std::int64_t count = 600000; // 57.6 MB
    for (std::int64_t i = 0; i < count; ++i) {
        ASSERT_NE(arr.Add(), nullptr);
        big->n = i;
        big->pad[10] = double(i);
    }
    for (std::int64_t i = 0; i < count; i += 997)
        ASSERT_EQ(arr[std::size_t(i)].n, i);
    EXPECT_EQ(arr[count - 1].pad[10], double(count - 1));
    EXPECT_EQ(arr[count - 1].pad[0], 0);
}

TEST(DynaArrayLarge, ALargeBlockGrowsAndShrinksInPlaceAndCanBeKeptForTheNextFill) {
    struct TBig {
        std::int64_t n;
        double pad[11];
    };
    TBig* big = nullptr;
    TDynaArray<TBig> arr(&big);
    auto fill = [&](std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i)
            arr.Add()->n = i;
    };
    fill(400000); // 38.4 MB: past the size where a block gets room of its own
    const TBig* block = &arr[0];
    fill(800000); // three times the size: the same block
    EXPECT_EQ(&arr[0], block);
    EXPECT_EQ(arr[1199999].n, 799999);

    // Kept for the next fill: the same block, every record handed out zero again.
    arr.ClearKeepingBlock();
    EXPECT_EQ(arr.count(), 0u);
    EXPECT_EQ(big, nullptr);
    arr.Add();
    EXPECT_EQ(&arr[0], block);
    EXPECT_EQ(arr[0].n, 0);
    fill(99);

    // Trimmed down to a small block: the records stay, the room goes.
    arr.Trim();
    EXPECT_LE(arr.capacity(), 400u);
    EXPECT_EQ(arr[99].n, 98);
    arr.Trim();
    EXPECT_EQ(arr[99].n, 98);
    arr.ClearKeepingBlock();
    arr.Trim(); // empty: no block at all
    EXPECT_EQ(arr.capacity(), 0u);
}

TEST(DynaArrayLarge, BlocksMovedShrunkAndGivenBackWhileTheirRoomIsFaultedInKeepTheirRecords) {
    // New room of a big block is faulted in on another thread: blocks that move on, shrink
    // or go away at once must neither lose records nor get zeroes written into them.
    TSmallReservation small;
    struct TRec {
        std::int64_t n;
        double pad[11];
    };
    TDynaArray<TRec> kept;
    for (std::int64_t i = 0; i < 3000; ++i)
        kept.Add()->n = i;
    for (int round = 0; round < 8; ++round) {
        TDynaArray<TRec> arr;
        for (std::int64_t i = 0; i < 20000; ++i)
            arr.Add()->n = i + round;
        while (arr.count() > 100)
            arr.Delete(std::int64_t(arr.count()) - 1);
        arr.Trim();
        for (std::int64_t i = 0; i < 100; ++i)
            ASSERT_EQ(arr[std::size_t(i)].n, i + round);
        for (std::int64_t i = 0; i < 3000; ++i)
            kept.Add()->n = -i; // the kept one grows meanwhile
    }
    for (std::int64_t i = 0; i < 3000; ++i)
        ASSERT_EQ(kept[std::size_t(i)].n, i);
    EXPECT_EQ(kept[kept.count() - 1].n, -2999);
    EXPECT_EQ(kept[kept.count() - 1].pad[3], 0);
}

TEST(DynaArrayLarge, TheMoveGuardRunsBeforeEveryStepThatCanMoveTheBlock) {
    TSmallReservation small;
    struct TRec {
        std::int64_t n;
        double pad[11];
    };
    TDynaArray<TRec> arr;
    // What the guard saw: the block it was called for, and whether a step moved a block
    // without asking first.
    const TRec* guarded = nullptr;
    int guards = 0;
    arr.SetMoveGuard([&] {
        guarded = &arr[0];
        ++guards;
    });
    int unguardedMoves = 0, inPlaceGrowths = 0, guardedInPlace = 0;
    for (std::int64_t i = 0; i < 20000; ++i) { // 1.9 MB: outgrows its reservation often
        const TRec* before = arr.count() ? &arr[0] : nullptr;
        const std::size_t capacity = arr.capacity();
        const bool big = arr.GrowsInPlace();
        arr.Add()->n = i;
        if (before && &arr[0] != before && guarded != before) ++unguardedMoves;
        if (big && &arr[0] == before && arr.capacity() != capacity) {
            ++inPlaceGrowths;
            if (guarded) ++guardedInPlace;
        }
        guarded = nullptr;
    }
    EXPECT_EQ(unguardedMoves, 0);
    EXPECT_GT(inPlaceGrowths, 0);
    EXPECT_EQ(guardedInPlace, 0); // growing inside the reservation asks nobody
    const int whileGrowing = guards;
    EXPECT_GT(whileGrowing, 0);
    EXPECT_LT(whileGrowing, 20); // a handful of steps, not one per record
    EXPECT_EQ(arr[19999].n, 19999);

    while (arr.count() > 1000) // shrinking
        arr.Delete(std::int64_t(arr.count()) - 1);
    arr.Trim();
    arr.Clear(); // giving the block back
    EXPECT_GT(guards, whileGrowing);
    const int atClear = guards;
    arr.Clear(); // no block: nothing to guard
    arr.Add();
    EXPECT_EQ(guards, atClear);
}

} // namespace
