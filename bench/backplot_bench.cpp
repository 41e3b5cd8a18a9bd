// Repaint of a large toolpath: the picture and the hit-test picture at 1280 x 800 in the
// isometric view after fit all. The toolpath is made like the interpreter makes it from a
// milling program of 1,000,000 blocks: 80 % short feed moves, 10 % rapid moves, 10 %
// clockwise arcs of radius 1.5 as 99 chords each (about 11 million records).

#include "AllocationCounter.h"
#include "backplot/BackplotRenderer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

namespace {

// The default colours, used for every record the toolpath is built from.
const TViewColors kColors;

void Push(TDynaArray<TBackplotLine>& lines, double x, double y, double z, std::int64_t pos,
          std::int8_t visible, std::uint32_t color, std::uint8_t style) {
    TBackplotLine r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.posvon = pos;
    // Block positions step by 40, so each record spans its block's 40 bytes. Records with a
    // negative pos, such as the axes, get -1 for both ends.
    r.posbis = pos < 0 ? -1 : pos + 39;
    r.visible = visible;
    r.color = color;
    r.style = style;
    lines.Add(r);
}

void MakeToolpath(TDynaArray<TBackplotLine>& lines, int blocks) {
    const std::uint32_t axis = kColors.axis;
    // Six axis records come first, in three pairs along Z, Y and X. Within each pair the first
    // record has visible 0 and the second visible 1.
    Push(lines, 0, 0, -1000, -1, 0, axis, psDashDotDot);
    Push(lines, 0, 0, 1000, -1, 1, axis, psDashDotDot);
    Push(lines, 0, -1000, 0, -1, 0, axis, psDashDotDot);
    Push(lines, 0, 1000, 0, -1, 1, axis, psDashDotDot);
    Push(lines, -1000, 0, 0, -1, 0, axis, psDashDotDot);
    Push(lines, 1000, 0, 0, -1, 1, axis, psDashDotDot);
    Push(lines, 0, 0, 0, 0, 0, kColors.g1, psSolid);
    // A fixed seed of 1 makes every run build the same toolpath.
    std::mt19937 rnd(1);
    std::uniform_real_distribution<double> u01(0, 1), step(-2, 2);
    double x = 0, y = 0, z = 5;
    std::int64_t pos = 0;
    // One rapid record to z = 5 comes before the blocks.
    Push(lines, x, y, z, pos += 40, 1, kColors.g0, psDot);
    for (int n = 0; n < blocks; ++n) {
        pos += 40;
        const double r = u01(rnd);
        // r splits each block into three cases: below 0.8 a feed move (80 %), from 0.8 to 0.9 a
        // rapid (10 %), otherwise an arc (10 %). That gives about 1,000,000 × (0.8 + 0.1 + 0.1 ×
        // 99) ≈ 10.8 million records.
        if (r < 0.8) {
            x += step(rnd);
            y += step(rnd);
            z = -1 + u01(rnd);
            Push(lines, x, y, z, pos, 1, kColors.g1, psSolid);
        } else if (r < 0.9) {
            y += 1;
            Push(lines, x, y, z, pos, 1, kColors.g0, psDot);
        } else { // G2 to (x + 2, y) with R1.5: centre below the chord
            // The chord from (x, y) to (x + 2, y) has half-length 1. Its centre therefore lies
            // sqrt(1.5² − 1) ≈ 1.118 below the midpoint (x + 1, y).
            const double cx = x + 1, cy = y - std::sqrt(1.5 * 1.5 - 1);
            const double a0 = std::atan2(y - cy, x - cx), a1 = std::atan2(y - cy, x + 2 - cx);
            // i starts at 1 so the start point, the previous record, is not repeated. i = 99 lands
            // on a1, the end point. All 99 chords share one pos, so they belong to a single block.
            for (int i = 1; i <= 99; ++i) {
                const double a = a0 + (a1 - a0) * i / 99;
                Push(lines, cx + 1.5 * std::cos(a), cy + 1.5 * std::sin(a), z, pos, 1, kColors.g2,
                     psSolid);
            }
            x += 2;
        }
    }
}

// Built once through Scene(), inside the first benchmark that calls it and before that benchmark's
// timed loop, then shared by all benchmarks.
struct TScene {
    TDynaArray<TBackplotLine> lines;
    TViewState view;
    TViewTransform t;
    TRenderOptions options;

