// The editor control on a 1 GB program: opening it and painting the first screen, and a
// typed character up to the repainted screen. Runs without a display (offscreen).

#include "BenchSupport.h"
#include "editor/TTextEditorLightningFast.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

TBenchProgram& Program() {
    static TBenchProgram program(onegigabyte);
    return program;
}

void BM_OpenAndPaintFirstScreen(benchmark::State& state) {
    TTextEditorLF ed;
    ed.resize(1000, 700);
    ed.show();
    const QString path = QString::fromStdString(Program().path());
    for (auto _ : state) {
        if (!ed.OpenFileWithName(path)) state.SkipWithError("cannot open the program");
        ed.viewport()->repaint();
    }
    state.counters["bytes"] = double(ed.buffer().size());
}

void BM_TypedCharacterToRepaintedScreen(benchmark::State& state) {
    TTextEditorLF ed;
    ed.resize(1000, 700);
    ed.show();
    if (!ed.OpenFileWithName(QString::fromStdString(Program().path())))
        state.SkipWithError("cannot open the program");
    // somewhere in the middle of the document
    ed.buffer().curx = ed.buffer().markx = ed.buffer().posy = ed.buffer().size() / 2;
    ed.RepaintAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    for (auto _ : state) {
        QApplication::sendEvent(&ed, &key);
        ed.viewport()->repaint();
    }
}

BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_TypedCharacterToRepaintedScreen)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
