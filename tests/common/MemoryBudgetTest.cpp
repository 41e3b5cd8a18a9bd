// The memory budget of a run: half of the physical memory, counted in records.

#include "common/MemoryBudget.h"
#include "gcode/BackplotLine.h"
#include "gcode/Interpreter.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryBudget, HalfOfTheMemoryInRecords) {
    EXPECT_EQ(RecordsInHalfOf(std::uint64_t(16) << 30, 96), (std::uint64_t(8) << 30) / 96);
    EXPECT_EQ(RecordsInHalfOf(192, 96), 1u);
    EXPECT_EQ(RecordsInHalfOf(10, 96), 1u); // never a limit of no records
    // Memory the system does not report: a budget of 4 GiB.
    EXPECT_EQ(RecordsInHalfOf(0, 96), (std::uint64_t(4) << 30) / 96);
}

TEST(MemoryBudget, TheDefaultRecordLimitIsTheMachinesHalf) {
    const std::uint64_t memory = PhysicalMemoryBytes();
    EXPECT_GT(memory, std::uint64_t(64) << 20);
    EXPECT_EQ(DefaultRecordLimit(), RecordsInHalfOf(memory, sizeof(TBackplotLine)));
}

} // namespace
