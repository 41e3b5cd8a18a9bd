// The main window on the one-million-block program: start-up, a full run with live drawing
// against the same run without a window, and a click on a segment to its selected block.

#include "BenchFiles.h"

#include "app/MainUnit.h"
#include "backplot/BackplotRenderer.h"
#include "backplot/BackplotView.h"
#include "editor/TTextEditorLightningFast.h"
#include "gcode/Interpreter.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

QString Settings() {
    static QTemporaryDir dir; // a private settings folder, removed at exit
    return dir.path() + '/';
}

/// The benchmark program and an interpreter without a window.
struct THeadlessRun {
    TEditBuffer doc;
    TInterpreterHost host;
    TInterpreter interpreter{host};
    bool Open() {
        const std::string path = benchfiles::MillionBlockProgram();
        return !path.empty() && doc.OpenFileWithName(path) == TFileResult::Ok;
    }
};

// Construction, reading the settings, opening a program and the first paint.
void BM_StartupToWindowShown(benchmark::State& state) {
    const QString example = QStringLiteral(ORVANTIS_SOURCE_DIR "/examples/pocket.nc");
    for (auto _ : state) {
        TMainform form(Settings());
        form.startfile = example;
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.grab());
        state.PauseTiming();
        form.changed = false;
        form.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: the interpreter on its own, as `orvantis-cli toolpath --count` runs it.
// Both this and the window's run start after one untimed run, so that neither pays for
// faulting in the memory of a fresh gigabyte toolpath (which costs the same in both, and
// varies from machine to machine far more than the runs do).
void BM_RunWithoutWindow(benchmark::State& state) {
    THeadlessRun run;
    if (!run.Open()) return state.SkipWithError("no benchmark program");
    TInterpreter& interpreter = run.interpreter;
    TEditBuffer& doc = run.doc;
    interpreter.CalcBtnClick(doc);
    for (auto _ : state) {
        interpreter.CalcBtnClick(doc);
        benchmark::DoNotOptimize(interpreter.lines().count());
    }
    state.counters["records"] = double(interpreter.lines().count());
}
BENCHMARK(BM_RunWithoutWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

struct TWindowFixture {
    TMainform form{Settings()};
    TWindowFixture() {
        form.resize(1280, 800);
        form.show();
        QApplication::processEvents();
        form.run->Timer2->stop();
    }
    ~TWindowFixture() { form.changed = false; }
};

// Opening the program in the window and its backplot run with live drawing, to the
// repainted picture.
void BM_OpenAndRunInWindow(benchmark::State& state) {
    const std::string path = benchfiles::MillionBlockProgram();
    if (path.empty()) return state.SkipWithError("no benchmark program");
    TWindowFixture w;
    w.form.OpenFileWithName(QString::fromStdString(path));
    w.form.CalcBtnClick();
    for (auto _ : state) {
        w.form.OpenFileWithName(QString::fromStdString(path));
        w.form.run->Timer2->stop();
        w.form.CalcBtnClick();
        w.form.PaintBox1->FitAll();
        benchmark::DoNotOptimize(w.form.PaintBox1->grab());
    }
    state.counters["records"] = double(w.form.lines().count());
}
BENCHMARK(BM_OpenAndRunInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The toolpath of the benchmark program (about 11 million records) drawn at 1280x800 in the
// iso view after fit all: the picture and the hit-test picture.
void BM_RepaintProgramToolpath(benchmark::State& state) {
    THeadlessRun run;
    if (!run.Open()) return state.SkipWithError("no benchmark program");
    TInterpreter& interpreter = run.interpreter;
    interpreter.CalcBtnClick(run.doc);
    TViewState view;
    ApplyStandardView(view, TStandardView::Iso);
    const TRenderOptions options;
    QImage bit;
    auto paint = [&] {
        return PaintBackplot(bit, interpreter.lines(), BuildViewMatrix(view, 1280, 800), options);
    };
    FitAll(view, 1280, 800, paint(), paint);
    const TViewTransform t = BuildViewMatrix(view, 1280, 800);
    const bool hittest = state.range(0) == 1;
    for (auto _ : state) {
        if (hittest)
            PaintHitTest(bit, interpreter.lines(), t);
        else
            PaintBackplot(bit, interpreter.lines(), t, options);
        benchmark::DoNotOptimize(bit.constBits());
    }
    state.counters["records"] = double(interpreter.lines().count());
}
BENCHMARK(BM_RepaintProgramToolpath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Coordinate changes during a window run with live drawing, against the same moves without
// them: 0 the moves alone, 1 each group of 50 after a G92, 2 a loop switching G54 / G55, 3
// a loop switching G20 / G21, 4 that loop without the codes (about 400,000 records each).
void BM_CoordinateChangesInWindow(benchmark::State& state) {
    const auto which = benchfiles::TCoordinateProgram(state.range(0));
    TWindowFixture w;
    w.form.OpenFileWithName(QString::fromStdString(benchfiles::CoordinateProgram(which)));
    w.form.run->Timer2->stop();
    w.form.CalcBtnClick();
    for (auto _ : state) {
        w.form.CalcBtnClick();
        benchmark::DoNotOptimize(w.form.PaintBox1->grab());
    }
    state.counters["records"] = double(w.form.lines().count());
}
BENCHMARK(BM_CoordinateChangesInWindow)
    ->ArgName("program")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A click on a segment of the whole toolpath to the selected block, shown.
void BM_ClickToSelectedBlock(benchmark::State& state) {
    const std::string path = benchfiles::MillionBlockProgram();
    if (path.empty()) return state.SkipWithError("no benchmark program");
    TWindowFixture w;
    w.form.OpenFileWithName(QString::fromStdString(path));
    w.form.run->Timer2->stop();
    w.form.CalcBtnClick();
    TBackplotView* view = w.form.PaintBox1;
    view->FitAll();
    view->grab();
    // the point of a record in the middle of the program
    const TBackplotLine& r = w.form.lines()[w.form.lines().count() / 2];
    const TViewTransform t = BuildViewMatrix(view->view, view->width(), view->height());
    TScreenPoint p{};
    ProjectPoint(t.lastmat, r, p);
    for (auto _ : state) {
        // a fresh picture each time, and the moment the user takes to aim at a segment
        state.PauseTiming();
        view->Repaint();
        view->grab();
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(p.x, p.y));
        benchmark::DoNotOptimize(w.form.memo1->grab());
    }
    if (w.form.memo1->buffer().markx == w.form.memo1->buffer().curx)
        state.SkipWithError("the click selected nothing");
}
BENCHMARK(BM_ClickToSelectedBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
