// The editor control on a 1 GB program: opening it and painting the first screen, and a
// typed character up to the repainted screen. Runs without a display (offscreen).

#include "BenchFiles.h"
#include "editor/TTextEditorLightningFast.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStatusBar>

#include <benchmark/benchmark.h>

namespace {

const std::string& ProgramPath() {
    static const std::string path = benchfiles::ProgramText(std::int64_t(1) << 30);
    return path;
}

void BM_OpenAndPaintFirstScreen(benchmark::State& state) {
    TTextEditorLF ed;
    ed.resize(1000, 700);
    ed.show();
    const QString path = QString::fromStdString(ProgramPath());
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
    if (!ed.OpenFileWithName(QString::fromStdString(ProgramPath())))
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

// The same with the status bar the window gives the editor: its field with the caret's line
// counted from the start of the document is updated for every key.
void BM_TypedCharacterWithDocumentLine(benchmark::State& state) {
    QMainWindow window;
    auto* ed = new TTextEditorLF(&window);
    window.setCentralWidget(ed);
    ed->SetInfoStatusBar(window.statusBar());
    window.resize(1000, 700);
    window.show();
    if (!ed->OpenFileWithName(QString::fromStdString(ProgramPath())))
        state.SkipWithError("cannot open the program");
    ed->buffer().curx = ed->buffer().markx = ed->buffer().posy = ed->buffer().size() / 2;
    ed->buffer().LineNumberAt(0);
    ed->buffer().WaitForLineNumbers();
    ed->RepaintAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    for (auto _ : state) {
        QApplication::sendEvent(ed, &key);
        ed->viewport()->repaint();
    }
    if (!ed->documentLineText().endsWith(
            QString::number(ed->buffer().LineNumberAt(ed->buffer().curx))))
        state.SkipWithError("the line field is behind");
}

BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_TypedCharacterToRepaintedScreen)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_TypedCharacterWithDocumentLine)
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
