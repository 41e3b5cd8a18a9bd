/*
 * Derives a run's record budget from physical memory: page count times page size, capped at
 * UINT64_MAX, then half of it divided by the record size.
 */
#include "common/MemoryBudget.h"

#include <unistd.h>

std::uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    const auto p = std::uint64_t(pages), s = std::uint64_t(pageSize);
    return p > UINT64_MAX / s ? UINT64_MAX : p * s;
}

std::uint64_t RecordsInHalfOf(std::uint64_t memoryBytes, std::size_t recordSize) {
    const std::uint64_t budget = memoryBytes == 0 ? (std::uint64_t(4) << 30) : memoryBytes / 2;
    const std::uint64_t n = budget / (recordSize == 0 ? 1 : recordSize);
    // For example, 8 GiB and 64-byte records give a 4 GiB budget, which is 67,108,864 records; the
    // result is never below one.
    return n == 0 ? 1 : n;
}
