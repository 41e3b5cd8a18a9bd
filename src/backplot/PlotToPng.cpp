/*
 * Renders a toolpath without a window. It sets up a standard view, fits it to the requested size,
 * paints into a QImage and draws the caret marker, and RenderToPng writes the result as a PNG
 * file.
 */
#include "backplot/PlotToPng.h"

#include "backplot/CaretMarker.h"
#include "backplot/HeadlessGui.h"

#include <QGuiApplication>
#include <QPainter>

#include <memory>

QImage RenderPlot(const TDynaArray<TBackplotLine>& lines, const TPlotOptions& options) {
    if (options.width <= 0 || options.height <= 0) return {};
    // Has to stay alive until painting ends, because it may own the application object that text
    // drawing needs.
    TGuiForText gui;
    TViewState view;
    ApplyStandardView(view, options.view);
    TRenderOptions render = options.render;
    // The lathe views set diametermode on the view; copying it into the render options keeps the
    // paint consistent with the view.
    render.diametermode = view.diametermode;
    const int W = options.width, H = options.height;

    // Fit all on the bounds a paint would give; the intermediate paints only need bounds.
    const auto bounds = [&] { return ComputeBounds(lines, BuildViewMatrix(view, W, H).lastmat); };
    FitAll(view, W, H, bounds(), bounds);

    const TViewTransform t = BuildViewMatrix(view, W, H);
    QImage bit;
    PaintBackplot(bit, lines, t, render);
    // No marker is drawn when the paint left the image null.
    if (options.caret >= 0 && !bit.isNull()) {
        QPainter painter(&bit);
        const std::int64_t index = FindCaretRecord(lines, options.caret);
        if (index >= 0) DrawCaretMarkerAt(painter, lines[std::size_t(index)], t, render);
    }
    return bit;
}

bool RenderToPng(const TDynaArray<TBackplotLine>& lines, const TPlotOptions& options,
                 const std::string& path) {
    const QImage bit = RenderPlot(lines, options);
    if (bit.isNull()) return false;
    return bit.save(QString::fromStdString(path), "PNG");
}
