#pragma once
// The backplot of a toolpath as a PNG file, without a window: for the command line.

#include "backplot/BackplotRenderer.h"

#include <string>

struct TPlotOptions {
    TStandardView view = TStandardView::Iso;
    int width = 1280;
    int height = 800;
    std::int64_t caret = -1; ///< program offset whose record is marked; -1: no marker
    TRenderOptions render;   ///< the diameter mode is set by the lathe views
};

/// The picture of a standard view after fit all, with the caret marker; a null image when
/// the size is not positive. Makes a QGuiApplication on the offscreen platform for the text
/// when the process has no application object.
QImage RenderPlot(const TDynaArray<TBackplotLine>& lines, const TPlotOptions& options);
/// RenderPlot written as PNG to `path`. False when there is no picture or the file cannot
/// be written.
bool RenderToPng(const TDynaArray<TBackplotLine>& lines, const TPlotOptions& options,
                 const std::string& path);
