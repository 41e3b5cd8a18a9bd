// Repainting a large drawing: the 120,000-entity drawing of make_drawing.py (beside this
// file) at 1280 x 800 after zoom all, and one wheel-zoom step; a drawing of 20,000 MTEXT. Give an
// existing file with ORVANTIS_BENCH_DXF, else it is generated into a private temporary folder
// (removed at exit). The counter "allocs" is the number of heap allocations of one repaint.

#include "AllocationCounter.h"
#include "dxfdraw/DxfPainter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace {

class TDrawing {
public:
    TDrawing() {
        std::string path;
        if (const char* given = std::getenv("ORVANTIS_BENCH_DXF")) {
            path = given;
        } else {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "orvantis-dxfrender-XXXXXX");
            if (!::mkdtemp(pattern.data())) return;
            dir_ = pattern;
            path = dir_ + "/mixed.dxf";
            const std::string command =
                "python3 '" ORVANTIS_SOURCE_DIR "/bench/make_drawing.py' 120000 '" + path + "'";
            if (std::system(command.c_str()) != 0) return;
        }
        ok = doc.openfilewithname(path) == TDxfLoadResult::Ok;
        if (!ok) return;
        index = std::make_unique<TDxfWalkIndex>(doc);
        ZoomAll(zoomAll, doc, 1280, 800, index.get());
    }
    ~TDrawing() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    TDxfDocument doc;
    std::unique_ptr<TDxfWalkIndex> index; ///< made once per parse, as the window does
    TDxfPaintView zoomAll;
    bool ok = false;

private:
    std::string dir_;
};

TDrawing& Drawing() {
    static TDrawing d;
    return d;
}

constexpr int W = 1280, H = 800;

void BM_RepaintAfterZoomAll(benchmark::State& state) {
    TDrawing& d = Drawing();
    if (!d.ok) {
        state.SkipWithError("no drawing: python3 or make_drawing.py missing");
        return;
    }
    const TDxfWalkIndex& index = *d.index;
    TDxfPaintView view = d.zoomAll;
    view.showweight = state.range(0) != 0;
    QImage img;
    PaintDxf(img, W, H, d.doc, view, &index);
    std::size_t allocs = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationsSoFar();
        PaintDxf(img, W, H, d.doc, view, &index);
        allocs = AllocationsSoFar() - before;
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["allocs"] = double(allocs);
    state.counters["objects"] = double(d.doc.anzpoly);
}
BENCHMARK(BM_RepaintAfterZoomAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wheel step: zoom by 1.25 about the pointer (the picture's centre) and repaint.
void BM_WheelZoomStep(benchmark::State& state) {
    TDrawing& d = Drawing();
    if (!d.ok) {
        state.SkipWithError("no drawing");
        return;
    }
    const TDxfWalkIndex& index = *d.index;
    const TDxfPaintView start = d.zoomAll;
    QImage img;
    TDxfPaintView view = start;
    int step = 0;
    for (auto _ : state) {
        if (step++ % 8 == 0) view = start;
        const double px = W / 2.0, py = H / 2.0, f = 1.25;
        // The drawing point under the pointer stays under it.
        const double x = (px + view.scrollx) / (view.zoomedvalue / 100);
        const double y = (H - 1 - py - view.scrolly) / (view.zoomedvalue / 100);
        view.zoomedvalue *= f;
        view.scrollx = x * view.zoomedvalue / 100 - px;
        view.scrolly = H - 1 - py - y * view.zoomedvalue / 100;
        PaintDxf(img, W, H, d.doc, view, &index);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_WheelZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drawing of 20,000 MTEXT labels with inline codes (colour, height, font, stacked fraction,
// paragraphs) that wrap at their width, in a grid: the picture after zoom all, and zoom all
// itself (it lays every text out to find what the letters cover).
class TTextDrawing {
public:
    TTextDrawing() {
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        text.reserve(20000 * 200);
        for (int i = 0; i < 20000; ++i) {
            const int col = i % 200, row = i / 200;
            text += "0\nMTEXT\n8\n0\n10\n" + std::to_string(col * 60) + "\n20\n" +
                    std::to_string(row * 30) +
                    "\n40\n2.5\n41\n50\n71\n1\n1\n"
                    "{\\C1;Bohrung " +
                    std::to_string(i) +
                    "} \\H1.2x;%%c12 H7\\H1x; {\\fArial|b1;tief} \\S1/2; mm\\Pzweite Zeile mit "
                    "Text, der am Rand umbricht\n";
        }
        text += "0\nENDSEC\n0\nEOF\n";
        doc.LoadBytes(text);
        index = std::make_unique<TDxfWalkIndex>(doc);
        ZoomAll(zoomAll, doc, W, H, index.get());
    }
    TDxfDocument doc;
    std::unique_ptr<TDxfWalkIndex> index;
    TDxfPaintView zoomAll;
};

TTextDrawing& TextDrawing() {
    static TTextDrawing d;
    return d;
}

// Argument: the zoom about the picture's centre after zoom all (1: zoom all, where 20,000
// labels leave each other a few pixels; 8: the labels readable, 300 of them in view).
void BM_RepaintTextDrawingAfterZoomAll(benchmark::State& state) {
    TTextDrawing& d = TextDrawing();
    TDxfPaintView view = d.zoomAll;
    const double f = double(state.range(0));
    const double x = (W / 2.0 + view.scrollx) / (view.zoomedvalue / 100);
    const double y = (H / 2.0 - 1 - view.scrolly) / (view.zoomedvalue / 100);
    view.zoomedvalue *= f;
    view.scrollx = x * view.zoomedvalue / 100 - W / 2.0;
    view.scrolly = H / 2.0 - 1 - y * view.zoomedvalue / 100;
    QImage img;
    PaintDxf(img, W, H, d.doc, view, d.index.get());
    for (auto _ : state) {
        PaintDxf(img, W, H, d.doc, view, d.index.get());
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["objects"] = double(d.doc.anzpoly);
}
BENCHMARK(BM_RepaintTextDrawingAfterZoomAll)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ZoomAllTextDrawing(benchmark::State& state) {
    TTextDrawing& d = TextDrawing();
    for (auto _ : state) {
        TDxfPaintView view;
        ZoomAll(view, d.doc, W, H, d.index.get());
        benchmark::DoNotOptimize(view.zoomedvalue);
    }
}
BENCHMARK(BM_ZoomAllTextDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
