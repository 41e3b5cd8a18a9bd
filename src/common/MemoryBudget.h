#pragma once
// How much of the machine's memory a run may fill: the window and the command-line tool
// stop a toolpath before it could make the system kill the process.

#include <cstddef>
#include <cstdint>

/// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

/// How many records of `recordSize` bytes fit in half of `memoryBytes`. Without a known
/// memory size (0) the budget is 4 GiB, so that a run still ends.
std::uint64_t RecordsInHalfOf(std::uint64_t memoryBytes, std::size_t recordSize);
