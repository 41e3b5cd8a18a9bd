// Transformations on the 120,000-entity drawing of make_drawing.py, from the command to the
// repainted picture (1280 x 800, as the window repaints after every change): select
// everything and move it, undo that move, and a 100 x 100 array of one circle. Give an
// existing drawing with ORVANTIS_BENCH_DXF, else it is generated into a private temporary
// folder (removed at exit).

#include "dxfdraw/DxfPainter.h"
#include "dxfeditor/DxfEditor.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TDrawingFile {
public:
    TDrawingFile() {
        if (const char* given = std::getenv("ORVANTIS_BENCH_DXF")) {
            path_ = given;
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvantis-modifybench-XXXXXX");
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        const std::string out = dir_ + "/mixed.dxf";
        const std::string command =
            "python3 '" ORVANTIS_SOURCE_DIR "/bench/make_drawing.py' 120000 '" + out + "'";
        if (std::system(command.c_str()) == 0) path_ = out;
    }
    ~TDrawingFile() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

const std::string& MixedDrawing() {
    static TDrawingFile d;
    return d.path();
}

constexpr int W = 1280, H = 800;

/// The window's repaint after a change: a new walk index (the parse replaced the arrays) and
/// the picture.
void Repaint(const TDxfDocument& doc, const TDxfPaintView& view, QImage& img) {
    const TDxfWalkIndex index(doc);
    PaintDxf(img, W, H, doc, view, &index);
    benchmark::DoNotOptimize(img.constBits());
}

/// state.range(0) == 0: select all + move + repaint; 1: undo of that move + repaint.
void BM_MoveEverything(benchmark::State& state) {
    const std::string& path = MixedDrawing();
    TDxfDocument doc;
    if (path.empty() || doc.openfilewithname(path) != TDxfLoadResult::Ok) {
        state.SkipWithError("no drawing: python3 or make_drawing.py missing");
        return;
    }
    TDxfEditor ed(doc);
    TDxfPaintView view;
    ZoomAll(view, doc, W, H);
    QImage img;
    const bool undo = state.range(0) != 0;
    for (auto _ : state) {
        if (undo) {
            state.PauseTiming();
            ed.SelectAll();
            ed.MoveObjects(1, 2);
            state.ResumeTiming();
            ed.Rckgngig1Click();
            Repaint(doc, view, img);
        } else {
            ed.SelectAll();
            if (!ed.MoveObjects(1, 2)) {
                state.SkipWithError("nothing moved");
                return;
            }
            Repaint(doc, view, img);
            state.PauseTiming();
            ed.Rckgngig1Click(); // keep the drawing where it was
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = doc.anzpoly;
}
BENCHMARK(BM_MoveEverything)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

/// A 100 x 100 array of one circle in a new drawing, with its repaint.
void BM_ArrayOfCircles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDxfDocument doc;
        TDxfEditor ed(doc);
        ed.NewDrawing(true);
        ed.AddCircle({0, 0, 0}, 1);
        TDxfPaintView view;
        ZoomAll(view, doc, W, H);
        view.zoomedvalue /= 100; // room for the whole array
        QImage img;
        state.ResumeTiming();
        ed.SelectAll();
        if (!ed.MakeArray(100, 100, 3, 3)) {
            state.SkipWithError("no array");
            return;
        }
        Repaint(doc, view, img);
        state.counters["objects"] = doc.anzpoly;
    }
}
BENCHMARK(BM_ArrayOfCircles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
