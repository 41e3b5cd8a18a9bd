// Adding one entity to the 120,000-entity drawing of make_drawing.py: the writer's lines
// inserted, $HANDSEED updated and the whole text parsed again, as each edit does. Give an
// existing drawing with ORVANTIS_BENCH_DXF, else it is generated into a private temporary
// folder (removed at exit).

#include "dxfeditor/DxfEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TDrawing {
public:
    TDrawing() {
        if (const char* given = std::getenv("ORVANTIS_BENCH_DXF")) {
            path_ = given;
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvantis-editbench-XXXXXX");
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        const std::string out = dir_ + "/mixed.dxf";
        const std::string command =
            "python3 '" ORVANTIS_SOURCE_DIR "/bench/make_drawing.py' 120000 '" + out + "'";
        if (std::system(command.c_str()) == 0) path_ = out;
    }
    ~TDrawing() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

const std::string& MixedDrawing() {
    static TDrawing d;
    return d.path();
}

/// One LINE added through the editor (insert, $HANDSEED, full parse); the undo that keeps
/// the drawing at its size is not timed.
void BM_AddLineToLargeDrawing(benchmark::State& state) {
    const std::string& path = MixedDrawing();
    TDxfDocument doc;
    if (path.empty() || doc.openfilewithname(path) != TDxfLoadResult::Ok) {
        state.SkipWithError("no drawing: python3 or make_drawing.py missing");
        return;
    }
    TDxfEditor ed(doc);
    double x = 0;
    for (auto _ : state) {
        x += 1;
        if (ed.AddLine({x, 0, 0}, {x, 10, 0}) != TEditResult::Ok) {
            state.SkipWithError("line refused");
            return;
        }
        benchmark::DoNotOptimize(doc.polys.data());
        state.PauseTiming();
        ed.Rckgngig1Click();
        state.ResumeTiming();
    }
    state.counters["objects"] = doc.anzpoly;
}
BENCHMARK(BM_AddLineToLargeDrawing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
