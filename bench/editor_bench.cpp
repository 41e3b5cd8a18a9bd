// Speed and memory of the program editor's document: opening, reading line by line,
// editing at random places and saving.

#include "BenchFiles.h"

#include "editor/EditBuffer.h"

#include <benchmark/benchmark.h>

#include <ctime>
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

// Counting the lines of a 1 GB program for the caret's line number, from the open file
// to the first answer (the count runs on a thread of its own; the program is in the page
// cache, as after the open that precedes it).
void BM_LineIndex1GB(benchmark::State& state) {
    const std::string path = benchfiles::ProgramText(GB);
    std::int64_t lines = 0;
    double takeover = 0;
    for (auto _ : state) {
        TEditBuffer doc;
        if (doc.OpenFileWithName(path) != TFileResult::Ok) state.SkipWithError("cannot open");
        doc.LineNumberAt(0);
        doc.WaitForLineNumbers();
        // the first answer after the count takes it over on the window's thread: one
        // keystroke's status update pays for it
        // (thread CPU time: on a shared machine the wall clock also counts other processes)
        timespec a{}, b{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        lines = doc.LineNumberAt(doc.size());
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        takeover = std::max(takeover, double(b.tv_sec - a.tv_sec) * 1e3 +
                                          double(b.tv_nsec - a.tv_nsec) / 1e6);
        if (lines <= 0) state.SkipWithError("no line number");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * GB);
    state.counters["lines"] = double(lines);
    state.counters["takeover_ms"] = takeover;
}
BENCHMARK(BM_LineIndex1GB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime() // the counting threads, not only this one
    ->UseRealTime();

// The count of one 4 KiB page, the unit an edit recounts.
void BM_CountLineEndsOfAPage(benchmark::State& state) {
    std::string page;
    while (page.size() < 4096)
        page += "N" + std::to_string(page.size()) + " G1 X12.5 Y-3.25\r\n";
    page.resize(4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(TLineIndex::CountEnds(
            reinterpret_cast<const unsigned char*>(page.data()), page.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_CountLineEndsOfAPage);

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
