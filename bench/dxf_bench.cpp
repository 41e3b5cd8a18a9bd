// The DXF reader on large drawings made by make_drawing.py (beside this file): a mixed
// 120,000-entity R2010 drawing of about 27 MB, and 1,000,000 LINEs. Give existing files with
// ORVANTIS_BENCH_DXF and ORVANTIS_BENCH_DXF_LINES, else they are generated into a private
// temporary folder (removed at exit).

#include "cam/CamGCode.h"
#include "common/AtomicFile.h"
#include "dxf/DxfDocument.h"
#include "dxf/DxfGCode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class TDrawings {
public:
    ~TDrawings() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string Get(const char* env, const std::string& args, const std::string& name) {
        if (const char* given = std::getenv(env)) return given;
        if (dir_.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "orvantis-dxfbench-XXXXXX");
            if (!::mkdtemp(pattern.data())) return {};
            dir_ = pattern;
        }
        const std::string out = dir_ + "/" + name;
        if (std::filesystem::exists(out)) return out;
        const std::string command =
            "python3 '" ORVANTIS_SOURCE_DIR "/bench/make_drawing.py' " + args + " '" + out + "'";
        if (std::system(command.c_str()) != 0) return {};
        return out;
    }

private:
    std::string dir_;
};

TDrawings& Drawings() {
    static TDrawings d;
    return d;
}

std::string MixedDrawing() {
    return Drawings().Get("ORVANTIS_BENCH_DXF", "120000", "mixed.dxf");
}
std::string LinesDrawing() {
    return Drawings().Get("ORVANTIS_BENCH_DXF_LINES", "--lines-only 1000000", "lines.dxf");
}

