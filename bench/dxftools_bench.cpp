// The drawing tools in the DXF window on the 120,000-entity drawing of make_drawing.py, at
// 1280 x 800 after zoom all (offscreen): the click that adds a line, up to the repainted
// window; a mouse move with the line tool active, up to the repainted rubber band; and the
// parts on their own (the parse an edit runs, the snap index's first build). Give an
// existing file with ORVANTIS_BENCH_DXF, else it is generated into a private temporary
// folder (removed at exit).

#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfToolsUi.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class TDrawingFile {
public:
    TDrawingFile() {
        if (const char* given = std::getenv("ORVANTIS_BENCH_DXF")) {
            path = given;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "orvantis-dxftools-XXXXXX");
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        const std::string out = dir_ + "/mixed.dxf";
        const std::string command =
            "python3 '" ORVANTIS_SOURCE_DIR "/bench/make_drawing.py' 120000 '" + out + "'";
        if (std::system(command.c_str()) == 0) path = out;
    }
    ~TDrawingFile() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string path;

private:
    std::string dir_;
};

const std::string& DrawingPath() {
    static TDrawingFile f;
    return f.path;
}

/// The window with the drawing, shown at 1280 x 800 and zoomed to its extents.
std::unique_ptr<TDXFMainForm> Window() {
    const std::string& path = DrawingPath();
    if (path.empty()) return nullptr;
    auto form = std::make_unique<TDXFMainForm>();
    form->show();
    if (!form->OpenFile(QString::fromStdString(path))) return nullptr;
    const QSize extra = form->size() - form->paintBox()->size();
    form->resize(QSize(1280, 800) + extra);
    QApplication::processEvents();
    form->ZoomFullIn();
    form->paintBox()->repaint();
    return form;
}

void Send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPointF at) {
    Send(w, QEvent::MouseMove, at, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

/// The second click of a line: writes it (insert, parse), brings the window's look-ups and
/// snap index up to date, paints the new line into the cached picture and repaints.
void BM_ClickAddsLineToRepaintedWindow(benchmark::State& state) {
    auto form = Window();
    if (!form) {
        state.SkipWithError("no drawing: python3 or make_drawing.py missing");
        return;
    }
    QWidget* box = form->paintBox();
    form->tools()->machine().SelectTool(TDxfToolKind::Line);
    Click(box, {40, 40}); // first point; builds the snap index once
    double x = 40;
    for (auto _ : state) {
        x = x >= 1200 ? 60 : x + 17;
        Click(box, {x, 700});
        box->repaint();
    }
    state.counters["objects"] = form->document().anzpoly;
    state.counters["snappoints"] = double(form->tools()->machine().snapIndex().points());
}
BENCHMARK(BM_ClickAddsLineToRepaintedWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

/// A mouse move with the line tool waiting for its second point: the band is computed and
/// the window repainted (the cached picture copied, the band drawn over it).
void BM_MouseMoveRubberBand(benchmark::State& state) {
    auto form = Window();
    if (!form) {
        state.SkipWithError("no drawing");
        return;
    }
    QWidget* box = form->paintBox();
    form->tools()->machine().SelectTool(TDxfToolKind::Line);
    Click(box, {40, 40});
    double x = 100;
    for (auto _ : state) {
        x = x >= 1200 ? 100 : x + 3;
        Send(box, QEvent::MouseMove, {x, 500}, Qt::NoButton);
        box->repaint();
    }
    state.counters["segments"] = double(form->tools()->machine().anzrem());
}
BENCHMARK(BM_MouseMoveRubberBand)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The snap index of the whole drawing, built at the first click after a file is opened.
void BM_SnapIndexBuild(benchmark::State& state) {
    const std::string& path = DrawingPath();
    TDxfDocument doc;
    if (path.empty() || doc.openfilewithname(path) != TDxfLoadResult::Ok) {
        state.SkipWithError("no drawing");
        return;
    }
    TDxfSnapIndex index;
    for (auto _ : state) {
        index.Build(doc, 0);
        benchmark::DoNotOptimize(index.points());
    }
    state.counters["points"] = double(index.points());
}
BENCHMARK(BM_SnapIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The parts of an added line on their own: 0 the writer with its parse, 1 the window's
/// walk look-ups made from scratch, 2 the same kept for an appended object, 3 the new
/// line painted into the picture.
void BM_AddLineParts(benchmark::State& state) {
    auto form = Window();
    if (!form) {
        state.SkipWithError("no drawing");
        return;
    }
    TDxfEditor& ed = form->tools()->editor();
    const TDxfDocument& doc = form->document();
    QImage picture = form->Picture().copy();
    auto index = std::make_unique<TDxfWalkIndex>(doc);
    double x = 0;
    for (auto _ : state) {
        x += 1;
        switch (state.range(0)) {
        case 0:
            ed.AddLine({x, 0, 0}, {x, 10, 0});
            break;
        case 1:
            benchmark::DoNotOptimize(std::make_unique<TDxfWalkIndex>(doc));
            break;
        case 2:
            index = std::make_unique<TDxfWalkIndex>(doc, std::move(*index), doc.anzpoly - 1);
            break;
        default:
            PaintDxfFrom(picture, doc, form->view(), index.get(), doc.anzpoly - 1);
            break;
        }
    }
}
BENCHMARK(BM_AddLineParts)
    ->ArgName("part")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
