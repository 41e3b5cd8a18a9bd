#include "backplot/PlotToPng.h"

#include "backplot/HeadlessGui.h"

#include <QGuiApplication>
#include <QPainter>

#include <memory>

QImage RenderPlot(const TDynaArray<TBackplotLine>& lines, const TPlotOptions& options) {
    if (options.width <= 0 || options.height <= 0) return {};
    TGuiForText gui;
    TViewState view;
    ApplyStandardView(view, options.view);
    TRenderOptions render = options.render;
    render.diametermode = view.diametermode;
    const TBackplotLine* records = lines.count() > 0 ? &lines[0] : nullptr;
    const int W = options.width, H = options.height;

    // Fit all on the bounds a paint would give; the intermediate paints only need bounds.
    const auto bounds = [&] {
        return ComputeBounds(records, lines.count(), BuildViewMatrix(view, W, H).lastmat);
    };
    FitAll(view, W, H, bounds(), bounds);

    const TViewTransform t = BuildViewMatrix(view, W, H);
    QImage bit;
    PaintBackplot(bit, records, lines.count(), t, render);
    if (options.caret >= 0 && !bit.isNull()) {
        QPainter painter(&bit);
        DrawCaretMarker(painter, records, lines.count(), t, options.caret, render);
    }
    return bit;
}

bool RenderToPng(const TDynaArray<TBackplotLine>& lines, const TPlotOptions& options,
                 const std::string& path) {
    const QImage bit = RenderPlot(lines, options);
    if (bit.isNull()) return false;
    return bit.save(QString::fromStdString(path), "PNG");
}
