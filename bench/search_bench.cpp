// Forward search for a pattern that does not occur, over a 1 GB program opened from disk
// (its pages stay unloaded: the scan reads through the file).

#include "BenchFiles.h"
#include "editor/ByteSearch.h"
#include "editor/EditBuffer.h"

#include <benchmark/benchmark.h>

namespace {

const std::string& ProgramPath() {
    static const std::string path = benchfiles::ProgramText(std::int64_t(1) << 30);
    return path;
}

void SearchAbsent(benchmark::State& state, bool casesensitive) {
    TEditBuffer doc;
    if (doc.OpenFileWithName(ProgramPath()) != TFileResult::Ok) {
        state.SkipWithError("cannot open the program");
        return;
    }
    const TBytePattern pat{"G99 Q7", false};
    for (auto _ : state) {
        auto hit = FindForward(doc.memory(), 0, pat, casesensitive);
        benchmark::DoNotOptimize(hit);
        if (hit) state.SkipWithError("pattern found");
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
}

void BM_SearchAbsentCaseSensitive(benchmark::State& state) {
    SearchAbsent(state, true);
}
void BM_SearchAbsentCaseInsensitive(benchmark::State& state) {
    SearchAbsent(state, false);
}

BENCHMARK(BM_SearchAbsentCaseSensitive)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_SearchAbsentCaseInsensitive)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
