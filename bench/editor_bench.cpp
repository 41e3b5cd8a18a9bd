// Speed and memory of the program editor's document: opening, reading line by line,
// editing at random places and saving.

#include "BenchFiles.h"

#include "editor/EditBuffer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

constexpr std::int64_t GB = 1024LL * 1024 * 1024;
constexpr std::int64_t MB = 1024LL * 1024;

// Opening a 1 GB program and reading the window the editor shows first.
void BM_Open1GBAndReadFirstWindow(benchmark::State& state) {
    const std::string path = benchfiles::ProgramText(GB);
    std::int64_t growth = 0;
    for (auto _ : state) {
        const std::int64_t before = benchfiles::ResidentBytes();
        TEditBuffer doc;
        if (doc.OpenFileWithName(path) != TFileResult::Ok) state.SkipWithError("cannot open");
        std::string first = doc.GetText(0, 10240);
        benchmark::DoNotOptimize(first.data());
        growth = std::max(growth, benchfiles::ResidentBytes() - before);
    }
    state.counters["rss_growth_MB"] = double(growth) / MB;
}
BENCHMARK(BM_Open1GBAndReadFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// Walking every line of the one-million-block program with FirstLine/NextLine.
void BM_WalkAllLines(benchmark::State& state) {
    const std::string path = benchfiles::MillionBlockProgram();
    if (path.empty()) {
        state.SkipWithError("no benchmark program (set ORVANTIS_BENCH_PROGRAM)");
        return;
    }
    TEditBuffer doc;
    doc.OpenFileWithName(path);
    std::int64_t lines = 0;
    for (auto _ : state) {
        doc.FirstLine();
        while (doc.NextLine())
            benchmark::DoNotOptimize(doc.line().data());
        lines += doc.alinenr() + 1;
    }
    state.SetItemsProcessed(lines);
    state.counters["lines"] = double(doc.alinenr() + 1);
}
BENCHMARK(BM_WalkAllLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 10,000 typed bytes at random places of a 100 MB document, each followed by reading the
// 10240 bytes the editor would show around it.
void BM_RandomInserts100MB(benchmark::State& state) {
    const std::string path = benchfiles::ProgramText(100 * MB);
    constexpr int inserts = 10000;
    std::mt19937_64 rng(42);
    std::string window(10240, '\0');
    for (auto _ : state) {
        state.PauseTiming();
        TEditBuffer doc;
        doc.OpenFileWithName(path);
        state.ResumeTiming();
        for (int i = 0; i < inserts; ++i) {
            doc.curx = doc.markx = std::int64_t(rng() % std::uint64_t(doc.size() + 1));
            doc.insertchar('X');
            const std::int64_t top = std::max<std::int64_t>(0, doc.curx - 5120);
            doc.memory().getdata(top, 10240, window.data());
            benchmark::DoNotOptimize(window.data());
        }
        state.PauseTiming();
        doc.FileNew(); // releasing the document is not part of the figure
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * inserts);
    state.counters["us_per_insert"] = benchmark::Counter(
        double(state.iterations()) * inserts,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RandomInserts100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// Saving an edited 100 MB document over its own file.
void BM_Save100MBOverOwnFile(benchmark::State& state) {
    const std::string source = benchfiles::ProgramText(100 * MB);
    const std::string path = source + ".save.nc";
    std::mt19937_64 rng(7);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        TEditBuffer doc;
        doc.OpenFileWithName(path);
        for (int i = 0; i < 10000; ++i) {
            doc.curx = std::int64_t(rng() % std::uint64_t(doc.size() + 1));
            doc.insertchar('X');
        }
        state.ResumeTiming();
        if (doc.SaveAsFile(path) != TFileResult::Ok) state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_Save100MBOverOwnFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
