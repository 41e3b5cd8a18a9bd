#pragma once
// Counts the C++ heap allocations of a benchmark program, so a benchmark can show that a
// repaint makes none per record or object. Link AllocationCounter.cpp into the program.

#include <cstddef>

/// Allocations made by operator new since the program started.
std::size_t AllocationsSoFar();
