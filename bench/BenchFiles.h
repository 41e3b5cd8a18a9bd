#pragma once
// Large input files for the benchmarks, made once per process in a private temporary folder
// and removed at exit.

#include <cstdint>
#include <string>

namespace benchfiles {

/// A file of `bytes` bytes of program-like text (lines of 40-60 bytes, CR LF ends).
std::string ProgramText(std::int64_t bytes);

/// The one-million-block benchmark program: $ORVANTIS_BENCH_PROGRAM if set, else generated
/// with bench/make_program.py. Empty when neither is available.
std::string MillionBlockProgram();

/// Programs that change coordinates often, about 400,000 records each.
enum class TCoordinateProgram {
    Moves,       ///< 8,000 groups of 50 G1 moves, nothing else
    Presets,     ///< the same, each group after a "G92 X0 Y0"
    WorkOffsets, ///< a WHILE loop switching G54 / G55 every 50 moves
    Units,       ///< a WHILE loop switching G20 / G21 every 50 moves
    Loop,        ///< the same WHILE loop with comments in place of the codes
};
/// The text of such a program (lines end in CR LF), and a file holding it.
std::string CoordinateProgramText(TCoordinateProgram which);
std::string CoordinateProgram(TCoordinateProgram which);

/// Resident memory of this process in bytes.
std::int64_t ResidentBytes();

} // namespace benchfiles
