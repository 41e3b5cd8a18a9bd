#pragma once
// The record marked for the block under the editor's caret, and its label.

#include "gcode/BackplotLine.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// The last visible record whose text range holds `caret`, or -1 (also for caret < 0).
std::int64_t FindCaretRecord(const TBackplotLine* records, std::size_t count, std::int64_t caret);
std::int64_t FindCaretRecord(const TDynaArray<TBackplotLine>& lines, std::int64_t caret);

/// "X 1.00, Y 2.00, Z 3.00": the record's own x, y, z (without u, v, w and rotations),
/// fixed-point with `decimals` (2 or 4), x doubled in diameter mode. Locale-independent.
std::string FormatCaretLabel(const TBackplotLine& r, int decimals, bool diametermode);