/// Reading a file into a new document and parsing it, as opening a drawing does.
void Read(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("no drawing: python3 or make_drawing.py missing");
        return;
    }
    const auto bytes = std::int64_t(std::filesystem::file_size(path));
    std::int32_t objects = 0;
    for (auto _ : state) {
        TDxfDocument d;
        if (d.openfilewithname(path) != TDxfLoadResult::Ok) {
            state.SkipWithError("cannot read the drawing");
            return;
        }
        objects = d.anzpoly;
        benchmark::DoNotOptimize(d.polys.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["objects"] = objects;
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_ReadMixedDrawing(benchmark::State& state) {
    Read(state, MixedDrawing());
}
BENCHMARK(BM_ReadMixedDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMillionLines(benchmark::State& state) {
    Read(state, LinesDrawing());
}
BENCHMARK(BM_ReadMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One value line overwritten in the middle of the mixed drawing, then the parse the editor
/// runs after every edit.
void BM_EditAndReparse(benchmark::State& state) {
    const std::string path = MixedDrawing();
    if (path.empty()) {
        state.SkipWithError("no drawing");
        return;
    }
    TDxfDocument d;
    if (d.openfilewithname(path) != TDxfLoadResult::Ok) {
        state.SkipWithError("cannot read the drawing");
        return;
    }
    const std::size_t line = std::size_t(d.ps(d.anzpoly / 2)[0].linex);
    int i = 0;
    for (auto _ : state) {
        d.dxf.Replace(line, (++i & 1) ? "12.5" : "13.5");
        d.processdxf();
        benchmark::DoNotOptimize(d.polys.data());
    }
}
BENCHMARK(BM_EditAndReparse)->Unit(benchmark::kMillisecond)->UseRealTime();

/// An edit that changes the structure (two lines inserted, then deleted again): the whole
/// text is parsed again.
void BM_InsertAndReparse(benchmark::State& state) {
    const std::string path = MixedDrawing();
    if (path.empty()) {
        state.SkipWithError("no drawing");
        return;
    }
    TDxfDocument d;
    if (d.openfilewithname(path) != TDxfLoadResult::Ok) {
        state.SkipWithError("cannot read the drawing");
        return;
    }
    const auto at = std::size_t(d.polys[std::size_t(d.anzpoly / 2)].linefrom + 1);
    bool inserted = false;
    for (auto _ : state) {
        if (inserted)
            d.dxf.Erase(at, at + 1);
        else
            d.dxf.Insert(at, std::vector<std::string_view>{"62", "1"});
        inserted = !inserted;
        d.processdxf();
        benchmark::DoNotOptimize(d.polys.data());
    }
}
BENCHMARK(BM_InsertAndReparse)->Unit(benchmark::kMillisecond)->UseRealTime();

/// `orvantis-cli dxf2gcode` end to end: reading the mixed drawing, the object walk with the
/// G-code sink, and writing the program file (CR LF lines). Compare with BM_ReadMixedDrawing.
void ConvertToGCode(benchmark::State& state, bool optimize) {
    const std::string path = MixedDrawing();
    if (path.empty()) {
        state.SkipWithError("no drawing");
        return;
    }
    const std::string out = path + ".nc";
    TDxfGCodeOptions options;
    options.optimizeorder = optimize;
    for (auto _ : state) {
        TDxfDocument d;
        if (d.openfilewithname(path) != TDxfLoadResult::Ok) {
            state.SkipWithError("cannot read the drawing");
            return;
        }
        // As the command line writes it: the pieces go to the file as they are made.
        if (WriteDxfGCodeFile(out, d, 0, options) != TWriteResult::Ok) {
            state.SkipWithError("cannot write the program");
            return;
        }
    }
    std::ifstream in(out, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    state.counters["lines"] = double(std::count(text.begin(), text.end(), '\n'));
    state.counters["MB out"] = double(text.size()) / 1e6;
}

void BM_ConvertMixedDrawing(benchmark::State& state) {
    ConvertToGCode(state, false);
}
BENCHMARK(BM_ConvertMixedDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The walk with the G-code sink alone, on the drawing read once (the convert's middle part).
void BM_WalkMixedDrawingToGCode(benchmark::State& state) {
    const std::string path = MixedDrawing();
    TDxfDocument d;
    if (path.empty() || d.openfilewithname(path) != TDxfLoadResult::Ok) {
        state.SkipWithError("no drawing");
        return;
    }
    std::string text;
    for (auto _ : state) {
        text = MakeDxfGCodeText(d, 0, TDxfGCodeOptions{});
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["lines"] = double(std::count(text.begin(), text.end(), '\n'));
}
BENCHMARK(BM_WalkMixedDrawingToGCode)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Contour milling of the mixed drawing end to end, as `dxf2gcode --operation outside
/// --tool-diameter 2 --step-down 0.34 --tabs 4` runs it: every closed contour offset outside,
/// three passes with ramps, four tabs each. Compare with BM_ConvertMixedDrawing.
void BM_MillMixedDrawingOutside(benchmark::State& state) {
    const std::string path = MixedDrawing();
    if (path.empty()) {
        state.SkipWithError("no drawing");
        return;
    }
    const std::string out = path + ".mill.nc";
    TDxfGCodeOptions options;
    options.operation = "outside";
    options.tooldiameter = 2;
    options.stepdown = 0.34;
    options.tabs = 4;
    options.tabwidth = 1;
    options.tabheight = 0.3;
    std::size_t bytes = 0, messages = 0;
    for (auto _ : state) {
        TDxfDocument d;
        if (d.openfilewithname(path) != TDxfLoadResult::Ok) {
            state.SkipWithError("cannot read the drawing");
            return;
        }
        const TCamProgram prog = MakeCamGCode(d, 0, options);
        if (WriteFileAtomically(out, prog.text) != TWriteResult::Ok) {
            state.SkipWithError("cannot write the program");
            return;
        }
        bytes = prog.text.size();
        messages = prog.messages.size();
    }
    state.counters["MB out"] = double(bytes) / 1e6;
    state.counters["messages"] = double(messages);
}
BENCHMARK(BM_MillMixedDrawingOutside)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertMixedDrawingOptimised(benchmark::State& state) {
    ConvertToGCode(state, true);
}
BENCHMARK(BM_ConvertMixedDrawingOptimised)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
