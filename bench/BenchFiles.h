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

/// Resident memory of this process in bytes.
std::int64_t ResidentBytes();

} // namespace benchfiles
