// Localisation at start-up: the walk that puts every open window into the chosen language
// (it must not add more than 50 ms to the start), and one TranslateText of a known text.
// Runs without a display (offscreen).

#include "app/MainUnit.h"
#include "common/TranslationDatabase.h"
#include "l10n/ComponentWalker.h"
#include "l10n/TranslationStore.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_TranslateTextKnown(benchmark::State& state) {
    TTranslationDatabase db;
    if (db.LoadFile(ORVANTIS_TRANSLATE_DAT) != TTranslateLoad::Ok)
        state.SkipWithError("no shipped translate.dat");
    db.SetLanguage(6);
    const std::string text = "Vorschub:";
    for (auto _ : state)
        benchmark::DoNotOptimize(db.TranslateText(text));
    state.counters["records"] = double(db.count());
}

/// The main window with every window it makes at start-up, in a private settings folder.
struct TStartedProgram {
    QTemporaryDir settings;
    std::unique_ptr<TMainform> form;
    TStartedProgram() {
        form = std::make_unique<TMainform>(settings.path() + '/');
        form->show();
        // The shipped database, as an installed program finds it.
        TTranslationDatabase shipped;
        shipped.LoadFile(ORVANTIS_TRANSLATE_DAT);
        form->translations().db().MergeFrom(shipped);
    }
};

/// Every open window from German into a language: alternating Russian and Czech, so that each
/// walk changes every text as the first walk at start-up does.
void BM_WalkAllWindows(benchmark::State& state) {
    TStartedProgram program;
    TTranslationStore& store = program.form->translations();
    int language = 6;
    for (auto _ : state) {
        store.SetLanguage(language, false);
        TranslateAllWindows();
        language = language == 6 ? 9 : 6;
    }
    store.SetLanguage(0, false);
}

BENCHMARK(BM_TranslateTextKnown)->Unit(benchmark::kNanosecond)->Repetitions(5);
BENCHMARK(BM_WalkAllWindows)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
