#pragma once
// One point of the toolpath: the segment from the previous record's point to this one,
// with the text range of the block that made it and the pen it is drawn with.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct TBackplotLine {
    std::int64_t posvon; ///< offset where the producing block's line starts; -1: no line
    std::int64_t posbis; ///< offset of the last byte of that line (lpos - 1); -1: no line
    double x, y, z;      ///< end point, after the active coordinate transformations
    double a, b, c;      ///< rotary axes in degrees
    double u, v, w;      ///< secondary linear axes; they add to x, y, z when shown
    std::uint32_t color; ///< 0x00BBGGRR
    std::int8_t visible; ///< 1: a drawn line leads here; 0: a pen-up move
    std::uint8_t style;  ///< TPenStyle
};
static_assert(std::is_trivially_copyable_v<TBackplotLine>);
// Millions of records per program: keep the record small.
static_assert(sizeof(TBackplotLine) == 96);
// The list writes colour, visible, style and the padding after them as one 8-byte word.
static_assert(offsetof(TBackplotLine, color) == 88 && offsetof(TBackplotLine, visible) == 92 &&
              offsetof(TBackplotLine, style) == 93);

enum TPenStyle : std::uint8_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
};

/// The six colours the interpreter gives its segments and the view uses (0x00BBGGRR).
struct TViewColors {
    std::uint32_t background = 0x000000;
    std::uint32_t g1 = 0xFFFFFF;
    std::uint32_t g0 = 0xFFAC00;
    std::uint32_t g2 = 0x00FF00;
    std::uint32_t g3 = 0x0000FF;
    std::uint32_t axis = 0xFFFAF0;
};

// The toolpath list stores these records packed; every TDynaArray<TBackplotLine> is that one.
#include "gcode/BackplotList.h"