    TScene() {
        MakeToolpath(lines, 1'000'000);
        ApplyStandardView(view, TStandardView::Iso);
        // The lambda captures view by reference, so each call builds the matrix from the view as
        // it is at that moment.
        const auto bounds = [&] {
            return ComputeBounds(lines, BuildViewMatrix(view, 1280, 800).lastmat);
        };
        FitAll(view, 1280, 800, bounds(), bounds);
        // t is built after FitAll, so it uses the fitted view.
        t = BuildViewMatrix(view, 1280, 800);
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

void BM_Picture(benchmark::State& state) {
    TScene& s = Scene();
    // s.options is shared, so the square mode set by the last run here is also what
    // BM_PictureEmpty uses.
    s.options.squares = static_cast<TSquareMode>(state.range(0));
    QImage bit;
    // This untimed first paint comes before any allocations are counted.
    PaintBackplot(bit, s.lines, s.t, s.options); // the picture exists, as in the window
    std::size_t allocs = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationsSoFar();
        benchmark::DoNotOptimize(PaintBackplot(bit, s.lines, s.t, s.options));
        // Only the last iteration's count is kept and reported.
        allocs = AllocationsSoFar() - before;
    }
    state.counters["records"] = static_cast<double>(s.lines.count());
    state.counters["allocs_per_repaint"] = static_cast<double>(allocs);
}
BENCHMARK(BM_Picture)
    ->Arg(static_cast<int>(TSquareMode::None))
    ->Arg(static_cast<int>(TSquareMode::Rapid))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HitTest(benchmark::State& state) {
    TScene& s = Scene();
    QImage click;
    PaintHitTest(click, s.lines, s.t);
    std::size_t allocs = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationsSoFar();
        PaintHitTest(click, s.lines, s.t);
        allocs = AllocationsSoFar() - before;
        benchmark::DoNotOptimize(click.constBits());
    }
    state.counters["allocs_per_repaint"] = static_cast<double>(allocs);
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMillisecond)->UseRealTime();

// Zoomed in about the centre by the factor given: more segments longer than a pixel.
void BM_PictureZoomed(benchmark::State& state) {
    TScene& s = Scene();
    TViewState v = s.view;
    const double k = static_cast<double>(state.range(0));
    // The pan offsets are scaled by the same factor as zoom: with k = 10, zoom z and offsets (tx,
    // ty) become 10z and (10tx, 10ty).
    v.zoom *= k;
    v.tx *= k;
    v.ty *= k;
    const TViewTransform t = BuildViewMatrix(v, 1280, 800);
    // Default options are used here, not s.options, so the square mode left by BM_Picture does not
    // carry over.
    TRenderOptions o;
    QImage bit;
    PaintBackplot(bit, s.lines, t, o);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaintBackplot(bit, s.lines, t, o));
}
BENCHMARK(BM_PictureZoomed)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed part of a repaint: background, tripod and its labels.
void BM_PictureEmpty(benchmark::State& state) {
    TScene& s = Scene();
    // An empty list, so only the fixed part of the picture is drawn.
    TDynaArray<TBackplotLine> none;
    QImage bit;
    PaintBackplot(bit, none, s.t, s.options);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaintBackplot(bit, none, s.t, s.options));
}
BENCHMARK(BM_PictureEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading every record once: the floor any repaint of this list stands on.
void BM_ReadAllRecords(benchmark::State& state) {
    TScene& s = Scene();
    for (auto _ : state) {
        double sum = 0;
        // ForEachChunk hands over runs of records that lie side by side in memory. The third
        // argument is not used.
        s.lines.Snapshot().ForEachChunk(0, s.lines.count(),
                                        [&](const TBackplotLine* r, std::size_t n, std::size_t) {
                                            for (std::size_t i = 0; i < n; ++i)
                                                sum += r[i].x + r[i].y + r[i].z;
                                        });
        // Without this the sum could be optimised away, and the reads with it.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Offscreen is set only when no platform is given, so a caller can still choose one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
