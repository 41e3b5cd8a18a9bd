// The interpreter on a big program: a full run that builds the whole toolpath, a macro loop,
// and the big program through rs274 (LinuxCNC's standalone interpreter) when it is installed.
//
// The program is ORVANTIS_BENCH_PROGRAM, or one million blocks generated into a temporary
// folder with bench/make_program.py.

#include "BenchFiles.h"

#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string& ProgramPath() {
    static const std::string path = benchfiles::MillionBlockProgram();
    return path;
}

/// Runs `doc` once per iteration and reports records, blocks and blocks per second, and what
/// a record costs: the bytes the list stores per record, and the resident memory the runs
/// added (the toolpath and whatever else a run makes resident) per record.
void RunRepeatedly(benchmark::State& state, TEditBuffer& doc, bool warm = false) {
    TInterpreterHost host;
    TInterpreter interpreter(host);
    // Warm: the list's memory is in use already, as when a program is run again after an
    // edit; the time is then the interpreter's alone.
    if (warm) interpreter.CalcBtnClick(doc);
    std::uint64_t blocks = 0;
    const std::int64_t residentBefore = benchfiles::ResidentBytes();
    std::int64_t growth = 0;
    for (auto _ : state) {
        const TRunResult result = interpreter.CalcBtnClick(doc);
        blocks = result.blocks;
        benchmark::DoNotOptimize(interpreter.lines().count());
        growth = std::max(growth, benchfiles::ResidentBytes() - residentBefore);
    }
    const double records = double(interpreter.lines().count());
    state.counters["records"] = records;
    state.counters["record bytes"] = double(interpreter.lines().storedSize());
    state.counters["resident B/record"] = records > 0 ? double(growth) / records : 0;
    state.counters["blocks"] = double(blocks);
    state.counters["blocks/s"] =
        benchmark::Counter(double(blocks), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Toolpath(benchmark::State& state) {
    TEditBuffer doc;
    if (ProgramPath().empty() || doc.OpenFileWithName(ProgramPath()) != TFileResult::Ok) {
        state.SkipWithError("no benchmark program (set ORVANTIS_BENCH_PROGRAM)");
        return;
    }
    RunRepeatedly(state, doc);
}
BENCHMARK(BM_Toolpath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolpathWarm(benchmark::State& state) {
    TEditBuffer doc;
    if (ProgramPath().empty() || doc.OpenFileWithName(ProgramPath()) != TFileResult::Ok) {
        state.SkipWithError("no benchmark program (set ORVANTIS_BENCH_PROGRAM)");
        return;
    }
    RunRepeatedly(state, doc, true);
}
BENCHMARK(BM_ToolpathWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// A macro program: a WHILE loop of 100,000 passes with arithmetic on #-variables and one G1
// per pass (six blocks per pass).
constexpr const char* macroProgram = "#1=0\n"
                                     "#2=0\n"
                                     "WHILE[#1LT100000]DO1\n"
                                     "#2=[#2+1.5]*0.5+SIN[#1]\n"
                                     "#3=#1*2-#2\n"
                                     "G1 X[#1*0.01] Y#3 Z-1\n"
                                     "#1=#1+1\n"
                                     "END1\n"
                                     "M30\n";

void BM_MacroLoop(benchmark::State& state) {
    TEditBuffer doc;
    doc.insertText(macroProgram);
    RunRepeatedly(state, doc);
}
BENCHMARK(BM_MacroLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// One block that asks for billions of records: under the default record limit of the
// window and the command-line tool it fails at once instead of allocating.
void BM_HugeCountFails(benchmark::State& state) {
    TEditBuffer doc;
    doc.insertText(state.range(0) == 0 ? "G36 K2147483648 I1 P1\n" : "G2 I1 L100000000\n");
    TInterpreterHost host;
    TInterpreter interpreter(host);
    interpreter.limits.maxRecords = DefaultRecordLimit();
    for (auto _ : state) {
        const TRunResult result = interpreter.CalcBtnClick(doc);
        if (result.end != TRunEnd::Failed) state.SkipWithError("the block did not fail");
    }
}
BENCHMARK(BM_HugeCountFails)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Many-turn arcs in an endless loop, stopped by a record limit of one million: the run
// ends when the list is full, inside the second arc, not after the block.
void BM_ArcToTheRecordLimit(benchmark::State& state) {
    TEditBuffer doc;
    doc.insertText("#1=0\nWHILE[#1LT1]DO1\nG2 I1 L10000\nEND1\n");
    TInterpreterHost host;
    TInterpreter interpreter(host);
    interpreter.limits.maxRecords = 1000000;
    for (auto _ : state) {
        const TRunResult result = interpreter.CalcBtnClick(doc);
        if (result.end != TRunEnd::RecordLimit) state.SkipWithError("no record limit");
    }
    state.counters["records"] = double(interpreter.lines().count());
}
BENCHMARK(BM_ArcToTheRecordLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Coordinate changes that re-express the toolpath drawn so far, against the same moves
// without them (as `orvantis-cli toolpath --count` runs them): 0 the moves alone, 1 each
// group of 50 after a G92, 2 a loop switching G54 / G55, 3 a loop switching G20 / G21, 4
// that loop without the codes.
void BM_CoordinateChanges(benchmark::State& state) {
    TEditBuffer doc;
    doc.insertText(
        benchfiles::CoordinateProgramText(benchfiles::TCoordinateProgram(state.range(0))));
    RunRepeatedly(state, doc);
}
BENCHMARK(BM_CoordinateChanges)
    ->ArgName("program")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Rs274(benchmark::State& state) {
    if (ProgramPath().empty()) {
        state.SkipWithError("no benchmark program (set ORVANTIS_BENCH_PROGRAM)");
        return;
    }
    if (std::system("command -v rs274 >/dev/null 2>&1") != 0) {
        state.SkipWithError("rs274 is not installed (Debian package linuxcnc-uspace)");
        return;
    }
    const std::string command = "rs274 -g '" + ProgramPath() + "' /dev/null >/dev/null 2>&1";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_Rs274)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
